/*
 * Holds the replaceable crash-report calls and a handler for fatal signals. The two work apart:
 * exceptions and gauge failures travel through hooks to the report call, while a fatal signal is
 * written straight to standard error and then handed to the earlier handler.
 */
#include "app/crash_seam.h"

#include "core/threading.h"
#include "gauges/digital/digital_gauge.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace velmor::app {

CrashReporting& crash_reporting() {
    static CrashReporting reporting;
    return reporting;
}

// Replaces the whole set, so a call left empty in the new one is empty from then on.
void install_crash_reporting(CrashReporting reporting) { crash_reporting() = std::move(reporting); }

void register_crash_handler() {
    if (!crash_reporting().report) return;
    set_crash_hook([](const std::string& description) {
        // The call is looked up at each report, not captured, so a set installed later takes
        // effect and an emptied one is skipped.
        if (const auto& report = crash_reporting().report) report(description);
    });
    // A digital gauge's tile that could not be made is reported the same way.
    gauges::gauge_issue_reporter() = [](const std::string& text) {
        if (const auto& report = crash_reporting().report) report(text);
    };
}

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Shares its index with kFatalSignals: entry i holds the handler that was in place for signal i.
struct sigaction g_previous[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];
std::atomic<bool> g_installed{false};
// Never reset, so the process writes at most one report.
std::atomic<bool> g_reporting{false};

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// Uses plain write() because stdio is not safe in a signal handler. A partial write continues with
// the rest; an error ends it, as there is nowhere left to report.
void write_all(const char* text, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= size_t(n);
    }
}

void write_text(const char* text) { write_all(text, std::strlen(text)); }

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    // A second fault while reporting (or on another thread) goes straight on.
    if (!g_reporting.exchange(true)) {
        // Digits are filled in from the end: for 11, '1' goes to index 14, then to 13, and the
        // text starts at 13.
        char number[16];
        int at = int(sizeof number);
        number[--at] = '\0';
        unsigned value = unsigned(sig);
        do {
            number[--at] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && at > 0);
        write_text("VelmorApp: fatal signal ");
        write_text(number + at);
        write_text(" (");
        write_text(signal_name(sig));
        write_text("): the application ends\n");
        void* frames[64];
        // backtrace_symbols_fd writes directly to the descriptor, where backtrace_symbols would
        // allocate memory, possibly from a damaged heap.
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    // The handler that was there before takes over.
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
        if (kFatalSignals[i] != sig) continue;
        const struct sigaction& previous = g_previous[i];
        // SA_SIGINFO tells which of the two handler fields is in use.
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
            previous.sa_sigaction(sig, info, context);
            return;
        }
        // SIG_DFL and SIG_IGN are markers, not functions to call; both lead to the default action
        // below.
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
            previous.sa_handler(sig);
            return;
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    // A fault made by the instruction itself comes again on return, now with the default action.
}

}  // namespace

void install_fatal_signal_report() {
    // A second pass would save this handler as its own predecessor, and it would then call itself
    // without end.
    if (g_installed.exchange(true)) return;
    // backtrace() loads its unwinder on first use: load it here, not inside the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    // Static because the kernel keeps using this memory after the function returns.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    ::sigaltstack(&stack, nullptr);
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
}

}  // namespace velmor::app
