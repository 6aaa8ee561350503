/*
 * Builds stacked heat bands from the gauge's stored series and ties their samples to one cursor.
 * Adding or removing data ends in refresh_view, which throws the bands away and makes them again
 * from gauge_data_; a lap that grows is instead noted in live_laps_ and its bands are rebuilt in
 * place by refresh_live. bands_, markers_ and the marker rows are filled in step, so one index
 * means the same channel and lap in the first two. A cursor x becomes sample indexes through the
 * band pictures, and an index from the host becomes an x the same way back.
 */
#include "gauges/charts/heat_chart_gauge.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "gauges/framework/gauge_config.h"
#include "uix/kit/quad_nodes.h"
#include "uix/toast/toast.h"

#include <QPointer>
#include <QSGTransformNode>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// An entry with the right name but null data is passed over, so a later one of that name can still
// be found.
ChannelDataPtr hc_result(const GaugeResults& results, const std::string& channel) {
    for (const auto& [name, data] : results)
        if (name == channel && data) return data;
    return nullptr;
}

// A hint that is absent or not a number gives 0, which loses against the 1.0 that add_results
// starts its maximum from.
double hc_hint(const ChannelData& d, const char* key) {
    const auto it = d.env.find(key);
    return it != d.env.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The index is checked against both ends before the sample is read; no index, an index out of
// range and a NaN sample all show the empty value.
QString hc_value_text(const ChannelData& d, std::optional<long long> index) {
    if (!index || *index < 0 || size_t(*index) >= d.values.size() || std::isnan(d.values[size_t(*index)]))
        return QString::fromLatin1(LineChartMarkerValueView::EMPTY_VALUE);
    return QString::fromStdString(" " + number_text(d.values[size_t(*index)]) + " ");
}

// Takes the last sample as the furthest, so it relies on x not falling along the lap.
double hc_last_x(const ChannelData& x) { return x.values.empty() ? 0.0 : x.values.back(); }

}  // namespace

// ---- a band

HeatChartBand::HeatChartBand(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

// overall_max_x goes in as the shared right end and comes out as the picture's, which is never
// less: with 90 passed in and min_suggested_x at 100 it becomes at least 100. Without both
// channels the picture is empty and it falls to 0.
void HeatChartBand::build() {
    if (x_channel_data && value_channel_data)
        picture_ = build_heat_band(x_channel_data->values, value_channel_data->values, minval, maxval, min_suggested_x,
                                   overall_max_x);
    else picture_ = {};
    overall_max_x = picture_.overall_max_x;
    geometry_dirty_ = true;  // the lead may have moved
    update();
}

void HeatChartBand::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // A mere move needs no new matrix, because the node's coordinates are relative to the item.
    if (now.size() != before.size()) {
        geometry_dirty_ = true;
        update();
    }
}

// Qt calls this while the GUI thread is blocked, so picture_ cannot change under it. drawn_
// mirrors the colours held by the quads and decides which ones are written, so it must be emptied
// whenever the quads are made anew.
QSGNode* HeatChartBand::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    auto* root = static_cast<QSGTransformNode*>(old_node);
    if (!root) {
        root = new QSGTransformNode;
        root->appendChildNode(new uix::QuadsNode);
        drawn_.clear();
    }
    auto* quads = static_cast<uix::QuadsNode*>(root->firstChild());
    const auto& cols = picture_.columns;
    const int n = int(cols.size());
    const auto rgba = [](const HeatRgb& c) { return Rgba{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0}; };
    last_written_ = 0;
    // The slots of the most columns a picture has, made once: a picture of a column fewer or
    // more (the strip's columns are cut to whole ones) rewrites only what differs.
    const int capacity = HeatBandPicture::MAX_SAMPLES + 1;
    if (quads->count() != capacity) {
        quads->reset(capacity);
        drawn_.clear();
    }
    for (int j = 0; j < n && j < capacity; ++j)
        if (size_t(j) >= drawn_.size() || cols[size_t(j)] != drawn_[size_t(j)]) {
            quads->set_quad(j, QRectF(j, 0, 1, 1), rgba(cols[size_t(j)]));
            ++last_written_;
        }
    // Slots left over from a longer previous picture are cleared, or their old colours would stay
    // past the new last column.
    for (int j = n; j < int(drawn_.size()); ++j) {
        quads->clear_quad(j);
        ++last_written_;
    }
    drawn_ = cols;
    quads->sync();
    if (geometry_dirty_) {
        // Columns are one unit wide and high: the band's rectangle from its lead is one matrix.
        const double x0 = width() * picture_.lead;
        QMatrix4x4 m;
        m.translate(float(x0), 0);
        // The scale depends on the column count as well as the size: a width of 1000 with a lead
        // of 0.1 and 1800 columns starts at 100 and gives each column 900 / 1800 = 0.5 pixels. An
        // empty picture takes 1 to avoid dividing by zero.
        m.scale(n > 0 ? float((width() - x0) / n) : 1.0f, float(height()));
        root->setMatrix(m);
        geometry_dirty_ = false;
    }
    return root;
}

