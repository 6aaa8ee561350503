/*
 * Turns distance and elapsed time samples of several laps into gap curves on a shared range, and
 * into the texts of the value box. A change of data runs through rebuild_lap, then the gaps, then
 * draw, since each step reads what the one before left in the lap's state. Adding or removing a
 * channel runs that chain at once and renews markers and colours after it; growth of a live lap
 * only marks the state dirty and leaves the work to refresh_live. Cursor moves change no curve:
 * they look up a distance in the same states.
 */
#include "gauges/charts/time_gap_gauge.h"

#include "core/log.h"
#include "gauges/framework/gauge_overrides.h"
#include "uix/color/color_sequence.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

ChannelDataPtr tg_result(const GaugeResults& results, const char* channel) {
    for (const auto& [name, data] : results)
        if (name == channel && data) return data;
    return nullptr;
}

// Walks the buffer piece by piece because its samples need not lie in one run. An empty buffer, or
// one with only missing samples, gives nullopt, which leaves the lap's base open for a later try.
std::optional<double> tg_first_valid(const SampleBuffer<double>& v) {
    for (const auto& piece : v.spans(0, v.size()))
        for (const double x : piece)
            if (!std::isnan(x)) return x;
    return std::nullopt;
}

QString tg_gap_text(double gap) { return QString::fromStdString(" " + format_fixed(gap, 2) + " "); }

// Refills a drawn buffer from values in place (its storage grows only past its largest size).
void tg_refill(std::shared_ptr<SampleBuffer<double>>& buffer, const std::vector<double>& values) {
    if (!buffer) buffer = std::make_shared<SampleBuffer<double>>();
    // Too little room takes new storage in one step; otherwise the buffer is emptied and filled
    // again within the storage it has.
    if (buffer->capacity() < values.size()) {
        buffer->assign(values);  // a copy into new storage of the size needed
        return;
    }
    buffer->clear();
    for (const double v : values) buffer->push_back(v);
}

}  // namespace

// Finds the first sample beyond d and steps back one, so among equal distances the last one wins:
// for 0, 0.1, 0.1, 0.3 and d = 0.1 the search stops at 3 and the result is 2. A d before the first
// sample gives 0, and a lap without samples gives nullopt.
std::optional<long long> TimeGapChannelState::sample_at(double d) const {
    const auto& r = relative_values;
    if (r.empty()) return std::nullopt;
    // relative_values never decrease; leading missing samples sort first as they stand.
    const auto it = std::upper_bound(r.begin(), r.end(), d, [](double v, double e) { return !std::isnan(e) && v < e; });
    const auto p = static_cast<long long>(it - r.begin()) - 1;
    return std::max(0LL, p);
}

void TimeDiffMarkerValueView::update_value(const SourceRef& lap, double value) {
    const QString text = QString::asprintf(" %.2f ", value);
    for (const auto& row : rows_.rows())
        if (row.lap == lap) rows_.set_value(row.channel, lap, text);
}

void TimeDiffMarkerValueView::update_data_index(const SourceRef& lap, long long index) {
    for (const auto& s : states_) {
        // Empty gaps must be skipped before the clamp, whose upper bound would otherwise be -1,
        // below its lower bound.
        if (!(s.sourceref == lap) || s.gap.raw.empty()) continue;
        const auto at = size_t(std::clamp<long long>(index, 0, (long long)(s.gap.raw.size()) - 1));
        const QString text = QString::asprintf(" %.2f ", s.gap.raw[at]);
        for (const auto& row : rows_.rows())
            if (row.lap == lap) rows_.set_value(row.channel, lap, text);
    }
}

TimeGapGauge::TimeGapGauge(QQuickItem* parent) : ChartGauge(parent) {
    graph()->set_x_ticks(X_MAJOR_TICKS_DISTANCE);
}

void TimeGapGauge::show_axis_labels() {
    // The y axis is the curves' shared range in seconds, labelled too.
    const bool on = axis_labels();
    graph()->set_grid_labels(on, on);
    graph()->set_titles(on ? QStringLiteral("Distance") : QString(), on ? QStringLiteral("Time Gap") : QString());
}

QString TimeGapGauge::format_x(double x) const { return QString::fromStdString(format_fixed(x, 2)); }

