// Pictures of the overview gauge (one lap in a landscape cell with values through the alert
// levels, three laps stacked in a portrait cell and side by side in a landscape one, no lap) and of the thermal image gauge (two
// laps, one missing channels), written to VELMOR_SHOTS_DIR:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_vehicle_gauge_shots
#include "core/channels.h"
#include "gauges/gauges_plugins.h"
#include "gauges/overview/overview_prefs.h"

#include "gauge_shots_kit.h"
#include "support/channel_maker.h"
#include "support/test_main.h"
#include <cmath>

using namespace velmor;
using namespace velmor::gauges;

namespace {

// Builds a channel holding a single sample, so index 0 is its one valid cursor position; the car
// label carries the lap number, giving each lap of a gauge its own.
ChannelDataPtr vehicle_shots_channel(const std::string& name, const SourceRef& lap, double value) {
    // The order of the tests matters: a TirePress name also begins with "Tire", so psi has to be
    // chosen before the shorter prefix gives C. Names that match nothing fall through to F.
    const std::string units = name.rfind("TirePress", 0) == 0 ? "psi" : name == "FuelLevel" ? "%" : name == "HeartRate" ? "bpm"
               : name.rfind("OilPress", 0) == 0 || name == "CoolantPres" ? "psi" : name.rfind("Tire", 0) == 0 || name.rfind("Brake", 0) == 0 ? "C" : "F";
    return velmor::testing::test_channel(name, lap, {value}, {.units = units, .car = "Car " + lap.lap});
}

// A value for each overview channel, through the colours: lap k a little hotter.
double vehicle_shots_value(const std::string& name, int k) {
    // The last character is read as a digit and spreads the tires and zones apart: a name ending
    // in 3 on lap k = 1 gives 60 + 36 + 15 = 111.
    if (name.rfind("TireTmp", 0) == 0) return 60 + 12 * (name.back() - '0') + 15 * k;
    if (name.rfind("TirePress", 0) == 0) return 27.4 + k;
    if (name.rfind("BrakeTmp", 0) == 0) return 300 + 200 * k;
    if (name == "EngineTemp") return 200 + 12 * k;
    if (name == "OilTemp") return 225 + 10 * k;
    // Oil pressure and fuel fall as k grows, unlike the other channels: 40, 24, 8 here and 55, 35,
    // 15 for fuel.
    if (name == "OilPress") return 40 - 16 * k;
    if (name == "FuelLevel") return 55 - 20 * k;
    if (name == "HeartRate") return 95 + 15 * k;
    return 180 + 30 * k;
}

// A sheet whose gauges are fed the overview's channels, lap by lap.
struct VehicleShots : velmor::testing::GaugeShotSheet {
    // Adds one batch of results per lap, numbered from 1 in session 5, then lets the gauge
    // refresh, and last puts each lap's cursor on its sample.
    void feed(BaseGauge* g, const std::vector<std::string>& names, int laps) {
        for (int k = 0; k < laps; ++k) {
            const SourceRef lap(k + 1, 5);
            GaugeResults results;
            for (const std::string& n : names) results.emplace_back(n, vehicle_shots_channel(n, lap, vehicle_shots_value(n, k)));
            g->add_results(names, results);
        }
        // Moving the sheet's clock by the refresh delay, then running the event loop, lets the
        // pending refresh happen without a real wait.
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCoreApplication::processEvents();
        for (int k = 0; k < laps; ++k) g->update_data_index(SourceRef(k + 1, 5), 0);
    }
};

}  // namespace

class TestVehicleGaugeShots : public QObject {
    Q_OBJECT
private slots:
    // Qt runs this before each test function, and a skip here skips that function, so an ordinary
    // run without the variable writes no pictures.
    void init() {
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }

