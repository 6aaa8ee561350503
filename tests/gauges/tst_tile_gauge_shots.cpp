// Pictures of the digital and linear gauges (1 to 4 laps with a live lap, legacy and styled,
// alert colours on, vertical bars) and of the three read-outs, written to VELMOR_SHOTS_DIR:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_tile_gauge_shots
#include "core/channels.h"
#include "gauges/digital/digital_style.h"
#include "gauges/gauges_plugins.h"
#include "gauges/linear/linear_style.h"

#include "gauge_shots_kit.h"
#include "support/channel_maker.h"
#include "support/test_main.h"
#include <cmath>

using namespace velmor;
using namespace velmor::gauges;

namespace {

// Builds one lap's channel for a picture. The unit is "bar" for Oil and "%" for any other name,
// and the car label is taken from the lap's own number, so laps can be told apart in the picture.
ChannelDataPtr shots_channel(const std::string& name, const SourceRef& lap, std::vector<double> values, double min,
                             double max, int precision = 1) {
    return velmor::testing::test_channel(
        name, lap, std::move(values),
        {.units = name == "Oil" ? "bar" : "%", .min = min, .max = max, .precision = precision, .car = "Car " + lap.lap});
}

// The laps of a gauge with n laps: the live lap first, then recorded ones.
std::vector<SourceRef> shots_laps(int n) {
    // The live lap is there even for n of 1 or less. With n = 4 the list is the live lap, then
    // recorded laps 11, 12 and 13.
    std::vector<SourceRef> out{SourceRef::live(1)};
    for (int k = 1; k < n; ++k) out.emplace_back(k + 10, 1);
    return out;
}

// A sheet whose gauges show the oil pressure's alert colour where asked.
struct ShotsSheet : velmor::testing::GaugeShotSheet {
    // One state shared by the gauges added with alert set. They get a pointer to this member, not
    // a copy of their own.
    DashboardState alerting;

    ShotsSheet() { alerting.set_channel_color("Oil", std::make_shared<ColorAlertAction>(Rgba{0.95, 0.2, 0.15, 1})); }

    // Hides the base sheet's add, so callers choose with a flag instead of a state. Without the
    // flag the gauge is given a null state.
    BaseGauge* add(const std::string& type, const Json& config, QRectF where, bool alert = false) {
        return GaugeShotSheet::add(type, config, where, alert ? &alerting : nullptr);
    }
    // One channel over laps, each at a value of its own.
    void feed(BaseGauge* g, const std::string& channel, int laps, double min, double max) {
        const auto refs = shots_laps(laps);
        for (size_t k = 0; k < refs.size(); ++k) {
            // Spreads the laps over the range so that their readings differ: over 0 to 10 four
            // laps read 3.0, 4.7, 6.4 and 8.1. A fifth lap would sit at 98% of the range, a sixth
            // would pass max.
            const double v = min + (max - min) * (0.3 + 0.17 * double(k));
            const auto d = shots_channel(channel, refs[k], {v}, min, max);
            g->add_results({channel}, {{channel, d}});
            // The channel holds a single sample, so 0 is the one index the cursor can take.
            g->update_data_index(d->source, 0);
        }
    }
};

}  // namespace

