// The serial worker: order, last-snapshot-wins replacement, waiting until idle, calls that wait
// for a result, failing jobs, both ways of stopping, posts after the stop, the context object
// and the thread's name. Nothing here sleeps: jobs that must hold the worker wait on a gate.
#include "core/errors.h"
#include "core/serial_worker.h"
#include "core/threading.h"
#include "support/log_capture.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include "support/test_main.h"
#include <future>
#include <numeric>
#include <thread>
#include <tuple>
#include <vector>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

using namespace velmor;
using velmor::testing::LogCapture;

namespace {

// A job waits on it until the test opens it.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

// What the jobs did, from any thread.
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

using Entries = std::vector<std::string>;

// Posts a job that holds the worker until gate opens; returns once the job is running.
void hold(SerialWorker& worker, const Gate& gate) {
    auto running = std::make_shared<std::promise<void>>();
    std::future<void> started = running->get_future();
    worker.post([&gate, running] {
        running->set_value();
        gate.wait();
    });
    started.wait();
}

}  // namespace

class TestSerialWorker : public QObject {
    Q_OBJECT
private slots:
    void jobs_run_in_order_on_the_named_thread() {
        SerialWorker worker("TestWorker");
        std::vector<int> order;
        std::vector<QThread*> threads;
        for (int i = 0; i < 200; ++i) {
            QVERIFY(worker.post([&order, &threads, i] {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
            }));
        }
        QString name;
        QByteArray native_name;
        worker.post([&] {
            name = QThread::currentThread()->objectName();
#ifdef Q_OS_LINUX
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            native_name = buffer;
#endif
        });
        worker.wait_idle();
        std::vector<int> expected(200);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(order, expected);
        QVERIFY(threads.front() != QThread::currentThread());
        QVERIFY(std::all_of(threads.begin(), threads.end(), [&](QThread* t) { return t == threads.front(); }));
        QCOMPARE(name, QString("TestWorker"));
#ifdef Q_OS_LINUX
        QCOMPARE(native_name, QByteArray("TestWorker"));  // what a debugger shows
#endif
        QVERIFY(!worker.is_current());
    }

