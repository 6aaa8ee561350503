#pragma once
// The GPS lap timer: turns a stream of GPS fixes into lap, sector and session timing against
// one track. Start, finish and sector lines are circles of a fixed radius around the track's
// points, debounced by geo triggers of twice that radius; the first lap of a circuit and every
// lap of a stage begin with launch control, which takes the start time from the last moment
// the car stood in the start area. Fixes 40 ms or more apart are interpolated into equal steps
// of 20 to 40 ms, so that a car crossing a 10 m circle between two fixes is still seen inside.
// Times are milliseconds (fractional where interpolated), speeds km/h, distances km.

#include "racecalc/geo/geo_point.h"
#include "racecalc/track/track_map.h"

namespace velmor {

inline constexpr int GPS_QUALITY_NO_FIX = 0;
inline constexpr int GPS_QUALITY_2D = 1;
inline constexpr int GPS_QUALITY_3D = 2;
inline constexpr int GPS_QUALITY_3D_DGNSS = 3;

// Stored and reported, never acted on.
inline constexpr int TRACK_STATUS_WAITING_TO_CONFIG = 0;
inline constexpr int TRACK_STATUS_FIXED_CONFIG = 1;
inline constexpr int TRACK_STATUS_AUTO_DETECTED = 2;
inline constexpr int TRACK_STATUS_EXTERNALLY_SET = 3;

constexpr double tiny_millis_to_minutes(double ms) { return ms / 60000.0; }

// One fix. The timer reads point, time and speed; the caller tests quality.
struct GpsSample {
    int quality = 0;
    GeoPoint point;
    double time = 0;    // ms
    double speed = 0.0; // km/h
    double altitude = 0.0;
    int satellites = 0;
    int fix_mode = 0;
    double DOP = 0.0;
};

// What the timer is fed per fix.
struct GpsSnapshot {
    GpsSample sample;
    double delta_first_fix = 0;  // ms since the first fix
    GeoPoint previous_point;     // the previous fix
    double previous_speed = 0.0;
    double delta_last_sample = 0;  // ms since the previous fix
};

// Takes a lap's start time from the last moment the car was slower than 3 km/h inside the
// start area (or, after a flying pass, the first moment it was inside); it launches on the
// first position outside.
class LaunchControl {
public:
    static constexpr double LC_SPEED_THRESHOLD = 3.0;

    // Start circle of `radius` around the track's start/finish point (invalid without one).
    void setup(const TrackMap& track, double radius);
    void reset() {
        start_time_ = -1;
        launched_ = false;
    }
    void supply_gps_snapshot(const GpsSnapshot& snapshot);

    bool is_configured() const { return start_circle_.is_valid_geo_circle(); }
    bool is_valid_start_time() const { return start_time_ != -1; }
    bool is_armed() const { return is_valid_start_time() && !launched_; }
    bool has_launched() const { return launched_; }
    // The start time once launched, else -1.
    double get_launch_time() const { return launched_ ? start_time_ : -1; }
    bool is_geo_point_in_start_area(const GeoPoint& point) const {
        return start_circle_.is_point_in_geo_circle(point);
    }
    static bool is_speed_below_threshold(double speed) { return speed < LC_SPEED_THRESHOLD; }
    const GeoCircle& start_circle() const { return start_circle_; }

private:
    double start_time_ = -1;
    GeoCircle start_circle_;
    bool launched_ = false;
};

// For every row of data the caller runs process_incremental, update_distance and set_uptime,
// then process_update for a usable fix. Lap, finish and sector events reach a subclass through
// the virtual *_event hooks (called only when something happens, never per sample).
class LapTimer {
public:
    static constexpr double GEO_CIRCLE_RADIUS_MIN = 1;
    static constexpr double GEO_TRIGGER_RADIUS_MULTIPLIER = 2;
    static constexpr double MEASUREMENT_SPEED_MIN_KPH = 1;
    static constexpr double FINISH_TRIGGER_MINIMUM_DISTANCE_KM = 0.1;
    static constexpr double TIME_NULL = -1;
    static constexpr double INTERPOLATION_THRESHOLD_MS = 20;
    // Fixes further apart than this run no position logic.
    static constexpr double INTERPOLATION_MAX_GAP_MS = 100 * INTERPOLATION_THRESHOLD_MS;
    static constexpr double KM_TO_MILES = 0.621371192;

    LapTimer() = default;
    virtual ~LapTimer() = default;

    // Resets lap statistics and track state, stores the status and marks the timer configured.
    // Without a track or with a radius below 1 m it returns false (distance and elapsed time
    // still run). Otherwise it times against the track with circles of `radius` metres and
    // triggers of twice that (start/finish timing when the track has a valid start/finish
    // point, sector timing when it has sector points) and returns true.
    bool set_active_track(const TrackMap* track, double radius, int track_status = TRACK_STATUS_EXTERNALLY_SET);
    bool set_active_track(const TrackMap& track, double radius, int track_status = TRACK_STATUS_EXTERNALLY_SET) {
        return set_active_track(&track, radius, track_status);
    }

    void set_session_time(double ms) { session_time_ = ms; }
    void set_uptime(double ms) { uptime_ = ms; }
    void set_gps_data_is_cold(bool cold) { gps_data_cold_ = cold; }

    // The current speed (km/h) and the row's clock (ms) for update_distance.
    void process_incremental(double speed, double interval) {
        current_speed_ = speed;
        current_interval_ = interval;
    }
    // Adds the distance driven since the previous row at the mean of the two speeds. Below a
    // mean of 1 km/h the car stands: nothing is added, and the standstill's time is not
    // credited later when it moves off.
    void update_distance();
    // Runs the position logic for a fix, interpolated from the snapshot's previous fix when the
    // two are 40 ms or more apart. The snapshot is read, never changed: every interval runs
    // from the real previous fix.
    void process_update(const GpsSnapshot& snapshot);

