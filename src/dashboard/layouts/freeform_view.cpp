/*
 * Shows gauges in frames that can be moved, resized, snapped and stacked, and reads and writes
 * them as page configuration. A FreeScatter is either relative, following its area through stored
 * fractions, or absolute while an edit sets its pixels; convert_to_scaled_position leads back to
 * the relative state. A press starts in press_at, continues in press_moved, which asks the
 * FreeformView to snap, and ends in press_ended, whose signal schedules a save. The view's
 * gauge_editing flag is shared by its frames and lets one edit run at a time. The order of frames_
 * is the stacking order, bottom first, and also the stored order.
 */
#include "dashboard/layouts/freeform_view.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "core/utils.h"
#include "uix/qml_factory.h"

#include <QHoverEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>

namespace velmor::dashboard {

// ---- FreeScatter -------------------------------------------------------------------------

FreeScatter::FreeScatter(QQuickItem* parent) : GaugeCell(true, parent) { setAcceptHoverEvents(true); }

// Corners are larger for touch: 30 on a mobile platform or in a small window, else 20. Before the
// item has a window, only the platform counts.
double FreeScatter::corner_size() const {
    const QQuickWindow* w = window();
    const bool small = w && is_small_screen(w->width(), w->height());
    return is_mobile_platform() || small ? 30.0 : 20.0;
}

// A frame still absolute when it is locked would no longer follow the size of its area, so it is
// made relative first.
void FreeScatter::lock_changed(bool changed) {
    if (changed && locked() && !relative_) convert_to_scaled_position();
    set_background_alpha(locked() ? LOCKED_ALPHA : UNLOCKED_ALPHA);
    handles_out();
}

void FreeScatter::add_gauge(ChannelAnalysisWidget* widget) {
    if (widget) hold_gauge_widget(widget);
}

// Without a parent this is the default QSizeF, -1 by -1, which the <= 0 test in
// convert_to_scaled_position also catches.
QSizeF FreeScatter::area_size() const {
    const QQuickItem* area = parentItem();
    return area ? area->size() : QSizeF();
}

void FreeScatter::set_placement(const FreePlacement& p) {
    placement_ = p;
    relative_ = true;
    relayout();
}

// Places a relative frame from its fractions, again whenever the area changes size. An absolute
// frame is left where the edit put it. The size limits apply to the pixels only and placement_ is
// not touched, so a frame squeezed by a small area regains its stored proportions when the area
// grows.
void FreeScatter::relayout() {
    QQuickItem* area = parentItem();
    // After a change of parent the old area's connections are dropped, otherwise its size changes
    // would go on triggering a layout here.
    if (area != area_) {
        disconnect(area_w_);
        disconnect(area_h_);
        area_ = area;
        if (area) {
            area_w_ = connect(area, &QQuickItem::widthChanged, this, &FreeScatter::relayout);
            area_h_ = connect(area, &QQuickItem::heightChanged, this, &FreeScatter::relayout);
        }
    }
    if (!relative_) return;
    const QSizeF a = area_size();
    FreeRect r = absolute_rect(placement_, a.width(), a.height());
    // Kept between the smallest size and the area's.
    const double mw = std::min(min_size(), a.width()), mh = std::min(min_size(), a.height());
    r.width = std::clamp(r.width, mw, std::max(mw, a.width()));
    r.height = std::clamp(r.height, mh, std::max(mh, a.height()));
    setPosition({r.left, a.height() - r.top()});
    setSize({r.width, r.height});
}

// Flips from item coordinates, y down from the top, to area coordinates, y up from the bottom: in
// an area 500 high, an item at y 50 and 200 high has its bottom at 250. set_area_rect is the
// inverse.
FreeRect FreeScatter::area_rect() const {
    const double h = area_size().height();
    return {x(), h - (y() + height()), width(), height()};
}

// Makes the frame absolute: until convert_to_scaled_position or set_placement runs, placement_ is
// out of date and relayout does not move the frame.
void FreeScatter::set_area_rect(const FreeRect& r) {
    relative_ = false;
    const double h = area_size().height();
    setPosition({r.left, h - r.top()});
    setSize({r.width, r.height});
}

void FreeScatter::convert_to_scaled_position() {
    const QSizeF a = area_size();
    // Fractions of an empty area would be meaningless, so the frame stays absolute and keeps its
    // last placement.
    if (a.width() <= 0 || a.height() <= 0) return;
    placement_ = relative_placement(area_rect(), a.width(), a.height());
    relative_ = true;
    relayout();
}

void FreeScatter::set_background_alpha(double a) {
    set_property(this, background_alpha_, a, &FreeScatter::background_alphaChanged);
}

void FreeScatter::set_handle_alpha(double a) { set_property(this, handle_alpha_, a, &FreeScatter::handle_alphaChanged); }

// Cancels a pending hide, but leaves a pending show running: press_moved calls this on each step,
// and restarting the delay would put the show off for as long as the finger moves.
void FreeScatter::handles_in() {
    if (hide_event_) hide_event_->cancel();
    if (show_event_ && show_event_->is_active()) return;
    show_event_ = Clock::instance().schedule_once(this, HANDLE_SHOW_DELAY, [this] { set_handle_alpha(HANDLE_ACTIVE_ALPHA); });
}

void FreeScatter::handles_out() {
    if (show_event_) show_event_->cancel();
    if (hide_event_ && hide_event_->is_active()) return;
    hide_event_ = Clock::instance().schedule_once(this, HANDLE_HIDE_DELAY, [this] { set_handle_alpha(HANDLE_INACTIVE_ALPHA); });
}

// Starts an edit when the press lands on an unlocked frame. Both Watch and Take leave editing_ and
// the view's gauge_editing set, so press_ended has to follow; until then further presses in the
// view are swallowed.
GaugeCell::Press FreeScatter::press_at(QPointF scene_pos) {
    if (!view_ || !parentItem()) return Press::Pass;
    // Tested before the lock, so a locked frame swallows a second press too.
    if (view_->gauge_editing()) return Press::Swallow;
    if (locked()) return Press::Pass;
    const QPointF local = mapFromScene(scene_pos);
    if (!QRectF(0, 0, width(), height()).contains(local)) return Press::Pass;
    const FreeRect r = area_rect();
    // Sets the frame to the place it already has; what counts is that it becomes absolute, so a
    // resize of the area during the edit does not move it.
    set_area_rect(r);
    const QPointF a = parentItem()->mapFromScene(scene_pos);
    start_area_ = {a.x(), area_size().height() - a.y()};
    // The finger's distance from the frame's lower left corner. press_moved subtracts it, so the
    // frame does not jump to the finger.
    offset_ = start_area_ - QPointF(r.left, r.bottom);
    start_rect_ = r;
    editing_ = true;
    emit editingChanged();
    view_->set_gauge_editing(true);
    set_background_alpha(DRAG_MOVE_ALPHA);
    // The local y points down and is flipped, because handle_at expects y upwards.
    handle_ = handle_at(local.x(), height() - local.y(), width(), height(), corner_size());
    if (handle_ == FreeHandle::None) return Press::Watch;  // a tap goes on to the host: its cog
    setCursor(Qt::SizeFDiagCursor);
    return Press::Take;
}

// Each step is worked out from the finger's position and the values saved at the press, not from
// the last snapped frame, so snapping does not add up and small movements are not lost. With an
// offset of (40, 30) and the finger at (500, 300), a moved frame gets left 460 and bottom 270.
void FreeScatter::press_moved(QPointF scene_pos) {
    if (!view_ || !parentItem()) return;
    // Once the finger leaves the view, the frame stays at its last place inside.
    if (!view_->contains(view_->mapFromScene(scene_pos))) return;
    const QSizeF area = area_size();
    const QPointF a = parentItem()->mapFromScene(scene_pos);
    const QPointF p(a.x(), area.height() - a.y());
    FreeRect r = area_rect();
    if (handle_ == FreeHandle::None) {
        r.left = p.x() - offset_.x();
        r.bottom = p.y() - offset_.y();
    } else {
        const QPointF d = p - start_area_;
        r = resize_by_corner(start_rect_, r, handle_, d.x(), d.y(), area.width(), area.height(), min_size());
    }
    set_area_rect(r);
    if (contains(mapFromScene(scene_pos))) handles_in();
    // Must follow set_area_rect, since the view snaps the rectangle the frame has by then. With
    // snapping off nothing limits a move here; the centre is clamped on release by the conversion
    // to fractions.
    view_->snap_scatter_to_grid(this, handle_);
}

void FreeScatter::press_ended(bool taken) {
    Q_UNUSED(taken);  // every release is an edit that may have moved the frame
    editing_ = false;
    emit editingChanged();
    if (view_) view_->set_gauge_editing(false);
    set_background_alpha(UNLOCKED_ALPHA);
    unsetCursor();
    // Comes before the signal, so whoever handles it finds the fractions up to date.
    convert_to_scaled_position();
    emit on_position_updated();
}

void FreeScatter::hoverEnterEvent(QHoverEvent* event) {
    if (!locked()) handles_in();
    // Ignored so that other items can receive the hover as well.
    event->ignore();
}

void FreeScatter::hoverLeaveEvent(QHoverEvent* event) {
    if (!locked()) handles_out();
    event->ignore();
}

// ---- FreeformView -------------------------------------------------------------------------

FreeformView::FreeformView(QQuickItem* parent) : BaseConfigurableAnalysisPage(parent) {
    set_dash_type(QStringLiteral("freeform"));
}

FreeformView::FreeformView(PageContext context, QQuickItem* parent) : BaseConfigurableAnalysisPage(std::move(context), parent) {
    set_dash_type(QStringLiteral("freeform"));
}

void FreeformView::set_gauge_editing(bool on) {
    set_property(this, gauge_editing_, on, &FreeformView::gauge_editingChanged);
}

void FreeformView::set_snap_grid_percent(int percent) {
    const int p = normalize_snap_percent(Json(percent));
    // Compared after normalising, so an unknown value such as 3 counts as 0 and causes no save
    // when snapping is already off.
    if (p == snap_grid_percent_) return;
    snap_grid_percent_ = p;
    emit snap_grid_percentChanged();
    schedule_save_config();
}

QVariantList FreeformView::snap_options() const {
    QVariantList out;
    for (const auto& o : snap_grid_options()) out.push_back(QVariantMap{{"value", o.value}, {"label", QString::fromLatin1(o.label)}});
    return out;
}

// Creates a plain container on first use when none has been set, so frames have a parent even on a
// page without a QML look.
QQuickItem* FreeformView::area() {
    if (!gauge_container_) {
        auto* area = new QQuickItem(this);  // a page without a look
        area->setSize(size());
        set_gauge_container(area);
    }
    return gauge_container_;
}

void FreeformView::set_gauge_container(QQuickItem* area) {
    if (gauge_container_ == area) return;
    gauge_container_ = area;
    emit gauge_containerChanged();
}

void FreeformView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    BaseConfigurableAnalysisPage::geometryChange(new_geometry, old_geometry);
    // Only a container directly in this view, on a page without a QML engine, is resized here.
    if (gauge_container_ && gauge_container_->parentItem() == this && !qmlEngine(this))
        gauge_container_->setSize(new_geometry.size());
}

