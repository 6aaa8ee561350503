/*
 * Turns log rows into lap and sector times. Each row first moves the clock and distance on; a row
 * with a fix then becomes a snapshot, which process_update splits into small steps and hands to
 * location_updated. There the triggers are updated first, followed by the sector, finish and start
 * checks, which share the lap start timestamp as the sign that a lap is running. A track has to be
 * set before positions have an effect, because an unconfigured timer skips them. Launch control
 * supplies the start time when a lap does not follow directly from a finished circuit lap.
 */
#include "racecalc/timing/lap_timer.h"

#include <algorithm>

namespace velmor {

void LaunchControl::setup(const TrackMap& track, double radius) {
    // Without a start point the circle sits at 0,0, which counts as invalid, so is_configured() is
    // false and snapshots are ignored.
    start_circle_ = GeoCircle(track.start_finish_point.value_or(GeoPoint()), radius);
    reset();
}

void LaunchControl::supply_gps_snapshot(const GpsSnapshot& snapshot) {
    if (!is_configured() || launched_) return;
    if (is_geo_point_in_start_area(snapshot.sample.point)) {
        // The first position inside stores a time at any speed; later ones replace it only when
        // slow. Entering at 50 km/h at 1000 ms, standing until 5000 and leaving at 6000 gives a
        // start time of 5000.
        if (!is_valid_start_time() || is_speed_below_threshold(snapshot.sample.speed)) {
            start_time_ = snapshot.delta_first_fix;
        }
    } else {
        // Leaving launches only if a time was stored inside; a car that was never in the area
        // stays unlaunched.
        launched_ = is_valid_start_time();
    }
}

bool LapTimer::set_active_track(const TrackMap* track, double radius, int track_status) {
    // Both resets come before the assignments below, since reset_track clears the status and the
    // configured flag.
    reset_lapstats();
    reset_track();
    track_status_ = track_status;
    configured_ = true;
    // The negated comparison also turns away a NaN radius. The timer stays configured with
    // start/finish timing off, so positions then update only the elapsed time.
    if (!track || !(radius >= GEO_CIRCLE_RADIUS_MIN)) return false;

    active_track_ = *track;
    stage_track_ = active_track_.is_stage_track();
    geo_circle_radius_ = radius;
    start_finish_enabled_ = GeoPoint::is_valid(active_track_.get_start_finish_point()) &&
                            GeoPoint::is_valid(active_track_.get_finish_point());
    sector_enabled_ = !active_track_.sector_points.empty();
    // Both setup methods dereference the start/finish point, so they need this check.
    if (active_track_.start_finish_point) {
        setup_geo_triggers();
        setup_geo_circles();
    }
    launch_control_.setup(active_track_, radius);
    return true;
}

void LapTimer::setup_geo_triggers() {
    const double trigger_radius = geo_circle_radius_ * GEO_TRIGGER_RADIUS_MULTIPLIER;
    g_start_geo_trigger_ = GeoTrigger(GeoCircle(*active_track_.start_finish_point, trigger_radius));
    // The start trigger begins tripped so that a car already standing on the line can start its
    // first lap without driving away first.
    g_start_geo_trigger_.geo_trigger_trip();
    g_finish_geo_trigger_ =
        GeoTrigger(GeoCircle(active_track_.get_finish_point().value_or(GeoPoint()), trigger_radius));
}

void LapTimer::setup_geo_circles() {
    start_circle_ = GeoCircle(*active_track_.start_finish_point, geo_circle_radius_);
    finish_circle_ = GeoCircle(active_track_.get_finish_point().value_or(GeoPoint()), geo_circle_radius_);
    update_sector_geo_circle();
}

void LapTimer::update_sector_geo_circle() {
    sector_circle_ = GeoCircle(active_track_.get_sector_point(sector_).value_or(GeoPoint()), geo_circle_radius_);
}

// Clears lap, sector and distance figures but leaves the uptime and the row clock alone. With the
// last sample time at 0, the next update_distance only sets a new baseline.
void LapTimer::reset_lapstats() {
    distance_ = 0.0;
    current_speed_ = 0.0;
    last_speed_ = 0.0;
    last_distance_sample_at_ = 0;
    sector_ = -1;
    last_sector_ = -1;
    last_sector_time_ = 0;
    last_sector_timestamp_ = 0;
    at_sector_ = false;
    // Zero is a real start time, that of a lap starting at the first fix, so "no lap" needs a
    // negative value.
    lap_start_timestamp_ = TIME_NULL;
    last_lap_time_ = 0;
    lap_ = 0;
    lap_count_ = 0;
    elapsed_lap_time_ = 0;
    launch_control_.reset();
}

void LapTimer::reset_track() {
    configured_ = false;
    track_status_ = TRACK_STATUS_WAITING_TO_CONFIG;
    active_track_ = TrackMap();
    stage_track_ = false;
    geo_circle_radius_ = 0;
    start_finish_enabled_ = false;
    sector_enabled_ = false;
    start_circle_ = GeoCircle();
    finish_circle_ = GeoCircle();
    sector_circle_ = GeoCircle();
    g_start_geo_trigger_ = GeoTrigger();
    g_finish_geo_trigger_ = GeoTrigger();
    launch_control_ = LaunchControl();
}

void LapTimer::update_distance() {
    const double average = (current_speed_ + last_speed_) / 2;
    if (average >= MEASUREMENT_SPEED_MIN_KPH && last_distance_sample_at_ > 0) {
        // km/h times milliseconds, divided by the 3,600,000 ms in an hour, gives km: a mean of 100
        // km/h over 100 ms adds about 0.0028 km.
        distance_ += average * (current_interval_ - last_distance_sample_at_) / 3600000.0;
    }
    // The clock and speed move on while the car stands too: a standstill is never credited
    // as distance when the car moves off.
    last_distance_sample_at_ = current_interval_;
    last_speed_ = current_speed_;
}

void LapTimer::process_update(const GpsSnapshot& snapshot) {
    if (gps_data_cold_) {
        update_elapsed_time(snapshot);
        return;
    }
    if (!configured_) return;
    const double dt = snapshot.delta_last_sample;
    // A gap above 2000 ms is not bridged with invented positions. The feed still keeps this fix as
    // the previous one, so the next interval starts from it.
    if (dt > INTERPOLATION_MAX_GAP_MS) return;
    // The quotient is cut to a whole number: 39 ms gives one step, 50 ms two of 25 ms, and 100 ms
    // five of 20 ms. The lower bound of 1 covers short gaps and the first fix, whose gap is 0.
    const int n = static_cast<int>(std::max(1.0, dt / INTERPOLATION_THRESHOLD_MS));
    if (n == 1) {
        location_updated(snapshot);
        return;
    }

    // Sub-steps 0 .. n-1 from the previous fix towards this one, on a working copy: sub-step
    // 0 is the previous fix itself, and this fix is the first sub-step of the next interval.
    GpsSnapshot step = snapshot;
    const GeoPoint from = snapshot.previous_point;
    const GeoPoint to = snapshot.sample.point;
    const double from_speed = snapshot.previous_speed;
    const double to_speed = snapshot.sample.speed;
    const double time0 = snapshot.sample.time - dt;
    const double dff0 = snapshot.delta_first_fix - dt;
    step.delta_last_sample = dt / n;
    for (int i = 0; i < n; ++i) {
        step.sample.point.latitude = from.latitude + i * (to.latitude - from.latitude) / n;
        step.sample.point.longitude = from.longitude + i * (to.longitude - from.longitude) / n;
        step.sample.speed = from_speed + i * (to_speed - from_speed) / n;
        step.sample.time = time0 + i * dt / n;
        step.delta_first_fix = dff0 + i * dt / n;
        location_updated(step);
    }
}

void LapTimer::update_elapsed_time(const GpsSnapshot& snapshot) {
    elapsed_lap_time_ = lap_in_progress() ? snapshot.delta_first_fix - lap_start_timestamp_ : uptime_;
}

void LapTimer::location_updated(const GpsSnapshot& snapshot) {
    // Both flags are cleared for every sub-step, so after an interpolated fix they describe its
    // last sub-step only. The event hooks report crossings in earlier ones too.
    at_startfinish_ = false;
    at_sector_ = false;
    update_elapsed_time(snapshot);
    if (!is_start_finish_enabled()) return;
    const GeoPoint& point = snapshot.sample.point;
    g_start_geo_trigger_.update_geo_trigger(point);
    g_finish_geo_trigger_.update_geo_trigger(point);
    // The sector check runs before the finish check because finishing ends the lap it needs. Start
    // comes last so that on a circuit one position can finish a lap and begin the next.
    process_sector_logic(snapshot);
    process_finish_logic(snapshot);
    process_start_logic(snapshot);
}

void LapTimer::process_sector_logic(const GpsSnapshot& snapshot) {
    if (!sector_enabled_ || !lap_in_progress()) return;
    if (!sector_circle_.is_point_in_geo_circle(snapshot.sample.point)) return;
    last_sector_time_ = snapshot.delta_first_fix - last_sector_timestamp_;
    last_sector_timestamp_ = snapshot.delta_first_fix;
    // The finished sector is recorded before the index moves on: leaving sector 0 gives last
    // sector 0 and current sector 1. The circle is moved before the event, so the hook already
    // sees the next boundary.
    last_sector_ = sector_;
    at_sector_ = true;
    ++sector_;
    update_sector_geo_circle();
    sector_boundary_event();
}

void LapTimer::process_finish_logic(const GpsSnapshot& snapshot) {
    // The finish trigger is reset when a lap starts, so the car must first get beyond twice the
    // circle radius. Together with the minimum distance this stops a lap from finishing right
    // where it began.
    if (!lap_in_progress() || !g_finish_geo_trigger_.is_geo_trigger_tripped()) return;
    if (!(distance_ > FINISH_TRIGGER_MINIMUM_DISTANCE_KM)) return;
    if (!finish_circle_.is_point_in_geo_circle(snapshot.sample.point)) return;
    ++lap_count_;
    last_lap_time_ = snapshot.delta_first_fix - lap_start_timestamp_;
    // Clearing the timestamp marks the lap as over and lets process_start_logic run for this same
    // position.
    lap_start_timestamp_ = TIME_NULL;
    at_startfinish_ = true;
    launch_control_.reset();
    // A stage needs the car to leave the start trigger before it can start again.
    if (stage_track_) g_start_geo_trigger_.reset_geo_trigger();
    lap_finished_event();
}

void LapTimer::process_start_logic(const GpsSnapshot& snapshot) {
    if (lap_in_progress() || !g_start_geo_trigger_.is_geo_trigger_tripped()) return;
    // A circuit with a finished lap starts the next one on the move; a first lap or a stage goes
    // through launch control.
    if (!stage_track_ && lap_count_ > 0) {
        process_start_logic_no_lc(snapshot);
    } else {
        process_start_logic_with_lc(snapshot);
    }
}

void LapTimer::process_start_logic_no_lc(const GpsSnapshot& snapshot) {
    if (start_circle_.is_point_in_geo_circle(snapshot.sample.point)) {
        start_lap_timing(snapshot.delta_first_fix, 0.0);
    }
}

void LapTimer::process_start_logic_with_lc(const GpsSnapshot& snapshot) {
    launch_control_.supply_gps_snapshot(snapshot);
    if (!launch_control_.has_launched()) return;
    // The launch is noticed outside the circle, after the car has left the line, so the lap opens
    // with that distance: 12 m out gives 0.012 km. Having launched implies a valid start point,
    // which this dereference relies on.
    const double distance_m = active_track_.start_finish_point->dist_pythag(snapshot.sample.point);
    start_lap_timing(launch_control_.get_launch_time(), distance_m / 1000.0);
}

void LapTimer::start_lap_timing(double start_time, double distance_km) {
    ++lap_;
    at_startfinish_ = true;
    lap_start_timestamp_ = start_time;
    elapsed_lap_time_ = 0;
    // The first sector is timed from the lap start, which with launch control lies before the
    // current position.
    last_sector_timestamp_ = start_time;
    sector_ = 0;
    update_sector_geo_circle();
    distance_ = distance_km;
    g_finish_geo_trigger_.reset_geo_trigger();
    lap_started_event();
}

void LapTimerFeed::feed(double time, double speed, const GeoPoint& point, int quality) {
    // Speed and clock must be stored before update_distance, which reads both.
    timer_.process_incremental(speed, time);
    timer_.update_distance();
    timer_.set_uptime(time);
    // A row without a fix still adds distance, but the snapshot keeps the last real fix, so the
    // next gap is measured from there.
    if (quality == GPS_QUALITY_NO_FIX) return;
    // The old values are copied out before the new fix overwrites them.
    const GeoPoint previous_point = snapshot_.sample.point;
    const double previous_speed = snapshot_.sample.speed;
    const double previous_delta = snapshot_.delta_first_fix;
    snapshot_.sample.time = time;
    snapshot_.sample.speed = speed;
    snapshot_.sample.point = point;
    snapshot_.sample.quality = quality;
    // Zero stands for no fix yet, and the timer counts as cold while it lasts.
    if (first_fix_time_ == 0) first_fix_time_ = time;
    timer_.set_gps_data_is_cold(first_fix_time_ == 0);
    snapshot_.delta_first_fix = time - first_fix_time_;
    // With a first fix at 5000 ms and the next at 5100, the deltas are 0 and 100, so the gap is
    // 100 ms.
    snapshot_.delta_last_sample = snapshot_.delta_first_fix - previous_delta;
    snapshot_.previous_point = previous_point;
    snapshot_.previous_speed = previous_speed;
    timer_.process_update(snapshot_);
}

}  // namespace velmor
