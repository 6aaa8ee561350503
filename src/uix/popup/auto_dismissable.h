#pragma once
// Closes a popup when no touch has landed inside it for a while. Declared inside the popup's
// content and filling it: while it is shown (the popup is open) it counts auto_dismiss_time
// seconds on the clock, starting over at every touch-down inside it, and asks for the close
// with dismiss_requested when the time runs out. auto_dismiss_time null (or 0) never closes.

#include "core/clock.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class AutoDismissable : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Seconds, or null.
    Q_PROPERTY(QVariant auto_dismiss_time READ auto_dismiss_time WRITE set_auto_dismiss_time NOTIFY
                   auto_dismiss_timeChanged)

public:
    static constexpr double kDefaultTime = 10.0;

    explicit AutoDismissable(QQuickItem* parent = nullptr);

    QVariant auto_dismiss_time() const { return time_; }
    // Side effect: a running count starts over with the new time.
    void set_auto_dismiss_time(const QVariant& seconds);
    bool counting() const { return event_ && event_->is_active(); }

signals:
    void dismiss_requested();
    void auto_dismiss_timeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    double seconds() const;
    void restart();
    void stop();
    void watch_window();

    QVariant time_ = kDefaultTime;
    ClockEventPtr event_;
    QMetaObject::Connection touch_watch_;
};

}  // namespace velmor::uix
