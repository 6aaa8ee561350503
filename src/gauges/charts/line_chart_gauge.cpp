/*
 * Draws channels of one or more laps as lines against distance or time. Each lap has a LapAxis: a
 * plain one lets the lines share the lap's sample buffers, otherwise it keeps a cleaned copy of x
 * with the numbers of the samples it kept. Loading goes from add_results to build_lap, which
 * prepares the axis before draw_plot chooses how a line gets its samples. Live samples take the
 * same order in update_data: the axis first, then the lap's lines, then the window. The cursor
 * runs both ways, from x to a sample of each lap in report_cursor and from a sample to x in
 * update_data_index.
 */
#include "gauges/charts/line_chart_gauge.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "uix/color/color_sequence.h"
#include "uix/toast/toast.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// The pointer aims at the values but shares ownership of the whole channel, so a line keeps its
// data alive and sees new samples without a copy.
std::shared_ptr<const SampleBuffer<double>> lc_shared(const ChannelDataPtr& data) {
    return std::shared_ptr<const SampleBuffer<double>>(data, &data->values);
}

ChannelDataPtr lc_result(const GaugeResults& results, const std::string& channel) {
    for (const auto& [name, data] : results)
        if (name == channel && data) return data;
    return nullptr;
}

// A missing or non-numeric entry gives 0, which loses against the default suggestions in
// add_results.
double lc_hint(const ChannelData& d, const char* key) {
    const auto it = d.env.find(key);
    return it != d.env.end() && it->is_number() ? it->get<double>() : 0.0;
}

QString lc_value_text(const ChannelData& d, std::optional<long long> index) {
    if (!index || *index < 0 || size_t(*index) >= d.values.size() || std::isnan(d.values[size_t(*index)]))
        return QString::fromLatin1(LineChartMarkerValueView::EMPTY_VALUE);
    return QString::fromStdString(" " + number_text(d.values[size_t(*index)]) + " ");
}

}  // namespace

// ---- a lap's axis

double LapAxis::last_x() const {
    const size_t n = size();
    if (n == 0) return 0;
    // The cleaned copy never goes back, so its last entry is also its furthest.
    if (!plain) return xs->back();
    // A live lap may have gone back a little at its end: the furthest x counts.
    double best = -INFINITY;
    // Looks at the last eight samples at most: with 100 samples, indexes 99 down to 92. A NaN
    // fails the comparison and is passed over.
    for (size_t i = n; i-- > 0 && i + 8 >= n;)
        if (data->values[i] > best) best = data->values[i];
    return std::isfinite(best) ? best : 0;
}

std::optional<long long> LapAxis::sample_after(double x) const {
    const size_t n = size();
    size_t p = plain ? first_greater(data->values, n, x) : first_greater(*xs, n, x);
    // Past the end the lap has no sample for this x. Otherwise the last of several equal x values
    // is taken: in 0, 1, 2, 2, 3 a hit at position 2 moves on to 3.
    if (p >= n) return std::nullopt;
    while (p + 1 < n && x_at(p + 1) == x_at(p)) ++p;
    return index_at(p);
}

// Starts the axis afresh from the lap's present samples. A plain axis leaves xs and numbers empty,
// as the lap's own buffer serves instead.
void LapAxis::rebuild() {
    plain = data && axis_is_plain(data->values);
    // A new buffer, not a cleared one: plots may still hold the old one, and follow_plot compares
    // the pointers to see whether a line belongs to this copy.
    xs = std::make_shared<SampleBuffer<double>>();
    numbers.clear();
    trimmed = 0;
    last_kept = -INFINITY;
    if (plain || !data) return;
    BuiltSeries s = build_series(data->values, data->values);
    xs->assign(std::move(s.x));
    numbers.assign(s.index.begin(), s.index.end());
    if (!xs->empty()) last_kept = xs->back();
}

