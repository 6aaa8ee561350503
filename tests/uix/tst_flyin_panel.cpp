// The fly-in panel: showing and hiding (animated and at once), the requested hide with its
// minimum open time and the pointer that cancels it, Escape, touches outside its box, and the
// widgets it takes.
#include "support/dialog_kit.h"

#include "support/fake_clock.h"
#include "uix/behaviors/esc_key_handler.h"
#include "uix/host/window_host.h"
#include "uix/panel/flyin_panel.h"

#include <QMouseEvent>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

class FlyinPressRecorder : public QQuickItem {
public:
    explicit FlyinPressRecorder(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::LeftButton); }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

struct FlyinEscRecorder : EscKeyHandlerBehavior {
    bool on_esc_pressed(QQuickWindow*, QKeyEvent*) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

// An 800 x 600 window with a recorder beneath everything and a panel 250 dp wide at its right.
struct FlyinFixture {
    FakeClock clock;
    LookWindow window{{800, 600}};
    ManualAnimationDriver driver;
    FlyinPressRecorder* beneath = new FlyinPressRecorder(window.content());
    // Owned by the window's content item; the panel only places it.
    FlyinPressRecorder* content = new FlyinPressRecorder(window.content());
    FlyinPanel* panel = nullptr;

    FlyinFixture() {
        beneath->setSize({800, 600});
        panel = qobject_cast<FlyinPanel*>(create_in_window(window.get(), "FlyinPanel"));
        panel->setPosition({550, 0});
        panel->setSize({250, 600});
        panel->add_widget(content);
    }
    qreal slide() const { return panel->sliding_part()->mapToScene(QPointF(0, 0)).x(); }
};

}  // namespace

class TestFlyinPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_material_style(); }

    void starts_shown_and_slides() {
        FlyinFixture f;
        QVERIFY(f.window.exposed());
        QVERIFY(!f.panel->is_hidden());
        QCOMPARE(f.slide(), 550.0);
        QCOMPARE(f.content->width(), 230.0);  // beside the 20 dp handle

        f.panel->hide();
        f.driver.step(250);
        QVERIFY(!f.panel->is_hidden());  // recorded only when the slide ends
        QVERIFY(f.slide() > 550 && f.slide() < 780);
        settle(f.driver, 400);
        QVERIFY(f.panel->is_hidden());
        QCOMPARE(f.slide(), 780.0);  // only the handle in view

        f.panel->toggle();
        settle(f.driver, 600);
        QVERIFY(!f.panel->is_hidden());
        QCOMPARE(f.slide(), 550.0);

        f.panel->hide(true);
        QVERIFY(f.panel->is_hidden());  // at once
        QCOMPARE(f.slide(), 780.0);
    }

    void a_resize_keeps_the_panel_at_the_right_edge_data() {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<qreal>("slide");
        QTest::newRow("shown") << false << 750.0;
        QTest::newRow("hidden") << true << 980.0;
    }
    void a_resize_keeps_the_panel_at_the_right_edge() {
        QFETCH(bool, hidden);
        QFETCH(qreal, slide);
        FlyinFixture f;
        QVERIFY(f.window.exposed());
        if (hidden) f.panel->hide(true);
        f.panel->setX(750);  // the right edge moved to 1000
        QCOMPARE(f.slide(), slide);
    }

    void requested_hide_waits_and_respects_the_open_time() {
        FlyinFixture f;
        QVERIFY(f.window.exposed());
        f.panel->hide(true);
        f.panel->show();
        settle(f.driver, 600);
        f.clock.advance(0.3);
        f.panel->schedule_hide();  // shown 0.3 s ago: ignored
        QVERIFY(!f.panel->hide_pending());
        f.clock.advance(0.3);
        f.panel->schedule_hide();
        QVERIFY(f.panel->hide_pending());
        f.clock.advance(0.5);
        f.panel->schedule_hide();  // keeps the deadline it has
        f.clock.advance(0.49);
        QVERIFY(!f.panel->is_hidden());
        f.clock.advance(0.02);  // 1.0 s after the request
        settle(f.driver, 600);
        QVERIFY(f.panel->is_hidden());
    }

    void the_pointer_over_the_panel_cancels_a_requested_hide() {
        FlyinFixture f;
        QVERIFY(f.window.exposed());
        f.panel->schedule_hide();
        QTest::mouseMove(f.window.get(), QPoint(300, 300));  // beside the panel
        QVERIFY(f.panel->hide_pending());
        QTest::mouseMove(f.window.get(), QPoint(650, 300));
        QVERIFY(!f.panel->hide_pending());
        f.clock.advance(1.5);
        settle(f.driver, 600);
        QVERIFY(!f.panel->is_hidden());
    }

    void escape_hides_a_shown_panel_only() {
        FlyinFixture f;
        QVERIFY(f.window.exposed());
        FlyinEscRecorder below;
        f.panel->disable_esc_handler();
        below.enable_esc_handler(f.window.get());
        f.panel->show();  // bound above the other handler
        settle(f.driver, 600);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(below.calls, 0);  // taken by the panel
        settle(f.driver, 600);
        QVERIFY(f.panel->is_hidden());
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(below.calls, 1);  // hidden: passed on
        below.disable_esc_handler();
    }

    void touches_outside_its_box_go_past_it() {
        FlyinFixture f;
        QVERIFY(f.window.exposed());
        // A drawing area narrower than the window: shown, the sliding part starts 100 dp left of
        // the panel's own box.
        f.panel->set_drawing_width(700);
        f.panel->hide(true);
        f.panel->show();
        settle(f.driver, 600);
        QCOMPARE(f.slide(), 450.0);
        render_frame(f.window.get());
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(520, 300));  // on the content, outside the box
        QCOMPARE(f.content->presses, 0);
        QCOMPARE(f.beneath->presses, 1);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(600, 300));  // inside
        QCOMPARE(f.content->presses, 1);
        QCOMPARE(f.beneath->presses, 1);
    }

    void declared_in_qml_the_owner_widgets_go_in_order() {
        auto window = LookWindow::material({800, 600},
                                           "    FlyinPanel { objectName: 'panel'; x: 550; width: 250; height: 600\n"
                                           "        Item { objectName: 'laps' }\n"
                                           "        Item { objectName: 'grip'; width: 8; height: 40 }\n"
                                           "    }",
                                           "import Velmor.Uix");
        QVERIFY(window->get());
        auto* panel = qobject_cast<FlyinPanel*>(find_named(window->content(), "panel"));
        QVERIFY(panel);
        QCOMPARE(panel->content()->objectName(), "laps");
        QCOMPARE(panel->handle()->objectName(), "grip");
        QCOMPARE(panel->content()->size(), QSizeF(230, 600));
    }

    void takes_one_content_and_one_handle() {
        FlyinFixture f;
        auto* handle = new QQuickItem(f.window.content());
        handle->setSize({10, 30});
        f.panel->add_widget(handle);
        QCOMPARE(f.panel->content(), f.content);
        QCOMPARE(f.panel->handle(), handle);
        QCOMPARE(handle->position(), QPointF(5, 285));  // centred in the handle strip
        QQuickItem third;
        try {
            f.panel->add_widget(&third);
            QFAIL("a third widget was taken");
        } catch (const FlyinPanelException& e) {
            QCOMPARE(QString(e.what()), "Can only add one content widget and one handle widget to FlyinPanel");
        }
    }
};

VELMOR_TEST_MAIN(TestFlyinPanel)
#include "tst_flyin_panel.moc"
