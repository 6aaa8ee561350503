// The gauge editor's settings tabs on the demo dashboard, in the application's window at a
// desktop and a phone size: signed in to the in-process devservice, the demo car opened, two
// recorded laps ticked, then the editor of a map gauge (its Track and Settings tabs), of the video
// gauge, of a bitmap gauge, of the Vehicle page's overview and thermal image gauges (a long panel
// a window's height at a time) and of the Driver page's analog, digital and linear gauges (their
// Settings tabs, their full-window style editors, and the analog one's PRESETS menu, a system
// preset imported through it and saved) opened from their pages, and the Bitmap page
// itself. Writes its
// pictures to VELMOR_SHOTS_DIR (skipped without it); run under a real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard_shell tst_editor_tabs_walkthrough
#include "dashboard_shell/demo_dashboard_kit.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/customization/settings_tabs.h"
#include "gauges/map/map_view_customization_view.h"
#include "gauges/editor/gauge_editor_view.h"
#include "gauges/presets/presets_button.h"
#include "uix/popup/responsive_dialog.h"
#include "support/dialog_kit.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

class TestEditorTabsWalkthrough : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

    // The first gauge host of the current page whose gauge is of that type.
    static dashboard::ChannelAnalysisWidget* host_of(DashboardShell* shell, const std::string& type) {
        for (auto* host : shell->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>())
            if (gauges::config_gauge_type(*host->gauge_config()) == type) return host;
        return nullptr;
    }

    // The list of a settings panel's look.
    static QQuickItem* panel_flick(uix::SettingsPanel* panel) {
        if (!panel) return nullptr;
        for (auto* item : panel->findChildren<QQuickItem*>())
            if (item->inherits("QQuickFlickable")) return item;
        return nullptr;
    }