// ---- the gauge

HeatChartGauge::HeatChartGauge(QQuickItem* parent) : ChartGauge(parent) {
    // The graph draws the cursor line only: black, above the bands, their names and the value
    // box (the look's children stand at z 0; the graph takes no pointer input).
    graph()->setZ(1);
    graph()->set_x_ticks(0);
    graph()->set_y_ticks(0);
    graph()->set_draw_border(false);
    graph()->set_padding(0);
    graph()->set_marker_color({0, 0, 0, 1});
    band_area_ = new QQuickItem(this);
    // Below the look's children at z 0, so names and the value box stay readable over the colours.
    band_area_->setZ(-2);
    set_window({0, 0, 0});
}

QString HeatChartGauge::mode_icon() const {
    return mode_ == HeatChartMode::DISTANCE ? QStringLiteral("right-long") : QStringLiteral("clock");
}

QString HeatChartGauge::format_x(double x) const { return QString::fromStdString(format_value(mode_, x)); }

// One name per band from the top, so a channel shown for three laps appears three times.
QStringList HeatChartGauge::band_names() const {
    QStringList out;
    for (const HeatChartBand* b : bands_) out << QString::fromStdString(b->channel);
    return out;
}

// Null when the channel has no entry. The pointer leads into gauge_data_, so it must not be kept
// across a change of the series.
const std::vector<ChannelDataPtr>* HeatChartGauge::data_of(const std::string& channel) const {
    for (const auto& [name, list] : gauge_data_)
        if (name == channel) return &list;
    return nullptr;
}

void HeatChartGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    // Not the base's: the bands are built once, after the last lap of a burst.
    double distance = 1.0, time = 1.0;
    for (const std::string& channel : channels) {
        const ChannelDataPtr data = hc_result(results, channel);
        if (!data) continue;
        append_channel_data(series_of(gauge_data_, channel), data);
        // The maximum starts afresh with each call: hints of 4200 and 3900 in one burst give 4200,
        // whatever an earlier burst had suggested.
        distance = std::max(distance, hc_hint(*data, "track_length"));
        time = std::max(time, hc_hint(*data, "track_time"));
    }
    // Suggestions take effect at the next toggle.
    suggested_distance_ = distance;
    suggested_time_ = time;
    schedule_refresh_view();
}

void HeatChartGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    remove_series_lap(gauge_data_, channel, lap);
    // Bands already built hold their own x data, so the removal of an x channel does not redraw
    // them.
    if (channel != "ElapsedTime" && channel != "Distance") schedule_refresh_view();
}

void HeatChartGauge::clear_data(const SourceRef&) { schedule_refresh_view(); }

// lap_bands_ points at the same items as bands_, so both are emptied together. Unparenting takes a
// band off the screen at once, while deleteLater puts off its destruction until the event loop
// runs again.
void HeatChartGauge::clear_bands() {
    for (HeatChartBand* b : bands_) {
        b->setParentItem(nullptr);
        b->deleteLater();
    }
    bands_.clear();
    lap_bands_.clear();
    markers_.clear();
    marker_rows()->clear();
}

