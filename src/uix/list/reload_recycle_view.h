#pragma once
// The list that reloads when pulled down beyond its top (RefreshDampedScrollEffect): the pull
// shows an arrow that grows opaque with reload_trigger_progress and turns into the busy spinner
// once the reload is armed; lifting the touch then dispatches on_reload on the next frame.
// Emptied records bring the list back to its top.
//
// Beyond its top the content follows the finger one to one (the flickable's own drag eases
// overshoot): the view watches the touch on its list and places the content itself.

#include "core/clock.h"
#include "uix/list/better_recycle_view.h"
#include "uix/list/refresh_damped_scroll_effect.h"

namespace velmor::uix {

class ReloadRecycleView : public velmor::uix::BetterRecycleView {
    Q_OBJECT
    QML_ELEMENT
    // 0 to 1 while pulled, 1 once a reload is armed.
    Q_PROPERTY(qreal reload_trigger_progress READ reload_trigger_progress NOTIFY reload_trigger_progressChanged)
    Q_PROPERTY(qreal min_refresh_distance READ min_refresh_distance WRITE set_min_refresh_distance NOTIFY min_refresh_distanceChanged)

public:
    explicit ReloadRecycleView(QQuickItem* parent = nullptr);

    qreal reload_trigger_progress() const { return progress_; }
    qreal min_refresh_distance() const { return effect_.min_refresh_distance; }
    void set_min_refresh_distance(qreal distance);
    bool reload_pending() const { return effect_.armed(); }
    const RefreshDampedScrollEffect& effect() const { return effect_; }

signals:
    void on_reload();
    void reload_trigger_progressChanged();
    void min_refresh_distanceChanged();

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void before_refresh() override;
    void scroll_changed() override;
    void dragging_changed(bool dragging) override;

private:
    void show_progress();
    // The pull the finger asks for: the position the content would have if it followed the
    // finger from the press; none without a touch.
    std::optional<double> finger_position() const;
    void finger_down(double scene_y);
    void finger_moved(double scene_y);

    std::optional<double> press_y_;
    double press_position_ = 0;
    double finger_y_ = 0;

    RefreshDampedScrollEffect effect_;
    qreal progress_ = 0;
    bool correcting_ = false;
    ClockEventPtr reload_event_;
};

}  // namespace velmor::uix
