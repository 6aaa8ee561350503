#pragma once
// The linear bar gauge: one channel, one bar tile per lap in the digital gauge's grid,
// horizontal or vertical. A tile has a background, a sweep that fills from the channel's zero to
// the value (a line or the style's mask picture), major and minor ticks with value labels, a
// needle picture riding on the value, and the value and channel name as texts.
//
// Tiles are LinearTile objects the look (LinearGauge.qml) draws in a horizontal frame; a
// vertical gauge turns the grid and the look turns each text back upright. Cursor moves of a
// frame are folded into one polish that changes the moved tiles' value fields only.

#include "gauges/analog/analog_layout.h"
#include "gauges/linear/linear_layout.h"
#include "gauges/linear/linear_style.h"
#include "gauges/tiles/tile_gauge.h"
#include "gauges/tiles/tile_grid.h"
#include "gauges/tiles/tile_set.h"
#include "gauges/tiles/value_tile.h"
#include "uix/kit/span_item.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QUrl>
#include <QVariantList>
#include <map>
#include <optional>

namespace velmor::gauges {

class LinearTile : public velmor::gauges::ValueTile {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tiles are made by their gauge")
    Q_PROPERTY(QRectF rect MEMBER rect NOTIFY styleChanged)
    Q_PROPERTY(QColor background_color MEMBER background_color NOTIFY styleChanged)
    Q_PROPERTY(QString background_image MEMBER background_image NOTIFY styleChanged)
    Q_PROPERTY(bool sweep_shown MEMBER sweep_shown NOTIFY styleChanged)
    Q_PROPERTY(double sweep_y MEMBER sweep_y NOTIFY styleChanged)
    Q_PROPERTY(double sweep_thickness MEMBER sweep_thickness NOTIFY styleChanged)
    Q_PROPERTY(bool sweep_glow MEMBER sweep_glow NOTIFY styleChanged)
    Q_PROPERTY(QColor track_color MEMBER track_color NOTIFY styleChanged)
    Q_PROPERTY(QColor active_color MEMBER active_color NOTIFY styleChanged)
    Q_PROPERTY(QString mask_track MEMBER mask_track NOTIFY styleChanged)
    Q_PROPERTY(QString mask_active MEMBER mask_active NOTIFY styleChanged)
    Q_PROPERTY(QVariantList majors MEMBER majors NOTIFY styleChanged)
    Q_PROPERTY(QVariantList minors MEMBER minors NOTIFY styleChanged)
    Q_PROPERTY(QRectF major_box MEMBER major_box NOTIFY styleChanged)  // y, height and width of a tick
    Q_PROPERTY(QRectF minor_box MEMBER minor_box NOTIFY styleChanged)
    Q_PROPERTY(QColor major_color MEMBER major_color NOTIFY styleChanged)
    Q_PROPERTY(QColor minor_color MEMBER minor_color NOTIFY styleChanged)
    Q_PROPERTY(QVariantList labels MEMBER labels NOTIFY styleChanged)
    Q_PROPERTY(double label_px MEMBER label_px NOTIFY styleChanged)
    Q_PROPERTY(double label_lift MEMBER label_lift NOTIFY styleChanged)
    Q_PROPERTY(QColor label_color MEMBER label_color NOTIFY styleChanged)
    Q_PROPERTY(QString needle_image MEMBER needle_image NOTIFY styleChanged)
    Q_PROPERTY(QSizeF needle_size MEMBER needle_size NOTIFY styleChanged)
    Q_PROPERTY(double needle_foot MEMBER needle_foot NOTIFY styleChanged)
    Q_PROPERTY(double value_px MEMBER value_px NOTIFY styleChanged)
    Q_PROPERTY(QColor value_color MEMBER value_color NOTIFY styleChanged)
    Q_PROPERTY(QPointF value_offset MEMBER value_offset NOTIFY styleChanged)
    Q_PROPERTY(QString name_text MEMBER name_text NOTIFY styleChanged)
    Q_PROPERTY(double name_px MEMBER name_px NOTIFY styleChanged)
    Q_PROPERTY(QColor name_color MEMBER name_color NOTIFY styleChanged)
    Q_PROPERTY(QPointF name_offset MEMBER name_offset NOTIFY styleChanged)
    // Moved by the cursor, with the value text.
    Q_PROPERTY(double needle_x MEMBER needle_x NOTIFY needle_xChanged)
    Q_PROPERTY(double active_from MEMBER active_from NOTIFY activeChanged)
    Q_PROPERTY(double active_to MEMBER active_to NOTIFY activeChanged)
    // The same for the look's moving parts, which follow them without a binding: the needle
    // centred on needle_x, the sweep's window from active_from to active_to.
    Q_PROPERTY(velmor::uix::SpanFeed* needle_feed READ needle_feed CONSTANT)
    Q_PROPERTY(velmor::uix::SpanFeed* active_feed READ active_feed CONSTANT)

public:
    explicit LinearTile(QObject* parent = nullptr)
        : ValueTile(parent), needle_feed_(new uix::SpanFeed(this)), active_feed_(new uix::SpanFeed(this)) {}
    uix::SpanFeed* needle_feed() const { return needle_feed_; }
    uix::SpanFeed* active_feed() const { return active_feed_; }