private slots:
    void initTestCase() {
        if (!begin_shots()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { end_shots(); }

    void editor_tabs_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("desktop") << QSize(1280, 800) << "desktop";
        QTest::newRow("phone") << QSize(400, 800) << "phone";
    }
    void editor_tabs() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, size, false);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        QQuickWindow* window = demo.window->get();
        ManualAnimationDriver& driver = demo.driver;
        shot(window, driver, "dashboard_laps_panel-" + suffix);

        play_two_laps(demo);
        if (QTest::currentTestFailed()) return;
        QTest::qWait(1500);

        struct Case {
            const char* page;
            std::string type;
            QStringList tabs;
        };
        const std::vector<Case> cases{{"Map", "Map View", {"Track", "Settings"}},
                                      {"Video", "Video", {"Settings"}},
                                      {"Bitmap", "Bitmap", {"Settings"}},
                                      {"Vehicle", "Overview", {"Settings"}},
                                      {"Vehicle", "Thermal Image", {"Settings"}},
                                      {"Driver", "Analog", {"Settings"}},
                                      {"Driver", "Digital", {"Settings"}},
                                      {"Driver", "Bargraph", {"Settings"}}};
        for (const Case& c : cases) {
            QVERIFY2(go_to_page(shell, c.page), c.page);
            QTest::qWait(1200);
            if (QString(c.page) == "Bitmap") shot(window, driver, "bitmap_page-" + suffix);
            dashboard::ChannelAnalysisWidget* host = host_of(shell, c.type);
            QVERIFY2(host, c.page);
            host->show_customize_dialog();
            QTRY_VERIFY(host->customize_dialog());
            auto* editor = host->customize_dialog()->findChild<gauges::GaugeEditorView*>();
            QVERIFY(editor);
            QTRY_VERIFY(editor->tab_titles().size() > 1);
            bool imported = false;
            for (const QString& tab : c.tabs) {
                const int index = int(editor->tab_titles().indexOf(tab));
                QVERIFY2(index >= 0, qPrintable(tab));
                editor->set_current_index(index);
                QTest::qWait(800);
                // The Driver and Vehicle pages hold several kinds: named by the gauge there.
                const QString what = QString(c.page) == "Driver" || QString(c.page) == "Vehicle"
                                         ? QString::fromStdString(c.type).remove(' ')
                                         : QString(c.page);
                const QString name = QString("editor_%1_%2-").arg(what.toLower(), tab.toLower());
                shot(window, driver, name + suffix);
                // A settings panel longer than the tab, a window's height at a time.
                if (auto* tab_view = editor->findChild<gauges::PanelCustomizationView*>(); tab_view && tab == "Settings")
                    if (QQuickItem* flick = panel_flick(tab_view->panel())) {
                        const double end = flick->property("contentHeight").toDouble() - flick->height();
                        for (int page = 1; end > 0 && (page - 1) * flick->height() * 0.9 < end; ++page) {
                            flick->setProperty("contentY", std::min(end, page * flick->height() * 0.9));
                            QTest::qWait(300);
                            shot(window, driver, name + QString("scrolled%1-").arg(page) + suffix);
                        }
                    }
                // The map's settings offer the map mode: the login's satellite source reached the tab.
                if (auto* map = editor->findChild<gauges::MapViewCustomizationView*>(); map && tab == "Settings")
                    QVERIFY(map->panel()->item("mapview_prefs", "map_mode"));
                // A style tab's full-window style editor, over the dashboard.
                if (auto* style = editor->findChild<gauges::GaugeStyleCustomizationView*>(); style && tab == "Settings") {
                    style->open_editor();
                    // Its first opening: "Loading..." while the editor is built.
                    if (style->loading_dialog()) {
                        for (int i = 0; i < 4; ++i) driver.step(100);  // the dialog open, the clock not run
                        velmor::testing::save_shot(window, velmor::testing::shots_dir(),
                                                   QString("style_editor_%1_loading-").arg(what.toLower()) + suffix);
                    }
                    QTRY_VERIFY(style->dialog() && style->editor());
                    QTest::qWait(1200);
                    shot(window, driver, QString("style_editor_%1-").arg(what.toLower()) + suffix);
                    style->dialog()->dismiss();
                    for (int i = 0; i < 10; ++i) driver.step(100);
                    QTest::qWait(300);
                }
                // A style tab's PRESETS menu.
                if (auto* presets = editor->findChild<gauges::PresetsButton*>(); presets && c.type == "Analog") {
                    presets->open_menu();
                    QTRY_VERIFY(presets->menu());
                    QTest::qWait(500);
                    shot(window, driver, QString("editor_%1_presets_menu-").arg(what.toLower()) + suffix);
                    presets->menu()->dismiss();
                    QTest::qWait(500);
                    // A system preset imported: the import dialog, the preset's detail, IMPORT.
                    presets->open_import_dialog();
                    QTRY_VERIFY(presets->import_dialog());
                    QTest::qWait(800);
                    shot(window, driver, QString("editor_%1_presets_import-").arg(what.toLower()) + suffix);
                    auto* browser = presets->import_dialog()->findChild<gauges::PresetBrowserView*>();
                    QVERIFY(browser);
                    QQuickItem* row = nullptr;
                    QTRY_VERIFY((row = velmor::testing::find_named(window->contentItem(), QStringLiteral("preset_row"))));
                    QTest::mouseClick(window, Qt::LeftButton, {}, velmor::testing::centre_of(row));
                    QTRY_VERIFY(browser->detail_dialog());
                    QTest::qWait(800);
                    shot(window, driver, QString("editor_%1_presets_detail-").arg(what.toLower()) + suffix);
                    QQuickItem* import = browser->detail_dialog()->button(QStringLiteral("IMPORT"));
                    QVERIFY(import);
                    QTest::mouseClick(window, Qt::LeftButton, {}, velmor::testing::centre_of(import));
                    auto* style = editor->findChild<gauges::GaugeStyleCustomizationView*>();
                    QTRY_VERIFY(style && style->has_style());
                    QTest::qWait(800);
                    shot(window, driver, QString("editor_%1_preset_imported-").arg(what.toLower()) + suffix);
                    imported = true;
                }
            }
            // A preset imported is saved: the SAVE replaces the gauge while its editor closes.
            if (imported) {
                QPointer<gauges::BaseGauge> old_gauge(host->gauge());
                QQuickItem* save = host->customize_dialog()->button(QStringLiteral("SAVE"));
                QVERIFY(save);
                velmor::testing::render_frame(window);
                QTest::mouseClick(window, Qt::LeftButton, {}, velmor::testing::centre_of(save));
                for (int i = 0; i < 20 && host->customize_dialog(); ++i) {
                    driver.step(100);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QCoreApplication::processEvents();
                }
                QVERIFY(!host->customize_dialog());
                QVERIFY(!old_gauge);
                QTest::qWait(800);
                shot(window, driver, QString("driver_page_preset_saved-") + suffix);
                continue;
            }
            host->customize_dialog()->dismiss();
            for (int i = 0; i < 20 && host->customize_dialog(); ++i) {
                driver.step(100);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
            QVERIFY(!host->customize_dialog());
        }
    }
};

VELMOR_TEST_MAIN(TestEditorTabsWalkthrough)
#include "tst_editor_tabs_walkthrough.moc"
