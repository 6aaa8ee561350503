/*
 * Turns channel results, cursor moves and style edits into the property values from which the look
 * draws each bar tile. The hooks and setters store state and mark dirty bits; updatePolish takes
 * those bits and does the layout work for all of them at once. Its order matters: pictures are
 * fitted first, then sync_style writes each tile's frame, colours and ticks, and sync_value
 * measures the needle and sweep against that frame. A plain cursor move skips to sync_value for
 * the moved tiles.
 */
#include "gauges/linear/linear_gauge.h"

#include "core/input_limits.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"
#include "gauges/framework/gauge_fonts.h"
#include "uix/fonts/fonts.h"
#include "uix/color/qt_color.h"
#include "uix/kit/sg_kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

using uix::decode_base64_image;
using uix::scaled_to_fit;
using uix::tinted;

namespace {

}  // namespace

LinearGauge::LinearGauge(QQuickItem* parent) : TileGauge(parent) {
    // set_style decodes a picture only when its text differs from the stored one, so a needle that
    // the default style already carries has to be decoded here.
    needle_image_ = decode_base64_image(style_.needle_encoded_image);
}

LinearGauge::~LinearGauge() = default;

// ---- host hooks ----

void LinearGauge::add_results(const std::vector<std::string>&, const GaugeResults& results) {
    bool changed = false;
    for (const auto& [channel, data] : results) {
        if (!shown(data)) continue;
        const GaugeOverrides o = take_channel(*data);
        set_precision(o.precision);
        // Precision and scale belong to the gauge, not to a tile: when several results arrive, the
        // last one shown sets them for all laps.
        scale_ = {o.minval, o.maxval, o.precision};
        if (legacy_mode_ && o.base_color) style_.sweep_line_properties.active = *o.base_color;
        changed = true;
        // Without a colour sequence the lap is drawn in white. A lap that finds no free tile is
        // only logged, and the loop goes on with the other results.
        if (!tiles_.fill(data, color_sequence() ? color_sequence()->get_color(data->source) : WHITE_RGBA))
            log_warning("LinearGauge: every tile is taken; lap {} is not shown", data->source.text());
    }
    if (changed) {
        emit styleChanged();
        mark(DirtyStyle | DirtyValues | DirtyTiles | DirtyImages);
    }
}

void LinearGauge::update_data_index(const SourceRef& lap, long long index) {
    refresh_alert_color(DirtyStyle | DirtyValues);
    // With DirtyMoved alone the next polish updates just the values of the moved tiles and leaves
    // ticks, labels and pictures untouched.
    if (tiles_.show_index(lap, index)) mark(DirtyMoved);
}

void LinearGauge::remove_channel(const std::string&, const SourceRef& lap) {
    // The last lap leaving gives a fresh empty tile.
    if (!tiles_.remove(lap, TileSet<LinearTile>::LastTile::Replaced)) return;
    // The look lets go of a removed tile now, before the tile is deleted.
    emit tilesChanged();
    // The tiles that stay need new frames from the grid, and their colour may change too: once a
    // single tile is left, active_color_of gives the style's colour instead of the lap's.
    mark(DirtyStyle | DirtyValues | DirtyTiles);
}

// ---- style ----

void LinearGauge::load_visual_settings(const Json& visual_settings) {
    TileGauge::load_visual_settings(visual_settings);
    set_style(LinearStyle::from_stored_json(visual_settings));
}

void LinearGauge::set_style(const LinearStyle& style) {
    // The comparisons must come before style_ is overwritten; after that every picture would count
    // as unchanged and the old one would stay on screen. They also spare a mere colour edit the
    // decoding.
    const bool images = style.background_encoded_image != style_.background_encoded_image ||
                        style.mask_encoded_image != style_.mask_encoded_image ||
                        style.needle_encoded_image != style_.needle_encoded_image;
    const bool fresh = style_.background_encoded_image != style.background_encoded_image;
    const bool mask = style_.mask_encoded_image != style.mask_encoded_image;
    const bool needle = style_.needle_encoded_image != style.needle_encoded_image;
    style_ = style;
    if (fresh) background_image_ = decode_base64_image(style_.background_encoded_image);
    if (mask) mask_image_ = decode_base64_image(style_.mask_encoded_image);
    if (needle) needle_image_ = decode_base64_image(style_.needle_encoded_image);
    emit styleChanged();
    // A new picture needs DirtyImages, as the fitted copies and the tinted addresses made from the
    // previous one are renewed only under that bit.
    mark(DirtyStyle | DirtyValues | (images ? DirtyImages : 0u));
}

void LinearGauge::set_legacy_mode(bool on) {
    TileGauge::set_legacy_mode(on);
    if (on) set_style(LinearStyle::legacy());
}

