#pragma once
// Theme values set once at start and read by every screen (hex text, no "#").

namespace velmor::theme {

inline constexpr const char* default_accent_color = "6c2828";
inline constexpr const char* default_button_color = "455a64";
inline constexpr const char* default_background_color = "151515";
inline constexpr const char* default_foreground_color = "dedede";
inline constexpr const char* secondary_foreground_color = "b3b3b3";
inline constexpr const char* default_items_bg_color = "282828";
inline constexpr const char* default_items_icon_color = "606060";
// Percent by which the items colour is brightened for hover.
inline constexpr double items_hover_brightening = 30.0;

}  // namespace velmor::theme