    // Each poster's jobs keep their order when several threads post at once.
    void posts_from_many_threads() {
        SerialWorker worker("TestWorker");
        constexpr int kThreads = 4;
        constexpr int kJobs = 500;
        std::vector<std::vector<int>> seen(kThreads);  // touched on the worker only
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&worker, &seen, t] {
                for (int i = 0; i < kJobs; ++i) worker.post([&seen, t, i] { seen[t].push_back(i); });
            });
        }
        for (auto& poster : posters) poster.join();
        worker.wait_idle();
        std::vector<int> expected(kJobs);
        std::iota(expected.begin(), expected.end(), 0);
        for (const auto& jobs : seen) QCOMPARE(jobs, expected);
    }

    // Only a job still waiting is replaced; the replacement goes to the end of the queue, so jobs
    // posted in between keep their place before it. Other keys are not touched.
    void post_latest_replaces_only_the_waiting_job() {
        SerialWorker worker("TestWorker");
        Journal journal;
        Gate gate;
        std::promise<void> running;
        worker.post_latest("save", [&] {
            running.set_value();
            gate.wait();
            journal.add("save 1");
        });
        running.get_future().wait();  // "save 1" runs now
        worker.post_latest("save", [&] { journal.add("save 2"); });
        worker.post([&] { journal.add("move aside"); });
        worker.post_latest("other", [&] { journal.add("other 1"); });
        worker.post_latest("save", [&] { journal.add("save 3"); });
        worker.post_latest("save", [&] { journal.add("save 4"); });
        gate.open();
        worker.wait_idle();
        QCOMPARE(journal.entries(), (Entries{"save 1", "move aside", "other 1", "save 4"}));
        // Once it has run the key is free again.
        worker.post_latest("save", [&] { journal.add("save 5"); });
        worker.wait_idle();
        QCOMPARE(journal.entries().back(), std::string("save 5"));
    }

    // A thread waiting while a job holds the worker returns only once everything posted has
    // run, a replaced job through its replacement.
    void wait_idle_waits_for_the_held_worker() {
        SerialWorker worker("TestWorker");
        Journal journal;
        Gate gate;
        hold(worker, gate);
        worker.post_latest("save", [&] { journal.add("first"); });
        worker.post([&] { journal.add("other"); });
        std::promise<void> waiting;
        auto waited = std::async(std::launch::async, [&] {
            waiting.set_value();
            worker.wait_idle();
            return journal.entries();
        });
        waiting.get_future().wait();
        worker.post_latest("save", [&] { journal.add("second"); });
        gate.open();
        QCOMPARE(waited.get(), (Entries{"other", "second"}));
    }

    // On the worker itself wait_idle() returns at once and runs nothing.
    void wait_idle_on_the_worker_returns_at_once() {
        SerialWorker worker("TestWorker");
        Journal journal;
        worker.post([&] {
            worker.wait_idle();
            journal.add(worker.is_current() ? "waited on the worker" : "elsewhere");
        });
        worker.post([&] { journal.add("next"); });
        worker.wait_idle();
        QCOMPARE(journal.entries(), (Entries{"waited on the worker", "next"}));
    }

    void run_sync_from_another_thread_data() {
        QTest::addColumn<bool>("from_gui");
        QTest::newRow("GUI thread") << true;
        QTest::newRow("other thread") << false;
    }
    void run_sync_from_another_thread() {
        QFETCH(bool, from_gui);
        SerialWorker worker("TestWorker");
        auto calls = [&worker] {
            QThread* caller = QThread::currentThread();
            QThread* ran_on = worker.run_sync([] { return QThread::currentThread(); });
            bool raised = false;
            try {
                worker.run_sync([]() -> int { throw ValueError("no result"); });
            } catch (const ValueError& e) {
                raised = std::string(e.what()) == "no result";
            }
            return std::tuple(caller, ran_on, raised);
        };
        LogCapture capture;
        const auto [caller, ran_on, raised] = from_gui ? calls() : std::async(std::launch::async, calls).get();
        QVERIFY(ran_on != caller);
        QCOMPARE(worker.run_sync([] { return QThread::currentThread(); }), ran_on);
        QVERIFY(raised);
        // The exception went to the caller, not to the log.
        QVERIFY(LogCapture::matching("TestWorker:").isEmpty());
    }

    // Called by a job, run_sync() runs at once, inside that job, before the jobs queued after it.
    void run_sync_on_the_worker_runs_inline() {
        SerialWorker worker("TestWorker");
        Journal journal;
        Gate gate;
        hold(worker, gate);
        worker.post([&] {
            const int value = worker.run_sync([&] {
                journal.add("inline");
                return 7;
            });
            journal.add(value == 7 ? "after inline" : "wrong value");
        });
        worker.post([&] { journal.add("queued after"); });
        gate.open();
        worker.wait_idle();
        QCOMPARE(journal.entries(), (Entries{"inline", "after inline", "queued after"}));
    }

    void failing_job_is_logged_and_the_worker_goes_on() {
        SerialWorker worker("TestWorker");
        std::vector<std::string> reported;
        std::mutex mutex;
        set_crash_hook([&](const std::string& description) {
            std::lock_guard lock(mutex);
            reported.push_back(description);
        });
        LogCapture capture;
        Journal journal;
        worker.post([] { throw ValueError("disk on fire"); });
        worker.post([] { throw 42; });
        worker.post([&] { journal.add("still running"); });
        worker.wait_idle();
        set_crash_hook(nullptr);
        QCOMPARE(journal.entries(), (Entries{"still running"}));
        QCOMPARE(LogCapture::matching("TestWorker: unhandled exception"),
                 (QStringList{"TestWorker: unhandled exception ValueError: disk on fire",
                              "TestWorker: unhandled exception unknown exception"}));
        QCOMPARE(reported, (std::vector<std::string>{"ValueError: disk on fire", "unknown exception"}));
    }

    // Jobs waiting at the stop: run or dropped as asked, and their futures never hang. The stop
    // happens while a job holds the worker (it ends once posts are refused, that is once the stop
    // has begun), from the test's thread, from the destructor or from that job itself.
    void stop_with_waiting_jobs_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("waiting_run");
        QTest::newRow("stop, run them") << "run" << true;
        QTest::newRow("stop, drop them") << "drop" << false;
        QTest::newRow("destructor runs them") << "destroy" << true;
        QTest::newRow("on the worker, run them") << "worker run" << true;
        QTest::newRow("on the worker, drop them") << "worker drop" << false;
    }
    void stop_with_waiting_jobs() {
        QFETCH(QString, how);
        QFETCH(bool, waiting_run);
        const bool on_worker = how.startsWith("worker");
        const auto pending = how.endsWith("drop") ? SerialWorker::Pending::Drop : SerialWorker::Pending::Run;
        LogCapture capture;
        Journal journal;
        auto worker = std::make_unique<SerialWorker>("TestWorker");
        std::promise<void> running;
        Gate posted;
        std::promise<void> stopped_on_worker;
        worker->post([&, w = worker.get()] {
            if (!on_worker) w->post_latest("probe", [] {});
            running.set_value();
            if (on_worker) {
                posted.wait();
                w->stop(pending);  // closes the worker and returns
                stopped_on_worker.set_value();
            } else {
                // Until the stop has begun, posting works (the probe replaces itself).
                while (w->post_latest("probe", [] {})) std::this_thread::yield();
            }
            journal.add("holding job");
        });
        running.get_future().wait();
        for (int i = 1; i <= 3; ++i) worker->post([&journal, i] { journal.add(format("waiting {}", i)); });
        std::future<int> result = worker->submit([] { return 5; });
        if (on_worker) {
            posted.open();
            stopped_on_worker.get_future().wait();
        }

        if (how == "destroy") worker.reset();
        else worker->stop(pending);  // after a stop on the worker: waits for the thread here
        Entries expected{"holding job"};
        if (waiting_run) expected.insert(expected.end(), {"waiting 1", "waiting 2", "waiting 3"});
        QCOMPARE(journal.entries(), expected);
        if (waiting_run) {
            QCOMPARE(result.get(), 5);
        } else {
            QVERIFY_THROWS_EXCEPTION(RuntimeError, result.get());
            QCOMPARE(LogCapture::matching("SerialWorker: TestWorker stopped"),
                     QStringList{on_worker ? "SerialWorker: TestWorker stopped, 4 waiting jobs dropped"
                                           : "SerialWorker: TestWorker stopped, 5 waiting jobs dropped"});
        }
        if (worker) worker->stop();  // again: nothing more happens
        QCOMPARE(journal.entries(), expected);
    }

    void post_after_stop_is_dropped_data() {
        QTest::addColumn<bool>("started");
        QTest::newRow("after running") << true;
        QTest::newRow("never started") << false;
    }
    void post_after_stop_is_dropped() {
        QFETCH(bool, started);
        SerialWorker worker("TestWorker");
        if (started) QVERIFY(worker.start());
        worker.stop(SerialWorker::Pending::Drop);
        LogCapture capture;
        bool ran = false;
        QVERIFY(!worker.post([&] { ran = true; }));
        QVERIFY(!worker.post_latest("save", [&] { ran = true; }));
        QVERIFY_THROWS_EXCEPTION(RuntimeError, worker.run_sync([&] { ran = true; }));
        QVERIFY(!worker.start());
        QCOMPARE(worker.context(), static_cast<QObject*>(nullptr));
        worker.wait_idle();  // nothing to wait for
        QVERIFY(!ran);
        QCOMPARE(LogCapture::matching("SerialWorker: TestWorker is not running, a job posted to it was dropped").size(), 3);
    }

    // context() lives on the worker; its children are made and destroyed there, and the event
    // loop runs between jobs (a timer on the context fires).
    void context_objects_live_and_die_on_the_worker() {
        auto worker = std::make_unique<SerialWorker>("TestWorker");
        QObject* context = worker->context();
        QVERIFY(context);
        QThread* worker_thread = worker->run_sync([] { return QThread::currentThread(); });
        QCOMPARE(context->thread(), worker_thread);

        std::atomic<QThread*> made_on{nullptr};
        std::atomic<QThread*> destroyed_on{nullptr};
        std::promise<void> timer_fired;
        worker->post([&, w = worker.get()] {
            auto* child = new QObject(w->context());
            made_on = child->thread();
            QObject::connect(child, &QObject::destroyed, [&destroyed_on] { destroyed_on = QThread::currentThread(); });
            QTimer::singleShot(0, w->context(), [&timer_fired] { timer_fired.set_value(); });
        });
        timer_fired.get_future().wait();
        QCOMPARE(made_on.load(), worker_thread);
        QCOMPARE(destroyed_on.load(), static_cast<QThread*>(nullptr));
        worker->stop();
        QCOMPARE(destroyed_on.load(), worker_thread);
        QCOMPARE(worker->context(), static_cast<QObject*>(nullptr));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestSerialWorker)
#include "tst_serial_worker.moc"
