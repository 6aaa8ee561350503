// The overview gauge: each element of a car panel coloured by its kind's rule (tyre zones and
// brakes on the heat scale, sensors by their alert level against the thresholds, inverted for
// pressures and fuel), the engine taking its sensors' highest level, elements switched off or
// without a channel staying grey, the channel list the options give, the tyre's zone counts,
// the grid of lap panels, and a cursor past a channel's samples stopping the pass.
#include "gauges/overview/heat_gauges.h"
#include "gauges/overview/overview_gauge.h"
#include "gauges/overview/overview_prefs.h"
#include "uix/color/color_gradient.h"

#include "gauge_test_kit.h"
#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <cmath>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;

namespace {

const SourceRef OVERVIEW_LAP(3, 12);

ChannelDataPtr overview_channel(const std::string& name, std::vector<double> values, const std::string& units = "",
                                const SourceRef& lap = OVERVIEW_LAP) {
    return velmor::testing::test_channel(name, lap, std::move(values), {.units = units});
}

// A gauge holding one lap of the channels, its options changed by prefs, refreshed.
std::unique_ptr<OverviewGauge> overview_with(FakeClock& clock, const GaugeResults& results, const Json& prefs = Json::object()) {
    auto g = std::make_unique<OverviewGauge>();
    g->setSize({400, 300});
    g->set_gauge_config(make_gauge_config({{"Settings", {{"overview", {{"overview_prefs", prefs}}}}}}));
    std::vector<std::string> names;
    for (const auto& [n, d] : results) names.push_back(n);
    g->add_results(names, results);
    clock.advance(BaseGauge::REFRESH_DELAY);
    return g;
}

QColor overview_heat(double fraction) {
    static const uix::HeatColorGradient gradient;
    const Rgba c = gradient.get_color_value(fraction);
    return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
}

QColor overview_rgba(const Rgba& c) { return QColor::fromRgbF(c[0], c[1], c[2], c[3]); }

// The element a case names: "zone LF 0", "brake RR", "pressure LF", or a sensor key.
OverviewElement* overview_element(OverviewPanel* p, const QString& which) {
    const QStringList w = which.split(' ');
    const auto corner = [&](const QString& s) {
        for (int i = 0; i < 4; ++i)
            if (p->corner(i)->property("suffix").toString() == s) return p->corner(i);
        return static_cast<HeatmapCorner*>(nullptr);
    };
    if (w[0] == "zone") return corner(w[1])->zones()[size_t(w[2].toInt())];
    if (w[0] == "brake") return corner(w[1])->brake();
    if (w[0] == "pressure") return corner(w[1])->pressure();
    return p->sensor(w[0].toStdString());
}

}  // namespace

