#pragma once
// The screens the running application shows behind the root frame's keys. Each screen that is
// built has its row in app_screen_factory.cpp; a key without one still gets its placeholder.

#include "screens/seams/screen_factory.h"

namespace velmor::screens {

class AppScreenFactory : public ScreenFactory {
public:
    ScreenBehavior* create(const QString& key, AppMainFrame& frame, QQuickItem* parent) override;

private:
    PlaceholderScreenFactory placeholders_;
};

}  // namespace velmor::screens