// The pointer leads into states_, so adding or erasing a lap makes it invalid.
TimeGapChannelState* TimeGapGauge::find_state(const SourceRef& lap) {
    for (auto& s : states_)
        if (s.sourceref == lap) return &s;
    return nullptr;
}

const TimeGapChannelState* TimeGapGauge::state_of(const SourceRef& lap) const {
    for (const auto& s : states_)
        if (s.sourceref == lap) return &s;
    return nullptr;
}

// Walks the laps twice in arrival order, first for a recorded lap and then for whichever has
// elapsed time. The choice is not stored, so it follows from the states at each call; null means
// that no lap has elapsed time.
const TimeGapChannelState* TimeGapGauge::reference() const {
    // A live lap is still growing (and starts empty): gaps against it would change with every
    // sample and, before it has driven, measure against nothing. It is the reference only
    // while no recorded lap is shown.
    for (const auto& s : states_)
        if (s.elapsed && !s.sourceref.is_live()) return &s;
    for (const auto& s : states_)
        if (s.elapsed) return &s;
    return nullptr;
}

void TimeGapGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    BaseGauge::add_results(channels, results);
    const ChannelDataPtr distance = tg_result(results, "Distance");
    if (!distance) {
        log_warning("TimeGapGauge: Distance data is required to calculate time gaps.");
        return;
    }
    const ChannelDataPtr elapsed = tg_result(results, "ElapsedTime");
    TimeGapChannelState* s = find_state(distance->source);
    if (!s) {
        s = &states_.emplace_back();
        s->sourceref = distance->source;
    }
    s->distance = distance;
    if (elapsed) s->elapsed = elapsed;
    // New results may start at another sample, so both bases are dropped and rebuild_lap takes
    // them from the data just stored.
    s->base_distance.reset();
    s->base_time.reset();
    rebuild_lap(*s);
    // The row has to exist before draw, which may write the lap's gap at the cursor into it.
    if (s->elapsed) marker_rows()->add_marker(*s->elapsed, "ElapsedTime");
    recompute_gaps();
    draw();
    // The markers come before the colours because recolor takes the number of laps from them.
    rebuild_markers();
    recolor();
}

// A base is looked up only while it is unset. Once found it outlives the samples it came from, so
// trimming a live lap's front does not move its zero. Distances are rebuilt before times, since
// the times are grouped by relative_values.
void TimeGapGauge::rebuild_lap(TimeGapChannelState& s) {
    if (!s.base_distance && s.distance) s.base_distance = tg_first_valid(s.distance->values);
    if (!s.base_time && s.elapsed) s.base_time = tg_first_valid(s.elapsed->values);
    if (s.distance) relative_distances_into(s.distance->values, s.base_distance, s.relative_values);
    else s.relative_values.clear();
    if (s.elapsed) values_by_distance_into(s.relative_values, s.elapsed->values, s.base_time, s.values_by_distance);
    else s.values_by_distance = {};
    s.dirty = false;
}

void TimeGapGauge::recompute_gaps(bool warn) {
    const TimeGapChannelState* ref = reference();
    if (warn && ref && ref->values_by_distance.distances.empty())
        log_warning("TimeGapGauge: The list of distance values is empty, using '0' as the first value.");
    for (auto& s : states_) {
        if (!s.elapsed) {
            s.gap = {};
            continue;
        }
        // A lap with elapsed time exists here, so reference() found one too and ref is not null.
        // The reference itself is passed as nullptr, which gives it exact zeros rather than a
        // computed difference.
        gap_series_into(s.values_by_distance, &s == ref ? nullptr : &ref->values_by_distance, s.gap);
    }
}

