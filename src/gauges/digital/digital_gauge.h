#pragma once
// The digital read-out: one channel's value at each lap's cursor, one rounded tile per lap in a
// small grid. A tile shows the value in its centre, the channel name and unit at its top or
// bottom edge, and an optional outline broken behind those texts. "Text Values" rules replace a
// formatted value by a text of the user's choosing. The look is a style dictionary ("Settings"
// -> "visual_settings") or, without one, the legacy style.
//
// The tiles are DigitalTile objects the look (DigitalGauge.qml) draws; a cursor move changes one
// tile's value text, style changes recompute every tile once in the next polish.

#include "gauges/digital/digital_style.h"
#include "gauges/tiles/tile_gauge.h"
#include "gauges/tiles/tile_grid.h"
#include "gauges/tiles/tile_set.h"
#include "gauges/tiles/value_tile.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>
#include <map>
#include <optional>

namespace velmor::gauges {

// Receives the text of a tile that could not be made (the crash-report service at start-up).
using GaugeIssueReporter = std::function<void(const std::string&)>;
GaugeIssueReporter& gauge_issue_reporter();

class DigitalTile : public velmor::gauges::ValueTile {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tiles are made by their gauge")
    Q_PROPERTY(QRectF rect MEMBER rect NOTIFY geometryChanged)
    Q_PROPERTY(QColor value_color MEMBER value_color NOTIFY value_colorChanged)
    Q_PROPERTY(double value_px MEMBER value_px NOTIFY styleChanged)
    Q_PROPERTY(QString top_text MEMBER top_text NOTIFY styleChanged)
    Q_PROPERTY(QString bottom_text MEMBER bottom_text NOTIFY styleChanged)
    Q_PROPERTY(QColor background_color MEMBER background_color NOTIFY styleChanged)
    Q_PROPERTY(QString background_image MEMBER background_image NOTIFY styleChanged)
    Q_PROPERTY(double radius MEMBER radius NOTIFY styleChanged)
    Q_PROPERTY(bool show_outline MEMBER show_outline NOTIFY styleChanged)
    Q_PROPERTY(QColor outline_color MEMBER outline_color NOTIFY styleChanged)
    Q_PROPERTY(double thickness MEMBER thickness NOTIFY styleChanged)

public:
    using ValueTile::ValueTile;

    // What the look draws, beside the value text.
    QRectF rect;
    QColor value_color;
    double value_px = 1;
    QString top_text, bottom_text;
    QColor background_color;
    QString background_image;
    double radius = 0;
    bool show_outline = false;
    QColor outline_color;
    double thickness = 1;

signals:
    void geometryChanged();
    // The value's colour apart from its text: a sample re-runs only what reads the one that changed.
    void value_colorChanged();
    void styleChanged();
};

class DigitalGauge : public velmor::gauges::TileGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tiles READ tile_objects NOTIFY tilesChanged)
    // What a tile's look reads while the tile list is being replaced.
    Q_PROPERTY(velmor::gauges::DigitalTile* spare_tile READ spare_tile CONSTANT)

public:
    explicit DigitalGauge(QQuickItem* parent = nullptr);
    ~DigitalGauge() override;

    // ---- host hooks ----
    // The style as the tile gauge takes it, then the "Text Values" rules.
    void on_gauge_config(const Json& config) override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;

    // ---- for the style editor ----
    Json stored_style() const override { return style_.to_stored_json(); }
    Json stored_legacy_style() const override { return legacy_mode_visual_settings().to_stored_json(); }
    void load_visual_settings(const Json& visual_settings) override;
    const DigitalStyle& style() const { return style_; }
    void set_style(const DigitalStyle& style);
    static DigitalStyle legacy_mode_visual_settings() { return DigitalStyle::legacy(); }
    void set_legacy_mode(bool on) override;

    // ---- state ----
    const TileGrid& grid() const { return tiles_.grid(); }
    const std::vector<DigitalTile*>& tile_list() const { return tiles_.tiles(); }
    QVariantList tile_objects() const { return tiles_.objects(); }
    DigitalTile* spare_tile() const { return tiles_.spare(); }
    // Tile i, or the spare tile for an index that is no longer there.
    Q_INVOKABLE velmor::gauges::DigitalTile* tile_at(int i) const { return tiles_.at_or_spare(i); }
    const std::map<std::string, std::string>& comparison_rules() const { return comparison_rules_; }
    static constexpr Rgba LEGACY_BACKGROUND_COLOR{0.12, 0.12, 0.12, 1};

    // A tile's texts and colours, from its lap and the gauge's style.
    std::string value_text_of(const DigitalTile& tile) const;
    Rgba value_color_of(const DigitalTile& tile) const;
    // The rich text at an edge ("top" or "bottom") for a tile of height h.
    std::string edge_text(const std::string& edge, double h) const;
    Rgba background_color_of() const;
    Rgba outline_color_of() const;

signals:
    void tilesChanged();

protected:
    void updatePolish() override;

private:
    void report_tile_issue(const SourceRef& lap, const std::string& error);

    DigitalStyle style_;
    std::map<std::string, std::string> comparison_rules_;
    TileSet<DigitalTile> tiles_{this};
    QImage background_image_;
    QString background_texture_;
};

}  // namespace velmor::gauges
