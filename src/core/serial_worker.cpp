/*
 * Runs posted jobs one at a time on a Qt thread started on demand. enqueue() adds to queue_ and
 * schedule_locked() puts a single run_next() event on the thread's loop; run_next() takes one job,
 * runs it outside the lock and schedules the next. mutex_ guards the state, queue and flags, while
 * cv_ wakes callers waiting for a start or for idleness. stop() closes the queue, the loop quits
 * once no kept job remains, and thread_finished() then clears up on the thread itself.
 */
#include "core/serial_worker.h"

#include "core/log.h"
#include "core/threading.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <vector>

namespace velmor {

// The thread: the worker's context object, the event loop, then the context's end, all on it.
class SerialWorker::Thread : public QThread {
public:
    explicit Thread(SerialWorker& owner) : owner_(owner) {}

protected:
    void run() override {
        owner_.thread_started();
        exec();
        owner_.thread_finished();
    }

private:
    SerialWorker& owner_;
};

namespace {

// The workers to stop when the application object goes, in the order they asked.
struct ExitList {
    std::mutex mutex;
    std::vector<std::pair<SerialWorker*, SerialWorker::Pending>> workers;
    QCoreApplication* registered_with = nullptr;
};

ExitList& exit_list() {
    static auto* list = new ExitList;  // outlives every static destructor
    return *list;
}

void stop_workers_at_exit() {
    std::vector<std::pair<SerialWorker*, SerialWorker::Pending>> workers;
    {
        // The list is emptied under its lock but the workers are stopped outside it, so a job
        // finishing meanwhile can still call stop_at_exit() without a deadlock. Resetting
        // registered_with lets a later application object add the routine again.
        std::lock_guard lock(exit_list().mutex);
        workers = std::move(exit_list().workers);
        exit_list().workers.clear();
        exit_list().registered_with = nullptr;
    }
    // Last registered first, like the post routines themselves.
    for (auto it = workers.rbegin(); it != workers.rend(); ++it) it->first->stop(it->second);
}

void forget_at_exit(SerialWorker* worker) {
    std::lock_guard lock(exit_list().mutex);
    auto& workers = exit_list().workers;
    workers.erase(std::remove_if(workers.begin(), workers.end(), [worker](const auto& w) { return w.first == worker; }),
                  workers.end());
}

}  // namespace

SerialWorker::SerialWorker(std::string name) : name_(std::move(name)) {}

SerialWorker::~SerialWorker() {
    Q_ASSERT_X(!is_current(), "SerialWorker", "a worker must not be destroyed on its own thread");
    forget_at_exit(this);
    stop(Pending::Run);
}

bool SerialWorker::is_current() const {
    const QThread* thread = qthread_.load();
    return thread && QThread::currentThread() == thread;
}

bool SerialWorker::start() {
    std::unique_lock lock(mutex_);
    return ensure_started(lock);
}

bool SerialWorker::ensure_started(std::unique_lock<std::mutex>& lock) {
    if (state_ == State::NotStarted) {
        if (!QCoreApplication::instance()) {
            log_error("SerialWorker: {} cannot start without an application object", name_);
            return false;
        }
        state_ = State::Starting;
        thread_ = std::make_unique<Thread>(*this);
        thread_->setObjectName(QString::fromStdString(name_));
        // Set before start() so that is_current(), which reads it without the lock, already
        // answers true in the first job.
        qthread_ = thread_.get();
        thread_->start();
        if (!thread_->isRunning()) {  // the system refused a thread (Qt has logged why)
            log_error("SerialWorker: {} could not start its thread", name_);
            qthread_ = nullptr;
            thread_.reset();
            // Back to NotStarted rather than Stopped, so a later post may try again.
            state_ = State::NotStarted;
            cv_.notify_all();
            return false;
        }
    }
    // Waiting releases the lock, which thread_started() needs to leave Starting. A second caller
    // arriving meanwhile skips the block above and waits here too.
    cv_.wait(lock, [this] { return state_ != State::Starting; });
    return state_ == State::Running;
}

void SerialWorker::thread_started() {
    auto* context = new QObject;
    context->setObjectName(QString::fromStdString(name_));
    {
        std::lock_guard lock(mutex_);
        context_ = context;
        state_ = State::Running;
        if (!queue_.empty()) schedule_locked();
    }
    cv_.notify_all();
}

void SerialWorker::thread_finished() {
    // Jobs left over are destroyed without the lock, because the end of their captures may call
    // back into this worker. The context goes after them.
    std::deque<Job> left;
    QObject* context = nullptr;
    {
        std::lock_guard lock(mutex_);
        context = std::exchange(context_, nullptr);
        left = std::move(queue_);
        queue_.clear();
        state_ = State::Stopped;
        scheduled_ = false;
    }
    cv_.notify_all();
    if (!left.empty()) log_warning("SerialWorker: {} ended its event loop with {} jobs waiting; they were dropped", name_, left.size());
    left.clear();
    delete context;
}

QObject* SerialWorker::context() {
    std::unique_lock lock(mutex_);
    // While stopping, the thread still runs its kept jobs, and they can get the context although
    // ensure_started() reports false.
    if (!ensure_started(lock) && state_ != State::Stopping) return nullptr;
    return context_;
}

bool SerialWorker::post(std::function<void()> fn) { return enqueue(std::move(fn), std::nullopt); }

bool SerialWorker::post_latest(std::string key, std::function<void()> fn) { return enqueue(std::move(fn), std::move(key)); }

bool SerialWorker::enqueue(std::function<void()> fn, std::optional<std::string> key) {
    std::function<void()> dropped;  // destroyed after the lock is released: it may post again
    {
        std::unique_lock lock(mutex_);
        if (ensure_started(lock)) {
            if (key) {
                // With k, x, y waiting, posting k again leaves x, y, k. One match is enough, since
                // each keyed post removes its predecessor; jobs without a key never match.
                const auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Job& job) { return job.key == key; });
                if (waiting != queue_.end()) {
                    dropped = std::move(waiting->fn);
                    queue_.erase(waiting);
                }
            }
            queue_.push_back(Job{std::move(fn), std::move(key)});
            schedule_locked();
            return true;
        }
        dropped = std::move(fn);
    }
    log_warning("SerialWorker: {} is not running, a job posted to it was dropped", name_);
    return false;
}

