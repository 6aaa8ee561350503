// The charts' graph: the grid at the ticks of both axes and none for an empty window, a series
// on its own y range, series removed from the middle (the nodes after it then draw their new
// series), and a cursor kept at its data x when the window moves.
#include "gauges/charts/graph.h"

#include "chart_test_kit.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <cmath>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::ChartFrames;

namespace {

uix::SeriesSamples cg_line(std::vector<double> x, std::vector<double> y) {
    uix::SeriesSamples s;
    s.x = std::make_shared<const SampleBuffer<double>>(std::move(x));
    s.y = std::make_shared<const SampleBuffer<double>>(std::move(y));
    return s;
}

// The item y of the series' top in its first drawn column.
float cg_top(uix::PlotNode* node, int series) {
    const auto drawn = node->series_node(series)->drawn_columns();
    return drawn.empty() ? NAN : drawn.front().top;
}

}  // namespace

class TestChartGraph : public QObject {
    Q_OBJECT
private slots:
    void grid_lines() {
        Graph g;
        g.setSize({202, 102});
        g.set_y_ticks(10);
        g.set_x_ticks(0.5);
        QVERIFY(g.grid_x().empty() && g.grid_y().empty());  // before any data: 0 .. 0
        g.set_x_window(0.3, 1.9);
        QCOMPARE(g.grid_x(), (std::vector<double>{0.3, 0.8, 1.3, 1.8}));
        QCOMPARE(g.grid_y().size(), size_t(11));
        ChartFrames frames(&g);
        uix::PlotNode* node = frames.frame();
        QCOMPARE(node->grid_node()->geometry()->vertexCount(), 2 * (4 + 11));
    }

    void own_range_and_removal() {
        Graph g;
        g.setSize({102, 102});  // a plot area of 100 x 100
        g.set_x_window(0, 10);
        LinePlot* a = g.add_plot(cg_line({0, 10}, {50, 50}), {1, 0, 0, 1});
        LinePlot* b = g.add_plot(cg_line({0, 10}, {-5, -5}), {0, 1, 0, 1});
        b->set_range(-10, 0);  // half way up its own range
        ChartFrames frames(&g);
        uix::PlotNode* node = frames.frame();
        QCOMPARE(node->series_count(), 2);
        const float half = cg_top(node, 0);
        QVERIFY2(std::abs(half - 51) < 1.5, qPrintable(QString::number(half)));
        QCOMPARE(cg_top(node, 1), half);
        // The first leaves: the one node left draws the second series, in its colour.
        g.remove_plot(a);
        g.remove_plot(a);  // not there any more: nothing
        node = frames.frame();
        QCOMPARE(node->series_count(), 1);
        QCOMPARE(g.plot_at(0), b);
        QCOMPARE(cg_top(node, 0), half);
        b->set_range(-5, 5);
        node = frames.frame();
        QVERIFY(cg_top(node, 0) > half + 40);  // -5 is the bottom now
    }

    void cursor_keeps_its_data_x() {
        Graph g;
        g.setSize({102, 102});
        g.set_x_window(0, 10);
        g.set_marker_x(5);
        ChartFrames frames(&g);
        uix::PlotNode* node = frames.frame();
        QVERIFY(node->cursor_node()->shown());
        g.set_x_window(4, 14);  // a pan: the cursor stays at x = 5, now near the left
        node = frames.frame();
        const auto* v = node->cursor_node()->geometry()->vertexDataAsPoint2D();
        QVERIFY2(std::abs(v[0].x - 11) < 1.5, qPrintable(QString::number(v[0].x)));
        g.set_x_window(6, 16);
        node = frames.frame();
        QVERIFY(!node->cursor_node()->shown());
    }
};

VELMOR_TEST_MAIN(TestChartGraph)
#include "tst_chart_graph.moc"
