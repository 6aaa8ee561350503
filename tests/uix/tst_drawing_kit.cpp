// The drawing kit's pictures, dial points and sweeps: base64 pictures read within a size limit,
// scaled down but never up, tinted by a colour; angles clockwise from 12 o'clock on a y-down
// item; a sweep whose end moves draws what a fresh arc to that end draws (as the GL renderer
// draws them: the sweep is cut in its shader).
#include "uix/kit/sg_kit.h"
#include "uix/kit/sweep_node.h"

#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/test_main.h"
#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QSGGeometryNode>
#include <algorithm>
#include <memory>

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

// Draws a sweep node cut at its end or, with arc set, a coloured node built as the arc to it.
class KitSweepItem : public QQuickItem {
public:
    KitSweepItem() { setFlag(ItemHasContents); }
    bool arc = false, glow = false;
    double end = 0;
    static constexpr double A0 = -135, LIMIT = 135;

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        const DialFrame dial{{200, 200}, 400};
        const LineProfile profile = glow ? glow_line_profile(6, 30) : soft_line_profile(6, 2.5);
        const Rgba colour{0.9, 0.3, 0.1, 0.8};
        if (arc) {
            auto* node = old ? static_cast<QSGGeometryNode*>(old) : make_colored_node();
            build_arc(node, dial, 150, A0, std::min(end, LIMIT), profile, colour);
            return node;
        }
        auto* node = old ? static_cast<SweepNode*>(old) : new SweepNode;
        node->build(dial, 150, A0, LIMIT, profile, colour);
        node->set_end(end);
        return node;
    }
};

// How many pixels of a and b differ by more than a level or two in any channel.
int kit_pixels_apart(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int apart = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 || std::abs(qBlue(p) - qBlue(q)) > 2)
                ++apart;
        }
    return apart;
}

// The pixels that differ from the window's background.
int kit_pixels_drawn(const QImage& image) {
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    const QRgb background = x.pixel(x.width() - 1, x.height() - 1);
    int drawn = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) drawn += x.pixel(col, row) != background;
    return drawn;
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

    // After any run of ends the sweep draws what a fresh arc to its end draws: nothing past the
    // end, nothing left of an earlier end, nothing at or below the start, held at the limit.
    void sweep_draws_what_an_arc_to_its_end_draws_data() {
        QTest::addColumn<std::vector<double>>("ends");
        QTest::addColumn<bool>("glow");
        QTest::newRow("one end") << std::vector<double>{40} << false;
        QTest::newRow("forward by less than a segment") << std::vector<double>{40, 41, 41.5} << false;
        QTest::newRow("forward across segments") << std::vector<double>{10, 55, 130} << false;
        QTest::newRow("back across segments") << std::vector<double>{130, 55, 10} << false;
        QTest::newRow("back and forward again") << std::vector<double>{90, 12, 100, 3} << true;
        QTest::newRow("down to the start and out again") << std::vector<double>{60, -120, -135, 75} << false;
        QTest::newRow("below the start") << std::vector<double>{60, -170} << true;
        QTest::newRow("past the limit is held at it") << std::vector<double>{20, 500} << true;
        QTest::newRow("on a segment's edge") << std::vector<double>{-117, -114, -111} << false;
    }
    void sweep_draws_what_an_arc_to_its_end_draws() {
        QFETCH(std::vector<double>, ends);
        QFETCH(bool, glow);
        testing::LookWindow w({400, 400});
        QVERIFY(w.exposed());
        if (!w.draws_custom_nodes()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        // Owned here (a visual parent does not delete its children) and gone before the window.
        const auto sweep_owner = std::make_unique<KitSweepItem>();
        KitSweepItem* sweep = sweep_owner.get();
        sweep->glow = glow;
        sweep->setSize({400, 400});
        sweep->setParentItem(w.content());
        auto arc = std::make_unique<KitSweepItem>();
        arc->arc = true;
        arc->glow = glow;
        arc->setSize({400, 400});
        const auto shot = [&](KitSweepItem* shown, double end) {
            shown->end = end;
            shown->update();
            sweep->setVisible(shown == sweep);
            arc->setParentItem(shown == arc.get() ? w.content() : nullptr);
            QTest::qWait(30);
            return w.get()->grabWindow();
        };
        for (double end : ends) {
            const QImage swept = shot(sweep, end), drawn = shot(arc.get(), end);
            const int apart = kit_pixels_apart(swept, drawn);
            QVERIFY2(apart <= 8, qPrintable(QString("end %1: %2 pixels apart, %3 drawn by the arc")
                                                 .arg(end).arg(apart).arg(kit_pixels_drawn(drawn))));
            if (end <= KitSweepItem::A0) QCOMPARE(kit_pixels_drawn(swept), 0);
            else QVERIFY(kit_pixels_drawn(swept) > 100);
        }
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