// The parent is set before the placement, because relayout reads the parent's size and connects to
// it. The new frame goes to the end of frames_ and so on top of the others.
FreeScatter* FreeformView::add_frame(ChannelAnalysisWidget* host, const FreePlacement& placement) {
    QQuickItem* area = this->area();
    FreeScatter* frame =
        uix::make_with_look<FreeScatter>(qmlEngine(this), QStringLiteral("Velmor.Dashboard"), QStringLiteral("FreeScatter"), area);
    frame->setParentItem(area);
    frame->set_view_parent(this);
    frame->add_gauge(host);
    frame->set_placement(placement);
    frame->set_locked(locked());
    connect(frame, &FreeScatter::on_position_updated, this, &BaseConfigurableAnalysisPage::schedule_save_config);
    frames_.emplace_back(frame);
    restack();
    return frame;
}

// Drops frames that were destroyed elsewhere, leaving null pointers, and then numbers the rest
// from 0, so z matches the index without holes.
void FreeformView::restack() {
    frames_.erase(std::remove(frames_.begin(), frames_.end(), nullptr), frames_.end());
    for (size_t i = 0; i < frames_.size(); ++i) frames_[i]->setZ(double(i));
}

// Replaces all frames with those of the entries. An unusable entry is skipped and the rest still
// load; anything but an array leaves the view empty.
void FreeformView::restore_gauge_widgets(const Json& entries) {
    // Runs over a copy, so the loop stays valid if removing a widget changes frames_, as
    // remove_cell_of does.
    for (const auto& f : std::vector<QPointer<FreeScatter>>(frames_))
        if (f && f->get_gauge()) remove_analysis_widget(f->get_gauge(), false);
    for (auto& f : frames_)
        if (f) {
            f->setParentItem(nullptr);
            f->deleteLater();
        }
    frames_.clear();
    if (!entries.is_array()) return;
    for (const auto& entry : entries) {
        const auto placement = placement_from_entry(entry);
        if (!placement || !entry.contains("config") || !entry["config"].is_object()) {
            log_warning("FreeformView: skipping a gauge entry without a placement or a configuration in {}", page_key());
            continue;
        }
        ChannelAnalysisWidget* host = create_analysis_widget();
        add_frame(host, *placement);
        host->update_gauge(entry["config"]);
    }
}

