#pragma once
// The frame of a tiled gauge (digital, linear): one channel, one tile per lap. It holds what every
// such gauge does alike: the legacy or stored style chosen from the configuration, the channel's
// name, unit and formatter taken from its results, the alert colour the dashboard's state gives
// the channel, and the polish that redoes only what a change marked (a resize redoes the pictures
// once it has settled). A kind adds its tiles (a TileSet of its tile type) and what they show.

#include "core/clock.h"
#include "gauges/framework/base_gauge.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace velmor::gauges {

class TileGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit TileGauge(QQuickItem* parent = nullptr);
    ~TileGauge() override;

    // The stored style ("Settings" -> "visual_settings") or, without one, the legacy style.
    void on_gauge_config(const Json& config) override;
    virtual void load_visual_settings(const Json& visual_settings);
    virtual void set_legacy_mode(bool on);
    bool legacy_mode() const { return legacy_mode_; }

    const std::string& channel_name() const { return channel_name_; }
    const std::string& channel_unit() const { return channel_unit_; }
    std::optional<Rgba> alert_color() const { return alert_color_; }

protected:
    // DirtyValues redoes every tile's value; DirtyMoved only the tiles whose cursor moved the value.
    enum Dirty : unsigned { DirtyStyle = 1, DirtyValues = 2, DirtyImages = 4, DirtyTiles = 8, DirtyMoved = 16 };
    static constexpr unsigned DirtyAll = DirtyStyle | DirtyValues | DirtyImages | DirtyTiles;
    void mark(unsigned flags);
    // The marks since the last polish, cleared.
    unsigned take_dirty();
    // The size the tiles are laid out in: the item's, no smaller than the smallest tile gauge.
    QSizeF layout_size() const;

    // The channel of data taken as the gauge's: its name, unit and value formatter; its overrides.
    GaugeOverrides take_channel(const ChannelData& data);
    // Results a tile shows: a lap with samples, or a live lap that has none yet.
    static bool shown(const ChannelDataPtr& data) { return data && (!data->values.empty() || data->source.is_live()); }
    // The alert colour read anew from the dashboard's state; flags are marked when it changed.
    void refresh_alert_color(unsigned flags);

    void geometryChange(const QRectF& now, const QRectF& before) override;

    bool legacy_mode_ = false;
    std::string channel_name_, channel_unit_;

private:
    std::optional<Rgba> alert_color_;
    std::shared_ptr<ClockEvent> resize_trigger_;
    unsigned dirty_ = DirtyAll;
};

// A picture as a data address the look's Image reads (PNG); empty for a null picture.
QString png_data_url(const QImage& image);

}  // namespace velmor::gauges
