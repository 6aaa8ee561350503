// Pictures of the bitmap gauge with its look, written to VELMOR_SHOTS_DIR: a picture letterboxed
// in its own colours, the same tinted by an active colour alert of its channel, and stretched;
// on a desktop and a phone-sized window.
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_bitmap_gauge_shots
#include "gauges/bitmap/bitmap_gauge.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauges_plugins.h"

#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QPainter>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LookWindow;

namespace {

// A picture in several colours with a transparent corner: a white disc on blue, a yellow bar.
std::string shots_bitmap_picture() {
    QImage image(640, 360, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 560, 360), QColor(30, 90, 200));
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(280, 180), 140, 140);
    p.fillRect(QRect(40, 300, 480, 30), QColor(250, 210, 40));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

}  // namespace

class TestBitmapGaugeShots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("no VELMOR_SHOTS_DIR");
    }

    void gauge_pictures_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("name");
        QTest::newRow("desktop") << QSize(1280, 420) << "bitmap_gauge_desktop";
        QTest::newRow("phone") << QSize(390, 800) << "bitmap_gauge_phone";
    }
    void gauge_pictures() {
        QFETCH(QSize, window);
        QFETCH(QString, name);
        auto w = LookWindow::material(window);
        DashboardState state;
        state.set_channel_color("OilTemp", std::make_shared<ColorAlertAction>(Rgba{1, 0.25, 0.1, 1}));
        const std::string picture = shots_bitmap_picture();
        const bool phone = window.width() < 600;
        const double cell_w = phone ? window.width() - 20.0 : (window.width() - 40.0) / 3;
        const double cell_h = phone ? (window.height() - 40.0) / 3 : window.height() - 20.0;
        const char* channels[] = {"Speed", "OilTemp", "Speed"};
        const char* keep[] = {"1", "1", "0"};
        std::vector<BitmapGauge*> made;
        for (int i = 0; i < 3; ++i) {
            BaseGauge* g = gauge_factory_create("Bitmap", {.engine = &w->engine, .dashboard_state = &state}, w->content());
            QVERIFY(g);
            g->setPosition(phone ? QPointF(10, 10 + i * (cell_h + 10)) : QPointF(10 + i * (cell_w + 10), 10));
            g->setSize({cell_w, cell_h});
            g->set_gauge_config(make_gauge_config(
                {{"Gauge Type", {{"gauge", "Bitmap"}}},
                 {"Channel", {{"channel", channels[i]}}},
                 {"Settings", {{"bitmap", {{"bitmap_prefs", {{"keep_aspect_ratio", keep[i]}, {"encoded_gauge_image", picture}}}}}}}}));
            g->add_results({channels[i]}, {});
            g->update_data_index(SourceRef{}, 0);
            made.push_back(qobject_cast<BitmapGauge*>(g));
        }
        QVERIFY(w->exposed());
        QTest::qWait(velmor::testing::wait_ms(900));  // the rescale after the first layout
        QVERIFY(velmor::testing::save_shot(w->get(), velmor::testing::shots_dir(), name));
        // The full picture, then the one scaled to the gauge: two textures each.
        for (BitmapGauge* g : made) QCOMPARE(g->texture_uploads(), 2);
        // A new tint is the shader's colour only; a new size one texture more, once it settles.
        BitmapGauge* first = made.front();
        state.set_channel_color("Speed", std::make_shared<ColorAlertAction>(Rgba{0.2, 1, 0.2, 1}));
        first->update_data_index(SourceRef{}, 1);
        QCOMPARE(first->active_color(), (Rgba{0.2, 1, 0.2, 1}));
        QTest::qWait(velmor::testing::wait_ms(200));
        (void)w->get()->grabWindow();
        QCOMPARE(first->texture_uploads(), 2);
        first->setSize(first->size() * 0.8);
        QTest::qWait(velmor::testing::wait_ms(900));
        (void)w->get()->grabWindow();
        QCOMPARE(first->texture_uploads(), 3);
    }
};

VELMOR_TEST_MAIN(TestBitmapGaugeShots)
#include "tst_bitmap_gauge_shots.moc"
