// The drawing kit's pictures, dial points and sweeps: base64 pictures read within a size limit,
// scaled down but never up, tinted by a colour; angles clockwise from 12 o'clock on a y-down
// item; a sweep whose end moves draws what a fresh arc to that end draws, in the same node.
#include "uix/kit/sg_kit.h"

#include "support/log_capture.h"
#include "support/test_main.h"
#include <QBuffer>
#include <QImage>
#include <QSGGeometryNode>
#include <algorithm>
#include <memory>
#include <tuple>

using namespace velmor;
using namespace velmor::uix;
using velmor::testing::LogCapture;

namespace {

std::string kit_png_base64(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

// The triangles a coloured node draws, each as its three vertices (position and colour), in
// drawing order; triangles of no area are left out.
using KitVertex = std::tuple<float, float, int, int, int, int>;
std::vector<std::array<KitVertex, 3>> kit_triangles(const QSGGeometryNode& node) {
    const QSGGeometry* g = node.geometry();
    const auto* v = g->vertexDataAsColoredPoint2D();
    const quint32* idx = g->indexDataAsUInt();
    std::vector<std::array<KitVertex, 3>> out;
    for (int i = 0; i + 2 < g->indexCount(); i += 3) {
        std::array<KitVertex, 3> t;
        for (int k = 0; k < 3; ++k) {
            const auto& p = v[idx[i + k]];
            t[size_t(k)] = {p.x, p.y, p.r, p.g, p.b, p.a};
        }
        const auto& [ax, ay, ar, ag, ab, aa] = t[0];
        const auto& [bx, by, br, bg, bb, ba] = t[1];
        const auto& [cx, cy, cr, cg, cb, ca] = t[2];
        const double area = double(bx - ax) * double(cy - ay) - double(cx - ax) * double(by - ay);
        if (area != 0) out.push_back(t);
    }
    return out;
}

}  // namespace

class TestDrawingKit : public QObject {
    Q_OBJECT
private slots:
    void dial_points_turn_clockwise_from_the_top_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("12 o'clock is up") << 0.0 << QPointF(100, 0);
        QTest::newRow("3 o'clock") << 90.0 << QPointF(200, 100);
        QTest::newRow("6 o'clock") << 180.0 << QPointF(100, 200);
        QTest::newRow("9 o'clock, counted backwards") << -90.0 << QPointF(0, 100);
    }
    void dial_points_turn_clockwise_from_the_top() {
        QFETCH(double, angle);
        QFETCH(QPointF, point);
        const DialFrame dial{{100, 100}, 200};
        const QPointF p = dial.point(angle);
        QVERIFY2(std::abs(p.x() - point.x()) < 1e-9 && std::abs(p.y() - point.y()) < 1e-9,
                 qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        // A negative offset is inwards.
        QVERIFY(QLineF(dial.centre, dial.point(angle, -30)).length() - 70 < 1e-9);
    }

    void pictures_are_read_within_the_limit() {
        LogCapture log;
        QCOMPARE(decode_base64_image(kit_png_base64({8, 4}, Qt::red)).size(), QSize(8, 4));
        QVERIFY(decode_base64_image("").isNull());
        QVERIFY(decode_base64_image("not a picture").isNull());
        QVERIFY(decode_base64_image(kit_png_base64({300, 10}, Qt::red), 256).isNull());
        QCOMPARE(LogCapture::matching("GaugeImage:").size(), 2);
    }

    void pictures_scale_down_only() {
        const QImage image = decode_base64_image(kit_png_base64({100, 50}, Qt::white));
        QCOMPARE(scaled_to_fit(image, {50, 50}).size(), QSize(50, 25));
        QCOMPARE(scaled_to_fit(image, {400, 400}).size(), QSize(100, 50));
        QVERIFY(scaled_to_fit(image, {0.5, 40}).isNull());
    }

    void tint_multiplies() {
        const QImage white = decode_base64_image(kit_png_base64({2, 2}, Qt::white));
        const QImage t = tinted(white, {1, 0.5, 0, 0.5});
        // Premultiplied: red 255 x 1 x 0.5, green 255 x 0.5 x 0.5, alpha 0.5.
        const QRgb p = t.convertToFormat(QImage::Format_RGBA8888_Premultiplied).pixel(0, 0);
        QVERIFY(std::abs(qAlpha(p) - 127) <= 1);
        QVERIFY(std::abs(qRed(qUnpremultiply(p)) - 255) <= 2);
        QVERIFY(std::abs(qGreen(qUnpremultiply(p)) - 128) <= 2);
        QCOMPARE(qBlue(p), 0);
    }

    // The sweep keeps its node's vertices between ends (nothing reallocated) and after any run
    // of ends draws exactly the triangles a fresh arc to the last end draws.
    void sweep_draws_what_an_arc_to_its_end_draws_data() {
        QTest::addColumn<std::vector<double>>("ends");
        QTest::addColumn<bool>("glow");
        QTest::newRow("one end") << std::vector<double>{40} << false;
        QTest::newRow("forward by less than a segment") << std::vector<double>{40, 41, 41.5} << false;
        QTest::newRow("forward across segments") << std::vector<double>{10, 55, 130} << false;
        QTest::newRow("back across segments") << std::vector<double>{130, 55, 10} << false;
        QTest::newRow("back and forward again") << std::vector<double>{90, 12, 100, 3} << true;
        QTest::newRow("down to the start and out again") << std::vector<double>{60, -120, -135, 75} << false;
        QTest::newRow("past the limit is held at it") << std::vector<double>{20, 500} << true;
        QTest::newRow("on a segment's edge") << std::vector<double>{-117, -114, -111} << false;
    }
    void sweep_draws_what_an_arc_to_its_end_draws() {
        QFETCH(std::vector<double>, ends);
        QFETCH(bool, glow);
        const DialFrame dial{{200, 200}, 400};
        const double a0 = -135, limit = 135;
        const LineProfile profile = glow ? glow_line_profile(6, 30) : soft_line_profile(6, 2.5);
        const Rgba colour{0.9, 0.3, 0.1, 0.8};
        std::unique_ptr<QSGGeometryNode> sweep(make_colored_node());
        ArcBuild built;
        int vertices = -1;
        for (double end : ends) {
            build_sweep(sweep.get(), dial, 150, a0, end, limit, profile, colour, built);
            if (vertices < 0) vertices = sweep->geometry()->vertexCount();
            QCOMPARE(sweep->geometry()->vertexCount(), vertices);
        }
        std::unique_ptr<QSGGeometryNode> arc(make_colored_node());
        build_arc(arc.get(), dial, 150, a0, std::min(ends.back(), limit), profile, colour);
        QCOMPARE(kit_triangles(*sweep), kit_triangles(*arc));
    }

    void line_profiles() {
        const LineProfile soft = soft_line_profile(4, 2.5);
        QCOMPARE(soft.size(), size_t(4));
        QCOMPARE(soft.front(), (std::pair<double, double>{-6.5, 0.0}));
        QCOMPARE(soft[1], (std::pair<double, double>{-4.0, 1.0}));
        const LineProfile glow = glow_line_profile(4, 6);
        QCOMPARE(glow.size(), GLOW_STRIP_ALPHAS.size());
        QCOMPARE(glow.front().first, -10.0);
        QCOMPARE(glow.back().first, 10.0);
        QCOMPARE(glow[5].second, 1.0);  // the strip's middle texel is opaque
    }
};

VELMOR_TEST_MAIN(TestDrawingKit)
#include "tst_drawing_kit.moc"
