/*
 * Lets a timing track be chosen and then, on request, replays a recorded session through a lap
 * timer against it. Both picking tabs emit a track record that lands in select_track, so the
 * latest one wins. A run goes from recalculate through the store's answer to start_run, then
 * through run_step on a clock interval until end_run tears it down. run_ marks a run under way,
 * and run_serial_ lets callbacks of an earlier run be told from the current one. The trace and the
 * track manager have to be set before build_tabs runs, because it reads them once.
 */
#include "screens/upload/recalculate_laps_view_base.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/property.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/tracks/track_manager.h"
#include "uix/host/window_host.h"
#include "uix/toast/toast.h"

#include <cmath>

namespace velmor::screens {

namespace {

constexpr Rgba kRecalcTraceColor{1, 1, 1, 1};
constexpr Rgba kRecalcStartColor{0, 1, 0, 1};
constexpr Rgba kRecalcFinishColor{1, 0, 0, 1};
constexpr Rgba kRecalcDotColor{1, 1, 1, 1};

}  // namespace

// ---- TrackSelectorView ---------------------------------------------------------------------------

void TrackSelectorView::setup(TrackManager* manager, const GeoPoint& mid_point) {
    track_manager_ = manager;
    mid_point_ = mid_point;
    emit track_managerChanged();
}

uix::TracksBrowser* TrackSelectorView::browser() const { return findChild<uix::TracksBrowser*>(); }

// The handover is done on the first entry only, so coming back to the tab leaves the browser as
// the user left it. setup has to have run before this, since both values passed on come from it.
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

// Only the first id counts, however many are passed. A track manager that is gone is treated like
// an unknown id: a warning is logged and the selection stays as it was.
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

// Every entry before initialization schedules another attempt, so a tab first entered without a
// trace can still come up later. initialize tests the flag again itself, which makes a second call
// after a quick re-entry harmless.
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
    // set_start_point only updates the mark, so it has to be added first.
    if (!start_point_ && track_view_) track_view_->add_reference_mark(QStringLiteral("start"), kRecalcStartColor);
    // This reports a track at once: entering the tab for the first time already replaces the
    // selection with a circuit that starts at the first trace point.
    set_start_point(points_.front());
    initialized_ = true;
    emit initializedChanged();
}

// Maps a slider value to a trace point. The fraction is cut off and the index is held to the last
// point: with 500 points, 12.9 gives index 12 and 800 gives index 499. The test is written as
// !(value >= 0) so that NaN is refused along with negative values.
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

// Ignored in circuit mode, since a finish point stored here would turn the reported record into a
// stage.
void CustomStartFinishView::move_finish_slider(double value) {
    guarded([&] {
        if (!initialized_ || !separate_finish_) return;
        if (const auto p = point_at(value)) set_finish_point(*p);
    }, "CustomStartFinishView");
}

// trackmap_ has to be updated before the signal, because the record sent is built from it.
// Whatever finish point it holds goes along unchanged.
void CustomStartFinishView::set_start_point(const GeoPoint& point) {
    start_point_ = point;
    if (track_view_) track_view_->update_reference_mark(QStringLiteral("start"), point);
    trackmap_.start_finish_point = point;
    emit on_select_track(uix::TrackRecord::of(trackmap_));
}

// Clearing the point does not touch the mark on the map; set_separate_finish adds and removes
// that.
void CustomStartFinishView::set_finish_point(const std::optional<GeoPoint>& point) {
    finish_point_ = point;
    if (point && track_view_) track_view_->update_reference_mark(QStringLiteral("finish"), *point);
    trackmap_.finish_point = point;
    // Reported when cleared too: the record is then a circuit again.
    emit on_select_track(uix::TrackRecord::of(trackmap_));
}

// Both directions drop the finish point. After switching on, the record therefore stays a circuit
// until the finish slider is moved.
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
    // Before initialize there is no start point, so the finish is cleared silently. Reporting here
    // would select a track without a start.
    if (initialized_) {
        set_finish_point(std::nullopt);
    } else {
        finish_point_.reset();
        trackmap_.finish_point.reset();
    }
}

// ---- RecalculationProgressView -------------------------------------------------------------------

