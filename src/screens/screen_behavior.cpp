/*
 * Runs the virtual handler and then the signal inside one guarded call, so a handler that throws
 * also keeps the signal from being emitted.
 */
#include "screens/screen_behavior.h"

#include "core/system_settings.h"
#include "core/threading.h"

namespace velmor::screens {

ScreenBehavior::ScreenBehavior(QQuickItem* parent) : uix::FixedMDTabsBase(parent) {}

void ScreenBehavior::enter() {
    guarded([this] {
        handle_enter();
        emit on_enter();
    });
}

void ScreenBehavior::exit() {
    guarded([this] {
        handle_exit();
        emit on_exit();
    });
}

}  // namespace velmor::screens
