#pragma once
// The help bubbles' texts read the preference store class-wide: the root frame hands the
// settings over while it is built, and the bubbles read and write the store's "help" section.

#include <QPointer>

namespace velmor {
class SystemSettings;
}

namespace velmor::screens {

class HelpTextsSeam {
public:
    virtual ~HelpTextsSeam() = default;
    // Points the help bubbles at the settings' preference store (none with null).
    virtual void set_settings(SystemSettings* settings);
    SystemSettings* settings() const { return settings_; }

private:
    QPointer<SystemSettings> settings_;
};

}  // namespace velmor::screens
