// Pictures of the dashboard's pages from the shipped default files, the dashboard menu on a
// locked and an unlocked page and the page settings dialog, at a desktop and a phone size
// (written only when VELMOR_SHOTS_DIR is set; run under xvfb-run with QT_QPA_PLATFORM=xcb).
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/pages/dashboard_buttons_panel.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/responsive_dialog.h"

#include "dashpages_kit.h"
#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/shots.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::DashPagesRig;
using velmor::testing::ManualAnimationDriver;

// Each data row builds one rig of that window size and takes its pictures in a fixed order, where
// a later one starts from the state the one before left. First the carousel goes through the
// pages; then the first page is locked and its menu opened, the lock is toggled inside that open
// menu, and the page settings are opened last. Every picture is taken after settle() on the manual
// driver. Without a pictures folder the test skips before it builds anything.
class TestDashboardPagesShots : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    void shots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << QSize(1280, 800) << false;
        QTest::newRow("phone") << QSize(400, 800) << true;
    }
    void shots() {
        QFETCH(QSize, size);
        QFETCH(bool, phone);
        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        const QString tag = QTest::currentDataTag();
        // Declared before the rig, so it is there when the window is made and is destroyed after
        // it.
        ManualAnimationDriver driver;
        DashPagesRig rig(size);
        QVERIFY(rig.window->exposed());
        rig.phone = phone;
        auto* pages = rig.make(velmor::base_dir());
        QVERIFY(pages->init_view());
        QQuickWindow* w = rig.window->get();
        rig.lock_button->setProperty("opacity", 1.0);
        rig.lock_button->brighten();
        for (size_t i = 0; i < pages->pages().size(); ++i) {
            DashPage* page = pages->pages()[i];
            // The slide is ended by hand before the page is entered with init_view(), as no user
            // is there to swipe to it.
            rig.carousel->load_slide(page);
            rig.carousel->finish_slide();
            page->init_view();
            velmor::testing::settle(driver);
            QVERIFY(velmor::testing::save_shot(w, dir, QString("dashpages_%1_page%2").arg(tag).arg(i)));
        }
        rig.carousel->load_slide(pages->pages().front());
        rig.carousel->finish_slide();
        DashPage* page = pages->current_page();
        // Set before the menu opens, so that its first picture shows the locked state whatever the
        // default files say.
        page->set_locked(true);
        pages->customize_dashboard();
        velmor::testing::settle(driver);
        QVERIFY(velmor::testing::save_shot(w, dir, "dashpages_" + tag + "_menu_locked"));
        // Unlocked from inside the menu, as the panel's lock does.
        auto* panel = qobject_cast<DashboardButtonsPanel*>(velmor::testing::find_named(w->contentItem(), "dropdown_row_0"));
        // Null when the first row of the menu is missing or is no DashboardButtonsPanel.
        QVERIFY(panel);
        panel->toggle_locked();
        velmor::testing::settle(driver);
        QVERIFY(velmor::testing::save_shot(w, dir, "dashpages_" + tag + "_menu_unlocked"));
        pages->edit_dashboard();
        velmor::testing::settle(driver);
        QVERIFY(velmor::testing::save_shot(w, dir, "dashpages_" + tag + "_settings"));
        pages->settings_dialog()->dismiss();
        velmor::testing::settle(driver);
    }
};

VELMOR_TEST_MAIN(TestDashboardPagesShots)
#include "tst_dashboard_pages_shots.moc"