// Brings the cleaned copy in step after the lap's buffer has already changed. numbers counts from
// the last rebuild, so trimming the front needs no renumbering: with numbers 0, 1, 3 and two
// samples removed, trimmed becomes 2, the first two entries go, and 3 now stands for index 1.
LapAxis::Followed LapAxis::follow(size_t appended, size_t removed) {
    Followed out;
    trimmed += static_cast<long long>(removed);
    while (!numbers.empty() && numbers.front() < trimmed) {
        numbers.pop_front();
        xs->pop_front();
        ++out.dropped;
    }
    const auto& v = data->values;
    const size_t n = v.size();
    for (size_t k = n - std::min(n, appended); k < n; ++k) {
        const double x = v[k];
        // Written as a negation so that NaN is rejected too; an equal x is kept.
        if (!(x >= last_kept)) continue;  // missing, or lower than the last kept
        last_kept = x;
        xs->push_back(x);
        numbers.push_back(static_cast<long long>(k) + trimmed);
        // Reported as present indexes, without trimmed, because follow_plot reads the channel's
        // buffer with them.
        out.appended.push_back(static_cast<long long>(k));
    }
    return out;
}

// ---- the gauge

LineChartGauge::LineChartGauge(QQuickItem* parent) : ChartGauge(parent) {
    graph()->set_x_ticks(X_MAJOR_TICKS_TIME);
    connect(this, &LineChartGauge::line_chart_modeChanged, this, &LineChartGauge::show_axis_labels);
}

void LineChartGauge::show_axis_labels() {
    ChartGauge::show_axis_labels();
    // The x title names the axis of the mode.
    QString title;
    if (axis_labels()) title = mode_ == LineChartMode::DISTANCE ? QStringLiteral("Distance") : QStringLiteral("Time");
    graph()->set_titles(title, {});
}

// These two serve as x axes, so build_lap gives them neither a line nor a marker row.
bool LineChartGauge::is_hidden(const std::string& channel) { return channel == "ElapsedTime" || channel == "Distance"; }

QString LineChartGauge::mode_icon() const {
    return mode_ == LineChartMode::DISTANCE ? QStringLiteral("right-long") : QStringLiteral("clock");
}

QString LineChartGauge::format_x(double x) const { return QString::fromStdString(format_value(mode_, x)); }

// The pointer leads into axes_, so do not hold it across adding or erasing a lap.
LapAxis* LineChartGauge::axis_of(const SourceRef& lap) {
    for (auto& [ref, axis] : axes_)
        if (ref == lap) return &axis;
    return nullptr;
}

const ChannelPlot* LineChartGauge::find_plot(const SourceRef& lap, const std::string& channel) const {
    for (const ChannelPlot& p : plots_)
        if (p.sourceref == lap && p.channel == channel) return &p;
    return nullptr;
}

void LineChartGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    BaseGauge::add_results(channels, results);
    // The defaults are the lower limit; laps with a longer track_length or track_time raise them.
    double distance = INITIAL_SUGGESTED_CHART_DISTANCE, time = INITIAL_SUGGESTED_CHART_TIME;
    for (const std::string& channel : channels) {
        const ChannelDataPtr data = lc_result(results, channel);
        if (!data) continue;
        append_channel_data(series_of(gauge_data_, channel), data);
        distance = std::max(distance, lc_hint(*data, "track_length"));
        time = std::max(time, lc_hint(*data, "track_time"));
    }

    if (mode_ == LineChartMode::DISTANCE) {
        const ChannelDataPtr d = lc_result(results, "Distance"), t = lc_result(results, "ElapsedTime");
        // A live lap that has no samples yet says nothing about its distance.
        const bool no_samples_yet = d && t && d->values.empty() && t->values.empty();
        if (!no_samples_yet && !has_meaningful_distance(d ? &d->values : nullptr, t ? &t->values : nullptr)) {
            // After the user's own switch to distance the mode stays and a warning is shown, and
            // the flag is spent by it. Without the flag the chart falls back to time, before
            // build_lap picks its x channel.
            if (user_toggled_) {
                user_toggled_ = false;
                uix::toast(QStringLiteral("Warning: one or more selected laps have missing distance data"),
                           uix::Toast::kDefaultDuration, QQuickItem::window());
            } else {
                set_mode(LineChartMode::TIME);
            }
        }
    }
    build_lap(channels, results);
    set_suggestions(distance, time);
    // Markers and colours depend on the laps in axes_, which build_lap may just have extended.
    rebuild_markers();
    recolor();
}

