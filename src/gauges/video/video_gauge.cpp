/*
 * Shows the video of each selected lap in step with the dashboard's cursor, or a single live
 * camera. Results give each lap its times, and a lap whose session has a video gets an element,
 * which receives the cursor moves and the play state. After loading, an element first searches for
 * the lap's start, and a cursor move that arrives meanwhile is kept and followed once the start is
 * found. Seeks are fractions of the video's duration worked out by VideoSeekPlan. Loading or
 * removing a recorded element resets the playback state, so the dashboard and the videos start
 * together.
 */
#include "gauges/video/video_gauge.h"

#include "core/json.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "core/utils.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/video/video_settings.h"
#include "uix/color/color_sequence.h"
#include "uix/color/qt_color.h"
#include "uix/qml_factory.h"
#include "uix/video/video_source.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

const QString PLAY = QStringLiteral("play");
const QString PAUSE = QStringLiteral("pause");

// Every name other than "Camera 2" selects the first camera, an empty one included.
std::string camera_id(const QString& camera) { return camera == QStringLiteral("Camera 2") ? "1" : "0"; }

}  // namespace

// ---- element ----

VideoGaugeElement::VideoGaugeElement(QQuickItem* parent) : CustomVideo(parent) {
    // Silent until the lap's start is found; on_video_frame() then sets the volume by the gauge's
    // mute state.
    set_volume(0);
    connect(this, &CustomVideo::loadedChanged, this, &VideoGaugeElement::on_loaded_changed);
    connect(this, &CustomVideo::positionChanged, this, &VideoGaugeElement::on_position_changed);
}

// The duration is filled in on a copy and is 0 while nothing is loaded, so a plan has to be
// fetched anew after loading and not kept.
VideoSeekPlan VideoGaugeElement::plan() const {
    VideoSeekPlan p = plan_;
    p.duration = loaded() ? duration() : 0;
    return p;
}

void VideoGaugeElement::set_video(const QString& url, double time_offset) {
    plan_.time_offset = time_offset;
    set_source(url);
}

void VideoGaugeElement::set_lap_times(double session_time_start, double max_elapsed_time) {
    const double before = plan().min_seek();
    plan_.session_time_start = session_time_start;
    plan_.max_elapsed_time = max_elapsed_time;
    // Results may come again with the same times, and a new seek then would throw a playing video
    // back to its start.
    if (plan().min_seek() != before) schedule_start_seek();
}

void VideoGaugeElement::set_lap_color(const QColor& color) {
    if (color == lap_color_) return;
    lap_color_ = color;
    emit lap_colorChanged();
}

void VideoGaugeElement::set_gauge_config(const Json& config) {
    const Json& section = panel_section(config, VideoSettings::panel());
    if (!section.is_object()) return;
    const VideoSettings prefs = panel_read(VideoSettings::table(), section);
    set_fit_mode(prefs.zoom_to_fill ? QStringLiteral("cover") : QStringLiteral("contain"));
    const QString camera = QString::fromStdString(prefs.camera);
    if (camera != current_camera_) {
        // Stored before refresh(), which looks the video up by this camera.
        current_camera_ = camera;
        refresh();
    }
}

// Looks up the address and offset again and acts only on what differs for a recorded lap. A new
// address starts the search for the lap's start through loading, while a new offset alone loads
// nothing and has to schedule that search itself.
void VideoGaugeElement::refresh() {
    if (!get_video_data_cb) return;
    if (livestream_mode) {
        const VideoData v = get_video_data_cb(current_camera_.toStdString(), {}, width());
        plan_.time_offset = v.time_offset;
        set_source(QString::fromStdString(v.url));
        set_state(PLAY);
        return;
    }
    if (!source_ref) return;
    const VideoData v = get_video_data_cb(current_camera_.toStdString(), source_ref->session, width());
    const QString url = QString::fromStdString(v.url);
    if (url != source()) {
        // Cleared before the old video goes, so cursor moves from here on are kept as pending.
        set_initialized(false);
        if (loaded()) unload();
        set_source(url);
    }
    if (v.time_offset != plan_.time_offset) {
        set_initialized(false);
        // The offset goes into the plan first, because schedule_start_seek() takes its target from
        // the plan.
        plan_.time_offset = v.time_offset;
        schedule_start_seek();
    }
}

