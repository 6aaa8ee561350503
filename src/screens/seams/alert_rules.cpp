/*
 * Carries a channel's alert rules between JSON and memory without interpreting them: from_dict
 * wraps the whole object and to_dict returns it, so unknown fields survive a load and save.
 */
#include "screens/seams/alert_rules.h"

#include "core/errors.h"

namespace velmor::screens {

AlertRuleCollectionPtr RawAlertRuleCodec::from_dict(const Json& data) const {
    if (!data.is_object()) throw ValueError("alert rules must be an object");
    const auto channel = data.find("channel");
    if (channel == data.end()) throw KeyError("channel");
    if (!channel->is_string()) throw ValueError("alert rules channel must be text");
    // The input is const, so a missing list is added to a copy: {"channel": "a"} becomes
    // {"channel": "a", "alert_rules": []}.
    Json copy = data;
    if (!copy.contains("alert_rules")) copy["alert_rules"] = Json::array();
    return std::make_shared<RawAlertRuleCollection>(channel->get<std::string>(), std::move(copy));
}

Json RawAlertRuleCodec::to_dict(const AlertRuleCollectionBase& rules) const {
    if (const auto* raw = dynamic_cast<const RawAlertRuleCollection*>(&rules)) return raw->data;
    // Other collection types hold no raw JSON here, so only the channel name is written.
    return Json{{"channel", rules.channel_name}, {"alert_rules", Json::array()}};
}

AlertRuleCollectionPtr RawAlertRuleCodec::create_empty(const std::string& channel) const {
    return std::make_shared<RawAlertRuleCollection>(channel, Json{{"channel", channel}, {"alert_rules", Json::array()}});
}

}  // namespace velmor::screens
