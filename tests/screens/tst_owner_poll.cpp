// The one start-up poll of an owner (OwnerPoll, behind ScreenBehavior::owner_ready and the lists'
// request_attr_ev): asked once per interval, never before the first, ended by the first true
// answer, replaced by a new start, kept when the answer itself starts it anew, and silent once its
// holder is gone.
#include "screens/base/owner_poll.h"
#include "support/fake_clock.h"

#include <QTest>
#include "support/test_main.h"

#include <memory>

using namespace velmor;
using namespace velmor::screens;

// Runs OwnerPoll on a fake clock, so no case waits in real time. Each case starts a poll with a
// context object and a callback that counts its own runs, moves the clock by hand and compares the
// counts; where it matters it also asks whether the poll is still active. The clock is declared
// first in each case, so it is there when the poll starts and outlives it.
class TestOwnerPoll : public QObject {
    Q_OBJECT

private slots:
    void asks_each_interval_until_ready_data() {
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("ready_on_ask");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("asks");
        QTest::addColumn<bool>("active");

        QTest::newRow("nothing before the first interval") << 0.5 << 3 << 0.49 << 0 << true;
        QTest::newRow("one ask at the first interval") << 0.5 << 3 << 0.5 << 1 << true;
        QTest::newRow("ready on the third ask ends the poll") << 0.5 << 3 << 10.0 << 3 << false;
        QTest::newRow("ready at once") << 0.5 << 1 << 10.0 << 1 << false;
        // Asks fall at 0.1, 0.2 and 0.3, so 0.35 gives three, one short of the ready answer, and
        // the poll must still be active.
        QTest::newRow("an event list's faster poll") << 0.1 << 4 << 0.35 << 3 << true;
        QTest::newRow("the faster poll ends too") << 0.1 << 4 << 5.0 << 4 << false;
    }
    void asks_each_interval_until_ready() {
        QFETCH(double, interval);
        QFETCH(int, ready_on_ask);
        QFETCH(double, elapsed);
        QFETCH(int, asks);
        QFETCH(bool, active);

        testing::FakeClock clock;
        QObject context;
        OwnerPoll poll;
        int asked = 0;
        poll.start(&context, [&] { return ++asked >= ready_on_ask; }, interval);
        QVERIFY(poll.is_active());
        // Small steps, so that a poll firing at the wrong period shows in the count.
        for (double t = 0; t + 1e-9 < elapsed; t += 0.05) clock.advance(std::min(0.05, elapsed - t));
        QCOMPARE(asked, asks);
        QCOMPARE(poll.is_active(), active);
    }

    void a_new_start_replaces_the_running_poll() {
        testing::FakeClock clock;
        QObject context;
        OwnerPoll poll;
        int first = 0;
        int second = 0;
        poll.start(&context, [&] { ++first; return false; });
        clock.advance(0.5);
        // The second poll counts its interval from this start: it asks at 1.0 and 1.5 on the
        // clock, which makes two, while the first stays at its one ask from 0.5.
        poll.start(&context, [&] { ++second; return false; });
        clock.advance(1.0);
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);
        poll.cancel();
        clock.advance(5.0);
        QCOMPARE(second, 2);
        QVERIFY(!poll.is_active());
    }

    void a_ready_answer_that_restarts_keeps_the_new_poll() {
        testing::FakeClock clock;
        QObject context;
        OwnerPoll poll;
        int restarted_asks = 0;
        poll.start(&context, [&] {
            // This start runs inside the outer callback. The true returned after it ends the old
            // poll, and must not cancel the one just started.
            poll.start(&context, [&] { ++restarted_asks; return false; });
            return true;
        });
        clock.advance(0.5);
        QVERIFY(poll.is_active());
        clock.advance(1.0);
        QCOMPARE(restarted_asks, 2);
    }

    void silent_once_its_context_or_holder_is_gone() {
        testing::FakeClock clock;
        int asked = 0;
        {
            auto context = std::make_unique<QObject>();
            OwnerPoll poll;
            poll.start(context.get(), [&] { ++asked; return false; });
            context.reset();
            clock.advance(1.0);
        }
        // The reverse of the case above: here the context lives on and the poll goes first, so the
        // poll's own end has to stop the asks.
        QObject context;
        {
            OwnerPoll poll;
            poll.start(&context, [&] { ++asked; return false; });
        }
        clock.advance(1.0);
        QCOMPARE(asked, 0);
    }
};

VELMOR_TEST_MAIN(TestOwnerPoll)
#include "tst_owner_poll.moc"