void VideoGaugeElement::update_media_player() {
    // The address is brought up to date before the base class works with it.
    refresh();
    CustomVideo::update_media_player();
}

void VideoGaugeElement::set_available(bool available) {
    if (available == video_available_) return;
    video_available_ = available;
    emit video_availableChanged();
}

void VideoGaugeElement::set_initialized(bool done) {
    if (done == initialization_completed_) return;
    initialization_completed_ = done;
    emit initialization_completedChanged();
}

// Takes seconds, while the cursor's elapsed time is in minutes. Besides answering, it updates the
// availability shown and pauses a playing element whose lap time lies outside the video; a live
// element always counts as available.
bool VideoGaugeElement::check_video_available(double seconds_into_lap) {
    if (livestream_mode) {
        set_available(true);
        return true;
    }
    const bool available = loaded() && plan().available_at(seconds_into_lap);
    set_available(available);
    if (!available && state() == PLAY) set_state(PAUSE);
    return available;
}

void VideoGaugeElement::precise_seek(double fraction) {
    // Keeps the fraction as asked, before clamping: 1.02 is remembered as 1.02 but sought as 1.0.
    last_seek_ = fraction;
    ++seeks_asked_;
    seek(std::clamp(fraction, 0.0, 1.0), true);
}

// Starts the search for the lap's start afresh, with the step count back at zero and a waiting
// seek cancelled. The seek runs in the next frame, so several changes within one frame lead to one
// seek to the latest target.
void VideoGaugeElement::schedule_start_seek() {
    seek_target_ = plan().min_seek();
    start_seeks_ = 0;
    if (start_seek_) start_seek_->cancel();
    start_seek_ = Clock::instance().next_frame(this, [this] {
        if (!loaded() || !seek_target_) return;
        precise_seek(*seek_target_);
        // At the video's end the search is closed here, since on_video_frame() could close it only
        // on a further frame.
        if (plan().at_end(position())) set_initialized(true);
    });
}

// Runs on loading and unloading alike, and either way the start has to be found again. A recorded
// video also pauses and resets the playback state.
void VideoGaugeElement::on_loaded_changed() {
    set_initialized(false);
    set_volume(0);
    check_video_available(0);
    if (!livestream_mode) {
        set_state(PAUSE);
        if (gauge) gauge->send_reset();
    }
    if (loaded()) schedule_start_seek();
}

// Each frame that arrives during the search is tested against the lap's start. If it falls short,
// the target moves on by SEEK_STEP and is sought again; after MAX_START_SEEKS such steps the
// position reached is accepted, so a video that cannot land on the target still becomes usable.
void VideoGaugeElement::on_video_frame() {
    if (initialization_completed_ || !loaded()) return;
    // With a duration of 100 and a start at 0.5, position 49.96 counts as reached (50.01 / 100)
    // and 49.94 does not (49.99 / 100).
    const VideoSeekPlan p = plan();
    // One frame's leeway: a precise seek lands on the frame at or after the target.
    const bool reached = p.duration > 0 && (position() + 0.05) / p.duration >= p.min_seek();
    if (livestream_mode || reached || p.at_end(position()) || ++start_seeks_ > MAX_START_SEEKS) {
        if (start_seek_) start_seek_->cancel();
        seek_target_.reset();
        // Has to come before the pending move is followed, as follow() would otherwise only store
        // it again.
        set_initialized(true);
        set_volume(gauge && gauge->mute() ? 0 : 1);
        check_video_available(0);
        if (pending_elapsed_) {
            const double elapsed = *std::exchange(pending_elapsed_, std::nullopt);
            follow(elapsed, pending_state_);
        }
        return;
    }
    // The step is added to the last target, not to the position, so the search advances even when
    // the player lands on the same frame again.
    seek_target_ = seek_target_.value_or(p.min_seek()) + SEEK_STEP;
    const double target = *seek_target_;
    start_seek_ = Clock::instance().next_frame(this, [this, target] {
        if (loaded() && !initialization_completed_) precise_seek(target);
    });
    check_video_available(0);
}

