#pragma once
// Seam: the alert-rule codec of the preference store. The alert model is built with the
// dashboard; until then each channel's rules are kept as the file holds them, so that a save
// never drops them.

#include "core/prefs.h"

namespace velmor::screens {

// A channel's rules in their dictionary form, unchanged.
class RawAlertRuleCollection : public AlertRuleCollectionBase {
public:
    RawAlertRuleCollection(std::string channel, Json data)
        : AlertRuleCollectionBase(std::move(channel)), data(std::move(data)) {}
    Json data;
};

class RawAlertRuleCodec : public AlertRuleCodec {
public:
    // KeyError when "channel" is missing; ValueError when the entry is not an object.
    AlertRuleCollectionPtr from_dict(const Json& data) const override;
    Json to_dict(const AlertRuleCollectionBase& rules) const override;
    AlertRuleCollectionPtr create_empty(const std::string& channel) const override;
};

}  // namespace velmor::screens
