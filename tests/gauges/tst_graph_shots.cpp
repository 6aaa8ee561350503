// A picture of the charts' graph with every series type it draws and its axes' forms: line and
// mesh-strip series with the grid on, stems over short tick marks, the smooth line over a filled
// background with minor ticks, and a log-log graph with labels and both titles, written to
// VELMOR_SHOTS_DIR:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_graph_shots
// It runs under Xvfb as tst_graph_shots_xvfb (the software renderer draws no custom geometry).
// Also the cursor line's layer: under the curves.
#include "gauges/charts/graph.h"

#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <cmath>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LookWindow;

namespace {

uix::SeriesSamples gs_samples(int n, double (*f)(double)) {
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = i * 10.0 / (n - 1);
        y[size_t(i)] = f(x[size_t(i)]);
    }
    uix::SeriesSamples s;
    s.x = std::make_shared<const SampleBuffer<double>>(std::move(x));
    s.y = std::make_shared<const SampleBuffer<double>>(std::move(y));
    return s;
}

std::vector<QPointF> gs_points(int n, double x0, double x1, double (*f)(double)) {
    std::vector<QPointF> out;
    for (int i = 0; i < n; ++i) {
        const double x = x0 + (x1 - x0) * i / (n - 1);
        out.emplace_back(x, f(x));
    }
    return out;
}

}  // namespace

class TestGraphShots : public QObject {
    Q_OBJECT
private slots:
    void series_and_axes() {
        auto w = LookWindow::material({1000, 640});
        const QSizeF cell(480, 300);
        std::vector<Graph*> graphs;
        for (int i = 0; i < 4; ++i) {
            auto* g = new Graph(w->content());
            g->setPosition({10 + (i % 2) * 500.0, 10 + (i / 2) * 320.0});
            g->setSize(cell);
            g->set_padding(5);
            g->set_colors({0.35, 0.35, 0.35, 1}, {1, 1, 1, 1});
            g->set_label_style(13, QColor::fromRgbF(0.7f, 0.7f, 0.7f), true);
            graphs.push_back(g);
        }
        // Line and mesh strip, grid on.
        Graph* a = graphs[0];
        a->set_x_window(0, 10);
        a->set_y_range(-1.2, 1.2);
        a->set_x_ticks(1);
        a->set_y_ticks(0.4);
        a->set_grid(true, true);
        a->set_titles("LinePlot + MeshLinePlot", {});
        a->add_plot(gs_samples(400, [](double x) { return std::sin(x); }), {0.2, 0.7, 1, 1});
        MeshLinePlot mesh;
        mesh.set_points(gs_points(60, 0, 10, [](double x) { return 0.8 * std::cos(x); }));
        mesh.set_color({1, 0.6, 0.1, 1});
        a->add_plot(&mesh);
        // Stems over short tick marks and minor ticks (grid off).
        Graph* b = graphs[1];
        b->set_x_window(0, 10);
        b->set_y_range(-1, 1);
        b->set_x_ticks(2, 4);
        b->set_y_ticks(0.5, 5);
        b->set_titles("MeshStemPlot, ticks with the grid off", {});
        MeshStemPlot stems;
        stems.set_points(gs_points(41, 0, 10, [](double x) { return std::sin(x) * std::exp(-x / 6); }));
        stems.set_color({0.4, 1, 0.4, 1});
        b->add_plot(&stems);
        // The smooth line over a background, minor ticks.
        Graph* c = graphs[2];
        c->set_x_window(0, 10);
        c->set_y_range(0, 10);
        c->set_x_ticks(5, 5);
        c->set_y_ticks(5, 5);
        c->set_grid(true, false);
        c->set_background_color({0.12, 0.14, 0.2, 1});
        c->set_titles("SmoothLinePlot on background_color", {});
        c->set_marker_x(6.5);
        SmoothLinePlot smooth;
        smooth.set_points(gs_points(300, 0, 10, [](double x) { return 5 + 3 * std::sin(1.7 * x) * std::cos(0.3 * x); }));
        smooth.set_color({1, 0.3, 0.5, 1});
        c->add_plot(&smooth);
        // Log-log axes with labels and titles.
        Graph* d = graphs[3];
        d->set_log(true, true);
        d->set_x_window(1, 1e4);
        d->set_y_range(0.1, 1000);
        d->set_x_ticks(1, 9);
        d->set_y_ticks(1, 9);
        d->set_grid(true, true);
        d->set_grid_labels(true, true);
        d->set_titles("log x (decades)", "log y");
        MeshLinePlot power;
        power.set_points(gs_points(200, 1, 1e4, [](double x) { return 0.1 * std::pow(x, 0.9); }));
        power.set_color({1, 1, 0.3, 1});
        d->add_plot(&power);

        QCOMPARE(d->x_label_texts(), (QStringList{"1", "10", "100", "1000", "10000"}));
        if (!w->exposed()) QSKIP("no window system here");
        if (!w->draws_custom_nodes()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        QTest::qWait(velmor::testing::wait_ms(200));
        const QImage shot = w->get()->grabWindow();
        QVERIFY(!shot.isNull());
        // The smooth line is drawn: some of its pink lies inside its cell.
        bool pink = false;
        for (int y = 330; y < 620 && !pink; y += 2)
            for (int x = 20; x < 480 && !pink; ++x) {
                const QColor p = shot.pixelColor(x, y);
                pink = p.red() > 200 && p.green() < 120 && p.blue() > 80;
            }
        const QString dir = velmor::testing::shots_dir();
        if (!dir.isEmpty()) QVERIFY(velmor::testing::save_shot(w->get(), dir, "graph_series_and_axes"));
        QVERIFY(pink);
    }

    // The cursor line lies under the curves: where a curve crosses it the curve's colour shows,
    // above and below the curve the cursor's.
    void cursor_lies_under_the_curves() {
        LookWindow w({240, 140});
        auto* g = new Graph(w.content());
        g->setPosition({20, 20});
        g->setSize({200, 100});
        g->set_x_window(0, 10);
        g->set_y_range(0, 1);
        g->set_grid(false, false);
        g->set_marker_color({0, 1, 0, 1});
        g->set_marker_x(5);
        g->add_plot(gs_samples(200, [](double) { return 0.5; }), {1, 0, 0, 1});
        if (!w.exposed()) QSKIP("no window system here");
        if (!w.draws_custom_nodes()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        QTest::qWait(velmor::testing::wait_ms(100));
        const QImage shot = w.get()->grabWindow();
        const auto green = [](QColor c) { return c.green() > 200 && c.red() < 60; };
        const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60; };
        int column = -1;
        for (int x = 100; x < 140 && column < 0; ++x)
            if (green(shot.pixelColor(x, 35))) column = x;
        QVERIFY2(column >= 0, "no cursor line");
        QVERIFY(green(shot.pixelColor(column, 105)));
        bool crossed = false;
        for (int y = 55; y < 86; ++y) {
            const QColor c = shot.pixelColor(column, y);
            QVERIFY2(red(c) || green(c), qPrintable(QString("row %1: %2").arg(y).arg(c.name())));
            crossed = crossed || red(c);
        }
        QVERIFY2(crossed, "the cursor line lies over the curve");
    }
};

VELMOR_TEST_MAIN(TestGraphShots)
#include "tst_graph_shots.moc"
