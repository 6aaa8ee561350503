// The gate of the looks: every QML file of every module of the application (Velmor.Uix,
// Velmor.Screens, Velmor.App) compiles and is created without a single QML warning or error. The
// files are found by listing the modules' resources (:/Velmor/...) at run time, so a new look
// joins the gate by itself. Each look is created the way the application creates it: an item
// inside a window, a window look (ApplicationWindow) as its own window, with the few required
// properties a look needs given below. Every look can be created alone this way, so none is only
// compiled.
#include "core/resources.h"
#include "screens/setup/info_view.h"
#include "gauges/map/map_view_gauge.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_editor.h"
#include "service/api/types/records.h"
#include "support/log_capture.h"
#include "support/net.h"
#include "support/look_window.h"
#include "support/testkit.h"
#include "uix/input/value_field.h"
#include "uix/popup/dialogs.h"
#include "uix/settings/settings_panel.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QQmlContext>
#include <QQuickStyle>
#include "support/test_main.h"
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/app_plugins.h"

using velmor::testing::LogCapture;
using velmor::testing::LookWindow;

namespace {

// What a look needs beyond a parent to be created alone: its required properties, built in the
// window the look goes into. They are set before the look joins the window, as its owner's
// bindings would be (a look that takes focus runs its handlers at once).
// A settings panel's item of the kind, with no panel behind it (its value reads as empty).
velmor::uix::SettingItem* setting_item(LookWindow& w, const char* kind) {
    auto* item = new velmor::uix::SettingItem(nullptr,
                                              velmor::Json{{"type", kind},
                                                           {"title", "Draw trace"},
                                                           {"section", "prefs"},
                                                           {"key", "draw_trace"},
                                                           {"options", {"Standard", "Satellite"}}},
                                              QString::fromLatin1(kind));
    item->setParent(w.content());
    return item;
}

using InitialProperties = std::function<QVariantMap(LookWindow&)>;

const std::map<QString, InitialProperties>& required_properties() {
    static const std::map<QString, InitialProperties> needs = {
        // The editor of a value field: made by ValueField for itself.
        {"Velmor/Uix/FieldEditor.qml",
         [](LookWindow& w) {
             return QVariantMap{{"control", QVariant::fromValue(w.add<velmor::uix::ValueField>("Velmor.Uix", "ValueField"))}};
         }},
        // The body of a setup page: made by each page for itself.
        {"Velmor/Screens/InfoViewBody.qml",
         [](LookWindow& w) {
             return QVariantMap{{"view", QVariant::fromValue(new velmor::screens::InfoView(w.content()))}};
         }},
        // The rows of the editor lists: their roles, given by the list's model.
        {"Velmor/Gauges/TextValueRow.qml",
         [](LookWindow&) { return QVariantMap{{"index", 0}, {"key", "0"}, {"value", "N"}}; }},
        {"Velmor/Gauges/StyleControlRow.qml",
         [](LookWindow&) {
             return QVariantMap{{"index", 0},           {"kind", "number"},       {"section", "Needle"},
                                {"label", "width"},     {"unit", "%"},            {"first_in_section", true},
                                {"control_enabled", true}, {"number", 10.0},      {"minimum", 0.0},
                                {"maximum", 100.0},     {"step", 1.0},            {"decimals", 0},
                                {"whole", true},        {"choices", QStringList()}, {"choice_index", -1},
                                {"value_text", "0.1"},  {"colour", QColor(Qt::red)}, {"checked", false},
                                {"has_file", false},     {"picture_key", ""},      {"held", false}};
         }},
        {"Velmor/Dashboard/AlertRuleSummaryView.qml",
         [](LookWindow&) {
             return QVariantMap{{"index", 0},           {"range_text", "50 -> "}, {"preview_title", "Set Gauge Color"},
                                {"preview_color", QColor(Qt::red)}, {"action_count", 1}, {"rule_enabled", true},
                                {"is_first", true},     {"is_last", true}};
         }},
        // A sensor of the overview: its picture, given by the car's middle.
        {"Velmor/Gauges/OverviewIcon.qml", [](LookWindow&) { return QVariantMap{{"picture", "heart.png"}}; }},
        {"Velmor/Dashboard/AlertActionSummaryView.qml",
         [](LookWindow&) { return QVariantMap{{"index", 0}, {"title", "Set Gauge Color"}, {"action_color", QColor(Qt::red)}}; }},
        {"Velmor/Dashboard/AlertRulesSummaryRecycleItem.qml",
         [](LookWindow&) { return QVariantMap{{"index", 0}, {"channel", "RPM"}, {"summary", "2 rules, 1 off"}}; }},
        // The application's window and the start-up error: given by the application.
        {"Velmor/Gauges/PresetRecycleItem.qml",
         [](LookWindow&) {
             return QVariantMap{{"index", 0},        {"name", "Club race dash"}, {"highlight_text", "4.5 (2)"},
                                {"notes", "Two pages"}, {"rating", 4.5},          {"rating_count", 2.0},
                                {"preview_image_source", QUrl()}, {"preset_owner_type", "shared"}, {"online", true}};
         }},
        {"Velmor/Uix/SettingBoolRow.qml",
         [](LookWindow& w) { return QVariantMap{{"setting", QVariant::fromValue(setting_item(w, "bool"))}}; }},
        {"Velmor/Uix/SettingCustomRow.qml",
         [](LookWindow& w) { return QVariantMap{{"setting", QVariant::fromValue(setting_item(w, "custom"))}}; }},
        {"Velmor/Uix/SettingHeaderRow.qml",
         [](LookWindow& w) { return QVariantMap{{"setting", QVariant::fromValue(setting_item(w, "title"))}}; }},
        {"Velmor/Uix/SettingNoteRow.qml",
         [](LookWindow& w) { return QVariantMap{{"setting", QVariant::fromValue(setting_item(w, "note"))}}; }},
        {"Velmor/Uix/SettingOptionsRow.qml",
         [](LookWindow& w) { return QVariantMap{{"setting", QVariant::fromValue(setting_item(w, "options"))}}; }},
        {"Velmor/Uix/SettingTextRow.qml",
         [](LookWindow& w) { return QVariantMap{{"setting", QVariant::fromValue(setting_item(w, "string"))}}; }},
        {"Velmor/App/qml/Main.qml", [](LookWindow&) { return QVariantMap{{"window_size", QSize(1200, 675)}}; }},
        {"Velmor/App/qml/StartupError.qml",
         [](LookWindow&) { return QVariantMap{{"message", QStringLiteral("The base folder is missing")}}; }},
    };
    return needs;
}

// Every .qml file below :/Velmor, as its resource path without the leading ":/".
QStringList module_looks() {
    QStringList out;
    QDirIterator it(QStringLiteral(":/Velmor"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(2);
    out.sort();
    return out;
}

// Lets the look settle: queued calls, deferred deletions and one rendered frame of the window.
void settle(QQuickWindow* window) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (window) (void)window->grabWindow();
    QCoreApplication::processEvents();
}


// ---- outside text -------------------------------------------------------------------------
// Qt's Text, Label and the controls' built-in labels read a text that looks like markup as rich
// text (AutoText), so a record's name holding "<img ...>" is laid out as HTML (Qt 6.4.2 ends the
// process on it in a Button). Any text a look binds to data must therefore be shown as plain
// text: a Text or Label with such a text names its textFormat; a control with one replaces its
// built-in label (contentItem).

// One object of a QML file: its type, line and the members set directly on it.
struct QmlObject {
    QString type;
    int line = 0;
    int at = 0;
    std::map<QString, QString> members;
};

// The objects of a QML file (a scan of braces outside strings and comments, enough for our looks).
std::vector<QmlObject> qml_objects(const QString& src) {
    static const QRegularExpression start(QStringLiteral("\\G([A-Z][\\w.]*)\\s*\\{"));
    static const QRegularExpression member(QStringLiteral("^\\s*([\\w.]+)\\s*:\\s*(.*)$"));
    struct Open {
        QmlObject object;
        int depth = 0;
    };
    std::vector<QmlObject> done;
    std::vector<Open> open;
    const qsizetype n = src.size();
    for (qsizetype k = 0; k < n;) {
        const QChar c = src.at(k);
        if (src.mid(k, 2) == QLatin1String("//")) {
            const qsizetype end = src.indexOf(QLatin1Char('\n'), k);
            k = end < 0 ? n : end;
            continue;
        }
        if (src.mid(k, 2) == QLatin1String("/*")) {
            const qsizetype end = src.indexOf(QLatin1String("*/"), k);
            k = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'"' || c == u'\'' || c == u'`') {
            for (++k; k < n && src.at(k) != c; ++k)
                if (src.at(k) == u'\\') ++k;
            ++k;
            continue;
        }
        if (c.isUpper() && (k == 0 || !(src.at(k - 1).isLetterOrNumber() || src.at(k - 1) == u'.' || src.at(k - 1) == u'_'))) {
            const auto m = start.match(src, k, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                QmlObject o;
                o.type = m.captured(1).section(u'.', -1);
                o.line = int(src.left(k).count(u'\n')) + 1;
                o.at = int(k);
                open.push_back({o, 0});
                k = m.capturedEnd();
                continue;
            }
        }
        if (c == u'{' && !open.empty()) ++open.back().depth;
        if (c == u'}' && !open.empty()) {
            if (open.back().depth > 0) {
                --open.back().depth;
            } else {
                done.push_back(std::move(open.back().object));
                open.pop_back();
            }
        }
        if (c == u'\n' && !open.empty() && open.back().depth == 0) {
            const qsizetype end = src.indexOf(u'\n', k + 1);
            const auto m = member.match(src.mid(k + 1, (end < 0 ? n : end) - k - 1));
            if (m.hasMatch()) open.back().object.members.emplace(m.captured(1), m.captured(2).trimmed());
        }
        ++k;
    }
    return done;
}

// A text that no record can hold: a string literal or an icon glyph of ours.
bool fixed_text(QString value) {
    value = value.trimmed();
    if (value.endsWith(u';')) value.chop(1);
    static const QRegularExpression literal(QStringLiteral("^(\"[^\"]*\"|'[^']*'|qsTr\\(\"[^\"]*\"\\))$"));
    return literal.match(value).hasMatch() || value.contains(QRegularExpression(QStringLiteral("^(\\w+\\.)?Fonts\\.")));
}

QString look_source(const QString& look) {
    QFile f(QStringLiteral(":/") + look);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What the controls and the plain-text labels of the looks are shown with, written as a record
// could hold it.
const QString OUTSIDE_TEXT = QStringLiteral("<img src=\"qrc:/nowhere.png\"><b>Team</b> &amp; [b]x[/b]");

// Every text item under root whose text holds text (a label or an editor).
void texts_showing(QQuickItem* root, const QString& text, QList<QQuickItem*>& out) {
    if (!root) return;
    if ((root->inherits("QQuickText") || root->inherits("QQuickTextEdit")) && root->property("text").toString().contains(text))
        out << root;
    for (QQuickItem* child : root->childItems()) texts_showing(child, text, out);
}
}  // namespace

class TestLooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        velmor::set_base_dir(velmor::testing::build_base_dir());
    }