void LineChartGauge::build_lap(const std::vector<std::string>& channels, const GaugeResults& results) {
    const char* x_channel = mode_x_channel(mode_);
    const ChannelDataPtr x = lc_result(results, x_channel);
    if (!x) {
        log_warning("LineChartGauge: Unable to add results for {}: no {} data",
                    mode_ == LineChartMode::DISTANCE ? "distance" : "time", x_channel);
        return;
    }
    const SourceRef lap = x->source;
    LapAxis* axis = axis_of(lap);
    // A lap already shown keeps its entry and only gets new data.
    if (!axis) axis = &axes_.emplace_back(lap, LapAxis{}).second;
    axis->data = x;
    // Must come before the lines, as draw_plot reads the axis's plain flag, xs and numbers.
    axis->rebuild();

    for (const std::string& channel : channels) {
        if (is_hidden(channel)) continue;
        const ChannelDataPtr data = lc_result(results, channel);
        if (!data) continue;
        // Adding a channel again replaces its line and marker row instead of doubling them.
        drop_plot(lap, channel);
        ChannelPlot p;
        p.sourceref = lap;
        p.channel = channel;
        p.data = data;
        p.overrides = select_overrides(*data, "Channel", true);
        draw_plot(p, *axis);
        // The plot exists only after draw_plot, so its range is set here.
        p.plot->set_range(p.overrides.minval, p.overrides.maxval);
        marker_rows()->add_marker(*data, channel);
        plots_.push_back(std::move(p));
    }
    graph()->set_x_ticks(mode_ == LineChartMode::DISTANCE ? X_MAJOR_TICKS_DISTANCE : X_MAJOR_TICKS_TIME);
    // Fits the window to the data alone, without the suggested extent.
    recompute_window(false);
}

// Gives a line its samples in one of three ways: shared buffers when the series is plain, a y copy
// matched to the axis's cleaned x when the lengths agree, or else a private pair built by
// build_series. It serves both new lines and redraws.
void LineChartGauge::draw_plot(ChannelPlot& p, const LapAxis& axis) {
    const ChannelDataPtr& x = axis.data;
    uix::SeriesSamples samples;
    p.plain = series_is_plain(x->values, p.data->values);
    // An empty ys tells follow_plot that the line cannot be extended in place; only the second
    // branch fills it again.
    p.ys.reset();
    if (p.plain) {
        samples.x = lc_shared(x);
        samples.y = lc_shared(p.data);
    } else if (!axis.plain && p.data->values.size() == x->values.size()) {
        // Drawn against the axis's cleaned copy: the y of each sample it kept.
        p.ys = std::make_shared<SampleBuffer<double>>();
        p.ys->reserve(axis.numbers.size());
        size_t invalid = 0;
        for (size_t i = 0; i < axis.numbers.size(); ++i) {
            double y = p.data->values[size_t(axis.index_at(i))];
            // Infinite values are replaced by NaN and counted for the log, whereas NaN passes
            // through uncounted.
            if (std::isinf(y)) {
                ++invalid;
                y = NAN;
            }
            p.ys->push_back(y);
        }
        if (invalid > 0) log_warning("LineChartGauge: invalid type for channel {}", p.channel);
        if (axis.numbers.size() < x->values.size())
            log_info("LineChartGauge: {} samples of {} left out where {} goes back", x->values.size() - axis.numbers.size(),
                     p.channel, x->channel);
        samples.x = axis.xs;
        samples.y = p.ys;
    } else {
        BuiltSeries built = build_series(x->values, p.data->values);
        if (built.exceeded_at > 0)
            log_warning("LineChartGauge: sample index exceeds available values: {} {}", built.exceeded_at,
                        p.data->values.size());
        if (built.invalid > 0) log_warning("LineChartGauge: invalid type for channel {}", p.channel);
        if (built.dropped > 0)
            log_info("LineChartGauge: {} samples of {} left out where {} goes back", built.dropped, p.channel, x->channel);
        samples.x = std::make_shared<const SampleBuffer<double>>(std::move(built.x));
        samples.y = std::make_shared<const SampleBuffer<double>>(std::move(built.y));
    }
    const Rgba color = p.plot ? p.plot->color() : WHITE_RGBA;
    // A redraw swaps the samples inside the existing plot, so p.plot stays the same. A new plot
    // starts white until recolor() runs.
    if (p.plot) p.plot->set_samples(std::move(samples));
    else p.plot = graph()->add_plot(std::move(samples), color);
}

