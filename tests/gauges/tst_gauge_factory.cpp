// The table of gauge types: every key's tabs, preset and user channels; the display names and
// the old keys' migration; a configuration's channels; gauges made with their looks (the types
// not built yet as marked placeholders).
#include "gauges/analog/analog_gauge.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/framework/placeholder_gauge.h"
#include "gauges/gauges_plugins.h"

#include "support/log_capture.h"
#include "support/test_main.h"
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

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

// Overview options: no tyre zones but one at the right rear.
Json factory_one_zone_at_the_rear_right() {
    return Json{{"tire_zones_lf", "None"}, {"tire_zones_rf", "None"}, {"tire_zones_lr", "None"}, {"tire_zones_rr", "1"}};
}

}  // namespace

class TestGaugeFactory : public QObject {
    Q_OBJECT
private slots:
    void registry_table_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("preset");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<bool>("config_aware");
        const QString single = "Channel:SingleChannelSelectionView";
        QTest::newRow("Line Chart") << "Line Chart" << QStringList{"Channel:MultiChannelSelectionView"}
                                    << QStringList{"ElapsedTime", "Distance"} << QStringList{"Channel"} << false;
        QTest::newRow("Time Gap") << "Time Gap" << QStringList{} << QStringList{"ElapsedTime", "Distance"} << QStringList{} << false;
        QTest::newRow("Heat Chart") << "Heat Chart" << QStringList{"Channel:MultiChannelSelectionView no colour"}
                                    << QStringList{"ElapsedTime", "Distance"} << QStringList{"Channel"} << false;
        QTest::newRow("Thermal Image") << "Thermal Image" << QStringList{"Settings:ThermalImageCustomizationView"}
                                       << QStringList{} << QStringList{"Settings"} << false;
        QTest::newRow("Analog") << "Analog" << QStringList{single, "Settings:GaugeStyleCustomizationView"} << QStringList{}
                                << QStringList{"Channel"} << false;
        QTest::newRow("Digital") << "Digital"
                                 << QStringList{single, "Text Values:DigitalGaugeTextValues", "Settings:GaugeStyleCustomizationView"}
                                 << QStringList{} << QStringList{"Channel"} << false;
        QTest::newRow("Lap Time") << "Lap Time" << QStringList{}
                                  << QStringList{"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"} << QStringList{}
                                  << false;
        QTest::newRow("Time Delta") << "Time Delta" << QStringList{} << QStringList{"LapDelta"} << QStringList{} << false;
        QTest::newRow("Raw Channels") << "Raw Channels" << QStringList{} << QStringList{"*"} << QStringList{} << false;
        QTest::newRow("Bargraph") << "Bargraph" << QStringList{single, "Settings:GaugeStyleCustomizationView"} << QStringList{}
                                  << QStringList{"Channel"} << false;
        QTest::newRow("Scatter Plot") << "Scatter Plot"
                                      << QStringList{"X Axis:SingleChannelSelectionView", "Y Axis:SingleChannelSelectionView",
                                                     "Heat:SingleChannelSelectionView no colour deselectable"}
                                      << QStringList{} << QStringList{"X Axis", "Y Axis", "Heat"} << false;
        QTest::newRow("Histogram") << "Histogram" << QStringList{single} << QStringList{} << QStringList{"Channel"} << false;
        QTest::newRow("Video") << "Video" << QStringList{"Settings:VideoCustomizationView"}
                               << QStringList{"ElapsedTime", "SessionTime"} << QStringList{} << false;
        const QStringList map_tabs{"Track:TrackCustomizationView", "Heat:SingleChannelSelectionView no colour deselectable",
                                   "Settings:MapViewCustomizationView"};
        QTest::newRow("Map View") << "Map View" << map_tabs << QStringList{"Position", "Latitude", "Longitude"}
                                  << QStringList{"Heat"} << true;
        QTest::newRow("Track Map") << "Track Map" << map_tabs << QStringList{"Position", "Latitude", "Longitude"}
                                   << QStringList{"Heat"} << true;
        QTest::newRow("Overview") << "Overview" << QStringList{"Settings:OverviewCustomizationView"} << QStringList{}
                                  << QStringList{"Settings"} << false;
        QTest::newRow("Bitmap") << "Bitmap" << QStringList{single, "Settings:BitmapCustomizationView"} << QStringList{}
                                << QStringList{"Channel"} << false;
        QTest::newRow("IMU") << "IMU" << QStringList{} << QStringList{"AccelX", "AccelY", "AccelZ", "Yaw", "Pitch", "Roll"}
                             << QStringList{} << false;
    }
    void registry_table() {
        QFETCH(QString, key);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, preset);
        QFETCH(QStringList, user);
        QFETCH(bool, config_aware);
        const std::string k = key.toStdString();
        QCOMPARE(factory_tabs(k), tabs);
        QCOMPARE(factory_texts(gauge_factory_get_preset_channels(k)), preset);
        QCOMPARE(factory_texts(gauge_factory_get_user_channel_keys(k)), user);
        QCOMPARE(get_gauge_map().at(k).config_aware, config_aware);
    }

    void registry_has_the_eighteen_keys() {
        const auto map = get_gauge_map();
        QCOMPARE(map.size(), size_t(18));
        for (const auto& key : gauge_type_keys()) QVERIFY(map.count(key));
        QVERIFY(gauge_factory_get_preset_channels("Unknown").empty());
        QVERIFY(gauge_factory_get_config_screen_builders("Unknown").empty());
    }

    void display_names() {
        const Json info = get_gauges_info_from_factory();
        QCOMPARE(info.size(), size_t(17));
        QVERIFY(!info.contains("Track Map"));
        QCOMPARE(info["Bargraph"]["display_name"], Json("Linear"));
        QCOMPARE(info["Analog"]["display_name"], Json("Analog"));
        QCOMPARE(get_gauge_factory_name("Linear"), std::optional<std::string>("Bargraph"));
        QCOMPARE(get_gauge_factory_name("Track Map"), std::nullopt);
        QCOMPARE(get_gauge_factory_name("Bargraph"), std::nullopt);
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
        add_gauge_parameters("Overview", Json{{"SATELLITE_SOURCE", {{"URL", "x"}}}});
        QVERIFY(map_view_extra_config_values().empty());
        add_gauge_parameters("Map View", Json{{"SATELLITE_SOURCE", {{"URL", "x"}}}});
        QVERIFY(map_view_extra_config_values().contains("SATELLITE_SOURCE"));
        add_gauge_parameters("Map View", Json::object());
        QVERIFY(map_view_extra_config_values().empty());
    }

    void gauges_are_made_with_their_looks() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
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

    // Each row's gauge is its look's type, born with the context it was made with; a type not
    // built yet is a placeholder naming it (an old key its new one).
    void every_row_makes_its_gauge_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("placeholder_for");
        QTest::newRow("Analog") << "Analog" << "velmor::gauges::AnalogGauge" << "";
        QTest::newRow("Digital") << "Digital" << "velmor::gauges::DigitalGauge" << "";
        QTest::newRow("Bargraph") << "Bargraph" << "velmor::gauges::LinearGauge" << "";
        QTest::newRow("Lap Time") << "Lap Time" << "velmor::gauges::LapTimeGauge" << "";
        QTest::newRow("Time Delta") << "Time Delta" << "velmor::gauges::TimeDeltaGauge" << "";
        QTest::newRow("Raw Channels") << "Raw Channels" << "velmor::gauges::RawChannelsGauge" << "";
        QTest::newRow("Line Chart") << "Line Chart" << "velmor::gauges::LineChartGauge" << "";
        QTest::newRow("Time Gap") << "Time Gap" << "velmor::gauges::TimeGapGauge" << "";
        QTest::newRow("Heat Chart") << "Heat Chart" << "velmor::gauges::HeatChartGauge" << "";
        QTest::newRow("Histogram") << "Histogram" << "velmor::gauges::HistogramGauge" << "";
        QTest::newRow("Scatter Plot") << "Scatter Plot" << "velmor::gauges::ScatterplotGauge" << "";
        // Without a configuration the map view is its vector renderer.
        QTest::newRow("Map View") << "Map View" << "velmor::gauges::TrackmapGauge" << "";
        QTest::newRow("Track Map") << "Track Map" << "velmor::gauges::TrackmapGauge" << "";
        QTest::newRow("Overview") << "Overview" << "velmor::gauges::OverviewGauge" << "";
        QTest::newRow("Thermal Image") << "Thermal Image" << "velmor::gauges::ThermalImageGauge" << "";
        QTest::newRow("Bitmap") << "Bitmap" << "velmor::gauges::BitmapGauge" << "";
    }
    void every_row_makes_its_gauge() {
        QFETCH(QString, key);
        QFETCH(QString, type);
        QFETCH(QString, placeholder_for);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickItem parent;
        DashboardColorSequence colors;
        std::unique_ptr<BaseGauge> g(gauge_factory_create(key.toStdString(), {.engine = &engine, .color_sequence = &colors}, &parent));
        QVERIFY(g);
        QVERIFY(g->metaObject() != &BaseGauge::staticMetaObject);
        const QMetaObject* cpp = g->metaObject();
        while (cpp && QByteArray(cpp->className()).contains("_QML")) cpp = cpp->superClass();  // past the look's own type
        QVERIFY(cpp);
        QCOMPARE(QString::fromLatin1(cpp->className()), type);
        QCOMPARE(g->color_sequence(), &colors);
        QCOMPARE(g->context().engine, &engine);
        auto* placeholder = qobject_cast<PlaceholderGauge*>(g.get());
        QCOMPARE(placeholder ? placeholder->type_key() : QString(), placeholder_for);
    }

    // A tab names its view type: a view that is built is made as that type, with its look when
    // there is an engine and bare without one; a view not built yet makes nothing.
    void tabs_make_the_views_they_name() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        LogCapture log;
        QStringList built;
        for (const GaugeType& row : get_gauge_map()) {
            for (const GaugeTab& tab : row.tabs) {
                const QString view = QString::fromStdString(tab.view);
                if (!tab.make) {
                    QVERIFY2(view.endsWith("CustomizationView"), qPrintable(view));
                    continue;
                }
                std::unique_ptr<BaseGaugeCustomizationView> bare(tab.make(nullptr, view));
                QVERIFY(bare);
                QCOMPARE(QString::fromLatin1(bare->metaObject()->className()), "velmor::gauges::" + view);
                std::unique_ptr<BaseGaugeCustomizationView> look(tab.make(&engine, view));
                QVERIFY(look);
                QVERIFY(look->metaObject() != bare->metaObject());
                QCOMPARE(QString::fromLatin1(look->metaObject()->superClass()->className()), "velmor::gauges::" + view);
                if (!built.contains(view)) built << view;
            }
        }
        built.sort();
        QCOMPARE(built, (QStringList{"BitmapCustomizationView", "DigitalGaugeTextValues", "GaugeStyleCustomizationView", "MapViewCustomizationView",
                                     "MultiChannelSelectionView", "OverviewCustomizationView", "SingleChannelSelectionView",
                                     "ThermalImageCustomizationView", "TrackCustomizationView", "VideoCustomizationView"}));
        QVERIFY2(LogCapture::warnings().isEmpty(), qPrintable(LogCapture::warnings().join('\n')));
    }
};

VELMOR_TEST_MAIN(TestGaugeFactory)
#include "tst_gauge_factory.moc"
