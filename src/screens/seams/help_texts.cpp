/*
 * Keeps the settings for later reading and gives HelpInfo their preference store, or null without
 * settings.
 */
#include "screens/seams/help_texts.h"

#include "core/system_settings.h"
#include "uix/help/help_info.h"

namespace velmor::screens {

void HelpTextsSeam::set_settings(SystemSettings* settings) {
    settings_ = settings;
    uix::HelpInfo::set_prefs(settings ? settings->user_prefs() : nullptr);
}

}  // namespace velmor::screens
