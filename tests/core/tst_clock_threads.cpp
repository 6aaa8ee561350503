// The clock (fake and real), posting to the GUI thread and guarded callbacks.
#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/threading.h"
#include "support/fake_clock.h"

#include "support/test_main.h"
#include <QThread>
#include <memory>

using namespace velmor;
using velmor::testing::FakeClock;

class TestClockThreads : public QObject {
    Q_OBJECT
private slots:
    void fake_clock_fires_in_time_order() {
        FakeClock clock;
        QCOMPARE(&Clock::instance(), static_cast<Clock*>(&clock));
        std::vector<std::string> fired;
        clock.schedule_once(nullptr, 2.0, [&] { fired.push_back("b@2"); });
        clock.schedule_once(nullptr, 1.0, [&] {
            fired.push_back("a@1");
            // Scheduled while advancing, due within the same advance.
            clock.schedule_once(nullptr, 0.5, [&] { fired.push_back("c@1.5"); });
        });
        auto tick = clock.schedule_interval(nullptr, 0.75, [&] { fired.push_back("tick"); });
        clock.advance(1.6);
        QCOMPARE(fired, (std::vector<std::string>{"tick", "a@1", "tick", "c@1.5"}));
        tick->cancel();
        clock.advance(1.0);
        QCOMPARE(fired.back(), std::string("b@2"));
        QCOMPARE(clock.pending(), 0);
    }

    void trigger_restarts_its_wait() {
        FakeClock clock;
        int fired = 0;
        auto trigger = clock.create_trigger(nullptr, 1.0, [&] { ++fired; });
        clock.advance(5.0);
        QCOMPARE(fired, 0);  // not armed yet
        trigger->restart();
        clock.advance(0.9);
        trigger->restart();  // starts over
        clock.advance(0.9);
        QCOMPARE(fired, 0);
        clock.advance(0.2);
        QCOMPARE(fired, 1);
        QVERIFY(!trigger->is_active());
    }

    void events_of_a_destroyed_context_are_dropped() {
        FakeClock clock;
        int fired = 0;
        auto context = std::make_unique<QObject>();
        clock.schedule_once(context.get(), 1.0, [&] { ++fired; });
        clock.schedule_interval(context.get(), 0.5, [&] { ++fired; });
        context.reset();
        clock.advance(3.0);
        QCOMPARE(fired, 0);
    }

    void exceptions_in_callbacks_are_contained() {
        FakeClock clock;
        std::string reported;
        set_crash_hook([&](const std::string& d) { reported = d; });
        int after = 0;
        clock.schedule_once(nullptr, 0.1, [] { throw ValueError("bad value"); });
        clock.schedule_once(nullptr, 0.2, [&] { ++after; });
        clock.advance(1.0);
        QCOMPARE(after, 1);
        QCOMPARE(reported, std::string("ValueError: bad value"));
        set_crash_hook({});
    }

    void qt_clock_runs_on_the_event_loop() {
        QtClock clock;
        int once = 0, repeated = 0;
        auto handle = clock.schedule_once(nullptr, 0.0, [&] { ++once; });
        handle.reset();  // dropping the handle does not cancel the event
        auto repeat = clock.schedule_interval(nullptr, 0.001, [&] { ++repeated; });
        QTRY_COMPARE(once, 1);
        QTRY_VERIFY(repeated >= 2);
        repeat->cancel();
        const int seen = repeated;
        QCoreApplication::processEvents();
        QCOMPARE(repeated, seen);
        QVERIFY(clock.now() >= 0.0);
    }

    void post_to_gui_runs_on_the_context_thread() {
        QObject context;
        QThread* ran_on = nullptr;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            post_to_gui(&context, [&] { ran_on = QThread::currentThread(); });
        }));
        worker->start();
        worker->wait();
        QCOMPARE(ran_on, static_cast<QThread*>(nullptr));  // queued, not run on the worker
        QTRY_COMPARE(ran_on, QThread::currentThread());
    }

    void post_to_gui_drops_calls_for_a_dead_context() {
        bool ran = false;
        auto context = std::make_unique<QObject>();
        post_to_gui(context.get(), [&] { ran = true; });
        context.reset();
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void guarded_reports_failure() {
        QVERIFY(guarded([] {}));
        QVERIFY(!guarded([] { throw std::runtime_error("boom"); }, "Test"));
        auto wrapped = guard([](int v) { if (v < 0) throw KeyError("k"); });
        wrapped(1);
        wrapped(-1);  // must not throw
    }
};

VELMOR_TEST_GUILESS_MAIN(TestClockThreads)
#include "tst_clock_threads.moc"
