// The style editors of the analog, digital and linear gauges: the controls come from the style
// rows (a key added to a table is a control), edits show on the preview at once, CANCEL leaves
// the configuration byte for byte, SAVE writes it once, pictures and fonts are size-checked and
// stored inline (the pickers start where the last file came from), flags that need another say
// so, the drawing range says what it adjusted, the test panel drives the preview's range,
// precision, scale and laps, a SAVE makes the preview the tab's gauge, the linear orientation
// moves its direction along, and a saved style applied
// to another gauge of the type, directly or as a preset saved on the devservice and imported
// through the presets button, draws the same; a preset with a faulty style is refused.
#include "core/system_settings.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/digital/digital_gauge.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/linear/linear_gauge.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/preset_lists_views.h"
#include "gauges/presets/presets_button.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "uix/fonts/fonts.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/system/widget_tree.h"

#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/picker/texture_factory.h"
#include "uix/picker/texture_selector.h"

#include "support/channel_maker.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QBuffer>
#include <QDir>
#include <QCryptographicHash>
#include <QSGRendererInterface>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::LogCapture;
using velmor::testing::LookWindow;

namespace {

// The gauge table's key of a case's type ("Linear" is the bar's display name).
std::string style_case_key(const QString& type) { return type == "Linear" ? "Bargraph" : type.toStdString(); }

const StyleEditorType& editor_type_of(const QString& type) { return *style_editor_of(style_case_key(type)); }

// The type's "Settings" tab as its row makes it, reading context.
GaugeStyleCustomizationView* make_style_tab(const QString& type, const EditorContext& context) {
    for (const GaugeTab& tab : get_gauge_map().at(style_case_key(type)).tabs)
        if (tab.style_editor) return static_cast<GaugeStyleCustomizationView*>(tab.make(context, QString::fromStdString(tab.view)));
    return nullptr;
}

// A tab with the editor context it reads, which outlives it.
struct TabOf {
    std::unique_ptr<EditorContext> context = std::make_unique<EditorContext>();
    std::unique_ptr<GaugeStyleCustomizationView> view;
    GaugeStyleCustomizationView* operator->() const { return view.get(); }
    GaugeStyleCustomizationView& operator*() const { return *view; }
    GaugeStyleCustomizationView* get() const { return view.get(); }
    void reset() { view.reset(); }
};

TabOf view_of(const QString& type, QQmlEngine* engine) {
    TabOf made;
    made.context->gauge.engine = engine;
    made.view.reset(make_style_tab(type, *made.context));
    return made;
}

// The type's "Settings" tab in the window, at the size, on the configuration's "Settings".
template <class Window>
TabOf placed_view(const QString& type, Window& w, QSize size, const GaugeConfigRef& root) {
    TabOf tab = view_of(type, &w.engine);
    tab->setParentItem(w.content());
    tab->setSize(size);
    tab->set_gauge_config(root, "Settings");
    return tab;
}

int control_of(const GaugeStyleEditor& e, const std::string& key, std::vector<size_t> path = {}) {
    const auto& list = e.control_list();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].key == key && list[i].path == path) return int(i);
    return -1;
}
int first_control_of_kind(const GaugeStyleEditor& e, StyleKind kind) {
    const auto& list = e.control_list();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].spec.kind == kind && list[i].enabler < 0 && list[i].path.empty()) return int(i);
    return -1;
}
QVariant role(GaugeStyleEditor& e, int row, StyleControlListModel::Role r) {
    return e.controls()->data(e.controls()->index(row), r);
}

// The analog rows with one key more, as a gauge's table that gained a key would give them.
const StyleRows& analog_rows_plus_one() {
    static const StyleRows rows = [] {
        StyleRows r = AnalogStyle::rows();
        r.push_back({"needle_glow_pct", style_percent(0, 0.5).in("Needle", "glow"), 0.1});
        return r;
    }();
    return rows;
}

// A gauge tab in a window: its configuration, the tab and its editor with a live preview.
struct StyleKit {
    FakeClock clock;
    std::unique_ptr<LookWindow> w = LookWindow::material({900, 600});
    GaugeConfigRef root;
    // What the tab reads of its editor (settings, the gauge being edited, the channels).
    EditorContext context{.gauge = {.engine = &w->engine}};
    GaugeStyleCustomizationView* tab = nullptr;
    GaugeStyleEditor* editor = nullptr;

    StyleKit(const QString& type, const Json& config) : root(make_gauge_config(config)) {
        tab = make_style_tab(type, context);
        tab->setParentItem(w->content());
        tab->set_gauge_config(root, "Settings");
        editor = tab->make_editor();
        editor->setParentItem(w->content());
        editor->setSize({400, 400});
    }
    ~StyleKit() { delete tab; }
    Json shown() const { return editor->preview()->stored_style(); }
};

QByteArray png_of(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}
// The application's own label font file.
QByteArray shipped_font() {
    QFile ttf(QDir(velmor::testing::build_base_dir()).filePath(LINEAR_DEFAULT_FONT));
    return ttf.open(QIODevice::ReadOnly) ? ttf.readAll() : QByteArray();
}

// Every item below root (the rows of lists too) that is a T named name.
template <typename T>
QList<T*> items_named(QQuickItem* root, const QString& name) {
    QList<T*> out;
    if (!root) return out;
    if (auto* t = qobject_cast<T*>(root); t && root->objectName() == name) out << t;
    for (QQuickItem* child : root->childItems()) out << items_named<T>(child, name);
    return out;
}

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Every item below root (root too) whose class is that one.
QList<QQuickItem*> items_of_class_in(QQuickItem* root, const char* name) {
    QList<QQuickItem*> out;
    if (!root) return out;
    if (root->inherits(name)) out << root;
    for (QQuickItem* child : root->childItems()) out << items_of_class_in(child, name);
    return out;
}

// Opens the tab's editor and lets its first opening's "Loading..." step pass.
void open_built(GaugeStyleCustomizationView& tab, FakeClock& clock) {
    tab.open_editor();
    clock.advance(GaugeStyleCustomizationView::LOADING_DELAY_S + 0.01);
}

// What each simulated lap shows on the preview, lap 0 first.
std::vector<double> shown_lap_values(const GaugeStyleEditor& e) {
    std::vector<double> out;
    BaseGauge* g = e.preview();
    if (auto* a = qobject_cast<AnalogGauge*>(g))
        for (const auto& lap : a->laps()) out.push_back(lap.value);
    if (auto* d = qobject_cast<DigitalGauge*>(g))
        for (int i = 0; i < e.laps(); ++i) out.push_back(d->tile_at(i)->current_channel_value);
    if (auto* l = qobject_cast<LinearGauge*>(g))
        for (int i = 0; i < e.laps(); ++i) out.push_back(l->tile_at(i)->current_channel_value);
    return out;
}

// The range the preview's scale runs over (the readout has none of its own: its tiles' data).
std::pair<double, double> shown_range(const GaugeStyleEditor& e) {
    if (auto* a = qobject_cast<AnalogGauge*>(e.preview())) return {a->scale().min, a->scale().max};
    if (auto* l = qobject_cast<LinearGauge*>(e.preview())) return {l->scale().min, l->scale().max};
    const auto* d = qobject_cast<DigitalGauge*>(e.preview());
    const DigitalTile* t = d ? d->tile_at(0) : nullptr;
    return t && t->channel_values ? std::pair{t->channel_values->min, t->channel_values->max} : std::pair{0.0, 0.0};
}

}  // namespace

class TestStyleEditors : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    std::shared_ptr<VelmorAPI> api_;

    // Signed in on the service's form: the API client with its account and user, handed to the
    // style tabs made from now on.
    bool sign_in(const QString& form) {
        // The devservice starts with the first case that needs it.
        if (!dev_) start_service();
        prepare_service();
        if (form == "graphql") {
            register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
            if (!use_graphql_backend()) return false;
        }
        api_ = std::make_shared<VelmorAPI>(token_);
        bool done = false;
        api_->init_connection([&](const VelmorAccount&, const VelmorUser&) { done = true; },
                              [&](const std::string&, const Json&, RequestData&) { done = true; });
        if (!QTest::qWaitFor([&] { return done; }, velmor::testing::wait_ms(10000)) || !api_->velmor_user.has_value()) return false;
        GaugeStyleCustomizationView::preset_host_source() = [api = api_] {
            PresetHost host;
            host.velmor = api;
            return host;
        };
        return true;
    }

    // Waits until a dialog is closed and its fading scrim, toasts and all, are off the window.
    template <typename Closed>
    static bool gone(StyleKit& k, Closed closed) {
        const bool ok = QTest::qWaitFor([&] {
            k.clock.advance(0.5);
            return closed();
        }, velmor::testing::wait_ms(10000));
        k.clock.advance(5);
        QTest::qWait(velmor::testing::wait_ms(600));
        return ok;
    }

    // The tab's style saved as a new preset through its presets button; true once "Saved".
    static bool save_through_button(StyleKit& k, GaugeStyleCustomizationView* tab, const QString& name) {
        PresetsButton* button = tab->presets_button();
        if (!button) return false;
        tab->save_preset();
        PresetSaveView* save = button->save_view();
        if (!save || !button->save_dialog()) return false;
        save->create_new();
        if (!save->editor()) return false;
        save->editor()->set_name(name);
        bool dismissed = false;
        auto close = save->on_dismiss;
        save->on_dismiss = [&dismissed, close] {
            dismissed = true;
            if (close) close();
        };
        save->save();
        const bool ok = QTest::qWaitFor([&] { return dismissed; }, velmor::testing::wait_ms(10000)) && save->toasts.contains("Saved");
        return gone(k, [button] { return !button->save_dialog(); }) && ok;
    }

    // The user's preset of that name imported onto the tab through its button's import dialog
    // ("Yours", the detail dialog's IMPORT).
    static bool import_through_button(StyleKit& k, GaugeStyleCustomizationView* tab, const QString& name) {
        PresetsButton* button = tab->presets_button();
        if (!button) return false;
        button->open_import_dialog();
        PresetBrowserView* browser = button->browser();
        if (!browser || !browser->yours_tab()) return false;
        browser->show_tab(1);
        SharedPresetsView* yours = browser->yours_tab();
        const auto loaded = [&] {
            k.clock.advance(0.1);
            return yours->initialized() && !yours->loading() && yours->presets()->count() > 0;
        };
        if (!QTest::qWaitFor(loaded, velmor::testing::wait_ms(10000))) return false;
        const auto& entries = yours->presets()->entries();
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const PresetEntry& e) { return e.name() == name; });
        if (it == entries.end()) return false;
        browser->open_detail(*it);
        browser->import_detail();
        return gone(k, [button] { return !button->import_dialog(); });
    }