// Extends a line's y copy by the steps the axis has just taken. False means nothing was touched
// and the caller must redraw: the line has no y copy, was drawn from another x buffer, or its
// length differs from the axis's.
bool LineChartGauge::follow_plot(ChannelPlot& p, const LapAxis& axis, const LapAxis::Followed& followed) {
    if (!p.ys || p.plot->samples().x != axis.xs || p.data->values.size() != axis.data->values.size()) return false;
    // The x buffer is shared and already trimmed, so y must lose and gain the same entries to stay
    // paired with it. For 2 dropped and 1 appended, both end up one shorter.
    for (size_t i = 0; i < followed.dropped; ++i) p.ys->pop_front();
    for (const long long k : followed.appended) {
        const double y = p.data->values[size_t(k)];
        p.ys->push_back(std::isinf(y) ? NAN : y);
    }
    p.plot->dropped(followed.dropped);
    p.plot->appended();
    return true;
}

void LineChartGauge::drop_plot(const SourceRef& lap, const std::string& channel) {
    const auto it = std::find_if(plots_.begin(), plots_.end(),
                                 [&](const ChannelPlot& p) { return p.sourceref == lap && p.channel == channel; });
    if (it == plots_.end()) return;
    // The graph and the marker row let go first, while the entry still holds the plot pointer.
    graph()->remove_plot(it->plot);
    marker_rows()->remove_marker(channel, lap);
    plots_.erase(it);
}

void LineChartGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    remove_series_lap(gauge_data_, channel, lap);
    drop_plot(lap, channel);
    const bool lap_drawn = std::any_of(plots_.begin(), plots_.end(), [&](const ChannelPlot& p) { return p.sourceref == lap; });
    // Without its x channel a lap has no axis, and a lap without lines needs none.
    if (axis_of(lap) && (channel == mode_x_channel(mode_) || !lap_drawn))
        axes_.erase(std::remove_if(axes_.begin(), axes_.end(), [&](const auto& e) { return e.first == lap; }), axes_.end());
    // Follows the erasure, because markers are made from axes_. recolor() is needed as well: going
    // from two laps to one switches from lap colours to channel colours.
    rebuild_markers();
    recompute_window(true);
    recolor();
}