void FreeformView::init_view() {
    guarded([&] {
        const Json config = read_page_config();
        // Written straight to the member, since set_snap_grid_percent would schedule a save of
        // what is just being loaded.
        snap_grid_percent_ = normalize_snap_percent(config.contains("snap_grid_percent") ? config["snap_grid_percent"] : Json());
        emit snap_grid_percentChanged();
        const auto locked_it = config.find("locked");
        // Set before the gauges are restored, because add_frame passes the current lock on to each
        // frame. Anything but a stored true means unlocked.
        setProperty("locked", locked_it != config.end() && locked_it->is_boolean() && locked_it->get<bool>());
        restore_gauge_widgets(config.contains("gauges") ? config["gauges"] : Json::array());
        finish_loading();
    });
}

Json FreeformView::get_page_config() const {
    Json config = page_envelope();
    config["snap_grid_percent"] = snap_grid_percent_;
    Json gauges = Json::array();
    for (const auto& f : frames_) {
        if (!f) continue;
        // A frame left absolute by an edit is made relative; a relative one keeps its stored
        // fractions exactly.
        if (!f->is_relative()) const_cast<FreeScatter*>(f.data())->convert_to_scaled_position();
        const FreePlacement& p = f->placement();
        gauges.push_back(Json{{"center_x", p.center_x},
                              {"center_y", p.center_y},
                              {"size_hint_x", p.size_hint_x},
                              {"size_hint_y", p.size_hint_y},
                              {"config", f->get_gauge() ? *f->get_gauge()->gauge_config() : Json::object()}});
    }
    config["gauges"] = std::move(gauges);
    return config;
}