private slots:
    void cleanupTestCase() {
        GaugeStyleCustomizationView::preset_host_source() = nullptr;
        if (dev_) stop_service();
    }
    // Every labelled key and list entry of a table is one control, by its kind (and each further
    // control a key names one more); a key added to a table is a control of the editor without
    // anything else.
    void controls_come_from_the_rows_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("analog") << "Analog";
        QTest::newRow("digital") << "Digital";
        QTest::newRow("linear") << "Linear";
    }
    void controls_come_from_the_rows() {
        QFETCH(QString, type);
        const StyleEditorType& t = editor_type_of(type);
        const auto controls = style_controls(t.rows(), t.section_order);
        // A key's further controls (a second way to set it) count as its own.
        std::function<size_t(const StyleSpec&)> leaves = [&](const StyleSpec& s) -> size_t {
            size_t n = 0;
            for (const StyleSpec& c : s.companions) n += leaves(c);
            if (s.kind == StyleKind::List) {
                for (const StyleSpec& e : s.entries) n += leaves(e);
                return n;
            }
            return n + (s.kind == StyleKind::Digests || s.label.empty() ? 0 : 1);
        };
        size_t expected = 0;
        for (const StyleRow& r : t.rows()) expected += leaves(r.spec);
        QCOMPARE(controls.size(), expected);
        // Grouped by section: a section, once left, does not come back.
        std::set<std::string> left;
        for (size_t i = 1; i < controls.size(); ++i)
            if (controls[i].spec.section != controls[i - 1].spec.section) {
                QVERIFY2(!left.count(controls[i].spec.section), controls[i].spec.section.c_str());
                left.insert(controls[i - 1].spec.section);
            }
    }

    void a_key_added_to_a_table_is_a_control() {
        StyleEditorType t = editor_type_of("Analog");
        t.rows = analog_rows_plus_one;
        GaugeStyleEditor e(t);
        const int glow = control_of(e, "needle_glow_pct");
        QVERIFY(glow >= 0);
        QCOMPARE(role(e, glow, StyleControlListModel::KindRole).toString(), QString("number"));
        QCOMPARE(role(e, glow, StyleControlListModel::SectionRole).toString(), QString("Needle"));
        QCOMPARE(role(e, glow, StyleControlListModel::MaximumRole).toDouble(), 50.0);
        // It sits with its section's controls and follows its "enable" switch.
        QCOMPARE(e.control_list()[size_t(glow)].enabler, control_of(e, "show_needle"));
        QCOMPARE(e.control_list()[size_t(glow - 1)].spec.section, std::string("Needle"));
    }

    void kinds_pick_their_controls() {
        GaugeStyleEditor analog(editor_type_of("Analog"));
        const int mult = control_of(analog, "channel_value_multiplier");
        QCOMPARE(role(analog, mult, StyleControlListModel::KindRole).toString(), QString("choice"));
        QCOMPARE(role(analog, mult, StyleControlListModel::ChoicesRole).toStringList(),
                 (QStringList{"none", "x10", "x100", "x1000", "x10000"}));
        QCOMPARE(role(analog, control_of(analog, "needle_size_pct", {1}), StyleControlListModel::LabelRole).toString(),
                 QString("length"));
        QCOMPARE(role(analog, control_of(analog, "value_markers_encoded_font"), StyleControlListModel::KindRole).toString(),
                 QString("font"));
        QCOMPARE(role(analog, control_of(analog, "sweep_line_properties", {2}), StyleControlListModel::KindRole).toString(),
                 QString("flag"));
        QCOMPARE(control_of(analog, "assets_md5_hash"), -1);
        GaugeStyleEditor digital(editor_type_of("Digital"));
        QCOMPARE(role(digital, control_of(digital, "gauge_grouping_layout"), StyleControlListModel::ChoicesRole).toStringList(),
                 (QStringList{"2 columns x 2 rows", "1 column x 4 rows", "4 columns x 1 row"}));
        GaugeStyleEditor linear(editor_type_of("Linear"));
        QCOMPARE(control_of(linear, "show_channel_name"), -1);
        QCOMPARE(role(linear, control_of(linear, "mask_encoded_image"), StyleControlListModel::KindRole).toString(),
                 QString("picture"));
    }

    // Each kind of edit shows on the preview at once; CANCEL leaves the configuration byte for
    // byte as it was, SAVE writes the edited style once.
    void edits_preview_cancel_and_save_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("analog") << "Analog";
        QTest::newRow("digital") << "Digital";
        QTest::newRow("linear") << "Linear";
    }
    void edits_preview_cancel_and_save() {
        QFETCH(QString, type);
        // A stored style in a form of its own (whole numbers, keys in another order, one key only).
        const Json config = {{"Channel", {{"channel", "Speed"}}},
                             {"Settings", {{"visual_settings", {{"background_color", {0, 0, 1, 1}}}}}}};
        StyleKit k(type, config);
        QVERIFY(k.editor->preview());
        const std::string before = k.root->dump();
        const int colour = control_of(*k.editor, "background_color");
        const int number = first_control_of_kind(*k.editor, StyleKind::Number);
        const int flag = first_control_of_kind(*k.editor, StyleKind::Flag);
        const int choice = control_of(*k.editor, "channel_alert_element");
        QVERIFY(colour >= 0 && number >= 0 && flag >= 0 && choice >= 0);
        QCOMPARE(k.shown()["background_color"], Json::array({0.0, 0.0, 1.0, 1.0}));

        QVERIFY(k.editor->set_colour(colour, QColor::fromRgbF(1, 0, 0, 1)));
        QCOMPARE(k.shown()["background_color"], Json::array({1.0, 0.0, 0.0, 1.0}));
        // A number: the control shows what the preview took (a related key may hold it back).
        const std::string nkey = k.editor->control_list()[size_t(number)].key;
        const double factor = k.editor->control_list()[size_t(number)].spec.unit == "%" ? 100 : 1;
        const double shown_before = role(*k.editor, number, StyleControlListModel::NumberRole).toDouble();
        const double hi = role(*k.editor, number, StyleControlListModel::MaximumRole).toDouble();
        const double shown_max = std::round((hi + shown_before) / 2);
        QVERIFY(shown_max != shown_before);
        QVERIFY(k.editor->set_number(number, shown_max));
        QCOMPARE(role(*k.editor, number, StyleControlListModel::NumberRole).toDouble(), shown_max);
        QCOMPARE(k.shown()[nkey].get<double>() * factor, shown_max);
        const std::string fkey = k.editor->control_list()[size_t(flag)].key;
        const bool was = k.shown()[fkey].get<bool>();
        QVERIFY(k.editor->set_flag(flag, !was));
        QCOMPARE(k.shown()[fkey].get<bool>(), !was);
        QVERIFY(k.editor->set_choice(choice, 1));
        QCOMPARE(role(*k.editor, choice, StyleControlListModel::ChoiceIndexRole).toInt(), 1);
        QCOMPARE(k.shown(), k.editor->working_style());
        QCOMPARE(k.root->dump(), before);  // nothing written while editing

        k.editor->cancel();
        QCOMPARE(k.root->dump(), before);

        // Opened again: the stored style, not the cancelled edits; SAVE without edits writes nothing.
        k.editor->begin(k.tab);
        QCOMPARE(k.shown()["background_color"], Json::array({0.0, 0.0, 1.0, 1.0}));
        k.editor->save();
        QCOMPARE(k.root->dump(), before);

        k.editor->begin(k.tab);
        QSignalSpy stored(k.tab, &GaugeStyleCustomizationView::styleChanged);
        QVERIFY(k.editor->set_colour(colour, QColor::fromRgbF(0, 1, 0, 1)));
        QVERIFY(k.editor->set_number(number, shown_max));
        QCOMPARE(stored.count(), 0);
        k.editor->save();
        QCOMPARE(stored.count(), 1);
        const Json& saved = (*k.root)["Settings"]["visual_settings"];
        QCOMPARE(saved, k.editor->working_style());
        QCOMPARE(saved.size(), k.editor->type().rows().size());
        QCOMPARE(saved["background_color"], Json::array({0.0, 1.0, 0.0, 1.0}));
        QCOMPARE((*k.root)["Channel"], config["Channel"]);
    }

    // A gauge without a style opens in the legacy style and SAVE keeps it without one; an edited
    // style turned back to the legacy one is removed.
    void legacy_style_stays_without_a_dictionary() {
        StyleKit k("Analog", {{"Settings", Json::object()}});
        QVERIFY(k.editor->legacy());
        QCOMPARE(k.editor->working_style(), k.editor->preview()->stored_legacy_style());
        k.editor->save();
        QVERIFY(!(*k.root)["Settings"].contains("visual_settings"));
        k.editor->begin(k.tab);
        QVERIFY(k.editor->set_colour(control_of(*k.editor, "needle_color"), Qt::blue));
        QVERIFY(!k.editor->legacy());
        k.editor->restore_legacy();
        k.editor->save();
        QVERIFY(!(*k.root)["Settings"].contains("visual_settings"));
    }

    void files_are_checked_and_stored_inline() {
        QTemporaryDir dir;
        StyleKit k("Analog", {{"Settings", Json::object()}});
        const int background = control_of(*k.editor, "background_encoded_image");
        const int font = control_of(*k.editor, "value_markers_encoded_font");

        // Over the limit: refused with the limit named, nothing changes.
        const Json before = k.editor->working_style();
        QVERIFY(!k.editor->import_file(background, write_file(dir, "big.png", QByteArray(2621440, 'x'))));
        QCOMPARE(k.editor->message(), QString("Image size is too large, maximum should be 2MB"));
        QVERIFY(!k.editor->import_file(font, write_file(dir, "big.ttf", QByteArray(2621440, 'x'))));
        QCOMPARE(k.editor->working_style(), before);
        // Another extension: ignored.
        QVERIFY(k.editor->import_file(background, write_file(dir, "logo.gif", png_of({10, 10}, Qt::red))));
        QCOMPARE(k.editor->working_style(), before);

        // A wide picture (named with a dot inside) is shrunk into 1000 x 1000 and stored twice encoded.
        QVERIFY(k.editor->import_file(background, write_file(dir, "logo.final.png", png_of({1500, 300}, Qt::red))));
        QVERIFY(k.editor->message().isEmpty());
        const std::string stored = k.editor->working_style()["background_encoded_image"].get<std::string>();
        const QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromStdString(stored))));
        QCOMPARE(image.size(), QSize(1000, 200));
        QCOMPARE(image.pixelColor(500, 100), QColor(Qt::red));
        QVERIFY(role(*k.editor, background, StyleControlListModel::HasFileRole).toBool());

        // A font: its bytes twice encoded and its digest.
        const QByteArray font_bytes = shipped_font();
        QVERIFY(!font_bytes.isEmpty());
        QVERIFY(k.editor->import_file(font, write_file(dir, "face.ttf", font_bytes)));
        const Json w = k.editor->working_style();
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromStdString(w["value_markers_encoded_font"].get<std::string>()))),
                 font_bytes);
        QCOMPARE(w["assets_md5_hash"]["font"].get<std::string>(),
                 QCryptographicHash::hash(font_bytes, QCryptographicHash::Md5).toHex().toStdString());
        k.editor->save();
        QCOMPARE((*k.root)["Settings"]["visual_settings"], w);
        QVERIFY(style_fault(AnalogStyle::rows(), w).empty());

        k.editor->begin(k.tab);
        k.editor->clear_file(font);
        QCOMPARE(k.editor->working_style()["value_markers_encoded_font"], Json(""));
        QCOMPARE(k.editor->working_style()["assets_md5_hash"]["font"], Json(""));
    }

    // A font file for the analog value labels or the linear label font: refused over
    // MAX_FILE_SIZE or when it holds no font (said, logged, the font held before stays),
    // another extension ignored; a font is stored inline, the linear one as the file itself.
    void font_files_are_checked_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");  // empty: taken, or ignored when "ignored" is set
        QTest::addColumn<bool>("ignored");
        const QByteArray big(2621440, 'x');
        const QByteArray junk("not a font, only text that says so");
        const QByteArray png = png_of({8, 8}, Qt::green);
        const QString too_large = "Font file is too large, maximum should be 2MB";
        const QString error = "Error importing font file";
        for (const char* type : {"Analog", "Linear"}) {
            const QString t(type);
            QTest::newRow(qPrintable(t + ", over 2 MB")) << t << "big.ttf" << big << too_large << false;
            QTest::newRow(qPrintable(t + ", text named ttf")) << t << "fake.ttf" << junk << error << false;
            QTest::newRow(qPrintable(t + ", a picture named ttf")) << t << "photo.ttf" << png << error << false;
            QTest::newRow(qPrintable(t + ", empty")) << t << "empty.ttf" << QByteArray() << error << false;
            QTest::newRow(qPrintable(t + ", another extension")) << t << "face.otf" << shipped_font() << QString() << true;
            QTest::newRow(qPrintable(t + ", a font")) << t << "face.final.ttf" << shipped_font() << QString() << false;
        }
    }
    void font_files_are_checked() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(bool, ignored);
        QTemporaryDir dir;
        StyleKit k(type, {{"Settings", Json::object()}});
        const bool linear = type == "Linear";
        const std::string key = linear ? "label_markers_font_name" : "value_markers_encoded_font";
        const int font = control_of(*k.editor, key);
        QVERIFY(font >= 0);
        QCOMPARE(role(*k.editor, font, StyleControlListModel::KindRole).toString(), QString("font"));
        QCOMPARE(role(*k.editor, font, StyleControlListModel::ValueTextRole).toString(), QString("No file imported"));
        const std::string before = k.root->dump();
        const Json held = k.editor->working_style();
        LogCapture log;
        const bool taken = k.editor->import_file(font, write_file(dir, name, bytes));
        if (ignored || !message.isEmpty()) {
            QCOMPARE(taken, ignored);
            QCOMPARE(k.editor->message(), message);
            QCOMPARE(k.editor->working_style(), held);
            QCOMPARE(k.shown(), held);
            const QString owner = linear ? "LinearGaugeEditor" : "AnalogGaugeEditor";
            QCOMPARE(LogCapture::matching(owner + ": error importing font:").size(), message == "Error importing font file" ? 1 : 0);
            k.editor->cancel();
            QCOMPARE(k.root->dump(), before);
            return;
        }
        QVERIFY(taken);
        QVERIFY(k.editor->message().isEmpty());
        QCOMPARE(role(*k.editor, font, StyleControlListModel::ValueTextRole).toString(), QString("font imported"));
        QVERIFY(role(*k.editor, font, StyleControlListModel::HasFileRole).toBool());
        const Json w = k.editor->working_style();
        if (linear) {
            // The file itself, inline: no path of this device travels with the style.
            QCOMPARE(w[key], Json(style_inline_font(bytes.toBase64().toStdString())));
            QVERIFY(!w.contains("assets_md5_hash"));
        } else {
            QCOMPARE(QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromStdString(w[key].get<std::string>()))), bytes);
        }
        QCOMPARE(k.shown()[key], w[key]);
        k.editor->save();
        QCOMPARE((*k.root)["Settings"]["visual_settings"], w);
        QVERIFY(style_fault(k.editor->type().rows(), w).empty());
        // Opened again it holds the font; clearing gives the built-in one (or none) back.
        k.editor->begin(k.tab);
        QCOMPARE(k.editor->working_style()[key], w[key]);
        k.editor->clear_file(font);
        QCOMPARE(k.editor->working_style()[key], linear ? Json(LINEAR_DEFAULT_FONT) : Json(""));
        QCOMPARE(role(*k.editor, font, StyleControlListModel::ValueTextRole).toString(), QString("No file imported"));
        QVERIFY(!role(*k.editor, font, StyleControlListModel::HasFileRole).toBool());
    }

    // The digital background is picked from the ready-made gradients: stored inline as any
    // picture, shown on the preview, given back on the next opening; CANCEL leaves the
    // configuration byte for byte. The digital editor has no file import at all.
    void digital_background_is_a_gradient() {
        StyleKit k("Digital", {{"Settings", {{"visual_settings", {{"show_outline", true}}}}}});
        for (size_t i = 0; i < k.editor->control_list().size(); ++i) {
            const QString kind = role(*k.editor, int(i), StyleControlListModel::KindRole).toString();
            QVERIFY2(kind != "picture" && kind != "font", k.editor->control_list()[i].key.c_str());
        }
        const int g = control_of(*k.editor, "background_encoded_image");
        QCOMPARE(role(*k.editor, g, StyleControlListModel::KindRole).toString(), QString("gradient"));
        QCOMPARE(role(*k.editor, g, StyleControlListModel::PictureKeyRole).toString(), QString());
        QVERIFY(!k.editor->picture_of(g).isValid());
        // Not a texture, or not a gradient row: refused.
        QVERIFY(!k.editor->set_texture(g, QVariant()));
        QVERIFY(!k.editor->set_texture(control_of(*k.editor, "background_color"), QVariant(png_of({2, 2}, Qt::red))));
        QCOMPARE(k.editor->import_file(g, "/nowhere/x.png"), false);
        QVERIFY(!k.editor->edited());

        QRandomGenerator random(7);
        const std::vector<QImage> textures = uix::texture_list(random);
        const std::string before = k.root->dump();
        const auto stored_form = [](const QImage& t) { return Json(style_base64_of(uix::encode_texture(t).toStdString())); };
        const auto same_pixels = [](const QVariant& v, const QImage& t) {
            return v.value<QImage>().convertToFormat(QImage::Format_RGBA8888) == t.convertToFormat(QImage::Format_RGBA8888);
        };
        QVERIFY(k.editor->set_texture(g, QVariant(textures[8])));
        QCOMPARE(k.editor->working_style()["background_encoded_image"], stored_form(textures[8]));
        QCOMPARE(k.shown()["background_encoded_image"], stored_form(textures[8]));
        QVERIFY(same_pixels(k.editor->picture_of(g), textures[8]));
        const QString key = role(*k.editor, g, StyleControlListModel::PictureKeyRole).toString();
        QVERIFY(!key.isEmpty());
        QVERIFY(k.editor->set_texture(g, QVariant(textures[8])));
        QCOMPARE(role(*k.editor, g, StyleControlListModel::PictureKeyRole).toString(), key);
        k.editor->cancel();
        QCOMPARE(k.root->dump(), before);

        k.editor->begin(k.tab);
        QVERIFY(!k.editor->picture_of(g).isValid());
        QVERIFY(k.editor->set_texture(g, QVariant(textures[1])));
        QVERIFY(role(*k.editor, g, StyleControlListModel::PictureKeyRole).toString() != key);
        k.editor->save();
        QCOMPARE((*k.root)["Settings"]["visual_settings"]["background_encoded_image"], stored_form(textures[1]));
        QVERIFY(style_fault(DigitalStyle::rows(), (*k.root)["Settings"]["visual_settings"]).empty());
        k.editor->begin(k.tab);
        QVERIFY(same_pixels(k.editor->picture_of(g), textures[1]));
        QVERIFY(!k.editor->edited());
    }

    // The analog and linear backgrounds take a picture file or a ready-made gradient, both on the
    // one key: a gradient chosen replaces the stored picture and shows on the preview; the analog
    // file selector is emptied by it, the linear one keeps showing what it held; CANCEL leaves
    // the configuration byte for byte.
    void background_gradient_beside_the_file_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("selector_kept");
        QTest::newRow("analog") << "Analog" << false;
        QTest::newRow("linear") << "Linear" << true;
    }
    void background_gradient_beside_the_file() {
        QFETCH(QString, type);
        QFETCH(bool, selector_kept);
        StyleKit k(type, {{"Settings", {{"visual_settings", {{"show_needle", true}}}}}});
        const std::string key = "background_encoded_image";
        int file = -1, gradient = -1;
        const auto& list = k.editor->control_list();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].key != key) continue;
            const QString kind = role(*k.editor, int(i), StyleControlListModel::KindRole).toString();
            if (kind == "picture") file = int(i);
            if (kind == "gradient") gradient = int(i);
        }
        QVERIFY(file >= 0 && gradient > file);
        QCOMPARE(role(*k.editor, gradient, StyleControlListModel::SectionRole).toString(), QString("Background"));
        QCOMPARE(role(*k.editor, gradient, StyleControlListModel::LabelRole).toString(), QString("gradient image"));
        QCOMPARE(role(*k.editor, file, StyleControlListModel::LabelRole).toString(), QString("import image"));
        // A second control of a key is no key of the style.
        QCOMPARE(std::count_if(k.editor->type().rows().begin(), k.editor->type().rows().end(),
                               [&](const StyleRow& r) { return r.key == key; }),
                 std::ptrdiff_t(1));
        // Neither control takes what the other does.
        QVERIFY(!k.editor->set_texture(file, QVariant(png_of({2, 2}, Qt::red))));
        QCOMPARE(k.editor->import_file(gradient, "/nowhere/x.png"), false);
        QVERIFY(!k.editor->edited());

        QRandomGenerator random(5);
        const std::vector<QImage> textures = uix::texture_list(random);
        const auto stored_form = [](const QImage& t) { return Json(style_base64_of(uix::encode_texture(t).toStdString())); };
        const auto same_pixels = [](const QVariant& v, const QImage& t) {
            return v.value<QImage>().convertToFormat(QImage::Format_RGBA8888) == t.convertToFormat(QImage::Format_RGBA8888);
        };
        const auto selector_held = [&] {
            const bool held = role(*k.editor, file, StyleControlListModel::HasFileRole).toBool();
            const QString text = role(*k.editor, file, StyleControlListModel::ValueTextRole).toString();
            return held && text == "picture imported" ? 1 : !held && text == "No file imported" ? 0 : -1;
        };
        const std::string before = k.root->dump();
        QTemporaryDir dir;
        const QString photo = write_file(dir, "photo.png", png_of({30, 20}, Qt::darkGreen));

        // Nothing imported yet: a gradient leaves the selector empty.
        QVERIFY(k.editor->set_texture(gradient, QVariant(textures[3])));
        QCOMPARE(k.editor->working_style()[key], stored_form(textures[3]));
        QCOMPARE(k.shown()[key], stored_form(textures[3]));
        QCOMPARE(selector_held(), 0);

        // A file imported replaces the gradient; the swatch is given the new picture.
        const QString gradient_key = role(*k.editor, gradient, StyleControlListModel::PictureKeyRole).toString();
        QVERIFY(k.editor->import_file(file, photo));
        QCOMPARE(selector_held(), 1);
        QVERIFY(k.shown()[key] != stored_form(textures[3]));
        QCOMPARE(k.editor->picture_of(gradient).value<QImage>().size(), QSize(30, 20));
        QVERIFY(role(*k.editor, gradient, StyleControlListModel::PictureKeyRole).toString() != gradient_key);

        // A gradient chosen over the file: stored, on the preview, the selector as the editor has it.
        QVERIFY(k.editor->set_texture(gradient, QVariant(textures[6])));
        QCOMPARE(k.editor->working_style()[key], stored_form(textures[6]));
        QCOMPARE(k.shown()[key], stored_form(textures[6]));
        QVERIFY(same_pixels(k.editor->picture_of(gradient), textures[6]));
        QVERIFY(same_pixels(k.editor->picture_of(file), textures[6]));
        QCOMPARE(selector_held(), selector_kept ? 1 : 0);
        QVERIFY(k.editor->set_texture(gradient, QVariant(textures[7])));
        QCOMPARE(selector_held(), selector_kept ? 1 : 0);
        QCOMPARE(k.shown()[key], stored_form(textures[7]));

        k.editor->cancel();
        QCOMPARE(k.root->dump(), before);
        // Opened again the selectors show what the style holds.
        k.editor->begin(k.tab);
        QCOMPARE(selector_held(), 0);
        QVERIFY(!k.editor->picture_of(gradient).isValid());

        // Saved, the gradient is the stored background; the next opening shows it held.
        QVERIFY(k.editor->import_file(file, photo));
        QVERIFY(k.editor->set_texture(gradient, QVariant(textures[2])));
        k.editor->clear_file(file);
        QCOMPARE(k.editor->working_style()[key], Json(""));
        QCOMPARE(selector_held(), 0);
        QVERIFY(k.editor->set_texture(gradient, QVariant(textures[2])));
        k.editor->save();
        QCOMPARE((*k.root)["Settings"]["visual_settings"][key], stored_form(textures[2]));
        QVERIFY(style_fault(k.editor->type().rows(), (*k.root)["Settings"]["visual_settings"]).empty());
        k.editor->begin(k.tab);
        QVERIFY(same_pixels(k.editor->picture_of(gradient), textures[2]));
        QCOMPARE(selector_held(), 1);
        QVERIFY(!k.editor->edited());
    }

    // The gradient swatch of the digital editor's dialog shows the stored gradient without an
    // edit, and a texture chosen on it is the edit; written to VELMOR_SHOTS_DIR with the swatch's
    // dropdown open, at desktop and phone size.
    void gradient_swatch_in_the_dialog_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 760);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void gradient_swatch_in_the_dialog() {
        QFETCH(QSize, size);
        FakeClock clock;
        auto w = LookWindow::material(size);
        QRandomGenerator random(3);
        const std::vector<QImage> textures = uix::texture_list(random);
        const Json stored = {{"background_encoded_image", style_base64_of(uix::encode_texture(textures[2]).toStdString())}};
        GaugeConfigRef root = make_gauge_config({{"Settings", {{"visual_settings", stored}}}});
        auto tab = placed_view("Digital", *w, size, root);
        open_built(*tab, clock);
        QVERIFY(tab->editor() && tab->dialog());
        QVERIFY(w->exposed());
        QList<uix::TextureSelector*> swatches;
        QTRY_VERIFY((swatches = items_named<uix::TextureSelector>(w->get()->contentItem(), "style_gradient"),
                     std::count_if(swatches.begin(), swatches.end(), [](auto* s) { return s->isVisible(); }) == 1));
        uix::TextureSelector* swatch = *std::find_if(swatches.begin(), swatches.end(), [](auto* s) { return s->isVisible(); });
        QCOMPARE(swatch->selected_texture().convertToFormat(QImage::Format_RGBA8888),
                 textures[2].convertToFormat(QImage::Format_RGBA8888));
        QVERIFY(!tab->editor()->edited());
        swatch->set_selected_texture(textures[9]);
        QVERIFY(tab->editor()->edited());
        QCOMPARE(tab->editor()->working_style()["background_encoded_image"],
                 Json(style_base64_of(uix::encode_texture(textures[9]).toStdString())));
        // The dialog's fade runs in real time, the gauges' redraw after a resize on the clock.
        const auto settle = [&] {
            for (int i = 0; i < 3; ++i) {
                clock.advance(1);
                QTest::qWait(velmor::testing::wait_ms(250));
            }
        };
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty()) {
            settle();
            const QString name = QString("style_gradient_%1x%2").arg(size.width()).arg(size.height());
            velmor::testing::save_shot(w->get(), dir, name);
            swatch->open_dropdown();
            settle();
            velmor::testing::save_shot(w->get(), dir, name + "_dropdown");
            if (swatch->dropdown()) swatch->dropdown()->dismiss();
        }
        tab->editor()->cancel();
        QCOMPARE((*root)["Settings"]["visual_settings"], stored);
    }

    // A font imported in the linear editor's dialog is what the preview's labels are drawn
    // with; written to VELMOR_SHOTS_DIR at desktop and phone size.
    void linear_font_in_the_dialog_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 760);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void linear_font_in_the_dialog() {
        QFETCH(QSize, size);
        QFile serif(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        if (!serif.open(QIODevice::ReadOnly)) QSKIP("no DejaVu Serif font here");
        QTemporaryDir dir;
        const QByteArray bytes = serif.readAll();
        const QString file = write_file(dir, "DejaVuSerif.ttf", bytes);
        velmor::testing::TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        FakeClock clock;
        auto w = LookWindow::material(size);
        GaugeConfigRef root = make_gauge_config({{"Settings", Json::object()}});
        TabOf tab = view_of("Linear", &w->engine);
        tab.context->gauge.settings = &settings;
        tab->setParentItem(w->content());
        tab->setSize(size);
        tab->set_gauge_config(root, "Settings");
        open_built(*tab, clock);
        QVERIFY(tab->editor() && tab->editor()->preview());
        const int font = control_of(*tab->editor(), "label_markers_font_name");
        QVERIFY(tab->editor()->import_file(font, file));
        QVERIFY(w->exposed());
        auto* preview = qobject_cast<LinearGauge*>(tab->editor()->preview());
        QVERIFY(preview);
        QTRY_COMPARE(preview->font_family(), QString("DejaVu Serif"));
        if (const QString shots = velmor::testing::shots_dir(); !shots.isEmpty()) {
            for (int i = 0; i < 3; ++i) {
                clock.advance(1);
                QTest::qWait(velmor::testing::wait_ms(250));
            }
            velmor::testing::save_shot(w->get(), shots, QString("style_linear_font_%1x%2").arg(size.width()).arg(size.height()));
        }
        tab->editor()->save();
        QCOMPARE((*root)["Settings"]["visual_settings"]["label_markers_font_name"],
                 Json(style_inline_font(bytes.toBase64().toStdString())));
    }

    void linear_orientation_moves_the_direction() {
        StyleKit k("Linear", {{"Settings", Json::object()}});
        const int orientation = control_of(*k.editor, "orientation");
        const int direction = control_of(*k.editor, "movement_direction");
        QCOMPARE(role(*k.editor, direction, StyleControlListModel::ChoicesRole).toStringList(),
                 (QStringList{"left-to-right", "right-to-left"}));
        QVERIFY(k.editor->set_choice(direction, 1));
        QCOMPARE(k.editor->working_style()["movement_direction"], Json("right-to-left"));
        // The preview bar lies along its orientation, centred in its area.
        QVERIFY(k.editor->preview_area());
        const QSizeF area = k.editor->preview_area()->size();
        QCOMPARE(k.editor->preview()->size(), QSizeF(area.width(), area.height() / 2));
        QVERIFY(k.editor->set_choice(orientation, 1));
        QCOMPARE(k.editor->preview()->size(), QSizeF(area.width() / 2, area.height()));
        QCOMPARE(k.editor->preview()->position(), QPointF(area.width() / 4, 0));
        QCOMPARE(k.editor->working_style()["orientation"], Json("vertical"));
        QCOMPARE(k.editor->working_style()["movement_direction"], Json("bottom-to-top"));
        QCOMPARE(role(*k.editor, direction, StyleControlListModel::ChoicesRole).toStringList(),
                 (QStringList{"bottom-to-top", "top-to-bottom"}));
        QVERIFY(k.editor->set_choice(direction, 1));
        QCOMPARE(k.shown()["movement_direction"], Json("top-to-bottom"));
    }

    // The round trip presets need: a style read out of one tab, put into another; one with a
    // fault refused and the configuration untouched.
    void styles_round_trip_and_faults_are_refused() {
        StyleKit a("Digital", {{"Settings", Json::object()}});
        QVERIFY(a.tab->style().is_null());
        QVERIFY(a.editor->set_colour(control_of(*a.editor, "outline_color"), Qt::yellow));
        a.editor->save();
        const Json style = a.tab->style();
        QVERIFY(style.is_object());

        StyleKit b("Digital", {{"Settings", {{"visual_settings", {{"show_outline", true}}}}}});
        const std::string before = b.root->dump();
        Json bad = style;
        bad["corner_radius_pct"] = "round";
        QVERIFY(!b.tab->apply_style(bad).isEmpty());
        QVERIFY(!b.tab->apply_style(Json::array()).isEmpty());
        QCOMPARE(b.root->dump(), before);
        QVERIFY(b.tab->apply_style(style).isEmpty());
        QCOMPARE(b.tab->style(), style);
        // The open editor shows it at once.
        QCOMPARE(b.shown(), style);
        // And the editor itself refuses a faulty one.
        QVERIFY(!b.editor->load_style(bad));
        QVERIFY(!b.editor->message().isEmpty());
    }

    // A preset whose style has a fault is refused with the fault as its reason, and the tab's
    // configuration stays byte for byte.
    void faulty_preset_is_refused_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("reason");  // a part of the reason
        QTest::newRow("digital, a word for a number") << "Digital" << R"({"corner_radius_pct": "round"})" << "corner_radius_pct";
        QTest::newRow("analog, a colour of two entries") << "Analog" << R"({"needle_color": [1, 0]})" << "needle_color";
        QTest::newRow("linear, no such orientation") << "Linear" << R"({"orientation": "diagonal"})" << "orientation";
        QTest::newRow("a list for a style") << "Analog" << "[1, 2]" << "dictionary";
        QTest::newRow("not JSON") << "Linear" << "{visual" << "no style";
    }
    void faulty_preset_is_refused() {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, reason);
        StyleKit k(type, {{"Settings", {{"visual_settings", {{"show_needle", true}}}}}});
        const std::string before = k.root->dump();
        const Json shown = k.shown();
        VelmorPreset preset;
        preset.name = "Faulty";
        preset.preset_data = data.toStdString();
        const QString refused = k.tab->import_shared_preset(preset);
        QVERIFY2(refused.contains(reason), qPrintable(refused));
        QCOMPARE(k.tab->preset_message(), refused);
        QCOMPARE(k.root->dump(), before);
        QCOMPARE(k.shown(), shown);
    }

    // The test panel: the value stays in the range and at the precision, each lap shows its
    // share of it; the range fields keep minimum below maximum within +-10000 and take any
    // number typed, nothing else; the preview's scale follows.
    void test_panel_drives_the_preview_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::vector<double>>("divisors");  // lap 0 first, for four laps
        QTest::newRow("analog") << "Analog" << std::vector<double>{1, 1.2, 1.5, 1.7};
        QTest::newRow("digital") << "Digital" << std::vector<double>{1.9, 1.7, 1.5, 1};
        QTest::newRow("linear") << "Linear" << std::vector<double>{1.9, 1.7, 1.5, 1};
    }
    void test_panel_drives_the_preview() {
        QFETCH(QString, type);
        QFETCH(std::vector<double>, divisors);
        StyleKit k(type, {{"Settings", Json::object()}});
        GaugeStyleEditor& e = *k.editor;
        e.set_laps(4);
        e.set_test_value(120);
        const std::vector<double> shown = shown_lap_values(e);
        QCOMPARE(shown.size(), size_t(4));
        for (size_t i = 0; i < 4; ++i) QCOMPARE(shown[i], 120 / divisors[i]);

        // The value: into the range, at the precision.
        e.set_test_value(999);
        QCOMPARE(e.test_value(), e.test_max());
        e.set_test_precision(9);
        QCOMPARE(e.test_precision(), 5);
        e.set_test_precision(1);
        e.set_test_value(12.3456);
        QCOMPARE(e.test_value(), 12.3);
        e.set_test_precision(0);
        QCOMPARE(e.test_value(), 12.0);

        // The range fields, as typed.
        e.set_test_min(0);
        e.set_test_max(250);
        struct Typed { bool maximum; const char* text; double min, max; };
        const Typed typed[] = {
            {false, "50", 50, 250},      {false, "300", 250, 250},  // a minimum over the maximum stops at it
            {false, "-20000", -10000, 250}, {false, "", -10000, 250},  // empty, "-" and words: nothing
            {false, "-", -10000, 250},   {false, "abc", -10000, 250}, {true, "20000", -10000, 10000},
            {false, "-12.5", -12.5, 10000}, {true, "-20", -12.5, -12.5},  // a maximum under the minimum
            {true, "80.25", -12.5, 80.25},
        };
        for (const Typed& t : typed) {
            e.set_test_bound_text(t.maximum, QString::fromUtf8(t.text));
            QVERIFY2(e.test_min() == t.min && e.test_max() == t.max,
                     qPrintable(QString("%1 typed: %2 .. %3").arg(t.text).arg(e.test_min()).arg(e.test_max())));
        }
        QCOMPARE(shown_range(e), (std::pair{-12.5, 80.25}));
        QVERIFY(e.test_value() >= -12.5 && e.test_value() <= 80.25);
        // The preview still shows the current value on every lap.
        e.set_test_value(40);
        QCOMPARE(shown_lap_values(e).back(), 40 / divisors.back());
        QCOMPARE(e.laps(), 4);
    }

    // The preview's size: its share of the area times the scale ("scale" for the dial, "scale
    // x" and "scale y" for the others); every opening starts unscaled.
    void test_panel_scales_the_preview_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<QSizeF>("expected");  // in a 400 x 300 area
        QTest::newRow("analog, scale") << "Analog" << 0.5 << 0.5 << QSizeF(150, 150);
        QTest::newRow("analog, enlarged") << "Analog" << 2.0 << 2.0 << QSizeF(600, 600);
        QTest::newRow("digital, x and y") << "Digital" << 0.5 << 1.5 << QSizeF(200, 450);
        QTest::newRow("digital, below the least") << "Digital" << 0.01 << 1.0 << QSizeF(40, 300);
        QTest::newRow("linear, horizontal") << "Linear" << 0.5 << 2.0 << QSizeF(200, 300);
    }
    void test_panel_scales_the_preview() {
        QFETCH(QString, type);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(QSizeF, expected);
        StyleKit k(type, {{"Settings", Json::object()}});
        GaugeStyleEditor& e = *k.editor;
        QQuickItem area(k.w->content());
        area.setSize({400, 300});
        QQuickItem* const look_area = e.preview_area();
        e.set_preview_area(&area);
        QCOMPARE(e.scale_xy(), type != "Analog");
        if (e.scale_xy()) {
            e.set_scale_x(sx);
            e.set_scale_y(sy);
        } else {
            e.set_scale(sx);
        }
        QCOMPARE(e.preview()->size(), expected);
        // Centred in the area, whatever its size.
        QCOMPARE(e.preview()->position(), QPointF((400 - expected.width()) / 2, (300 - expected.height()) / 2));
        e.begin(k.tab);
        QCOMPARE(e.scale_x(), 1.0);
        QCOMPARE(e.scale_y(), 1.0);
        e.set_preview_area(look_area);
    }

    // The tab's channel gives the test range, precision, name and unit; the readout keeps its own
    // range.
    void test_panel_takes_the_channel_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("takes_range");
        QTest::newRow("analog") << "Analog" << true;
        QTest::newRow("digital") << "Digital" << false;
        QTest::newRow("linear") << "Linear" << true;
    }
    void test_panel_takes_the_channel() {
        QFETCH(QString, type);
        QFETCH(bool, takes_range);
        // The channel's laps replace the old ones: the look never draws from a tile that went.
        QTest::failOnWarning(QRegularExpression("TypeError"));
        StyleKit k(type, {{"Settings", Json::object()}});
        const double min = k.editor->test_min(), max = k.editor->test_max();
        // The editor offers the channel the "Channel" tab holds.
        (*k.root)["Channel"] = {{"channel", "RPM"}};
        k.context.channels = [] {
            return std::vector<ChannelMeta>{ChannelMeta{.name = "RPM", .units = "rpm", .min = 1000, .max = 9000, .precision = 2}};
        };
        k.editor->begin(k.tab);
        QCOMPARE(k.editor->test_precision(), 2);
        QCOMPARE(k.editor->test_min(), takes_range ? 1000.0 : min);
        QCOMPARE(k.editor->test_max(), takes_range ? 9000.0 : max);
        QCOMPARE(shown_range(*k.editor), (std::pair{k.editor->test_min(), k.editor->test_max()}));
        // A channel beyond the panel's bounds is brought into them.
        (*k.root)["Channel"] = {{"channel", "Odo"}};
        k.context.channels = [] { return std::vector<ChannelMeta>{ChannelMeta{.name = "Odo", .min = -1e6, .max = 1e7, .precision = 9}}; };
        k.editor->begin(k.tab);
        QCOMPARE(k.editor->test_precision(), 5);
        if (takes_range) QCOMPARE((std::pair{k.editor->test_min(), k.editor->test_max()}), (std::pair{-10000.0, 10000.0}));
        // Each tile the look draws is one the gauge holds.
        k.clock.advance(1);
        QTest::qWait(velmor::testing::wait_ms(50));
        QObject* const tile = [&]() -> QObject* {
            if (auto* d = qobject_cast<DigitalGauge*>(k.editor->preview())) return d->tile_at(0);
            if (auto* l = qobject_cast<LinearGauge*>(k.editor->preview())) return l->tile_at(0);
            return nullptr;
        }();
        int drawn = 0;
        for (QQuickItem* item : uix::walk_tree(k.editor->preview()))
            if (const QVariant t = item->property("t"); t.isValid()) {
                QCOMPARE(t.value<QObject*>(), tile);
                ++drawn;
            }
        QCOMPARE(drawn, tile ? 1 : 0);
    }

    // Flags that show only beside another: shown off (and held) while that one is off; touching
    // one then says why and changes nothing; taken once the other is on.
    void flags_that_need_another_say_so_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("needs");
        QTest::addColumn<QString>("text");
        const QString minor = "To display 'minor ticks' you need to enable 'major ticks'";
        const QString unit = "The channel name needs to be enabled to display the unit";
        QTest::newRow("analog minor ticks") << "Analog" << "show_minor_ticks" << "show_major_ticks" << minor;
        QTest::newRow("analog unit label") << "Analog" << "show_central_channel_unit" << "show_central_channel_name" << unit;
        QTest::newRow("linear minor ticks") << "Linear" << "show_minor_ticks" << "show_major_ticks" << minor;
        QTest::newRow("linear unit label") << "Linear" << "show_central_channel_unit" << "show_central_channel_name" << unit;
    }
    void flags_that_need_another_say_so() {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, needs);
        QFETCH(QString, text);
        StyleKit k(type, {{"Settings", Json::object()}});
        GaugeStyleEditor& e = *k.editor;
        const int flag = control_of(e, key.toStdString()), other = control_of(e, needs.toStdString());
        QVERIFY(flag >= 0 && other >= 0);
        QVERIFY(e.set_flag(other, true));
        QVERIFY(e.set_flag(flag, true));
        QVERIFY(role(e, flag, StyleControlListModel::CheckedRole).toBool());
        QVERIFY(!role(e, flag, StyleControlListModel::HeldRole).toBool());

        QVERIFY(e.set_flag(other, false));
        QVERIFY(!role(e, flag, StyleControlListModel::CheckedRole).toBool());
        QVERIFY(role(e, flag, StyleControlListModel::HeldRole).toBool());
        // It takes the touch, even where its section's switch greys the others.
        QVERIFY(role(e, flag, StyleControlListModel::EnabledRole).toBool());
        const Json before = e.working_style();
        for (bool on : {true, false}) {
            QVERIFY(!e.set_flag(flag, on));
            QCOMPARE(e.message(), text);
            QCOMPARE(e.working_style(), before);
        }
        QVERIFY(e.set_flag(other, true));
        QVERIFY(e.message().isEmpty());
        QVERIFY(role(e, flag, StyleControlListModel::CheckedRole).toBool());
        QVERIFY(e.set_flag(flag, false));
        QCOMPARE(k.shown()[key.toStdString()], Json(false));
    }

    // A new gauge starts from the legacy dial, whose major ticks are off and transparent:
    // switching them on draws them in the style's own colour; a colour the user gave stays,
    // and switching off leaves the colour alone.
    void switching_a_part_on_shows_it() {
        StyleKit k("Analog", {{"Settings", Json::object()}});
        GaugeStyleEditor& e = *k.editor;
        const int on = control_of(e, "show_major_ticks"), colour = control_of(e, "major_ticks_color");
        QVERIFY(on >= 0 && colour >= 0);
        QCOMPARE(e.working_style()["major_ticks_color"][3], Json(0.0));
        QVERIFY(e.set_flag(on, true));
        QCOMPARE(e.working_style()["major_ticks_color"], Json::array({0.0, 0.0, 0.0, 1.0}));
        QCOMPARE(k.shown()["major_ticks_color"], Json::array({0.0, 0.0, 0.0, 1.0}));

        QVERIFY(e.set_colour(colour, QColor::fromRgbF(0, 1, 1, 1)));
        QVERIFY(e.set_flag(on, false));
        QVERIFY(e.set_flag(on, true));
        QCOMPARE(e.working_style()["major_ticks_color"], Json::array({0.0, 1.0, 1.0, 1.0}));
        // Made transparent while off: off stays off, and on shows it again.
        QVERIFY(e.set_flag(on, false));
        QVERIFY(e.set_colour(colour, QColor::fromRgbF(0, 1, 1, 0)));
        QCOMPARE(e.working_style()["major_ticks_color"][3], Json(0.0));
        QVERIFY(e.set_flag(on, true));
        QCOMPARE(e.working_style()["major_ticks_color"], Json::array({0.0, 0.0, 0.0, 1.0}));
    }

    // The drawing range: each angle's control runs over what the other leaves it; a value past
    // that is brought in and the adjustment told.
    void angles_are_adjusted_and_told_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("other");  // the other angle
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("told");  // empty: taken as typed
        const QString start = "'angle start' must be at least 10\u00b0 smaller than 'angle end'. Value adjusted to '";
        const QString end = "'angle end' must be at least 10\u00b0 greater than 'angle start'. Value adjusted to '";
        QTest::newRow("start past the end") << "angle_start" << 270.0 << 300.0 << -90.0 << 260.0 << start + "260'";
        QTest::newRow("start a turn below the end") << "angle_start" << 270.0 << -200.0 << -90.0 << 260.0 << start + "-90'";
        QTest::newRow("start in range") << "angle_start" << 270.0 << 100.0 << -90.0 << 260.0 << QString();
        QTest::newRow("end before the start") << "angle_end" << 0.0 << -100.0 << 10.0 << 360.0 << end + "10'";
        QTest::newRow("end past a turn") << "angle_end" << -90.0 << 300.0 << -80.0 << 270.0 << end + "270'";
    }
    void angles_are_adjusted_and_told() {
        QFETCH(QString, key);
        QFETCH(double, other);
        QFETCH(double, typed);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, told);
        StyleKit k("Analog", {{"Settings", Json::object()}});
        GaugeStyleEditor& e = *k.editor;
        const int c = control_of(e, key.toStdString());
        const int o = control_of(e, key == "angle_start" ? "angle_end" : "angle_start");
        // Room for the other angle first.
        QVERIFY(e.set_number(control_of(e, "angle_start"), -90));
        QVERIFY(e.set_number(control_of(e, "angle_end"), 270));
        QVERIFY(e.set_number(o, other));
        QCOMPARE(role(e, c, StyleControlListModel::MinimumRole).toDouble(), min);
        QCOMPARE(role(e, c, StyleControlListModel::MaximumRole).toDouble(), max);
        QVERIFY(e.set_number(c, typed));
        QCOMPARE(e.message(), told);
        QCOMPARE(e.working_style()[key.toStdString()].get<double>(), std::clamp(typed, min, max));
        QCOMPARE(e.working_style()[key == "angle_start" ? "angle_end" : "angle_start"].get<double>(), other);
        // The number field that brought a typed value in tells the same.
        e.number_adjusted(c, max);
        QVERIFY(e.message().endsWith(QString::number(max) + "'"));
        e.number_adjusted(control_of(e, "extra_angle"), 5);  // no reason for others
        QVERIFY(e.message().endsWith(QString::number(max) + "'"));
    }

    // The picture and font pickers start in the folder the last picture (or font) was taken
    // from, the pictures folder before; a file that was not taken does not move it.
    void pickers_start_where_the_last_file_came_from() {
        velmor::testing::TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        settings.user_prefs()->wait_loaded();
        settings.user_prefs()->init_pref_section("preferences");
        StyleKit k("Linear", {{"Settings", Json::object()}});
        k.context.gauge.settings = &settings;
        k.editor->begin(k.tab);
        GaugeStyleEditor& e = *k.editor;
        const int background = control_of(e, "background_encoded_image");
        const int needle = control_of(e, "needle_encoded_image");
        QVERIFY(background >= 0 && needle >= 0);
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        uix::FileChooserRequest r = e.file_request(background);
        QCOMPARE(r.title, QString("Import Image"));
        QCOMPARE(r.path, pictures);

        QTemporaryDir first, second;
        QVERIFY(e.import_file(background, write_file(first, "sky.png", png_of({8, 8}, Qt::blue))));
        QCOMPARE(e.file_request(needle).path, first.path());
        // Refused (too large) and ignored (another extension): the folder stays.
        QVERIFY(!e.import_file(needle, write_file(second, "big.png", QByteArray(2621440, 'x'))));
        QVERIFY(e.import_file(needle, write_file(second, "logo.gif", png_of({8, 8}, Qt::red))));
        QCOMPARE(e.file_request(background).path, first.path());
        QCOMPARE(QString::fromStdString(settings.user_prefs()->get_pref("preferences", "import_image_dir").value_or("")),
                 first.path());
        // Kept for the next editor too.
        StyleKit other("Analog", {{"Settings", Json::object()}});
        other.context.gauge.settings = &settings;
        other.editor->begin(other.tab);
        QCOMPARE(other.editor->file_request(control_of(*other.editor, "needle_encoded_image")).path, first.path());
        // Fonts have a folder of their own.
        const int font = control_of(*other.editor, "value_markers_encoded_font");
        QCOMPARE(other.editor->file_request(font).title, QString("Import Font"));
        QCOMPARE(other.editor->file_request(font).path, pictures);
        QVERIFY(other.editor->import_file(font, write_file(second, "face.ttf", shipped_font())));
        QCOMPARE(other.editor->file_request(font).path, second.path());
        QCOMPARE(other.editor->file_request(control_of(*other.editor, "needle_encoded_image")).path, first.path());
    }

    // A SAVE that stores a style makes the preview the tab's gauge: the presets button saves
    // with it (its picture, Save open); a SAVE that stores nothing leaves the gauge; a CANCEL
    // puts the stored style back on the preview; the gauge comes back if the preview goes.
    void saved_preview_stands_for_the_gauge() {
        StyleKit k("Digital", {{"Settings", Json::object()}});
        std::unique_ptr<BaseGauge> gauge(gauge_factory_create("Digital", {.engine = &k.w->engine}, k.w->content()));
        k.context.selected_gauge = gauge.get();
        GaugeStyleEditor& e = *k.editor;
        e.begin(k.tab);
        e.save();  // nothing edited
        QCOMPARE(k.tab->selected_gauge(), gauge.get());
        e.begin(k.tab);
        QVERIFY(e.set_colour(control_of(e, "outline_color"), Qt::yellow));
        e.restore_legacy();
        e.save();  // the legacy style: none stored
        QCOMPARE(k.tab->selected_gauge(), gauge.get());
        QVERIFY(!k.tab->shows_preview());

        e.begin(k.tab);
        QVERIFY(e.set_colour(control_of(e, "outline_color"), Qt::yellow));
        e.save();
        QCOMPARE(k.tab->selected_gauge(), e.preview());
        QVERIFY(k.tab->shows_preview());
        PresetsButton* button = k.tab->presets_button();
        QVERIFY(button);
        QVERIFY(!button->property("disable_save_preset").toBool());
        // Opened again from the preview: the stored style, not the legacy one.
        e.begin(k.tab);
        QVERIFY(!e.legacy());
        const Json saved = k.tab->style();
        QCOMPARE(k.shown(), saved);
        QVERIFY(e.set_colour(control_of(e, "outline_color"), Qt::green));
        e.cancel();
        QCOMPARE(k.shown(), saved);
        QCOMPARE(k.tab->style(), saved);

        // The preview gone (its editor with it): the gauge again, which still shows its look from
        // before the SAVE, so a preset's picture is drawn from the stored style.
        delete k.editor;
        k.editor = nullptr;
        QCOMPARE(k.tab->selected_gauge(), gauge.get());
        auto* source = button->property("source_widget").value<QQuickItem*>();
        QVERIFY(source && source != gauge.get());
        auto* drawn = source->findChild<BaseGauge*>();
        QVERIFY2(drawn && drawn->gauge_config(), "a gauge draws the picture");
        QCOMPARE(config_at(*drawn->gauge_config(), {"Settings", "visual_settings"}), saved);
        // Once the gauge shows the stored style, it gives the picture itself.
        gauge->set_gauge_config(make_gauge_config({{"Gauge Type", {{"gauge", "Digital"}}}, {"Settings", {{"visual_settings", saved}}}}));
        k.tab->store_style(&saved);
        QCOMPARE(button->property("source_widget").value<QQuickItem*>(), gauge.get());
    }

    // Through the editor's own widgets in a window, at desktop and phone size: a maximum typed
    // into "max value:", the scale slider pressed at a quarter, and (dial and bar) the minor ticks
    // switch touched while major ticks are off; written to VELMOR_SHOTS_DIR.
    void test_panel_and_guidance_through_the_widgets_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSize>("size");
        for (const char* type : {"Analog", "Digital", "Linear"}) {
            QTest::newRow(qPrintable(QString("%1 desktop").arg(type).toLower())) << type << QSize(1280, 760);
            QTest::newRow(qPrintable(QString("%1 phone").arg(type).toLower())) << type << QSize(400, 800);
        }
    }
    void test_panel_and_guidance_through_the_widgets() {
        QFETCH(QString, type);
        QFETCH(QSize, size);
        FakeClock clock;
        auto w = LookWindow::material(size);
        GaugeConfigRef root = make_gauge_config({{"Settings", Json::object()}});
        auto tab = placed_view(type, *w, size, root);
        open_built(*tab, clock);
        GaugeStyleEditor* e = tab->editor();
        QVERIFY(e && w->exposed());
        QQuickWindow* win = w->get();
        clock.advance(1);
        QTest::qWait(velmor::testing::wait_ms(300));
        const QString dir = velmor::testing::shots_dir();
        const QString name = QString("style_tests_%1_%2x%3").arg(type).arg(size.width()).arg(size.height());
        // The tests scrolled to the item, where the pane is short.
        const auto into_view = [&](QQuickItem* item) {
            QQuickItem* tests = velmor::testing::find_named(e, "style_tests");
            auto* flick = tests ? tests->parentItem()->parentItem() : nullptr;
            if (flick && flick->property("contentY").isValid())
                flick->setProperty("contentY", std::max(0.0, std::min(item->mapToItem(tests, QPointF()).y(),
                                                                      tests->height() - flick->height())));
            velmor::testing::render_frame(win);
        };

        QQuickItem* max_field = velmor::testing::find_named(e, "style_test_max");
        QVERIFY(max_field);
        into_view(max_field);
        QTest::mouseClick(win, Qt::LeftButton, {}, velmor::testing::centre_of(max_field));
        QTRY_VERIFY(max_field->property("field_focus").toBool());
        QTest::keyClick(win, Qt::Key_End);
        for (int i = 0; i < 6; ++i) QTest::keyClick(win, Qt::Key_Backspace);
        velmor::testing::type_text(win, "180");
        QCOMPARE(e->test_max(), 180.0);
        QVERIFY(e->test_value() <= 180);
        QQuickItem* value_slider = velmor::testing::find_named(velmor::testing::find_named(e, "style_test_value"), "md_slider");
        QVERIFY(value_slider);
        QCOMPARE(value_slider->property("to").toDouble(), 180.0);

        QQuickItem* scale = velmor::testing::find_named(e, e->scale_xy() ? "style_test_scale_x" : "style_test_scale");
        QQuickItem* scale_slider = velmor::testing::find_named(scale, "md_slider");
        QVERIFY(scale_slider);
        into_view(scale_slider);
        const QSizeF before = e->preview()->size();
        QTest::mouseClick(win, Qt::LeftButton, {},
                          scale_slider->mapToScene(QPointF(scale_slider->width() * 0.25, scale_slider->height() / 2)).toPoint());
        QTRY_VERIFY(e->scale_x() < 0.8);
        QVERIFY(e->preview()->size().width() < before.width());
        clock.advance(1);
        QTest::qWait(velmor::testing::wait_ms(200));
        if (!dir.isEmpty()) velmor::testing::save_shot(win, dir, name);

        // The settings pane scrolls by the wheel, over its controls too.
        {
            QQuickItem* list = velmor::testing::find_named(e, "style_control_list");
            QVERIFY(list);
            list->setProperty("contentY", 0.0);
            velmor::testing::render_frame(win);
            const double top = list->property("contentY").toDouble();
            const QPointF at = list->mapToScene(QPointF(list->width() / 2, std::min(120.0, list->height() / 2)));
            for (int notch = 0; notch < 3; ++notch) {
                QWheelEvent wheel(at, win->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(win, &wheel);
            }
            QTRY_VERIFY2(list->property("contentY").toDouble() > top + 10, qPrintable(QString::number(list->property("contentY").toDouble())));
            list->setProperty("contentY", 0.0);
        }

        const int minor = control_of(*e, "show_minor_ticks");
        if (minor < 0) return;
        QVERIFY(e->set_flag(control_of(*e, "show_major_ticks"), false));
        QQuickItem* list = velmor::testing::find_named(e, "style_control_list");
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, minor), Q_ARG(int, 1 /* Beginning */));
        velmor::testing::render_frame(win);
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = velmor::testing::find_named(velmor::testing::find_named(list, QString("style_control_%1").arg(minor)),
                                                          "label_switch_toggle")));
        QTest::mouseClick(win, Qt::LeftButton, {}, velmor::testing::centre_of(toggle));
        QCOMPARE(e->message(), QString("To display 'minor ticks' you need to enable 'major ticks'"));
        QTRY_VERIFY(!toggle->property("checked").toBool());
        clock.advance(0.5);
        QTest::qWait(velmor::testing::wait_ms(300));
        if (!dir.isEmpty()) velmor::testing::save_shot(win, dir, name + "_toast");
        // Once major ticks are on, the same touch is taken.
        QVERIFY(e->set_flag(control_of(*e, "show_major_ticks"), true));
        velmor::testing::render_frame(win);
        const bool was = e->working_style()["show_minor_ticks"].get<bool>();
        QTest::mouseClick(win, Qt::LeftButton, {}, velmor::testing::centre_of(toggle));
        QCOMPARE(e->working_style()["show_minor_ticks"].get<bool>(), !was);
        QCOMPARE(toggle->property("checked").toBool(), !was);
        e->cancel();
    }

    // SAVE pressed in the editor's dialog: the preset saved next takes its picture from the
    // preview as the dialog showed it at the SAVE (the closed dialog can no longer be grabbed);
    // after an import, from the imported style.
    void preset_picture_after_save_shows_the_edit() {
        FakeClock clock;
        auto w = LookWindow::material({1280, 760});
        GaugeConfigRef root = make_gauge_config({{"Settings", Json::object()}});
        auto tab = placed_view("Digital", *w, QSize{1280, 760}, root);
        open_built(*tab, clock);
        GaugeStyleEditor* e = tab->editor();
        QVERIFY(e && w->exposed());
        QVERIFY(e->set_colour(control_of(*e, "background_color"), QColor(250, 130, 20)));
        clock.advance(1);
        QTest::qWait(velmor::testing::wait_ms(200));
        QVERIFY(velmor::testing::click_button(w->get(), "SAVE"));
        QVERIFY(tab->style().is_object());
        QCOMPARE(tab->selected_gauge(), e->preview());
        QVERIFY(QTest::qWaitFor([&] {
            clock.advance(0.5);
            return !tab->dialog()->is_open();
        }, velmor::testing::wait_ms(5000)));
        // A moment later, as a user's next press comes: the closed dialog is off the screen.
        clock.advance(1);
        velmor::testing::render_frame(w->get());
        QTest::qWait(velmor::testing::wait_ms(200));
        tab->save_preset();
        PresetSaveView* save = tab->presets_button() ? tab->presets_button()->save_view() : nullptr;
        QVERIFY(save);
        QTRY_VERIFY(!save->captured_image().isNull());
        const QImage picture = save->captured_image();
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty()) picture.save(dir + "/style_preset_picture.png");
        // The preview's own box, taken while its dialog showed it.
        const QSizeF box = QRectF(QPointF(), e->preview()->size()).toAlignedRect().size();
        QVERIFY2(std::abs(picture.width() / picture.devicePixelRatio() - box.width()) <= 1 &&
                     std::abs(picture.height() / picture.devicePixelRatio() - box.height()) <= 1,
                 qPrintable(QString("%1 x %2").arg(picture.width()).arg(picture.height())));
        if (auto* d = tab->presets_button()->save_dialog()) d->dismiss();

        // A style imported since: the picture taken at the SAVE shows the look before it, so the
        // next preset's picture is drawn from the imported style.
        Json imported = tab->style();
        imported["background_color"] = Json::array({0.1, 0.2, 0.9, 1.0});
        QCOMPARE(tab->apply_style(imported), QString());
        QTest::qWait(velmor::testing::wait_ms(200));
        auto* source = tab->presets_button()->property("source_widget").value<QQuickItem*>();
        auto* drawn = source ? source->findChild<BaseGauge*>() : nullptr;
        QVERIFY2(drawn && drawn->gauge_config(), "a gauge draws the picture");
        QCOMPARE(config_at(*drawn->gauge_config(), {"Settings", "visual_settings"}), imported);
        tab->save_preset();
        PresetSaveView* again = tab->presets_button()->save_view();
        QVERIFY(again);
        QTRY_VERIFY(!again->captured_image().isNull());
        QVERIFY(again->captured_image() != picture);
        if (auto* d = tab->presets_button()->save_dialog()) d->dismiss();
    }

    // Saving a preset from a tab without a style says so and opens no save dialog.
    void saving_without_a_style_says_so() {
        StyleKit k("Analog", {{"Settings", Json::object()}});
        QVERIFY(k.tab->presets_button());
        k.tab->save_preset();
        QVERIFY(!k.tab->presets_button()->save_dialog());
    }

    // A style saved in the editor of one gauge and applied to another gauge of the type draws
    // the same; before it is applied the two differ.
    void applied_style_draws_the_same_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        // "direct": apply_style; "rest", "graphql": a preset saved on the service and imported.
        QTest::addColumn<QString>("path");
        for (const char* path : {"direct", "rest", "graphql"}) {
            QTest::newRow(qPrintable(QString("analog ") + path)) << "Analog" << "Analog" << path;
            QTest::newRow(qPrintable(QString("digital ") + path)) << "Digital" << "Digital" << path;
            QTest::newRow(qPrintable(QString("linear ") + path)) << "Linear" << "Bargraph" << path;
        }
    }
    void applied_style_draws_the_same() {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, path);
        const bool preset = path != "direct";
        if (preset) QVERIFY(sign_in(path));
        StyleKit k(type, {{"Settings", Json::object()}});
        QVERIFY(k.editor->set_colour(control_of(*k.editor, "background_color"), QColor::fromRgbF(0.9, 0.5, 0.1, 1)));
        const int flag = first_control_of_kind(*k.editor, StyleKind::Flag);
        QVERIFY(k.editor->set_flag(flag, !k.shown()[k.editor->control_list()[size_t(flag)].key].get<bool>()));
        k.editor->save();
        const Json saved = (*k.root)["Settings"]["visual_settings"];
        k.editor->setVisible(false);
        k.tab->setVisible(false);
        const QString preset_name = "Style " + type + " " + path;
        if (preset) QVERIFY(save_through_button(k, k.tab, preset_name));

        const auto draw = [&](const Json& config, QPointF at) {
            BaseGauge* g = gauge_factory_create(key.toStdString(), {.engine = &k.w->engine}, k.w->content());
            g->setPosition(at);
            g->setSize({300, 260});
            g->set_gauge_config(make_gauge_config(config));
            const auto d = velmor::testing::test_channel("Speed", SourceRef(1, 1), {120},
                                                         {.units = "km/h", .max = 200, .car = "Lap 1"});
            g->add_results({"Speed"}, {{"Speed", d}});
            g->update_data_index(d->source, 0);
            return g;
        };
        // One gauge at a time, in the same place of the window.
        const auto shot_of = [&](const Json& config) {
            std::unique_ptr<BaseGauge> g(draw(config, {20, 20}));
            k.clock.advance(1);
            QTest::qWait(velmor::testing::wait_ms(80));
            return k.w->get()->grabWindow().copy(20, 20, 300, 260);
        };
        QVERIFY(k.w->exposed());
        const QImage a1 = shot_of({{"Settings", {{"visual_settings", saved}}}});
        // The second gauge starts with a style of its own and is given the saved one through its tab.
        GaugeConfigRef other = make_gauge_config({{"Settings", {{"visual_settings", {{"background_color", {0, 0, 0, 1}}}}}}});
        QVERIFY(shot_of(*other) != a1);
        TabOf tab = view_of(type, &k.w->engine);
        tab->set_gauge_config(other, "Settings");
        if (preset) {
            tab->setParentItem(k.w->content());
            tab->setVisible(false);
            QVERIFY(import_through_button(k, tab.get(), preset_name));
            QVERIFY(tab->preset_message().isEmpty());
        } else {
            QVERIFY(tab->apply_style(saved).isEmpty());
        }
        QCOMPARE((*other)["Settings"]["visual_settings"], saved);
        const QImage b1 = shot_of(*other);
        // The first gauge drawn again after the other: the digital tiles' texts come out a
        // little differently once another style was drawn, so both are taken after the same.
        const QImage a2 = shot_of({{"Settings", {{"visual_settings", saved}}}});
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty()) {
            a2.save(dir + "/style_applied_" + type + "_" + path + "_a.png");
            b1.save(dir + "/style_applied_" + type + "_" + path + "_b.png");
        }
        QCOMPARE(b1, a2);
    }

    // The tab with its presets button, and the button's menu: the type's friendly name in the
    // rows, Save greyed while no gauge is being edited; written to VELMOR_SHOTS_DIR at desktop and
    // phone size.
    void presets_menu_of_the_tab_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("friendly");
        QTest::addColumn<QSize>("size");
        QTest::newRow("analog desktop") << "Analog" << "Analog Gauge" << QSize(1280, 760);
        QTest::newRow("digital phone") << "Digital" << "Digital Gauge" << QSize(400, 800);
        QTest::newRow("linear desktop") << "Linear" << "Linear Gauge" << QSize(1280, 760);
        QTest::newRow("linear phone") << "Linear" << "Linear Gauge" << QSize(400, 800);
    }
    void presets_menu_of_the_tab() {
        QFETCH(QString, type);
        QFETCH(QString, friendly);
        QFETCH(QSize, size);
        FakeClock clock;
        auto w = LookWindow::material(size);
        GaugeConfigRef root = make_gauge_config({{"Settings", Json::object()}});
        auto tab = placed_view(type, *w, size, root);
        PresetsButton* button = tab->presets_button();
        QVERIFY(button);
        QCOMPARE(button->mapping_type(), tab->mapping_type());
        QCOMPARE(button->mapping_type_friendly(), friendly);
        QVERIFY(button->property("disable_save_preset").toBool());
        QVERIFY(w->exposed());
        QTest::qWait(velmor::testing::wait_ms(100));
        const QString dir = velmor::testing::shots_dir();
        const QString name = QString("style_presets_%1_%2x%3").arg(type).arg(size.width()).arg(size.height());
        if (!dir.isEmpty()) velmor::testing::save_shot(w->get(), dir, name);
        button->open_menu();
        clock.advance_frame();
        QTRY_VERIFY(button->menu());
        clock.advance(1);
        QTest::qWait(velmor::testing::wait_ms(300));
        if (!dir.isEmpty()) velmor::testing::save_shot(w->get(), dir, name + "_menu");
        button->menu()->dismiss();
    }

    // The first opening of a type's editor in a window says "Loading..." for a quarter second,
    // then the editor takes the dialog with CANCEL and SAVE and the tab's style; a later opening
    // shows the same editor at once. A tab gone while its editor loads takes the dialog along.
    void first_opening_says_loading_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key_text");
        QTest::addColumn<QString>("value_text");  // JSON
        QTest::newRow("analog") << "Analog" << "angle_end" << "100";
        QTest::newRow("digital") << "Digital" << "corner_radius_pct" << "0.3";
        QTest::newRow("linear") << "Linear" << "orientation" << "\"vertical\"";
    }
    void first_opening_says_loading() {
        QFETCH(QString, type);
        QFETCH(QString, key_text);
        QFETCH(QString, value_text);
        const std::string key = key_text.toStdString();
        const Json value = Json::parse(value_text.toStdString());
        FakeClock clock;
        auto w = LookWindow::material({1280, 760});
        // A style of the tab's own: the editor shows it once built.
        const Json style{{key, value}};
        GaugeConfigRef root = make_gauge_config({{"Settings", {{"visual_settings", style}}}});
        auto tab = placed_view(type, *w, QSize{1280, 760}, root);
        tab->open_editor();
        uix::ResponsiveDialog* loading = tab->loading_dialog();
        QVERIFY(loading && loading->is_open());
        QVERIFY(!tab->editor());
        QCOMPARE(loading->title(), editor_type_of(type).title);
        QVERIFY(loading->property("button_texts").toStringList().isEmpty());
        QQuickItem* label = loading->content();
        QVERIFY(label);
        QCOMPARE(label->objectName(), QString("style_editor_loading"));
        const QList<QQuickItem*> texts = items_of_class_in(label, "QQuickText");
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0]->property("text").toString(), QString("Loading..."));
        // Pressed again meanwhile: the same dialog, nothing built twice.
        tab->open_editor();
        QCOMPARE(tab->loading_dialog(), loading);
        clock.advance(GaugeStyleCustomizationView::LOADING_DELAY_S - 0.05);
        QVERIFY(!tab->editor());
        clock.advance(0.06);
        GaugeStyleEditor* e = tab->editor();
        QVERIFY(e);
        QVERIFY(!tab->loading_dialog());
        QCOMPARE(tab->dialog(), loading);
        QCOMPARE(loading->content(), static_cast<QQuickItem*>(e));
        QCOMPARE(loading->property("button_texts").toStringList(), (QStringList{"CANCEL", "SAVE"}));
        QCOMPARE(e->working_style()[key], value);
        e->cancel();
        QTRY_VERIFY(!loading->is_open());
        // Later openings: at once, the same editor.
        tab->open_editor();
        QCOMPARE(tab->editor(), e);
        QVERIFY(tab->dialog()->is_open());
        QVERIFY(!tab->loading_dialog());
        e->cancel();

        // A tab that goes before its editor is built: the "Loading..." dialog closes.
        auto w2 = LookWindow::material({900, 600});
        auto other = placed_view(type, *w2, QSize{900, 600}, make_gauge_config({{"Settings", Json::object()}}));
        other->open_editor();
        QPointer<uix::ResponsiveDialog> orphan = other->loading_dialog();
        QVERIFY(orphan && orphan->is_open());
        other.reset();
        clock.advance(1);
        QTRY_VERIFY(!orphan || !orphan->is_open());
    }

    // The preview aids: the grid behind the preview (a light square of the preview's shape with
    // its centre lines, and a centre point except on the bar) follows the grid button, and a
    // drag that starts in the preview area carries the preview's centre to the pointer, held
    // inside the area; each opening centres it again. At desktop and phone size.
    void preview_grid_and_drag_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("centre_point");
        for (const auto& [type, point] : {std::pair{"Analog", true}, std::pair{"Digital", true}, std::pair{"Linear", false}}) {
            QTest::newRow(qPrintable(QString("%1 desktop").arg(type).toLower())) << type << QSize(1280, 760) << point;
            QTest::newRow(qPrintable(QString("%1 phone").arg(type).toLower())) << type << QSize(400, 800) << point;
        }
    }
    void preview_grid_and_drag() {
        QFETCH(QString, type);
        QFETCH(QSize, size);
        QFETCH(bool, centre_point);
        FakeClock clock;
        auto w = LookWindow::material(size);
        GaugeConfigRef root = make_gauge_config({{"Settings", Json::object()}});
        auto tab = placed_view(type, *w, size, root);
        open_built(*tab, clock);
        GaugeStyleEditor* e = tab->editor();
        QVERIFY(e && e->preview() && w->exposed());
        QQuickWindow* win = w->get();
        clock.advance(1);
        QTest::qWait(velmor::testing::wait_ms(300));
        velmor::testing::render_frame(win);
        QQuickItem* slot = e->preview_area();
        QQuickItem* grid = velmor::testing::find_named(e, "style_preview_grid");
        QQuickItem* button = velmor::testing::find_named(e, "style_grid_button");
        QQuickItem* point = velmor::testing::find_named(e, "style_preview_centre_point");
        QVERIFY(slot && grid && button && point);
        BaseGauge* preview = e->preview();
        const auto grid_on_preview = [&] {
            return grid->isVisible() && QRectF(grid->position(), grid->size()) == QRectF(preview->position(), preview->size());
        };
        const auto centre = [&] { return QPointF(preview->x() + preview->width() / 2, preview->y() + preview->height() / 2); };
        const auto near = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1.5 && std::abs(a.y() - b.y()) < 1.5; };

        // On from the start, under the preview and of its shape.
        QVERIFY(e->show_grid());
        QVERIFY(grid_on_preview());
        QVERIFY(grid->z() < preview->z());
        QCOMPARE(point->isVisible(), centre_point);
        QCOMPARE(button->property("text").toString(), uix::material_icon_glyph("grid-large"));
        QVERIFY(near(centre(), QPointF(slot->width() / 2, slot->height() / 2)));
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            velmor::testing::save_shot(win, dir, QString("style_grid_%1_%2x%3").arg(type).arg(size.width()).arg(size.height()));

        // The button switches it off, dimmed, and on again.
        QTest::mouseClick(win, Qt::LeftButton, {}, velmor::testing::centre_of(button));
        QTRY_VERIFY(!e->show_grid());
        QVERIFY(!grid->isVisible());
        QCOMPARE(button->property("text").toString(), uix::material_icon_glyph("grid-off"));
        QCOMPARE(button->opacity(), 0.5);
        QTest::mouseClick(win, Qt::LeftButton, {}, velmor::testing::centre_of(button));
        QTRY_VERIFY(e->show_grid());
        QCOMPARE(button->opacity(), 1.0);

        // A drag from inside the area: the preview's centre follows to where it ends, the grid along.
        const QPointF from = slot->mapToScene(QPointF(slot->width() * 0.5, slot->height() * 0.5));
        const QPointF to = slot->mapToScene(QPointF(slot->width() * 0.3, slot->height() * 0.7));
        const auto drag = [&](QPointF a, QPointF b) {
            QTest::mousePress(win, Qt::LeftButton, {}, a.toPoint());
            for (int i = 1; i <= 10; ++i) QTest::mouseMove(win, (a + (b - a) * i / 10.0).toPoint());
            QTest::mouseRelease(win, Qt::LeftButton, {}, b.toPoint());
            velmor::testing::render_frame(win);
        };
        drag(from, to);
        QVERIFY2(near(centre(), slot->mapFromScene(to.toPoint())),
                 qPrintable(QString("centre %1,%2").arg(centre().x()).arg(centre().y())));
        QVERIFY(e->moved_centre().has_value());
        QVERIFY(grid_on_preview());
        // Past the area's edge the centre stays on it.
        QPointF outside = slot->mapToScene(QPointF(slot->width() + 30, slot->height() + 40));
        outside = QPointF(std::min(outside.x(), win->width() - 2.0), std::min(outside.y(), win->height() - 2.0));
        const QPointF past = slot->mapFromScene(outside);
        QVERIFY(past.y() > slot->height());
        drag(to, outside);
        QVERIFY(near(centre(), QPointF(std::clamp(past.x(), 0.0, slot->width()), slot->height())));
        // The next opening centres it again.
        e->cancel();
        QTRY_VERIFY(!tab->dialog()->is_open());
        tab->open_editor();
        QCOMPARE(tab->editor(), e);
        QVERIFY(!e->moved_centre());
        QVERIFY(near(centre(), QPointF(slot->width() / 2, slot->height() / 2)));
        e->cancel();
    }

    // The editor, its tab and the dialog in a window (the look builds, the dialog opens with the
    // controls and the preview), written to VELMOR_SHOTS_DIR at desktop and phone size.
    void editor_dialog_opens_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSize>("size");
        for (const char* t : {"Analog", "Digital", "Linear"}) {
            QTest::newRow(qPrintable(QString(t) + " desktop")) << QString(t) << QSize(1280, 760);
            QTest::newRow(qPrintable(QString(t) + " phone")) << QString(t) << QSize(400, 800);
        }
    }
    void editor_dialog_opens() {
        QFETCH(QString, type);
        QFETCH(QSize, size);
        FakeClock clock;
        auto w = LookWindow::material(size);
        GaugeConfigRef root = make_gauge_config({{"Settings", Json::object()}});
        TabOf tab = view_of(type, &w->engine);
        tab->setParentItem(w->content());
        tab->setSize(size);
        tab->set_gauge_config(root, "Settings");
        open_built(*tab, clock);
        QVERIFY(tab->dialog());
        QVERIFY(tab->editor());
        QVERIFY(tab->editor()->preview());
        QCOMPARE(tab->editor()->preview()->parentItem(), tab->editor()->preview_area());
        QVERIFY(tab->editor()->controls()->rowCount() > 10);
        // The controls showing their values write nothing back.
        QVERIFY(w->exposed());
        QTest::qWait(velmor::testing::wait_ms(200));
        QVERIFY(!tab->editor()->edited());
        QVERIFY(tab->editor()->message().isEmpty());
        QVERIFY(tab->editor()->set_colour(control_of(*tab->editor(), "background_color"), QColor(40, 120, 200)));
        clock.advance(1);
        QVERIFY(w->exposed());
        QTest::qWait(velmor::testing::wait_ms(400));
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            velmor::testing::save_shot(w->get(), dir,
                                       QString("style_editor_%1_%2x%3").arg(type).arg(size.width()).arg(size.height()));
        tab->editor()->cancel();
        QVERIFY(!(*root)["Settings"].contains("visual_settings"));
    }
};

VELMOR_TEST_MAIN(TestStyleEditors)
#include "tst_style_editors.moc"
