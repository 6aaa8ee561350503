// The table of gauge types, by what every row must hold: its key found, its display name offered
// (an old key loading as its new one), its user channels in its tabs, its style tab opening the
// editor of its own rows, its look making its gauge and its tabs their views; a configuration's
// channels; the map's parameters.
#include "gauges/analog/analog_gauge.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/customization/settings_tabs.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/framework/placeholder_gauge.h"
#include "gauges/gauges_plugins.h"

#include "support/log_capture.h"
#include "support/test_main.h"
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LogCapture;

#include "gauge_test_kit.h"

namespace {

QStringList factory_texts(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

QStringList factory_tabs(const std::string& key) {
    QStringList out;
    for (const auto& t : gauge_factory_get_config_screen_builders(key)) {
        QString s = QString::fromStdString(t.tab + ":" + t.view);
        if (!t.color_override) s += " no colour";
        if (t.deselectable) s += " deselectable";
        out << s;
    }
    return out;
}

// An engine that finds the looks.
struct FactoryEngine : QQmlEngine {
    FactoryEngine() { addImportPath(QStringLiteral("qrc:/")); }
};

// Overview options: no tyre zones but one at the right rear.
Json factory_one_zone_at_the_rear_right() {
    return Json{{"tire_zones_lf", "None"}, {"tire_zones_rf", "None"}, {"tire_zones_lr", "None"}, {"tire_zones_rr", "1"}};
}

}  // namespace

class TestGaugeFactory : public QObject {
    Q_OBJECT
private slots:
    // Every key is found as its own row, in table order; an unknown key has no row and nothing.
    void every_key_finds_its_row() {
        std::vector<std::string> keys;
        for (const GaugeType& row : get_gauge_map()) {
            QCOMPARE(get_gauge_map().find(row.key), &row);
            QCOMPARE(&get_gauge_map().at(row.key), &row);
            keys.push_back(row.key);
        }
        QCOMPARE(factory_texts(gauge_type_keys()), factory_texts(keys));
        QVERIFY(!get_gauge_map().find("Unknown"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, get_gauge_map().at("Unknown"));
        QVERIFY(gauge_factory_get_preset_channels("Unknown").empty());
        QVERIFY(gauge_factory_get_user_channel_keys("Unknown").empty());
        QVERIFY(gauge_factory_get_config_screen_builders("Unknown").empty());
    }

    // The offered types are the rows with a display name, each found back by it; a row without one
    // is an old key that loads as an offered row holding the same tabs and channels.
    void offered_names_and_old_keys() {
        const Json info = get_gauges_info_from_factory();
        QStringList names;
        size_t offered = 0;
        for (const GaugeType& row : get_gauge_map()) {
            if (row.display_name.empty()) {
                QVERIFY(!info.contains(row.key));
                const std::string now = migrate_gauge_type(row.key);
                QVERIFY2(now != row.key, row.key.c_str());
                const GaugeType& current = get_gauge_map().at(now);
                QVERIFY(!current.display_name.empty());
                QCOMPARE(factory_tabs(row.key), factory_tabs(now));
                QCOMPARE(factory_texts(row.preset_channels), factory_texts(current.preset_channels));
                QCOMPARE(factory_texts(row.user_channel_keys), factory_texts(current.user_channel_keys));
                continue;
            }
            ++offered;
            QCOMPARE(info[row.key]["display_name"], Json(row.display_name));
            QCOMPARE(get_gauge_factory_name(row.display_name), std::optional<std::string>(row.key));
            QCOMPARE(migrate_gauge_type(row.key), row.key);
            QVERIFY2(!names.contains(QString::fromStdString(row.display_name)), row.display_name.c_str());
            names << QString::fromStdString(row.display_name);
        }
        QCOMPARE(info.size(), offered);
        // A key is not a display name: the bar is offered as "Linear".
        QCOMPARE(get_gauge_factory_name("Linear"), std::optional<std::string>("Bargraph"));
        QCOMPARE(get_gauge_factory_name("Bargraph"), std::nullopt);
        QCOMPARE(migrate_gauge_type("Tiny Digital"), std::string("Digital"));
    }

    // A row's channels: each user channel tab is one of its tabs, every channel picker holds user
    // channels, a row that works its channels out of its settings names that tab; no preset
    // channel twice; a row's look follows the configuration exactly when it is config-aware.
    void every_row_holds_its_channels_in_its_tabs() {
        for (const GaugeType& row : get_gauge_map()) {
            const QByteArray key = QByteArray::fromStdString(row.key);
            std::set<std::string> tabs;
            for (const GaugeTab& tab : row.tabs) {
                QVERIFY2(tabs.insert(tab.tab).second, key.constData());
                const bool picker = tab.view == "SingleChannelSelectionView" || tab.view == "MultiChannelSelectionView";
                const bool holds = std::count(row.user_channel_keys.begin(), row.user_channel_keys.end(), tab.tab) == 1;
                if (picker) QVERIFY2(holds, qPrintable(key + " " + QByteArray::fromStdString(tab.tab)));
                if (!picker) QVERIFY2(!tab.deselectable, key.constData());
            }
            for (const std::string& user : row.user_channel_keys) QVERIFY2(tabs.count(user), qPrintable(key + " " + QByteArray::fromStdString(user)));
            const std::set<std::string> presets(row.preset_channels.begin(), row.preset_channels.end());
            QCOMPARE(presets.size(), row.preset_channels.size());
            QCOMPARE(row.config_aware, row.choose_look != nullptr);
            if (row.choose_look) QCOMPARE(row.choose_look(nullptr), row.look);
        }
    }

    // A styled type's "Settings" tab opens the style editor of that type and its rows; a type with
    // a style editor has exactly one such tab.
    void every_style_tab_edits_its_rows_style() {
        FactoryEngine engine;
        LogCapture log;
        for (const GaugeType& row : get_gauge_map()) {
            const QByteArray key = QByteArray::fromStdString(row.key);
            int style_tabs = 0;
            for (const GaugeTab& tab : row.tabs) {
                if (!tab.style_editor) continue;
                ++style_tabs;
                const StyleEditorType& editor = *tab.style_editor;
                QCOMPARE(editor.type_key, migrate_gauge_type(row.key));
                QVERIFY2(row.style && editor.rows == row.style, key.constData());
                QVERIFY(!editor.title.isEmpty() && !editor.cache_key.isEmpty() && !editor.mapping_type_friendly.isEmpty());
                QCOMPARE(style_editor_of(row.key), &editor);
                QCOMPARE(style_editor_for_mapping(editor.mapping_type), &editor);
                // Every section the order names is one of the rows'.
                const auto controls = style_controls(editor.rows(), editor.section_order);
                for (const std::string& section : editor.section_order)
                    QVERIFY2(std::any_of(controls.begin(), controls.end(), [&](const StyleControl& c) { return c.spec.section == section; }),
                             qPrintable(key + " " + QByteArray::fromStdString(section)));
                const EditorContext context{.gauge = {.engine = &engine}};
                std::unique_ptr<BaseGaugeCustomizationView> view(tab.make(context, QString::fromStdString(tab.view)));
                auto* style_view = qobject_cast<GaugeStyleCustomizationView*>(view.get());
                QVERIFY(style_view);
                QCOMPARE(&style_view->editor_type(), &editor);
                QCOMPARE(style_view->editor_title(), editor.title);
                QCOMPARE(style_view->mapping_type(), editor.mapping_type);
            }
            QCOMPARE(style_tabs, style_editor_of(row.key) ? 1 : 0);
        }
        QVERIFY(!style_editor_for_mapping("velmor_dash"));
        QVERIFY2(LogCapture::warnings().isEmpty(), qPrintable(LogCapture::warnings().join('\n')));
    }

    void configurations_and_their_channels_data() {
        QTest::addColumn<Json>("config");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("channels");
        QTest::newRow("analog, one channel") << Json{{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}}
                                             << "Analog" << QStringList{"RPM"};
        QTest::newRow("digital with a chart's list takes it whole")
            << Json{{"Gauge Type", {{"gauge", "Digital"}}}, {"Channel", {{"channel", {"RPM", "Speed", "RPM"}}}}} << "Digital"
            << QStringList{"RPM", "Speed"};
        QTest::newRow("old Tiny Digital migrates") << Json{{"Gauge Type", {{"gauge", "Tiny Digital"}}}, {"Channel", {{"channel", "Gear"}}}}
                                                   << "Digital" << QStringList{"Gear"};
        QTest::newRow("old Track Map migrates, heat null skipped")
            << Json{{"Gauge Type", {{"gauge", "Track Map"}}}, {"Heat", {{"channel", nullptr}}}} << "Map View"
            << QStringList{"Position", "Latitude", "Longitude"};
        QTest::newRow("map heat channel first") << Json{{"Gauge Type", {{"gauge", "Map View"}}}, {"Heat", {{"channel", "Speed"}}}}
                                                << "Map View" << QStringList{"Speed", "Position", "Latitude", "Longitude"};
        QTest::newRow("line chart adds time and distance once")
            << Json{{"Gauge Type", {{"gauge", "Line Chart"}}}, {"Channel", {{"channel", {"Distance", "RPM"}}}}} << "Line Chart"
            << QStringList{"Distance", "RPM", "ElapsedTime"};
        QTest::newRow("overview from its settings") << Json{{"Gauge Type", {{"gauge", "Overview"}}},
                                                            {"Settings", {{"channel", {"OilTemp", "FuelLevel"}}}}}
                                                    << "Overview" << QStringList{"OilTemp", "FuelLevel"};
        QTest::newRow("overview without a stored list: its options' defaults")
            << Json{{"Gauge Type", {{"gauge", "Overview"}}},
                    {"Settings", {{"overview", {{"overview_prefs", factory_one_zone_at_the_rear_right()}}}}}}
            << "Overview" << QStringList{"EngineTemp", "OilTemp", "OilPress", "FuelLevel", "TirePressLF", "TirePressRF",
                                         "TirePressLR", "TirePressRR", "TireTmpRR1"};
        QTest::newRow("thermal image from its layout")
            << Json{{"Gauge Type", {{"gauge", "Thermal Image"}}},
                    {"Settings", {{"thermalimage", {{"thermalimage_prefs", {{"rows", "2"}, {"cols", "2"}, {"pixels_per_channel", "3"}}}}}}}}
            << "Thermal Image" << QStringList{"Therm1", "Therm2"};
        QTest::newRow("thermal image from its stored list")
            << Json{{"Gauge Type", {{"gauge", "Thermal Image"}}}, {"Settings", {{"channel", {"T1", "T2", "T3"}}}}}
            << "Thermal Image" << QStringList{"T1", "T2", "T3"};
        QTest::newRow("raw channels ask for all") << Json{{"Gauge Type", {{"gauge", "Raw Channels"}}}} << "Raw Channels"
                                                  << QStringList{"*"};
        QTest::newRow("no type") << Json{{"Channel", {{"channel", "RPM"}}}} << "" << QStringList{};
        QTest::newRow("scatter x, y and heat") << Json{{"Gauge Type", {{"gauge", "Scatter Plot"}}}, {"X Axis", {{"channel", "A"}}},
                                                       {"Y Axis", {{"channel", "B"}}}, {"Heat", {{"channel", "A"}}}}
                                               << "Scatter Plot" << QStringList{"A", "B"};
    }
    void configurations_and_their_channels() {
        QFETCH(Json, config);
        QFETCH(QString, type);
        QFETCH(QStringList, channels);
        LogCapture log;
        const std::string before = config_gauge_type(config);
        const bool migrated = migrate_gauge_config(config);
        QCOMPARE(QString::fromStdString(config_gauge_type(config)), type);
        QCOMPARE(migrated, before != type.toStdString());
        if (migrated)
            QCOMPARE(LogCapture::matching(QString::fromStdString("AnalysisWidget: migrated gauge " + before + " to ")).size(), 1);
        QCOMPARE(factory_texts(gauge_channels(config)), channels);
    }

    void migrate_keys() {
        QCOMPARE(migrate_gauge_type("Tiny Digital"), std::string("Digital"));
        QCOMPARE(migrate_gauge_type("Track Map"), std::string("Map View"));
        QCOMPARE(migrate_gauge_type("Analog"), std::string("Analog"));
    }

    void map_parameters_only_for_the_map() {
        MapTileSource tiles;
        const auto headers = [] { return Json{{"Authorization", "JWT t"}}; };
        add_gauge_parameters(tiles, "Overview", Json{{"SATELLITE_SOURCE", {{"URL", "x"}}}}, headers);
        QVERIFY(!tiles.has_satellite());
        QVERIFY(!tiles.request_headers);
        add_gauge_parameters(tiles, "Map View", Json{{"SATELLITE_SOURCE", {{"URL", "x"}}}}, headers);
        QVERIFY(tiles.has_satellite());
        QCOMPARE(tiles.request_headers(), headers());
        // The next login without a source (or with values that are not an object) clears both.
        add_gauge_parameters(tiles, "Map View", Json::array());
        QVERIFY(tiles.values.empty());
        QVERIFY(!tiles.request_headers);
    }

    void gauges_are_made_with_their_looks() {
        FactoryEngine engine;
        QQuickItem parent;
        LogCapture log;
        std::unique_ptr<BaseGauge> analog(gauge_factory_create("Analog", {.engine = &engine}, &parent));
        QVERIFY(analog);
        QVERIFY(qobject_cast<AnalogGauge*>(analog.get()));
        QCOMPARE(analog->parentItem(), &parent);
        // Every type of the table is built now: none is a placeholder.
        std::unique_ptr<BaseGauge> overview(gauge_factory_create("Overview", {.engine = &engine}, &parent));
        QVERIFY(overview);
        QVERIFY(!qobject_cast<PlaceholderGauge*>(overview.get()));
        QVERIFY(!gauge_factory_create("Nope", {.engine = &engine}, &parent));
        QVERIFY2(LogCapture::warnings().size() == 1, qPrintable(LogCapture::warnings().join('\n')));
    }

    // Each row's gauge is its look's C++ type, born with the context it was made with; every type
    // is built (none is a placeholder).
    void every_row_makes_its_gauge() {
        FactoryEngine engine;
        QQuickItem parent;
        DashboardColorSequence colors;
        for (const GaugeType& row : get_gauge_map()) {
            const QByteArray key = QByteArray::fromStdString(row.key);
            std::unique_ptr<BaseGauge> g(gauge_factory_create(row.key, {.engine = &engine, .color_sequence = &colors}, &parent));
            QVERIFY2(g, key.constData());
            const QMetaObject* cpp = g->metaObject();
            while (cpp && QByteArray(cpp->className()).contains("_QML")) cpp = cpp->superClass();  // past the look's own type
            QVERIFY(cpp);
            QCOMPARE(QString::fromLatin1(cpp->className()), "velmor::gauges::" + row.look);
            QVERIFY2(!qobject_cast<PlaceholderGauge*>(g.get()), key.constData());
            QCOMPARE(g->color_sequence(), &colors);
            QCOMPARE(g->context().engine, &engine);
        }
    }

    // A tab names its view type: its view is made as that type, with its look when the editor's
    // context has an engine and bare without one, and reads that context either way.
    void tabs_make_the_views_they_name() {
        FactoryEngine engine;
        LogCapture log;
        const EditorContext without_engine;
        const EditorContext with_engine{.gauge = {.engine = &engine}};
        for (const GaugeType& row : get_gauge_map()) {
            for (const GaugeTab& tab : row.tabs) {
                const QString view = QString::fromStdString(tab.view);
                QVERIFY2(tab.make, qPrintable(view));
                std::unique_ptr<BaseGaugeCustomizationView> bare(tab.make(without_engine, view));
                QVERIFY(bare);
                QCOMPARE(&bare->editor_context(), &without_engine);
                const QString made = QString::fromLatin1(bare->metaObject()->className());
                // A panel tab without behaviour of its own is the one panel class under its look's name.
                if (made != "velmor::gauges::" + view) QCOMPARE(made, QStringLiteral("velmor::gauges::PanelCustomizationView"));
                if (tab.panel) {
                    auto* panel = qobject_cast<PanelCustomizationView*>(bare.get());
                    QVERIFY2(panel && panel->panel_settings() == &tab.panel(), qPrintable(view));
                }
                std::unique_ptr<BaseGaugeCustomizationView> look(tab.make(with_engine, view));
                QVERIFY(look);
                QVERIFY2(&look->editor_context() == &with_engine, qPrintable(view));
                QVERIFY(look->metaObject() != bare->metaObject());
                QCOMPARE(QString::fromLatin1(look->metaObject()->superClass()->className()), made);
            }
        }
        QVERIFY2(LogCapture::warnings().isEmpty(), qPrintable(LogCapture::warnings().join('\n')));
    }
};

VELMOR_TEST_MAIN(TestGaugeFactory)
#include "tst_gauge_factory.moc"