void LinearGauge::set_show_needle(bool on) {
    // The edit is made on a copy, because set_style finds a changed needle by comparing the new
    // style with the stored one.
    LinearStyle s = style_;
    s.show_needle = on;
    s.needle_encoded_image = on ? default_needle_base64() : std::string();
    set_style(s);
}

// These limits hold until add_results next takes a channel, which replaces the whole scale.
void LinearGauge::set_scale(double min, double max) {
    scale_.min = min;
    scale_.max = max;
    mark(DirtyStyle | DirtyValues);
}

// ---- what tiles show ----

std::string LinearGauge::value_text_of(const LinearTile& tile) const {
    if (!style_.show_central_value_label) return {};
    // A tile without samples says so, rather than showing a current value that no sample stands
    // behind.
    if (!tile.channel_values || tile.channel_values->values.empty()) return "No data";
    return value_formatter ? value_formatter(tile.current_channel_value) : format_fixed(tile.current_channel_value, precision());
}

std::string LinearGauge::name_text() const {
    // The name "Speed" with the unit "km/h" gives "Speed (km/h)"; a multiplier above 1 follows on
    // a line of its own.
    if (!style_.show_central_channel_name) return {};
    std::string text = channel_name_;
    if (style_.show_central_channel_unit && !channel_unit_.empty()) text += " (" + channel_unit_ + ")";
    if (style_.channel_value_multiplier > 1) text += "\nx" + analog_label_text(style_.channel_value_multiplier, 1, 0);
    return text;
}

Rgba LinearGauge::active_color_of(const LinearTile& tile) const {
    // An alert on the sweep wins over both other colours. Otherwise a lone tile takes the style's
    // colour, while two or more take their lap colours so that the laps can be told apart.
    if (style_.channel_alert_element == "sweep" && alert_color()) return *alert_color();
    return tiles_.size() <= 1 ? style_.sweep_line_properties.active : tile.lap_color;
}

Rgba LinearGauge::needle_color_of() const {
    if (style_.channel_alert_element == "needle" && alert_color()) return *alert_color();
    return style_.needle_color;
}

Rgba LinearGauge::background_color_of() const {
    if (style_.channel_alert_element == "background" && alert_color()) return *alert_color();
    return style_.background_color;
}

QSizeF LinearGauge::tile_bar_size(const LinearTile& tile) const { return tile.rect.size(); }

QString LinearGauge::tinted_url(const QImage& image, const Rgba& color) {
    if (image.isNull()) return {};
    // The picture is recognised by the address of its member, not by its content: 0 is the
    // background, 1 the mask and anything else the needle. So only the three fitted members may be
    // passed in, and the cache has to be cleared whenever they are refilled, as updatePolish does.
    const double which = &image == &background_fit_ ? 0 : &image == &mask_fit_ ? 1 : 2;
    const std::array<double, 5> key{which, color[0], color[1], color[2], color[3]};
    if (const auto it = tinted_urls_.find(key); it != tinted_urls_.end()) return it->second;
    const QString url = png_data_url(tinted(image, color));
    tinted_urls_.emplace(key, url);
    return url;
}

QString linear_font_file(const QString& path) {
    if (path.isEmpty()) return {};
    // A relative path (the shipped fonts) is looked up in the application's folder only, never
    // in the working folder.
    if (QDir::isRelativePath(path)) return resource_find(path);
    // An absolute path is a font file the user chose on this device: a plain file of a font's
    // size, never a device or a pipe that would hold the reader.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MAX_FONT_FILE_BYTES) return {};
    return info.canonicalFilePath();
}

void LinearGauge::resolve_font() {
    // Style work runs often while the font seldom changes, so a name equal to the last one handled
    // ends here.
    if (style_.label_markers_font_name == font_name_) return;
    font_name_ = style_.label_markers_font_name;
    // A font the style carries: stored and added once per digest.
    if (const auto data = style_inline_font_data(font_name_)) {
        // Roboto is set first, so an exception below leaves a usable family.
        font_family_ = QStringLiteral("Roboto");
        if (!settings()) return;
        try {
            // fromRawData wraps the text without copying it; data outlives the call, and
            // fromBase64 returns bytes of its own.
            const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromRawData(data->data(), qsizetype(data->size())));
            font_family_ = stored_font_family(*settings(), font_digest(bytes), *data);
        } catch (const std::exception& e) {
            log_error("LinearGauge: Error setting stored font: {}", e.what());
        }
        return;
    }
    // The map is shared by all linear gauges. The Roboto fallback is stored as well, so a font
    // that was not found is looked up and logged once a run, not once per gauge.
    static std::map<std::string, QString> families;  // font file -> family, loaded once a run
    if (const auto it = families.find(font_name_); it != families.end()) {
        font_family_ = it->second;
        return;
    }
    QString family = QStringLiteral("Roboto");
    const QString path = QString::fromStdString(font_name_);
    const QString file = linear_font_file(path);
    // A font file that loads gives its first family, and one that cannot be loaded leaves Roboto.
    // With no file found, "Serif" has neither a slash nor the .ttf ending and is taken as a family
    // name, while "fonts/a.ttf" falls back to Roboto.
    if (!file.isEmpty()) {
        const int id = uix::add_application_font(file);
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty()) family = names.front();
    } else if (!path.contains('/') && !path.endsWith(QStringLiteral(".ttf")) && !path.isEmpty()) {
        family = path;  // a font by name
    } else {
        log_info("LinearGauge: font {} not found; the regular font is used", log_payload(font_name_));
    }
    families[font_name_] = family;
    font_family_ = family;
}

