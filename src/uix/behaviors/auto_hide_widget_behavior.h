#pragma once
// The option row of a gauge that shows while the pointer moves over the gauge and hides two
// seconds after it stops.
//
// ActiveInteractionBehavior watches its window's pointer moves and touch-downs (through the
// event tap; nothing is consumed): one that lands inside the host item sets active_interaction
// to true and starts a 2 s trigger over; when the trigger runs out, active_interaction becomes
// false. The trigger is armed at construction, so active_interaction (null until its first
// change) turns false 2 s after the host was made.
//
// FadeInOutWidgetBehavior fades one target item in (opacity to 1 in 0.1 s) and out (to 0 in
// 0.25 s). AutoHideWidgetBehavior joins the two: true fades the target in, false fades it out,
// and a hit while the target is not fully shown fades it in again. Its target is the parent of
// the widget given to _set_parent_widget_to_fade (the row holding the gauge's first option
// button), which starts invisible.
//
// The host is the item the behaviour is made for (C++) or declared in (QML); a host that is not
// an item is refused with TypeError naming its class.

#include "core/clock.h"

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::uix {

class ActiveInteractionBehavior : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // true, false, or undefined (null) before the first change.
    Q_PROPERTY(QVariant active_interaction READ active_interaction_value NOTIFY active_interactionChanged)

public:
    static constexpr double kInteractionTimeout = 2.0;

    // Serves host at once (C++: TypeError when host is not an item); from QML, where it is made
    // without one, it serves the item it is declared in.
    explicit ActiveInteractionBehavior(QObject* host = nullptr);
    ~ActiveInteractionBehavior() override;

    std::optional<bool> active_interaction() const { return active_; }
    QVariant active_interaction_value() const { return active_ ? QVariant(*active_) : QVariant(); }
    QQuickItem* host() const { return host_; }
    bool tracking() const { return tracking_; }

    // Tracking off for good: the trigger cancelled, the window no longer watched.
    Q_INVOKABLE void disable_interaction_behavior();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void active_interactionChanged();

protected:
    // A pointer move or touch-down landed inside the host.
    virtual void interaction_hit() {}
    // active_interaction changed to value.
    virtual void interaction_changed(bool value) { Q_UNUSED(value); }

private:
    void attach(QObject* host);
    void watch_window();
    void examine(const QPointF& scene_pos);
    void set_active(bool value);

    QPointer<QQuickItem> host_;
    std::optional<bool> active_;
    bool tracking_ = true;
    ClockEventPtr timeout_;
    QMetaObject::Connection window_watch_;
    QMetaObject::Connection move_watch_;
    QMetaObject::Connection touch_watch_;
};

// The fades of one target item; the animations are made once and restarted.
class FadeInOutWidgetBehavior {
public:
    static constexpr int kFadeInMs = 100;
    static constexpr int kFadeOutMs = 250;

    virtual ~FadeInOutWidgetBehavior() = default;

    QQuickItem* target_widget_to_fade() const { return target_; }
    void set_target_widget_to_fade(QQuickItem* target);
    // Start the fade on the target when one is set, else nothing.
    void start_fade_in();
    void start_fade_out();

protected:
    explicit FadeInOutWidgetBehavior(QObject* owner);
    virtual void target_changed() {}

private:
    QPointer<QQuickItem> target_;
    QPropertyAnimation* fade_in_;
    QPropertyAnimation* fade_out_;
};

class AutoHideWidgetBehavior : public velmor::uix::ActiveInteractionBehavior, public FadeInOutWidgetBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target_widget_to_fade READ target_widget_to_fade WRITE set_target_widget_to_fade NOTIFY
                   target_widget_to_fadeChanged)

public:
    explicit AutoHideWidgetBehavior(QObject* host = nullptr);

    // The first time widget has a parent, that parent turns invisible and becomes the target.
    Q_INVOKABLE void _set_parent_widget_to_fade(QQuickItem* widget);
    Q_INVOKABLE void start_fade_in() { FadeInOutWidgetBehavior::start_fade_in(); }
    Q_INVOKABLE void start_fade_out() { FadeInOutWidgetBehavior::start_fade_out(); }

signals:
    void target_widget_to_fadeChanged();

protected:
    void interaction_hit() override;
    void interaction_changed(bool value) override;
    void target_changed() override { emit target_widget_to_fadeChanged(); }

private:
    void take_parent_of(QQuickItem* widget);
    QMetaObject::Connection parent_watch_;
};

}  // namespace velmor::uix
