/*
 * Routes mouse and touch presses between a cell and the host inside it, using one state, held_,
 * which goes from None to Watched or Taken and back to None. Presses bound for a child are seen
 * first in childMouseEventFilter; those no child takes, and the moves after the cell has the grab,
 * come to the cell's own handlers. Both roads go through begin and end, so press_at and
 * press_ended run in pairs for a held press, with press_moved between them.
 */
#include "dashboard/layouts/gauge_cell.h"

#include "core/threading.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTouchEvent>
#include <cmath>

namespace velmor::dashboard {

GaugeCell::GaugeCell(bool locked, QQuickItem* parent) : QQuickItem(parent), locked_(locked) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    // Without this Qt would not call childMouseEventFilter, and a press on the host would bypass
    // the cell.
    setFiltersChildMouseEvents(true);
}

void GaugeCell::set_locked(bool locked) {
    const bool changed = locked_ != locked;
    locked_ = locked;
    // The host gets the lock even when it is unchanged, and lock_changed runs each time too; only
    // the signal depends on a real change.
    if (widget_) widget_->set_locked(locked);
    lock_changed(changed);
    if (changed) emit lockedChanged();
}

void GaugeCell::hold_gauge_widget(ChannelAnalysisWidget* widget) {
    widget_ = widget;
    widget->setParentItem(this);
    // setParentItem only places the widget in the scene; this makes the cell its QObject owner, so
    // it is deleted with the cell.
    widget->setParent(this);
    widget->setZ(0);
    widget->setPosition({0, 0});
    widget->setSize(size());
}

GaugeCell::Press GaugeCell::begin(QPointF scene_pos) {
    // One press at a time: a second one is passed on without asking press_at, so the running
    // gesture's start stays as it was.
    if (held_ != Held::None) return Press::Pass;
    const Press press = press_at(scene_pos);
    if (press == Press::Watch || press == Press::Take) {
        held_ = press == Press::Take ? Held::Taken : Held::Watched;
        press_scene_ = scene_pos;
        // Keeps an ancestor that filters its children, such as a Flickable, from stealing the grab
        // in mid-gesture.
        setKeepMouseGrab(true);
        setKeepTouchGrab(true);
    }
    return press;
}

bool GaugeCell::past_threshold(QPointF scene_pos) const {
    const QPointF d = scene_pos - press_scene_;
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    // Strictly greater, each axis alone: with a threshold of 10, a move of (8, 8) or (10, 0) is
    // still a tap, (11, 0) is a drag.
    return std::abs(d.x()) > threshold || std::abs(d.y()) > threshold;
}

void GaugeCell::move(QPointF scene_pos) {
    if (held_ == Held::None) return;
    if (held_ == Held::Watched) {
        if (!past_threshold(scene_pos)) return;
        held_ = Held::Taken;
    }
    press_moved(scene_pos);
}

void GaugeCell::end() {
    if (held_ == Held::None) return;
    const bool taken = held_ == Held::Taken;
    // Cleared before the grab is released, because ungrabMouse brings mouseUngrabEvent, which
    // calls end again; that call then returns at once and press_ended runs once.
    held_ = Held::None;
    setKeepMouseGrab(false);
    setKeepTouchGrab(false);
    if (window() && window()->mouseGrabberItem() == this) ungrabMouse();
    press_ended(taken);
}

// A press on the way to a child: taken here (Take), left to the child while the cell watches
// it (Watch: taken here once it moves past the threshold, a tap when released before), or
// left alone. A watched press that no child takes reaches mousePressEvent/touchEvent.
bool GaugeCell::childMouseEventFilter(QQuickItem* item, QEvent* event) {
    Q_UNUSED(item);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const Press press = begin(static_cast<QMouseEvent*>(event)->scenePosition());
        if (press == Press::Take) grabMouse();
        return press == Press::Take || press == Press::Swallow;
    }
    case QEvent::MouseMove: {
        const QPointF pos = static_cast<QMouseEvent*>(event)->scenePosition();
        // Only a watched press is handled here; a taken one has the grab, so its moves arrive in
        // mouseMoveEvent.
        if (held_ != Held::Watched || !past_threshold(pos)) return false;
        held_ = Held::Taken;
        grabMouse();
        press_moved(pos);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release is not consumed, so the child still gets it and completes its tap.
        if (held_ == Held::Watched) end();
        return false;
    case QEvent::TouchBegin: {
        auto* te = static_cast<QTouchEvent*>(event);
        if (te->points().isEmpty()) return false;
        const Press press = begin(te->points().first().scenePosition());
        if (press == Press::Take) te->setExclusiveGrabber(te->points().first(), this);
        return press == Press::Take || press == Press::Swallow;
    }
    case QEvent::TouchUpdate: {
        auto* te = static_cast<QTouchEvent*>(event);
        if (held_ != Held::Watched || te->points().isEmpty()) return false;
        const QPointF pos = te->points().first().scenePosition();
        if (!past_threshold(pos)) return false;
        held_ = Held::Taken;
        te->setExclusiveGrabber(te->points().first(), this);
        press_moved(pos);
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (held_ == Held::Watched) end();
        return false;
    default: return false;
    }
}

void GaugeCell::mousePressEvent(QMouseEvent* event) {
    // A watched press was already begun by the filter, and begin would now answer Pass for it, so
    // held_ is tested first. Swallow is accepted as well, which keeps the press from items
    // beneath.
    if (held_ == Held::Watched || begin(event->scenePosition()) != Press::Pass) event->accept();
    else event->ignore();
}

void GaugeCell::mouseMoveEvent(QMouseEvent* event) {
    guarded([&] { move(event->scenePosition()); });
}

void GaugeCell::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    guarded([&] { end(); });
}

void GaugeCell::mouseUngrabEvent() {
    guarded([&] { end(); });
}

void GaugeCell::touchEvent(QTouchEvent* event) {
    guarded([&] {
        if (event->points().isEmpty()) return event->ignore();
        const QPointF pos = event->points().first().scenePosition();
        switch (event->type()) {
        case QEvent::TouchBegin:
            if (held_ != Held::Watched && begin(pos) == Press::Pass) return event->ignore();
            break;
        case QEvent::TouchUpdate: move(pos); break;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: end(); break;
        default: break;
        }
        event->accept();
    });
}

void GaugeCell::touchUngrabEvent() {
    guarded([&] { end(); });
}

void GaugeCell::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (widget_) widget_->setSize(new_geometry.size());
}

void GaugeCell::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The value is a union, so boolValue may be read only for these two kinds of change.
    if ((change == ItemVisibleHasChanged || change == ItemEnabledHasChanged) && !value.boolValue) guarded([&] { end(); });
}

}  // namespace velmor::dashboard
