// The charts' graph: the grid at the ticks of both axes and none for an empty window, a series
// on its own y range, series removed from the middle (the nodes after it then draw their new
// series), a cursor kept at its data x when the window moves, and tick labels and titles that
// follow the window and give the plot area up only while they fit.
#include "gauges/charts/graph.h"
#include "uix/kit/glyph_text.h"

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

    void labels_follow_the_window() {
        Graph g;
        g.setSize({402, 202});
        g.set_x_ticks(0.5);
        g.set_x_window(0.3, 1.9);
        const QRectF bare = g.plot_area();
        QCOMPARE(bare, QRectF(1, 1, 400, 200));
        g.set_grid_labels(true, false);
        g.set_label_format("%.1f");
        QCOMPARE(g.x_label_texts(), (QStringList{"0.3", "0.8", "1.3", "1.8"}));
        const QRectF labelled = g.plot_area();
        QVERIFY(labelled.bottom() < bare.bottom() - 10);  // a row for the labels
        // The grid line of each label: its centre maps to its tick in the plot area.
        const GraphLabelLayout& l = g.label_layout();
        const double x08 = labelled.left() + (0.8 - 0.3) / 1.6 * labelled.width();
        QVERIFY(std::abs(l.x_labels[1].x + l.x_labels[1].width / 2 - x08) < 1e-9);
        // A pan: the ticks start at the window's left end, the labels with them.
        g.set_x_window(0.5, 2.1);
        QCOMPARE(g.x_label_texts(), (QStringList{"0.5", "1.0", "1.5", "2.0"}));
        // The frame draws series and grid in the smaller area.
        ChartFrames frames(&g);
        uix::PlotNode* node = frames.frame();
        QCOMPARE(node->grid_node()->geometry()->vertexCount(), 2 * 4);
        // Too narrow for the labels: they show empty and the plot takes the room back.
        g.setSize({42, 202});
        QCOMPARE(g.x_label_texts(), (QStringList{"", "", "", ""}));
        QCOMPARE(g.plot_area(), QRectF(1, 1, 40, 200));
        // Titles: the x one under the plot, the y one turned at its left.
        g.setSize({402, 202});
        g.set_titles("Distance", "Time Gap");
        QVERIFY(g.x_title_item() && g.y_title_item());
        QCOMPARE(g.x_title_item()->text(), QString("Distance"));
        QCOMPARE(g.y_title_item()->rotation(), -90.0);
        const QRectF titled = g.plot_area();
        QVERIFY(titled.left() > labelled.left() + 10 && titled.bottom() < labelled.bottom() - 10);
        QVERIFY(g.x_title_item()->y() > titled.bottom());
        // Off again: the plot area is the graph inset by its padding.
        g.set_titles({}, {});
        g.set_grid_labels(false, false);
        QCOMPARE(g.plot_area(), bare);
        QVERIFY(!g.x_title_item()->isVisible());
    }
};

VELMOR_TEST_MAIN(TestChartGraph)
#include "tst_chart_graph.moc"
