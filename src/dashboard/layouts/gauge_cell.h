#pragma once
// A cell of a page layout: the flow grid's panel and the free-form frame. A cell holds one gauge
// host, stretched over it under its handles, passes its lock on to the host, and owns the road a
// press takes through it, with the mouse and by touch: the cell's own edit gesture, the gauge's
// gestures, a tap on what lies under it. What the gesture does is each cell's own (the hooks
// below); when a press goes to it is decided here, once.
//
// A press the cell answers Watch goes on to the host (a tap on the cog, an option button, the
// gauge) and is taken by the cell only once it moves past the platform's drag threshold on
// either axis (a tap handler under it measures the same way, so exactly one of the two wins);
// Take takes it at once; Swallow gives it to nobody; Pass leaves it to the host. The press
// ends at its release, a cancel, or when the cell loses its grab (another item took it, the
// page was flipped away), and the cell then holds nothing of it.

#include "dashboard/host/channel_analysis_widget.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QMouseEvent;
class QTouchEvent;

namespace velmor::dashboard {

class GaugeCell : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool locked READ locked WRITE set_locked NOTIFY lockedChanged)

public:
    bool locked() const { return locked_; }
    // Keeps the lock and gives it to the host; the cell's own answer in lock_changed.
    void set_locked(bool locked);
    ChannelAnalysisWidget* get_gauge_widget() const { return widget_; }
    // True from a press the cell watches or took until it ends.
    bool press_held() const { return held_ != Held::None; }

signals:
    void lockedChanged();

protected:
    enum class Press { Pass, Watch, Take, Swallow };

    GaugeCell(bool locked, QQuickItem* parent);

    // The host taken in: a child drawn below the cell's handles, filling it.
    void hold_gauge_widget(ChannelAnalysisWidget* widget);
    // Where the press held began.
    QPointF press_scene() const { return press_scene_; }

    // A press at scene_pos (no press held): what it is to the cell; with Watch or Take the cell
    // has begun its gesture.
    virtual Press press_at(QPointF scene_pos) = 0;
    // A move of the press the cell holds (a watched one once past the threshold).
    virtual void press_moved(QPointF scene_pos) = 0;
    // The press ended; taken: it was the cell's (a watched press that never passed the threshold
    // was a tap for what lies under it).
    virtual void press_ended(bool taken) = 0;
    // After a change of the lock (changed: it was the other way before).
    virtual void lock_changed(bool changed) { Q_UNUSED(changed); }

    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    // Hidden or disabled (its page flipped away) mid-press: the press ends here, as the release
    // of a watched press that a child held will reach no one.
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    enum class Held { None, Watched, Taken };

    Press begin(QPointF scene_pos);
    // A move of a held press (nothing while a watched one is within the threshold).
    void move(QPointF scene_pos);
    void end();
    // A watched press that went past the threshold becomes the cell's.
    bool past_threshold(QPointF scene_pos) const;

    bool locked_;
    QPointer<ChannelAnalysisWidget> widget_;
    Held held_ = Held::None;
    QPointF press_scene_;
};

}  // namespace velmor::dashboard
