// The shipped dashboard in the application's window at the desktop and the phone size of the
// demo, two laps played, every page entered in turn: on the desktop every grid page's panels lie
// inside the visible page (none has to be scrolled to be seen whole); at both sizes no gauge lies
// under the playback bar or the laps panel's handle, no value of a gauge shows nothing (looked at
// a few times from when its data came, the playback paused), no text of a gauge is wider than its
// box or painted outside its gauge or past the sides of the view it scrolls in, a gauge's cog
// covers none of its values, and a chart's value box stays over its plot, over half of it at
// most. The page's name shows in the dashboard's own toast, under an open dialog.
#include "dashboard/host/channel_analysis_widget.h"
#include "dashboard/layouts/flow_gauge_view.h"
#include "gauges/charts/chart_gauge.h"
#include "gauges/charts/graph.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/toast/toast.h"

#include "dashboard_shell/demo_dashboard_kit.h"
#include "support/look_faults.h"
#include "support/test_main.h"

#include <QQuickStyle>
#include <algorithm>

using namespace velmor;
using namespace velmor::screens;

class TestPagesFit : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

    // The values that show nothing in the current page's gauges.
    static QStringList values_blank(QQuickItem* screen) {
        QStringList faults;
        const QString name = screen->property("dash_name").toString();
        for (auto* host : screen->findChildren<dashboard::ChannelAnalysisWidget*>()) {
            if (!host->gauge() || !velmor::testing::look_is_shown(host)) continue;
            const QString what = QString::fromStdString(gauges::config_gauge_type(*host->gauge_config()));
            for (const QString& f : velmor::testing::look_values_blank(host->gauge())) faults << name + ": " + what + ": " + f;
        }
        return faults;
    }

    // The faults of the current page's look.
    static QStringList page_faults(DashboardShell* shell, bool desktop) {
        using namespace velmor::testing;
        QStringList faults;
        QQuickItem* screen = shell->current_screen();
        const QString name = screen->property("dash_name").toString();
        auto* scroll = screen->findChild<QQuickItem*>("flow_scroll");
        if (auto* page = qobject_cast<dashboard::FlowGaugeView*>(screen); page && desktop) {
            for (const dashboard::FlowGaugeGridPanel* panel : page->grid()->panels()) {
                const QRectF in_view = panel->mapRectToItem(scroll, QRectF(0, 0, panel->width(), panel->height()));
                if (in_view.bottom() > scroll->height() + 0.5)
                    faults << QString("a panel reaches %1 below a view %2 high").arg(in_view.bottom()).arg(scroll->height());
            }
        }
        for (auto* host : screen->findChildren<dashboard::ChannelAnalysisWidget*>()) {
            if (!host->gauge() || !look_is_shown(host)) continue;
            const QString what = QString::fromStdString(gauges::config_gauge_type(*host->gauge_config()));
            if (const QString under = look_under(host, scroll, shell->playback_bar(), what, "playback bar"); !under.isEmpty())
                faults << under;
            // The laps panel's handle at the right edge stays clear of the gauges.
            if (auto* handle = shell->laps_panel()->findChild<QQuickItem*>("flyin_handle"))
                if (const QString under = look_under(host, scroll, handle, what, "laps handle"); !under.isEmpty())
                    faults << under;
            // The cog, brightened as a touch does, covers no value of its gauge where a place
            // along the top would leave them all free.
            host->brighten();
            const bool free_place = !host->cog_covers_value(0) || !host->cog_covers_value(1) || !host->cog_covers_value(-1);
            if (free_place && host->cog_covers_value(host->cog_place()))
                faults << QString("the cog %1 covers a value of the %2")
                              .arg(look_rect_text(host->mapRectToScene(host->cog_box(host->cog_place()))), what);
            // Across the page, where only a scrolled page may reach below it.
            QQuickItem* within = scroll ? scroll : screen;
            const QRectF r = host->mapRectToItem(within, QRectF(0, 0, host->width(), host->height()));
            if (r.left() < -1 || r.right() > within->width() + 1 || (!scroll && (r.top() < -1 || r.bottom() > within->height() + 1)))
                faults << look_outside_parent(host, within, what, "page");
            faults << look_texts_wider_than_their_box(host->gauge());
            faults << look_texts_outside(host, what);
            faults << look_texts_cut_sideways(host->gauge());
            if (auto* chart = qobject_cast<gauges::ChartGauge*>(host->gauge())) faults << value_box_faults(chart, what);
            faults << look_values_blank(host->gauge());
        }
        for (QString& f : faults) f = name + ": " + f;
        return faults;
    }

    // A chart's value box, shown beside the cursor: it stays over the plot (off the axis labels
    // and titles round it, as far as it fits there) and leaves half of the plot to be seen.
    static QStringList value_box_faults(gauges::ChartGauge* chart, const QString& what) {
        using namespace velmor::testing;
        auto* box = chart->findChild<QQuickItem*>("value_box");
        if (!box || !look_is_shown(box)) return {};
        QStringList faults;
        const QRectF plot = chart->graph()->laid_out_area().translated(chart->graph()->position());
        const QRectF r = box->mapRectToItem(chart, QRectF(0, 0, box->width(), box->height()));
        if (r.height() <= plot.height() && r.width() <= plot.width() && !plot.adjusted(-1, -1, 1, 1).contains(r))
            faults << QString("the value box of %1 %2 reaches outside its plot %3").arg(what, look_rect_text(r), look_rect_text(plot));
        if (r.width() > plot.width() / 2 + 1)
            faults << QString("the value box of %1 is %2 wide over a plot %3 wide").arg(what).arg(r.width()).arg(plot.width());
        return faults;
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle("Material");
        velmor::set_base_dir(velmor::testing::build_base_dir());
        start_service();
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void pages_fit_data() { add_shot_sizes(); }
    void pages_fit() {
        QFETCH(QSize, size);
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, size, false);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        // With two laps played, as the pages are seen most: the playback bar under them.
        play_two_laps(demo);
        if (QTest::currentTestFailed()) return;
        const size_t count = shell->page_collection().screens().size();
        QStringList faults;
        for (size_t turn = 0; turn < count; ++turn) {
            QQuickItem* screen = shell->current_screen();
            const QString name = screen->property("dash_name").toString();
            // Built once entered, laid out on the next frame, its gauges given their data.
            QTRY_VERIFY2(!screen->findChildren<dashboard::ChannelAnalysisWidget*>().isEmpty(), qPrintable(name));
            if (auto* page = qobject_cast<dashboard::FlowGaugeView*>(screen))
                QTRY_VERIFY2(page->grid() && !page->grid()->panels().empty() &&
                                 std::all_of(page->grid()->panels().begin(), page->grid()->panels().end(),
                                             [](const auto& panel) { return panel && panel->height() > 0; }),
                             qPrintable(name));
            // Its gauges' values show from when the data came, also while the playback is
            // paused: each look is taken a few times, shorter apart than a blink of a value.
            QTest::qWait(1000);
            QStringList blank;
            for (int look = 0; look < 5 && blank.isEmpty(); ++look) {
                blank = values_blank(screen);
                QTest::qWait(100);
            }
            faults << blank;
            demo.cursor_at();
            QTest::qWait(300);
            faults << page_faults(shell, size.width() >= 600);
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
            QVERIFY(shell->current_screen() != screen);
        }
        for (const QString& f : faults) qWarning().noquote() << "look fault:" << f;
        QVERIFY2(faults.isEmpty(), qPrintable(QString("%1 look faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
    }

    // The page's name comes up in the dashboard's own toast, which lies in the dashboard under
    // the window's dialogs, clear of the playback bar; the window's toast stays for messages.
    void page_name_toast_stays_under_dialogs() {
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, QSize(1280, 800), false);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        play_two_laps(demo);
        if (QTest::currentTestFailed()) return;
        auto* page_toast = shell->findChild<uix::Toast*>("page_toast");
        QVERIFY(page_toast);
        auto* host = shell->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>().value(0);
        QVERIFY(host);
        host->show_customize_dialog();
        QTRY_VERIFY(host->customize_dialog());
        shell->next_page();
        if (shell->carousel()) shell->carousel()->finish_slide();
        const QString name = shell->current_screen()->property("dash_name").toString();
        QTRY_VERIFY(page_toast->shown());
        QCOMPARE(page_toast->text(), name);
        uix::Toast* window_toast = demo.window->get()->findChild<uix::Toast*>("velmor_window_toast");
        QVERIFY(!window_toast || !window_toast->shown() || window_toast->text() != name);
        // Drawn with the dashboard: the dialog's popup lies above it.
        QVERIFY(shell->isAncestorOf(page_toast));
        auto* pill = page_toast->findChild<QQuickItem*>("toast_pill");
        QVERIFY(pill);
        const QRectF at = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
        const QRectF bar = shell->playback_bar()->mapRectToScene(
            QRectF(0, 0, shell->playback_bar()->width(), shell->playback_bar()->height()));
        QVERIFY2(!at.intersects(bar), qPrintable(velmor::testing::look_rect_text(at)));
        host->customize_dialog()->dismiss();
    }

    // The laps panel's handle takes its own clicks: opening and closing the panel over a page
    // hands no press to what lies under it, and the page arrows stay clear of the open panel.
    void laps_handle_keeps_its_clicks() {
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, QSize(1280, 800), false);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        QQuickWindow* window = demo.window->get();
        shell->laps_panel()->hide(true);
        QVERIFY(go_to_page(shell, QStringLiteral("Map")));
        QTest::qWait(500);
        // Over the whole page, above its gauges: every press the page gets.
        struct PressProbe : QQuickItem {
            int presses = 0;
            explicit PressProbe(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::AllButtons); }
            void mousePressEvent(QMouseEvent* e) override {
                ++presses;
                e->accept();
            }
        };
        QQuickItem* page = shell->current_screen();
        auto* probe = new PressProbe(page);
        probe->setSize(page->size());
        probe->setZ(1e6);
        for (bool open : {true, false}) {
            auto* handle = shell->laps_panel()->findChild<QQuickItem*>("flyin_handle");
            QVERIFY(handle);
            const QPoint at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
            // The slide runs on the test's animation driver.
            for (int i = 0; i < 40 && shell->laps_panel()->is_hidden() == open; ++i) {
                QTest::qWait(20);
                demo.driver.step(50);
            }
            QCOMPARE(shell->laps_panel()->is_hidden(), !open);
            QTest::qWait(700);
            QVERIFY2(probe->presses == 0, open ? "opening" : "closing");
            if (!open) continue;
            // The open panel leaves the arrows nothing to cover.
            auto* panel = shell->laps_panel()->sliding_part();
            for (const char* name : {"page_next", "page_previous"}) {
                auto* arrow = shell->findChild<QQuickItem*>(name);
                QVERIFY(arrow);
                QVERIFY2(velmor::testing::look_under(arrow, nullptr, panel, name, "laps panel").isEmpty(), name);
            }
        }
    }
};

VELMOR_TEST_MAIN(TestPagesFit)
#include "tst_pages_fit.moc"