void FreeformView::save_config() {
    guarded([&] { store_page_config(); });
    // Removes null frames first, so the test for an empty view counts only living ones.
    restack();
    set_property(this, empty_gauges_, frames_.empty(), &FreeformView::empty_gaugesChanged);
}

void FreeformView::place_analysis_widget(ChannelAnalysisWidget* host) {
    // Centred at half size: in an area of 1000 by 600 the frame is 500 by 300, with left 250 and
    // bottom 150.
    add_frame(host, FreePlacement{0.5, 0.5, 0.5, 0.5});
}

void FreeformView::remove_cell_of(ChannelAnalysisWidget* host) {
    for (auto it = frames_.begin(); it != frames_.end(); ++it)
        if (*it && (*it)->get_gauge() == host) {
            FreeScatter* frame = it->data();
            // Erasing invalidates the iterator, so the frame's pointer is taken beforehand and the
            // method returns without going on with the loop.
            frames_.erase(it);
            frame->setParentItem(nullptr);
            frame->deleteLater();
            restack();
            return;
        }
}

// With four frames and the host at index 1, RAISE gives 2, LOWER 0, RAISE TO TOP 3 and LOWER TO
// BOTTOM 0. An unknown mode leaves the target at the present index, so nothing changes and nothing
// is saved.
void FreeformView::update_z_index(ChannelAnalysisWidget* host, const QString& mode) {
    guarded([&] {
        // Clears out null frames, which the loop below relies on when it uses each pointer
        // unchecked.
        restack();
        const long n = long(frames_.size());
        long j = -1;
        for (long i = 0; i < n; ++i)
            if (frames_[size_t(i)]->get_gauge() == host) j = i;
        if (j < 0) return;
        // Bottom-most first here: raising moves towards the end.
        long to = j;
        if (mode == QLatin1String("RAISE")) to = j + 1;
        else if (mode == QLatin1String("LOWER")) to = j - 1;
        else if (mode == QLatin1String("RAISE TO TOP")) to = n - 1;
        else if (mode == QLatin1String("LOWER TO BOTTOM")) to = 0;
        // Raising the topmost frame gives n and lowering the bottom one gives -1; both end here.
        if (to < 0 || to >= n || to == j) return;
        QPointer<FreeScatter> f = frames_[size_t(j)];
        frames_.erase(frames_.begin() + j);
        // After the erase, inserting at to puts the frame exactly at that index, whether it moved
        // up or down.
        frames_.insert(frames_.begin() + to, f);
        restack();
        schedule_save_config();
    });
}

// handle tells snap_frame which edges to round; None stands for a move and keeps the size.
void FreeformView::snap_scatter_to_grid(FreeScatter* frame, FreeHandle handle) {
    if (!frame || snap_grid_percent_ <= 0) return;
    const QSizeF a = area()->size();
    frame->set_area_rect(snap_frame(frame->area_rect(), handle, snap_grid_percent_, a.width(), a.height(), frame->min_size()));
}

void FreeformView::locked_changed() {
    for (const auto& f : frames_)
        if (f) f->set_locked(locked());
}

}  // namespace velmor::dashboard
