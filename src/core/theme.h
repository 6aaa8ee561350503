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
// The material kit's theme: primary BlueGrey (500, 700 and 300), text and icons on dark.
inline constexpr const char* primary_color = "607d8b";
inline constexpr const char* primary_dark = "455a64";
inline constexpr const char* primary_light = "90a4ae";
inline constexpr const char* text_color = "ffffffde";
inline constexpr const char* icon_color = "ffffffb3";
// Percent by which the items colour is brightened for hover.
inline constexpr double items_hover_brightening = 30.0;

}  // namespace velmor::theme
