/*
 * Turns an exception that escapes a callable into a critical log line, a call of the crash hook
 * and a false result. The one hook is shared by all threads, so it is read and replaced under a
 * mutex.
 */
#include "core/threading.h"

#include "core/errors.h"
#include "core/log.h"

#include <mutex>
#include <typeinfo>

namespace velmor {

namespace {
std::mutex g_hook_mutex;
CrashHook g_hook;
}  // namespace

void set_crash_hook(CrashHook hook) {
    std::lock_guard lock(g_hook_mutex);
    g_hook = std::move(hook);
}

std::string describe_current_exception() {
    try {
        // Rethrows the exception in flight so that the handlers below can sort it by type.
        throw;
    } catch (const Error& e) {
        return format("{}: {}", e.kind(), e.what());
    } catch (const std::exception& e) {
        return format("{}: {}", typeid(e).name(), e.what());
    } catch (...) {
        return "unknown exception";
    }
}

bool guarded(const std::function<void()>& fn, std::string_view where) {
    try {
        fn();
        return true;
    } catch (...) {
        const std::string description = describe_current_exception();
        log_critical("{}: unhandled exception {}", where, description);
        CrashHook hook;
        {
            // Copied under the lock but called after its release, so a hook may call
            // set_crash_hook without deadlock.
            std::lock_guard lock(g_hook_mutex);
            hook = g_hook;
        }
        if (hook) {
            try {
                hook(description);
            } catch (...) {
            }
        }
        return false;
    }
}

}  // namespace velmor
