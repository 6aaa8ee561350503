// Pictures of the settings tabs that the demo dashboard's pages do not open, with their looks, and
// of the custom items' editors, written to VELMOR_SHOTS_DIR: the Overview tab and its thresholds
// editor, the Thermal Image tab with its spin editor and its channel override dialog; on a
// desktop and a phone-sized window.
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_settings_tab_shots
#include "gauges/customization/setting_items.h"
#include "gauges/customization/settings_tabs.h"
#include "gauges/overview/overview_customization_view.h"
#include "gauges/thermal/thermal_image_customization_view.h"
#include "gauges/gauges_plugins.h"
#include "uix/popup/responsive_dialog.h"

#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <QQuickStyle>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LookWindow;

// Takes pictures without comparing them with stored ones: a row fails when a window, view or
// picture file does not come about. Each row opens one window and uses it for both tabs, so what
// one step leaves open or visible would show up in the next picture.
class TestSettingTabShots : public QObject {
    Q_OBJECT

    static bool shoot(LookWindow& w, const QString& name) {
        // The wait lets layout and opening animations finish; a picture taken straight after a tap
        // could show a dialog half open.
        QTest::qWait(velmor::testing::wait_ms(400));
        return velmor::testing::save_shot(w.get(), velmor::testing::shots_dir(), name);
    }
    static void close_dialogs(LookWindow& w) {
        // The search goes through the whole item tree, so a dialog is found however deep it sits.
        // The wait afterwards keeps a closing dialog out of the next picture.
        for (auto* d : w.get()->contentItem()->findChildren<uix::ResponsiveDialog*>()) d->dismiss();
        QTest::qWait(velmor::testing::wait_ms(600));
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase skips the whole class, so tabs() can count on a directory to
        // write to.
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("no VELMOR_SHOTS_DIR");
        // Qt Quick Controls takes its style before the first QML that imports it loads, so this
        // comes before a LookWindow exists.
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }

    void tabs_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("desktop") << QSize(1280, 800) << "desktop";
        QTest::newRow("phone") << QSize(400, 800) << "phone";
    }
    void tabs() {
        QFETCH(QSize, window);
        QFETCH(QString, suffix);
        auto w = LookWindow::material(window);
        QVERIFY(w->exposed());
        // Width is capped at 500: the desktop row gives 500 x 780, the phone row min(500, 380) =
        // 380 x 780, which leaves 10 pixels on each side of the phone.
        const QSizeF tab_size(std::min(500, window.width() - 20), window.height() - 20);

        auto* overview = w->add<OverviewCustomizationView>(QStringLiteral("Velmor.Gauges"), QStringLiteral("OverviewCustomizationView"));
        QVERIFY(overview);
        overview->setPosition({10, 10});
        overview->setSize(tab_size);
        overview->set_gauge_config(make_gauge_config(), "Settings");
        QVERIFY(shoot(*w, "settings_tab_overview-" + suffix));
        // release() plays the user's tap on the row, which opens the item's editor for the next
        // picture.
        overview->panel()->item("overview_prefs", "oil_press_thresholds")->release();
        QVERIFY(shoot(*w, "settings_item_thresholds-" + suffix));
        close_dialogs(*w);
        // Both tabs sit at (10, 10) in the same window, so the first is hidden before the second
        // is added.
        overview->setVisible(false);

        auto* thermal =
            w->add<ThermalImageCustomizationView>(QStringLiteral("Velmor.Gauges"), QStringLiteral("ThermalImageCustomizationView"));
        QVERIFY(thermal);
        thermal->setPosition({10, 10});
        thermal->setSize(tab_size);
        thermal->set_gauge_config(make_gauge_config(), "Settings");
        QVERIFY(shoot(*w, "settings_tab_thermal-" + suffix));
        thermal->panel()->item("thermalimage_prefs", "rows")->release();
        QVERIFY(shoot(*w, "settings_item_spin-" + suffix));
        close_dialogs(*w);
        thermal->panel()->item("thermalimage_prefs", "channel_overrides")->release();
        QVERIFY(shoot(*w, "settings_item_channel_override-" + suffix));
        close_dialogs(*w);
    }
};

VELMOR_TEST_MAIN(TestSettingTabShots)
#include "tst_settings_tab_shots.moc"
