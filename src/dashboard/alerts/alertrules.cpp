/*
 * Decides when a channel's value has been in or out of a rule's range long enough to start or end
 * an alarm, and converts rules to and from JSON. Each rule keeps two run-time start times, which
 * check_rules updates by feeding the same value and time to both should_activate and
 * should_deactivate. Calls therefore need a time that does not run backwards. Reading is strict: a
 * missing key or wrong type throws, so no half-read rule is returned.
 */
#include "dashboard/alerts/alertrules.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"

#include <cmath>

namespace velmor::dashboard {

namespace {

// The returned reference points into d and is valid only while d lives unchanged.
const Json& alert_rule_required(const Json& d, const char* key) {
    const auto it = d.find(key);
    if (it == d.end()) throw KeyError(key);
    return *it;
}

double alert_rule_number(const Json& d, const char* key) {
    const Json& v = alert_rule_required(d, key);
    if (!v.is_number()) throw ValueError(std::string("alert rule ") + key + " must be a number");
    return v.get<double>();
}

// The key itself must be present; null is how a missing bound is stored, and alert_bound_json
// writes it back the same way.
std::optional<double> alert_rule_bound(const Json& d, const char* key) {
    const Json& v = alert_rule_required(d, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) throw ValueError(std::string("alert rule ") + key + " must be a number or null");
    return v.get<double>();
}

Json alert_bound_json(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

std::string alert_bound_text(const std::optional<double>& v) { return v ? number_text(*v) : std::string("None"); }

}  // namespace

AlertRule::AlertRule(bool enabled_, std::string range_type_, std::optional<double> low, std::optional<double> high,
                     double activate, double deactivate, std::vector<AlertActionPtr> actions)
    : enabled(enabled_),
      range_type(std::move(range_type_)),
      low_threshold(low),
      high_threshold(high),
      activate_sec(activate),
      deactivate_sec(deactivate),
      alert_actions(std::move(actions)) {}

bool AlertRule::is_within_threshold(double value) const {
    // Both bounds are needed here, so 80 to 100 takes in 80 and 100 themselves, but a missing
    // bound makes the range match nothing. The one-sided types below look only at their own bound
    // and ignore the other.
    if (range_type == RANGE_BETWEEN)
        return low_threshold && high_threshold && *low_threshold <= value && value <= *high_threshold;
    if (range_type == RANGE_GREATHER_THAN_EQUAL) return low_threshold && value >= *low_threshold;
    if (range_type == RANGE_LESS_THAN_EQUAL) return high_threshold && value <= *high_threshold;
    return false;
}

bool AlertRule::should_activate(double value, double time_ref) {
    if (!enabled) return false;
    if (!is_within_threshold(value)) {
        // One value outside the range starts the wait over, so the delay counts an unbroken
        // stretch of values inside.
        activate_start.reset();
        return false;
    }
    // The first value inside only notes the time. Even with a delay of 0 the alarm therefore
    // starts at the second sample in the range at the earliest.
    if (!activate_start) {
        activate_start = time_ref;
        return false;
    }
    // Only whole elapsed seconds count. With activate_sec 2 and a start at 10.0, a value at 11.9
    // gives floor(1.9) = 1 and waits, and one at 12.0 gives 2 and starts. activate_start is kept,
    // so the answer stays true for later values inside the range.
    return std::floor(time_ref - *activate_start) >= activate_sec;
}

// The mirror image of should_activate for values outside the range. It does not know whether the
// alarm ever started, so it also reports rules that have nothing to end; the engine filters those
// by is_active.
bool AlertRule::should_deactivate(double value, double time_ref) {
    if (!enabled) return false;
    if (is_within_threshold(value)) {
        deactivate_start.reset();
        return false;
    }
    if (!deactivate_start) {
        deactivate_start = time_ref;
        return false;
    }
    return std::floor(time_ref - *deactivate_start) >= deactivate_sec;
}

bool AlertRule::value_equals(const AlertRule& other) const {
    if (enabled != other.enabled || range_type != other.range_type || low_threshold != other.low_threshold ||
        high_threshold != other.high_threshold || activate_sec != other.activate_sec ||
        deactivate_sec != other.deactivate_sec || alert_actions.size() != other.alert_actions.size())
        return false;
    for (size_t i = 0; i < alert_actions.size(); ++i) {
        const auto& a = alert_actions[i];
        const auto& b = other.alert_actions[i];
        // If either pointer is null, the two count as equal only when both are null; otherwise the
        // actions compare themselves by value.
        if (!a || !b ? a != b : !a->value_equals(*b)) return false;
    }
    return true;
}

Json AlertRule::to_dict() const {
    Json actions = Json::array();
    for (const auto& action : alert_actions) actions.push_back(action->to_dict());
    Json d = Json::object();
    d["enabled"] = enabled;
    d["range_type"] = range_type;
    d["low_threshold"] = alert_bound_json(low_threshold);
    d["high_threshold"] = alert_bound_json(high_threshold);
    d["activate_sec"] = activate_sec;
    d["deactivate_sec"] = deactivate_sec;
    d["alert_actions"] = std::move(actions);
    return d;
}

std::shared_ptr<AlertRule> AlertRule::from_dict(const Json& d) {
    if (!d.is_object()) throw ValueError("an alert rule must be an object");
    const Json& enabled_value = alert_rule_required(d, "enabled");
    if (!enabled_value.is_boolean()) throw ValueError("alert rule enabled must be true or false");
    const Json& range_value = alert_rule_required(d, "range_type");
    if (!range_value.is_string()) throw ValueError("alert rule range_type must be text");
    auto low = alert_rule_bound(d, "low_threshold");
    auto high = alert_rule_bound(d, "high_threshold");
    const double activate = alert_rule_number(d, "activate_sec");
    const double deactivate = alert_rule_number(d, "deactivate_sec");
    std::vector<AlertActionPtr> actions;
    // A missing or null list gives a rule without actions, unlike the scalar keys above, which
    // must be there.
    if (auto it = d.find("alert_actions"); it != d.end() && !it->is_null()) {
        if (!it->is_array()) throw ValueError("alert rule alert_actions must be a list");
        for (const Json& entry : *it) {
            if (!entry.is_object() || entry.empty()) throw ValueError("an alert action must name its kind");
            // The first member's key names the kind, as in {"popup_alertaction": {...}}, and the
            // factory gets the whole entry because it looks the kind up in it again.
            actions.push_back(AlertActionFactory::create_alertaction_from_dict(entry.begin().key(), entry));
        }
    }
    return std::make_shared<AlertRule>(enabled_value.get<bool>(), range_value.get<std::string>(), low, high, activate,
                                       deactivate, std::move(actions));
}

std::string AlertRule::to_string() const {
    return format("AlertRule: ({}-{}) ({}sec/{}sec) ({})", alert_bound_text(low_threshold),
                  alert_bound_text(high_threshold), number_text(activate_sec), number_text(deactivate_sec),
                  enabled ? "enabled" : "disabled");
}

AlertRuleCollection::AlertRuleCollection(std::string channel, std::vector<AlertRulePtr> rules)
    : AlertRuleCollectionBase(std::move(channel)), alert_rules(std::move(rules)) {}

void AlertRuleCollection::append(AlertRulePtr rule) {
    if (!rule) throw ValueError("AlertRuleCollection: no rule given");
    alert_rules.push_back(std::move(rule));
}

AlertRuleCollection::CheckResult AlertRuleCollection::check_rules(double value, std::optional<double> time_ref) {
    // One time is taken for the whole pass, so all rules of the collection measure their delays
    // against the same instant.
    const double t = time_ref ? *time_ref : Clock::instance().now();
    CheckResult out;
    for (const auto& rule : alert_rules) {
        // Both calls are needed for each value, since each one resets or sets its own start time.
        // They cannot both be true: a value inside the range makes should_deactivate false, and
        // one outside makes should_activate false.
        const bool start = rule->should_activate(value, t);
        const bool end = rule->should_deactivate(value, t);
        if (start) out.to_start.push_back(rule);
        else if (end) out.to_end.push_back(rule);
    }
    return out;
}

Json AlertRuleCollection::to_dict() const {
    Json rules = Json::array();
    for (const auto& rule : alert_rules) rules.push_back(rule->to_dict());
    Json d = Json::object();
    d["channel"] = channel_name;
    d["alert_rules"] = std::move(rules);
    return d;
}

std::shared_ptr<AlertRuleCollection> AlertRuleCollection::from_dict(const Json& d) {
    if (!d.is_object()) throw ValueError("alert rules must be an object");
    const Json& channel = alert_rule_required(d, "channel");
    if (!channel.is_string()) throw ValueError("alert rules channel must be text");
    auto collection = std::make_shared<AlertRuleCollection>(channel.get<std::string>());
    if (auto it = d.find("alert_rules"); it != d.end() && !it->is_null()) {
        if (!it->is_array()) throw ValueError("alert_rules must be a list");
        for (const Json& rule : *it) collection->append(AlertRule::from_dict(rule));
    }
    return collection;
}

// Going through the dictionary form gives new objects without run-time state, as that state is not
// written. An action kind the factory cannot read makes the copy throw.
std::shared_ptr<AlertRuleCollection> AlertRuleCollection::copy() const { return from_dict(to_dict()); }

velmor::AlertRuleCollectionPtr AlertRuleCollectionCodec::from_dict(const Json& data) const {
    return AlertRuleCollection::from_dict(data);
}

Json AlertRuleCollectionCodec::to_dict(const AlertRuleCollectionBase& rules) const {
    // Rules of another collection type are written as an empty list under their channel name.
    if (const auto* collection = dynamic_cast<const AlertRuleCollection*>(&rules)) return collection->to_dict();
    return Json{{"channel", rules.channel_name}, {"alert_rules", Json::array()}};
}

velmor::AlertRuleCollectionPtr AlertRuleCollectionCodec::create_empty(const std::string& channel) const {
    return std::make_shared<AlertRuleCollection>(channel);
}

}  // namespace velmor::dashboard