void VideoGaugeElement::on_position_changed() {
    if (livestream_mode || !loaded() || !initialization_completed_) return;
    const VideoSeekPlan p = plan();
    // Hold the lap's end.
    if (position() / 60.0 / p.d() > p.max_seek() + 1e-9 && state() == PLAY) {
        // Paused before the seek, so the position change that the seek causes no longer meets the
        // condition above.
        set_state(PAUSE);
        precise_seek(p.max_seek());
    }
}

void VideoGaugeElement::restart(const QString& gauge_state) {
    // A restart goes to the lap's start, which is where a running search ends anyway, so an older
    // cursor move must not pull the video away from it.
    pending_elapsed_.reset();
    if (!initialization_completed_) return;
    precise_seek(plan().min_seek());
    // Updates the availability that apply_gauge_state() reads next.
    check_video_available(0);
    apply_gauge_state(gauge_state);
}

// Brings the video to a cursor position given in elapsed minutes. Only a paused gauge seeks;
// during playback the video runs by itself, as a seek at every cursor move would make it stutter.
void VideoGaugeElement::follow(double elapsed, const QString& gauge_state) {
    if (!initialization_completed_) {
        // Still finding the lap's start: go there once found.
        pending_elapsed_ = elapsed;
        pending_state_ = gauge_state;
        return;
    }
    const VideoSeekPlan p = plan();
    // Minutes become seconds here: 1.5 is checked as 90.
    const bool available = check_video_available(elapsed * 60);
    if (!available && (p.at_end(position()) || p.start_beyond_video())) return;
    if (gauge_state == PAUSE) precise_seek(p.seek_at(elapsed));
    if (state() != PLAY && gauge_state == PLAY && available) set_state(PLAY);
}

// Anything but "play" pauses, and so does "play" while the video is unavailable.
void VideoGaugeElement::apply_gauge_state(const QString& gauge_state) {
    if (gauge_state == PLAY && video_available_)
        set_state(PLAY);
    else
        set_state(PAUSE);
}

void VideoGaugeElement::step_frame() {
    // At the end no next frame is asked for; the element is marked unavailable instead.
    if (plan().at_end(position()) && !livestream_mode) {
        set_available(false);
        return;
    }
    load_next_frame();
}

// ---- gauge ----

VideoGauge::VideoGauge(QQuickItem* parent) : BaseGauge(parent) {}

VideoGauge::~VideoGauge() = default;

bool VideoGauge::mobile() { return is_mobile_platform(); }

void VideoGauge::on_gauge_config(const Json& config) {
    BaseGauge::on_gauge_config(config);
    for (VideoGaugeElement* e : elements()) e->set_gauge_config(config);
    if (context().update_playback_state_cb) context().update_playback_state_cb("reset");
    if (context().livestream_mode) set_livestream(true);
}

// Reads the stored camera addresses, a text such as {'0': '...'}, whose single quotes are turned
// into double ones to make it JSON. Each failure gives an empty address, which callers take as no
// video; a missing entry "0" does so without a warning.
std::string dashboard_camera_address(const std::string& camera_urls) {
    std::string text = camera_urls;
    std::replace(text.begin(), text.end(), '\'', '"');
    Json urls;
    try {
        urls = parse_json(text);
    } catch (const std::exception& e) {
        log_warning("VideoGauge: the dashboard camera addresses do not read: {}", e.what());
        return {};
    }
    if (!urls.is_object()) {
        log_warning("VideoGauge: the dashboard camera addresses are not an object");
        return {};
    }
    const auto it = urls.find("0");
    if (it == urls.end()) return {};
    if (!it->is_string()) {
        log_warning("VideoGauge: the dashboard camera's address is not a text");
        return {};
    }
    const std::string address = it->get<std::string>();
    if (!uix::is_camera_source(QString::fromStdString(address))) {
        if (!address.empty()) log_warning("VideoGauge: the dashboard camera is not a camera device");
        return {};
    }
    return address;
}