void RecalculationProgressView::set_track_view(uix::RaceTrackView* view) {
    if (track_view_ == view) return;
    track_view_ = view;
    emit track_viewChanged();
    draw();
}

void RecalculationProgressView::set_track(const uix::TrackRecord& track) {
    track_ = track;
    draw();
}

void RecalculationProgressView::on_progress(const QString& message, std::optional<double> value,
                                            std::optional<GeoPoint> point) {
    if (!message.isEmpty()) message_ = message;
    // Lap counts arrive as doubles, and the default number format shows 12.0 as "12".
    if (value) value_text_ = QString::number(*value);
    if (point) {
        // The point is kept even without a drawing, so that draw can place the dot once there is
        // one.
        point_ = point;
        if (track_view_) track_view_->update_reference_mark(QStringLiteral("dot"), *point);
    }
    emit progressChanged();
}

// Both setters call this, so the track and the drawing may arrive in either order; whichever comes
// second completes the picture.
void RecalculationProgressView::draw() {
    if (!track_view_) return;
    track_view_->set_track(track_);
    track_view_->add_reference_mark(QStringLiteral("dot"), kRecalcDotColor);
    if (point_) track_view_->update_reference_mark(QStringLiteral("dot"), *point_);
}

// ---- RecalculateLapsViewBase ---------------------------------------------------------------------

// A run under way: the session's samples, the next one to time and the timer's feed.
struct RecalculateLapsViewBase::Run {
    std::shared_ptr<LapTimer> timer;
    // Null until start_run takes over the store's answer. From then on positions and clock have
    // the same length, and speed is either that length too or null.
    ChannelDataPtr positions, speed, clock;
    // One index into all the channels; the run is finished when it reaches the number of
    // positions.
    size_t next = 0;
    // Built from *timer in start_run. It is declared after timer so that it is destroyed first.
    std::unique_ptr<LapTimerFeed> feed;
    // Stays empty until a usable sample has been fed, which leaves the dot where it was.
    std::optional<GeoPoint> last_point;
};

RecalculateLapsViewBase::RecalculateLapsViewBase(QQuickItem* parent) : QQuickItem(parent) {
    build_event_ = Clock::instance().next_frame(this, [this] { build_tabs(); });
}

// Defined here because the unique_ptr to Run needs the complete type to delete it, and the header
// only declares Run.
RecalculateLapsViewBase::~RecalculateLapsViewBase() = default;

// Only stores the pointer. build_tabs decides once whether there is a selector tab, so a manager
// set after that adds none.
void RecalculateLapsViewBase::set_track_manager(TrackManager* manager) {
    if (track_manager_ == manager) return;
    track_manager_ = manager;
    emit track_managerChanged();
}