// Each slot builds its own sheet, feeds its gauges and saves one picture under a name of its own.
// The checks cover the creation of the gauges and the shot; no pixels are compared here, so the
// pictures are to be looked at.
class TestTileGaugeShots : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, so a skip here keeps that function's body from
    // running and an ordinary test run makes no pictures.
    void init() {
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }

    void digital_sheet() {
        ShotsSheet s;
        QVERIFY(s.w->get());
        DigitalStyle outlined;
        outlined.show_outline = true;
        outlined.background_color = {0.93, 0.93, 0.93, 1};
        outlined.channel_unit_position = "top";
        for (int row = 0; row < 2; ++row)
            for (int laps = 1; laps <= 4; ++laps) {
                Json config{{"Gauge Type", {{"gauge", "Digital"}}}, {"Channel", {{"channel", "Oil"}}}};
                // Only the top row gets stored visual settings. The bottom row has no "Settings"
                // at all, which gives the legacy look for the same lap counts.
                if (row == 0) config["Settings"] = {{"visual_settings", (laps == 3 ? outlined : DigitalStyle{}).to_stored_json()}};
                // Columns start at x = 20, 335, 650 and 965, leaving 15 between gauges 300 wide.
                const QRectF where(20 + (laps - 1) * 315, 20 + row * 370, 300, 340);
                BaseGauge* g = s.add("Digital", config, where, laps == 2);
                QVERIFY(g);
                s.feed(g, "Oil", laps, 0, 10);
            }
        QVERIFY(s.shoot("digital_gauges"));
    }

    void linear_sheet() {
        ShotsSheet s;
        QVERIFY(s.w->get());
        LinearStyle dark;
        dark.background_color = {0.15, 0.17, 0.2, 1};
        dark.major_ticks_value_interval = 25;
        // A copy of dark as it stands here, as is reversed below: a setting added to dark after
        // these copies would not reach them.
        LinearStyle vertical = dark;
        vertical.orientation = "vertical";
        vertical.movement_direction = "bottom-to-top";
        vertical.gauge_grouping_layout = {1, 4};
        LinearStyle reversed = dark;
        reversed.movement_direction = "right-to-left";
        reversed.sweep_line_properties.width = 0.1;
        for (int laps = 1; laps <= 4; ++laps) {
            Json styled{{"Gauge Type", {{"gauge", "Bargraph"}}},
                        {"Settings", {{"visual_settings", (laps == 3 ? reversed : dark).to_stored_json()}}}};
            BaseGauge* g = s.add("Bargraph", styled, QRectF(20 + (laps - 1) * 315, 20, 300, 220), laps == 4);
            QVERIFY(g);
            // The range goes below zero, so the styled bars are drawn with zero inside the scale.
            // The four laps read -5, 20.5, 46 and 71.5.
            s.feed(g, "Throttle", laps, -50, 100);
            BaseGauge* legacy = s.add("Bargraph", {{"Gauge Type", {{"gauge", "Bargraph"}}}},
                                      QRectF(20 + (laps - 1) * 315, 260, 300, 200));
            QVERIFY(legacy);
            s.feed(legacy, "Throttle", laps, 0, 100);
        }
        // The vertical bars go under the legacy row, which ends at y = 460. The three-lap gauge is
        // twice as wide as the single one.
        for (int laps : {1, 3}) {
            Json config{{"Gauge Type", {{"gauge", "Bargraph"}}}, {"Settings", {{"visual_settings", vertical.to_stored_json()}}}};
            BaseGauge* g = s.add("Bargraph", config, QRectF(20 + (laps == 1 ? 0 : 330), 480, laps == 1 ? 300 : 600, 260));
            QVERIFY(g);
            s.feed(g, "Throttle", laps, 0, 100);
        }
        QVERIFY(s.shoot("linear_gauges"));
    }

    void readouts_sheet() {
        ShotsSheet s;
        QVERIFY(s.w->get());
        const std::vector<std::string> lap_names{"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"};
        const auto lap_results = [&](const SourceRef& lap, double predicted) {
            GaugeResults r;
            // Matched to lap_names by position. A name added there needs a value here at the same
            // place, or the loop reads past the array.
            const double values[] = {0.52, predicted, 1.61, 0, 3};
            for (size_t i = 0; i < lap_names.size(); ++i) r.emplace_back(lap_names[i], shots_channel(lap_names[i], lap, {values[i]}, 0, 10));
            return r;
        };
        const std::vector<SourceRef> laps{SourceRef(12, 1), SourceRef(13, 1)};
        BaseGauge* one = s.add("Lap Time", {}, QRectF(20, 20, 300, 200));
        BaseGauge* two = s.add("Lap Time", {}, QRectF(340, 20, 300, 260));
        BaseGauge* delta = s.add("Time Delta", {}, QRectF(660, 20, 300, 200));
        // Gets no results and no cursor below, so the picture also holds a time delta without
        // data.
        BaseGauge* empty_delta = s.add("Time Delta", {}, QRectF(980, 20, 280, 120));
        BaseGauge* raw = s.add("Raw Channels", {}, QRectF(20, 320, 860, 300));
        QVERIFY(one && two && delta && empty_delta && raw);
        one->add_results(lap_names, lap_results(laps[0], 1.254));
        for (size_t k = 0; k < laps.size(); ++k) two->add_results(lap_names, lap_results(laps[k], k == 0 ? 1.254 : 0));
        const double deltas[] = {-0.4, 1.8};
        for (size_t k = 0; k < laps.size(); ++k) {
            delta->add_results({"LapDelta"}, {{"LapDelta", shots_channel("LapDelta", laps[k], {deltas[k]}, -3, 3)}});
            std::vector<std::string> names{"Speed", "Throttle", "Oil", "Gear", "LapDelta"};
            // The second lap lacks LapDelta in both the names and the results, so the raw channel
            // gauge is shown with laps whose channel lists differ.
            if (k == 1) names.pop_back();
            GaugeResults r;
            for (const std::string& n : names) r.emplace_back(n, shots_channel(n, laps[k], {k == 0 ? 123.456 : 42.0}, 0, 300, 2));
            raw->add_results(names, r);
        }
        s.clock.advance(0.3);  // the refreshes
        s.clock.advance(0.3);  // the raw channel tiles
        // The cursor is sent after both clock steps, once the refreshes have had their time.
        for (BaseGauge* g : {one, two, delta, raw})
            for (const SourceRef& lap : laps) g->update_data_index(lap, 0);
        s.clock.advance(6);  // past the first reading's flash
        // The same readings are sent again after the six seconds, so the lap time gauges are
        // pictured in their settled look.
        for (BaseGauge* g : {one, two})
            for (const SourceRef& lap : laps) g->update_data_index(lap, 0);
        QVERIFY(s.shoot("readout_gauges"));
    }
};

VELMOR_TEST_MAIN(TestTileGaugeShots)
#include "tst_tile_gauge_shots.moc"
