#include "app/crash_seam.h"

#include "core/threading.h"
#include "gauges/digital/digital_gauge.h"

namespace velmor::app {

CrashReporting& crash_reporting() {
    static CrashReporting reporting;
    return reporting;
}

void install_crash_reporting(CrashReporting reporting) { crash_reporting() = std::move(reporting); }

void register_crash_handler() {
    if (!crash_reporting().report) return;
    set_crash_hook([](const std::string& description) {
        if (const auto& report = crash_reporting().report) report(description);
    });
    // A digital gauge's tile that could not be made is reported the same way.
    gauges::gauge_issue_reporter() = [](const std::string& text) {
        if (const auto& report = crash_reporting().report) report(text);
    };
}

}  // namespace velmor::app
