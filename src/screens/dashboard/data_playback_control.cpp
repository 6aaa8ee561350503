/*
 * Moves one playback time along the longest recorded lap and turns it into a sample index per lap,
 * a progress value and a time text. start() puts a repeating tick() on the Clock; tick() converts
 * the real seconds passed into playback minutes and hands them to apply_time(), which seek() uses
 * as well. A change of laps goes through choose_reference(), which rewinds before it switches the
 * reference. These paths share the reference fields and playback_time_, and apply_time() relies on
 * its callers having checked ready().
 */
#include "screens/dashboard/data_playback_control.h"

#include "core/log.h"
#include "core/viewutils.h"

#include <algorithm>

namespace velmor::screens {

DataPlaybackControl::DataPlaybackControl(QQuickItem* parent) : QQuickItem(parent) {
    // Construction counts as an interaction, so update_playback_progress() ignores cursor reports
    // for the first second.
    last_interaction_ = Clock::instance().now();
}

DataPlaybackControl::~DataPlaybackControl() {
    // The scheduled callback captures this, so it must not stay on the Clock after the item is
    // gone.
    if (ticker_) ticker_->cancel();
}

bool DataPlaybackControl::ready() const {
    // A lap with a single sample has equal first and last values, so its span is 0 and it cannot
    // be played. The positive span is also what lets apply_time() divide by it.
    return reference_min_ && reference_max_ && !reference_values_.empty() && span() > 0;
}

double DataPlaybackControl::span() const {
    if (!reference_min_ || !reference_max_) return 0;
    return std::max(0.0, *reference_max_ - *reference_min_);
}

int DataPlaybackControl::speed_factor() const {
    if (playback_speed_ == QLatin1String("3x")) return 3;
    if (playback_speed_ == QLatin1String("2x")) return 2;
    return 1;
}

void DataPlaybackControl::set_state(const QString& state) {
    set_property(this, state_, state, &DataPlaybackControl::stateChanged);
}

void DataPlaybackControl::set_speed(const QString& speed) {
    set_property(this, playback_speed_, speed, &DataPlaybackControl::playback_speedChanged);
}

void DataPlaybackControl::set_progress(double progress) {
    set_property(this, playback_progress_, progress, &DataPlaybackControl::playback_progressChanged);
}

void DataPlaybackControl::set_display(const QString& text) {
    set_property(this, elapsed_time_display_, text, &DataPlaybackControl::elapsed_time_displayChanged);
}

// Replaces or appends without a signal; apply_time() calls it for each lap and emits once
// afterwards.
void DataPlaybackControl::set_index(const SourceRef& lap, std::optional<long long> index) {
    for (auto& [key, value] : indexes_) {
        if (key == lap) {
            value = index;
            return;
        }
    }
    indexes_.emplace_back(lap, index);
}

void DataPlaybackControl::set_blocked(bool blocked) {
    if (!set_property(this, blocked_, blocked, &DataPlaybackControl::blockedChanged)) return;
    pause();
    set_expanded(!blocked_);
}

void DataPlaybackControl::set_expanded(bool expanded) {
    if (!set_property(this, expanded_, expanded, &DataPlaybackControl::expandedChanged)) return;
    if (!expanded_) last_interaction_ = Clock::instance().now();
}

void DataPlaybackControl::set_lap_elapsed_times(const SourceRef& lap, std::vector<double> elapsed) {
    auto it = std::find_if(laps_.begin(), laps_.end(), [&](const auto& e) { return e.first == lap; });
    if (it != laps_.end())
        it->second = std::move(elapsed);
    else
        laps_.emplace_back(lap, std::move(elapsed));
    choose_reference();
}

void DataPlaybackControl::remove_lap_elapsed_times(const SourceRef& lap) {
    auto it = std::find_if(laps_.begin(), laps_.end(), [&](const auto& e) { return e.first == lap; });
    if (it == laps_.end()) return;
    laps_.erase(it);
    // The lap's gauges are gone with it: its index must not be announced again.
    auto idx = std::find_if(indexes_.begin(), indexes_.end(), [&](const auto& e) { return e.first == lap; });
    if (idx != indexes_.end()) {
        indexes_.erase(idx);
        emit current_laps_indexesChanged();
    }
    choose_reference();
}

// The greatest last value wins: of laps ending at 1.52 and 1.61 the second is chosen, and on a tie
// the earlier entry stays. Because best starts at 0, a lap that ends at 0 is not chosen.
void DataPlaybackControl::choose_reference() {
    const bool was_ready = ready();
    // Rewinds while the old reference is still set: once ready() is false, seek() returns before
    // it pauses.
    reset();
    double best = 0;
    const std::pair<SourceRef, std::vector<double>>* chosen = nullptr;
    for (const auto& entry : laps_) {
        if (entry.second.empty()) continue;
        if (entry.second.back() > best) {
            best = entry.second.back();
            chosen = &entry;
        }
    }
    if (chosen) {
        reference_key_ = chosen->first;
        reference_values_ = chosen->second;
        reference_max_ = chosen->second.back();
        reference_min_ = chosen->second.front();
    } else {
        reference_key_.reset();
        reference_values_.clear();
        reference_max_.reset();
        reference_min_.reset();
    }
    if (was_ready != ready()) emit readyChanged();
}

void DataPlaybackControl::start() {
    if (!ready()) return;
    if (!playing()) {
        set_state(QStringLiteral("play"));
        const double now = Clock::instance().now();
        // Starting from now keeps the paused time out of the first tick's dt.
        last_tick_ = now;
        last_interaction_ = now;
        if (ticker_) ticker_->cancel();
        ticker_ = Clock::instance().schedule_interval(this, TICK_INTERVAL, [this] { tick(); });
    }
    auto_restarting_ = false;
}

void DataPlaybackControl::pause() {
    if (!playing()) return;
    set_state(QStringLiteral("pause"));
    // An automatic restart pauses on its way through reset(), and the chosen speed has to survive
    // that.
    if (!auto_restarting_) set_speed(QStringLiteral("1x"));
    if (ticker_) {
        ticker_->cancel();
        ticker_.reset();
    }
}

void DataPlaybackControl::fast_forward(const QString& speed) {
    if (!ready()) return;
    if (playback_speed_ != speed) {
        set_speed(speed);
        start();
    } else {
        // Asking for the current speed again returns to 1x and leaves play or pause as it is.
        set_speed(QStringLiteral("1x"));
    }
}

void DataPlaybackControl::reset() {
    seek(0.0);
    // seek() does nothing when no reference is ready, so the indexes, text, progress and time are
    // also cleared here by hand.
    for (auto& entry : indexes_) entry.second = 0;
    emit current_laps_indexesChanged();
    set_display(QStringLiteral("0:00.00"));
    set_progress(0);
    playback_time_ = 0;
}

// The elapsed time wins when both are given. A progress is converted to minutes and also passed on
// unchanged: 0.25 of a 1.6-minute span is 0.4 minutes, and the bar shows 0.25 itself, not a
// recomputed quotient.
void DataPlaybackControl::seek(std::optional<double> elapsed_time, std::optional<double> progress) {
    if (!elapsed_time && !progress) {
        log_error("{}", NO_ARGUMENT_ERROR);
        return;
    }
    if (!ready()) return;
    pause();
    if (elapsed_time)
        apply_time(*elapsed_time);
    else
        apply_time(*progress * span(), progress);
}

// With reference values 0, 0.5 and 1.0 and t = 0.6, the first value not below 0.6 is at index 2,
// so the text shows 1.0 minute while progress stays 0.6. A lap with values 0 and 0.4 has ended and
// gets no index.
void DataPlaybackControl::apply_time(double t, std::optional<double> progress) {
    const double target = *reference_min_ + t;
    double displayed = t;
    for (const auto& [lap, values] : laps_) {
        const auto at = std::lower_bound(values.begin(), values.end(), target);
        const std::optional<long long> index =
            at == values.end() ? std::nullopt : std::optional<long long>(at - values.begin());
        set_index(lap, index);
        if (reference_key_ && lap == *reference_key_ && index) displayed = values[size_t(*index)] - *reference_min_;
    }
    emit current_laps_indexesChanged();
    playback_time_ = t;
    set_progress(progress ? *progress : t / span());
    set_display(QString::fromStdString(format_laptime(displayed)));
    if (playback_progress_ >= 1) emit on_end_of_data_playback();
}

void DataPlaybackControl::tick() {
    const double now = Clock::instance().now();
    const double dt = now - last_tick_;
    last_tick_ = now;
    if (!ready()) {
        // Needed apart from reset(), whose seek() returns before pausing when nothing is ready.
        pause();
        reset();
        return;
    }
    if (playback_progress_ >= 1) {
        emit on_end_of_data_playback();
        // Set before reset() so that pause() keeps the speed; start() clears it again.
        auto_restarting_ = auto_restart_;
        reset();
        if (auto_restarting_) start();
        return;
    }
    // Half a second at 3x adds 0.5 / 60 * 3 = 0.025 minutes.
    apply_time(playback_time_ + dt / 60.0 * speed_factor());
}

void DataPlaybackControl::update_playback_progress(const SourceRef& lap, std::optional<long long> index) {
    if (!ready() || Clock::instance().now() - last_interaction_ < USER_INTERACTION_DELAY) return;
    pause();
    // The pause above holds for a report from any lap, but only an index above 0 on the reference
    // lap moves the time.
    if (!reference_key_ || !(lap == *reference_key_) || !index || *index == 0) return;
    if (*index < 0 || size_t(*index) >= reference_values_.size()) return;
    // The indexes are left alone and not announced, so the cursor move is not sent back out.
    playback_time_ = reference_values_[size_t(*index)] - *reference_min_;
    set_display(QString::fromStdString(format_laptime(playback_time_)));
    set_progress(playback_time_ / span());
}

}  // namespace velmor::screens
