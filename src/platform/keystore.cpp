/*
 * Turns each password call into one asynchronous QtKeychain job on a shared worker thread and
 * blocks the caller until the result arrives or time runs out. The get, set and delete methods go
 * through run_job, which builds the job, and run_on_keystore_thread, which posts it and waits. The
 * result comes back by value through a promise, and raise turns an error into a KeyStoreError of
 * the matching kind. available takes the same route but runs only the D-Bus probe, with no job. A
 * single atomic pointer selects the store that KeyStore::instance hands out.
 */
#include "platform/keystore.h"

#include "core/serial_worker.h"
#include "core/text.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <qt6keychain/keychain.h>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace velmor {

namespace {

// ---- The keystore thread ---------------------------------------------------------------------

// QtKeychain runs every job through one process-wide executor that stays on the thread where
// the first job started, so there is exactly one keystore worker, started at the first call and
// stopped when the application object goes (calls still waiting then are dropped and fail). The
// worker itself is never destroyed, so a process without an application object simply ends with
// it.
SerialWorker& keystore_worker() {
    static auto* worker = new SerialWorker("KeyStore");
    return *worker;
}

// ---- Jobs ------------------------------------------------------------------------------------

enum class Op { Read, Write, Delete };

// Plain values copied out of a finished job, so the waiting caller never touches the job object,
// which is created and deleted on the keystore thread.
struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QString data;
    bool reachable = true;  // for "other" errors: whether a Secret Service could be reached
};

// A blocking D-Bus probe: runs on the keystore thread only, never on the caller's.
bool secret_service_reachable() {
#ifdef Q_OS_LINUX
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusConnectionInterface* bus_interface = bus.interface();
    if (!bus_interface) return false;
    // The service may be running already or only be startable. D-Bus launches an activatable
    // service when the first message reaches it, so either case counts as reachable.
    const QString name = QStringLiteral("org.freedesktop.secrets");
    const QDBusReply<bool> registered = bus_interface->isServiceRegistered(name);
    if (registered.isValid() && registered.value()) return true;
    // An error reply makes the QDBusReply invalid, and that reads as "not reachable" rather than
    // as an exception.
    const QDBusReply<QStringList> activatable = bus_interface->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
#else
    return true;
#endif
}

// Runs start(promise) on the keystore thread and waits for the promise, at most timeout_ms.
template <typename T>
T run_on_keystore_thread(std::function<void(std::shared_ptr<std::promise<T>>)> start, int timeout_ms) {
    SerialWorker& worker = keystore_worker();
    // The wait below would block the very thread that has to run the job. This is a plain
    // RuntimeError, not a KeyStoreError, so the catch in available() lets it through.
    if (worker.is_current()) throw RuntimeError("KeyStore: a blocking call on the keystore thread would never end");
    worker.stop_at_exit(SerialWorker::Pending::Drop);
    const KeyStoreError shut_down(KeyStoreError::Kind::Unavailable, "The credential store has shut down");
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    // The task shares ownership of the promise, so a job that finishes after the caller has timed
    // out still has a valid promise to set; its result is then simply discarded.
    if (!worker.post([start = std::move(start), promise] { start(promise); })) throw shut_down;
    // Giving up here does not cancel the job. The division by 1000.0 keeps fractions: a limit of
    // 1500 ms is reported as 1.5 s.
    if (future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready)
        throw KeyStoreError(KeyStoreError::Kind::Failed,
                            format("The credential store did not answer within {} s", timeout_ms / 1000.0));
    try {
        return future.get();
    } catch (const std::future_error&) {  // the call was dropped when the worker stopped
        throw shut_down;
    }
}

// True for errors that have no meaning of their own in this list. Only for those does run_job
// probe the session bus, so a missing entry or a refusal costs no extra D-Bus round trip.
bool is_other_error(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
        case QKeychain::EntryNotFound:
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return false;
        default:
            return true;
    }
}

