// The drawing kit's chart half: series thinned to the extent of their polyline in each pixel
// column; the plot node tree keeping its columns across a pan and a live sample, and refilling
// only the layers whose part changed; coloured quads in kept slots; the latest-frame slot; and
// a plot drawn in a window.
#include "uix/kit/plot_nodes.h"
#include "uix/kit/plot_view.h"
#include "uix/kit/quad_nodes.h"
#include "uix/kit/series_columns.h"
#include "uix/kit/texture_nodes.h"

#include "support/look_window.h"
#include "support/shots.h"

#include <QMatrix4x4>
#include <QQuickWindow>
#include <QSGTransformNode>
#include <QSGRendererInterface>
#include <QThread>
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <cmath>
#include <limits>
#include <memory>

using velmor::Rgba;
using velmor::SampleBuffer;
using namespace velmor::uix;

using PkValues = QList<double>;

namespace {

constexpr double PK_NAN = std::numeric_limits<double>::quiet_NaN();

// A ring holding values whose storage starts offset slots into its block, so the samples run
// across the block's end for any offset but 0.
std::shared_ptr<SampleBuffer<double>> pk_ring(const PkValues& values, int offset) {
    auto b = std::make_shared<SampleBuffer<double>>();
    b->reserve(size_t(std::max<qsizetype>(1, values.size())));
    for (int i = 0; i < offset; ++i) b->push_back(0);
    for (int i = 0; i < offset; ++i) b->pop_front();
    for (const double v : values) b->push_back(v);
    return b;
}

// Columns as text: "lo:hi" for a drawn column, "+" when it joins the next, "-" for none.
QString pk_columns_text(const std::vector<ColumnExtent>& columns) {
    QStringList out;
    for (const ColumnExtent& c : columns)
        out << (c.drawn ? QString("%1:%2%3").arg(c.lo).arg(c.hi).arg(c.joins_next ? "+" : "") : QString("-"));
    return out.join(' ');
}

// What a series node draws, checked against another's: the same columns at the same place.
bool pk_same_drawing(const std::vector<SeriesNode::DrawnColumn>& a, const std::vector<SeriesNode::DrawnColumn>& b,
                     QString* why) {
    if (a.size() != b.size()) {
        *why = QString("%1 columns against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].column != b[i].column || a[i].top != b[i].top || a[i].bottom != b[i].bottom ||
            a[i].joined != b[i].joined || std::abs(a[i].x - b[i].x) > 1e-3) {
            *why = QString("column %1: x %2/%3 top %4/%5 bottom %6/%7 joined %8/%9")
                       .arg(a[i].column)
                       .arg(a[i].x)
                       .arg(b[i].x)
                       .arg(a[i].top)
                       .arg(b[i].top)
                       .arg(a[i].bottom)
                       .arg(b[i].bottom)
                       .arg(a[i].joined)
                       .arg(b[i].joined);
            return false;
        }
    }
    return true;
}

// A long series by index with missing stretches: y = a wave, NaN for 30 samples every 700.
std::shared_ptr<SampleBuffer<double>> pk_long_series(int n) {
    auto b = std::make_shared<SampleBuffer<double>>();
    for (int i = 0; i < n; ++i) b->push_back(i % 700 < 30 ? PK_NAN : 50 + 40 * std::sin(i / 37.0));
    return b;
}

// A plot of 500 columns over 10 000 samples by index: 20 samples a column, exactly.
PlotFrame pk_frame(double x_min, double x_max) {
    PlotFrame f;
    f.window = {QRectF(0, 0, 500, 200), x_min, x_max, 0, 100};
    return f;
}

// What series i of a plot draws, x in item coordinates (through the series transform).
std::vector<SeriesNode::DrawnColumn> pk_drawing(const PlotNode& plot, int i) {
    auto columns = plot.series_node(i)->drawn_columns();
    const QMatrix4x4 m = plot.series_transform()->matrix();
    for (auto& c : columns) c.x = double(m.map(QPointF(c.x, 0)).x());
    return columns;
}

// A fresh node's drawing of the same series and window.
std::vector<SeriesNode::DrawnColumn> pk_fresh_drawing(const PlotFrame& frame, const PlotSeries& s) {
    PlotNode fresh;
    std::vector<PlotSeries> one{s};
    one[0].changes = SeriesReset;
    fresh.update(frame, PlotAllChanged, one);
    return pk_drawing(fresh, 0);
}

long long pk_run_columns(const SeriesNode* n) {
    long long c = 0;
    for (const auto& [a, b] : n->last_runs()) c += b - a + 1;
    return c;
}

// Two map tiles side by side over the newest video frame, drawn from the kit's texture nodes.
class PkTextureItem : public QQuickItem {
public:
    explicit PkTextureItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }
    LatestFrameSlot slot;
    int textures_made = 0;
    long long frames_shown = 0;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        QSGNode* root = old;
        if (!root) {
            root = new QSGNode;
            tiles_ = new TileLayerNode;
            root->appendChildNode(tiles_);
            frame_ = new FrameNode;
            root->appendChildNode(frame_);
            tiles_->set_tile(1, QRectF(0, 0, 100, 100), pk_picture(Qt::red));
            tiles_->set_tile(2, QRectF(200, 0, 100, 100), pk_picture(Qt::green));
            tiles_->move_tile(2, QRectF(100, 0, 100, 100));
        }
        textures_made += tiles_->sync(window());
        frame_->update_from(window(), slot, QRectF(0, 100, 200, 100));
        frames_shown = frame_->frames_shown();
        return root;
    }