VideoData VideoGauge::get_video_data(const std::string& camera, const std::string& session, double width) const {
    // An empty session also means the live camera, whatever the mode, and the camera name is then
    // ignored.
    if (context().livestream_mode || session.empty()) {
        // The dashboard camera: entry "0" of the preference store's camera addresses.
        VideoData v;
        if (!settings() || !settings()->userPrefs) return v;
        v.url = dashboard_camera_address(settings()->userPrefs->get_dashboard_camera_urls());
        return v;
    }
    if (!context().datastore_wrapper) return {};
    return context().datastore_wrapper->get_video_data(session, camera_id(QString::fromStdString(camera)), width);
}

VideoGaugeElement* VideoGauge::make_element() {
    auto* e = uix::make_with_look<VideoGaugeElement>(context().engine, QStringLiteral("Velmor.Gauges"),
                                                     QStringLiteral("VideoGaugeElement"), this);
    e->gauge = this;
    // The element gets a lookup instead of a fixed address, so it can ask again when its camera or
    // the session's video changes.
    e->get_video_data_cb = [this](const std::string& camera, const std::string& session, double width) {
        return get_video_data(camera, session, width);
    };
    return e;
}

// Stores the lap's times and creates its element on first sight; later results only update the
// times. The lap is taken from the last result with samples, so the results of one call are
// expected to belong to one lap.
void VideoGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    (void)channels;
    std::optional<SourceRef> lap;
    for (const auto& [name, data] : results) {
        if (!data || data->values.empty()) continue;
        std::vector<double> values(data->values.begin(), data->values.end());
        // Sorting makes front() the session start and back() the longest elapsed time. Elapsed
        // times that already ascend keep their sample order, which update_data_index() relies on
        // when it reads them by index.
        std::sort(values.begin(), values.end());
        lap = data->source;
        if (name == GaugeConfig::time_channel)
            elapsed_time_datas_[data->source] = std::move(values);
        else if (name == "SessionTime")
            session_time_datas_[data->source] = std::move(values);
    }
    if (!lap) return;
    if (std::find(selected_laps_.begin(), selected_laps_.end(), *lap) == selected_laps_.end()) {
        selected_laps_.push_back(*lap);
        lap_added(*lap);
    } else if (VideoGaugeElement* e = element_of(*lap)) {
        const auto& session = session_time_datas_[*lap];
        const auto& elapsed = elapsed_time_datas_[*lap];
        e->set_lap_times(session.empty() ? 0.0 : session.front(), elapsed.empty() ? 0.0 : elapsed.back());
    }
}

void VideoGauge::watch_video_source() {
    VideoDataSource* source = context().datastore_wrapper;
    // A source already watched is left alone, as a second connection would handle every change
    // twice.
    if (!source || source == watched_source_) return;
    if (watched_source_) disconnect(watched_source_, nullptr, this, nullptr);
    watched_source_ = source;
    connect(source, &VideoDataSource::video_data_changed, this, &VideoGauge::on_video_data_changed);
}

void VideoGauge::on_video_data_changed(const QString& session_id) {
    const std::string session = session_id.toStdString();
    // Looped over as a copy, because lap_added() emits elementsChanged and a listener may alter
    // the selection.
    const std::vector<SourceRef> laps = selected_laps_;
    for (const SourceRef& lap : laps) {
        if (lap.session != session) continue;
        if (VideoGaugeElement* e = element_of(lap))
            e->refresh();
        else
            lap_added(lap);
    }
}

