// The analog dial: ticks, labels and the needle's reach for the scales that matter; the style
// dictionary read with its values checked; the legacy style by lap count; what add_results takes
// and refuses; cursor moves, alert colours and lap colours.
#include "core/channels.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/analog/analog_layout.h"
#include "gauges/analog/analog_style.h"
#include "gauges/framework/dashboard_state.h"

#include "gauge_test_kit.h"
#include "support/channel_maker.h"
#include "support/log_capture.h"
#include "support/look_faults.h"
#include "support/test_main.h"
#include <QByteArray>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LogCapture;

namespace {

// Checks the analog dial in two layers: the layout functions, called directly with numbers worked
// by hand, and whole AnalogGauge objects without a window, driven through the calls a host makes.
// The gauge tests set the configuration first, then add laps, then move cursors or alerts, and
// read the result back from the gauge's getters. Laps come from this helper as RPM channels of one
// car, whose min and max become the dial's scale whatever the samples are.
ChannelDataPtr analog_channel(const SourceRef& lap, std::vector<double> values, double min = 0, double max = 100) {
    return velmor::testing::test_channel("RPM", lap, std::move(values),
                                         {.units = "rpm", .min = min, .max = max, .car = "Car"});
}

// Keeps the label order, so one comparison checks texts, order and number. There can be fewer
// labels than ticks.
QStringList analog_label_texts(const AnalogTicks& t) {
    QStringList out;
    for (const auto& l : t.labels) out << QString::fromStdString(l.text);
    return out;
}

}  // namespace

