#pragma once
// The check a page configuration from outside (a dashboard preset, shared by another user or
// served as a system preset) passes before a page is built from it. It is someone else's data:
// its form, its types and its sizes are checked whole, and it may never name a file of this
// device (a picture or font path, a file: or qrc: address). A gauge's style values are checked
// by the style rows of its type: a value those rows would not take as it stands (of the wrong
// form, out of range, not one of its choices) is a fault. A configuration that fails is refused
// as a whole; nothing of it is used.

#include "core/json.h"

#include <cstddef>
#include <string>

namespace velmor::dashboard {

// Why the limits are what they are: a page of the grouped grid holds at most a few dozen
// gauges before it becomes unusable on any screen; our own pages nest six levels (page,
// gauges, entry, config, tab, overrides per channel) and style tables two more; texts are
// names, labels and channel names; pictures and fonts are stored inline as base64 text.
inline constexpr std::size_t MAX_PRESET_GAUGES = 64;
inline constexpr int MAX_PRESET_DEPTH = 12;
inline constexpr std::size_t MAX_PRESET_TEXT_CHARS = 1024;
inline constexpr std::size_t MAX_PRESET_PICTURE_CHARS = 8u * 1024 * 1024;
inline constexpr std::size_t MAX_PRESET_MEMBERS = 20000;
inline constexpr std::size_t MAX_PRESET_NAME_CHARS = 25;

// Raises ValueError naming the first fault found; returns when the configuration may be built.
void check_page_config(const Json& config);

// Whether a key's value is a picture or a font (inline base64 text).
bool is_inline_asset_key(const std::string& key);
// Whether a key's value names a file or an address (a preset carries none).
bool is_location_key(const std::string& key);

}  // namespace velmor::dashboard