class TestOverviewGauge : public QObject {
    Q_OBJECT
private slots:
    void element_colours_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("units");
        QTest::addColumn<double>("value");
        QTest::addColumn<Json>("prefs");
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("level");
        const Json none = Json::object();
        const QColor grey = overview_rgba(OverviewElement::DISABLED_COLOR);
        const QColor green = overview_rgba(OverviewElement::LEVEL_COLORS[0]);
        const QColor yellow = overview_rgba(OverviewElement::LEVEL_COLORS[1]);
        const QColor red = overview_rgba(OverviewElement::LEVEL_COLORS[2]);
        QTest::newRow("zone above the scale shows 145, red") << "TireTmpLF1" << "C" << 200.0 << none << "zone LF 0" << true
                                                             << "145 C" << overview_heat(1.0) << 0;
        QTest::newRow("zone below the scale shows 0, blue") << "TireTmpRR4" << "C" << -5.0 << none << "zone RR 3" << true
                                                            << "0 C" << overview_heat(0.0) << 0;
        QTest::newRow("zone halfway") << "TireTmpRF2" << "C" << 72.5 << none << "zone RF 1" << true << "73 C"
                                      << overview_heat(0.5) << 0;
        QTest::newRow("zone at an odd point of the scale") << "TireTmpRF3" << "C" << 51.3 << none << "zone RF 2" << true
                                                           << "51 C" << overview_heat(51.3 / 145.0) << 0;
        QTest::newRow("brake switched on, halfway") << "BrakeTmpLR" << "C" << 500.0 << Json{{"brake_temp_lr_en", "1"}}
                                                    << "brake LR" << true << "500 C" << overview_heat(0.5) << 0;
        QTest::newRow("brake off although the lap has it") << "BrakeTmpLR" << "C" << 900.0 << none << "brake LR" << false << ""
                                                           << grey << 0;
        QTest::newRow("pressure, a whole number") << "TirePressLF" << "psi" << 27.6 << none << "pressure LF" << true << "28"
                                                  << grey << 0;
        QTest::newRow("pressure switched off") << "TirePressLF" << "psi" << 27.6 << Json{{"tire_press_lf_en", "0"}}
                                               << "pressure LF" << false << "" << grey << 0;
        QTest::newRow("fuel 50 of warn 30 alert 10 inverted") << "FuelLevel" << "%" << 50.0 << none << "fuel_level" << true
                                                              << "50 %" << green << 1;
        QTest::newRow("fuel 20: warned") << "FuelLevel" << "%" << 20.0 << none << "fuel_level" << true << "20 %" << yellow << 2;
        QTest::newRow("fuel 5: alert") << "FuelLevel" << "%" << 5.0 << none << "fuel_level" << true << "5 %" << red << 3;
        QTest::newRow("engine below warn") << "EngineTemp" << "F" << 200.0 << none << "engine_temp" << true << "200 F" << green
                                           << 1;
        QTest::newRow("engine at warn") << "EngineTemp" << "F" << 210.0 << none << "engine_temp" << true << "210 F" << yellow << 2;
        QTest::newRow("engine past alert") << "EngineTemp" << "F" << 236.0 << none << "engine_temp" << true << "236 F" << red << 3;
        QTest::newRow("oil pressure low: alert") << "OilPress" << "psi" << 4.0 << none << "oil_press" << true << "4 psi" << red
                                                 << 3;
        QTest::newRow("thresholds that do not parse stay green")
            << "OilTemp" << "F" << 400.0 << Json{{"oil_temp_thresholds", "{warn:"}} << "oil_temp" << true << "400 F" << green << 1;
        QTest::newRow("a sensor off by default stays grey") << "CoolantPres" << "psi" << 1.0 << none << "coolant_press" << false
                                                            << "" << grey << 0;
        QTest::newRow("a sensor reading another channel")
            << "WaterT" << "C" << 120.0 << Json{{"engine_temp_channel", "WaterT"}, {"engine_temp_thresholds", "{\"warn\":100, \"alert\":110}"}}
            << "engine_temp" << true << "120 C" << red << 3;
    }
    void element_colours() {
        QFETCH(QString, channel);
        QFETCH(QString, units);
        QFETCH(double, value);
        QFETCH(Json, prefs);
        QFETCH(QString, element);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(int, level);
        FakeClock clock;
        auto g = overview_with(clock, {{channel.toStdString(), overview_channel(channel.toStdString(), {value}, units.toStdString())}},
                               prefs);
        QCOMPARE(g->panels().size(), size_t(1));
        g->update_data_index(OVERVIEW_LAP, 0);
        OverviewElement* e = overview_element(g->panels()[0], element);
        QVERIFY(e);
        QCOMPARE(e->enabled(), enabled);
        QCOMPARE(e->value_text(), text);
        QCOMPARE(e->value_feed()->text(), text);
        QCOMPARE(e->color().rgba(), color.rgba());
        // The components drawn are those a QColor of the colour holds and gives back.
        float r = 0, gr = 0, b = 0, a = 0;
        e->color().getRgbF(&r, &gr, &b, &a);
        QVERIFY(e->color_rgba() == (Rgba{r, gr, b, a}));
        QCOMPARE(e->alert_level(), level);
    }

    // A new number is written over the old text in place: the units stay right when the digits
    // stay as many, grow or shrink, after a missing sample and after a binding with other units,
    // and a copy a reader holds keeps what it read.
    void value_texts_follow_the_digits() {
        struct Step {
            const char* units;  // bind with these first, unless null
            double value;
            const char* text;
        };
        const double gone = std::nan("");
        struct Case {
            OverviewElement::Kind kind;
            std::vector<Step> steps;
        };
        for (const Case& c : {Case{OverviewElement::Kind::Sensor,
                                   {{"C", 85, "85 C"}, {nullptr, 86, "86 C"}, {nullptr, 100, "100 C"}, {nullptr, 99, "99 C"},
                                    {nullptr, -5, "-5 C"}, {nullptr, gone, ""}, {nullptr, 12, "12 C"}, {"psi", 12, "12 psi"},
                                    {nullptr, 13, "13 psi"}, {"%", 7, "7 %"}}},
                              Case{OverviewElement::Kind::Pressure,
                                   {{"psi", 27.6, "28"}, {nullptr, 31, "31"}, {nullptr, 100.2, "100"}, {nullptr, 9, "9"}}}}) {
            OverviewElement e(c.kind, QStringLiteral("e"), nullptr);
            for (const Step& step : c.steps) {
                if (step.units) e.bind(true, QString::fromLatin1(step.units));
                const QString before = e.value_text();
                const QString held = before;  // shares the element's text
                e.set_value(step.value);
                QCOMPARE(e.value_text(), QString::fromLatin1(step.text));
                QCOMPARE(e.value_feed()->text(), QString::fromLatin1(step.text));
                QCOMPARE(held, before);
            }
        }
    }

    // An element emits its per-sample signals only once something connected to them: a look's
    // binding and a connection made after the panel bound both follow every sample.
    void late_receivers_follow_the_samples() {
        FakeClock clock;
        auto g = overview_with(clock, {{"TireTmpLF1", overview_channel("TireTmpLF1", {20, 140, 60}, "C")}});
        OverviewPanel* p = g->panels()[0];
        OverviewElement* zone = p->lf()->zones()[0];
        g->update_data_index(OVERVIEW_LAP, 0);
        QQmlEngine engine;
        QQmlComponent look(&engine);
        look.setData("import QtQml\nQtObject { property QtObject e; property string text: e.value_text;"
                     " property var color: e.color; property var label: e.label_color }",
                     QUrl());
        QVERIFY2(look.isReady(), qPrintable(look.errorString()));
        std::unique_ptr<QObject> bound(look.createWithInitialProperties({{"e", QVariant::fromValue<QObject*>(zone)}}));
        QVERIFY2(bound, qPrintable(look.errorString()));
        QSignalSpy texts(zone, &OverviewElement::value_textChanged);
        QSignalSpy tyre(p->lf(), &HeatmapCorner::zone_colorsChanged);
        for (long long i : {1, 2}) {
            g->update_data_index(OVERVIEW_LAP, i);
            QCOMPARE(bound->property("text").toString(), zone->value_text());
            QCOMPARE(bound->property("color").value<QColor>(), zone->color());
            QCOMPARE(bound->property("label").value<QColor>(), zone->label_color());
        }
        QCOMPARE(bound->property("text").toString(), QStringLiteral("60 C"));
        QCOMPARE(texts.count(), 2);
        QCOMPARE(tyre.count(), 2);
    }

    // The engine picture takes the highest level of its four sensors; with all four off it is
    // grey and neither glyph shows.
    void engine_takes_the_worst_of_its_sensors() {
        FakeClock clock;
        auto g = overview_with(clock, {{"EngineTemp", overview_channel("EngineTemp", {240, 200})},
                                       {"OilPress", overview_channel("OilPress", {40, 40})}});
        OverviewPanel* p = g->panels()[0];
        QVERIFY(p->upper_engine_glyph() && p->lower_engine_glyph());
        g->update_data_index(OVERVIEW_LAP, 0);
        QCOMPARE(p->engine_color().rgba(), overview_rgba(OverviewElement::LEVEL_COLORS[2]).rgba());
        g->update_data_index(OVERVIEW_LAP, 1);
        QCOMPARE(p->engine_color().rgba(), overview_rgba(OverviewElement::LEVEL_COLORS[0]).rgba());

        auto off = overview_with(clock, {{"EngineTemp", overview_channel("EngineTemp", {240})}},
                                 Json{{"engine_temp_en", "0"}, {"oil_temp_en", "0"}, {"oil_press_en", "0"}});
        off->update_data_index(OVERVIEW_LAP, 0);
        OverviewPanel* q = off->panels()[0];
        QCOMPARE(q->engine_color().rgba(), overview_rgba(OverviewElement::DISABLED_COLOR).rgba());
        QVERIFY(!q->upper_engine_glyph() && !q->lower_engine_glyph());
    }

    void zone_counts_data() {
        QTest::addColumn<QString>("zones");
        QTest::addColumn<int>("count");
        QTest::newRow("None: no zones, the tyre grey") << "None" << 0;
        QTest::newRow("one zone") << "1" << 1;
        QTest::newRow("four zones") << "4" << 4;
        QTest::newRow("not a number") << "four" << 0;
    }
    void zone_counts() {
        QFETCH(QString, zones);
        QFETCH(int, count);
        FakeClock clock;
        auto g = overview_with(clock, {{"TireTmpLF1", overview_channel("TireTmpLF1", {145})}},
                               Json{{"tire_zones_lf", zones.toStdString()}});
        HeatmapCorner* lf = g->panels()[0]->lf();
        QCOMPARE(lf->tire_zones(), count);
        TireHeatGauge tire;
        tire.set_corner(lf);
        g->update_data_index(OVERVIEW_LAP, 0);
        // The colours the heat-block layer draws, block by block from the tyre's outer edge.
        const auto drawn = [&tire] {
            std::vector<Rgba> rgba;
            tire.block_rgba(rgba);
            std::vector<QColor> out;
            for (const Rgba& c : rgba) out.push_back(overview_rgba(c));
            return out;
        };
        const std::vector<QColor> colors = drawn();
        QCOMPARE(int(colors.size()), std::max(1, count));
        if (count == 0) QCOMPARE(colors[0].rgba(), overview_rgba(HeatBlockItem::GREY).rgba());
        else {
            QCOMPARE(colors[0].rgba(), overview_heat(1.0).rgba());  // zone 0 bound and hot
            if (count > 1) QCOMPARE(colors[1].rgba(), overview_heat(0.0).rgba());  // zone 1 has no channel: blue
        }
        // On the left the tyre is drawn right to left: zone 0 towards the car.
        tire.setProperty("direction", "right-left");
        QCOMPARE(drawn().back().rgba(), (count == 0 ? overview_rgba(HeatBlockItem::GREY) : overview_heat(1.0)).rgba());
    }

    void channel_list_data() {
        QTest::addColumn<Json>("prefs");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("count");
        QStringList defaults{"EngineTemp", "OilTemp", "OilPress", "FuelLevel", "TirePressLF", "TirePressRF", "TirePressLR",
                             "TirePressRR", "TireTmpLF1"};
        QTest::newRow("defaults: 24 names") << Json::object() << defaults << 24;
        QStringList brake = defaults.mid(0, 8);
        brake << "BrakeTmpLF" << "TireTmpLF1";
        QTest::newRow("a brake goes after the pressures") << Json{{"brake_temp_lf_en", "1"}} << brake << 25;
        QTest::newRow("no zones on the right rear") << Json{{"tire_zones_rr", "None"}} << defaults << 20;
        QTest::newRow("heart rate after the fuel")
            << Json{{"heart_rate_en", "1"}} << QStringList{"EngineTemp", "OilTemp", "OilPress", "FuelLevel", "HeartRate"} << 25;
    }
    void channel_list() {
        QFETCH(Json, prefs);
        QFETCH(QStringList, first);
        QFETCH(int, count);
        const Json config{{"Settings", {{"overview", {{"overview_prefs", prefs}}}}}};
        QStringList got;
        for (const std::string& c : overview_channels(config)) got << QString::fromStdString(c);
        QCOMPARE(got.size(), count);
        QCOMPARE(got.mid(0, first.size()), first);
        // A stored list is what the tab derived: taken as it stands.
        Json stored = config;
        stored["Settings"]["channel"] = {"OilTemp"};
        QCOMPARE(overview_channels(stored), std::vector<std::string>{"OilTemp"});
    }

    void grid_data() {
        QTest::addColumn<int>("laps");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("one lap, landscape") << 1 << true << 1 << 1;
        QTest::newRow("two laps, landscape") << 2 << true << 1 << 2;
        QTest::newRow("three laps, portrait: one column") << 3 << false << 3 << 1;
        QTest::newRow("four laps") << 4 << true << 2 << 2;
        QTest::newRow("no lap") << 0 << false << 2 << 2;
    }
    void grid() {
        QFETCH(int, laps);
        QFETCH(bool, landscape);
        QFETCH(int, rows);
        QFETCH(int, columns);
        FakeClock clock;
        OverviewGauge g;
        g.setSize(landscape ? QSizeF(600, 300) : QSizeF(300, 600));
        GaugeResults results;
        for (int i = 0; i < laps; ++i) results.emplace_back("OilTemp", overview_channel("OilTemp", {220}, "F", SourceRef(i + 1, 12)));
        g.add_results({"OilTemp"}, results);
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCOMPARE(int(g.panels().size()), std::max(1, laps));
        QCOMPARE(g.rows(), rows);
        QCOMPARE(g.columns(), columns);
    }

    // The contexts take their values in the order bound; a channel without the sample stops the
    // pass there, so the ones after it keep their values.
    void a_short_channel_stops_the_pass() {
        FakeClock clock;
        auto g = overview_with(clock, {{"TireTmpLF1", overview_channel("TireTmpLF1", {50, 60})},
                                       {"OilTemp", overview_channel("OilTemp", {200, 240})},
                                       {"TirePressLF", overview_channel("TirePressLF", {27})}});
        g->update_data_index(OVERVIEW_LAP, 0);
        OverviewPanel* p = g->panels()[0];
        QCOMPARE(p->oil_temp()->value_text(), QString("200 "));
        g->update_data_index(OVERVIEW_LAP, 1);  // the pressure (bound before the oil) has no sample 1
        QCOMPARE(p->lf()->zones()[0]->value_text(), QString("60 "));
        QCOMPARE(p->oil_temp()->value_text(), QString("200 "));
        g->update_data_index(OVERVIEW_LAP, -1);
        g->update_data_index(SourceRef(9, 9), 0);  // a lap the gauge does not hold
        QCOMPARE(p->lf()->zones()[0]->value_text(), QString("60 "));
    }

    // A cursor that came before the refresh (a page coming into view hands the playback's
    // index over with the data), and one moved while panels are rebuilt: the panels the refresh
    // builds show the values at the dashboard's cursor of their lap at once.
    void rebuilt_panels_show_the_last_cursor() {
        FakeClock clock;
        velmor::testing::TestLapCursors cursors;
        auto g = std::make_unique<OverviewGauge>();
        GaugeContext context;
        context.cursors = &cursors;
        g->set_context(context);
        const auto move = [&](const SourceRef& lap, long long index) {
            cursors.move(lap, index);
            g->update_data_index(lap, index);
        };
        g->setSize({400, 300});
        g->set_gauge_config(make_gauge_config());
        g->add_results({"OilTemp"}, {{"OilTemp", overview_channel("OilTemp", {200, 240, 260})}});
        move(OVERVIEW_LAP, 1);
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCOMPARE(g->panels().size(), size_t(1));
        QCOMPARE(g->panels()[0]->oil_temp()->value_text(), QString("240 "));
        // A second lap's data rebuilds both panels; each shows its own lap's cursor.
        const SourceRef other(4, 12);
        g->add_results({"OilTemp"}, {{"OilTemp", overview_channel("OilTemp", {100, 110, 120}, "", other)}});
        move(other, 2);
        move(OVERVIEW_LAP, 0);
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCOMPARE(g->panels().size(), size_t(2));
        QCOMPARE(g->panels()[0]->oil_temp()->value_text(), QString("200 "));
        QCOMPARE(g->panels()[1]->oil_temp()->value_text(), QString("120 "));
    }

    // A lap removed leaves the car alone, with every sensor grey.
    void removing_the_last_lap_leaves_a_grey_car() {
        FakeClock clock;
        auto g = overview_with(clock, {{"OilTemp", overview_channel("OilTemp", {200})}});
        QVERIFY(g->panels()[0]->oil_temp()->enabled());
        g->remove_channel("OilTemp", OVERVIEW_LAP);
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCOMPARE(g->panels().size(), size_t(1));
        QVERIFY(!g->panels()[0]->oil_temp()->enabled());
        QVERIFY(g->panels()[0]->data_ctxs().empty());
    }
};

VELMOR_TEST_MAIN(TestOverviewGauge)
#include "tst_overview_gauge.moc"