void HeatChartGauge::refresh_view() {
    clear_bands();
    // The rebuild below reads the current samples, so pending live work is already covered by it.
    live_laps_.clear();
    const Json& configured = config_at(config(), {"Channel", "channel"});
    const std::vector<ChannelDataPtr>* xs = data_of(mode_x_channel(mode_));
    double right = 0;
    // The right end is taken over all laps of the x channel before any band is made, so that the
    // bands start from the same one.
    if (xs)
        for (const ChannelDataPtr& x : *xs) right = std::max(right, hc_last_x(*x));
    if (configured.is_array() && xs && !xs->empty()) {
        for (const Json& c : configured) {
            if (!c.is_string()) continue;
            const std::string channel = c.get<std::string>();
            const std::vector<ChannelDataPtr>* values = data_of(channel);
            if (!values) continue;
            for (const ChannelDataPtr& v : *values) {
                // Values and x are paired by their source; a lap without x data in this mode gets
                // no band.
                const auto x = std::find_if(xs->begin(), xs->end(), [&](const ChannelDataPtr& d) { return d->source == v->source; });
                if (x == xs->end()) continue;
                const GaugeOverrides o = select_overrides(*v, "Channel", false);
                auto* band = new HeatChartBand(band_area_);
                band->channel = channel;
                band->x_channel_data = *x;
                band->value_channel_data = v;
                band->min_suggested_x = min_suggested_x_;
                band->overall_max_x = right;
                band->minval = o.minval;
                band->maxval = o.maxval;
                // build reads the fields set above, so it has to come after them.
                band->build();
                bands_.push_back(band);
                const auto lb = std::find_if(lap_bands_.begin(), lap_bands_.end(), [&](const auto& e) { return e.first == v->source; });
                if (lb == lap_bands_.end()) lap_bands_.emplace_back(v->source, band);
                else lb->second = band;
                marker_rows()->add_marker(*v, channel);
                // Pushed together with the band, since report_cursor matches markers_ to bands_ by
                // position.
                markers_.push_back({std::nullopt, v->source});
            }
        }
    }
    max_x_ = right;
    set_window({0, right, right});
    layout_bands();
    emit bandsChanged();
}

void HeatChartGauge::layout_bands() {
    band_area_->setSize(size());
    // Bands share the height equally: 300 pixels and four bands give 75 each, the third starting
    // at 150.
    const double h = bands_.empty() ? 0 : height() / double(bands_.size());
    for (size_t i = 0; i < bands_.size(); ++i) {
        bands_[i]->setPosition({0, double(i) * h});
        bands_[i]->setSize({width(), h});
    }
}

void HeatChartGauge::geometryChange(const QRectF& now, const QRectF& before) {
    ChartGauge::geometryChange(now, before);
    // band_area_ is null until the constructor has made it.
    if (band_area_) layout_bands();
}

// Calls that change nothing, or that concern a lap without a band, are dropped. In a window the
// rebuild waits for the polish step, so several updates before a frame cost one rebuild; without a
// window no polish would come, so it runs at once.
void HeatChartGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    if (appended == 0 && removed == 0) return;
    if (std::none_of(bands_.begin(), bands_.end(), [&](const HeatChartBand* b) { return b->value_channel_data->source == lap; }))
        return;
    if (std::find(live_laps_.begin(), live_laps_.end(), lap) == live_laps_.end()) live_laps_.push_back(lap);
    if (QQuickItem::window()) polish();
    else refresh_live();
}

// Polishing comes before the scene graph sync, so the bands rebuilt here are drawn in the same
// frame.
void HeatChartGauge::updatePolish() {
    ChartGauge::updatePolish();
    refresh_live();
}

// If max_x_ is 90 and a lap grows to 92, the shared end becomes 92 and all bands are rebuilt, as
// their columns are laid out against it. If the lap stays within 90, its own bands suffice.
void HeatChartGauge::refresh_live() {
    if (live_laps_.empty()) return;
    const auto grew = [&](const HeatChartBand* b) {
        return std::find(live_laps_.begin(), live_laps_.end(), b->value_channel_data->source) != live_laps_.end();
    };
    // Every band's scale reaches at least as far as it did, and the shared end follows the
    // furthest lap; the bands of the laps that grew are built again (all of them when the
    // shared end moved), each then rewriting only the columns that changed.
    double right = max_x_;
    for (HeatChartBand* b : bands_) {
        b->min_suggested_x = std::max(b->min_suggested_x, b->picture().max_x_value);
        right = std::max({right, b->min_suggested_x, hc_last_x(*b->x_channel_data)});
    }
    const bool widened = right != max_x_;
    for (HeatChartBand* b : bands_) {
        if (!widened && !grew(b)) continue;
        b->overall_max_x = right;
        b->build();
    }
    live_laps_.clear();
    if (widened) {
        max_x_ = right;
        // Read before the window changes and set again afterwards, so that the cursor keeps its
        // data x on the wider scale.
        const double cursor = cursor_x();
        set_window({0, right, right});
        if (std::isfinite(cursor)) set_cursor_data_x(cursor);
    }
}