QList<QString> RecalculateLapsViewBase::tab_titles() const {
    QList<QString> out;
    // A tab that has been destroyed still yields an empty title, which keeps list positions equal
    // to the indexes switch_to_tab takes.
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

// Runs once, on the frame after construction. If a tab cannot be built, the exception ends up in
// the catch below: the user gets a toast, initialized_ stays false and no tab is switched to.
void RecalculateLapsViewBase::build_tabs() {
    try {
        QQuickWindow* w = window() ? window() : uix::current_window();
        auto make = [&](const char* type) {
            auto* item = qobject_cast<RecalculateTab*>(
                uix::create_in_window(w, QString::fromLatin1(type), tab_area_ ? tab_area_.data() : this,
                                      QStringLiteral("Velmor.Screens")));
            // The cast gives null both when creation failed and when the created item is not a
            // RecalculateTab.
            if (!item) throw RuntimeError(format("the tab {} could not be built", type));
            return item;
        };
        if (!initial_geopoints_.empty()) {
            // The middle by count, not by distance: with 101 points it is index 50.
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
        // Connected before switch_to_tab below, because entering the tab leads to a first report
        // that would otherwise be missed.
        connect(custom, &CustomStartFinishView::on_select_track, this, &RecalculateLapsViewBase::select_track);
        add_tab(QString::fromLatin1(CUSTOM_STARTFINISH), custom);
        initialized_ = true;
        emit initializedChanged();
        // Sizes are set before the first tab is shown. Index 0 is the selector when a catalogued
        // track is near, otherwise the custom tab.
        fit_tabs();
        switch_to_tab(0);
    } catch (const std::exception& e) {
        uix::toast(QStringLiteral("Cannot recalculate: ") + QString::fromUtf8(e.what()));
        log_error("RecalculateLapsView: Cannot recalculate: {}", e.what());
    }
}

// Tabs start hidden and are appended, so the order of calls fixes their indexes.
void RecalculateLapsViewBase::add_tab(const QString& key, RecalculateTab* tab) {
    tab->setVisible(false);
    tabs_.emplace_back(key, tab);
}

void RecalculateLapsViewBase::fit_tabs() {
    const QSizeF size = tab_area_ ? tab_area_->size() : this->size();
    for (const auto& [key, tab] : tabs_)
        if (tab) tab->setSize(size);
}

// An index out of range is ignored. Choosing the current tab again still calls its on_enter, and
// that call comes last, when the tab is already visible and current.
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

// Returns the existing tab or builds it on first need. If the QML type cannot be created, a bare
// view without a look takes its place, so a run can still go on.
RecalculationProgressView* RecalculateLapsViewBase::progress_view() {
    if (auto* view = qobject_cast<RecalculationProgressView*>(tab(QString::fromLatin1(RECALCULATION)))) return view;
    QQuickWindow* w = window() ? window() : uix::current_window();
    auto* view = qobject_cast<RecalculationProgressView*>(uix::create_in_window(
        w, QStringLiteral("RecalculationProgressView"), tab_area_ ? tab_area_.data() : this, QStringLiteral("Velmor.Screens")));
    if (!view) view = new RecalculationProgressView(tab_area_ ? tab_area_.data() : this);
    add_tab(QString::fromLatin1(RECALCULATION), view);
    emit initializedChanged();  // the tab titles
    fit_tabs();
    return view;
}

// Checks what a run needs, shows the progress tab and asks the store for the channels. Timing
// starts only in start_run, once the answer is there.
void RecalculateLapsViewBase::recalculate() {
    guarded([&] {
        if (run_) return;
        const QString missing = selected_track_.is_null() ? QStringLiteral("no track is selected")
                                : !datastore_          ? QStringLiteral("there is no data store")
                                : session_.session.empty() ? QStringLiteral("there is no session")
                                                           : QString();
        if (!missing.isEmpty()) {
            log_warning("RecalculateLapsView: cannot recalculate: {}", missing);
            emit on_complete(false);
            return;
        }
        RecalculationProgressView* view = progress_view();
        view->set_track(selected_track_);
        view->on_progress(QStringLiteral("Loading session..."), 0);
        // The progress tab is added after the picking tabs, whose reports a run depends on, so it
        // is the last one.
        switch_to_tab(int(tabs_.size()) - 1);
        // run_, its timer and the serial are set before the store is asked, so an answer given
        // within the call itself finds a complete run, and cancel works while loading.
        run_ = std::make_unique<Run>();
        run_->timer = laptimer_ ? laptimer_ : std::make_shared<LapTimer>();
        const quint64 serial = ++run_serial_;
        QPointer<RecalculateLapsViewBase> self(this);
        datastore_->get_channel_data(session_, RUN_CHANNELS, [self, serial](const velmor::dashboard::ChannelDataAnswer& answer) {
            // The view may be gone by now, so self is tested before anything is read through it.
            // The serial catches a run that ended meanwhile: the first run has serial 1, its end
            // makes it 2 and the next run gets 3, so an answer carrying 1 is dropped.
            if (!self || self->run_serial_ != serial || !self->run_) return;
            guarded([&] {
                ChannelDataPtr positions, speed, clock;
                // Matched by name, so the order of the answer does not matter; a channel that is
                // absent stays null and start_run decides what that means.
                for (const auto& [name, data] : answer) {
                    if (name == RUN_CHANNELS[0]) positions = data;
                    else if (name == RUN_CHANNELS[1]) speed = data;
                    else if (name == RUN_CHANNELS[2]) clock = data;
                }
                self->start_run(positions, speed, clock);
            }, "RecalculateLapsView");
        });
    }, "RecalculateLapsView");
}

void RecalculateLapsViewBase::start_run(const ChannelDataPtr& positions, const ChannelDataPtr& speed,
                                        const ChannelDataPtr& clock) {
    // run_step reads latitude, longitude and time with one index, so their lengths must agree. At
    // least one sample is needed as well, for the start time and for the division in the
    // percentage.
    if (!positions || positions->values.empty() || positions->longitudes.size() != positions->values.size() ||
        !clock || clock->values.size() != positions->values.size()) {
        log_warning("RecalculateLapsView: the session has no positions with times");
        end_run(false, QStringLiteral("The session has no positions"));
        return;
    }
    Run& run = *run_;
    run.positions = positions;
    // Speed is optional: a series of another length is dropped, and run_step then feeds 0.
    run.speed = speed && speed->values.size() == positions->values.size() ? speed : nullptr;
    run.clock = clock;
    const TrackMap* track = selected_track_.get();
    run.timer->set_active_track(track, RUN_RADIUS_M);
    // The clock channel is in minutes and the timer is given milliseconds: 1.5 becomes 90000.
    run.timer->set_session_time(clock->values[0] * 60000.0);
    // A timer given through set_laptimer may have served an earlier run, so its lap statistics are
    // reset before the first sample.
    run.timer->reset_lapstats();
    run.feed = std::make_unique<LapTimerFeed>(*run.timer);
    const quint64 serial = run_serial_;
    // Each tick times one batch, which keeps the interface responsive: 90000 samples take 45
    // ticks.
    run_event_ = Clock::instance().schedule_interval(this, 1.0 / 60.0, [this, serial] {
        if (run_serial_ == serial && run_) guarded([&] { run_step(); }, "RecalculateLapsView");
    });
}

void RecalculateLapsViewBase::run_step() {
    Run& run = *run_;
    const size_t count = run.positions->values.size();
    // The last batch is cut short: at 4000 of 4500 samples the end is 4500, not 6000.
    const size_t end = std::min(count, run.next + RUN_SAMPLES_PER_FRAME);
    // The loop header advances next for skipped samples too, so they count towards the percentage
    // and the run always reaches its end.
    for (; run.next < end; ++run.next) {
        const double latitude = run.positions->values[run.next];
        const double longitude = run.positions->longitudes[run.next];
        const double minutes = run.clock->values[run.next];
        // A sample without a fix or a time is passed over.
        if (!std::isfinite(latitude) || !std::isfinite(longitude) || (latitude == 0 && longitude == 0) ||
            !std::isfinite(minutes))
            continue;
        const double speed = run.speed ? run.speed->values[run.next] : 0.0;
        const GeoPoint point(latitude, longitude);
        run.feed->feed(minutes * 60000.0, std::isfinite(speed) ? speed : 0.0, point, GPS_QUALITY_3D);
        run.last_point = point;
    }
    const int laps = run.timer->get_lap_count();
    // The percentage is a whole number rounded down, so 4000 of 4500 shows 88.
    if (RecalculationProgressView* view = progress_view())
        view->on_progress(QStringLiteral("Recalculating laps... %1%").arg(run.next * 100 / count), laps,
                          run.last_point);
    // Has to stay the last statement: end_run destroys the Run that the reference above points to.
    if (run.next >= count) end_run(true, QStringLiteral("Laps recalculated"));
}

// Also works while the store has yet to answer, since end_run changes the serial and the late
// answer is then ignored.
void RecalculateLapsViewBase::cancel() {
    guarded([&] {
        if (run_) end_run(false, QStringLiteral("Canceled"));
    }, "RecalculateLapsView");
}

// The lap count is read before the run is destroyed. on_complete is emitted last, with run_
// already empty, so a handler may start another run straight away.
void RecalculateLapsViewBase::end_run(bool success, const QString& message) {
    const int laps = run_ ? run_->timer->get_lap_count() : 0;
    if (run_event_) run_event_->cancel();
    run_event_.reset();
    run_.reset();
    ++run_serial_;
    // Looked up with tab() because progress_view() would build the tab if it were absent.
    if (RecalculationProgressView* view = qobject_cast<RecalculationProgressView*>(tab(QString::fromLatin1(RECALCULATION))))
        view->on_progress(message, laps);
    emit on_complete(success);
}

}  // namespace velmor::screens
