// A style preset imported into a gauge and saved, in the application's window on the demo car's
// dashboard, every step a mouse click on the rendered window: the Driver page, the lock, the
// gauge's cog, EDIT, the Settings tab, PRESETS, "Import ... preset", a system preset, IMPORT, then
// PRESETS' "Save ... preset" and Customize Gauge SAVE. The preset save started before the SAVE
// takes its picture of the imported style, which the gauge does not show yet. The SAVE replaces
// the gauge the editor was opened on while the editor's dialog is still closing; the gauge
// afterwards carries the preset's style and the window lives on (a second editor opens on the
// new gauge).
//
// Pictures are taken in memory (and shots written to VELMOR_SHOTS_DIR when set): it runs wherever the window system draws (offscreen too). Freed memory is
// overwritten in this program, so that a read of a gone gauge fails here as it does in the
// application.
#include "dashboard/host/channel_analysis_widget.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/editor/gauge_editor_view.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/presets_button.h"
#include "uix/popup/responsive_dialog.h"

#include "dashboard_shell/demo_dashboard_kit.h"
#include "support/dialog_kit.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QQuickItemGrabResult>
#include <QQuickStyle>
#include <atomic>
#include <malloc.h>
#include <thread>

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

class TestStylePresetRoad : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

    // The first visible clickable item under root that shows text (its own or a child's).
    static QQuickItem* clickable_showing(QQuickItem* root, const QString& text) {
        if (!root || !root->isVisible()) return nullptr;
        if (root->metaObject()->indexOfSignal("clicked()") >= 0 && shows_text(root, text)) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = clickable_showing(child, text)) return found;
        return nullptr;
    }
    static bool shows_text(QQuickItem* item, const QString& text) {
        if (item->property("text").toString() == text) return true;
        for (QQuickItem* child : item->childItems())
            if (child->isVisible() && shows_text(child, text)) return true;
        return false;
    }

    // The visible item under root named name whose property key is value.
    static QQuickItem* named_with(QQuickItem* root, const QString& name, const char* key, const QString& value) {
        if (!root || !root->isVisible()) return nullptr;
        if (root->objectName() == name && root->property(key).toString() == value) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = named_with(child, name, key, value)) return found;
        return nullptr;
    }

    static dashboard::ChannelAnalysisWidget* host_of(DashboardShell* shell, const std::string& type) {
        for (auto* host : shell->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>())
            if (host->gauge() && gauges::config_gauge_type(*host->gauge_config()) == type) return host;
        return nullptr;
    }

    // The item's picture as the window draws it next.
    QImage picture_of(QQuickItem* item) {
        QSharedPointer<QQuickItemGrabResult> grab = item ? item->grabToImage() : nullptr;
        if (!grab) return {};
        bool ready = false;
        connect(grab.data(), &QQuickItemGrabResult::ready, this, [&ready] { ready = true; });
        pump_until([&] { return ready; });
        return ready ? grab->image() : QImage();
    }
    // How far apart two pictures look: the mean difference of their channels (0 to 255), both
    // scaled to one small size (transparent pixels count as black).
    static double apart(const QImage& a, const QImage& b) {
        const QSize small(120, 120);
        const QImage x = a.scaled(small).convertToFormat(QImage::Format_RGB32);
        const QImage y = b.scaled(small).convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int j = 0; j < small.height(); ++j)
            for (int i = 0; i < small.width(); ++i) {
                const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * small.width() * small.height());
    }