    QRectF rect;
    QColor background_color;
    QString background_image;
    bool sweep_shown = false;
    double sweep_y = 0, sweep_thickness = 0;
    bool sweep_glow = false;
    QColor track_color, active_color;
    QString mask_track, mask_active;
    QVariantList majors, minors;
    QRectF major_box, minor_box;
    QColor major_color, minor_color;
    QVariantList labels;
    double label_px = 1, label_lift = 0;
    QColor label_color;
    QString needle_image;
    QSizeF needle_size;
    double needle_foot = 0;
    double value_px = 1;
    QColor value_color;
    QPointF value_offset;
    QString name_text;
    double name_px = 1;
    QColor name_color;
    QPointF name_offset;
    double needle_x = 0, active_from = 0, active_to = 0;

private:
    uix::SpanFeed* needle_feed_;
    uix::SpanFeed* active_feed_;

signals:
    void styleChanged();
    // What the cursor moves, apart: a sample re-runs only what reads the part that changed.
    void needle_xChanged();
    void activeChanged();
};

// The font file a style's label font names: a relative path inside the application's folder
// (resource_find), an absolute path only as a plain file within MAX_FONT_FILE_BYTES; empty for
// any other (then the name may still be a family).
QString linear_font_file(const QString& path);

class LinearGauge : public velmor::gauges::TileGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tiles READ tile_objects NOTIFY tilesChanged)
    // What a tile's look reads while the tile list is being replaced.
    Q_PROPERTY(velmor::gauges::LinearTile* spare_tile READ spare_tile CONSTANT)
    Q_PROPERTY(bool vertical READ vertical NOTIFY styleChanged)
    Q_PROPERTY(QString font_family READ font_family NOTIFY styleChanged)

public:
    explicit LinearGauge(QQuickItem* parent = nullptr);
    ~LinearGauge() override;

    // ---- host hooks ----
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;

    // ---- for the style editor ----
    Json stored_style() const override { return style_.to_stored_json(); }
    Json stored_legacy_style() const override { return legacy_mode_visual_settings().to_stored_json(); }
    void load_visual_settings(const Json& visual_settings) override;
    const LinearStyle& style() const { return style_; }
    void set_style(const LinearStyle& style);
    static LinearStyle legacy_mode_visual_settings() { return LinearStyle::legacy(); }
    void set_legacy_mode(bool on) override;
    // Turning the needle on takes the built-in picture, turning it off clears it.
    void set_show_needle(bool on);

    // ---- state ----
    const TileGrid& grid() const { return tiles_.grid(); }
    const std::vector<LinearTile*>& tile_list() const { return tiles_.tiles(); }
    QVariantList tile_objects() const { return tiles_.objects(); }
    LinearTile* spare_tile() const { return tiles_.spare(); }
    // Tile i, or the spare tile for an index that is no longer there.
    Q_INVOKABLE velmor::gauges::LinearTile* tile_at(int i) const { return tiles_.at_or_spare(i); }
    AnalogScale scale() const { return scale_; }
    void set_scale(double min, double max);
    int major_ticks_count() const { return ticks_count_; }
    bool vertical() const { return style_.vertical(); }
    QString font_family() const { return font_family_; }

    // What tiles show.
    std::string value_text_of(const LinearTile& tile) const;
    std::string name_text() const;
    Rgba active_color_of(const LinearTile& tile) const;
    Rgba needle_color_of() const;
    Rgba background_color_of() const;
    // The bar frame of every tile: length and thickness.
    QSizeF tile_bar_size(const LinearTile& tile) const;

signals:
    void tilesChanged();
    void styleChanged();

protected:
    void updatePolish() override;

private:
    void resolve_font();
    void sync_style(LinearTile& t, const std::vector<QRectF>& rects, size_t i);
    void sync_value(LinearTile& t);
    QString tinted_url(const QImage& image, const Rgba& color);

    LinearStyle style_;
    AnalogScale scale_{-3, 1, 0};
    int ticks_count_ = 0;
    TileSet<LinearTile> tiles_{this};
    QImage background_image_, mask_image_, needle_image_;
    QImage background_fit_, mask_fit_, needle_fit_;
    std::map<std::array<double, 5>, QString> tinted_urls_;  // (which picture, colour) -> data address
    QString font_family_ = QStringLiteral("Roboto");
    std::string font_name_;
};

}  // namespace velmor::gauges