    int get_current_lap() const { return lap_; }
    int get_lap_count() const { return lap_count_; }
    int get_sector() const { return sector_; }
    int get_last_sector() const { return last_sector_; }
    double get_last_lap_time() const { return last_lap_time_; }
    double get_last_lap_time_in_minutes() const { return tiny_millis_to_minutes(last_lap_time_); }
    double get_last_sector_time() const { return last_sector_time_; }
    double get_last_sector_time_in_minutes() const { return tiny_millis_to_minutes(last_sector_time_); }
    double get_elapsed_time() const { return elapsed_lap_time_; }
    double get_elapsed_time_minutes() const { return tiny_millis_to_minutes(elapsed_lap_time_); }
    double get_session_time_minutes() const { return tiny_millis_to_minutes(uptime_ - session_time_); }
    double get_lap_distance() const { return distance_; }
    double get_lap_distance_in_miles() const { return distance_ * KM_TO_MILES; }
    // Start of the lap in progress (ms since the first fix), TIME_NULL when none.
    double get_lap_start_timestamp() const { return lap_start_timestamp_; }
    bool lap_in_progress() const { return lap_start_timestamp_ >= 0; }
    bool is_track_valid() const { return start_finish_enabled_; }
    int get_track_status() const { return track_status_; }
    bool is_configured() const { return configured_; }
    bool is_sector_tracking_enabled() const { return sector_enabled_; }
    // Whether the last position processed was at the start/finish line or a sector boundary.
    bool at_startfinish() const { return at_startfinish_; }
    bool at_sector() const { return at_sector_; }

    const TrackMap& active_track() const { return active_track_; }
    double geo_circle_radius() const { return geo_circle_radius_; }
    const GeoCircle& start_circle() const { return start_circle_; }
    const GeoCircle& finish_circle() const { return finish_circle_; }
    const GeoCircle& sector_circle() const { return sector_circle_; }
    const GeoTrigger& start_geo_trigger() const { return g_start_geo_trigger_; }
    const GeoTrigger& finish_geo_trigger() const { return g_finish_geo_trigger_; }
    const LaunchControl& launch_control() const { return launch_control_; }

    void reset_lapstats();
    void reset_lap_count() { lap_count_ = 0; }
    void reset_elapsed_time() { elapsed_lap_time_ = 0; }
    // Unconfigured, status 0, empty track, radius 0, no start/finish or sector timing.
    void reset_track();
    void set_distance(double km) { distance_ = km; }
    void lapstats_reset_distance() { distance_ = 0.0; }

protected:
    // A lap has started (the lap number, start time and distance are already set).
    virtual void lap_started_event() {}
    // A lap has finished (lap count and last lap time are already set).
    virtual void lap_finished_event() {}
    // A sector boundary was crossed (last sector and its time are already set).
    virtual void sector_boundary_event() {}

private:
    bool is_start_finish_enabled() const { return start_finish_enabled_; }
    void setup_geo_triggers();
    void setup_geo_circles();
    void update_sector_geo_circle();
    void start_lap_timing(double start_time, double distance_km);
    void update_elapsed_time(const GpsSnapshot& snapshot);
    void location_updated(const GpsSnapshot& snapshot);
    void process_sector_logic(const GpsSnapshot& snapshot);
    void process_finish_logic(const GpsSnapshot& snapshot);
    void process_start_logic(const GpsSnapshot& snapshot);
    void process_start_logic_no_lc(const GpsSnapshot& snapshot);
    void process_start_logic_with_lc(const GpsSnapshot& snapshot);

    // Track
    TrackMap active_track_;
    bool stage_track_ = false;
    double geo_circle_radius_ = 0;
    int track_status_ = TRACK_STATUS_WAITING_TO_CONFIG;
    bool configured_ = false;
    bool start_finish_enabled_ = false;
    bool sector_enabled_ = false;

    // Circles and triggers
    GeoCircle start_circle_;
    GeoCircle finish_circle_;
    GeoCircle sector_circle_;
    GeoTrigger g_start_geo_trigger_;
    GeoTrigger g_finish_geo_trigger_;

    // Lap
    double lap_start_timestamp_ = TIME_NULL;
    int lap_ = 0;
    int lap_count_ = 0;
    double last_lap_time_ = 0;
    double elapsed_lap_time_ = 0;
    bool at_startfinish_ = false;

    // Sector
    int sector_ = -1;
    int last_sector_ = -1;
    double last_sector_time_ = 0;
    double last_sector_timestamp_ = 0;
    bool at_sector_ = false;

    // Distance
    double distance_ = 0.0;
    double current_speed_ = 0.0;
    double last_speed_ = 0.0;
    double current_interval_ = 0;
    double last_distance_sample_at_ = 0;

    // Clock
    double session_time_ = 0;
    double uptime_ = 0;
    bool gps_data_cold_ = true;

    LaunchControl launch_control_;
};

// Feeds a timer a log's rows one at a time: each row's clock, speed and position run the
// distance and session time, and a row with a fix (quality above GPS_QUALITY_NO_FIX) runs the
// position logic with a snapshot of it and the previous fix.
class LapTimerFeed {
public:
    explicit LapTimerFeed(LapTimer& timer) : timer_(timer) {}
    // time in ms, speed in km/h.
    void feed(double time, double speed, const GeoPoint& point, int quality);

private:
    LapTimer& timer_;
    GpsSnapshot snapshot_;
    double first_fix_time_ = 0;
};

}  // namespace velmor