private slots:
    void initTestCase() {
        mallopt(M_PERTURB, 0xa5);
        QQuickStyle::setStyle("Material");
        velmor::set_base_dir(velmor::testing::build_base_dir());
        start_service();
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void import_then_save_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("preset");
        QTest::newRow("desktop, REST, analog") << QSize(1280, 800) << false << "Analog" << "analog_gauge" << "Night Dial";
        QTest::newRow("desktop, GraphQL, linear") << QSize(1280, 800) << true << "Bargraph" << "linear_gauge" << "Throttle Strip";
        QTest::newRow("phone, GraphQL, digital") << QSize(400, 800) << true << "Digital" << "digital_gauge" << "Pit Board";
    }
    void import_then_save() {
        QFETCH(QSize, size);
        QFETCH(bool, graphql);
        QFETCH(QString, type);
        QFETCH(QString, mapping);
        QFETCH(QString, preset);

        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, size, graphql);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        window_ = demo.window->get();
        driver_ = &demo.driver;
        const auto forget = qScopeGuard([this] {
            window_ = nullptr;
            driver_ = nullptr;
        });
        // The shipped system presets, as the application loads them at its start.
        // (the GraphQL form's come from the service: fetched on the GUI thread's transport).
        std::atomic<bool> loaded{false};
        PresetManager* catalogue = demo.presets.get();
        catalogue->set_velmor_token(token_);
        std::thread load([&] {
            catalogue->init({}, [&] { loaded = true; }, [&](const QString& why) {
                qWarning() << "presets:" << why;
                loaded = true;
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(loaded.load(), velmor::testing::wait_ms(30000));
        load.join();
        QVERIFY(!demo.presets->get_presets_by_type(mapping.toStdString()).empty());
        shell->laps_panel()->hide(true);
        pump(300);
        QVERIFY(go_to_page(shell, QStringLiteral("Driver")));
        pump(500);
        QVERIFY2(click(velmor::testing::find_named(window_->contentItem(), QStringLiteral("preferences_lock"))), "the lock");
        pump(300);

        dashboard::ChannelAnalysisWidget* host = host_of(shell, type.toStdString());
        QVERIFY2(host, qPrintable(type));
        const QPointer<gauges::BaseGauge> old_gauge(host->gauge());

        // The cog, then EDIT in its menu.
        QVERIFY2(click(velmor::testing::find_named(host, QStringLiteral("cog_panel"))), "the cog");
        const auto edit = [&] { return clickable_showing(window_->contentItem(), QStringLiteral("EDIT")); };
        QVERIFY2(pump_until([&] { return edit() != nullptr; }), "the cog's EDIT");
        pump(300);
        QVERIFY(click(edit()));
        QVERIFY2(pump_until([&] { return host->customize_dialog() && host->customize_dialog()->is_open(); }),
                 "Customize Gauge opens");
        uix::ResponsiveDialog* gauge_dialog = host->customize_dialog();
        auto* editor = gauge_dialog->findChild<gauges::GaugeEditorView*>();
        QVERIFY(editor);
        QVERIFY(pump_until([&] { return editor->tab_titles().contains(QStringLiteral("Settings")); }));
        pump(300);

        // The Settings tab and its PRESETS.
        QVERIFY2(click(named_with(editor, QStringLiteral("tab_label"), "modelData", QStringLiteral("Settings"))),
                 "the Settings tab");
        pump(500);
        auto* presets = editor->findChild<gauges::PresetsButton*>();
        QVERIFY2(presets, "the Settings tab's PRESETS");
        QVERIFY(click(presets));
        QVERIFY2(pump_until([&] { return presets->menu() && presets->menu()->isVisible(); }), "the PRESETS menu");
        pump(300);
        QVERIFY2(click(velmor::testing::find_named(window_->contentItem(), QStringLiteral("dropdown_row_0"))),
                 "Import ... preset");
        QVERIFY2(pump_until([&] { return presets->import_dialog() && presets->import_dialog()->is_open(); }),
                 "the import dialog");
        const auto row = [&] { return named_with(window_->contentItem(), "preset_row", "name", preset); };
        QVERIFY2(pump_until([&] { return row() != nullptr; }), qPrintable(preset));
        pump(300);
        QVERIFY(click(row()));
        auto* browser = presets->import_dialog()->findChild<gauges::PresetBrowserView*>();
        QVERIFY(browser);
        QVERIFY2(pump_until([&] { return browser->detail_dialog() && browser->detail_dialog()->is_open(); }),
                 "the preset's detail");
        pump(300);
        QVERIFY2(click(browser->detail_dialog()->button(QStringLiteral("IMPORT"))), "IMPORT");
        auto* style = editor->findChild<gauges::GaugeStyleCustomizationView*>();
        QVERIFY(style);
        QVERIFY2(pump_until([&] { return style->has_style(); }), "the preset's style taken");
        const Json imported = style->style();
        pump(600);

        // PRESETS' save before Customize Gauge SAVE: the gauge still shows its old look, the
        // preset's picture shows the imported one.
        const QImage old_look = picture_of(old_gauge);
        QVERIFY(!old_look.isNull());
        QVERIFY(click(presets));
        QVERIFY2(pump_until([&] { return presets->menu() && presets->menu()->isVisible(); }), "the PRESETS menu");
        pump(300);
        QVERIFY2(click(velmor::testing::find_named(window_->contentItem(), QStringLiteral("dropdown_row_1"))),
                 "Save ... preset");
        QVERIFY2(pump_until([&] { return presets->save_dialog() && presets->save_dialog()->is_open(); }), "the save dialog");
        gauges::PresetSaveView* save_view = presets->save_view();
        QVERIFY(save_view);
        QVERIFY2(pump_until([&] { return !save_view->captured_image().isNull(); }), "the preset's picture");
        // Its source draws the imported style (the gauge on the page draws the old one until the
        // SAVE), and the picture is not the old look's.
        auto* source = presets->property("source_widget").value<QQuickItem*>();
        QVERIFY(source && source != old_gauge.data());
        auto* drawn = qobject_cast<gauges::BaseGauge*>(source);
        if (!drawn) drawn = source->findChild<gauges::BaseGauge*>();
        QVERIFY2(drawn && drawn->gauge_config(), "a gauge draws the picture");
        QCOMPARE(gauges::config_at(*drawn->gauge_config(), {"Settings", "visual_settings"}), imported);
        const QImage picture = save_view->captured_image();
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty()) {
            pump(800);
            velmor::testing::save_shot(window_, dir, QString("preset_save_after_import-%1-%2x%3").arg(type).arg(size.width()).arg(size.height()));
        }
        QVERIFY2(apart(picture, old_look) > 2, qPrintable(QString::number(apart(picture, old_look))));
        QCOMPARE(save_view->preset_data(), imported);
        presets->save_dialog()->dismiss();
        QVERIFY(pump_until([&] { return !presets->save_dialog() || !presets->save_dialog()->is_open(); }));
        pump(300);

        // Customize Gauge SAVE: the gauge is replaced while its editor closes.
        QVERIFY2(click(gauge_dialog->button(QStringLiteral("SAVE"))), "Customize Gauge SAVE");
        QVERIFY2(pump_until([&] { return !host->customize_dialog(); }), "Customize Gauge closes");
        pump(1000);
        QVERIFY2(!old_gauge, "the SAVE replaced the gauge");
        QVERIFY(host->gauge());
        QCOMPARE(gauges::config_at(*host->gauge_config(), {"Settings", "visual_settings"}), imported);

        // The window lives on: the new gauge's editor opens and closes.
        host->show_customize_dialog();
        QVERIFY(pump_until([&] { return host->customize_dialog() && host->customize_dialog()->is_open(); }));
        host->customize_dialog()->dismiss();
        QVERIFY(pump_until([&] { return !host->customize_dialog(); }));
    }
};

VELMOR_TEST_MAIN(TestStylePresetRoad)
#include "tst_style_preset_road.moc"