void SerialWorker::schedule_locked() {
    // The caller holds mutex_. At most one run_next() is outstanding: three posts in a row queue
    // one event, and each run schedules the next.
    if (scheduled_ || !context_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(context_, [this] { run_next(); }, Qt::QueuedConnection);
}

// One job per event, so that the event loop runs between two jobs.
void SerialWorker::run_next() {
    Job job;
    {
        std::lock_guard lock(mutex_);
        scheduled_ = false;
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        // Set in the same locked section as the pop, so wait_idle() and stop() never see an empty
        // queue and no running job while this one is in hand.
        busy_ = true;
    }
    guarded(job.fn, name_);
    job.fn = nullptr;  // its captures go before the job counts as done
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        // A stop() that found work left the quit to this point: with two jobs kept, the first run
        // schedules the second, and the second ends the loop.
        if (!queue_.empty()) schedule_locked();
        else if (state_ == State::Stopping) thread_->quit();
    }
    cv_.notify_all();
}

void SerialWorker::wait_idle() {
    if (is_current()) return;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SerialWorker::stop(Pending pending) {
    std::deque<Job> dropped;
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return state_ != State::Starting; });
        switch (state_) {
            case State::NotStarted: state_ = State::Stopped; return;
            case State::Stopped: break;  // already stopped: only wait for the thread below
            default:
                state_ = State::Stopping;
                if (pending == Pending::Drop) dropped = std::exchange(queue_, {});
                if (!busy_ && queue_.empty()) thread_->quit();
                break;
        }
    }
    cv_.notify_all();
    if (!dropped.empty()) log_info("SerialWorker: {} stopped, {} waiting jobs dropped", name_, dropped.size());
    dropped.clear();
    // Waits without the lock, since the running job's bookkeeping and thread_finished() both take
    // it. On its own thread the worker would wait for itself.
    if (!is_current() && thread_) thread_->wait();
}

void SerialWorker::stop_at_exit(Pending pending) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    std::lock_guard lock(exit_list().mutex);
    auto& list = exit_list();
    const auto known = std::find_if(list.workers.begin(), list.workers.end(), [this](const auto& w) { return w.first == this; });
    // Asking again changes only the policy; the worker keeps its place in the order.
    if (known != list.workers.end()) {
        known->second = pending;
    } else {
        list.workers.emplace_back(this, pending);
    }
    if (list.registered_with != app) {
        list.registered_with = app;
        qAddPostRoutine(&stop_workers_at_exit);
    }
}

}  // namespace velmor
