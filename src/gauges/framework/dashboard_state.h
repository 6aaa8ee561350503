#pragma once
// The two objects a dashboard shares with every page, host and gauge: the alert state per
// channel (which colour alerts and popup alerts are active) and the colour allocator that keeps
// one colour per lap and per channel, with one fixed green for every live lap. GUI thread only.

#include "core/color.h"
#include "core/sourceref.h"
#include "uix/color/color_sequence.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

// An alert action while it runs; the alert engine's actions derive from these. Active actions
// are compared by identity (the same object), never by value.
class AlertAction {
public:
    virtual ~AlertAction() = default;
    bool is_active = false;
};

// Colours a channel's value gauges while active.
class ColorAlertAction : public AlertAction {
public:
    explicit ColorAlertAction(Rgba color = {1, 0, 0, 1}) : color_rgba(color) {}
    Rgba color_rgba;
};

// Shows a popup alert for a channel while active.
class PopupAlertAction : public AlertAction {
public:
    std::string message;
    // The warning shape drawn behind the message: null, "triangle", "octagon" or another text.
    std::optional<std::string> shape;
    Rgba color_rgba{1, 0, 0, 1};
    // Set once the user has answered or dismissed the popup; cleared when it starts again.
    bool is_squelched = false;
};

using ColorAlertActionPtr = std::shared_ptr<ColorAlertAction>;
using PopupAlertActionPtr = std::shared_ptr<PopupAlertAction>;

class DashboardState {
public:
    // Puts the action in front of the channel's stack: the newest active colour wins.
    void set_channel_color(const std::string& channel, ColorAlertActionPtr action);
    // The channel's newest active colour action, or null. Asked at every cursor move of every
    // value gauge, so a dashboard without colour alerts answers without a lookup.
    ColorAlertActionPtr get_gauge_color(const std::string& channel) const {
        return colors_.empty() ? nullptr : find_gauge_color(channel);
    }
    // Removes that very action (its first occurrence); anything else is left alone.
    void clear_channel_color(const std::string& channel, const ColorAlertActionPtr& action);

    // Makes the action the channel's one active popup.
    void set_popupalert(const std::string& channel, PopupAlertActionPtr action);
    // Removes the channel's popup only when it is that very action.
    void clear_popupalert(const std::string& channel, const PopupAlertActionPtr& action);
    const std::map<std::string, PopupAlertActionPtr>& get_popupalerts() const { return popups_; }

    // Drops the channel's colour stack and popup, marking every dropped action inactive.
    void clear_channel_states(const std::string& channel);

private:
    ColorAlertActionPtr find_gauge_color(const std::string& channel) const;

    std::map<std::string, std::vector<ColorAlertActionPtr>> colors_;  // newest first
    std::map<std::string, PopupAlertActionPtr> popups_;
};

// The dashboard's colour allocator: every live lap is the same green (and takes no palette
// colour), every other key draws from its pool.
class DashboardColorSequence : public uix::ColorSequence {
public:
    // Hex 00C000.
    static constexpr Rgba LIVE_DATA_COLOR{0.0, 192.0 / 255.0, 0.0, 1.0};

    using ColorSequence::ColorSequence;
    using ColorSequence::get_color;
    using ColorSequence::release_color;

    Rgba get_color(const SourceRef& key) override;
    void release_color(const SourceRef& key) override;
};

}  // namespace velmor::gauges
