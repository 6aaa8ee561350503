// The charts' arithmetic: the ticks of an axis, the x texts, a series built from a lap's channel
// data (decreasing x, a channel sampled slower, missing and non-numeric samples), the cursor's
// lookup, the x window under the wheel, a pinch and a pan, the value box beside the cursor, and
// where a graph's titles and tick labels stand and the plot area they leave.
#include "gauges/charts/chart_math.h"
#include "gauges/charts/graph_labels.h"
#include "gauges/charts/line_chart_gauge.h"

#include "support/channel_maker.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <cmath>
#include <limits>

using namespace velmor;
using namespace velmor::gauges;

namespace {

using Doubles = std::vector<double>;

ChannelDataPtr cm_data(Doubles values) {
    return velmor::testing::test_channel("", SourceRef(), std::move(values));
}

// NaN compares equal to NaN here.
bool cm_same(const Doubles& a, const Doubles& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])) || std::abs(a[i] - b[i]) < 1e-9)) return false;
    return true;
}

QString cm_text(const Doubles& v) {
    QStringList out;
    for (const double x : v) out << QString::number(x);
    return out.join(',');
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<long long>)

class TestChartMath : public QObject {
    Q_OBJECT
private slots:
    void ticks_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<Doubles>("majors");
        QTest::addColumn<int>("count");
        // Ticks start at the window's lower bound, not at multiples of the step.
        QTest::newRow("from the window's start") << 0.3 << 1.9 << 0.5 << 0 << Doubles{0.3, 0.8, 1.3, 1.8} << 4;
        QTest::newRow("ten y lines and the top") << 0.0 << 100.0 << 10.0 << 0
                                                 << Doubles{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100} << 11;
        QTest::newRow("the window's end on a step") << 0.0 << 1.5 << 0.5 << 0 << Doubles{0, 0.5, 1.0, 1.5} << 4;
        QTest::newRow("minor divisions") << 0.0 << 1.0 << 0.5 << 5 << Doubles{0, 0.5, 1.0} << 11;
        // In minutes a spacing of 10000 leaves one line, at the window's left edge.
        QTest::newRow("the time axis' one line") << 0.0 << 1.8 << 10000.0 << 0 << Doubles{0} << 1;
        QTest::newRow("no spacing") << 0.0 << 1.0 << 0.0 << 0 << Doubles{} << 0;
        QTest::newRow("an empty window") << 2.0 << 2.0 << 0.5 << 0 << Doubles{} << 0;
        QTest::newRow("a reversed window") << 2.0 << 1.0 << 0.5 << 0 << Doubles{} << 0;
    }
    void ticks() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, major);
        QFETCH(int, minor);
        QFETCH(Doubles, majors);
        QFETCH(int, count);
        const auto t = linear_ticks(lo, hi, major, minor);
        QCOMPARE(int(t.size()), count);
        Doubles got;
        for (const AxisTick& k : t)
            if (k.major) got.push_back(k.value);
        QVERIFY2(cm_same(got, majors), qPrintable(cm_text(got)));
    }

    void x_texts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes as a lap time") << int(LineChartMode::TIME) << 1.5 << "1:30.00";
        QTest::newRow("kilometres, two decimals") << int(LineChartMode::DISTANCE) << 1.626 << "1.63";
        QTest::newRow("no mode") << 0 << 1.0 << "---";
    }
    void x_texts() {
        QFETCH(int, mode);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(format_value(LineChartMode(mode), value)), text);
    }

    // Channel sample k pairs with x sample floor(k * |x| / |y|); x never decreases in the
    // series, and every kept point keeps its own x and sample index.
    void series_build_data() {
        QTest::addColumn<Doubles>("x");
        QTest::addColumn<Doubles>("y");
        QTest::addColumn<Doubles>("xs");
        QTest::addColumn<Doubles>("ys");
        QTest::addColumn<std::vector<long long>>("index");
        QTest::addColumn<bool>("plain");
        const double nan = NAN, inf = INFINITY;
        QTest::newRow("as they stand") << Doubles{0, 0.1, 0.2} << Doubles{1, 2, 3} << Doubles{0, 0.1, 0.2} << Doubles{1, 2, 3}
                                       << std::vector<long long>{0, 1, 2} << true;
        // The sample taken when time went back is left out; the rest keep their own time.
        QTest::newRow("time going back") << Doubles{0.0, 0.1, 0.2, 0.15, 0.3} << Doubles{1, 2, 3, 4, 5}
                                         << Doubles{0.0, 0.1, 0.2, 0.3} << Doubles{1, 2, 3, 5}
                                         << std::vector<long long>{0, 1, 2, 4} << false;
        QTest::newRow("a channel at half the rate") << Doubles{0, 1, 2, 3, 4, 5} << Doubles{10, 20, 30} << Doubles{0, 2, 4}
                                                    << Doubles{10, 20, 30} << std::vector<long long>{0, 1, 2} << false;
        QTest::newRow("a channel at twice the rate") << Doubles{0, 1} << Doubles{10, 11, 20, 21} << Doubles{0, 0, 1, 1}
                                                     << Doubles{10, 11, 20, 21} << std::vector<long long>{0, 1, 2, 3} << false;
        // A missing sample is a gap in the line, and the line goes on after it.
        QTest::newRow("a missing value") << Doubles{0, 1, 2, 3} << Doubles{1, nan, 3, 4} << Doubles{0, 1, 2, 3}
                                         << Doubles{1, nan, 3, 4} << std::vector<long long>{0, 1, 2, 3} << true;
        QTest::newRow("a value that is no number") << Doubles{0, 1, 2} << Doubles{1, inf, 3} << Doubles{0, 1, 2}
                                                   << Doubles{1, nan, 3} << std::vector<long long>{0, 1, 2} << false;
        QTest::newRow("a missing distance") << Doubles{0, nan, 2} << Doubles{1, 2, 3} << Doubles{0, 2} << Doubles{1, 3}
                                            << std::vector<long long>{0, 2} << false;
        QTest::newRow("no samples") << Doubles{0, 1} << Doubles{} << Doubles{} << Doubles{} << std::vector<long long>{} << false;
    }
    void series_build() {
        QFETCH(Doubles, x);
        QFETCH(Doubles, y);
        QFETCH(Doubles, xs);
        QFETCH(Doubles, ys);
        QFETCH(std::vector<long long>, index);
        QFETCH(bool, plain);
        const SampleBuffer<double> xb(x), yb(y);
        const BuiltSeries s = build_series(xb, yb);
        QVERIFY2(cm_same(s.x, xs), qPrintable(cm_text(s.x)));
        QVERIFY2(cm_same(s.y, ys), qPrintable(cm_text(s.y)));
        QCOMPARE(s.index, index);
        QCOMPARE(series_is_plain(xb, yb), plain && !y.empty());
        // The lap's own samples stay as they were.
        QVERIFY(cm_same(Doubles(xb.begin(), xb.end()), x));
    }

    // The cursor reports the first sample whose x lies beyond it: one exactly on a sample
    // reports the next; beyond the lap's end, none.
    void cursor_lookup_data() {
        QTest::addColumn<Doubles>("x");
        QTest::addColumn<double>("cursor");
        QTest::addColumn<long long>("index");  // -1: none
        const Doubles time{0.0, 0.1, 0.2, 0.3};
        QTest::newRow("between samples") << time << 0.15 << 2LL;
        QTest::newRow("on a sample") << time << 0.1 << 2LL;
        QTest::newRow("before the first") << time << -1.0 << 0LL;
        QTest::newRow("beyond the last") << time << 0.3 << -1LL;
        QTest::newRow("a pause: the last of equal times") << Doubles{0, 1, 1, 1, 2} << 0.5 << 3LL;
        QTest::newRow("time going back: the sample's own index") << Doubles{0.0, 0.1, 0.2, 0.15, 0.3} << 0.25 << 4LL;
        QTest::newRow("distance by index") << Doubles{0.0, 0.5, 1.0, 1.5} << 0.7 << 2LL;
    }
    void cursor_lookup() {
        QFETCH(Doubles, x);
        QFETCH(double, cursor);
        QFETCH(long long, index);
        LapAxis axis;
        axis.data = cm_data(x);
        axis.rebuild();
        const auto got = axis.sample_after(cursor);
        QCOMPARE(got.value_or(-1), index);
    }

    void meaningful_distance_data() {
        QTest::addColumn<Doubles>("distance");
        QTest::addColumn<Doubles>("elapsed");
        QTest::addColumn<bool>("meaningful");
        QTest::newRow("a lap") << Doubles{0, 1.2, 2.4} << Doubles{0, 0.5, 1.0} << true;
        QTest::newRow("standing still") << Doubles{0, 0, 0} << Doubles{0, 0.5, 1.0} << false;
        QTest::newRow("no time span") << Doubles{0, 1} << Doubles{1, 1} << false;
        QTest::newRow("no distance") << Doubles{} << Doubles{0, 1} << false;
    }
    void meaningful_distance() {
        QFETCH(Doubles, distance);
        QFETCH(Doubles, elapsed);
        QFETCH(bool, meaningful);
        const SampleBuffer<double> d(distance), t(elapsed);
        QCOMPARE(has_meaningful_distance(&d, &t), meaningful);
        QVERIFY(!has_meaningful_distance(nullptr, &t));
    }

    // The x window under the wheel (one notch), inside 0 .. max_x.
    void wheel_data() {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("f");
        QTest::addColumn<bool>("in");
        QTest::addColumn<double>("new_left");
        QTest::addColumn<double>("new_right");
        QTest::newRow("zoom in at a quarter") << 0.0 << 2.0 << 0.25 << true << 0.02 / 0.75 << 2.0 - 0.02 / 0.25;
        QTest::newRow("zoom out is cut to the extent") << 0.0 << 2.0 << 0.25 << false << 0.0 << 2.0;
        QTest::newRow("zoom out of a zoomed window") << 0.5 << 1.5 << 0.5 << false << 0.46 << 1.54;
        QTest::newRow("the left edge does nothing") << 0.0 << 2.0 << 0.0 << true << 0.0 << 2.0;
        QTest::newRow("the right edge does nothing") << 0.0 << 2.0 << 1.0 << true << 0.0 << 2.0;
        // Zooming into a window narrower than a notch keeps the narrowest window, never one
        // whose ends have crossed.
        QTest::newRow("never inverted") << 1.0 << 1.01 << 0.5 << true << 1.005 - 1e-4 << 1.005 + 1e-4;
    }
    void wheel() {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(double, f);
        QFETCH(bool, in);
        QFETCH(double, new_left);
        QFETCH(double, new_right);
        const XWindow w = wheel_zoom({left, right, 2.0}, f, in, 0.01);
        QVERIFY2(std::abs(w.left - new_left) < 1e-9 && std::abs(w.right - new_right) < 1e-9,
                 qPrintable(QString("%1 .. %2").arg(w.left, 0, 'g', 12).arg(w.right, 0, 'g', 12)));
        QCOMPARE(w.max_x, 2.0);
    }

    void pan_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("new_left");
        QTest::addColumn<double>("new_right");
        QTest::newRow("later data") << 0.25 << 0.75 << 1.75;
        QTest::newRow("earlier data") << -0.25 << 0.25 << 1.25;
        QTest::newRow("past the end: stays") << 0.6 << 0.5 << 1.5;
        QTest::newRow("before the start: stays") << -0.6 << 0.5 << 1.5;
    }
    void pan() {
        QFETCH(double, step);
        QFETCH(double, new_left);
        QFETCH(double, new_right);
        const XWindow w = pan_window({0.5, 1.5, 2.0}, step);
        QCOMPARE(w.left, new_left);
        QCOMPARE(w.right, new_right);
    }

    void pinch_data() {
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("new_left");
        QTest::addColumn<double>("new_right");
        // Spreading the fingers narrows the window: delta * width * max_x * scaling.
        QTest::newRow("spread at the centre") << 500.0 << 0.5 << 0.2 << 1.8;
        QTest::newRow("pinched: cut to the extent") << -1000.0 << 0.5 << 0.0 << 2.0;
        QTest::newRow("centred on the edge") << 1000.0 << 0.0 << 0.0 << 2.0;
    }
    void pinch() {
        QFETCH(double, delta);
        QFETCH(double, f);
        QFETCH(double, new_left);
        QFETCH(double, new_right);
        const XWindow w = pinch_zoom({0, 2.0, 2.0}, delta, 500, f, 1e-07 * 2);
        QVERIFY2(std::abs(w.left - new_left) < 1e-9 && std::abs(w.right - new_right) < 1e-9,
                 qPrintable(QString("%1 .. %2").arg(w.left).arg(w.right)));
    }

    // The box beside the cursor: right of it in the gauge's left half, left of it in the right
    // half; at the pointer's height, kept 5 dp inside the gauge; on a phone 60 dp above the
    // finger, or below it near the top.
    void value_box_data() {
        QTest::addColumn<double>("cursor_x");
        QTest::addColumn<double>("pointer_y");  // NaN: a move from the host
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("right");
        const double none = NAN;
        QTest::newRow("left half, at the pointer") << 100.0 << 150.0 << false << 105.0 << 110.0 << true;
        QTest::newRow("right half") << 300.0 << 150.0 << false << 215.0 << 110.0 << false;
        QTest::newRow("kept inside at the top") << 100.0 << 10.0 << false << 105.0 << 5.0 << true;
        QTest::newRow("kept inside at the bottom") << 100.0 << 199.0 << false << 105.0 << 155.0 << true;
        QTest::newRow("above the finger") << 100.0 << 150.0 << true << 105.0 << 50.0 << true;
        QTest::newRow("below a finger near the top") << 100.0 << 40.0 << true << 105.0 << 100.0 << true;
        QTest::newRow("from the host: the height kept") << 100.0 << none << false << 105.0 << 33.0 << true;
        QTest::newRow("at the right edge") << 395.0 << 150.0 << false << 310.0 << 110.0 << false;
    }
    void value_box() {
        QFETCH(double, cursor_x);
        QFETCH(double, pointer_y);
        QFETCH(bool, mobile);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, right);
        const std::optional<double> pointer = std::isnan(pointer_y) ? std::nullopt : std::optional<double>(pointer_y);
        const BoxPlacement p = place_value_box(400, 200, 80, 40, cursor_x, pointer, 33, mobile);
        QCOMPARE(p.x, x);
        QCOMPARE(p.y, y);
        QCOMPARE(p.right_side, right);
    }

    // The settings buttons' place: the host's at the top centre (50 x 50 of a 400 wide gauge:
    // from 175) and the dashboard's in the top right corner; a box of 80 x 40 crossing the top
    // from the centre to the right edge goes below them while it fits there.
    void value_box_clears_the_button_data() {
        QTest::addColumn<double>("cursor_x");
        QTest::addColumn<double>("pointer_y");
        QTest::addColumn<double>("gauge_height");
        QTest::addColumn<double>("y");
        QTest::newRow("crossing it at the top: below it") << 150.0 << 10.0 << 200.0 << 55.0;
        QTest::newRow("left of it: stays at the top") << 60.0 << 10.0 << 200.0 << 5.0;
        QTest::newRow("in the right corner: below it") << 390.0 << 10.0 << 200.0 << 55.0;
        QTest::newRow("crossing it, lower down: stays") << 150.0 << 120.0 << 200.0 << 80.0;
        QTest::newRow("no room below it: stays") << 150.0 << 10.0 << 90.0 << 5.0;
    }
    void value_box_clears_the_button() {
        QFETCH(double, cursor_x);
        QFETCH(double, pointer_y);
        QFETCH(double, gauge_height);
        QFETCH(double, y);
        const BoxPlacement p = place_value_box(400, gauge_height, 80, 40, cursor_x, pointer_y, 0, false, {50, 50});
        QCOMPARE(p.y, y);
    }

    // Beside the plot's tick labels (the plot from x 60 to 390 of a 400 wide gauge), a box of
    // 80 stays over the plot, where it fits there; a box wider than the plot keeps to the gauge.
    void value_box_stays_over_the_plot_data() {
        QTest::addColumn<double>("cursor_x");
        QTest::addColumn<double>("box_width");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("right");
        QTest::newRow("beside the cursor, room enough") << 300.0 << 80.0 << 215.0 << false;
        QTest::newRow("left of the cursor, past the labels: at the plot's left") << 210.0 << 160.0 << 60.0 << false;
        QTest::newRow("right of the cursor, past the plot: at its right") << 190.0 << 200.0 << 190.0 << true;
        QTest::newRow("wider than the plot: inside the gauge") << 300.0 << 350.0 << 0.0 << false;
    }
    void value_box_stays_over_the_plot() {
        QFETCH(double, cursor_x);
        QFETCH(double, box_width);
        QFETCH(double, x);
        QFETCH(bool, right);
        const BoxPlacement p = place_value_box(400, 200, box_width, 40, cursor_x, 150.0, 0, false, {}, {60, 390});
        QCOMPARE(p.x, x);
        QCOMPARE(p.right_side, right);
    }

    // Over a plot from y 20 to 160 of a 200 high gauge (the x labels and title below it, the
    // top y label beside its top), a box of 80 x 40 stays between its top and bottom wherever
    // the pointer or the host puts it; a box higher than the plot keeps to the gauge.
    void value_box_stays_between_the_labels_data() {
        QTest::addColumn<double>("pointer_y");  // NaN: a move from the host
        QTest::addColumn<double>("keep_top");
        QTest::addColumn<double>("box_height");
        QTest::addColumn<double>("y");
        const double host = std::nan("");
        QTest::newRow("pointer at the bottom: on the plot's bottom") << 195.0 << 0.0 << 40.0 << 120.0;
        QTest::newRow("pointer at the top: on the plot's top") << 2.0 << 0.0 << 40.0 << 20.0;
        QTest::newRow("pointer inside: where it points") << 100.0 << 0.0 << 40.0 << 60.0;
        QTest::newRow("host move from the gauge's top: on the plot's top") << host << 0.0 << 40.0 << 20.0;
        QTest::newRow("host move, kept inside") << host << 70.0 << 40.0 << 70.0;
        QTest::newRow("higher than the plot: the gauge's bottom") << 195.0 << 0.0 << 150.0 << 45.0;
    }
    void value_box_stays_between_the_labels() {
        QFETCH(double, pointer_y);
        QFETCH(double, keep_top);
        QFETCH(double, box_height);
        QFETCH(double, y);
        const std::optional<double> pointer = std::isnan(pointer_y) ? std::nullopt : std::optional<double>(pointer_y);
        const BoxPlacement p = place_value_box(400, 200, 80, box_height, 100, pointer, keep_top, false, {}, {60, 390, 20, 160});
        QCOMPARE(p.y, y);
    }

    // The box may take half the plot beside the cursor (less the gap to it), never below 100;
    // no limit before a plot is laid out.
    void value_box_max_width_data() {
        QTest::addColumn<double>("plot_width");
        QTest::addColumn<double>("max");
        QTest::newRow("desktop chart") << 1230.0 << 610.0;
        QTest::newRow("phone chart") << 350.0 << 170.0;
        QTest::newRow("small chart: 100") << 150.0 << 100.0;
        QTest::newRow("not laid out") << 0.0 << std::numeric_limits<double>::infinity();
    }
    void value_box_max_width() {
        QFETCH(double, plot_width);
        QFETCH(double, max);
        QCOMPARE(gauges::value_box_max_width(plot_width), max);
    }

    // A graph of 200 x 100 with a padding of 2 over x 0 .. 1 and y 0 .. 100; labels 10 high,
    // titles 12. Every label shown stands centred on its tick as the plot area maps it.
    void label_layout_data() {
        QTest::addColumn<Doubles>("x_ticks");
        QTest::addColumn<Doubles>("x_widths");
        QTest::addColumn<Doubles>("y_ticks");
        QTest::addColumn<Doubles>("y_widths");
        QTest::addColumn<double>("x_title");
        QTest::addColumn<double>("y_title");
        QTest::addColumn<Doubles>("area");
        QTest::addColumn<bool>("x_shown");
        QTest::addColumn<bool>("y_shown");
        const Doubles none;
        const Doubles half{0, 0.5, 1};
        QTest::newRow("nothing: inset by the padding") << none << none << none << none << 0.0 << 0.0
                                                       << Doubles{2, 2, 196, 96} << false << false;
        // The x title at the bottom takes 12 + 2, the y title's column at the left 12 + 2.
        QTest::newRow("titles") << none << none << none << none << 40.0 << 30.0 << Doubles{16, 2, 182, 82} << false
                                << false;
        // x labels over 2 + 5 .. 198 - 5 (half the first and the last label), their row 10 + 2 high.
        QTest::newRow("x labels") << half << Doubles{10, 20, 10} << none << none << 0.0 << 0.0
                                  << Doubles{7, 2, 186, 84} << true << false;
        QTest::newRow("x labels overlapping: none, no room taken")
            << half << Doubles{100, 100, 100} << none << none << 0.0 << 0.0 << Doubles{2, 2, 196, 96} << false << false;
        // y labels in a column of the widest (30) + 2, the plot's top and bottom half a label in.
        QTest::newRow("y labels") << none << none << Doubles{0, 50, 100} << Doubles{10, 20, 30} << 0.0 << 0.0
                                  << Doubles{34, 7, 164, 86} << false << true;
        Doubles tenths;
        for (int i = 0; i <= 10; ++i) tenths.push_back(i * 10);
        QTest::newRow("y labels overlapping") << none << none << tenths << Doubles(11, 10.0) << 0.0 << 0.0
                                              << Doubles{2, 2, 196, 96} << false << false;
        QTest::newRow("both axes") << half << Doubles{10, 20, 10} << Doubles{0, 50, 100} << Doubles{10, 20, 30}
                                   << 0.0 << 0.0 << Doubles{34, 7, 159, 79} << true << true;
        QTest::newRow("both axes and titles") << half << Doubles{10, 20, 10} << Doubles{0, 50, 100}
                                              << Doubles{10, 20, 30} << 40.0 << 30.0 << Doubles{48, 7, 145, 65}
                                              << true << true;
    }
    void label_layout() {
        QFETCH(Doubles, x_ticks);
        QFETCH(Doubles, x_widths);
        QFETCH(Doubles, y_ticks);
        QFETCH(Doubles, y_widths);
        QFETCH(double, x_title);
        QFETCH(double, y_title);
        QFETCH(Doubles, area);
        QFETCH(bool, x_shown);
        QFETCH(bool, y_shown);
        GraphLabelInput in;
        in.width = 200;
        in.height = 100;
        in.padding = 2;
        in.xmin = 0;
        in.xmax = 1;
        in.ymin = 0;
        in.ymax = 100;
        in.x_title = {x_title, 12};
        in.y_title = {y_title, 12};
        in.x_ticks = x_ticks;
        for (const double w : x_widths) in.x_labels.push_back({w, 10});
        in.y_ticks = y_ticks;
        for (const double w : y_widths) in.y_labels.push_back({w, 10});
        const GraphLabelLayout got = layout_graph_labels(in);
        const Doubles a{got.area.x, got.area.y, got.area.width, got.area.height};
        QVERIFY2(cm_same(a, area), qPrintable(cm_text(a)));
        QCOMPARE(got.x_labels_shown, x_shown);
        QCOMPARE(got.y_labels_shown, y_shown);
        if (x_shown)
            for (size_t i = 0; i < x_ticks.size(); ++i) {
                const LabelBox& b = got.x_labels[i];
                QCOMPARE(b.x + b.width / 2, got.area.x + x_ticks[i] * got.area.width);
                QCOMPARE(b.y, got.area.bottom() + 2);  // on the row under the plot
            }
        if (y_shown)
            for (size_t i = 0; i < y_ticks.size(); ++i) {
                const LabelBox& b = got.y_labels[i];
                QCOMPARE(b.y + b.height / 2, got.area.bottom() - y_ticks[i] / 100 * got.area.height);
                QCOMPARE(b.right(), got.area.x - 2);  // right-aligned beside the plot
            }
        if (x_title > 0) {
            QCOMPARE(got.x_title.x + x_title / 2, got.area.x + got.area.width / 2);
            QCOMPARE(got.x_title.bottom(), 98.0);
        }
        if (y_title > 0) {
            QCOMPARE(got.y_title.width, 12.0);  // turned: the text's height across
            QCOMPARE(got.y_title.y + y_title / 2, got.area.y + got.area.height / 2);
            QCOMPARE(got.y_title.x, 2.0);
        }
    }

    void tick_texts_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("%g") << "%g" << 0.5 << "0.5";
        QTest::newRow("%g drops the zeros") << "%g" << 2.0 << "2";
        QTest::newRow("two decimals") << "%.2f" << 1.25 << "1.25";
        QTest::newRow("with text and a percent sign") << "%g%% km" << 50.0 << "50% km";
        QTest::newRow("exponent and width") << "%8.1e" << 12345.0 << " 1.2e+04";
        QTest::newRow("a string conversion reads as %g") << "%s" << 0.25 << "0.25";
        QTest::newRow("two conversions read as %g") << "%g %g" << 0.25 << "0.25";
        QTest::newRow("an integer conversion reads as %g") << "%d" << 3.0 << "3";
        QTest::newRow("a width past any label reads as %g") << "%999999g" << 3.0 << "3";
        QTest::newRow("none reads as %g") << "" << 1.5 << "1.5";
    }
    void tick_texts() {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(format_tick(format.toStdString(), value)), text);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestChartMath)
#include "tst_chart_math.moc"
