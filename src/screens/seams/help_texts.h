#pragma once
// Seam: the help bubbles' texts, which read the settings class-wide. The root frame hands them
// the settings while it is built; until the help bubbles exist this only keeps the pointer.

#include <QPointer>

namespace velmor {
class SystemSettings;
}

namespace velmor::screens {

class HelpTextsSeam {
public:
    virtual ~HelpTextsSeam() = default;
    virtual void set_settings(SystemSettings* settings) { settings_ = settings; }
    SystemSettings* settings() const { return settings_; }

private:
    SystemSettings* settings_ = nullptr;
};

}  // namespace velmor::screens
