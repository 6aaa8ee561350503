// libFuzzer target: the check a page configuration from outside passes (check_page_config) and
// the style check it leans on (style_fault), over arbitrary JSON text. The input is taken as a
// page configuration and, on its own, as the style dictionary of each styled gauge type.
// Promised: a page the check lets through holds gauge styles that style_fault finds no fault
// in; a style without a fault, read into its gauge's typed style and stored again, is a style
// without a fault, and reading that back stores the very same dictionary (the round trip of a
// style preset applied and saved). ValueError is the documented refusal; anything else (a crash,
// a sanitizer report, another exception, a broken promise) is a finding.
#include "core/errors.h"
#include "core/json.h"
#include "dashboard/pages/page_config_check.h"
#include "gauges/analog/analog_style.h"
#include "gauges/digital/digital_style.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauge_styles.h"
#include "gauges/linear/linear_style.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet_page_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

template <typename S>
void round_trip(const velmor::gauges::StyleRows& rows, const velmor::Json& style) {
    const velmor::Json stored = S::from_stored_json(style).to_stored_json();
    if (!velmor::gauges::style_fault(rows, stored).empty()) std::abort();
    if (S::from_stored_json(stored).to_stored_json() != stored) std::abort();
}

// A style of the type (the gauge table's key) that style_fault takes goes round.
void check_style(const std::string& type, const velmor::Json& style) {
    using namespace velmor::gauges;
    const StyleRows* rows = style_rows(type);
    if (!rows) return;
    if (!style_fault(*rows, style).empty()) return;
    if (type == "Analog") round_trip<AnalogStyle>(*rows, style);
    else if (type == "Digital") round_trip<DigitalStyle>(*rows, style);
    else if (type == "Bargraph") round_trip<LinearStyle>(*rows, style);
}

void check_gauge(const velmor::Json& entry) {
    using namespace velmor::gauges;
    const velmor::Json& config = entry.at("config");
    const velmor::Json& type = config_at(config, {"Gauge Type", "gauge"});
    if (!type.is_string()) return;
    const std::string key = migrate_gauge_type(type.get<std::string>());
    const velmor::Json& style = config_at(config, {"Settings", "visual_settings"});
    if (const StyleRows* rows = style_rows(key); rows && !style_fault(*rows, style).empty()) std::abort();
    check_style(key, style);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        qInstallMessageHandler(quiet_page_messages);
        return true;
    }();
    (void)quiet;
    velmor::Json config;
    try {
        config = velmor::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const velmor::ValueError&) {
        return 0;
    }
    for (const char* type : {"Analog", "Digital", "Bargraph"}) check_style(type, config);
    try {
        velmor::dashboard::check_page_config(config);
    } catch (const velmor::ValueError&) {
        return 0;
    }
    const auto gauges = config.find("gauges");
    if (gauges == config.end()) return 0;
    for (const velmor::Json& entry : *gauges) {
        if (entry.is_array())
            for (const velmor::Json& cell : entry) check_gauge(cell);
        else
            check_gauge(entry);
    }
    return 0;
}