// Expects the lap's buffers to hold the new samples already; the counts only tell what changed at
// either end.
void LineChartGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    LapAxis* axis = axis_of(lap);
    if (!axis || !axis->data) return;
    const bool was_plain = axis->plain;
    if (axis->plain) {
        // Only the new end needs checking: it must not go back.
        const auto& v = axis->data->values;
        const size_t n = v.size();
        // One more than appended, to include the step from the old end to the first new sample.
        // With 10 samples and 3 appended, i starts at 6 and compares 6-7, 7-8 and 8-9. A NaN fails
        // the comparison as well.
        for (size_t i = n - std::min(n, appended + 1); i + 1 < n; ++i)
            if (!(v[i + 1] >= v[i])) {
                axis->plain = false;
                break;
            }
        // The first sample is never the right-hand side of a comparison, so it is tested by
        // itself.
        if (n > 0 && std::isnan(v[0])) axis->plain = false;
    }
    // Once not plain, the cleaned copy is made once and then follows the samples.
    LapAxis::Followed followed;
    // A rebuild already takes in the new samples; running follow() after it would add them twice.
    const bool rebuilt = was_plain && !axis->plain;
    if (rebuilt) axis->rebuild();
    else if (!axis->plain) followed = axis->follow(appended, removed);
    // A rebuilt axis still needs its lines redrawn, even when no sample came or went.
    if (appended == 0 && removed == 0 && !rebuilt) return;
    for (ChannelPlot& p : plots_) {
        if (!(p.sourceref == lap) || !p.plot) continue;
        const bool plain_now = axis->plain && p.plain && p.data->values.size() == axis->data->values.size();
        if (plain_now) {
            // The shared buffers have changed already, so the plot is only told how many samples
            // left and that some may have come.
            p.plot->dropped(removed);
            p.plot->appended();
        } else if (rebuilt || !follow_plot(p, *axis, followed)) {
            if (p.data->values.size() != axis->data->values.size())
                log_info("LineChartGauge: data / x_channel_data length mismatch {} {}", p.data->values.size(),
                         axis->data->values.size());
            // draw_plot tests the series again, so a line that lagged behind its axis can go back
            // to shared buffers later.
            draw_plot(p, *axis);
        }
    }
    recompute_window(true, true);
}

void LineChartGauge::clear_data(const SourceRef& lap) {
    LapAxis* axis = axis_of(lap);
    if (!axis) return;
    // The kept numbers and the trim count refer to the samples from before, so they start over.
    // Lines and marker rows stay in place for what comes next.
    axis->rebuild();
    for (ChannelPlot& p : plots_)
        if (p.sourceref == lap && p.plot) draw_plot(p, *axis);
    recompute_window(true);
}

void LineChartGauge::update_data_index(const SourceRef& lap, long long index) {
    LapAxis* axis = axis_of(lap);
    if (!axis || !axis->data || index < 0 || size_t(index) >= axis->data->values.size()) return;
    // The index refers to the lap's own samples, not to the cleaned copy. A sample without a
    // finite x has no place on the chart.
    const double x = axis->data->values[size_t(index)];
    if (!std::isfinite(x)) return;
    const XWindow& w = x_window();
    set_cursor_data_x(x);
    show_lap_values(lap, index);
    // In a view 400 wide with a window from 0 to 2000, x = 500 lands at 100. A window without
    // width is skipped, as it would divide by zero.
    if (w.width() > 0) place_box(width() * (x - w.left) / w.width(), std::nullopt);
}

void LineChartGauge::show_lap_values(const SourceRef& lap, std::optional<long long> index) {
    for (const ChannelPlot& p : plots_)
        if (p.sourceref == lap) marker_rows()->set_value(p.channel, lap, lc_value_text(*p.data, index));
}

void LineChartGauge::report_cursor(double x) {
    for (MarkerEvent& m : markers_) {
        const LapAxis* axis = axis_of(m.sourceref);
        // The same x falls on a different sample in each lap, so every lap is searched separately.
        // Where a lap has no sample beyond x, its index is empty and its rows show the empty
        // value.
        m.data_index = axis ? axis->sample_after(x) : std::nullopt;
        show_lap_values(m.sourceref, m.data_index);
    }
    if (context().data_index_callback) context().data_index_callback(this, markers_);
}

