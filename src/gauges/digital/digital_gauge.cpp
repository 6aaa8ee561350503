/*
 * Turns configuration, lap results and cursor moves into the texts, colours and frames of digital
 * tiles. The hooks record state and mark what has gone stale; updatePolish takes the marks later
 * and does the work once for everything that has gathered. It goes from the background picture to
 * each tile's frame and style, then to the value texts, because the later steps use what the
 * earlier ones leave. The colour helpers are asked at that time and let an alert colour win over
 * legacy mode and the style.
 */
#include "gauges/digital/digital_gauge.h"

#include "core/log.h"
#include "uix/color/qt_color.h"
#include "uix/kit/sg_kit.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

using uix::decode_base64_image;
using uix::scaled_to_fit;
using uix::tinted;

namespace {

// Black or white, whichever reads on the background.
Rgba digital_contrast(const Rgba& background) {
    // The weights add up to 1, so with channels from 0 to 1 the threshold is the middle. Pure
    // green gives 0.7152 and gets black text, pure red 0.2126 and gets white. Alpha plays no part.
    const double luminance = 0.2126 * background[0] + 0.7152 * background[1] + 0.0722 * background[2];
    return luminance < 0.5 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
}

QString digital_span(const std::string& text, const Rgba& color, int px) {
    // Escaping makes a "<" or "&" in a channel name or unit show as typed. The three values go
    // into one arg() call, which does not scan inserted text again, so a "%1" inside a name stays
    // as it is.
    return QStringLiteral("<span style=\"color:%1; font-size:%2px\">%3</span>")
        .arg(uix::to_qcolor(color).name(QColor::HexArgb), QString::number(std::max(1, px)),
             QString::fromStdString(text).toHtmlEscaped());
}

// The picture for a tile of size: a large one shrunk to fit it; a small one (a gradient texture
// of a few pixels) spread over it here, smoothly, as the look would crop a picture of a pixel
// or less from the scene graph's shared texture and draw nothing of it.
QImage digital_background_fit(const QImage& image, QSizeF size) {
    // A picture that reaches the tile on either side is returned as fitted. Otherwise the original
    // is enlarged until it covers the tile: 4 by 8 on a tile of 200 by 100 becomes 200 by 400, and
    // what overruns is left to the look.
    const QImage fit = scaled_to_fit(image, size);
    if (fit.isNull() || fit.width() >= size.width() || fit.height() >= size.height()) return fit;
    return image.scaled(size.toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

}  // namespace

GaugeIssueReporter& gauge_issue_reporter() {
    // Returned by reference, so a caller can put its own reporter here. While it is empty,
    // report_tile_issue only logs.
    static GaugeIssueReporter reporter;
    return reporter;
}

DigitalGauge::DigitalGauge(QQuickItem* parent) : TileGauge(parent) {}

DigitalGauge::~DigitalGauge() = default;

// ---- host hooks ----

void DigitalGauge::on_gauge_config(const Json& config) {
    TileGauge::on_gauge_config(config);
    // Cleared first, so a rule taken out of the configuration stops applying. Entries without a
    // string key and a string value are skipped.
    comparison_rules_.clear();
    const Json& rules = config_at(config, {"Text Values", "comparison_rules"});
    if (rules.is_array())
        for (const Json& r : rules) {
            if (!r.is_object()) continue;
            const auto k = r.find("key"), v = r.find("value");
            if (k == r.end() || v == r.end() || !k->is_string() || !v->is_string()) continue;
            comparison_rules_[k->get<std::string>()] = v->get<std::string>();  // a later rule wins
        }
    mark(DirtyStyle | DirtyValues);
}

void DigitalGauge::add_results(const std::vector<std::string>&, const GaugeResults& results) {
    bool changed = false;
    for (const auto& [channel, data] : results) {
        if (!shown(data)) continue;
        const GaugeOverrides o = take_channel(*data);
        // Written straight into style_, so a later set_style replaces it.
        if (legacy_mode_ && o.base_color) style_.outline_color = *o.base_color;
        changed = true;
        // A lap that finds no place is reported and the loop goes on with the others. Without a
        // colour sequence a lap is white.
        if (!tiles_.fill(data, color_sequence() ? color_sequence()->get_color(data->source) : WHITE_RGBA))
            report_tile_issue(data->source, "the grid holds " + std::to_string(TILE_GRID_MAX_TILES) + " tiles");
    }
    if (changed) mark(DirtyStyle | DirtyValues | DirtyTiles);
}

void DigitalGauge::report_tile_issue(const SourceRef& lap, const std::string& error) {
    std::string dict = "{";
    for (size_t i = 0; i < tiles_.grid().size(); ++i)
        if (tiles_.grid().lap_of(i)) dict += (dict.size() > 1 ? ", " : "") + tiles_.grid().lap_of(i)->text() + ": tile " + std::to_string(i);
    dict += "}";
    const std::string text = "DigitalGauge: DigitalGaugeElement issue, dict: " + dict +
                             ", widgets: " + std::to_string(tiles_.grid().size()) + " tiles" +
                             ", live: " + (context().livestream_mode ? "True" : "False") +
                             ", error: " + error + " (lap " + lap.text() + ")";
    // The text goes in as an argument because it holds braces, which would be read as format
    // fields if it were the format string itself.
    log_critical("{}", text);
    if (const auto& report = gauge_issue_reporter()) report(text);
}

void DigitalGauge::update_data_index(const SourceRef& lap, long long index) {
    // Images are among the flags because the background picture is tinted with the background
    // colour, which can be the alert colour.
    refresh_alert_color(DirtyStyle | DirtyValues | DirtyImages);
    if (tiles_.show_index(lap, index)) mark(DirtyMoved);
}

void DigitalGauge::remove_channel(const std::string&, const SourceRef& lap) {
    if (!tiles_.remove(lap, TileSet<DigitalTile>::LastTile::Emptied)) return;
    // The look lets go of a removed tile now, before the tile is deleted.
    emit tilesChanged();
    mark(DirtyStyle | DirtyValues | DirtyTiles);
}

// ---- style ----

void DigitalGauge::load_visual_settings(const Json& visual_settings) {
    TileGauge::load_visual_settings(visual_settings);
    set_style(DigitalStyle::from_stored_json(visual_settings));
}

void DigitalGauge::set_style(const DigitalStyle& style) {
    // Compared before style_ is overwritten. The picture is decoded only when its encoded text
    // differs, so other style edits skip that cost.
    const bool image_changed = style.background_encoded_image != style_.background_encoded_image;
    style_ = style;
    if (image_changed) {
        background_image_ = decode_base64_image(style_.background_encoded_image);
        mark(DirtyImages);
    }
    mark(DirtyStyle | DirtyValues);
}

void DigitalGauge::set_legacy_mode(bool on) {
    TileGauge::set_legacy_mode(on);
    if (on) set_style(DigitalStyle::legacy());
}

// ---- what a tile shows ----

std::string DigitalGauge::value_text_of(const DigitalTile& tile) const {
    // Returns before the rules are looked at, so no rule can replace "No data".
    if (!value_formatter || !tile.channel_values || tile.channel_values->values.empty()) return "No data";
    std::string text = value_formatter(tile.current_channel_value);
    // Rules match the formatted text and not the number: if the formatter writes "1.0", a rule for
    // "1" does not apply.
    if (const auto it = comparison_rules_.find(text); it != comparison_rules_.end()) text = it->second;
    return text;
}

Rgba DigitalGauge::value_color_of(const DigitalTile& tile) const {
    if (style_.channel_alert_element == "channel_value" && alert_color()) return *alert_color();
    // A lone tile takes the label colour, or in legacy mode black or white against its background.
    // With several tiles each takes its lap's colour, which tells them apart.
    if (tiles_.size() <= 1) return legacy_mode_ ? digital_contrast(background_color_of()) : style_.channel_labels_colors[0];
    return tile.lap_color;
}

std::string DigitalGauge::edge_text(const std::string& edge, double h) const {
    std::string out;
    // Name and unit are placed independently. With "Speed" and "km/h" on the same edge the text
    // reads "Speed / km/h", the separator in the unit's colour and size; a unit alone gets no
    // separator. A tile 80 high with a size share of 0.25 gives 20 pixels.
    const bool name_here = style_.channel_name_position == edge && style_.show_channel_name && !channel_name_.empty();
    if (name_here)
        out += digital_span(channel_name_, style_.channel_labels_colors[1], int(h * style_.channel_labels_font_size_pct[1]))
                   .toStdString();
    if (style_.channel_unit_position == edge && style_.show_channel_unit && !channel_unit_.empty())
        out += digital_span((name_here ? " / " : "") + channel_unit_, style_.channel_labels_colors[2],
                            int(h * style_.channel_labels_font_size_pct[2]))
                   .toStdString();
    return out;
}

Rgba DigitalGauge::background_color_of() const {
    if (style_.channel_alert_element == "background" && alert_color()) return *alert_color();
    return legacy_mode_ ? LEGACY_BACKGROUND_COLOR : style_.background_color;
}

Rgba DigitalGauge::outline_color_of() const {
    if (style_.channel_alert_element == "outline" && alert_color()) return *alert_color();
    return style_.outline_color;
}

// ---- frame work ----

void DigitalGauge::updatePolish() {
    const unsigned dirty = take_dirty();
    // One bit for each tile index: a value of 5 means tiles 0 and 2. It is used only when no wider
    // mark has all the texts written anyway.
    const unsigned moved = tiles_.take_moved();
    const QSizeF size = layout_size();
    if (dirty & DirtyImages) {
        // Built ahead of the tile loop, which hands this one picture to every tile. It is fitted
        // to the whole layout size, not to a single tile. Without an image the empty string takes
        // an earlier picture away.
        background_texture_ = background_image_.isNull()
                                  ? QString()
                                  : png_data_url(tinted(digital_background_fit(background_image_, size), background_color_of()));
    }
    if (dirty & (DirtyStyle | DirtyTiles | DirtyImages)) {
        const std::vector<QRectF> rects = tiles_.grid().rects(size, style_.gauge_grouping_layout);
        for (size_t i = 0; i < tiles_.size(); ++i) {
            DigitalTile& t = *tiles_.tiles()[i];
            // A tile beyond the rectangles the grid returns gets an empty one.
            const QRectF r = i < rects.size() ? rects[i] : QRectF();
            if (r != t.rect) {
                t.rect = r;
                emit t.geometryChanged();
            }
            const double h = r.height(), d = std::min(r.width(), r.height());
            // On a tile of 200 by 90, d is 90: an outline share of 0.1 gives 3 pixels and a corner
            // share of 0.2 a radius of 9. The radius stays between the outline's thickness and
            // half the shorter side.
            t.thickness = std::max(1.0, d * style_.outline_thickness_pct / 3);
            t.radius = std::max(t.thickness, std::min(d / 2, d * style_.corner_radius_pct / 2));
            // The floor of 1 matters for an empty rectangle, where the height is 0 and a font
            // cannot have that pixel size.
            t.value_px = std::max(1, int(h * style_.channel_labels_font_size_pct[0]));
            t.top_text = QString::fromStdString(edge_text("top", h));
            t.bottom_text = QString::fromStdString(edge_text("bottom", h));
            t.background_color = uix::to_qcolor(background_color_of());
            t.background_image = background_texture_;
            t.show_outline = style_.show_outline;
            t.outline_color = uix::to_qcolor(outline_color_of());
            emit t.styleChanged();
        }
    }
    // Style and tile changes count here too, since the value colour depends on the style and on
    // how many tiles there are.
    if (dirty & (DirtyValues | DirtyStyle | DirtyTiles)) {
        for (DigitalTile* t : tiles_.tiles()) {
            const QColor color = uix::to_qcolor(value_color_of(*t));
            t->set_value_text(value_text_of(*t));
            if (color != t->value_color) {
                t->value_color = color;
                emit t->value_colorChanged();
            }
        }
    } else if (dirty & DirtyMoved) {
        // A cursor move changes the moved tiles' texts only (a colour does not follow the value).
        for (size_t i = 0; i < tiles_.size(); ++i)
            if (moved >> i & 1u) tiles_.tiles()[i]->set_value_text(value_text_of(*tiles_.tiles()[i]));
    }
    // Sent last, so whoever reads the list on this signal finds frames, styles and texts already
    // filled in.
    if (dirty & DirtyTiles) emit tilesChanged();
}

}  // namespace velmor::gauges
