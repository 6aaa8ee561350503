// The auto-hiding option row: shown while the pointer moves over its gauge, hidden 2 s after
// the last movement, on the fake clock and with the fades moved by hand.
#include "support/animation_driver.h"
#include "support/fake_clock.h"
#include "support/look_window.h"

#include "core/errors.h"
#include "uix/behaviors/auto_hide_widget_behavior.h"

#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using velmor::testing::FakeClock;
using velmor::testing::ManualAnimationDriver;
using velmor::uix::AutoHideWidgetBehavior;

namespace {

// A gauge with its option row and first option button, in a shown window.
struct Gauge {
    FakeClock clock;
    ManualAnimationDriver driver;
    velmor::testing::LookWindow window{{400, 300}};
    QQuickItem* gauge = new QQuickItem(window.content());
    QQuickItem* row = new QQuickItem(gauge);
    QQuickItem* button = new QQuickItem(row);
    AutoHideWidgetBehavior* behavior = nullptr;
    bool shown = false;
    // The window is shown and the pointer rests in its far corner before the behaviour is made.
    Gauge() {
        gauge->setSize({200, 200});
        row->setSize({200, 40});
        button->setSize({40, 40});
        shown = window.exposed();
        move({395, 295});
        behavior = new AutoHideWidgetBehavior(gauge);
        behavior->_set_parent_widget_to_fade(button);
    }
    void move(QPoint to) { QTest::mouseMove(window.get(), to); }
    double row_opacity() const { return row->opacity(); }
};

}  // namespace

class TestAutoHide : public QObject {
    Q_OBJECT

private slots:
    void shows_while_the_pointer_moves_and_hides_after() {
        Gauge g;
        QVERIFY(g.shown);
        QCOMPARE(g.row_opacity(), 0.0);  // starts invisible
        QCOMPARE(g.behavior->target_widget_to_fade(), g.row);
        QVERIFY(!g.behavior->active_interaction().has_value());

        g.move({100, 100});
        QCOMPARE(g.behavior->active_interaction(), std::optional<bool>(true));
        g.driver.step(50);
        QVERIFY(g.row_opacity() > 0.3 && g.row_opacity() < 0.7);
        g.driver.step(60);
        QCOMPARE(g.row_opacity(), 1.0);  // in 0.1 s

        // Each move over the gauge starts the 2 s over.
        g.clock.advance(1.5);
        g.move({110, 100});
        g.clock.advance(1.9);
        QCOMPARE(g.behavior->active_interaction(), std::optional<bool>(true));
        g.clock.advance(0.2);
        QCOMPARE(g.behavior->active_interaction(), std::optional<bool>(false));
        QCOMPARE(g.row_opacity(), 1.0);  // fades, does not vanish
        g.driver.step(300);
        QCOMPARE(g.row_opacity(), 0.0);
    }

    void armed_at_construction() {
        Gauge g;
        QSignalSpy changed(g.behavior, &AutoHideWidgetBehavior::active_interactionChanged);
        g.clock.advance(2.01);
        QCOMPARE(g.behavior->active_interaction(), std::optional<bool>(false));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(g.behavior->property("active_interaction"), QVariant(false));
    }

    void a_touch_elsewhere_does_not_show_it() {
        Gauge g;
        QVERIFY(g.shown);
        g.move({300, 250});
        QTest::mouseClick(g.window.get(), Qt::LeftButton, {}, QPoint(300, 250));
        g.driver.step(200);
        QCOMPARE(g.row_opacity(), 0.0);
        QVERIFY(!g.behavior->active_interaction().has_value());
        // A touch on the gauge does.
        QTest::mouseClick(g.window.get(), Qt::LeftButton, {}, QPoint(50, 150));
        g.driver.step(200);
        QCOMPARE(g.row_opacity(), 1.0);
    }

    void a_hit_while_fading_out_shows_it_again() {
        Gauge g;
        QVERIFY(g.shown);
        g.move({100, 100});
        g.driver.step(200);
        g.clock.advance(2.01);
        g.driver.step(100);
        QVERIFY(g.row_opacity() < 1.0 && g.row_opacity() > 0.0);
        // active_interaction goes from false to true: the fade-in starts again.
        g.move({101, 100});
        g.driver.step(200);
        QCOMPARE(g.row_opacity(), 1.0);
        // Still true, yet the row was hidden by hand: a hit shows it again.
        g.row->setOpacity(0.5);
        g.move({102, 100});
        g.driver.step(200);
        QCOMPARE(g.row_opacity(), 1.0);
    }

    void disabled_for_good() {
        Gauge g;
        QVERIFY(g.shown);
        g.behavior->disable_interaction_behavior();
        g.move({100, 100});
        g.clock.advance(5);
        g.driver.step(300);
        QVERIFY(!g.behavior->active_interaction().has_value());
        QCOMPARE(g.row_opacity(), 0.0);
    }

    void gauge_without_parent_gets_no_hit() {
        Gauge g;
        QVERIFY(g.shown);
        g.gauge->setParentItem(nullptr);
        g.move({100, 100});
        QVERIFY(!g.behavior->active_interaction().has_value());
    }

    void host_must_be_an_item() {
        QObject plain;
        try {
            AutoHideWidgetBehavior behavior(&plain);
            QFAIL("a plain object was taken as host");
        } catch (const velmor::TypeError& e) {
            QVERIFY2(QString(e.what()).contains("QObject"), e.what());
        }
    }

    void widget_placed_later_gives_its_first_parent() {
        FakeClock clock;
        QQuickItem gauge;
        AutoHideWidgetBehavior behavior(&gauge);
        QQuickItem button;
        behavior._set_parent_widget_to_fade(&button);
        QVERIFY(!behavior.target_widget_to_fade());
        QQuickItem row;
        button.setParentItem(&row);
        QCOMPARE(behavior.target_widget_to_fade(), &row);
        QCOMPARE(row.opacity(), 0.0);
        QQuickItem other;
        button.setParentItem(&other);  // only the first parent counts
        QCOMPARE(behavior.target_widget_to_fade(), &row);
        button.setParentItem(nullptr);
    }
};

VELMOR_TEST_MAIN(TestAutoHide)
#include "tst_auto_hide.moc"