    void overview_sheet() {
        VehicleShots s;
        QVERIFY(s.w->get());
        const Json prefs{{"brake_temp_lf_en", "1"}, {"brake_temp_rf_en", "1"}, {"brake_temp_lr_en", "1"}, {"brake_temp_rr_en", "1"},
                         {"heart_rate_en", "1"}, {"trans_temp_en", "1"}, {"diff_temp_en", "1"}, {"tire_zones_rr", "1"}};
        // The same config builds the gauge and picks the names from overview_channels, so the
        // channels fed match the options switched on.
        const Json config{{"Gauge Type", {{"gauge", "Overview"}}}, {"Settings", {{"overview", {{"overview_prefs", prefs}}}}}};
        BaseGauge* one = s.add("Overview", config, QRectF(10, 10, 560, 300));
        QVERIFY(one);
        s.feed(one, overview_channels(config), 1);
        BaseGauge* three = s.add("Overview", config, QRectF(580, 10, 690, 740));
        QVERIFY(three);
        s.feed(three, overview_channels(config), 3);
        // Three laps side by side in a landscape cell, as on the vehicle page.
        BaseGauge* side = s.add("Overview", config, QRectF(10, 320, 560, 330));
        QVERIFY(side);
        s.feed(side, overview_channels(config), 3);
        // Never fed and given no settings, this one stays in the state without laps.
        BaseGauge* none = s.add("Overview", {{"Gauge Type", {{"gauge", "Overview"}}}}, QRectF(10, 660, 300, 95));
        QVERIFY(none);
        QVERIFY(s.shoot("overview_gauges"));
    }

    void thermal_sheet() {
        VehicleShots s;
        QVERIFY(s.w->get());
        const Json prefs{{"thermalimage_prefix", "Therm"}, {"rows", "24"}, {"cols", "32"}, {"pixels_per_channel", "6"},
                         {"channel_overrides", "{\"min_value\": 20, \"max_value\": 100}"}, {"thermal_scale_enabled", "1"}};
        const Json config{{"Gauge Type", {{"gauge", "Thermal Image"}}}, {"Settings", {{"thermalimage", {{"thermalimage_prefs", prefs}}}}}};
        BaseGauge* g = s.add("Thermal Image", config, QRectF(10, 10, 1260, 500));
        QVERIFY(g);
        std::vector<std::string> names;
        GaugeResults hot, partial;
        // 24 rows of 32 pixels are 768, and at six per channel that takes 128 channels. This bound
        // and the literal 6 and 32 below must change together with the prefs.
        for (int k = 1; k <= 128; ++k) {
            const std::string n = "Therm" + std::to_string(k);
            names.push_back(n);
            double packed = 0, scale = 1;
            // Six pixels go into one number as base 256 digits, the first lowest. That needs 48
            // bits, which a double holds exactly.
            for (int o = 0; o < 6; ++o, scale *= 256) {
                // Pixels run row by row and a channel may cross a row's end: channel 6 holds
                // pixels 30 to 35, the last two of row 0 and the first four of row 1.
                const int p = (k - 1) * 6 + o, col = p % 32, row = p / 32;
                // A hot spot of 100 at column 16, row 12 fades towards 20 at the corners, matching
                // the min and max in the prefs. The peak is pixel 400, the fifth in channel 67.
                const double r = 20 + 80 * std::exp(-(std::pow(col - 16, 2) + std::pow(row - 12, 2)) / 60.0);
                // Rounding down keeps each pixel a whole number below 256, so it cannot spill into
                // its neighbour's digit.
                packed += std::floor(r) * scale;
            }
            const auto d = velmor::testing::test_channel(n, SourceRef(3, 5), {packed}, {.car = "Car 7"});
            hot.emplace_back(n, d);
            // The second lap stops after 600 pixels: rows 0 to 17 and the first 24 columns of row
            // 18 have data, the rest has none.
            if (k <= 100) {
                // A copy is relabelled because the hot lap shares the original, which must keep
                // lap 3 as its source.
                auto e = std::make_shared<ChannelData>(*d);
                e->source = SourceRef(4, 5);
                partial.emplace_back(n, e);
            }
        }
        g->add_results(names, hot);
        // The full list of 128 names is passed although just 100 results come with it.
        g->add_results(names, partial);
        s.clock.advance(BaseGauge::REFRESH_DELAY);
        QCoreApplication::processEvents();
        g->update_data_index(SourceRef(3, 5), 0);
        g->update_data_index(SourceRef(4, 5), 0);
        QVERIFY(s.shoot("thermal_image_gauge"));
    }
};

VELMOR_TEST_MAIN(TestVehicleGaugeShots)
#include "tst_vehicle_gauge_shots.moc"
