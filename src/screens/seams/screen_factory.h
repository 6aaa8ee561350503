#pragma once
// Seam: the screens the root frame shows. The home, events, tracks, event, user and dashboard
// screens are built elsewhere; until then PlaceholderScreenFactory gives screens that say so.

#include <QQuickItem>
#include <QString>

namespace velmor::screens {

class AppMainFrame;
class ScreenBehavior;

class ScreenFactory {
public:
    virtual ~ScreenFactory() = default;
    // Builds the screen for key as a child of parent: "HOME", "EVENTS", "TRACKS", "EVENT",
    // "USER", or "DASHBOARD" (the dashboard screen that goes inside its container). nullptr when
    // it cannot be built (logged).
    virtual ScreenBehavior* create(const QString& key, AppMainFrame& frame, QQuickItem* parent) = 0;
};

// Placeholder screens, with their look when the frame has a QML engine.
class PlaceholderScreenFactory : public ScreenFactory {
public:
    ScreenBehavior* create(const QString& key, AppMainFrame& frame, QQuickItem* parent) override;
};

}  // namespace velmor::screens
