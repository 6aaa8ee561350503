#pragma once
// Screenshot tests of screens fed by the devservice: the pictures' folder (VELMOR_SHOTS_DIR; the
// test skips without it), the service started once per program, the window settled on a manual
// animation driver before each picture, and the two sizes every screen is looked at in. Run them
// under a real OpenGL platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <test>.
#include "core/resources.h"
#include "service/api/registration.h"
#include "support/animation_driver.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QCoreApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSize>
#include <QTest>

namespace velmor::testing {

class ServiceShotsTest : public ServiceTest {
protected:
    QString dir_;

    // For initTestCase: false (the caller skips) without a pictures' folder; else the Material
    // style, the build's base folder and the service.
    bool begin_shots() {
        dir_ = shots_dir();
        if (dir_.isEmpty()) return false;
        QQuickStyle::setStyle("Material");
        set_base_dir(build_base_dir());
        start_service();
        return true;
    }
    // For init() or the start of a case: the demo data anew, and the application registered on
    // the REST form.
    void prepare_rest_shots() {
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_REST, url("/graphql/"));
    }
    // For cleanupTestCase.
    void end_shots() {
        if (!dir_.isEmpty()) stop_service();
    }
    // Lets the window settle (posted events, `rounds` animation steps of `step_ms`, a frame
    // after each) and saves it as <dir>/<name>.png.
    bool settle_and_save(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name, int rounds = 4,
                         int step_ms = 200) const {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            driver.step(step_ms);
            (void)w->grabWindow();
        }
        return save_shot(w, dir_, name);
    }
    // The rows "desktop" and "phone" of the columns "size" and "suffix".
    static void add_shot_sizes(QSize desktop = {1280, 800}, QSize phone = {400, 800}) {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("desktop") << desktop << "desktop";
        QTest::newRow("phone") << phone << "phone";
    }
};

}  // namespace velmor::testing
