#pragma once
// Full screen per platform. On desktop systems the window goes full screen, and back to the mode
// the settings ask for (the "graphics" section's "fullscreen" option); the phones' immersive mode
// is reached through their platform bridge, which this build has not (the call is logged and does
// nothing).

#include <string>

class QWindow;

namespace velmor {
class UserPrefs;
}

namespace velmor::uix {

// How a window is shown.
enum class WindowMode {
    Windowed,
    FullScreen,  // full screen at the screen's own size
    Borderless,  // a window without frame ("fake" full screen)
};

// The mode a "fullscreen" setting names: "fake" borderless, "auto" and "1" full screen, anything
// else windowed.
WindowMode window_mode_for_setting(const std::string& value);

// The store the "graphics"/"fullscreen" setting is read from (the application sets it at
// start-up; null: windowed). The store must outlive its use or be unset.
void set_full_screen_settings(UserPrefs* prefs);
// The setting's text; "0" without a store or without the option.
std::string configured_full_screen();

// Shows the window in that mode.
void apply_window_mode(QWindow* window, WindowMode mode);
// Full screen at the screen's own size.
void enable_full_screen(QWindow* window);
// Back to the configured mode.
void disable_full_screen(QWindow* window);

// enable: full screen; otherwise back to the configured mode. window: the application's current
// window when none is given.
void enable_full_screen_mode(bool enable, QWindow* window = nullptr);

}  // namespace velmor::uix
