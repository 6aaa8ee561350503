#pragma once
// Crossing threads safely: results reach GUI objects through post_to_gui(), and no exception
// leaves a callback, a slot or a worker: guarded() catches it, logs it in full and hands it to
// the crash reporter.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace velmor {

// Runs fn; any exception is logged ("<where>: unhandled exception <kind>: <text>") and passed to
// the crash-report hook. Returns false when fn threw.
bool guarded(const std::function<void()>& fn, std::string_view where = "Callback");

// Wraps a callable so that every call runs through guarded().
template <typename F>
auto guard(F fn, std::string where = "Callback") {
    return [fn = std::move(fn), where = std::move(where)](auto&&... args) {
        guarded([&] { fn(std::forward<decltype(args)>(args)...); }, where);
    };
}

// Queues fn to run on the thread of context (normally the GUI thread) through guarded(). The
// call is dropped when context is destroyed before it runs. With no context the application
// object is used.
template <typename F>
void post_to_gui(QObject* context, F fn) {
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target) return;
    QMetaObject::invokeMethod(
        target, [fn = std::move(fn)]() mutable { guarded([&] { fn(); }, "post_to_gui"); },
        Qt::QueuedConnection);
}

// Where guarded() reports an exception besides the log (the crash reporter installs itself
// here). The hook receives a one-line description and must not throw.
using CrashHook = std::function<void(const std::string& description)>;
void set_crash_hook(CrashHook hook);

// Describes the exception being handled (call only inside a catch block).
std::string describe_current_exception();

}  // namespace velmor
