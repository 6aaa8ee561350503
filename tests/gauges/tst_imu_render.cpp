// The IMU gauge drawn for real: the 3-D scene needs OpenGL (3.0 or later), which the offscreen
// platform lacks, so this test skips there and runs under Xvfb with Mesa's software renderer
// (CTest: tst_imu_render_xvfb). It checks that the shipped car is drawn and that a cornering
// sample moves it; with VELMOR_SHOTS_DIR it saves the pictures:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_imu_render
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauges_plugins.h"
#include "gauges/imu/imu_gauge.h"
#include "uix/imu/imu_view.h"

#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

const std::vector<std::string> RENDER_CHANNELS{"AccelX", "AccelY", "AccelZ", "Yaw", "Pitch", "Roll"};

// Why the scene cannot be drawn here, or empty text when it can.
QString no_opengl_reason() {
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal")
        return QStringLiteral("no OpenGL on the %1 platform: run under xvfb-run with QT_QPA_PLATFORM=xcb").arg(platform);
    QOpenGLContext context;
    if (!context.create()) return QStringLiteral("no OpenGL context can be made on %1").arg(platform);
    const QSurfaceFormat f = context.format();
    if (f.majorVersion() < 3)
        return QStringLiteral("OpenGL %1.%2 is older than the 3.0 that the 3-D scene needs").arg(f.majorVersion()).arg(f.minorVersion());
    return {};
}

// The share of pixels inside box that differ from the window's background.
double drawn_share(const QImage& image, const QRect& box) {
    const QColor background("#151515");
    int drawn = 0, all = 0;
    for (int y = box.top(); y <= box.bottom(); y += 2)
        for (int x = box.left(); x <= box.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) + qAbs(c.blue() - background.blue()) > 24)
                ++drawn;
        }
    return all ? double(drawn) / all : 0;
}

double changed_share(const QImage& a, const QImage& b, const QRect& box) {
    int changed = 0, all = 0;
    for (int y = box.top(); y <= box.bottom(); y += 2)
        for (int x = box.left(); x <= box.right(); x += 2) {
            ++all;
            if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
        }
    return all ? double(changed) / all : 0;
}

}  // namespace

class TestImuRender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString reason = no_opengl_reason();
        if (!reason.isEmpty()) QSKIP(qPrintable(reason));
    }

    // The demo car at rest (1 g down, no rates) and in a right-hand bend of the demo lap
    // (braking a little, 1.45 g sideways, turning at 28 degrees a second, rolling).
    void car_at_rest_and_cornering() {
        FakeClock clock;
        auto w = LookWindow::material({800, 450});
        QVERIFY(w->get());
        std::unique_ptr<BaseGauge> made(new_imu_gauge({.engine = &w->engine}, w->content()));
        auto* gauge = qobject_cast<IMUGauge*>(made.get());
        QVERIFY(gauge);
        gauge->setSize({800, 450});
        gauge->set_gauge_config(make_gauge_config(Json::object()));
        clock.advance_frame();
        QVERIFY(gauge->imu_view());
        QVERIFY2(gauge->imu_view()->imu_obj(), qPrintable(gauge->imu_view()->error_message()));
        QVERIFY(w->exposed());

        const SourceRef lap(7, 1);
        const std::vector<double> rest{0, 0, 1.0, 0, 0, 0}, cornering{-0.35, 1.45, 1.03, 28.0, 1.5, 9.0};
        GaugeResults results;
        for (size_t k = 0; k < RENDER_CHANNELS.size(); ++k) {
            results.emplace_back(RENDER_CHANNELS[k],
                                 velmor::testing::test_channel(RENDER_CHANNELS[k], lap, {rest[k], cornering[k]},
                                                               {.min = k < 3 ? -3 : -120, .max = k < 3 ? 3 : 120,
                                                                .precision = k < 3 ? 2 : 1}));
        }
        gauge->add_results(RENDER_CHANNELS, results);

        auto grab = [&](long long index, const QString& name) {
            gauge->update_data_index(lap, index);
            QTest::qWait(velmor::testing::wait_ms(200));
            const QImage image = w->get()->grabWindow();
            if (!velmor::testing::shots_dir().isEmpty()) image.save(velmor::testing::shots_dir() + "/" + name + ".png");
            return image;
        };
        const QImage at_rest = grab(0, "imu_rest");
        const QImage in_bend = grab(1, "imu_cornering");
        const qreal dpr = at_rest.devicePixelRatio();
        const QRect middle = QRect(300 * dpr, 140 * dpr, 200 * dpr, 170 * dpr);
        QVERIFY2(drawn_share(at_rest, middle) > 0.15, "the car is not drawn");
        QVERIFY2(changed_share(at_rest, in_bend, middle) > 0.05, "the cornering sample does not move the car");
    }

    // The catalogue's preview pictures: each shipped model alone on its own (written only with
    // VELMOR_SHOTS_DIR; scripts/make-imu-models says where they go).
    void model_previews() {
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        const ModelCollection models;
        for (const auto& m : models.get_models()) {
            auto w = LookWindow::material({360, 200}, "ImuView { objectName: 'view'; anchors.fill: parent }", "import Velmor.Uix");
            QVERIFY(w->get());
            auto* view = w->get()->findChild<uix::ImuView*>("view");
            QVERIFY(view);
            view->set_position_z(-6.5);
            view->set_rotation_y(150);
            view->set_rotation_x(-14);
            view->set_position_y(-0.05);
            view->load_model(models.resolve(m.obj));
            QVERIFY(w->exposed());
            QTest::qWait(velmor::testing::wait_ms(200));
            QVERIFY(w->get()->grabWindow().save(velmor::testing::shots_dir() + "/" + QFileInfo(m.preview).completeBaseName() + ".png"));
        }
    }
};

VELMOR_TEST_MAIN(TestImuRender)
#include "tst_imu_render.moc"