// Runs one job and returns its result; store errors come back inside the Outcome, while a time-out
// or a stopped worker throws. The value matters only for Op::Write.
Outcome run_job(Op op, const std::string& service, const std::string& key, const std::string& value, int timeout_ms) {
    const QString q_service = QString::fromStdString(service);
    const QString q_key = QString::fromStdString(key);
    const QString q_value = QString::fromStdString(value);
    // The strings are captured by value because the job can outlive this call after a time-out.
    return run_on_keystore_thread<Outcome>(
        [op, q_service, q_key, q_value](std::shared_ptr<std::promise<Outcome>> promise) {
            QKeychain::Job* job = nullptr;
            switch (op) {
                case Op::Read: job = new QKeychain::ReadPasswordJob(q_service); break;
                case Op::Write: {
                    auto* write = new QKeychain::WritePasswordJob(q_service);
                    write->setTextData(q_value);
                    job = write;
                    break;
                }
                case Op::Delete: job = new QKeychain::DeletePasswordJob(q_service); break;
            }
            // The finished handler below reads the job and then deletes it itself, so QtKeychain
            // must not delete it as well.
            job->setAutoDelete(false);
            job->setInsecureFallback(false);  // never a plain-text file in place of the store
            job->setKey(q_key);
            // Connected before start(), so the signal cannot be missed. The job is also the
            // context object, which ties the handler's life to it.
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, job](QKeychain::Job*) {
                Outcome outcome{job->error(), job->errorString(), {}, true};
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job); read && outcome.error == QKeychain::NoError)
                    outcome.data = read->textData();
                // QtKeychain reports an unreachable session bus or Secret Service as "other error".
                if (is_other_error(outcome.error)) outcome.reachable = secret_service_reachable();
                promise->set_value(std::move(outcome));
                // The job is still emitting its signal at this point, so deletion has to wait
                // until control is back in the event loop.
                job->deleteLater();
            });
            job->start();
        },
        timeout_ms);
}

// Never returns; get_password relies on that to have no return after it. Callers filter out
// NoError, and EntryNotFound where it is acceptable, since either one would end up as Kind::Failed
// here.
[[noreturn]] void raise(const Outcome& outcome) {
    const std::string detail = outcome.error_text.toStdString();
    switch (outcome.error) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            throw KeyStoreError(KeyStoreError::Kind::Unavailable, format("No credential store is available: {}", detail));
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            throw KeyStoreError(KeyStoreError::Kind::Denied, format("The credential store denied access: {}", detail));
        default:
            break;
    }
    // Separates an error caused by an unreachable service (Unavailable) from one reported by a
    // store that does answer (Failed).
    if (!outcome.reachable)
        throw KeyStoreError(KeyStoreError::Kind::Unavailable, format("No credential store is reachable: {}", detail));
    throw KeyStoreError(KeyStoreError::Kind::Failed, format("The credential store failed: {}", detail));
}

// ---- The installed store ---------------------------------------------------------------------

std::atomic<KeyStore*> g_installed{nullptr};

KeyStore& system_store() {
    static SystemKeyStore store;
    return store;
}

}  // namespace

KeyStore& KeyStore::instance() {
    KeyStore* store = g_installed.load();
    // Null means that nothing is installed, so the system store needs no registration at startup.
    return store ? *store : system_store();
}

KeyStore* KeyStore::set_instance(KeyStore* store) {
    KeyStore* previous = g_installed.exchange(store);
    // Never returns null: the system store stands in for "nothing installed". Passing the result
    // back later therefore restores the earlier behaviour, which is what ScopedKeyStore does in
    // its destructor.
    return previous ? previous : &system_store();
}

std::optional<std::string> SystemKeyStore::get_password(const std::string& service, const std::string& key) {
    const Outcome outcome = run_job(Op::Read, service, key, {}, timeout_ms_);
    if (outcome.error == QKeychain::NoError) return outcome.data.toStdString();
    if (outcome.error == QKeychain::EntryNotFound) return std::nullopt;
    raise(outcome);
}

void SystemKeyStore::set_password(const std::string& service, const std::string& key, const std::string& value) {
    const Outcome outcome = run_job(Op::Write, service, key, value, timeout_ms_);
    if (outcome.error != QKeychain::NoError) raise(outcome);
}

void SystemKeyStore::delete_password(const std::string& service, const std::string& key) {
    const Outcome outcome = run_job(Op::Delete, service, key, {}, timeout_ms_);
    // An absent entry already is the state the caller asked for, so deleting twice succeeds both
    // times.
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) raise(outcome);
}

bool SystemKeyStore::available() {
    try {
        return run_on_keystore_thread<bool>(
            [](std::shared_ptr<std::promise<bool>> promise) { promise->set_value(secret_service_reachable()); },
            timeout_ms_);
    } catch (const KeyStoreError&) {
        // A time-out or a stopped worker also counts as not available, not just a negative probe.
        return false;
    }
}

bool SystemKeyStore::on_keystore_thread() { return keystore_worker().is_current(); }

}  // namespace velmor