void VideoGauge::lap_added(const SourceRef& lap) {
    // A phone only shows that video is not played there.
    if (context().livestream_mode || mobile()) return;
    // Watched before the address is checked, so a lap whose video is not there yet gets its
    // element once the source reports it.
    watch_video_source();
    const VideoData v = get_video_data("Camera 1", lap.session, width());
    if (v.url.empty()) return;
    VideoGaugeElement* e = make_element();
    if (!e) return;
    // Set before the configuration, since a camera change there calls refresh(), which does
    // nothing for a recorded element without its lap.
    e->source_ref = lap;
    if (color_sequence()) e->set_lap_color(uix::to_qcolor(color_sequence()->get_color(lap)));
    const auto& session = session_time_datas_[lap];
    const auto& elapsed = elapsed_time_datas_[lap];
    // The times go in before the video, so the search begun by loading already knows the lap's
    // start.
    e->set_lap_times(session.empty() ? 0.0 : session.front(), elapsed.empty() ? 0.0 : elapsed.back());
    e->set_gauge_config(config());
    e->set_video(QString::fromStdString(v.url), v.time_offset);
    elements_.emplace_back(lap, e);
    elements_changed();
}

// The first channel removed takes the whole lap away; calls for its other channels then find
// nothing.
void VideoGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    (void)channel;
    const auto it = std::find(selected_laps_.begin(), selected_laps_.end(), lap);
    if (it == selected_laps_.end()) return;
    selected_laps_.erase(it);
    lap_removed(lap);
    elapsed_time_datas_.erase(lap);
    session_time_datas_.erase(lap);
    // Without this, a lap selected again would ignore the cursor if it stood at the old index.
    last_index_.erase(lap);
}

void VideoGauge::lap_removed(const SourceRef& lap) {
    const auto it = std::find_if(elements_.begin(), elements_.end(), [&](const auto& p) { return p.first == lap; });
    if (it == elements_.end()) return;
    if (VideoGaugeElement* e = it->second) {
        // Out of the grid first: the reset below is the only one.
        e->gauge = nullptr;
        e->set_state(PAUSE);
        e->unload();
        e->setParentItem(nullptr);
        e->deleteLater();
    }
    // Erased before elements_changed(), which counts the elements: going from two to one hides the
    // colour strip of the one left.
    elements_.erase(it);
    saved_colors_.erase(lap);
    elements_changed();
    send_reset();
}

void VideoGauge::send_reset() {
    if (context().update_playback_state_cb) context().update_playback_state_cb("reset");
}

void VideoGauge::elements_changed() {
    // One element: no colour strip; several: each its lap's colour.
    for (auto& [lap, e] : elements_) {
        if (!e) continue;
        e->set_gauge_config(config());
        if (elements_.size() == 1) {
            // Only a visible colour is saved. A later pass with the same single element finds it
            // transparent and must not overwrite the colour needed when a second lap joins.
            if (e->lap_color().alpha() != 0) saved_colors_[lap] = e->lap_color();
            e->set_lap_color(QColor(0, 0, 0, 0));
        } else if (e->lap_color().alpha() == 0 && saved_colors_.count(lap)) {
            e->set_lap_color(saved_colors_[lap]);
        }
    }
    layout_elements();
    emit elementsChanged();
}

void VideoGauge::layout_elements() {
    std::vector<VideoGaugeElement*> shown = elements();
    const int n = int(shown.size());
    if (n == 0) return;
    // Two columns, up to two rows; a gauge taller than wide stacks its elements instead.
    const int shown_count = std::min(n, 4);
    const int cols = shown_count == 1 || height() > width() ? 1 : 2;
    // Rounds up: three elements in 800 x 600 give two columns and two rows of 400 x 300, the third
    // at (0, 300). In 600 x 800 they give one column and three rows.
    const int rows = (shown_count + cols - 1) / cols;
    const double w = width() / cols, h = height() / rows;
    for (int i = 0; i < shown_count; ++i) {
        shown[size_t(i)]->setPosition({(i % cols) * w, (i / cols) * h});
        shown[size_t(i)]->setSize({w, h});
        shown[size_t(i)]->setVisible(true);
    }
    for (int i = 4; i < n; ++i) shown[size_t(i)]->setVisible(false);
}

void VideoGauge::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    BaseGauge::geometryChange(new_geometry, old_geometry);
    layout_elements();
}