private:
    static QImage pk_picture(QColor c) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(c);
        return image;
    }
    TileLayerNode* tiles_ = nullptr;
    FrameNode* frame_ = nullptr;
};

}  // namespace

class TestPlotKit : public QObject {
    Q_OBJECT

private slots:
    // Each column holds the extent of the polyline inside it; the result is the same wherever
    // the samples sit in their ring's block.
    void column_decimation_data() {
        QTest::addColumn<PkValues>("xs");  // empty: x by index
        QTest::addColumn<PkValues>("ys");
        QTest::addColumn<double>("index_base");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("columns");
        QTest::newRow("min and max of each column") << PkValues{} << PkValues{3, 1, 4, 1, 5, 9} << 0.0 << 3.0 << 0
                                                    << 2 << "1:4+ 1:9";
        QTest::newRow("one sample a column") << PkValues{0, 10, 20} << PkValues{5, 6, 7} << 0.0 << 10.0 << 0 << 3
                                             << "5:6+ 6:7+ 7:7";
        QTest::newRow("empty columns carry the segment across")
            << PkValues{0, 40} << PkValues{0, 4} << 0.0 << 10.0 << 0 << 5 << "0:1+ 1:2+ 2:3+ 3:4+ 4:4";
        QTest::newRow("a missing sample breaks the line")
            << PkValues{} << PkValues{1, 2, PK_NAN, 4, 5, 6} << 0.0 << 2.0 << 0 << 3 << "1:2 4:5+ 5:6";
        QTest::newRow("a series shorter than the width")
            << PkValues{25, 26} << PkValues{1, 2} << 0.0 << 10.0 << 0 << 5 << "- - 1:2 - -";
        QTest::newRow("x not starting at 0") << PkValues{1000.5, 1001.5, 1002.5, 1003.5} << PkValues{1, 2, 3, 4} << 0.0
                                             << 2.0 << 500 << 2 << "1:2.5+ 2.5:4";
        QTest::newRow("x by index from a base") << PkValues{} << PkValues{1, 2, 3, 4} << 100.0 << 2.0 << 50 << 2
                                                << "1:3+ 3:4";
        QTest::newRow("zoomed in: one segment over four columns")
            << PkValues{0, 1} << PkValues{0, 10} << 0.0 << 0.25 << 0 << 4 << "0:2.5+ 2.5:5+ 5:7.5+ 7.5:10+";
        PkValues saw;
        for (int i = 0; i < 100; ++i) saw << (i % 10);
        QTest::newRow("a window inside a long series") << PkValues{} << saw << 0.0 << 10.0 << 3 << 2 << "0:9+ 0:9+";
        QTest::newRow("columns before the series") << PkValues{} << PkValues{1, 2} << 0.0 << 1.0 << -2 << 3
                                                   << "- - 1:2+";
        QTest::newRow("no samples") << PkValues{} << PkValues{} << 0.0 << 1.0 << 0 << 2 << "- -";
    }
    void column_decimation() {
        QFETCH(PkValues, xs);
        QFETCH(PkValues, ys);
        QFETCH(double, index_base);
        QFETCH(double, step);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, columns);
        const int n = int(ys.size());
        for (const int offset : {0, 1, n / 2, std::max(0, n - 1)}) {
            SeriesSamples s;
            s.y = pk_ring(ys, offset);
            if (!xs.isEmpty()) s.x = pk_ring(xs, (offset + 1) % std::max(1, n));
            s.index_base = index_base;
            std::vector<ColumnExtent> out(static_cast<size_t>(count));
            decimate_columns(s, ColumnGrid{step}, first, count, out.data());
            QCOMPARE(pk_columns_text(out), columns);
        }
    }

    // A pan moves the matrix and decimates only the columns that came into view; what is drawn
    // is what a fresh node draws for the new window.
    void pan_decimates_only_new_columns_data() {
        QTest::addColumn<QList<double>>("pans");  // x shifts, one frame each
        QTest::addColumn<int>("new_columns");     // decimated by the last pan
        QTest::newRow("a tenth to the right") << QList<double>{1000} << 50;
        QTest::newRow("a tenth to the left") << QList<double>{-1000} << 50;
        QTest::newRow("part of a column") << QList<double>{6} << 0;
        QTest::newRow("parts adding up to a column") << QList<double>{6, 6, 6, 6} << 1;
        QTest::newRow("further than the window") << QList<double>{15000} << 501;
        QTest::newRow("there and back") << QList<double>{2000, -2000} << 100;
    }
    void pan_decimates_only_new_columns() {
        QFETCH(QList<double>, pans);
        QFETCH(int, new_columns);
        PlotNode node;
        PlotFrame frame = pk_frame(20000, 30000);
        std::vector<PlotSeries> series(1);
        series[0].samples.y = pk_long_series(60000);
        node.update(frame, PlotAllChanged, series);
        for (const double d : pans) {
            frame.window.x_min += d;
            frame.window.x_max += d;
            node.update(frame, PlotWindowChanged, series);
        }
        const SeriesNode* s = node.series_node(0);
        QCOMPARE(pk_run_columns(s), new_columns);
        QString why;
        const auto drawn = pk_drawing(node, 0);
        QVERIFY2(pk_same_drawing(drawn, pk_fresh_drawing(frame, series[0]), &why), qPrintable(why));
        // Each column sits at its middle's place in the window.
        QVERIFY(!drawn.empty());
        QVERIFY(std::abs(drawn.front().x - frame.window.x_to_item((double(drawn.front().column) + 0.5) * 20)) < 1e-3);
    }

    // A window whose columns cannot be counted draws nothing, and the next sound one draws again.
    void unusable_windows_draw_nothing_data() {
        QTest::addColumn<double>("x_min");
        QTest::addColumn<double>("x_max");
        QTest::newRow("no width") << 5.0 << 5.0;
        QTest::newRow("reversed") << 10.0 << 0.0;
        QTest::newRow("not a number") << PK_NAN << 10.0;
        QTest::newRow("narrow, far out") << 1e12 << 1e12 + 1e-3;
    }
    void unusable_windows_draw_nothing() {
        QFETCH(double, x_min);
        QFETCH(double, x_max);
        PlotNode node;
        std::vector<PlotSeries> series(1);
        series[0].samples.y = pk_long_series(10000);
        PlotFrame frame = pk_frame(0, 10000);
        node.update(frame, PlotAllChanged, series);
        frame = pk_frame(x_min, x_max);
        node.update(frame, PlotWindowChanged, series);
        QVERIFY(node.columns().empty());
        QVERIFY(node.series_node(0)->drawn_columns().empty());
        QCOMPARE(node.series_node(0)->geometry()->vertexCount(), 0);
        frame = pk_frame(0, 10000);
        node.update(frame, PlotWindowChanged, series);
        QString why;
        QVERIFY2(pk_same_drawing(pk_drawing(node, 0), pk_fresh_drawing(frame, series[0]), &why), qPrintable(why));
        QVERIFY(!pk_drawing(node, 0).empty());
    }

    // A live sample re-decimates the columns from the old last sample to the new one (and
    // samples dropped from the front the columns they leave), nothing else.
    void live_samples_touch_only_their_columns_data() {
        QTest::addColumn<bool>("time_x");
        QTest::addColumn<int>("appended");
        QTest::addColumn<int>("dropped");
        QTest::newRow("one sample by index") << false << 1 << 0;
        QTest::newRow("a burst by time") << true << 45 << 0;
        QTest::newRow("one in, one out, by time") << true << 1 << 1;
        QTest::newRow("a burst in, a burst out, by index") << false << 30 << 30;
    }
    void live_samples_touch_only_their_columns() {
        QFETCH(bool, time_x);
        QFETCH(int, appended);
        QFETCH(int, dropped);
        auto y = std::make_shared<SampleBuffer<double>>();
        auto x = std::make_shared<SampleBuffer<double>>();
        y->reserve(8000);  // the ring wraps once samples are dropped
        x->reserve(8000);
        int next = 0;
        auto add = [&] {
            y->push_back(next % 300 == 0 ? PK_NAN : 50 + 30 * std::cos(next / 11.0));
            x->push_back(next * 2.0);  // time: two units a sample
            ++next;
        };
        for (int i = 0; i < 7990; ++i) add();
        PlotView view;
        view.setSize({500, 200});
        view.set_x_window(0, 20000);
        view.set_y_max(100);
        SeriesSamples s;
        s.y = y;
        if (time_x) s.x = x;
        view.add_series(s, {1, 0, 0, 1});
        std::unique_ptr<QSGNode> root(view.update_nodes_for_test(nullptr));
        auto* plot = static_cast<PlotNode*>(root.get());
        const SeriesNode* node = plot->series_node(0);
        const long long before = node->columns_decimated();
        const double old_back = time_x ? x->back() : double(y->size() - 1);
        const double old_front = time_x ? x->front() : 0.0;

        for (int i = 0; i < dropped; ++i) {
            y->pop_front();
            x->pop_front();
        }
        for (int i = 0; i < appended; ++i) add();
        view.series_appended(0);
        view.series_dropped(0, dropped);
        view.update_nodes_for_test(root.get());

        const ColumnGrid& grid = plot->columns().grid;
        const long long tail = grid.column_of(time_x ? x->back() : view.series_samples(0).index_base + double(y->size() - 1)) -
                               grid.column_of(old_back) + 1;
        const long long front =
            dropped ? grid.column_of(time_x ? x->front() : view.series_samples(0).index_base) - grid.column_of(old_front) + 1
                    : 0;
        QCOMPARE(node->columns_decimated() - before, tail + front);
        QVERIFY(node->last_vertex_slots() <= tail + front);
        std::vector<PlotSeries> again{{view.series_samples(0), {1, 0, 0, 1}, 1.5, SeriesReset}};
        PlotFrame frame;
        frame.window = {QRectF(0, 0, 500, 200), 0, 20000, 0, 100};
        QString why;
        QVERIFY2(pk_same_drawing(pk_drawing(*plot, 0), pk_fresh_drawing(frame, again[0]), &why), qPrintable(why));
    }

    // Each layer refills only when its part changed; a change of the y window refills vertices
    // from the kept columns without decimating any.
    void layers_refill_only_what_changed_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("grid");     // fills added
        QTest::addColumn<int>("cursor");   // fills added
        QTest::addColumn<int>("series0");  // updates that wrote geometry
        QTest::addColumn<int>("series1");
        QTest::addColumn<bool>("decimated");
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << 0 << false;
        QTest::newRow("cursor moved") << 1 << 0 << 1 << 0 << 0 << false;
        QTest::newRow("grid step") << 2 << 1 << 0 << 0 << 0 << false;
        QTest::newRow("second series grew") << 3 << 0 << 0 << 0 << 1 << true;
        QTest::newRow("y window") << 4 << 1 << 1 << 1 << 1 << false;
        QTest::newRow("x window panned") << 5 << 1 << 1 << 1 << 1 << true;
    }
    void layers_refill_only_what_changed() {
        QFETCH(int, change);
        QFETCH(int, grid);
        QFETCH(int, cursor);
        QFETCH(int, series0);
        QFETCH(int, series1);
        QFETCH(bool, decimated);
        auto a = pk_long_series(5000);
        auto b = pk_long_series(4000);
        PlotView view;
        view.setSize({400, 100});
        view.set_x_window(0, 4800);
        view.set_y_max(100);
        view.set_x_grid_step(1000);
        view.set_cursor_x(1200);
        view.add_series({a, nullptr, 0}, {1, 0, 0, 1});
        view.add_series({b, nullptr, 0}, {0, 1, 0, 1});
        std::unique_ptr<QSGNode> root(view.update_nodes_for_test(nullptr));
        auto* plot = static_cast<PlotNode*>(root.get());
        const int grid0 = plot->grid_node()->fills(), cursor0 = plot->cursor_node()->fills();
        const int s0 = plot->series_node(0)->updates_with_work(), s1 = plot->series_node(1)->updates_with_work();
        const long long cols = plot->series_node(0)->columns_decimated() + plot->series_node(1)->columns_decimated();
        switch (change) {
        case 1: view.set_cursor_x(2500); break;
        case 2: view.set_x_grid_step(500); break;
        case 3:
            for (int i = 0; i < 10; ++i) b->push_back(60);
            view.series_appended(1);
            break;
        case 4: view.set_y_max(200); break;
        case 5: view.set_x_window(240, 5040); break;
        default: break;
        }
        view.update_nodes_for_test(root.get());
        QCOMPARE(plot->grid_node()->fills() - grid0, grid);
        QCOMPARE(plot->cursor_node()->fills() - cursor0, cursor);
        QCOMPARE(plot->series_node(0)->updates_with_work() - s0, series0);
        QCOMPARE(plot->series_node(1)->updates_with_work() - s1, series1);
        QCOMPARE(plot->series_node(0)->columns_decimated() + plot->series_node(1)->columns_decimated() > cols, decimated);
    }

    // Bars in proportion to the fullest; recolouring one bar writes its slot alone; the point
    // ring keeps its order across growth and drops; a heat band runs from colour to colour.
    void quads_keep_their_slots() {
        QuadsNode bars;
        fill_bars(bars, QRectF(0, 0, 100, 50), {1, 4, 0, 2}, 2, {{1, 0, 0, 1}});
        QVERIFY(bars.sync());
        QCOMPARE(bars.rect(1), QRectF(26, 0, 23, 50));
        QCOMPARE(bars.rect(3), QRectF(76, 25, 23, 25));
        QVERIFY(bars.rect(2).isEmpty());  // an empty bin draws nothing
        bars.set_color(3, {1, 1, 1, 1});
        QCOMPARE(bars.pending_slots(), 1);
        QVERIFY(bars.sync());
        QCOMPARE(bars.last_synced_slots(), 1);
        QCOMPARE(bars.color(3), (Rgba{1, 1, 1, 1}));
        QVERIFY(!bars.sync());

        QuadsNode points;
        for (int i = 0; i < 20; ++i) points.append(point_quad({double(i), 0}, 2), {0, 0, 1, 1});
        points.drop_front(5);
        for (int i = 20; i < 23; ++i) points.append(point_quad({double(i), 0}, 2), {0, 0, 1, 1});
        QCOMPARE(points.count(), 18);
        QCOMPARE(points.rect(0).center(), QPointF(5, 0));
        QCOMPARE(points.rect(17).center(), QPointF(22, 0));

        QuadsNode band;
        fill_heat_band(band, QRectF(0, 0, 30, 4), {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}});
        QCOMPARE(band.rect(2), QRectF(20, 0, 10, 4));
        QCOMPARE(band.color(0, true), (Rgba{0, 1, 0, 1}));  // the first quad runs into the second's colour
        QCOMPARE(band.color(2, true), (Rgba{1, 0, 0, 1}));  // the last is flat
    }

    // The newest frame wins; frames between two takes replace each other, and only the first
    // offer after a take asks for an update.
    void latest_frame_slot_keeps_the_newest() {
        LatestFrameSlot slot;
        auto frame = [](int n) {
            QImage image(4, 2, QImage::Format_RGB32);
            image.fill(QColor(n, 0, 0));
            return image;
        };
        QVERIFY(!slot.take());
        QVERIFY(slot.offer(frame(1)));
        QVERIFY(!slot.offer(frame(2)));
        QVERIFY(!slot.offer(frame(3)));
        QCOMPARE(slot.replaced(), 2);
        const auto taken = slot.take();
        QVERIFY(taken);
        QCOMPARE(taken->pixelColor(0, 0).red(), 3);
        QVERIFY(!slot.take());
        QVERIFY(slot.offer(frame(4)));

        // A producer thread far faster than the consumer: whatever the interleaving, the last
        // take sees the last frame and nothing is left behind.
        LatestFrameSlot busy;
        std::unique_ptr<QThread> producer(QThread::create([&] {
            for (int i = 1; i <= 255; ++i) busy.offer(frame(i));
        }));
        producer->start();
        int last = 0;
        while (!producer->isFinished()) {
            if (auto f = busy.take()) {
                QVERIFY(f->pixelColor(0, 0).red() > last);
                last = f->pixelColor(0, 0).red();
            }
        }
        producer->wait();
        if (auto f = busy.take()) last = f->pixelColor(0, 0).red();
        QCOMPARE(last, 255);
        QVERIFY(!busy.waiting());
    }

    // Drawn in a window: the grid, two series where their values put them, and the cursor.
    // Needs a scene graph that draws geometry (OpenGL): xvfb-run -a env QT_QPA_PLATFORM=xcb
    // tests_uix tst_plot_kit; the offscreen platform's software scene graph draws none.
    void plot_is_drawn() {
        velmor::testing::LookWindow window({400, 200});
        if (window.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the software scene graph draws no geometry nodes");
        auto* view = new PlotView(window.content());
        view->setSize({400, 200});
        view->set_x_window(0, 4000);
        view->set_y_max(100);
        view->set_x_grid_step(1000);
        view->set_y_grid_step(25);
        view->set_grid_color(QColor(80, 80, 80));
        view->set_cursor_color(QColor(0, 0, 255));
        view->set_cursor_x(3000);
        // A high red line (75 left of the middle, a rise to 90 right of it, missing from 1800 to
        // 2200) and a low green wave.
        auto red = std::make_shared<SampleBuffer<double>>();
        auto green = std::make_shared<SampleBuffer<double>>();
        for (int i = 0; i < 4000; ++i) {
            red->push_back(i >= 1800 && i < 2200 ? PK_NAN : (i < 2000 ? 75 : 90));
            green->push_back(20 + 10 * std::sin(i / 100.0));
        }
        view->add_series({red, nullptr, 0}, {1, 0, 0, 1}, 2);
        view->add_series({green, nullptr, 0}, {0, 1, 0, 1}, 2);
        QVERIFY(window.exposed());
        const QImage image = window.get()->grabWindow().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        const QString dir = velmor::testing::shots_dir();
        if (!dir.isEmpty()) image.save(dir + "/plot_kit.png");
        auto is = [&](int x, int y, auto pred) { return pred(image.pixelColor(x, y)); };
        auto redish = [](const QColor& c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
        auto greenish = [](const QColor& c) { return c.green() > 180 && c.red() < 80 && c.blue() < 80; };
        auto blueish = [](const QColor& c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; };
        auto greyish = [](const QColor& c) { return std::abs(c.red() - 80) < 8 && std::abs(c.green() - 80) < 8; };
        // Red at y = 75 (row 50) left, at 90 (row 20) right, nothing in the gap.
        QVERIFY(is(50, 50, redish));
        QVERIFY(is(350, 20, redish));
        QVERIFY(!is(200, 50, redish) && !is(200, 20, redish));
        // Green between 10 and 30 (rows 140 to 180) across the whole width (off the cursor's
        // column, which is drawn over it).
        for (int x : {5, 100, 200, 310, 395}) {
            bool found = false;
            for (int y = 135; y <= 185; ++y) found = found || is(x, y, greenish);
            QVERIFY2(found, qPrintable(QString("no green at x %1").arg(x)));
        }
        // The cursor at x 3000 (column 300) across the height; the grid at x 1000 and y 50.
        QVERIFY(is(300, 100, blueish) || is(299, 100, blueish));
        QVERIFY(is(100, 120, greyish));
        QVERIFY(is(60, 100, greyish));
        delete view;
    }

    // Tiles are textured where they were last placed; the frame shown is the newest offered
    // before the frame was drawn. Needs OpenGL, as above.
    void textures_are_drawn() {
        velmor::testing::LookWindow window({200, 200});
        if (window.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the software scene graph draws no geometry nodes");
        auto* item = new PkTextureItem(window.content());
        item->setSize({200, 200});
        auto frame = [](QColor c) {
            QImage image(32, 16, QImage::Format_RGB32);
            image.fill(c);
            return image;
        };
        item->slot.offer(frame(Qt::blue));
        item->slot.offer(frame(Qt::yellow));
        QVERIFY(window.exposed());
        QImage image = window.get()->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QString dir = velmor::testing::shots_dir();
        if (!dir.isEmpty()) image.save(dir + "/plot_kit_textures.png");
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::red));
        QCOMPARE(image.pixelColor(150, 50), QColor(Qt::green));
        QCOMPARE(image.pixelColor(100, 150), QColor(Qt::yellow));
        QCOMPARE(item->textures_made, 2);
        QCOMPARE(item->frames_shown, 1);

        item->slot.offer(frame(Qt::magenta));
        item->update();
        image = window.get()->grabWindow().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.pixelColor(100, 150), QColor(Qt::magenta));
        QCOMPARE(item->frames_shown, 2);
        QCOMPARE(item->textures_made, 2);  // the tiles were not uploaded again
        delete item;
    }
};

VELMOR_TEST_MAIN(TestPlotKit)
#include "tst_plot_kit.moc"