void TimeGapGauge::draw() {
    bool any = false;
    ymin_ = ymax_ = 0;
    for (const auto& s : states_) {
        if (!s.elapsed) continue;
        ymin_ = any ? std::min(ymin_, s.gap.ymin) : s.gap.ymin;
        ymax_ = any ? std::max(ymax_, s.gap.ymax) : s.gap.ymax;
        any = true;
    }
    // A little room above and below, so that a curve along the range's end is not cut in half;
    // a flat range (one lap, or laps level everywhere) a second either way.
    const double margin = (ymax_ - ymin_) * Y_MARGIN_SHARE;
    double lo = ymin_ - margin, hi = ymax_ + margin;
    if (!(hi > lo)) lo -= 1, hi += 1;
    graph()->set_y_range(lo, hi);
    // Curves from -2 to 8 have a margin of 0.5, so the graph spans -2.5 to 8.5 with a line each
    // 2.2; a flat range at 0 becomes -1 to 1 with a line each 0.4. ymin_ and ymax_ keep the range
    // without the margin.
    graph()->set_y_ticks((hi - lo) / Y_GRID_INTERVALS);
    for (auto& s : states_) {
        if (!s.elapsed) {
            if (s.plot) graph()->remove_plot(s.plot);
            s.plot = nullptr;
            continue;
        }
        tg_refill(s.drawn_x, s.gap.distances);
        tg_refill(s.drawn_y, s.gap.smoothed);
        uix::SeriesSamples samples;
        samples.x = s.drawn_x;
        samples.y = s.drawn_y;
        if (s.plot) s.plot->set_samples(std::move(samples));
        else s.plot = graph()->add_plot(std::move(samples), WHITE_RGBA);
        s.plot->set_range(lo, hi);
    }
    // Comes after the loop because the window counts only laps that have a plot.
    recompute_window();
    // The box follows changed laps at the cursor where it stands.
    if (std::isfinite(cursor_x())) show_gaps_at(cursor_x());
}

// Gap distances ascend, so front and back are a lap's extremes. The left edge stays at 0 even when
// a trimmed live lap now begins further on, and without curves the window shrinks to 0 wide.
void TimeGapGauge::recompute_window() {
    bool any = false;
    double first = 0, last = 0;
    for (const auto& s : states_) {
        if (!s.plot || s.gap.distances.empty()) continue;
        first = any ? std::min(first, s.gap.distances.front()) : s.gap.distances.front();
        last = any ? std::max(last, s.gap.distances.back()) : s.gap.distances.back();
        any = true;
    }
    const double left = std::min(0.0, first);
    const double right = std::max(first, last);
    set_window({left, right, right});
}

void TimeGapGauge::rebuild_markers() {
    markers_.clear();
    for (const auto& s : states_)
        if (s.elapsed) markers_.push_back({std::nullopt, s.sourceref});
}

void TimeGapGauge::recolor() {
    const size_t laps = markers_.size();
    for (auto& s : states_) {
        if (!s.plot) continue;
        Rgba c = WHITE_RGBA;
        // A single lap takes the channel's colour, several take one colour per lap. Going from one
        // lap to two thus changes the first lap as well, which is why all plots are coloured
        // again.
        if (color_sequence()) c = laps == 1 ? color_sequence()->get_color("ElapsedTime") : color_sequence()->get_color(s.sourceref);
        s.plot->set_color(c);
        marker_rows()->update_color("ElapsedTime", s.sourceref, c);
    }
}

void TimeGapGauge::show_gaps_at(double x) {
    const TimeGapChannelState* ref = reference();
    // Beyond the end of a lap's distance (or the reference's) there is no gap: the box shows
    // none rather than the time at the lap's end against the reference further on.
    const auto reaches = [x](const TimeGapChannelState* s) {
        const auto& ds = s->values_by_distance.distances;
        return !ds.empty() && x <= ds.back();
    };
    for (const auto& s : states_) {
        if (!s.elapsed || s.gap.distances.empty()) continue;
        // With a reference ending at 5.0 and a lap ending at 4.8, x = 4.9 empties the lap's text
        // while the reference still shows 0.00; x = 5.1 empties both.
        if (!reaches(&s) || (ref && !reaches(ref))) {
            marker_rows()->set_value("ElapsedTime", s.sourceref, QString::fromLatin1(LineChartMarkerValueView::EMPTY_VALUE));
            continue;
        }
        const double gap = ref ? gap_at(s.values_by_distance, ref->values_by_distance, x) : 0.0;
        marker_rows()->set_value("ElapsedTime", s.sourceref, tg_gap_text(gap));
    }
}