// Sets the window from the furthest x of the laps. use_hint stops it from ending before the
// suggested extent; keep_zoom is for live samples and leaves the window alone where possible.
// Without keep_zoom the window returns to the full extent.
void LineChartGauge::recompute_window(bool use_hint, bool keep_zoom) {
    double last = 0;
    bool any = false;
    for (const ChannelPlot& p : plots_) {
        const LapAxis* axis = axis_of(p.sourceref);
        if (!axis || axis->size() == 0) continue;
        // The first lap replaces the initial 0 instead of competing with it.
        last = any ? std::max(last, axis->last_x()) : axis->last_x();
        any = true;
    }
    // The hint only grows here; set_suggestions and set_mode are what set it anew.
    x_max_hint_ = std::max(x_max_hint_, last);
    const double right = use_hint ? std::max(last, x_max_hint_) : last;
    const XWindow& now = x_window();
    // Zoomed means the left edge has left 0 or the right edge stops short of the extent.
    const bool zoomed = now.left > 0 || now.right < now.max_x;
    if (keep_zoom && zoomed) {
        // A live sample keeps the user's zoom; only the extent grows.
        XWindow w = now;
        w.max_x = std::max(right, w.right);
        set_window(w);
        return;
    }
    if (keep_zoom && last > now.right && now.right > 0) {
        // A live lap past the window's end: the window grows by a share at once, so that the
        // samples after it append to the columns drawn instead of making a new column grid each.
        const double grown = std::max(right, last + now.right * LIVE_GROWTH_SHARE);
        set_window({0, grown, grown});
        return;
    }
    if (keep_zoom && right <= now.right && now.right > 0) return;  // still inside the window
    set_window({0, right, right});
}

void LineChartGauge::set_suggestions(double distance, double time) {
    // Unchanged suggestions return early, which preserves a hint that longer laps have raised.
    if (distance == suggested_distance_ && time == suggested_time_) return;
    suggested_distance_ = distance;
    suggested_time_ = time;
    x_max_hint_ = mode_ == LineChartMode::DISTANCE ? suggested_distance_ : suggested_time_;
}

void LineChartGauge::rebuild_markers() {
    markers_.clear();
    // Markers start without an index; the next report_cursor fills them in.
    for (const auto& [lap, axis] : axes_) markers_.push_back({std::nullopt, lap});
}

void LineChartGauge::recolor() {
    // Counts laps, not lines: one lap with three channels uses the channels' own colours, while
    // with two laps the lines of a lap share its colour.
    const bool one_lap = axes_.size() == 1;
    for (ChannelPlot& p : plots_) {
        Rgba c = WHITE_RGBA;
        if (one_lap) c = p.overrides.base_color.value_or(WHITE_RGBA);
        else if (color_sequence()) c = color_sequence()->get_color(p.sourceref);
        p.plot->set_color(c);
        marker_rows()->update_color(p.channel, p.sourceref, c);
    }
}

void LineChartGauge::set_mode(LineChartMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // A distance must not live on as a time, so the hint is taken from the new mode's suggestion,
    // before the signal lets listeners look.
    x_max_hint_ = mode_ == LineChartMode::DISTANCE ? suggested_distance_ : suggested_time_;
    emit line_chart_modeChanged();
    // The callback runs a frame later, when the gauge may be gone. It reads the mode then, so two
    // quick switches both announce the final one.
    QPointer<LineChartGauge> self(this);
    Clock::instance().next_frame(this, [self] {
        if (self)
            uix::toast(self->mode_ == LineChartMode::DISTANCE ? QStringLiteral("Distance") : QStringLiteral("Time"),
                       uix::Toast::kDefaultDuration, self->window());
    });
}

void LineChartGauge::toggle_mode() {
    guarded([this] {
        set_mode(mode_ == LineChartMode::TIME ? LineChartMode::DISTANCE : LineChartMode::TIME);
        // Set before the reload is requested, because add_results reads it to choose between
        // warning and falling back to time.
        user_toggled_ = true;
        emit on_reload_data();
    });
}

void LineChartGauge::destroy_gauge() { ChartGauge::destroy_gauge(); }

}  // namespace velmor::gauges
