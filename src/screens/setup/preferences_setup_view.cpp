/*
 * Keeps the units shown on the wizard page in step with the stored user preference. Receiving
 * settings pulls the stored value in through the same setter that takes a change from the look,
 * and a flag shared by both methods tells the two apart, so that only a real change is written
 * back.
 */
#include "screens/setup/preferences_setup_view.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/property.h"

namespace velmor::screens {

PreferencesSetupView::PreferencesSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Preferences"), QStringLiteral("background_preferences.jpg"),
              QStringLiteral("Select some basic preferences:"));
}

void PreferencesSetupView::settings_given() {
    UserPrefs* prefs = settings() ? settings()->user_prefs() : nullptr;
    if (!prefs) return;
    QString units = default_units();
    try {
        units = QString::fromStdString(
            prefs->get_pref("user_prefs", "preferred_units", default_units().toStdString()).value_or(""));
    } catch (const std::exception& e) {
        log_warning("PreferencesSetupView: preferred units unreadable: {}", e.what());
    }
    // Without the flag the setter would write the value just read straight back to the
    // preferences.
    reading_ = true;
    set_preferred_units(units);
    reading_ = false;
}

void PreferencesSetupView::set_preferred_units(const QString& units) {
    // A false result means the value is the same as before, so nothing is saved.
    if (!set_property(this, preferred_units_, units, &PreferencesSetupView::preferred_unitsChanged)) return;
    if (reading_) return;
    UserPrefs* prefs = settings() ? settings()->user_prefs() : nullptr;
    if (!prefs) return;
    try {
        prefs->set_pref("user_prefs", "preferred_units", units);
    } catch (const std::exception& e) {
        log_error("PreferencesSetupView: Unable to save the preferred units: {}", e.what());
    }
}

}  // namespace velmor::screens
