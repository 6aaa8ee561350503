// The gauge-style presets that ship: the default catalogue's and the devservice's (its system
// presets and its members' shared presets). Each is written in its style's own keys (no key the
// style does not know, no value it refuses) and a gauge of its type shows every key as the
// preset gives it. A style preset without a picture of its own shows its style, drawn on a gauge
// of its type, in the preset lists; a preset of another kind draws nothing there.
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/customization/style_preset_preview.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_lists_views.h"
#include "service/api/types/records.h"
#include "service/presets/preset_manager.h"
#include "service/util/fileutil.h"

#include "devservice/store.h"

#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <set>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

struct ShippedStyle {
    QString where;  // "catalogue", "devservice system", "devservice shared"
    QString name;
    QString mapping_type;
    Json style;
};

// The style presets of the default catalogue archive.
std::vector<ShippedStyle> catalogue_styles() {
    std::vector<ShippedStyle> out;
    velmor::testing::TempDir dir;
    extract_zipfile(QDir(velmor::testing::build_base_dir()).filePath("defaults/default_mappings.zip"), dir.path());
    const QStringList names = QDir(dir.path()).entryList({"*.json"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile f(QDir(dir.path()).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const Json preset = Json::parse(f.readAll().toStdString());
        const QString type = QString::fromStdString(preset.value("mapping_type", std::string()));
        if (style_editor_for_mapping(type))
            out.push_back({"catalogue", QString::fromStdString(preset.value("name", std::string())), type, preset["mapping"]});
    }
    return out;
}

// The style presets of the devservice's seeds, its catalogue changes made.
std::vector<ShippedStyle> devservice_styles() {
    std::vector<ShippedStyle> out;
    std::set<std::pair<QString, QString>> seen;
    for (const char* seed : {"demo", "presets"}) {
        dev::Store store;
        if (!dev::seed_store(store, seed, QDateTime::currentDateTimeUtc())) continue;
        const auto take = [&](const char* where, const Json& row, const char* type_key, const Json& style) {
            const QString type = QString::fromStdString(row.value(type_key, std::string()));
            const QString name = QString::fromStdString(row.value("name", std::string()));
            if (style_editor_for_mapping(type) && seen.insert({where, name}).second)
                out.push_back({where, name, type, style});
        };
        do {
            for (const auto& [id, row] : store.table("mappings").rows) take("devservice system", row, "mapping_type", row["mapping"]);
        } while (dev::advance_catalogues(store, QDateTime::currentDateTimeUtc()));
        for (const auto& [id, row] : store.table("presets").rows)
            take("devservice shared", row, "type", Json::parse(row.value("preset_data", std::string("null"))));
    }
    return out;
}

// Every T in the visual tree below root.
template <typename T>
QList<T*> items_below(QQuickItem* root) {
    QList<T*> out;
    for (QQuickItem* child : root->childItems()) {
        if (auto* t = qobject_cast<T*>(child)) out << t;
        out << items_below<T>(child);
    }
    return out;
}

std::set<std::string> keys_of(const StyleRows& rows) {
    std::set<std::string> keys;
    for (const StyleRow& r : rows) keys.insert(r.key);
    return keys;
}

}  // namespace

class TestStylePresets : public QObject {
    Q_OBJECT

private slots:
    // One row per shipped style preset: only its style's keys, nothing the style refuses, and a
    // gauge of its type shows each key as given (not its legacy look).
    void shipped_styles_are_written_in_their_keys_data() {
        QTest::addColumn<QString>("mapping_type");
        QTest::addColumn<QString>("style_text");
        std::vector<ShippedStyle> all = catalogue_styles();
        const std::vector<ShippedStyle> dev = devservice_styles();
        QVERIFY(!all.empty() && !dev.empty());
        all.insert(all.end(), dev.begin(), dev.end());
        for (const ShippedStyle& s : all)
            QTest::newRow(qPrintable(s.where + ": " + s.name)) << s.mapping_type << QString::fromStdString(s.style.dump());
    }
    void shipped_styles_are_written_in_their_keys() {
        QFETCH(QString, mapping_type);
        QFETCH(QString, style_text);
        const Json style = Json::parse(style_text.toStdString());
        const StyleEditorType* type = style_editor_for_mapping(mapping_type);
        QVERIFY(type);
        QVERIFY(style.is_object() && !style.empty());
        const std::set<std::string> known = keys_of(type->rows());
        for (const auto& [key, value] : style.items())
            QVERIFY2(known.count(key), qPrintable(QString("%1 knows no key %2").arg(mapping_type, QString::fromStdString(key))));
        const std::string fault = style_fault(type->rows(), style);
        QVERIFY2(fault.empty(), fault.c_str());

        auto w = LookWindow::material({400, 400});
        std::unique_ptr<BaseGauge> gauge(gauge_factory_create(type->type_key, GaugeContext{.engine = &w->engine}, w->content()));
        QVERIFY(gauge);
        gauge->set_gauge_config(make_gauge_config(Json{{"Settings", {{"visual_settings", style}}}}));
        const Json shown = gauge->stored_style();
        for (const auto& [key, value] : style.items())
            QVERIFY2(shown.value(key, Json()) == value,
                     qPrintable(QString("%1 shows %2 for %3").arg(QString::fromStdString(key), QString::fromStdString(shown.value(key, Json()).dump()),
                                                                  QString::fromStdString(value.dump()))));
        QVERIFY(shown != gauge->stored_legacy_style());
    }

    // The system presets of each style type, from the shipped catalogue, in the list: each row
    // draws its style (there is no picture), on a gauge that shows it; at desktop and phone
    // size, written to VELMOR_SHOTS_DIR.
    void style_rows_draw_their_style_data() {
        QTest::addColumn<QString>("mapping_type");
        QTest::addColumn<QSize>("size");
        for (const char* type : {"analog_gauge", "digital_gauge", "linear_gauge"}) {
            QTest::newRow(qPrintable(QString("%1 desktop").arg(type))) << type << QSize(1280, 800);
            QTest::newRow(qPrintable(QString("%1 phone").arg(type))) << type << QSize(400, 800);
        }
    }
    void style_rows_draw_their_style() {
        QFETCH(QString, mapping_type);
        QFETCH(QSize, size);
        FakeClock clock;
        velmor::testing::TempDir data;
        PresetManager presets(data.path(), velmor::testing::build_base_dir());
        presets.init({}, {}, {});
        QTRY_VERIFY(!presets.get_presets_by_type(mapping_type.toStdString()).empty());
        auto w = LookWindow::material(size);
        auto* view = qobject_cast<SystemPresetsView*>(w->add("Velmor.Gauges", "SystemPresetsView"));
        QVERIFY(view);
        view->setSize(size);
        view->set_preset_manager(&presets);
        view->set_mapping_type(mapping_type);
        view->refresh_view();
        clock.advance(SystemPresetsView::REFRESH_DELAY + 0.05);
        const auto listed = presets.get_presets_by_type(mapping_type.toStdString());
        QCOMPARE(view->presets()->count(), int(listed.size()));
        QVERIFY(w->exposed());
        QVERIFY(style_editor_for_mapping(mapping_type));
        QList<StylePresetPreview*> drawn;
        QTRY_VERIFY((drawn = items_below<StylePresetPreview>(view), std::count_if(drawn.begin(), drawn.end(), [](auto* p) {
                         return p->drawn() && p->isVisible();
                     }) == int(listed.size())));
        for (StylePresetPreview* p : drawn) {
            if (!p->drawn()) continue;
            const PresetEntry* entry = view->presets()->entry(p->row());
            QVERIFY(entry);
            const Json shown = p->gauge()->stored_style();
            const Json style = entry->data();
            for (const auto& [key, value] : style.items()) QCOMPARE(shown.value(key, Json()), value);
            // Inside its picture box, and of the shape the editor gives it.
            QVERIFY(p->gauge()->width() > 20 && p->gauge()->height() > 10);
            QVERIFY(p->gauge()->x() >= 0 && p->gauge()->x() + p->gauge()->width() <= p->width() + 0.5);
            QVERIFY(p->gauge()->y() >= 0 && p->gauge()->y() + p->gauge()->height() <= p->height() + 0.5);
        }
        QTest::qWait(velmor::testing::wait_ms(300));
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            velmor::testing::save_shot(w->get(), dir, QString("style_presets_%1_%2x%3").arg(mapping_type).arg(size.width()).arg(size.height()));
    }

    // The devservice's style presets in a list (the system list's look, which shows its rows
    // without a sign-in), as service presets without pictures: each row draws its style
    // (written to VELMOR_SHOTS_DIR at desktop and phone size).
    void devservice_rows_draw_their_style_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void devservice_rows_draw_their_style() {
        QFETCH(QSize, size);
        auto w = LookWindow::material(size);
        auto* view = qobject_cast<SystemPresetsView*>(w->add("Velmor.Gauges", "SystemPresetsView"));
        QVERIFY(view);
        view->setSize(size);
        std::vector<PresetEntry> entries;
        int id = 1;
        for (const ShippedStyle& st : devservice_styles()) {
            PresetEntry e;
            e.online = get_preset_from_json(Json{{"id", id++}, {"URI", "u"}, {"name", st.name.toStdString()},
                                                 {"notes", st.where.toStdString()}, {"type", st.mapping_type.toStdString()},
                                                 {"preset_data", st.style.dump()}});
            e.owner_type = PresetOwnerType::Other;
            entries.push_back(std::move(e));
        }
        const int count = int(entries.size());
        view->presets()->reset(std::move(entries));
        QVERIFY(w->exposed());
        QList<StylePresetPreview*> drawn;
        // The rows in view draw their style.
        QTRY_VERIFY((drawn = items_below<StylePresetPreview>(view), std::count_if(drawn.begin(), drawn.end(), [](auto* p) {
                         return p->drawn() && p->isVisible();
                     }) >= std::min(count, 4)));
        QTest::qWait(velmor::testing::wait_ms(300));
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            velmor::testing::save_shot(w->get(), dir, QString("style_presets_devservice_%1x%2").arg(size.width()).arg(size.height()));
    }

    // The shipped dashboard page presets have no pictures: each row sketches its page instead of
    // showing an empty box, one frame per gauge of the page, drawn inside the row's picture box
    // (written to VELMOR_SHOTS_DIR at desktop and phone size).
    void page_rows_sketch_their_page_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void page_rows_sketch_their_page() {
        QFETCH(QSize, size);
        FakeClock clock;
        velmor::testing::TempDir data;
        PresetManager presets(data.path(), velmor::testing::build_base_dir());
        presets.init({}, {}, {});
        QTRY_VERIFY(!presets.get_presets_by_type("velmor_dash").empty());
        auto w = LookWindow::material(size);
        auto* view = qobject_cast<SystemPresetsView*>(w->add("Velmor.Gauges", "SystemPresetsView"));
        QVERIFY(view);
        view->setSize(size);
        view->set_preset_manager(&presets);
        view->set_mapping_type("velmor_dash");
        view->refresh_view();
        clock.advance(SystemPresetsView::REFRESH_DELAY + 0.05);
        const auto listed = presets.get_presets_by_type("velmor_dash");
        QCOMPARE(view->presets()->count(), int(listed.size()));
        QVERIFY(w->exposed());
        QList<StylePresetPreview*> drawn;
        QTRY_VERIFY((drawn = items_below<StylePresetPreview>(view), std::count_if(drawn.begin(), drawn.end(), [](auto* p) {
                         return p->drawn() && p->isVisible();
                     }) == int(listed.size())));
        QTest::qWait(velmor::testing::wait_ms(300));
        const QImage shot = w->get()->grabWindow();
        const double dpr = shot.devicePixelRatio();
        for (StylePresetPreview* p : drawn) {
            if (!p->drawn()) continue;
            const PresetEntry* entry = view->presets()->entry(p->row());
            QVERIFY(entry);
            QCOMPARE(p->sketched_frames().size(), entry->data()["gauges"].size());
            // Not a blank box: the sketch's ground and its frames' tints are there.
            const QRect box = p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).toRect();
            QSet<QRgb> colours;
            for (int y = box.top(); y < box.bottom(); y += 2)
                for (int x = box.left(); x < box.right(); x += 2) colours.insert(shot.pixel(int(x * dpr), int(y * dpr)));
            QVERIFY2(colours.size() > 8, qPrintable(entry->name()));
        }
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            velmor::testing::save_shot(w->get(), dir, QString("page_presets_%1x%2").arg(size.width()).arg(size.height()));
    }

    // Where a page's sketch puts its gauges: a free-form page by each frame's centre (y from the
    // bottom) and size, a flowing page by its 24-column grid and its rows; a frame past the page
    // is cut at its edge.
    void page_sketch_frames_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QRectF>("first");
        QTest::addColumn<QString>("name");
        QTest::newRow("free-form")
            << R"({"dash_type": "freeform", "gauges": [{"center_x": 0.25, "center_y": 0.75, "size_hint_x": 0.5,
                  "size_hint_y": 0.5, "config": {"Gauge Type": {"gauge": "Analog Gauge"}}}, {"center_x": 0.75}]})"
            << QRectF(0, 0, 0.5, 0.5) << "Analog Gauge";
        QTest::newRow("grid")
            << R"({"dash_type": "flowgauge", "gauges": [{"grid": {"x": 12, "y": 1, "w": 12, "h": 1},
                  "config": {"Gauge Type": {"gauge": "Digital"}}}, {"grid": {"x": 0, "y": 0, "w": 24, "h": 1}}]})"
            << QRectF(0.5, 0.5, 0.5, 0.5) << "Digital";
        QTest::newRow("past the edge")
            << R"({"gauges": [{"center_x": 1.0, "center_y": 0.5, "size_hint_x": 0.5, "size_hint_y": 1.0}]})"
            << QRectF(0.75, 0, 0.25, 1) << "";
    }
    void page_sketch_frames() {
        QFETCH(QString, page);
        QFETCH(QRectF, first);
        QFETCH(QString, name);
        auto w = LookWindow::material({600, 400});
        StylePresetPreview preview(w->content());
        QQmlEngine::setContextForObject(&preview, w->engine.rootContext());
        preview.setSize({160, 90});
        preview.show_style("velmor_dash", Json::parse(page.toStdString()));
        QVERIFY(preview.drawn());
        QVERIFY(!preview.gauge());
        const auto frames = preview.sketched_frames();
        QVERIFY(!frames.empty());
        const QRectF got = frames.front().first;
        QVERIFY2(std::abs(got.x() - first.x()) < 1e-9 && std::abs(got.y() - first.y()) < 1e-9 &&
                     std::abs(got.width() - first.width()) < 1e-9 && std::abs(got.height() - first.height()) < 1e-9,
                 qPrintable(QString("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        QCOMPARE(frames.front().second, name);
        // A style afterwards draws its gauge in the sketch's place.
        preview.show_style("analog_gauge", Json::object());
        QVERIFY(preview.drawn() && preview.gauge());
        QVERIFY(preview.sketched_frames().empty());
    }

    // The detail view of a style preset without a picture draws its style too, and follows the
    // preset it is given (a dashboard page without gauges draws nothing).
    void detail_draws_a_style_without_a_picture() {
        auto w = LookWindow::material({500, 600});
        auto* detail = qobject_cast<PresetDetailView*>(w->add("Velmor.Gauges", "PresetDetailView"));
        QVERIFY(detail);
        detail->setSize({500, 600});
        const auto entry = [](const char* type, const char* data) {
            PresetEntry e;
            e.online = get_preset_from_json(Json{{"id", 3}, {"URI", "u"}, {"name", "P"}, {"type", type}, {"preset_data", data}});
            e.owner_type = PresetOwnerType::Other;
            return e;
        };
        detail->set_preset(entry("digital_gauge", R"({"background_color": [0.5, 0, 0, 1]})"));
        const QList<StylePresetPreview*> previews = items_below<StylePresetPreview>(detail);
        QCOMPARE(previews.size(), 1);
        StylePresetPreview* p = previews[0];
        QTRY_VERIFY(p->drawn() && p->isVisible());
        QCOMPARE(p->gauge()->stored_style()["background_color"], Json::parse("[0.5, 0, 0, 1]"));
        detail->set_preset(entry("velmor_dash", R"({"gauges": []})"));
        QVERIFY(!p->drawn());
    }

    // What a row draws, by the preset: a service style preset without a picture draws its
    // style; one whose data is no style, or a dashboard page without gauges, draws nothing.
    void what_a_row_draws_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("analog style") << "analog_gauge" << R"({"background_color": [0, 0, 0.3, 1]})" << true;
        QTest::newRow("linear style") << "linear_gauge" << R"({"orientation": "vertical"})" << true;
        QTest::newRow("digital style") << "digital_gauge" << R"({"show_outline": true})" << true;
        QTest::newRow("style that is no dictionary") << "analog_gauge" << R"([1, 2])" << false;
        QTest::newRow("dashboard page without gauges") << "velmor_dash" << R"({"gauges": []})" << false;
        QTest::newRow("other kind") << "can" << R"({"bitrate": 500000})" << false;
    }
    void what_a_row_draws() {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, drawn);
        auto w = LookWindow::material({600, 400});
        PresetListOwner owner(w->content());
        PresetEntry e;
        e.online = get_preset_from_json(Json{{"id", 7}, {"URI", "u"}, {"type", type.toStdString()}, {"preset_data", data.toStdString()}});
        e.owner_type = PresetOwnerType::Other;
        owner.presets()->reset({e});
        StylePresetPreview preview(w->content());
        QQmlEngine::setContextForObject(&preview, w->engine.rootContext());
        preview.setSize({150, 120});
        preview.set_owner(&owner);
        preview.set_row(0);
        QCOMPARE(preview.drawn(), drawn);
        if (drawn) {
            QVERIFY(style_editor_for_mapping(type));
            const Json style = Json::parse(data.toStdString());
            const Json shown = preview.gauge()->stored_style();
            for (const auto& [key, value] : style.items()) QCOMPARE(shown.value(key, Json()), value);
            QVERIFY(!preview.gauge()->isEnabled());
        }
        // Recycled for a row that is not there: nothing drawn.
        preview.set_row(3);
        QVERIFY(!preview.drawn());
    }

    // The lap a drawn preset shows suits its style: a dial that divides its labels by 1000 (a
    // tachometer) reads engine speed, its labels 0 to 8 beside "x1000"; another a speed. A row
    // recycled from one to the other changes its lap with its style.
    void preview_lap_suits_the_style_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("multiplier");
        QTest::addColumn<QString>("top_label");
        const QString tacho = R"({"channel_value_multiplier": 1000, "major_ticks_value_interval": 1000,
                                  "show_central_channel_unit": true})";
        const QString speed = R"({"major_ticks_value_interval": 50, "show_central_channel_unit": true})";
        QTest::newRow("tachometer") << tacho << "" << "RPM (rpm)" << "x1000" << "8";
        QTest::newRow("speed dial") << speed << "" << "Speed (km/h)" << "" << "250";
        QTest::newRow("speed dial, then a tachometer") << speed << tacho << "RPM (rpm)" << "x1000" << "8";
        QTest::newRow("tachometer, then a speed dial") << tacho << speed << "Speed (km/h)" << "" << "250";
    }
    void preview_lap_suits_the_style() {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(QString, name);
        QFETCH(QString, multiplier);
        QFETCH(QString, top_label);
        auto w = LookWindow::material({600, 400});
        PresetListOwner owner(w->content());
        const auto entry = [](int id, const QString& data) {
            PresetEntry e;
            e.online = get_preset_from_json(
                Json{{"id", id}, {"URI", "u"}, {"type", "analog_gauge"}, {"preset_data", data.toStdString()}});
            e.owner_type = PresetOwnerType::Other;
            return e;
        };
        std::vector<PresetEntry> entries{entry(1, first)};
        if (!then.isEmpty()) entries.push_back(entry(2, then));
        owner.presets()->reset(entries);
        StylePresetPreview preview(w->content());
        QQmlEngine::setContextForObject(&preview, w->engine.rootContext());
        preview.setSize({150, 150});
        preview.set_owner(&owner);
        preview.set_row(0);
        if (!then.isEmpty()) preview.set_row(1);
        auto* dial = qobject_cast<AnalogGauge*>(preview.gauge());
        QVERIFY(dial);
        QCOMPARE(dial->name_text(), name);
        QCOMPARE(dial->multiplier_text(), multiplier);
        QVERIFY(w->exposed());
        QTRY_VERIFY(!dial->ticks().labels.empty());
        QCOMPARE(QString::fromStdString(dial->ticks().labels.back().text), top_label);
    }
};

VELMOR_TEST_MAIN(TestStylePresets)
#include "tst_style_presets.moc"