// One distance falls on a different sample in each lap, so each marker gets its own lap's index.
// The markers are filled before the callback because it receives them.
void TimeGapGauge::report_cursor(double x) {
    for (MarkerEvent& m : markers_) {
        const TimeGapChannelState* s = state_of(m.sourceref);
        m.data_index = s ? s->sample_at(x) : std::nullopt;
    }
    show_gaps_at(x);
    if (context().data_index_callback) context().data_index_callback(this, markers_);
}

void TimeGapGauge::update_data_index(const SourceRef& lap, long long index) {
    const TimeGapChannelState* ref = reference();
    if (ref && !(ref->sourceref == lap)) return;
    const TimeGapChannelState* s = state_of(lap);
    if (!s) return;
    const size_t i = size_t(std::max(0LL, index));
    // A negative index counts as 0, but one past the samples, or on a leading missing distance,
    // leaves the cursor where it was.
    if (i >= s->relative_values.size() || std::isnan(s->relative_values[i])) return;
    const double x = s->relative_values[i];
    set_cursor_data_x(x);
    show_gaps_at(x);
    const XWindow& w = x_window();
    // Maps the distance to pixels: in a window from 0 to 5 on an item 800 wide, x = 2 puts the box
    // at 320. The check keeps an empty window from dividing by zero.
    if (w.width() > 0) place_box(width() * (x - w.left) / w.width(), std::nullopt);
}

void TimeGapGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    TimeGapChannelState* s = find_state(lap);
    if (!s || (channel != "ElapsedTime" && channel != "Distance")) return;
    if (channel == "ElapsedTime") s->elapsed.reset();
    else s->distance.reset();
    if (!s->elapsed || !s->distance) {
        marker_rows()->remove_marker("ElapsedTime", lap);
        if (s->plot) graph()->remove_plot(s->plot);
        // The plot is taken off the graph before the state that points to it can go. Erasing moves
        // the laps behind it, so s must not be used from there on.
        const auto it = std::find_if(states_.begin(), states_.end(), [&](const auto& e) { return e.sourceref == lap; });
        // A lap that still has one of its channels stays, waiting for the other.
        if (!it->elapsed && !it->distance) states_.erase(it);
        else it->plot = nullptr, it->gap = {};
    }
    // When the reference went, the next lap with elapsed time is the reference now.
    recompute_gaps();
    draw();
    rebuild_markers();
    recolor();
}

void TimeGapGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    TimeGapChannelState* s = find_state(lap);
    if (!s || (appended == 0 && removed == 0)) return;
    s->dirty = true;
    // Repeated polish requests before a frame end in one updatePolish, so many small updates cost
    // one recomputation. Without a window no frame would come, and the work is done at once.
    if (QQuickItem::window()) polish();
    else refresh_live();
}

void TimeGapGauge::clear_data(const SourceRef& lap) {
    TimeGapChannelState* s = find_state(lap);
    if (!s) return;
    // The lap starts over, so its next valid samples become the new zero; if there are none yet,
    // the bases stay unset and a later rebuild looks again.
    s->base_distance.reset();
    s->base_time.reset();
    s->dirty = true;
    refresh_live();
}

void TimeGapGauge::updatePolish() {
    ChartGauge::updatePolish();
    refresh_live();
}

// The pointers in grown and ref stay valid throughout, because rebuilding changes the contents of
// states but neither adds nor erases one.
void TimeGapGauge::refresh_live() {
    const TimeGapChannelState* ref = reference();
    std::vector<TimeGapChannelState*> grown;
    bool reference_grew = false;
    for (auto& s : states_) {
        if (!s.dirty) continue;
        reference_grew = reference_grew || &s == ref;
        rebuild_lap(s);
        grown.push_back(&s);
    }
    if (grown.empty()) return;
    // Against a reference that grew every lap moves; else only the laps that grew.
    if (reference_grew) {
        recompute_gaps(false);  // a live lap starts empty: no warning for every frame of it
    } else {
        for (TimeGapChannelState* s : grown)
            if (s->elapsed) gap_series_into(s->values_by_distance, ref && s != ref ? &ref->values_by_distance : nullptr, s->gap);
    }
    // Laps that did not grow are drawn again too, since the y range and the window are shared.
    draw();
}

}  // namespace velmor::gauges