    // The listing finds the looks of all three modules (a broken resource prefix would leave the
    // gate with nothing to check).
    void every_module_is_listed() {
        const QStringList looks = module_looks();
        for (const char* look : {"Velmor/Uix/NewIconButton.qml", "Velmor/Screens/AppMainFrame.qml", "Velmor/App/qml/Main.qml"})
            QVERIFY2(looks.contains(QLatin1String(look)), look);
        for (const auto& need : required_properties()) QVERIFY2(looks.contains(need.first), qPrintable(need.first));
    }

    void look_loads_without_warnings_data() {
        QTest::addColumn<QString>("look");
        for (const QString& look : module_looks()) QTest::newRow(qPrintable(look)) << look;
    }
    void look_loads_without_warnings() {
        QFETCH(QString, look);

        QStringList warnings;
        {
            LogCapture capture;
            {
                LookWindow w({1200, 675});
                QVERIFY(w.exposed());

                QQmlComponent component(&w.engine, QUrl(QStringLiteral("qrc:/") + look));
                QVERIFY2(component.status() == QQmlComponent::Ready, qPrintable(component.errorString()));

                const auto need = required_properties().find(look);
                const QVariantMap initial = need == required_properties().end() ? QVariantMap() : need->second(w);
                // Declared after the window: the look goes before the window and what it was given,
                // as it does with its owner.
                std::unique_ptr<QObject> created(component.beginCreate(w.engine.rootContext()));
                QVERIFY2(created, qPrintable(component.errorString()));
                if (!initial.isEmpty()) component.setInitialProperties(created.get(), initial);
                if (auto* item = qobject_cast<QQuickItem*>(created.get())) item->setParentItem(w.content());
                component.completeCreate();
                QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));

                settle(w.get());
                if (auto* own_window = qobject_cast<QQuickWindow*>(created.get())) settle(own_window);
                created.reset();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            warnings = LogCapture::warnings();
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(look + " warned:\n" + warnings.join('\n')));
    }

    // The looks as written: every text bound to data is shown as plain text.
    void bound_texts_are_plain_text() {
        const QStringList looks = module_looks();
        // Controls whose built-in label reads markup, and our looks built on one without
        // replacing it.
        std::set<QString> controls = {"Button", "ToolButton", "RoundButton", "TabButton", "CheckBox", "RadioButton",
                                      "Switch", "ItemDelegate", "CheckDelegate", "RadioDelegate", "SwitchDelegate",
                                      "MenuItem", "DelayButton"};
        std::map<QString, std::pair<QString, bool>> roots;  // look name -> root type, replaces its label
        for (const QString& look : looks) {
            const std::vector<QmlObject> objects = qml_objects(look_source(look));
            if (objects.empty()) continue;
            const auto root = std::min_element(objects.begin(), objects.end(),
                                               [](const QmlObject& a, const QmlObject& b) { return a.at < b.at; });
            roots[QFileInfo(look).baseName()] = {root->type, root->members.count("contentItem") > 0};
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [name, root] : roots)
                if (!controls.count(name) && controls.count(root.first) && !root.second) grew = controls.insert(name).second;
        }
        QStringList faults;
        for (const QString& look : looks) {
            for (const QmlObject& o : qml_objects(look_source(look))) {
                const auto text = o.members.find("text");
                if (text == o.members.end() || fixed_text(text->second)) continue;
                const bool label = o.type == QLatin1String("Text") || o.type == QLatin1String("Label");
                if (label && !o.members.count("textFormat"))
                    faults << QStringLiteral("%1:%2 %3 { text: %4 } names no textFormat").arg(look).arg(o.line).arg(o.type, text->second);
                if (controls.count(o.type) && !o.members.count("contentItem"))
                    faults << QStringLiteral("%1:%2 %3 { text: %4 } keeps the built-in label").arg(look).arg(o.line).arg(o.type, text->second);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The controls that show a caller's text, fed a text that looks like markup: it is laid out
    // as plain text, and the window draws it.
    void outside_text_reaches_controls_as_plain_text_data() {
        QTest::addColumn<QString>("look");
        for (const char* look : {"BetterButton", "BetterToggleButton", "BetterSpinnerOption", "IconButton", "ProfileIconButton"})
            QTest::newRow(look) << QString::fromLatin1(look);
        QTest::newRow("a dialog's choices") << QString();
        // The views that show what the service or a file names.
        for (const char* view : {"a shared preset's row", "a shared preset's detail", "the preset editor",
                                 "the map's attribution", "a video's message"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }
    void outside_text_reaches_controls_as_plain_text() {
        QFETCH(QString, look);
        LookWindow w({800, 600});
        QVERIFY(w.exposed());
        if (look.isEmpty()) {
            velmor::uix::choice_popup(OUTSIDE_TEXT, velmor::uix::DialogText(OUTSIDE_TEXT), {OUTSIDE_TEXT, "CANCEL"},
                                      nullptr, w.get());
        } else if (look == "a shared preset's row") {
            QQmlComponent component(&w.engine, QUrl(QStringLiteral("qrc:/Velmor/Gauges/PresetRecycleItem.qml")));
            QVariantMap initial = required_properties().at("Velmor/Gauges/PresetRecycleItem.qml")(w);
            for (const char* key : {"name", "highlight_text", "notes"}) initial[key] = OUTSIDE_TEXT;
            auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(initial));
            QVERIFY2(item, qPrintable(component.errorString()));
            item->setParent(w.content());
            item->setParentItem(w.content());
            item->setSize({600, 150});
        } else if (look == "a shared preset's detail") {
            auto* detail = qobject_cast<velmor::gauges::PresetDetailView*>(w.add("Velmor.Gauges", "PresetDetailView"));
            QVERIFY(detail);
            detail->setSize({400, 500});
            velmor::gauges::PresetEntry entry;
            entry.online = velmor::get_preset_from_json(velmor::Json{
                {"id", 1}, {"URI", "p"}, {"name", OUTSIDE_TEXT.toStdString()}, {"notes", OUTSIDE_TEXT.toStdString()}});
            entry.owner_type = velmor::gauges::PresetOwnerType::Other;
            detail->set_preset(entry);
        } else if (look == "the preset editor") {
            auto* editor = qobject_cast<velmor::gauges::PresetEditor*>(w.add("Velmor.Gauges", "PresetEditor"));
            QVERIFY(editor);
            editor->setSize({650, 400});
            editor->set_notes(OUTSIDE_TEXT);
        } else if (look == "the map's attribution") {
            auto* gauge = qobject_cast<velmor::gauges::MapViewGauge*>(w.add("Velmor.Gauges", "MapViewGauge"));
            QVERIFY(gauge);
            gauge->setSize({400, 300});
            velmor::uix::map::TileSource source;
            source.provider = "attribution_check";
            source.url_template = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(velmor::testing::closed_port());
            source.attribution = OUTSIDE_TEXT;
            gauge->map()->set_source(source);
        } else if (look == "a video's message") {
            // A file name holding markup, and an address the player refuses, reach its message.
            QQuickItem* element = w.add("Velmor.Gauges", "VideoGaugeElement");
            QVERIFY(element);
            element->setSize({400, 300});
            element->setProperty("source", OUTSIDE_TEXT + "://x");
        } else {
            const QString module = look == QLatin1String("ProfileIconButton") ? "Velmor.Screens" : "Velmor.Uix";
            QQuickItem* item = w.add<QQuickItem>(module, look);
            QVERIFY2(item, qPrintable(look));
            item->setSize({300, 60});
            item->setProperty("text", OUTSIDE_TEXT);
        }
        settle(w.get());
        QList<QQuickItem*> shown;
        texts_showing(w.get()->contentItem(), look == "a video's message" ? QStringLiteral("<img src=") : OUTSIDE_TEXT, shown);
        QVERIFY(!shown.isEmpty());
        for (QQuickItem* text : shown)
            QVERIFY2(text->property("textFormat").toInt() == 0, qPrintable(QString::fromLatin1(text->metaObject()->className())));
    }
};

VELMOR_TEST_MAIN(TestLooks)
#include "tst_looks.moc"
