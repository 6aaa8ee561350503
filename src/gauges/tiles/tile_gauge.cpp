/*
 * Gathers changes as dirty flags and asks for one polish, in which a derived gauge takes the flags
 * and redoes only what they name. Configuration, alert colour and size changes all end in mark(),
 * while the costly pictures wait until resizing has paused.
 */
#include "gauges/tiles/tile_gauge.h"

#include <QBuffer>
#include <algorithm>

namespace velmor::gauges {

namespace {

constexpr double TILE_GAUGE_MIN_SIZE = 50;
constexpr double TILE_GAUGE_RESIZE_DELAY = 0.5;

}  // namespace

TileGauge::TileGauge(QQuickItem* parent) : BaseGauge(parent) { mark(DirtyAll); }

// The trigger's callback uses this gauge, so it must not fire once the gauge is gone.
TileGauge::~TileGauge() {
    if (resize_trigger_) resize_trigger_->cancel();
}

void TileGauge::on_gauge_config(const Json& config) {
    const Json& vs = config_at(config, {"Settings", "visual_settings"});
    if (!vs.is_object() || vs.empty()) set_legacy_mode(true);
    else load_visual_settings(vs);
}

void TileGauge::load_visual_settings(const Json&) { legacy_mode_ = false; }

void TileGauge::set_legacy_mode(bool on) {
    legacy_mode_ = on;
    mark(DirtyStyle | DirtyValues);
}

void TileGauge::mark(unsigned flags) {
    dirty_ |= flags;
    polish();
}

// Reading also clears, so a second call before the next mark() returns 0 and the caller has to
// keep the result.
unsigned TileGauge::take_dirty() { return std::exchange(dirty_, 0u); }

QSizeF TileGauge::layout_size() const {
    return {std::max(TILE_GAUGE_MIN_SIZE, width()), std::max(TILE_GAUGE_MIN_SIZE, height())};
}

GaugeOverrides TileGauge::take_channel(const ChannelData& data) {
    channel_name_ = data.channel;
    channel_unit_ = data.units;
    GaugeOverrides o = select_overrides(data, "Channel");
    value_formatter = get_value_formatter(channel_name_, o.precision);
    return o;
}

// No dashboard state or no action leaves the colour empty, so an alert that ends counts as a
// change too.
void TileGauge::refresh_alert_color(unsigned flags) {
    std::optional<Rgba> now;
    if (dashboard_state())
        if (const auto action = dashboard_state()->get_gauge_color(channel_name_)) now = action->color_rgba;
    if (now == alert_color_) return;
    alert_color_ = now;
    mark(flags);
}

void TileGauge::geometryChange(const QRectF& now, const QRectF& before) {
    BaseGauge::geometryChange(now, before);
    if (now.size() == before.size()) return;
    mark(DirtyStyle | DirtyValues);
    if (!resize_trigger_)
        resize_trigger_ = Clock::instance().create_trigger(this, TILE_GAUGE_RESIZE_DELAY, [this] { mark(DirtyImages); });
    // Every size change starts the delay again, so a drag through many sizes marks the pictures
    // once, after the last one.
    resize_trigger_->restart();
}

QString png_data_url(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

}  // namespace velmor::gauges
