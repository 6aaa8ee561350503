#pragma once
// SerialWorker: the one kind of background thread of the application.
//
// A worker is a named thread (QThread::objectName, so debuggers and `top -H` show it) running a
// Qt event loop. Jobs run on it one at a time, in the order they were posted, each through
// guarded() with the worker's name as `where`: an exception is logged ("<name>: unhandled
// exception ...") and reported, and the next job runs. Between two jobs the event loop runs, so
// objects that live on the thread (a QNetworkAccessManager, keychain jobs) get their signals.
//
// Starting. The thread starts on the first post(), post_latest(), submit(), context() or an
// explicit start(). It needs an application object (Qt's event loop does): without one nothing
// starts and the job is dropped with a log line.
//
// Stopping. stop(Pending::Run) lets every job posted so far run first; stop(Pending::Drop) drops
// the jobs still waiting (a running job always finishes). Either way no job is accepted from the
// moment stop() is called: a later post is dropped with a log line and returns false, and a
// future from submit() then raises RuntimeError. stop() waits for the thread to end, except when
// called on the worker itself: then it only closes the worker, the loop ends once the jobs kept
// have run, and a later stop() or the destructor waits. stop() may be called any number of
// times; the destructor calls stop(Pending::Run). A worker never starts again once stopped.
// Never destroy a worker on its own thread.
//
// context() is a QObject that lives on the thread, created there when the thread starts and
// destroyed there when it stops, after the last job: give it as parent to objects that must live
// on the worker, and they are destroyed on the worker too.

#include "core/errors.h"
#include "core/text.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class QThread;

namespace velmor {

class SerialWorker {
public:
    // What stop() does with the jobs still waiting.
    enum class Pending { Run, Drop };

    // The name names the thread and starts every log line of the worker's jobs; keep it a class
    // name of at most 15 characters (the longest thread name Linux shows).
    explicit SerialWorker(std::string name);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    const std::string& name() const { return name_; }

    // Starts the thread when it is not running yet. False when it cannot run (stopped, or no
    // application object).
    bool start();
    // True on the worker's thread (inside a job or an event of an object living there).
    bool is_current() const;

    // Queues fn. False (and fn dropped with a log line) when the worker is stopped or cannot
    // start.
    bool post(std::function<void()> fn);
    // Queues fn under key: a job queued under the same key that is still waiting is dropped and
    // fn goes to the end of the queue in its place (the last snapshot wins). A job of that key
    // that is running already is not touched: fn runs after it.
    bool post_latest(std::string key, std::function<void()> fn);

    // Blocks until the worker is idle: every job posted before the call has run (a replaced one
    // through its replacement), and so has every job other threads posted meanwhile. Called on
    // the worker itself it returns at once and runs nothing (the job calling it is one of those
    // it would wait for).
    void wait_idle();

    // Queues fn and returns the future of its result; fn's exception goes to the future, not to
    // the log. A job that is dropped (stop with Pending::Drop, or posted after stop) makes the
    // future raise RuntimeError.
    template <typename F>
    auto submit(F fn) -> std::future<std::invoke_result_t<F&>>;
    // Runs fn on the worker and waits for its result (fn's exception is raised here). On the
    // worker itself fn runs at once, inline, inside the job that calls it.
    template <typename F>
    auto run_sync(F fn) -> std::invoke_result_t<F&>;

    // The worker's QObject on its thread (starting the worker when needed); nullptr once the
    // worker has stopped or cannot start.
    QObject* context();

    void stop(Pending pending = Pending::Run);
    // Stops the worker with the given policy when the application object goes (for workers that
    // live as long as the process). Registers once; does nothing without an application object.
    void stop_at_exit(Pending pending);

private:
    class Thread;
    struct Job {
        std::function<void()> fn;
        std::optional<std::string> key;
    };
    enum class State { NotStarted, Starting, Running, Stopping, Stopped };

    bool enqueue(std::function<void()> fn, std::optional<std::string> key);
    bool ensure_started(std::unique_lock<std::mutex>& lock);
    void schedule_locked();
    void run_next();
    void thread_started();
    void thread_finished();

    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;  // state changes and finished jobs
    State state_ = State::NotStarted;
    std::unique_ptr<Thread> thread_;
    std::atomic<QThread*> qthread_{nullptr};
    QObject* context_ = nullptr;
    std::deque<Job> queue_;
    bool scheduled_ = false;  // a run_next() is queued on the event loop
    bool busy_ = false;       // a job is running
};

template <typename F>
auto SerialWorker::submit(F fn) -> std::future<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    // Owned by the job: when the job goes without having run, the future gets the error.
    struct Call {
        Call(F f, const std::string& worker) : fn(std::move(f)), name(worker) {}
        ~Call() {
            if (!ran) promise.set_exception(std::make_exception_ptr(RuntimeError(format("SerialWorker: {} dropped the job", name))));
        }
        F fn;
        std::string name;
        std::promise<R> promise;
        bool ran = false;
    };
    auto call = std::make_shared<Call>(std::move(fn), name_);
    std::future<R> future = call->promise.get_future();
    post([call] {
        call->ran = true;
        try {
            if constexpr (std::is_void_v<R>) {
                call->fn();
                call->promise.set_value();
            } else {
                call->promise.set_value(call->fn());
            }
        } catch (...) {
            call->promise.set_exception(std::current_exception());
        }
    });
    return future;
}

template <typename F>
auto SerialWorker::run_sync(F fn) -> std::invoke_result_t<F&> {
    if (is_current()) return fn();
    return submit(std::move(fn)).get();
}

}  // namespace velmor
