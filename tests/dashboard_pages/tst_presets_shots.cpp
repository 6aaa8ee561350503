// Pictures of the preset dialogs over the devservice's shared dashboard pages, at a desktop and
// a phone size: the browser's Shared tab, a preset's detail, "Rate it", "Report preset", the
// save view with its editor and the manage view, the toast of a report over the open detail, the
// System tab while its catalogue updates and after (written only when VELMOR_SHOTS_DIR is set; run
// under xvfb-run with QT_QPA_PLATFORM=xcb).
#include "dashboard/dashboard_plugins.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/preset_lists_views.h"
#include "gauges/presets/presets_button.h"
#include "service/api/api.h"
#include "service/presets/preset_manager.h"
#include "uix/popup/responsive_dialog.h"

#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/test_main.h"
#include "support/testkit.h"

using namespace velmor;
using namespace velmor::gauges;
using namespace velmor::testing;

// Each data row signs in afresh, opens a window of its own size and walks the dialogs in one long
// pass, where later steps lean on earlier ones. The entry read from the Shared tab feeds the
// detail, rating and report dialogs, and the import dialog stays open beneath them until the
// System tab is done. Service answers need the real event loop while animations need the manual
// driver, so waits between pictures serve both. A failed QVERIFY returns from the slot and ends
// that row.
class TestPresetsShots : public QObject, public ServiceTest {
    Q_OBJECT

    // Lets answers arrive and animations run, for about ms.
    static void presets_shots_wait(ManualAnimationDriver& driver, int ms = 1500) {
        // Each round counts as 100 of ms: 50 in the real event loop, then a settle given 50. The
        // default 1500 makes fifteen rounds and 400 makes four; 250 would round up to three.
        for (int t = 0; t < ms; t += 100) {
            QTest::qWait(50);
            settle(driver, 50);
        }
    }
    static void close(ManualAnimationDriver& driver, uix::ResponsiveDialog* dialog) {
        // A null dialog is skipped, yet the driver still settles, so the next picture does not
        // start in the middle of a closing animation.
        if (dialog) dialog->dismiss();
        settle(driver);
    }

private slots:
    void initTestCase() {
        use_material_style();
        start_service();
    }
    void init() {
        // Qt Test calls this before each data row, so the phone row is seeded again after the
        // desktop row has sent its report.
        prepare_service();
        service().seed("presets");
    }
    void cleanupTestCase() { stop_service(); }

