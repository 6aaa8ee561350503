// The press base: the held-back release on the fake clock, releases outside, cancel_event, the
// touch_behavior choices over a row beneath, and the pulsing press of PulseButtonBehaviorBase.
#include "support/dialog_kit.h"
#include "support/fake_clock.h"

#include "uix/behaviors/better_button_behavior.h"

#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

#include "uix/uix_plugins.h"

using velmor::testing::FakeClock;
using velmor::uix::BetterButtonBehavior;

namespace {

// A row with a button inside it, in a shown window.
struct Row {
    // The clock is declared first and so destroyed last, after the window and the buttons in it.
    // The spies come after the buttons they listen to.
    FakeClock clock;
    velmor::testing::LookWindow window{{300, 200}};
    BetterButtonBehavior* row = new BetterButtonBehavior(window.content());
    BetterButtonBehavior* button = new BetterButtonBehavior(row);
    QSignalSpy row_pressed{row, &BetterButtonBehavior::on_press};
    QSignalSpy pressed{button, &BetterButtonBehavior::on_press};
    QSignalSpy released{button, &BetterButtonBehavior::on_release};
    // The button covers x 20 to 120 and y 20 to 70 in the window, the row y 0 to 100 at full
    // width. So (50, 40) hits both, (250, 50) the row only and (250, 150) neither.
    Row() {
        row->setSize({300, 100});
        button->setPosition({20, 20});
        button->setSize({100, 50});
    }
    QPoint inside() const { return QPoint(50, 40); }
    void press(QPoint at) { QTest::mousePress(window.get(), Qt::LeftButton, {}, at); }
    void lift(QPoint at) { QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at); }
};

}  // namespace

