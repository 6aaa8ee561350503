#pragma once
// Alert rules: when a channel's value is in alarm (a range, a delay before the alarm starts and
// one before it ends, an enabled switch) and what the alarm sets off. The rules of one channel
// form an AlertRuleCollection; the preference store keeps one per channel in its section
// "alerts" and hands out the very objects the alert engine evaluates and the editor changes.
// GUI thread only.

#include "core/prefs.h"
#include "dashboard/alerts/alertactions.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor::dashboard {

class AlertRule {
public:
    static constexpr const char* RANGE_BETWEEN = "-";
    static constexpr const char* RANGE_LESS_THAN_EQUAL = "<=";
    static constexpr const char* RANGE_GREATHER_THAN_EQUAL = ">=";

    AlertRule(bool enabled, std::string range_type, std::optional<double> low_threshold,
              std::optional<double> high_threshold, double activate_sec = 0, double deactivate_sec = 0,
              std::vector<AlertActionPtr> alert_actions = {});

    bool enabled;
    std::string range_type;
    std::optional<double> low_threshold;
    std::optional<double> high_threshold;
    double activate_sec;
    double deactivate_sec;
    std::vector<AlertActionPtr> alert_actions;
    // Run time only, on the monotonic clock (seconds): when the current stretch of values inside
    // (outside) the range began.
    std::optional<double> activate_start;
    std::optional<double> deactivate_start;

    // Bounds are inclusive; a range whose bound is missing, or an unknown range type, holds nothing.
    bool is_within_threshold(double value) const;
    bool should_activate(double value, double time_ref);
    bool should_deactivate(double value, double time_ref);

    // Equal enabled flag, range type, thresholds, delays and actions (each equal by value, in
    // order); the run-time starts are not compared.
    bool value_equals(const AlertRule& other) const;

    Json to_dict() const;
    // KeyError when one of the six scalar keys is missing, ValueError for a value of the wrong type,
    // and the action factory's errors for a bad action.
    static std::shared_ptr<AlertRule> from_dict(const Json& d);

    // For log lines: AlertRule: (low-high) (Asec/Dsec) (enabled)
    std::string to_string() const;
};

using AlertRulePtr = std::shared_ptr<AlertRule>;

class AlertRuleCollection : public AlertRuleCollectionBase {
public:
    explicit AlertRuleCollection(std::string channel, std::vector<AlertRulePtr> rules = {});

    std::vector<AlertRulePtr> alert_rules;

    void append(AlertRulePtr rule);

    struct CheckResult {
        std::vector<AlertRulePtr> to_start;
        std::vector<AlertRulePtr> to_end;
    };
    // The rules to start and to end for this value, in list order; time_ref defaults to now on
    // the application clock.
    CheckResult check_rules(double value, std::optional<double> time_ref = std::nullopt);

    Json to_dict() const;
    // KeyError without "channel"; "alert_rules" may be missing.
    static std::shared_ptr<AlertRuleCollection> from_dict(const Json& d);
    // New rule and action objects with every run-time field fresh.
    std::shared_ptr<AlertRuleCollection> copy() const;
};

using AlertRuleCollectionPtr = std::shared_ptr<AlertRuleCollection>;

// The codec the preference store reads and writes the section "alerts" with.
class AlertRuleCollectionCodec : public AlertRuleCodec {
public:
    velmor::AlertRuleCollectionPtr from_dict(const Json& data) const override;
    Json to_dict(const AlertRuleCollectionBase& rules) const override;
    velmor::AlertRuleCollectionPtr create_empty(const std::string& channel) const override;
};

}  // namespace velmor::dashboard