    void shots_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void shots() {
        QFETCH(QSize, size);
        const QString dir = shots_dir();
        // Checked before the connection and the window are made, so a run without the directory
        // skips early.
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        // The tag goes into each picture's name, as in "presets_phone_browser", which keeps the
        // two sizes from overwriting each other.
        const QString tag = QTest::currentDataTag();
        auto api = std::make_shared<VelmorAPI>(token_);
        bool signed_in = false;
        api->init_connection([&](const VelmorAccount&, const VelmorUser&) { signed_in = true; }, {});
        QVERIFY(QTest::qWaitFor([&] { return signed_in; }, velmor::testing::wait_ms(10000)));
        ManualAnimationDriver driver;
        auto window = LookWindow::material(size);
        QVERIFY(window->exposed());
        QQuickWindow* w = window->get();
        PresetHost host;
        host.velmor = api;

        // The browser on its Shared tab.
        PresetBrowserView* browser = nullptr;
        uix::ResponsiveDialog* import = open_preset_import_dialog("Import Dashboard", "velmor_dash", host, {}, {}, w, &browser);
        QVERIFY(import && browser);
        QQuickItem* tabs = find_named(browser, "preset_tabs");
        QVERIFY(tabs);
        tabs->setProperty("currentIndex", 2);
        // The list fills only once the service answers, and front() on an empty list below would
        // be undefined.
        QVERIFY(QTest::qWaitFor([&] { return browser->shared_tab()->presets()->count() > 0; }, velmor::testing::wait_ms(10000)));
        presets_shots_wait(driver);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_browser"));

        // A shared page in the detail dialog.
        PresetEntry entry = browser->shared_tab()->presets()->entries().front();
        browser->open_detail(entry);
        presets_shots_wait(driver);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_detail"));
        // Reported from the open detail: the toast over the detail dialog.
        {
            bool reported = false;
            uix::ResponsiveDialog* asked = ReportDialog(api, "presets", entry.online->preset_id, entry.name(), [&] { reported = true; }).open(w);
            QVERIFY(asked);
            // The button is found by its exact label. If the label changes, no callback runs and
            // the wait below times out.
            for (const auto& b : asked->buttons_and_callbacks())
                if (b.text == "YES, CONTINUE REPORTING") b.callback(b.button);
            QVERIFY(QTest::qWaitFor([&] { return reported; }, velmor::testing::wait_ms(10000)));
            presets_shots_wait(driver, 400);
            QVERIFY(save_shot(w, dir, "presets_" + tag + "_detail_reported"));
        }
        close(driver, browser->detail_dialog());

        uix::ResponsiveDialog* rating = open_rating_dialog(api, entry, {}, w);
        QVERIFY(rating);
        if (auto* stars = qobject_cast<StarRatingWidget*>(rating->content())) stars->set_rating(4);
        presets_shots_wait(driver, 400);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_rating"));
        close(driver, rating);

        // Opened a second time only for its picture: no button is pressed before it is dismissed.
        uix::ResponsiveDialog* report = ReportDialog(api, "presets", entry.online->preset_id, entry.name(), {}).open(w);
        QVERIFY(report);
        presets_shots_wait(driver, 400);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_report"));
        close(driver, report);

        // The System tab while the catalogue updates (the service answers slowly meanwhile).
        TempDir catalogue;
        // Works in a temporary directory of its own, so both rows start without a catalogue left
        // by the other.
        PresetManager manager(catalogue.path(), {}, token_);
        browser->system_tab()->set_preset_manager(&manager);
        tabs->setProperty("currentIndex", 0);
        QVERIFY(QTest::qWaitFor([&] { return browser->system_tab()->update_enabled(); }, velmor::testing::wait_ms(3000)));
        // Set before the update starts, so that its requests meet the delay: the picture is taken
        // after about 400 ms, well within the 1500.
        service().set_delay_ms(1500);
        browser->system_tab()->update_presets();
        presets_shots_wait(driver, 400);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_system_updating"));
        // Lifted before waiting for the end, so that the remaining requests and the later sections
        // are not slowed.
        service().set_delay_ms(0);
        QVERIFY(QTest::qWaitFor([&] { return !browser->system_tab()->updating(); }, velmor::testing::wait_ms(30000)));
        presets_shots_wait(driver);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_system"));
        close(driver, import);

        // Saving: the two tabs, then the editor of a new preset.
        PresetSaveView* save = nullptr;
        uix::ResponsiveDialog* saving = open_preset_save_dialog(
            "Save Dashboard", "velmor_dash", host, Json{{"dash_type", "freeform"}, {"dash_name", "Mine"}}, nullptr, w, &save);
        QVERIFY(saving && save);
        QImage captured(500, 250, QImage::Format_RGBA8888);
        // A new QImage holds uninitialised pixels; the fill makes the picture the same on each
        // run.
        captured.fill(QColor("#2d6cdf"));
        save->set_captured_image(captured);
        presets_shots_wait(driver, 400);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_save"));
        save->create_new();
        QVERIFY(save->editor());
        save->editor()->set_name("Club race, wet");
        save->editor()->set_notes("Rain lights on the second page.");
        presets_shots_wait(driver, 400);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_save_editor"));
        // The editor lies over the save dialog, so it is closed first.
        close(driver, save->editor_dialog());
        close(driver, saving);

        // Managing: the user's own dashboards.
        PresetManageView* manage = nullptr;
        uix::ResponsiveDialog* managing = open_preset_manage_dialog("Manage Dashboards", "velmor_dash", host, w, &manage);
        QVERIFY(managing && manage);
        // Row 0 is selected below, so at least one preset must have arrived.
        QVERIFY(QTest::qWaitFor([&] { return manage->list()->presets()->count() > 0; }, velmor::testing::wait_ms(10000)));
        presets_shots_wait(driver);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_manage"));
        manage->list()->select_row(0);
        presets_shots_wait(driver, 600);
        QVERIFY(save_shot(w, dir, "presets_" + tag + "_manage_edit"));
        close(driver, manage->editor_dialog());
        close(driver, managing);
    }
};

VELMOR_TEST_MAIN(TestPresetsShots)
#include "tst_presets_shots.moc"
