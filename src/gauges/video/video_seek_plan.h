#pragma once
// Where a lap lies in its session's video: the fractions of the video at which the lap starts
// and ends, and whether the video has picture at a time into the lap. Pure; times of the lap
// in minutes, of the video in seconds.

namespace velmor::gauges {

struct VideoSeekPlan {
    double duration = 0;            // the video's, seconds
    double session_time_start = 0;  // the lap's first session time, minutes
    double time_offset = 0;         // minutes from the session clock to the video's
    double max_elapsed_time = 0;    // the lap's last elapsed time, minutes

    // The video's length in minutes, at least one second.
    double d() const;
    // The video's minute at which the lap starts (negative: the video begins after the lap).
    double lap_start() const { return session_time_start + time_offset; }
    double min_seek() const { return lap_start() / d(); }
    double max_seek() const { return min_seek() + max_elapsed_time / d(); }
    // The fraction of the video showing elapsed minutes into the lap.
    double seek_at(double elapsed) const { return min_seek() + elapsed / d(); }
    // The lap starts after the video has ended.
    bool start_beyond_video() const { return lap_start() * 60 > duration; }
    // The last two seconds of the video.
    bool at_end(double position) const { return position >= duration - 2; }
    // Whether the video shows seconds_into_lap: from its first picture to two seconds before its
    // end.
    bool available_at(double seconds_into_lap) const;
};

}  // namespace velmor::gauges
