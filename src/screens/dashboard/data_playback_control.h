#pragma once
// The dashboard's playback bar: replays the selected recorded laps at one, two or three times
// their speed and lets the user scrub through them. It works on each lap's "ElapsedTime" values
// (minutes since the lap's start, sorted ascending): the lap with the greatest elapsed time is
// the reference, a playback time advances 60 times a second on the application's Clock, and
// each lap's index is the first sample at or after the reference start plus the playback time
// (none past the lap's end). The indexes move the cursors of the visible page's gauges.
// Blocked (hidden, paused) while a live lap is selected. GUI thread only.
//
// The bar's expanded state is `expanded` (the item's own `visible` stays the item's).

#include "core/clock.h"
#include "core/property.h"
#include "core/sourceref.h"
#include "dashboard/data/dashboard_screen.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>
#include <vector>

namespace velmor::screens {

class DataPlaybackControl : public QQuickItem, public velmor::dashboard::PlaybackBarCalls {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool blocked READ blocked WRITE set_blocked NOTIFY blockedChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE set_expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool auto_restart MEMBER auto_restart_ NOTIFY auto_restartChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString elapsed_time_display READ elapsed_time_display NOTIFY elapsed_time_displayChanged)
    Q_PROPERTY(QString playback_speed READ playback_speed NOTIFY playback_speedChanged)
    Q_PROPERTY(double playback_progress READ playback_progress NOTIFY playback_progressChanged)
    // The window's width in dp; layout_mode follows it.
    Q_PROPERTY(double window_width READ window_width WRITE set_window_width NOTIFY window_widthChanged)
    Q_PROPERTY(int layout_mode READ layout_mode NOTIFY window_widthChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    static constexpr double USER_INTERACTION_DELAY = 1.0;
    static constexpr double TICK_INTERVAL = 1.0 / 60.0;
    static constexpr double NARROW_WIDTH = 500;
    static constexpr const char* NO_ARGUMENT_ERROR =
        "DataPlaybackControl: At least one of the arguments 'elapsed_time' or 'progress' must be provided.";

    using LapIndexes = std::vector<std::pair<SourceRef, std::optional<long long>>>;

    explicit DataPlaybackControl(QQuickItem* parent = nullptr);
    ~DataPlaybackControl() override;

    bool blocked() const { return blocked_; }
    // Side effect: pauses, and shows the bar expanded when unblocked.
    void set_blocked(bool blocked) override;
    bool expanded() const { return expanded_; }
    // Side effect: collapsing records a user interaction.
    void set_expanded(bool expanded);
    QString state() const { return state_; }
    QString elapsed_time_display() const { return elapsed_time_display_; }
    QString playback_speed() const { return playback_speed_; }
    double playback_progress() const { return playback_progress_; }
    double window_width() const { return window_width_; }
    void set_window_width(double width) {
        set_property(this, window_width_, width, &DataPlaybackControl::window_widthChanged);
    }
    int layout_mode() const { return window_width_ > 0 && window_width_ < NARROW_WIDTH ? 1 : 0; }
    bool ready() const;
    bool playing() const { return state_ == QLatin1String("play"); }
    double playback_time() const { return playback_time_; }
    std::optional<SourceRef> reference_lap() const { return reference_key_; }

    // Input: a lap's sorted "ElapsedTime" values; each change picks the reference again.
    void set_lap_elapsed_times(const SourceRef& lap, std::vector<double> elapsed) override;
    // Drops the lap's values and its index (a lap no longer shown has no cursor to move).
    void remove_lap_elapsed_times(const SourceRef& lap) override;
    const std::vector<std::pair<SourceRef, std::vector<double>>>& laps_elapsed_times() const { return laps_; }
    // Output: the sample index reached in every lap (none past its end).
    const LapIndexes& current_laps_indexes() const { return indexes_; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void fast_forward_2x() { fast_forward(QStringLiteral("2x")); }
    Q_INVOKABLE void fast_forward_3x() { fast_forward(QStringLiteral("3x")); }
    Q_INVOKABLE void reset();
    // By time (minutes after the reference start) or by progress (0 to 1); pauses.
    void seek(std::optional<double> elapsed_time, std::optional<double> progress = std::nullopt);
    Q_INVOKABLE void seek_progress(double progress) { seek(std::nullopt, progress); }
    // A cursor moved on a gauge of the visible page.
    void update_playback_progress(const SourceRef& lap, std::optional<long long> index);
    // One tick (the clock calls it while playing).
    void tick();

signals:
    void blockedChanged();
    void expandedChanged();
    void auto_restartChanged();
    void stateChanged();
    void elapsed_time_displayChanged();
    void playback_speedChanged();
    void playback_progressChanged();
    void window_widthChanged();
    void readyChanged();
    // Once per applied time, with the whole map.
    void current_laps_indexesChanged();
    void on_end_of_data_playback();

private:
    void fast_forward(const QString& speed);
    void choose_reference();
    void apply_time(double t, std::optional<double> progress = std::nullopt);
    void set_state(const QString& state);
    void set_speed(const QString& speed);
    void set_progress(double progress);
    void set_display(const QString& text);
    void set_index(const SourceRef& lap, std::optional<long long> index);
    double span() const;
    int speed_factor() const;

    bool blocked_ = false;
    bool expanded_ = true;
    bool auto_restart_ = true;
    QString state_ = QStringLiteral("pause");
    QString elapsed_time_display_ = QStringLiteral("0:00.00");
    QString playback_speed_ = QStringLiteral("1x");
    double playback_progress_ = 0;
    double window_width_ = 0;

    std::vector<std::pair<SourceRef, std::vector<double>>> laps_;
    LapIndexes indexes_;
    double playback_time_ = 0;
    std::optional<SourceRef> reference_key_;
    std::vector<double> reference_values_;
    std::optional<double> reference_min_;
    std::optional<double> reference_max_;
    bool auto_restarting_ = false;
    double last_interaction_ = 0;
    double last_tick_ = 0;
    ClockEventPtr ticker_;
};

}  // namespace velmor::screens