// The live element comes last and is not part of elements_, so element_of() cannot return it.
std::vector<VideoGaugeElement*> VideoGauge::elements() const {
    std::vector<VideoGaugeElement*> out;
    for (const auto& [lap, e] : elements_)
        if (e) out.push_back(e);
    if (live_) out.push_back(live_);
    return out;
}

VideoGaugeElement* VideoGauge::element_of(const SourceRef& lap) const {
    for (const auto& [key, e] : elements_)
        if (key == lap) return e;
    return nullptr;
}

void VideoGauge::update_data_index(const SourceRef& lap, long long index) {
    if (context().livestream_mode) return;
    VideoGaugeElement* e = element_of(lap);
    if (!e) return;
    const auto times = elapsed_time_datas_.find(lap);
    if (times == elapsed_time_datas_.end() || index < 0 || size_t(index) >= times->second.size()) return;
    if (!e->loaded() && e->source().isEmpty()) return;
    const auto last = last_index_.find(lap);
    // The same index again is dropped. An index is remembered only after the checks above pass, so
    // one refused earlier is still tried later.
    if (last != last_index_.end() && last->second == index) return;
    last_index_[lap] = index;
    // The first sample goes back to the lap's start even during playback, where follow() would not
    // seek.
    if (index == 0) {
        e->restart(state_);
        return;
    }
    // The lap's elapsed minutes at that sample.
    e->follow(times->second[size_t(index)], state_);
}

void VideoGauge::refresh_view() {
    for (VideoGaugeElement* e : elements()) e->refresh();
}

std::vector<GaugeOptionButton> VideoGauge::create_option_buttons() {
    return {{mute_ ? QStringLiteral("volume-xmark") : QStringLiteral("volume-high"), [this] {
                 set_mute(!mute_);
                 // The icon is chosen when the list is made, so the click announces that the
                 // buttons have changed.
                 emit option_buttons_changed();
             }}};
}

void VideoGauge::set_mute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    for (VideoGaugeElement* e : elements()) e->set_volume(mute_ ? 0 : 1);
    emit muteChanged();
}

void VideoGauge::set_state(const QString& state) {
    if (state == state_) return;
    state_ = state;
    for (VideoGaugeElement* e : elements()) e->apply_gauge_state(state_);
    emit stateChanged();
}

// Only switches live mode on; false does nothing. It is also refused while recorded laps have
// elements, so the two kinds are not mixed here.
void VideoGauge::set_livestream(bool on) {
    if (!on || live_ || !elements_.empty() || mobile()) return;
    const VideoData v = get_video_data("Camera 1", {}, width());
    if (v.url.empty()) return;
    set_state(PLAY);
    live_ = make_element();
    if (!live_) return;
    // Set before the configuration, because refresh() chooses between live and recorded lookup by
    // it.
    live_->livestream_mode = true;
    live_->set_gauge_config(config());
    live_->set_video(QString::fromStdString(v.url), 0);
    live_->set_state(PLAY);
    elements_changed();
}

void VideoGauge::load_next_frame() {
    for (VideoGaugeElement* e : elements())
        if (e->loaded()) e->step_frame();
}

// True for a gauge without elements, so an empty gauge holds nobody up.
bool VideoGauge::initialization_completed() const {
    for (VideoGaugeElement* e : elements())
        if (!e->initialization_completed()) return false;
    return true;
}

bool VideoGauge::current_frame_rendered() const {
    for (VideoGaugeElement* e : elements()) {
        // An element at its end, or whose lap starts beyond the video, has no further frame to
        // wait for and would keep the answer false for good.
        if (e->plan().at_end(e->position()) || e->plan().start_beyond_video()) continue;
        if (!e->frame_rendered().is_set() || !e->initialization_completed()) return false;
    }
    return true;
}

void VideoGauge::destroy_gauge() {
    for (VideoGaugeElement* e : elements()) e->unload();
    BaseGauge::destroy_gauge();
}

}  // namespace velmor::gauges
