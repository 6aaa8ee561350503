// The charts' graph: the grid at the ticks of both axes and none for an empty window, a series
// on its own y range, series removed from the middle (the nodes after it then draw their new
// series), a cursor kept at its data x when the window moves, and tick labels and titles that
// follow the window and give the plot area up only while they fit; log axes (ticks, labels,
// points), tick marks with the grid off, the point series (meshes, stems, the thinned smooth
// line), the background and the cursor over the graph's height.
#include "gauges/charts/graph.h"
#include "gauges/charts/rotate_label.h"

#include <QSGSimpleRectNode>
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


// The grid node's segments: (x0, y0, x1, y1) each.
std::vector<QLineF> cg_segments(uix::PlotNode* node) {
    const QSGGeometry* g = node->grid_node()->geometry();
    const auto* v = g->vertexDataAsPoint2D();
    std::vector<QLineF> out;
    for (int i = 0; i + 1 < g->vertexCount(); i += 2) out.emplace_back(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y);
    return out;
}

std::vector<QPointF> cg_points(std::initializer_list<double> xs, double y = 1) {
    std::vector<QPointF> out;
    for (const double x : xs) out.emplace_back(x, y);
    return out;
}

}  // namespace

class TestChartGraph : public QObject {
    Q_OBJECT
private slots:
    void log_ticks_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<std::vector<double>>("majors");
        QTest::addColumn<std::vector<double>>("minors");
        const double l55 = std::log10(5.5);
        QTest::newRow("every decade") << 1.0 << 1000.0 << 1.0 << 0 << std::vector<double>{0, 1, 2, 3}
                                      << std::vector<double>{};
        QTest::newRow("halves") << 1.0 << 100.0 << 1.0 << 2 << std::vector<double>{0, 1, 2}
                                << std::vector<double>{std::log10(5.5), std::log10(55)};
        QTest::newRow("two decades, the one between marked") << 1.0 << 1e4 << 2.0 << 1 << std::vector<double>{0, 2, 4}
                                                             << std::vector<double>{1, 3};
        QTest::newRow("inside decades only") << 3.0 << 300.0 << 1.0 << 2 << std::vector<double>{1, 2}
                                             << std::vector<double>{l55, 1 + l55};
        QTest::newRow("fifths") << 1.0 << 10.0 << 1.0 << 5 << std::vector<double>{0, 1}
                                << std::vector<double>{std::log10(2.8), std::log10(4.6), std::log10(6.4), std::log10(8.2)};
        QTest::newRow("no log of 0") << 0.0 << 10.0 << 1.0 << 0 << std::vector<double>{} << std::vector<double>{};
        QTest::newRow("no spacing") << 1.0 << 10.0 << 0.0 << 0 << std::vector<double>{} << std::vector<double>{};
    }
    void log_ticks() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, major);
        QFETCH(int, minor);
        QFETCH(std::vector<double>, majors);
        QFETCH(std::vector<double>, minors);
        std::vector<double> got_major, got_minor;
        for (const AxisTick& t : gauges::log_ticks(lo, hi, major, minor)) (t.major ? got_major : got_minor).push_back(t.value);
        const auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (std::abs(a[i] - b[i]) > 1e-9) return false;
            return true;
        };
        QVERIFY2(near(got_major, majors), qPrintable(QString::number(got_major.size())));
        QVERIFY2(near(got_minor, minors), qPrintable(QString::number(got_minor.size())));
    }

    void log_axis_places_labels_and_points() {
        Graph g;
        g.setSize({302, 102});  // a plot area of 300 x 100
        g.set_log(true, false);
        g.set_x_window(1, 1000);
        g.set_x_ticks(1);
        QCOMPARE(g.grid_x(), (std::vector<double>{1, 10, 100, 1000}));
        g.set_grid_labels(true, false);
        QCOMPARE(g.x_label_texts(), (QStringList{"1", "10", "100", "1000"}));
        const QRectF area = g.plot_area();
        const GraphLabelLayout& l = g.label_layout();
        const double centre = l.x_labels[1].x + l.x_labels[1].width / 2;
        QVERIFY2(std::abs(centre - (area.left() + area.width() / 3)) < 1e-6, qPrintable(QString::number(centre)));
        // A point at x = 10 stands a third across; one at 0 has no logarithm: the left edge.
        MeshLinePlot mesh;
        mesh.set_points({{10, 50}, {0, 50}});
        g.add_plot(&mesh);
        ChartFrames frames(&g);
        frames.frame();
        const std::vector<QPointF> drawn = mesh.drawing();
        QCOMPARE(drawn.size(), size_t(2));
        QVERIFY(std::abs(drawn[0].x() - (area.left() + area.width() / 3)) < 1e-6);
        QCOMPARE(drawn[1].x(), area.left());
        // The line plot's samples are drawn on the log scale too: 100 two thirds across.
        g.set_grid_labels(false, false);
        g.add_plot(cg_line({100, 1000}, {50, 50}), {1, 1, 1, 1});
        uix::PlotNode* node = frames.frame();
        const auto cols = node->series_node(0)->drawn_columns();
        QVERIFY(!cols.empty());
        const double x_first = cols.front().x + node->series_transform()->matrix().constData()[12];
        QVERIFY2(std::abs(x_first - (g.plot_area().left() + 2 * g.plot_area().width() / 3)) < 1.5,
                 qPrintable(QString::number(x_first)));
        // A log axis reaching 0 draws nothing.
        g.set_x_window(0, 1000);
        QVERIFY(g.grid_x().empty());
        node = frames.frame();
        QVERIFY(node->series_node(0)->drawn_columns().empty());
    }

    void tick_marks_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("grid on: majors across") << true;
        QTest::newRow("grid off: majors 12 dp marks") << false;
    }
    void tick_marks() {
        QFETCH(bool, grid);
        Graph g;
        g.setSize({102, 102});
        g.set_grid(grid, grid);
        g.set_x_window(0, 10);
        g.set_x_ticks(5, 5);  // majors at 0, 5, 10; minors at every unit between
        g.set_y_ticks(50, 2);  // majors at 0, 50, 100; minors at 25 and 75
        ChartFrames frames(&g);
        const auto segs = cg_segments(frames.frame());
        QCOMPARE(segs.size(), size_t(11 + 5));
        int across = 0, long_marks = 0, short_marks = 0;
        for (const QLineF& s : segs) {
            const double len = s.length();
            if (std::abs(len - 100) < 1e-6) ++across;
            else if (std::abs(len - Graph::MAJOR_TICK_LENGTH) < 1e-6) ++long_marks;
            else if (std::abs(len - Graph::MINOR_TICK_LENGTH) < 1e-6) ++short_marks;
            // Marks stand in from the bottom (x ticks) or the left edge (y ticks).
            if (len < 50) QVERIFY(s.p1().y() == 101 || s.p1().x() == 1);
        }
        QCOMPARE(across, grid ? 6 : 0);
        QCOMPARE(long_marks, grid ? 0 : 6);
        QCOMPARE(short_marks, 10);
    }

    void point_plots_data() {
        // The thinned line's edge cases, window 0 .. 100 unless given.
        QTest::addColumn<std::vector<QPointF>>("points");
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        QTest::addColumn<std::vector<double>>("drawn_x");
        std::vector<QPointF> many;
        std::vector<double> every_other;
        for (int i = 0; i < 2500; ++i) many.emplace_back(i * 0.01, 1);
        for (int i = 0; i < 2500; i += 2) every_other.push_back(i * 0.01);
        QTest::newRow("2500 inside: stride 2") << many << 0.0 << 100.0 << every_other;
        QTest::newRow("from the last before to the last inside")
            << cg_points({0, 5, 9, 12, 19, 21, 30}) << 10.0 << 20.0 << std::vector<double>{9, 12, 19};
        QTest::newRow("window right of all: the last") << cg_points({1, 2, 3}) << 10.0 << 20.0 << std::vector<double>{3};
        std::vector<QPointF> gap = cg_points({0, 1, 2, 3, 4, 5, 6});
        gap[5].setY(NAN);
        QTest::newRow("a null y ends the line") << gap << 0.0 << 100.0 << std::vector<double>{0, 1, 2, 3, 4};
    }
    void point_plots() {
        QFETCH(std::vector<QPointF>, points);
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        QFETCH(std::vector<double>, drawn_x);
        PlotParams p;
        p.xmin = xmin;
        p.xmax = xmax;
        p.area = QRectF(0, 0, xmax - xmin, 100);  // one pixel per unit
        std::vector<double> got;
        for (const QPointF& q : iterate_points(points, p)) got.push_back(q.x() + xmin);
        QCOMPARE(got.size(), drawn_x.size());
        for (size_t i = 0; i < got.size(); ++i) QVERIFY(std::abs(got[i] - drawn_x[i]) < 1e-9);
    }

    void point_series_on_the_graph() {
        Graph g;
        g.setSize({102, 102});
        g.set_x_window(0, 10);
        MeshStemPlot stems;
        stems.set_points({{5, 50}, {7, NAN}});
        g.add_plot(&stems);
        g.add_plot(&stems);  // once only
        QCOMPARE(g.point_plots().size(), size_t(1));
        ChartFrames frames(&g);
        uix::PlotNode* node = frames.frame();
        // A stem from y = 0 (the bottom) to the point; the missing value draws none.
        QCOMPARE(stems.drawing(), (std::vector<QPointF>{{51, 101}, {51, 51}}));
        QCOMPARE(node->overlay_layer()->childCount(), 1);
        // Its own range: 50 is the top of 0 .. 50.
        stems.set_range(0, 50);
        frames.frame();
        QCOMPARE(stems.drawing().back(), QPointF(51, 1));
        MeshLinePlot mesh;
        QVERIFY(!mesh.set_mode("line_loop"));  // the renderer has no line loops
        QCOMPARE(mesh.mode(), std::string("line_strip"));
        QVERIFY(mesh.set_mode("points"));
        {
            SmoothLinePlot smooth;
            g.add_plot(&smooth);
            g.add_plot(&mesh);
            g.remove_plot(&mesh);
            g.remove_plot(&mesh);  // not there: nothing
            QCOMPARE(frames.frame()->overlay_layer()->childCount(), 2);
        }
        // A series that goes leaves its graph.
        QCOMPARE(g.point_plots(), (std::vector<PointPlot*>{&stems}));
        QCOMPARE(frames.frame()->overlay_layer()->childCount(), 1);
    }

    void background_and_cursor_height() {
        Graph g;
        g.setSize({102, 80});
        g.set_titles("Distance", "Gap");  // the plot area is smaller than the graph
        g.set_x_window(0, 10);
        g.set_marker_x(5);
        g.set_background_color({0, 0, 1, 1});
        ChartFrames frames(&g);
        uix::PlotNode* node = frames.frame();
        auto* background = static_cast<QSGSimpleRectNode*>(frames.root->firstChild());
        QCOMPARE(background->rect(), QRectF(0, 0, 102, 80));
        QCOMPARE(background->color(), QColor(0, 0, 255));
        const QSGGeometry* c = node->cursor_node()->geometry();
        const auto* v = c->vertexDataAsPoint2D();
        float top = 1e9f, bottom = -1e9f;
        for (int i = 0; i < c->vertexCount(); ++i) {
            top = std::min(top, v[i].y);
            bottom = std::max(bottom, v[i].y);
        }
        QCOMPARE(top, 0.f);
        QCOMPARE(bottom, 80.f);
        QVERIFY(g.plot_area().bottom() < 70);
        // The y title is the turned label.
        QCOMPARE(g.y_title_item()->angle(), 90.0);
        const QRectF turned = g.y_title_item()->turned_box();
        QVERIFY(turned.height() > turned.width());
    }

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