// ---- frame work ----

void LinearGauge::sync_style(LinearTile& t, const std::vector<QRectF>& rects, size_t i) {
    // A tile beyond the grid's frames gets an empty one, so its sizes come out as zero or at the
    // minimum of 1 set below.
    t.rect = i < rects.size() ? rects[i] : QRectF();
    const double w = t.rect.width(), h = t.rect.height(), d = std::min(w, h);
    const LinearTicks ticks = linear_ticks(style_, scale_, w);
    ticks_count_ = ticks.count;
    t.background_color = uix::to_qcolor(background_color_of());
    t.background_image = tinted_url(background_fit_, background_color_of());

    const LinearSweep sweep = linear_sweep(style_, scale_, t.current_channel_value, w, h);
    t.sweep_shown = sweep.shown;
    // The sweep's centre is measured up from the bottom, while y grows downwards. With h 100,
    // centre 30 and thickness 10 the top is 65, and the band from 65 to 75 has its middle 30 above
    // the bottom.
    t.sweep_y = h - sweep.centre - sweep.thickness / 2;
    t.sweep_thickness = sweep.thickness;
    t.sweep_glow = style_.sweep_line_properties.glow;
    t.track_color = uix::to_qcolor(style_.sweep_line_properties.track);
    const Rgba active = active_color_of(t);
    t.active_color = uix::to_qcolor(active);
    t.mask_track = tinted_url(mask_fit_, style_.sweep_line_properties.track);
    t.mask_active = tinted_url(mask_fit_, active);

    // Ticks and labels as whole entries, so the look draws each from its own entry.
    const double tw = std::max(1.0, ticks.major_thickness), mw = std::max(1.0, ticks.minor_thickness);
    // The x of a box holds the tick's thickness again, not a place; tick_entries takes half of it
    // to centre a tick on its position, so thickness 4 at position 50 spans 48 to 52. With h 100,
    // offset 0.1 and length 0.2 the tick runs from y 70 to 90.
    t.major_box = QRectF(tw, h - h * (style_.major_ticks_offset_pct + style_.major_ticks_length_pct), tw,
                         h * style_.major_ticks_length_pct);
    t.minor_box = QRectF(mw, h - h * (style_.minor_ticks_offset_pct + style_.minor_ticks_length_pct), mw,
                         h * style_.minor_ticks_length_pct);
    t.major_color = uix::to_qcolor(style_.major_ticks_color);
    t.minor_color = uix::to_qcolor(style_.minor_ticks_color);
    const auto tick_entries = [](const std::vector<double>& at, const QRectF& box, const QColor& color) {
        QVariantList out;
        for (double p : at)
            out << QVariantMap{{"x", p - box.x() / 2}, {"y", box.y()}, {"w", box.width()}, {"h", box.height()}, {"color", color}};
        return out;
    };
    const QVariantList majors = style_.show_major_ticks ? tick_entries(ticks.majors, t.major_box, t.major_color) : QVariantList();
    const QVariantList minors = style_.show_minor_ticks && ticks.majors.size() >= 2
                                    ? tick_entries(ticks.minors, t.minor_box, t.minor_color)
                                    : QVariantList();
    t.label_px = std::max(1.0, h * style_.label_markers_font_size_pct);
    t.label_lift = d * style_.label_markers_offset_pct;
    t.label_color = uix::to_qcolor(style_.label_markers_color);
    QVariantList labels;
    if (style_.show_label_markers)
        for (const LinearLabel& l : ticks.labels)
            labels << QVariantMap{{"text", QString::fromStdString(l.text)}, {"pos", l.pos},     {"px", t.label_px},
                                  {"color", t.label_color},                {"lift", t.label_lift}, {"h", h},
                                  {"turned", style_.vertical()},           {"font", font_family_}};
    // A list replaced only when it differs: the look rebuilds its items for a new list.
    if (majors != t.majors) t.majors = majors;
    if (minors != t.minors) t.minors = minors;
    if (labels != t.labels) t.labels = labels;

    t.needle_image = style_.show_needle ? tinted_url(needle_fit_, needle_color_of()) : QString();
    // Both sides of the needle are shares of the bar's height, so a longer bar does not stretch
    // it.
    t.needle_size = QSizeF(h * style_.needle_size_pct[0], h * style_.needle_size_pct[1]);
    t.needle_foot = h - h * style_.needle_offset_pct;

    // In the central marker arrays index 0 is the value text and index 1 the channel name. Font
    // sizes follow the shorter side of the tile.
    t.value_px = std::max(1.0, d * style_.central_markers_font_size_pct[0]);
    t.value_color = uix::to_qcolor(style_.central_markers_color[0]);
    t.value_offset = {style_.central_markers_offsets_pct[0][0], style_.central_markers_offsets_pct[0][1]};
    t.name_text = QString::fromStdString(name_text());
    t.name_px = std::max(1.0, d * style_.central_markers_font_size_pct[1]);
    t.name_color = uix::to_qcolor(style_.central_markers_color[1]);
    t.name_offset = {style_.central_markers_offsets_pct[1][0], style_.central_markers_offsets_pct[1][1]};
    // The style properties share this one signal, so it is sent after the last field is written
    // and the look reads a complete set.
    emit t.styleChanged();
}