// The class has no fields and each test builds its own gauge, colours and state, so no test relies
// on another having run.
class TestAnalogGauge : public QObject {
    Q_OBJECT
private slots:
    // The scale starts at angle 0, so the expected angle is (value - min) / (top - min) *
    // angle_end, held within the scale. The top is the last tick when ticks and labels are shown:
    // 50 on 0-100 gives 0.5 * 270 = 135.
    void scale_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("angle_end");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("angle");
        const QStringList tens{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
        QTest::newRow("0-100 by 10, past the top") << 0.0 << 100.0 << 10.0 << 270.0 << true << 11 << tens << 105.0 << 270.0;
        QTest::newRow("0-100 by 10, half way") << 0.0 << 100.0 << 10.0 << 270.0 << true << 11 << tens << 50.0 << 135.0;
        // Ticks fall at 0, 30, 60 and 90, and 90 sits at the full 270 degrees. A value of 95 lies
        // past that top and is held there.
        QTest::newRow("by 30 the top is the last label") << 0.0 << 100.0 << 30.0 << 270.0 << true << 4
                                                         << QStringList{"0", "30", "60", "90"} << 95.0 << 270.0;
        // Interval 1 over 0-1000 would stop at 20 ticks, pegging the needle at 19: the interval
        // widens instead, so the dial spans the channel.
        QTest::newRow("too many ticks widen the interval")
            << 0.0 << 1000.0 << 1.0 << 270.0 << true << 11
            << QStringList{"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"} << 1000.0 << 270.0;
        // 95 steps of 100 widen to 500: exactly 20 ticks, and the last one is the scale's end.
        QTest::newRow("0 to 9500 by 100: 20 ticks, 9500 at the end")
            << 0.0 << 9500.0 << 100.0 << 270.0 << true << 20
            << QStringList{"0",    "500",  "1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500",
                           "5000", "5500", "6000", "6500", "7000", "7500", "8000", "8500", "9000", "9500"}
            << 9500.0 << 270.0;
        // Steps of 3 would need 31 ticks, over the limit of 20. Steps of 6 need 16, and 45 is
        // still half way.
        QTest::newRow("widened to a multiple of the interval") << 0.0 << 90.0 << 3.0 << 270.0 << true << 16
                                                               << QStringList{"0", "6", "12", "18", "24", "30", "36", "42",
                                                                              "48", "54", "60", "66", "72", "78", "84", "90"}
                                                               << 45.0 << 135.0;
        // On a full circle the ticks for 0 and 100 share one place, so five ticks carry four
        // labels, while the needle still turns the whole 360 degrees.
        QTest::newRow("a 360 degree scale leaves the last tick unlabelled")
            << 0.0 << 100.0 << 25.0 << 360.0 << true << 5 << QStringList{"0", "25", "50", "75"} << 100.0 << 360.0;
        // The same numbers as the row by 30 above, but with nothing drawn the needle uses the
        // channel's max: 95 / 100 * 270 = 256.5 instead of 270.
        QTest::newRow("hidden ticks and labels: the top is max") << 0.0 << 100.0 << 30.0 << 270.0 << false << 4
                                                                 << QStringList{"0", "30", "60", "90"} << 95.0 << 256.5;
        // A range under 1 still reaches the end of the scale.
        QTest::newRow("a range of 0.5 spans the scale") << 0.0 << 0.5 << 0.1 << 270.0 << true << 6
                                                        << QStringList{"0", "0.1", "0.2", "0.3", "0.4", "0.5"} << 0.5 << 270.0;
        // The smallest scale here: a single gap, so its minor ticks number 4.
        QTest::newRow("one step gives two ticks") << 0.0 << 10.0 << 10.0 << 270.0 << true << 2 << QStringList{"0", "10"} << 5.0
                                                  << 135.0;
        // Unclamped, 0 on a scale from 20 would point to (0 - 20) / 100 * 270 = -54 degrees.
        QTest::newRow("below the minimum clamps") << 20.0 << 120.0 << 10.0 << 270.0 << true << 11
                                                  << QStringList{"20", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120"}
                                                  << 0.0 << 0.0;
    }
    void scale() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, interval);
        QFETCH(double, angle_end);
        QFETCH(bool, shown);
        QFETCH(int, ticks);
        QFETCH(QStringList, labels);
        QFETCH(double, value);
        QFETCH(double, angle);
        AnalogStyle s;
        // With the start at 0, a needle angle equals the degrees turned, as the table gives them.
        s.angle_start = 0;
        s.angle_end = angle_end;
        s.major_ticks_value_interval = interval;
        // Both switches move together: the table does not cover ticks shown without labels, or
        // labels without ticks.
        s.show_label_markers = s.show_major_ticks = shown;
        const AnalogScale scale{min, max, 1};
        const AnalogTicks t = analog_ticks(s, scale);
        QCOMPARE(t.count, ticks);
        QCOMPARE(int(t.major_angles.size()), ticks);
        QCOMPARE(analog_label_texts(t), labels);
        // Four minor ticks in each gap come from the style's default, which this test leaves
        // alone: 11 major ticks have 10 gaps and 40 minor ones. A new default count breaks this
        // line.
        QCOMPARE(t.minor_angles.size(), size_t((ticks - 1) * 4));
        // The ticks are passed in because a widened interval or a last tick below max changes the
        // needle's top. QCOMPARE's tolerance for doubles is relative and vanishes at 0, so the
        // clamped row must give exactly 0.
        QCOMPARE(analog_needle_angle(s, t, scale, value), angle);
    }

    // A whole number is written without decimals whatever the precision, while a fraction gets
    // exactly that many: 2.5 with precision 3 becomes 2.500. The multiplier divides first, so 5000
    // with 1000 reads 5.
    void label_text_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::newRow("20.0 is 20") << 20.0 << 1.0 << 1 << "20";
        QTest::newRow("2.5 with precision 1") << 2.5 << 1.0 << 1 << "2.5";
        QTest::newRow("a fraction takes the precision") << 2.5 << 1.0 << 3 << "2.500";
        QTest::newRow("divided by the multiplier") << 5000.0 << 1000.0 << 0 << "5";
        QTest::newRow("a multiplier of 1 divides nothing") << 5000.0 << 1.0 << 0 << "5000";
        QTest::newRow("negative") << -40.0 << 1.0 << 0 << "-40";
    }
    void label_text() {
        QFETCH(double, value);
        QFETCH(double, multiplier);
        QFETCH(int, precision);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(analog_label_text(value, multiplier, precision)), text);
    }

    // Each stored key is judged by itself, so a bad value costs that one setting and the rest of
    // the style is still read. Numbers out of range are brought to the nearest allowed one; values
    // of the wrong shape leave the default.
    void style_is_read_with_every_value_checked() {
        LogCapture log;
        const Json stored = {
            {"angle_start", -500},                 // out of range: brought to -360
            {"angle_end", -400},                   // before the start: 10 degrees past it
            {"minor_ticks_count", 1e9},            // the editor's most
            {"needle_size_pct", {0.2}},            // wrong length: default kept
            {"background_color", "red"},           // wrong kind: default kept
            {"channel_alert_element", "halo"},     // unknown: the default element
            {"show_needle", false},
            {"major_ticks_value_interval", -5},    // never 0 or below
            {"needle_encoded_image", QByteArray("abc").toBase64().toBase64().toStdString()},
            {"unknown_key", 1},
        };
        const AnalogStyle s = AnalogStyle::from_stored_json(stored);
        QCOMPARE(s.angle_start, -360.0);
        // Measured from the corrected start, not the stored one: -360 + 10 = -350.
        QCOMPARE(s.angle_end, -350.0);
        QCOMPARE(s.minor_ticks_count, 20);
        QCOMPARE(s.needle_size_pct, (Vec2{0.1, 0.514}));
        QCOMPARE(s.background_color, (Rgba{1, 1, 1, 1}));
        QCOMPARE(s.channel_alert_element, std::string("background"));
        QVERIFY(!s.show_needle);
        // Checks only that the interval is positive, which a division into ticks needs; the exact
        // replacement value is left open.
        QVERIFY(s.major_ticks_value_interval > 0);
        // Stored images are base64 of the base64 text; the gauge holds the single form.
        QCOMPARE(s.needle_encoded_image, QByteArray("abc").toBase64().toStdString());
        // The ten entries give just two such lines, so the other corrections above happen without
        // this message.
        QCOMPARE(LogCapture::matching("AnalogGauge: style key").size(), 2);

        const Json out = s.to_stored_json();
        // The written form is complete: ten keys went in and 38 come out, defaults included.
        // Adding or dropping a stored field changes this number.
        QCOMPARE(out.size(), size_t(38));
        // Alphabetically angle_end would come before angle_start, so this holds only while the
        // object keeps the order in which the keys were written.
        QCOMPARE(out.begin().key(), std::string("angle_start"));
        QCOMPARE(out["needle_encoded_image"], stored["needle_encoded_image"]);
        // The values written are already corrected, so reading them again must change nothing.
        // This also catches a field that is written but not read back.
        QCOMPARE(AnalogStyle::from_stored_json(out), s);
    }

    // The sweep width grows by 0.13 a lap up to 0.35: two laps give 0.26, and four would give 0.52
    // but stop at the limit. The value's size and place have just two forms, one for a single lap
    // and one for more.
    void legacy_style_follows_the_laps_data() {
        QTest::addColumn<int>("laps");
        QTest::addColumn<double>("value_size");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("sweep");
        QTest::newRow("one lap: large, centred") << 1 << 0.2 << 0.5 << 0.5 << 0.13;
        QTest::newRow("two laps: smaller, lower right") << 2 << 0.12 << 0.75 << 0.2 << 0.26;
        QTest::newRow("four laps: the sweep width stops at 0.35") << 4 << 0.12 << 0.75 << 0.2 << 0.35;
    }
    void legacy_style_follows_the_laps() {
        QFETCH(int, laps);
        QFETCH(double, value_size);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, sweep);
        // From 0 to 250 the interval comes out as 250, so a single step covers the whole range.
        // The angles from -180 to 90 make a sweep of 270 degrees.
        const AnalogStyle s = AnalogStyle::legacy(0, 250, laps);
        QCOMPARE(s.central_markers_font_size_pct[0], value_size);
        QCOMPARE(s.central_markers_offsets_pct[0], (Vec2{x, y}));
        QCOMPARE(s.sweep_line_properties.width, sweep);
        QCOMPARE(s.major_ticks_value_interval, 250.0);
        QCOMPARE(s.angle_start, -180.0);
        QCOMPARE(s.angle_end, 90.0);
        QVERIFY(!s.show_needle && s.show_sweep_line_drawing);
        QCOMPARE(s.channel_alert_element, std::string("sweep"));
    }

    // Without visual settings the gauge uses the legacy style, which depends on the number of
    // laps. It must therefore be rebuilt when a lap joins: the value's size drops from 0.2 to 0.12
    // and the sweep width becomes 0.26.
    void legacy_gauge_reapplies_on_a_second_lap() {
        AnalogGauge g;
        g.set_gauge_config(make_gauge_config({{"Channel", {{"channel", "RPM"}}}}));
        QVERIFY(g.legacy_mode());
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(1, 1), {1, 2, 3})}});
        QCOMPARE(g.style().central_markers_font_size_pct[0], 0.2);
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(2, 1), {4, 5})}});
        QCOMPARE(g.style().central_markers_font_size_pct[0], 0.12);
        QCOMPARE(g.style().sweep_line_properties.width, 0.26);
        // A gauge with a style of its own keeps it.
        AnalogGauge styled;
        // One stored key is enough to leave legacy mode. The legacy style would end at 90 and hide
        // the needle; here the end stays 200 and the needle keeps its default, shown.
        styled.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", {{"angle_end", 200}}}}}}));
        QVERIFY(!styled.legacy_mode());
        QCOMPARE(styled.style().angle_end, 200.0);
        QCOMPARE(styled.style().show_needle, true);
    }

    // The steps build on each other: the lap count after each one is the starting point of the
    // next, up to the limit of four and back down.
    void add_results_takes_and_skips() {
        AnalogGauge g;
        DashboardColorSequence colors;
        g.set_context({.color_sequence = &colors});
        g.set_gauge_config(make_gauge_config());
        // A recorded lap without samples changes nothing.
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(1, 1), {})}});
        QCOMPARE(g.laps_count(), 0);
        // The refused lap must not leave its channel name behind either.
        QVERIFY(g.channel_name().empty());
        // The live lap is taken before its first sample, at 0.
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef::live(1), {}, 0, 9000)}});
        QCOMPARE(g.laps_count(), 1);
        QCOMPARE(g.laps()[0].value, 0.0);
        // The name joins the lap's own text with the car from the channel's data.
        QCOMPARE(g.laps()[0].name, std::string("live : Car"));
        QCOMPARE(g.laps()[0].color, DashboardColorSequence::LIVE_DATA_COLOR);
        // The scale comes from the channel's declared bounds, as there is no sample yet to take it
        // from.
        QCOMPARE(g.scale().max, 9000.0);
        QCOMPARE(g.channel_unit(), std::string("rpm"));
        // The same lap again is the same lap.
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef::live(1), {3})}});
        QCOMPARE(g.laps_count(), 1);
        // Three recorded laps join the live one, which counts towards the four: 1 + 3 = 4.
        for (int k = 1; k <= 3; ++k) g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(k, 1), {double(k)})}});
        QCOMPARE(g.laps_count(), 4);
        LogCapture log;
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(9, 1), {9})}});
        QCOMPARE(g.laps_count(), 4);
        QCOMPARE(LogCapture::matching("AnalogGauge: Exceeded maximum number of needles.").size(), 1);
        g.remove_channel("RPM", SourceRef(2, 1));
        // Removing a lap from among the others takes out that one entry, and the live lap stays
        // counted.
        QCOMPARE(g.laps_count(), 3);
        g.remove_channel("RPM", SourceRef(7, 1));  // never shown: harmless
        QCOMPARE(g.laps_count(), 3);
    }

    // A fifth lap has no needle and, when the dial draws them, no sweep arc: both refusals
    // logged, from a lap's results or from a value set for it.
    void fifth_lap_is_refused_data() {
        QTest::addColumn<bool>("sweeps");
        QTest::addColumn<bool>("by_value");
        QTest::newRow("sweeps drawn, results") << true << false;
        QTest::newRow("sweeps drawn, a value") << true << true;
        QTest::newRow("no sweeps, results") << false << false;
    }
    // Both ways in, results and a value set directly, must meet the same limit. The set_lap path
    // involves no channel at all.
    void fifth_lap_is_refused() {
        QFETCH(bool, sweeps);
        QFETCH(bool, by_value);
        AnalogGauge g;
        DashboardColorSequence colors;
        g.set_context({.color_sequence = &colors});
        g.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", {{"show_sweep_line_drawing", sweeps}}}}}}));
        const auto add = [&](const SourceRef& lap) {
            if (by_value) g.set_lap(lap, 1.0, "Lap", {1, 1, 1, 1});
            else g.add_results({"RPM"}, {{"RPM", analog_channel(lap, {1})}});
        };
        for (int k = 1; k <= 4; ++k) add(SourceRef(k, 1));
        // Capturing begins once four laps are in, so the counts below belong to the fifth alone.
        LogCapture log;
        add(SourceRef(5, 1));
        QCOMPARE(g.laps_count(), 4);
        QCOMPARE(LogCapture::matching("AnalogGauge: Exceeded maximum number of needles.").size(), 1);
        QCOMPARE(LogCapture::matching("AnalogGauge: Exceeded maximum number of circular sweep_lines.").size(), sweeps ? 1 : 0);
    }

    void cursor_moves_and_alert_colours() {
        AnalogGauge g;
        DashboardColorSequence colors;
        DashboardState state;
        g.set_context({.dashboard_state = &state, .color_sequence = &colors});
        g.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", {{"channel_alert_element", "needle"}}}}}}));
        const SourceRef a(1, 1), b(2, 1);
        g.add_results({"RPM"}, {{"RPM", analog_channel(a, {10, 20, 30})}});
        // A colour sequence is set, yet a single lap does not take its colour from it.
        QCOMPARE(g.needle_color(0), g.style().needle_color);  // one lap: the style's colour
        g.add_results({"RPM"}, {{"RPM", analog_channel(b, {40, 50})}});
        // The index counts samples within the named lap, so each lap moves by itself: index 2 of a
        // is 30 and index 1 of b is 50. The laps are listed in the order they were added.
        g.update_data_index(a, 2);
        g.update_data_index(b, 1);
        QCOMPARE(g.laps()[0].value, 30.0);
        QCOMPARE(g.laps()[1].value, 50.0);
        g.update_data_index(b, 5);   // past the end: ignored
        // Held to the first sample, -1 would show 40, so a value still at 50 proves that it is
        // ignored. An index of 5 held to the last sample would look the same here.
        g.update_data_index(b, -1);
        QCOMPARE(g.laps()[1].value, 50.0);
        // Two laps: their own colours, until an alert colours both needles.
        QCOMPARE(g.needle_color(0), colors.get_color(a));
        QCOMPARE(g.needle_color(1), colors.get_color(b));
        auto alert = std::make_shared<ColorAlertAction>(Rgba{0, 0, 1, 1});
        // The alert is set for the channel's name, not for a lap, which is why both needles take
        // its colour.
        state.set_channel_color("RPM", alert);
        // The colours are read after a cursor move, both here and once the alert is cleared.
        g.update_data_index(a, 0);
        QCOMPARE(g.alert_color(), std::optional<Rgba>(Rgba{0, 0, 1, 1}));
        QCOMPARE(g.needle_color(0), (Rgba{0, 0, 1, 1}));
        QCOMPARE(g.needle_color(1), (Rgba{0, 0, 1, 1}));
        QCOMPARE(g.sweep_color(1), colors.get_color(b));  // the sweep is not the alert element
        // Cleared with the same shared action that was set, so the pointer is kept for this call.
        state.clear_channel_color("RPM", alert);
        g.update_data_index(a, 0);
        QVERIFY(!g.alert_color());
    }

    // The centre speaks only for no lap or one: with two laps it stays empty, as their values
    // stand in the laps' column. The switch hides a value.
    void central_texts_by_lap_count() {
        QCOMPARE(analog_central_text({}, true), std::string("No data"));
        QCOMPARE(analog_central_text({"12"}, true), std::string("12"));
        QCOMPARE(analog_central_text({"12"}, false), std::string());
        QCOMPARE(analog_central_text({"12", "13"}, true), std::string());
        AnalogGauge g;
        // The first of the two sizes is the F used below. The sizes in pixels scale with the
        // gauge, so its size is set before they are read.
        g.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", {{"central_markers_font_size_pct", {0.3, 0.1}}}}}}}));
        g.setSize({200, 200});
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(1, 1), {1})}});
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(2, 1), {1})}});
        QCOMPARE(g.value_line_height(), 0.55);
        // F = 0.3 * 200 = 60: values at F / 1.5, names at F / 2, whole numbers.
        QCOMPARE(g.value_px(), 60.0);
        QCOMPARE(g.lap_value_px(), 40.0);
        QCOMPARE(g.lap_name_px(), 30.0);
        // 60 / 1.75 is 34.28 and becomes 34, while 60 / 2.5 is exactly 24.
        g.add_results({"RPM"}, {{"RPM", analog_channel(SourceRef(3, 1), {1})}});
        // Three laps: F / 1.75 and F / 2.5, fractions dropped.
        QCOMPARE(g.lap_value_px(), 34.0);
        QCOMPARE(g.lap_name_px(), 24.0);
        QCOMPARE(g.value_line_height(), 0.4);
    }

    // The style's width is split evenly among the laps, and index 0 is the outermost arc. All
    // lengths are worked out on the diameter and halved at the end, since the result is a radius.
    void sweep_arcs_share_the_width() {
        SweepLineProperties p;
        p.width = 0.26;
        p.inset = 0;
        const AnalogSweepArc first = analog_sweep_arc(p, 0, 2, 200);
        const AnalogSweepArc second = analog_sweep_arc(p, 1, 2, 200);
        // w = 0.13 D = 26: half width 13, the first arc's outer edge on the rim.
        QCOMPARE(first.half_width, 13.0);
        QCOMPARE(first.radius + first.half_width, 100.0);
        // The second starts 2w + 5 dp further in.
        QCOMPARE(second.radius, (200 - 2 * 26 - 5 - 26) / 2.0);
        // Glow takes 10 more off the diameter for the second arc, moving its radius from 58.5 to
        // 53.5.
        p.glow = true;
        QCOMPARE(analog_sweep_arc(p, 1, 2, 200).radius, (200 - 2 * 26 - 5 - 10 - 26) / 2.0);
        QCOMPARE(analog_sweep_arc(p, 0, 1, 2).radius, 2.5);  // never under 5 across
    }

    // The laps' value column at its offset on a 200 dial centred at (100, 100): clear of the
    // dial, it keeps its place and size; over an arc, a tick label or the name it is drawn
    // smaller or moved to where it is clear; with no clear place, it covers as little as it can.
    void lap_column_keeps_off_the_dial_data() {
        // The offset's y counts from the bottom, so 0.2 is low on the dial, whereas the boxes are
        // in item coordinates with y downwards. The box at (150, 150) is therefore in the lower
        // right too.
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::addColumn<bool>("arcs");
        QTest::addColumn<bool>("moved");
        QTest::newRow("lower right, free") << QPointF(0.75, 0.2) << QList<QRectF>{} << true << false;
        QTest::newRow("over the arcs' start") << QPointF(0.6, 0.2) << QList<QRectF>{} << true << true;
        QTest::newRow("over a label") << QPointF(0.75, 0.2) << QList<QRectF>{{150, 150, 30, 20}} << false << true;
        QTest::newRow("under the name") << QPointF(0.75, 0.2) << QList<QRectF>{{100, 110, 60, 20}} << true << true;
    }
    // The place found is checked by its outcome, not against fixed coordinates, so the search may
    // change as long as the column stays inside, readable and clear.
    void lap_column_keeps_off_the_dial() {
        QFETCH(QPointF, offset);
        QFETCH(QList<QRectF>, boxes);
        QFETCH(bool, arcs);
        QFETCH(bool, moved);
        // The legacy dial of two laps: arcs from 6 o'clock clockwise to 3 o'clock.
        const AnalogStyle style = AnalogStyle::legacy(0, 100, 2);
        AnalogObstacles obstacles;
        if (arcs) obstacles.rings = analog_rings(style, 2, 200);
        obstacles.boxes.assign(boxes.begin(), boxes.end());
        const QSizeF column(60, 60);
        // Placed without obstacles, this is the reference: a column counts as moved when either
        // its position or its scale differs from it.
        const AnalogColumnPlace free = analog_lap_column_place(column, {200, 200}, {100, 100}, 200, offset, {});
        const AnalogColumnPlace p = analog_lap_column_place(column, {200, 200}, {100, 100}, 200, offset, obstacles);
        const QRectF at(p.at, column * p.scale);
        QCOMPARE(p.at != free.at || p.scale != free.scale, moved);
        QVERIFY(QRectF(0, 0, 200, 200).contains(at));
        // Half size is the least allowed, so the 60 by 60 column never goes below 30 by 30.
        QVERIFY2(p.scale >= 0.5, qPrintable(QString::number(p.scale)));
        // An overlap thinner than one pixel in either direction counts as touching, which leaves
        // room for rounding.
        for (const QRectF& b : boxes)
            QVERIFY2(b.intersected(at).width() < 1 || b.intersected(at).height() < 1, qPrintable(velmor::testing::look_rect_text(at)));
        // The corners and the centre stand for the whole column; points along its edges are not
        // tested.
        for (const AnalogRing& ring : obstacles.rings)
            for (QPointF corner : {at.topLeft(), at.topRight(), at.bottomLeft(), at.bottomRight(), at.center()}) {
                // Pulls each corner towards the centre by 1 / width of the distance, half a pixel
                // each way for a square column, so that a corner lying on a ring's edge is not
                // taken as inside it. The max keeps the divisor at 1 or more.
                corner += (at.center() - corner) / std::max(1.0, at.width()) * 1.0;
                const double r = std::hypot(corner.x() - 100, corner.y() - 100);
                // Gives degrees clockwise from 12 o'clock, the way the dial measures them: a point
                // 30 right of and 30 below the centre gives 135, which is in the free quarter.
                const double angle = std::atan2(corner.x() - 100, -(corner.y() - 100)) * 180 / M_PI;
                // The arcs run from -180 to 90: the quarter from 90 to 180 is free.
                QVERIFY2(r < ring.inner || r > ring.outer || angle >= 90 - 1e-6,
                         qPrintable(QString("(%1, %2)").arg(corner.x()).arg(corner.y())));
            }
        // Nowhere clear: the least covered place, inside the gauge.
        obstacles.boxes = {QRectF(0, 0, 200, 200).adjusted(20, 20, -20, -20)};
        // The box leaves a border of 20 around it, less than the 30 that a half-size column needs,
        // so every place overlaps something. A place inside the gauge must still come back.
        const AnalogColumnPlace crowded = analog_lap_column_place(column, {200, 200}, {100, 100}, 200, offset, obstacles);
        QVERIFY(QRectF(0, 0, 200, 200).contains(QRectF(crowded.at, column * crowded.scale)));
    }
};

VELMOR_TEST_MAIN(TestAnalogGauge)
#include "tst_analog_gauge.moc"
