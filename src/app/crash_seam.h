#pragma once
// Where crash reporting plugs into the start-up. The crash-report client fills these three
// calls (install_crash_reporting); until it does, nothing is configured: exceptions are logged
// in full and the GUI loop goes on, and an exception that escapes the run is raised again.

#include <functional>
#include <string>

namespace velmor::app {

struct CrashReporting {
    // Start-up step "crash reporting, when configured": reads the configuration; true when a
    // report target is configured.
    std::function<bool(const std::string& version)> init;
    // Reports one exception that escaped a callback or the GUI loop (already logged).
    std::function<void(const std::string& description)> report;
    // An exception escaped the whole run (already logged): reports it and answers true when
    // crash reporting is configured (the process then ends normally).
    std::function<bool(const std::string& description)> handle_run_exception;
    // Before the process ends: lets reports in flight go out.
    std::function<void()> shutdown;
};

// The calls in use (by default: nothing configured).
CrashReporting& crash_reporting();
void install_crash_reporting(CrashReporting reporting);

// Start-up step 12: every exception that guarded() or the GUI loop catches is reported through
// crash_reporting().report, and so is a digital gauge's tile failure (gauge_issue_reporter).
// Without a report call the crash hook that init installed (if any) stays.
void register_crash_handler();

// A fatal signal (a segmentation fault, a bus error, an illegal instruction, a floating-point
// fault, an abort) writes its report line to the log's stream, standard error, followed by the
// stack as far as it can be read, and then goes on to the handler that was there before (the
// sanitizers' report, or the default: the process ends with that signal). The line reads
// "VelmorApp: fatal signal <number> (<name>): the application ends". Only calls that are safe in
// a signal handler are made; the handler runs on its own stack, so that a stack overflow reports
// too. Installing again changes nothing.
void install_fatal_signal_report();

}  // namespace velmor::app
