/*
 * Keeps a stack of colour actions and a single popup per channel, and gives live laps a fixed
 * colour outside the palette. Setting and clearing a single action leave its is_active flag alone;
 * only clear_channel_states resets it.
 */
#include "gauges/framework/dashboard_state.h"

#include <algorithm>

namespace velmor::gauges {

void DashboardState::set_channel_color(const std::string& channel, ColorAlertActionPtr action) {
    auto& stack = colors_[channel];
    stack.insert(stack.begin(), std::move(action));
}

ColorAlertActionPtr DashboardState::find_gauge_color(const std::string& channel) const {
    const auto it = colors_.find(channel);
    // clear_channel_color can leave an empty stack in the map, so front() needs this second check.
    if (it == colors_.end() || it->second.empty()) return nullptr;
    return it->second.front();
}

void DashboardState::clear_channel_color(const std::string& channel, const ColorAlertActionPtr& action) {
    const auto it = colors_.find(channel);
    if (it == colors_.end()) return;
    auto& stack = it->second;
    const auto found = std::find(stack.begin(), stack.end(), action);
    if (found != stack.end()) stack.erase(found);
}

void DashboardState::set_popupalert(const std::string& channel, PopupAlertActionPtr action) {
    popups_[channel] = std::move(action);
}

void DashboardState::clear_popupalert(const std::string& channel, const PopupAlertActionPtr& action) {
    const auto it = popups_.find(channel);
    // If B has replaced A, a late clear for A finds B here and leaves it showing.
    if (it != popups_.end() && it->second == action) popups_.erase(it);
}

void DashboardState::clear_channel_states(const std::string& channel) {
    if (const auto it = colors_.find(channel); it != colors_.end()) {
        // The actions are shared, so other holders learn from the flag that theirs was dropped;
        // this must happen before the stack is erased.
        for (const auto& a : it->second)
            if (a) a->is_active = false;
        colors_.erase(it);
    }
    if (const auto it = popups_.find(channel); it != popups_.end()) {
        if (it->second) it->second->is_active = false;
        popups_.erase(it);
    }
}

// Only a live lap key is green: a channel whose name merely contains "live" ("OliveTemp") keeps
// a colour of its own.
Rgba DashboardColorSequence::get_color(const SourceRef& key) {
    if (key.is_live()) return LIVE_DATA_COLOR;
    return ColorSequence::get_color(key);
}

void DashboardColorSequence::release_color(const SourceRef& key) {
    // A live key took nothing from the pool, so there is nothing to give back.
    if (key.is_live()) return;
    ColorSequence::release_color(key);
}

}  // namespace velmor::gauges
