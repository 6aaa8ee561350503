#include "screens/screen_behavior.h"

#include "core/system_settings.h"

namespace velmor::screens {

ScreenBehavior::ScreenBehavior(QQuickItem* parent) : uix::FixedMDTabsBase(parent) {}

void ScreenBehavior::set_settings(SystemSettings* settings) {
    if (settings == settings_) return;
    settings_ = settings;
    emit settingsChanged();
}

void ScreenBehavior::enter() {
    handle_enter();
    emit on_enter();
}

void ScreenBehavior::exit() {
    handle_exit();
    emit on_exit();
}

}  // namespace velmor::screens