// Moves the cursor to a sample named by the host. With max_x_ at 80 and the sample at x 20, the
// cursor goes to 20 and the box to a quarter of the width. A lap without a band, or an index with
// no drawn sample near enough, leaves both where they were.
void HeatChartGauge::update_data_index(const SourceRef& lap, long long index) {
    const auto lb = std::find_if(lap_bands_.begin(), lap_bands_.end(), [&](const auto& e) { return e.first == lap; });
    if (lb == lap_bands_.end()) return;
    const std::optional<double> x = lb->second->picture().x_at(index);
    if (!x) return;
    const double f = max_x_ > 0 ? *x / max_x_ : 0.0;
    set_cursor_data_x(f * max_x_);
    show_lap_values(lap, index);
    place_box(width() * f, std::nullopt);
}

// All bands of the lap are read at the same index, whichever of them supplied the x.
void HeatChartGauge::show_lap_values(const SourceRef& lap, std::optional<long long> index) {
    for (const HeatChartBand* b : bands_)
        if (b->value_channel_data->source == lap)
            marker_rows()->set_value(b->channel, lap, hc_value_text(*b->value_channel_data, index));
}

// Every band looks up its own sample, since laps reach the same x at different indexes; a lap that
// ends before x gets no index and shows the empty value. The host is told once, after all markers
// are updated.
void HeatChartGauge::report_cursor(double x) {
    for (size_t i = 0; i < markers_.size() && i < bands_.size(); ++i) {
        const HeatChartBand* b = bands_[i];
        MarkerEvent& m = markers_[i];
        m.data_index = b->picture().sample_after(x);
        // The picture can be older than the samples, so an index past the end of values that have
        // shrunk since counts as none.
        if (m.data_index && size_t(*m.data_index) >= b->value_channel_data->values.size()) m.data_index.reset();
        marker_rows()->set_value(b->channel, m.sourceref, hc_value_text(*b->value_channel_data, m.data_index));
    }
    if (context().data_index_callback) context().data_index_callback(this, markers_);
}

void HeatChartGauge::set_mode(HeatChartMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // Suggestions stored by add_results are picked up here, and refresh_view then hands them to
    // the bands.
    min_suggested_x_ = mode_ == HeatChartMode::DISTANCE ? suggested_distance_ : suggested_time_;
    emit heat_chart_modeChanged();
    // The gauge may be destroyed before the next frame, so the callback checks a guarded pointer.
    QPointer<HeatChartGauge> self(this);
    Clock::instance().next_frame(this, [self] {
        if (self)
            uix::toast(self->mode_ == HeatChartMode::DISTANCE ? QStringLiteral("Distance") : QStringLiteral("Time"),
                       uix::Toast::kDefaultDuration, self->window());
    });
}

void HeatChartGauge::toggle_mode() {
    guarded([this] {
        // The mode is set first because refresh_view picks the x channel and the least scale from
        // it.
        set_mode(mode_ == HeatChartMode::TIME ? HeatChartMode::DISTANCE : HeatChartMode::TIME);
        refresh_view();
    });
}

// Accepting the event keeps it from passing on to the items behind.
void HeatChartGauge::wheelEvent(QWheelEvent* event) { event->accept(); }

// Lifted fingers are not counted. A single held finger moves the cursor; with two or more nothing
// moves, yet the event is still accepted.
void HeatChartGauge::touchEvent(QTouchEvent* event) {
    int held = 0;
    QPointF at;
    for (const auto& p : event->points())
        if (p.state() != QEventPoint::Released) {
            ++held;
            at = p.position();
        }
    if (held == 1) pointer_at(at);
    event->accept();
}

}  // namespace velmor::gauges
