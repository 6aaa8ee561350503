// The shipped dashboard in the application's window at the desktop size of the demo, two laps
// played: every grid page's panels lie inside the visible page, none has to be scrolled to be
// seen whole.
#include "dashboard/layouts/flow_gauge_view.h"

#include "dashboard_shell/demo_dashboard_kit.h"
#include "support/test_main.h"

#include <QQuickStyle>
#include <algorithm>

using namespace velmor;
using namespace velmor::screens;

class TestDesktopPagesFit : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        QQuickStyle::setStyle("Material");
        velmor::set_base_dir(velmor::testing::build_base_dir());
        start_service();
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void grid_pages_fit_the_desktop() {
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, QSize(1280, 800), false);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        // With two laps played, as the pages are seen most: the playback bar under them.
        play_two_laps(demo);
        if (QTest::currentTestFailed()) return;
        const size_t count = shell->page_collection().screens().size();
        int grids = 0;
        for (size_t turn = 0; turn < count; ++turn) {
            QQuickItem* screen = shell->current_screen();
            const QString name = screen->property("dash_name").toString();
            if (auto* page = qobject_cast<dashboard::FlowGaugeView*>(screen)) {
                ++grids;
                auto* scroll = page->findChild<QQuickItem*>("flow_scroll");
                QVERIFY2(scroll, qPrintable(name));
                // Built once entered, and laid out on the next frame.
                QTRY_VERIFY2(page->grid() && !page->grid()->panels().empty() &&
                                 std::all_of(page->grid()->panels().begin(), page->grid()->panels().end(),
                                             [](const auto& panel) { return panel && panel->height() > 0; }),
                             qPrintable(name));
                QTRY_VERIFY2(scroll->height() > 0, qPrintable(name));
                for (const dashboard::FlowGaugeGridPanel* panel : page->grid()->panels()) {
                    const QRectF in_view = panel->mapRectToItem(scroll, QRectF(0, 0, panel->width(), panel->height()));
                    QVERIFY2(in_view.bottom() <= scroll->height() + 0.5,
                             qPrintable(QString("%1: a panel reaches %2 below a view %3 high")
                                            .arg(name).arg(in_view.bottom()).arg(scroll->height())));
                }
            }
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
            QVERIFY(shell->current_screen() != screen);
        }
        QVERIFY(grids > 1);
    }
};

VELMOR_TEST_MAIN(TestDesktopPagesFit)
#include "tst_desktop_pages_fit.moc"
