/*
 * Shows one thermal picture per lap, with the frames painted ahead of the cursor.
 * ThermalImageGauge collects channel data and settings and, on a scheduled refresh, groups the
 * channels by lap and rebuilds its views from scratch. Cursor moves and arriving samples go to the
 * view of their lap, which picks a finished frame by index or paints the new ones. Views take
 * their settings when built, so a change of settings shows only after a refresh. The lists views_
 * and view_laps_ run in parallel.
 */
#include "gauges/thermal/thermal_image_gauge.h"

#include "gauges/framework/lap_cursors.h"
#include "core/color_scheme.h"
#include "uix/color/qt_color.h"

#include <algorithm>

namespace velmor::gauges {

// ---- ThermalImageView ----

ThermalImageView::ThermalImageView(const std::map<std::string, ChannelDataPtr>& channel_datas,
                                   const ThermalSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), frame_(new uix::PixelFrame(this)) {
    const ThermalLayout& layout = settings_.layout;
    if (const auto refusal = layout.refusal()) {
        // The declared size is unusable, so a 1 x 1 picture stands in. No frames are made, so
        // later cursor moves leave this message in place.
        frame_->reset(1, 1);
        set_message(QString::fromStdString(*refusal));
        return;
    }
    frame_->reset(layout.cols, layout.rows);
    const ThermalColors colors = thermal_colors(settings_.min_value, settings_.max_value);
    // Colours are converted to the picture's pixel format once, so painting a frame only copies
    // words.
    for (size_t r = 0; r < colors.size(); ++r) palette_[r] = uix::PixelFrame::pixel(colors[r][0], colors[r][1], colors[r][2]);
    for (const auto& [name, data] : channel_datas)
        if (data && !data->name.empty()) {
            title_ = QString::fromStdString(data->source.lap + " : " + data->name);
            break;
        }
    // Walks the layout's order, not the map's, which sorts Therm10 before Therm2. An absent
    // channel keeps its place as null, and held_ keeps the pointer to the data whose values
    // channels_ addresses directly.
    for (const std::string& name : layout.channel_names()) {
        const auto it = channel_datas.find(name);
        if (it == channel_datas.end() || !it->second) {
            missing_.append(QString::fromStdString(name));
            channels_.push_back(nullptr);
        } else {
            held_.push_back(it->second);
            channels_.push_back(&it->second->values);
        }
    }
    if (!missing_.isEmpty()) {
        QString text = QStringLiteral("Missing channels:\r\n") + missing_.first();
        // Four missing channels read as the first name and "...and 3 more".
        if (missing_.size() > 1) text += QStringLiteral("\r\n...and %1 more").arg(missing_.size() - 1);
        missing_message_ = text;
        set_message(text);
        return;  // the picture stays black
    }
    const size_t n = sample_count();
    // Painting everything here costs memory: 1000 samples of 32 x 24 pixels at 4 bytes take about
    // 3 MB.
    for (size_t s = 0; s < n; ++s) frames_.push_back(frame_of(s));
}

// Takes the longest channel, so a shorter one leads to frames with a refusal naming it, not to a
// lap cut short.
size_t ThermalImageView::sample_count() const {
    size_t n = 0;
    for (const auto* c : channels_)
        if (c) n = std::max(n, c->size());
    return n;
}

// The new picture's pixels are uninitialised; a successful paint fills each of them, and a refusal
// discards the picture.
ThermalPicture ThermalImageView::frame_of(size_t index) const {
    const ThermalLayout& layout = settings_.layout;
    QImage picture(layout.cols, layout.rows, uix::PixelFrame::FORMAT);
    if (picture.isNull()) return {QImage(), QStringLiteral("Thermal image: no memory for the picture")};
    // The rows of a 32-bit picture follow one another without padding.
    const std::span pixels(reinterpret_cast<std::uint32_t*>(picture.bits()), size_t(layout.pixels()));
    if (auto refusal = paint_thermal_frame(layout, channels_, index, palette_, pixels))
        return {QImage(), QString::fromStdString(*refusal)};
    return {std::move(picture), QString()};
}

// The pointer leads into frames_ and is good only until that frame is dropped.
const ThermalPicture* ThermalImageView::frame_at(long long index) const {
    if (index < 0 || size_t(index) >= frames_.size()) return nullptr;
    return &frames_[size_t(index)];
}

void ThermalImageView::set_message(const QString& message) {
    if (message == message_) return;
    message_ = message;
    emit messageChanged();
}

void ThermalImageView::update_data_index(long long index) {
    // Keeps the missing-channels message from being overwritten.
    if (!missing_.isEmpty()) return;
    const ThermalPicture* f = frame_at(index);
    if (!f) return;  // no frame for that index: the picture stays
    if (f->refusal.isEmpty()) frame_->show(f->picture);
    else frame_->reset(settings_.layout.cols, settings_.layout.rows);
    shown_ = index;
    // An empty refusal clears the message left by an earlier refused frame.
    set_message(f->refusal);
}

void ThermalImageView::update_data(size_t appended, size_t removed) {
    if (!missing_.isEmpty() || settings_.layout.refusal()) return;
    // The channels must already hold the new samples. With 100 frames, 5 removed and 8 appended,
    // 95 frames stay and samples 95 to 102 are painted.
    for (size_t i = 0; i < removed && !frames_.empty(); ++i) frames_.pop_front();
    // Frames for every sample not yet framed (appended says how many arrived; the samples say
    // where the lap stands).
    const size_t n = sample_count();
    (void)appended;
    while (frames_.size() < n) frames_.push_back(frame_of(frames_.size()));
    while (frames_.size() > n) frames_.pop_back();
}

// ---- ThermalImageGauge ----

ThermalImageGauge::ThermalImageGauge(QQuickItem* parent) : BaseGauge(parent) {}

QColor ThermalImageGauge::message_color() { return uix::to_qcolor(ColorScheme::get_dark_primary_text()); }

void ThermalImageGauge::on_gauge_config(const Json& config) {
    // The current settings go in as the fallback, so a config without a stored range keeps the one
    // in use.
    settings_ = ThermalSettings::from_config(config, settings_);
    configured_ = true;
    emit settingsChanged();
    schedule_refresh_view();
}

void ThermalImageGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    gauge_data_.add(channels, results);
    schedule_refresh_view();
}

void ThermalImageGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    if (!gauge_data_.remove(channel, lap)) return;
    schedule_refresh_view();
}

void ThermalImageGauge::clear_data(const SourceRef&) { schedule_refresh_view(); }

void ThermalImageGauge::refresh_view() {
    // Deletion waits for the event loop, as the interface may still refer to the old views until
    // viewsChanged is handled.
    for (ThermalImageView* v : views_) v->deleteLater();
    views_.clear();
    view_laps_.clear();
    std::vector<std::map<std::string, ChannelDataPtr>> per_lap;
    for (const auto& [channel, list] : gauge_data_.by_name)
        for (const ChannelDataPtr& d : list) {
            auto at = std::find(view_laps_.begin(), view_laps_.end(), d->source);
            if (at == view_laps_.end()) {
                view_laps_.push_back(d->source);
                per_lap.emplace_back();
                at = view_laps_.end() - 1;
            }
            // per_lap shares its index with view_laps_. emplace keeps the first entry if a lap
            // holds the same channel twice.
            per_lap[size_t(at - view_laps_.begin())].emplace(channel, d);
        }
    for (const auto& channels : per_lap) views_.push_back(new ThermalImageView(channels, settings_, this));
    emit viewsChanged();
    // A view built after the cursor moved shows the frame at the dashboard's cursor.
    if (!context().cursors) return;
    for (size_t i = 0; i < views_.size() && i < view_laps_.size(); ++i)
        if (const std::optional<long long> at = context().cursors->cursor(view_laps_[i])) views_[i]->update_data_index(*at);
}

void ThermalImageGauge::update_data_index(const SourceRef& lap, long long index) {
    // A lap without a view, such as one whose refresh is still pending, is passed over;
    // refresh_view sets its cursor later.
    if (ThermalImageView* v = view_of(lap)) v->update_data_index(index);
}

void ThermalImageGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    if (ThermalImageView* v = view_of(lap)) v->update_data(appended, removed);
}

QVariantList ThermalImageGauge::view_objects() const {
    QVariantList out;
    for (ThermalImageView* v : views_) out.append(QVariant::fromValue(v));
    return out;
}

ThermalImageView* ThermalImageGauge::view_of(const SourceRef& lap) const {
    // Relies on views_ having an entry for each lap in view_laps_, which refresh_view ensures by
    // filling both in the same order.
    for (size_t i = 0; i < view_laps_.size(); ++i)
        if (view_laps_[i] == lap) return views_[i];
    return nullptr;
}

}  // namespace velmor::gauges
