#pragma once
// The press base of every button and pressable row: a press that holds back its release until
// min_state_time after it began, and a per-item choice of how presses inside it are treated.
//
// A press inside the item (its children answer first, as Qt delivers to them first) grabs the
// pointer, enters the pressed state and fires on_press. Lifting it inside the item (or anywhere
// with always_release) fires on_release and returns to the normal state, no sooner than
// min_state_time after the press: a quicker lift schedules the release for the time left, on
// the clock. Lifting it outside the item without always_release returns to the normal state at
// once and fires nothing; so does a press that another item takes over (a list that starts to
// scroll). cancel_event() drops a release still pending: the item then stays pressed until its
// next press and release.
//
// touch_behavior decides what a press, move or lift inside the item does: "process" (the
// default) handles it as above, "grab" takes it and does nothing (nothing beneath sees it),
// "ignore" leaves it to whatever lies beneath; any other value leaves it too.

#include "core/clock.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmor::uix {

class BetterButtonBehavior : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Between a press and its release (the "down" state).
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    // Whether the pointer that pressed is still held down.
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)
    Q_PROPERTY(qreal min_state_time MEMBER min_state_time_ NOTIFY min_state_timeChanged)
    Q_PROPERTY(bool always_release MEMBER always_release_ NOTIFY always_releaseChanged)
    Q_PROPERTY(QString touch_behavior MEMBER touch_behavior_ NOTIFY touch_behaviorChanged)

public:
    explicit BetterButtonBehavior(QQuickItem* parent = nullptr);

    bool pressed() const { return pressed_; }
    bool held() const { return held_; }
    qreal min_state_time() const { return min_state_time_; }
    void set_min_state_time(qreal seconds) { setProperty("min_state_time", seconds); }
    void set_always_release(bool on) { setProperty("always_release", on); }
    QString touch_behavior() const { return touch_behavior_; }
    void set_touch_behavior(const QString& behavior) { setProperty("touch_behavior", behavior); }
    // Whether a release is scheduled.
    bool release_pending() const;

    // Drops the releases still pending; the item stays pressed.
    Q_INVOKABLE void cancel_event();

signals:
    void on_press();
    void on_release();
    void pressedChanged();
    void heldChanged();
    void min_state_timeChanged();
    void always_releaseChanged();
    void touch_behaviorChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

    // Hooks for subclasses, run before the signal of the same name.
    virtual void pressed_hook() {}
    virtual void released_hook() {}
    // The press ended without a release (lifted outside, taken over, disabled).
    virtual void cancelled_hook() {}

private:
    // What touch_behavior says of an event inside the item: true when it was dealt with here.
    bool apply_touch_behavior(QMouseEvent* event);
    void do_release();
    void return_to_normal();
    void set_pressed(bool p);
    void set_held(bool h);

    bool pressed_ = false;
    bool held_ = false;
    qreal min_state_time_ = 0;
    bool always_release_ = false;
    QString touch_behavior_ = QStringLiteral("process");
    double press_time_ = 0;
    std::vector<ClockEventPtr> pending_releases_;
};

}  // namespace velmor::uix