void LinearGauge::sync_value(LinearTile& t) {
    const double w = t.rect.width(), h = t.rect.height();
    std::string text = value_text_of(t);
    // The fraction is scaled by the frame that sync_style wrote: 0.25 on a bar 400 wide puts the
    // needle at 100.
    const double x = linear_value_fraction(style_, scale_, t.current_channel_value) * w;
    const LinearSweep sweep = linear_sweep(style_, scale_, t.current_channel_value, w, h);
    t.set_value_text(std::move(text));
    // The exact comparison is enough here: it only keeps an unchanged position from running the
    // look's bindings again.
    if (x != t.needle_x) {
        t.needle_x = x;
        emit t.needle_xChanged();
    }
    if (sweep.from != t.active_from || sweep.to != t.active_to) {
        t.active_from = sweep.from;
        t.active_to = sweep.to;
        emit t.activeChanged();
    }
    // The look's moving parts follow only while drawn; a style that shows them runs this again.
    if (!t.needle_image.isEmpty()) t.needle_feed()->set(t.needle_x, 0);
    // The feed takes a start and a length, so a sweep from 100 to 250 is passed as 100 and 150.
    if (t.sweep_shown) t.active_feed()->set(t.active_from, t.active_to - t.active_from);
}

void LinearGauge::updatePolish() {
    // The dirty bits and the moved tiles are both taken up front, even when a full update makes
    // the moves redundant; otherwise old moves would be handled again in a later frame.
    const unsigned dirty = take_dirty();
    const unsigned moved = tiles_.take_moved();
    QSizeF size = layout_size();
    // Tiles are laid out in a horizontal frame, so a vertical gauge of 100 by 400 is worked out as
    // 400 by 100.
    if (style_.vertical()) size.transpose();
    if (dirty & DirtyImages) {
        // The cache key does not see a picture's content, so addresses made from the previous
        // pictures must go before the new ones are tinted.
        tinted_urls_.clear();
        background_fit_ = scaled_to_fit(background_image_, size);
        mask_fit_ = scaled_to_fit(mask_image_, size);
        needle_fit_ = scaled_to_fit(needle_image_, size);
    }
    // New pictures also need the style pass, since sync_style is what hands their tinted addresses
    // to the tiles.
    if (dirty & (DirtyStyle | DirtyTiles | DirtyImages)) {
        resolve_font();
        const std::vector<QRectF> rects = tiles_.grid().rects(size, style_.gauge_grouping_layout);
        for (size_t i = 0; i < tiles_.size(); ++i) sync_style(*tiles_.tiles()[i], rects, i);
        emit styleChanged();
    }
    // Any wider change updates the values of all tiles, as their frames or scale may differ.
    // Otherwise bit i of moved stands for tile i: a value of 5 updates tiles 0 and 2.
    if (dirty & (DirtyValues | DirtyStyle | DirtyTiles))
        for (LinearTile* t : tiles_.tiles()) sync_value(*t);
    else if (dirty & DirtyMoved)
        for (size_t i = 0; i < tiles_.size(); ++i)
            if (moved >> i & 1u) sync_value(*tiles_.tiles()[i]);
    // The list is announced last, so the look builds its items from tiles that already have their
    // frames and values.
    if (dirty & DirtyTiles) emit tilesChanged();
}

}  // namespace velmor::gauges