class TestButtonBehavior : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, since Qt Quick Controls wants its style chosen before the
    // first control is loaded.
    void initTestCase() { velmor::testing::use_material_style(); }

    // The wait after the lift is what is left of the minimum, never below zero: 0.2 - 0.05 = 0.15
    // s, and 0 s once the button was held for 0.2 s or longer.
    void release_is_held_back_data() {
        QTest::addColumn<double>("min_state_time");
        QTest::addColumn<double>("held");
        // When on_release comes, counted from the lift.
        QTest::addColumn<double>("release_after_lift");
        QTest::newRow("no minimum") << 0.0 << 0.05 << 0.0;
        QTest::newRow("pulse button tapped for 0.05 s") << 0.2 << 0.05 << 0.15;
        QTest::newRow("held exactly the minimum") << 0.2 << 0.2 << 0.0;
        QTest::newRow("held longer") << 0.2 << 1.0 << 0.0;
        QTest::newRow("tapped at once") << 0.5 << 0.0 << 0.5;
    }
    void release_is_held_back() {
        QFETCH(double, min_state_time);
        QFETCH(double, held);
        QFETCH(double, release_after_lift);
        Row r;
        QVERIFY(r.window.exposed());
        r.button->set_min_state_time(min_state_time);
        r.press(r.inside());
        QCOMPARE(r.pressed.count(), 1);
        // held follows the finger and ends with the lift. pressed follows the look and lasts until
        // the release comes, so the two differ while a release is pending.
        QVERIFY(r.button->pressed() && r.button->held());
        r.clock.advance(held);
        r.lift(r.inside());
        QVERIFY(!r.button->held());
        if (release_after_lift > 0) {
            QCOMPARE(r.released.count(), 0);
            QVERIFY(r.button->pressed());
            QVERIFY(r.button->release_pending());
            // Checks 1 ms before the due time and 1 ms after it, for example at 0.149 s and 0.151
            // s, so rounding in the sums of doubles cannot decide the result.
            r.clock.advance(release_after_lift - 0.001);
            QCOMPARE(r.released.count(), 0);
            r.clock.advance(0.002);
        }
        QCOMPARE(r.released.count(), 1);
        QVERIFY(!r.button->pressed());
        QCOMPARE(r.row_pressed.count(), 0);  // the button took the press
    }

    // A lift outside gives no release, not even a late one, unless always_release is set. The
    // minimum of 0.2 s is there so that a wrongly pending release would show up during the 1 s
    // that follows.
    void lifted_outside() {
        Row r;
        QVERIFY(r.window.exposed());
        r.button->set_min_state_time(0.2);
        r.press(r.inside());
        QTest::mouseMove(r.window.get(), QPoint(250, 150));
        r.lift(QPoint(250, 150));
        QVERIFY(!r.button->pressed());  // back to normal at once
        r.clock.advance(1.0);
        QCOMPARE(r.released.count(), 0);

        r.button->set_always_release(true);
        r.press(r.inside());
        r.lift(QPoint(250, 150));
        // The press was lifted at once, so the release may still wait for the minimum; 1 s is more
        // than enough for it.
        r.clock.advance(1.0);
        QCOMPARE(r.released.count(), 1);
    }

    // The cancel must fall between the lift and the due time at 0.2 s. It drops the pending
    // release but leaves pressed set.
    void cancel_event_keeps_the_button_pressed() {
        Row r;
        QVERIFY(r.window.exposed());
        r.button->set_min_state_time(0.2);
        r.press(r.inside());
        r.lift(r.inside());
        r.button->cancel_event();
        r.clock.advance(1.0);
        QCOMPARE(r.released.count(), 0);
        QVERIFY(r.button->pressed());
        // The next press and release end it.
        r.press(r.inside());
        // Longer than the minimum, so the release comes with the lift itself and the clock need
        // not move again.
        r.clock.advance(0.3);
        r.lift(r.inside());
        QCOMPARE(r.released.count(), 1);
        QVERIFY(!r.button->pressed());
    }

    // The counts are for one tap where button and row overlap. "grab" differs from "ignore" in
    // that the press is used up and does not reach the row.
    void touch_behavior_data() {
        QTest::addColumn<QString>("behavior");
        QTest::addColumn<int>("button_presses");
        QTest::addColumn<int>("row_presses");
        QTest::newRow("process") << "process" << 1 << 0;
        QTest::newRow("ignore: the row beneath takes it") << "ignore" << 0 << 1;
        QTest::newRow("grab: nothing reacts") << "grab" << 0 << 0;
        QTest::newRow("unknown: like ignore") << "nonsense" << 0 << 1;
    }
    void touch_behavior() {
        QFETCH(QString, behavior);
        QFETCH(int, button_presses);
        QFETCH(int, row_presses);
        Row r;
        QVERIFY(r.window.exposed());
        r.button->set_touch_behavior(behavior);
        r.press(r.inside());
        r.lift(r.inside());
        QCOMPARE(r.pressed.count(), button_presses);
        // The clock has not moved since the lift, so this also expects a button with no minimum
        // set to release at once.
        QCOMPARE(r.released.count(), button_presses);
        QCOMPARE(r.row_pressed.count(), row_presses);
        // Beside the button the row gets its presses whatever the button says.
        r.press(QPoint(250, 50));
        r.lift(QPoint(250, 50));
        QCOMPARE(r.row_pressed.count(), row_presses + 1);
    }

    // Disabling in the middle of a press ends it without a release, and the lift that follows must
    // not bring one.
    void disabled_while_held_returns_to_normal() {
        Row r;
        QVERIFY(r.window.exposed());
        r.press(r.inside());
        r.button->setEnabled(false);
        QVERIFY(!r.button->pressed());
        r.lift(r.inside());
        QCOMPARE(r.released.count(), 0);
    }

    // The look: a press shrinks the drawing to a quarter and back in 75 ms each way, while the
    // release waits for 0.2 s after the press.
    void pulse_button() {
        FakeClock clock;
        // Two times run here apart from each other: the driver moves the animations in
        // milliseconds, the clock moves the release timer in seconds. Each is stepped by hand, so
        // one can be checked while the other stands still.
        velmor::testing::ManualAnimationDriver driver;
        velmor::testing::LookWindow w({300, 200});
        auto* b = w.add<BetterButtonBehavior>("Velmor.Uix", "PulseButtonBehaviorBase");
        QVERIFY(b);
        b->setSize({100, 100});
        QVERIFY(w.exposed());
        // The test sets no minimum itself; the 0.2 s come with the QML type.
        QCOMPARE(b->min_state_time(), 0.2);
        auto* body = velmor::testing::find_named(b, "body");
        QVERIFY(body);
        QSignalSpy released(b, &BetterButtonBehavior::on_release);
        // A touch near the edge: the shrunken drawing must not shrink the touch area.
        QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(95, 95));
        driver.step(75);
        QVERIFY(qAbs(body->scale() - 0.25) < 0.02);
        clock.advance(0.05);
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(95, 95));
        // 80 ms is a little over the 75 ms of the way back, so the drawing has its full size again
        // while the release is still waiting.
        driver.step(80);
        QCOMPARE(body->scale(), 1.0);
        QCOMPARE(released.count(), 0);
        // 0.05 + 0.151 = 0.201 s after the press, just past the minimum.
        clock.advance(0.151);
        QCOMPARE(released.count(), 1);
    }
};

VELMOR_TEST_MAIN(TestButtonBehavior)
#include "tst_button_behavior.moc"
