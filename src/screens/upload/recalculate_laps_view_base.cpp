#include "screens/upload/recalculate_laps_view_base.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/property.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/tracks/track_manager.h"
#include "uix/host/window_host.h"
#include "uix/toast/toast.h"

namespace velmor::screens {

namespace {

constexpr Rgba kRecalcTraceColor{1, 1, 1, 1};
constexpr Rgba kRecalcStartColor{0, 1, 0, 1};
constexpr Rgba kRecalcFinishColor{1, 0, 0, 1};

}  // namespace

// ---- TrackSelectorView ---------------------------------------------------------------------------

void TrackSelectorView::setup(TrackManager* manager, const GeoPoint& mid_point) {
    track_manager_ = manager;
    mid_point_ = mid_point;
    emit track_managerChanged();
}

uix::TracksBrowser* TrackSelectorView::browser() const { return findChild<uix::TracksBrowser*>(); }

void TrackSelectorView::on_enter() {
    if (browser_ready_) return;
    browser_ready_ = true;
    // The catalogue type is unknown to the QML tools, so the browser gets it from here.
    if (uix::TracksBrowser* tracks = browser()) {
        tracks->set_current_location(mid_point_);
        tracks->set_track_manager(track_manager_);
    }
    emit browser_readyChanged();
}

void TrackSelectorView::tracks_selected(const QStringList& ids) {
    guarded([&] {
        if (ids.isEmpty()) {
            uix::toast(QStringLiteral("No track selected"));
            return;
        }
        const TrackPtr track = track_manager_ ? track_manager_->get_track_by_id(ids.first().toStdString()) : nullptr;
        if (!track) {
            log_warning("TrackSelectorView: track {} is not in the catalogue", ids.first());
            return;
        }
        emit on_selected_track(uix::TrackRecord(track));
    }, "TrackSelectorView");
}

// ---- CustomStartFinishView -----------------------------------------------------------------------

CustomStartFinishView::CustomStartFinishView(QQuickItem* parent)
    : RecalculateTab(parent), trackmap_(TrackMap::create_new()) {}

void CustomStartFinishView::on_enter() {
    if (initialized_) return;
    init_event_ = Clock::instance().schedule_once(this, INIT_DELAY_S, [this] { initialize(); });
}

void CustomStartFinishView::initialize() {
    if (initialized_) return;
    if (points_.empty()) {
        uix::toast(QStringLiteral("Session has no data"));
        return;
    }
    if (track_view_) track_view_->add_map_path(QStringLiteral("points"), points_, kRecalcTraceColor);
    if (!start_point_ && track_view_) track_view_->add_reference_mark(QStringLiteral("start"), kRecalcStartColor);
    set_start_point(points_.front());
    initialized_ = true;
    emit initializedChanged();
}

std::optional<GeoPoint> CustomStartFinishView::point_at(double value) const {
    if (points_.empty() || !(value >= 0)) return std::nullopt;
    const size_t i = std::min(size_t(value), points_.size() - 1);
    return points_[i];
}

void CustomStartFinishView::move_start_slider(double value) {
    guarded([&] {
        if (!initialized_) return;
        if (const auto p = point_at(value)) set_start_point(*p);
    }, "CustomStartFinishView");
}

void CustomStartFinishView::move_finish_slider(double value) {
    guarded([&] {
        if (!initialized_ || !separate_finish_) return;
        if (const auto p = point_at(value)) set_finish_point(*p);
    }, "CustomStartFinishView");
}

void CustomStartFinishView::set_start_point(const GeoPoint& point) {
    start_point_ = point;
    if (track_view_) track_view_->update_reference_mark(QStringLiteral("start"), point);
    trackmap_.start_finish_point = point;
    emit on_select_track(uix::TrackRecord::of(trackmap_));
}

void CustomStartFinishView::set_finish_point(const std::optional<GeoPoint>& point) {
    finish_point_ = point;
    if (point && track_view_) track_view_->update_reference_mark(QStringLiteral("finish"), *point);
    trackmap_.finish_point = point;
    // Reported when cleared too: the record is then a circuit again.
    emit on_select_track(uix::TrackRecord::of(trackmap_));
}

void CustomStartFinishView::set_separate_finish(bool on) {
    if (separate_finish_ == on) return;
    separate_finish_ = on;
    emit separate_finishChanged();
    if (on) {
        uix::toast(QStringLiteral("Separate finish point (AutoX or Stage mode)"));
        if (track_view_) track_view_->add_reference_mark(QStringLiteral("finish"), kRecalcFinishColor);
    } else {
        uix::toast(QStringLiteral("Common start/finish (circuit mode)"));
        if (track_view_) track_view_->remove_reference_mark(QStringLiteral("finish"));
    }
    if (initialized_) {
        set_finish_point(std::nullopt);
    } else {
        finish_point_.reset();
        trackmap_.finish_point.reset();
    }
}

// ---- RecalculateLapsViewBase ---------------------------------------------------------------------

RecalculateLapsViewBase::RecalculateLapsViewBase(QQuickItem* parent) : QQuickItem(parent) {
    build_event_ = Clock::instance().next_frame(this, [this] { build_tabs(); });
}

void RecalculateLapsViewBase::set_track_manager(TrackManager* manager) {
    if (track_manager_ == manager) return;
    track_manager_ = manager;
    emit track_managerChanged();
}

QList<QString> RecalculateLapsViewBase::tab_titles() const {
    QList<QString> out;
    for (const auto& [key, tab] : tabs_) out << (tab ? tab->title() : QString());
    return out;
}

void RecalculateLapsViewBase::set_tab_area(QQuickItem* area) {
    if (tab_area_ == area) return;
    if (tab_area_) disconnect(tab_area_, nullptr, this, nullptr);
    tab_area_ = area;
    if (area) {
        connect(area, &QQuickItem::widthChanged, this, &RecalculateLapsViewBase::fit_tabs);
        connect(area, &QQuickItem::heightChanged, this, &RecalculateLapsViewBase::fit_tabs);
    }
    emit tab_areaChanged();
}

RecalculateTab* RecalculateLapsViewBase::tab(const QString& key) const {
    for (const auto& [k, t] : tabs_)
        if (k == key) return t;
    return nullptr;
}

void RecalculateLapsViewBase::build_tabs() {
    try {
        QQuickWindow* w = window() ? window() : uix::current_window();
        auto make = [&](const char* type) {
            auto* item = qobject_cast<RecalculateTab*>(
                uix::create_in_window(w, QString::fromLatin1(type), tab_area_ ? tab_area_.data() : this,
                                      QStringLiteral("Velmor.Screens")));
            if (!item) throw RuntimeError(format("the tab {} could not be built", type));
            return item;
        };
        if (!initial_geopoints_.empty()) {
            const GeoPoint mid = initial_geopoints_[initial_geopoints_.size() / 2];
            if (track_manager_ && !track_manager_->find_nearby_tracks(mid).empty()) {
                auto* selector = qobject_cast<TrackSelectorView*>(make("TrackSelectorView"));
                selector->setup(track_manager_, mid);
                connect(selector, &TrackSelectorView::on_selected_track, this, &RecalculateLapsViewBase::select_track);
                add_tab(QString::fromLatin1(TRACK_SELECTOR), selector);
            }
        }
        auto* custom = qobject_cast<CustomStartFinishView*>(make("CustomStartFinishView"));
        custom->set_points(initial_geopoints_);
        connect(custom, &CustomStartFinishView::on_select_track, this, &RecalculateLapsViewBase::select_track);
        add_tab(QString::fromLatin1(CUSTOM_STARTFINISH), custom);
        initialized_ = true;
        emit initializedChanged();
        fit_tabs();
        switch_to_tab(0);
    } catch (const std::exception& e) {
        uix::toast(QStringLiteral("Cannot recalculate: ") + QString::fromUtf8(e.what()));
        log_error("RecalculateLapsView: Cannot recalculate: {}", e.what());
    }
}

void RecalculateLapsViewBase::add_tab(const QString& key, RecalculateTab* tab) {
    tab->setVisible(false);
    tabs_.emplace_back(key, tab);
}

void RecalculateLapsViewBase::fit_tabs() {
    const QSizeF size = tab_area_ ? tab_area_->size() : this->size();
    for (const auto& [key, tab] : tabs_)
        if (tab) tab->setSize(size);
}

void RecalculateLapsViewBase::switch_to_tab(int index) {
    guarded([&] {
        if (index < 0 || size_t(index) >= tabs_.size()) return;
        for (size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i].second) tabs_[i].second->setVisible(int(i) == index);
        set_property(this, current_tab_, index, &RecalculateLapsViewBase::current_tabChanged);
        if (RecalculateTab* t = tabs_[size_t(index)].second) t->on_enter();
    }, "RecalculateLapsView");
}

void RecalculateLapsViewBase::select_track(const uix::TrackRecord& track) {
    selected_track_ = track;
    emit selected_trackChanged();
}

}  // namespace velmor::screens
