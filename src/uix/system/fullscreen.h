#pragma once
// Full screen per platform. On desktop systems the window goes full screen and back to a
// normal window; the phones' immersive mode is reached through their platform bridge, which
// this build has not (the call is logged and does nothing).

class QWindow;

namespace velmor::uix {

// enable: full screen; otherwise back to a normal window. window: the application's current
// window when none is given.
void enable_full_screen_mode(bool enable, QWindow* window = nullptr);

}  // namespace velmor::uix
