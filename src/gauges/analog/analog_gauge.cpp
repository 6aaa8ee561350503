/*
 * Draws a dial with a needle and a sweep arc per lap and feeds the value texts. Setters change the
 * laps, style or scale and call mark(), which gathers dirty bits and asks for a polish.
 * updatePolish() works out layout, needle angles, texts and pictures in that order, since angles
 * need the ticks and pictures the needle's box, and leaves the dial's remaining work in
 * sync_dirty_. updatePaintNode() refills the dial's nodes from it, while AnalogNeedleLayer, an
 * item above the dial, draws the needles under flags of its own.
 */
#include "gauges/analog/analog_gauge.h"

#include <QFont>
#include <QFontMetricsF>

#include "core/clock.h"
#include "core/log.h"
#include "core/system_settings.h"
#include "gauges/framework/gauge_fonts.h"
#include "uix/color/qt_color.h"
#include "uix/kit/sg_kit.h"
#include "uix/kit/sweep_node.h"
#include "uix/kit/tinted_texture_node.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace velmor::gauges {

using uix::build_arc;
using uix::build_radial_bars;
using uix::build_sector;
using uix::build_textured_sector;
using uix::clear_geometry;
using uix::decode_base64_image;
using uix::glow_line_profile;
using uix::LineProfile;
using uix::make_colored_node;
using uix::scaled_to_fit;
using uix::soft_line_profile;
using uix::tinted;

namespace {

// Stands in for a smaller width or height in the layout, so an item still at size 0 is laid out as
// a 50 by 50 dial.
constexpr double ANALOG_MIN_SIZE = 50;
// The several laps' values are drawn no smaller than this (item units), where the dial is crowded.
constexpr double ANALOG_LEAST_VALUE_PX = 10;
// The sweep arcs' ends follow the needles at most this often (seconds).
constexpr double ANALOG_SWEEP_INTERVAL = 1.0 / 30;
// Pictures are rebuilt this long after the last size change (seconds).
constexpr double ANALOG_RESIZE_DELAY = 0.5;
// Width of the soft edge given to the line profiles of tracks and plain sweeps; it does not grow
// with the dial.
constexpr double ANALOG_SOFT_EDGE_DP = 2.5;


// The dial's nodes, made once and refilled.
class AnalogDialNode : public QSGNode {
public:
    // The order of the children is the order of drawing: background, minor ticks, major ticks,
    // then each lap's track with its sweep on top, later laps over earlier ones.
    AnalogDialNode() {
        background = make_colored_node();
        appendChildNode(background);
        background_image = new QSGGeometryNode;
        auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        g->setDrawingMode(QSGGeometry::DrawTriangles);
        background_image->setGeometry(g);
        // Only the geometry is handed to the node. The material is a member of this class, so the
        // node must not be told to delete it.
        background_image->setFlag(QSGNode::OwnsGeometry);
        background_image->setMaterial(&background_material);
        appendChildNode(background_image);
        minor = make_colored_node();
        appendChildNode(minor);
        major = make_colored_node();
        appendChildNode(major);
        for (size_t i = 0; i < track.size(); ++i) {
            track[i] = make_colored_node();
            appendChildNode(track[i]);
            active[i] = new uix::SweepNode;
            appendChildNode(active[i]);
        }
    }
    // A QSGTextureMaterial does not own its texture, so the texture is deleted here; the child
    // nodes go with their parent.
    ~AnalogDialNode() override { delete background_texture; }

    QSGGeometryNode* background;
    QSGGeometryNode* background_image;
    QSGTextureMaterial background_material;
    QSGTexture* background_texture = nullptr;
    QSGGeometryNode* minor;
    QSGGeometryNode* major;
    std::array<QSGGeometryNode*, MAX_LAPS_COUNT> track{};
    // The sweeps: each the arc to the dial's end, drawn to its lap's value by the shader.
    std::array<uix::SweepNode*, MAX_LAPS_COUNT> active{};
    // The active arcs' radius and profile, worked out with the style and laps, not per value.
    std::array<double, MAX_LAPS_COUNT> active_radius{};
    std::array<LineProfile, MAX_LAPS_COUNT> active_profile{};
    // False in a new node, which makes the first paint fill the radii and profiles whatever the
    // dirty bits say.
    bool active_shape_known = false;
};

}  // namespace

// The needles, above the gauge's texts: one turning node per lap over its tinted picture. The
// layer hosts the look's value texts too, drawn below the needles.
class AnalogNeedleLayer : public uix::GlyphHost {
public:
    explicit AnalogNeedleLayer(AnalogGauge* gauge) : uix::GlyphHost(gauge), gauge_(gauge) { setZ(1000); }

    // A needle turned, or their pictures, laps or style changed: drawn at the next sync (which
    // otherwise redraws only the texts).
    void needles_changed() {
        needles_dirty_ = true;
        update();
    }

protected:
    // A needle is its picture turned in the shader: a new angle is a uniform, so the renderer
    // keeps its batches (a turned transform node in a blended batch makes it look over every
    // blended batch of the window and batch them again).
    struct NeedleNode : QSGNode {
        // Null where a lap has no needle on show.
        std::array<uix::TintedTextureNode*, MAX_LAPS_COUNT> needle{};
        // The turn each needle holds: its angle and centre.
        std::array<double, MAX_LAPS_COUNT> angle{};
        std::array<QPointF, MAX_LAPS_COUNT> centre{};
    };

    // Brings the needle nodes in line with the gauge's laps: removes those no longer wanted,
    // creates missing ones, and touches a picture or a turn only where it changed.
    QSGNode* paint_above(QSGNode* old) override {
        auto* root = static_cast<NeedleNode*>(old);
        // A fresh scene graph (no nodes yet) draws them whatever changed.
        if (!needles_dirty_ && root) return root;
        needles_dirty_ = false;
        AnalogGauge& g = *gauge_;
        const bool shown = g.style_.show_needle;
        // Hidden needles count as no laps, so the loop below removes the nodes that are there.
        const size_t laps = shown ? std::min<size_t>(g.laps_.size(), MAX_LAPS_COUNT) : 0;
        // Set by updatePolish() along with new pictures and taken once here. It is kept apart from
        // sync_dirty_ because the dial's own paint clears that, and the needles must not lose
        // their news to it.
        const bool textures = g.needle_textures_dirty_;
        g.needle_textures_dirty_ = false;
        // With nothing drawn so far and nothing to draw, no root is made; a root that exists is
        // kept even when it ends up empty.
        if (!root && laps == 0) return nullptr;
        if (!root) root = new NeedleNode;
        for (size_t i = 0; i < MAX_LAPS_COUNT; ++i) {
            const bool wanted = i < laps && i < g.needle_texture_images_.size() && !g.needle_texture_images_[i].isNull();
            uix::TintedTextureNode*& n = root->needle[i];
            if (!wanted) {
                if (n) {
                    root->removeChildNode(n);
                    delete n;
                    // Back to null, so a lap that returns later counts as fresh and is given its
                    // picture and turn again.
                    n = nullptr;
                }
                continue;
            }
            const bool fresh = !n;
            if (fresh) {
                n = new uix::TintedTextureNode(true);
                n->setFlag(QSGNode::OwnedByParent);
                root->appendChildNode(n);
            }
            // The picture is handed over when it was rebuilt or the node has none yet, not each
            // time a needle turns.
            if (textures || !n->has_texture()) n->set_image(window(), g.needle_texture_images_[i], false);
            n->set_rect(g.needle_rect_);
            // The turn about the dial's centre (a lap whose needle stayed keeps it).
            const double angle = g.laps_[i].angle;
            const QPointF c = g.frame_.centre;
            // x and y are compared one by one because QPointF's own == is approximate and could
            // swallow a small move. A fresh node is not skipped, even when its angle equals the 0
            // the arrays start with.
            if (!fresh && angle == root->angle[i] && c.x() == root->centre[i].x() && c.y() == root->centre[i].y()) continue;
            root->angle[i] = angle;
            root->centre[i] = c;
            n->set_turn(angle, c);
        }
        return root;
    }

private:
    AnalogGauge* gauge_;
    bool needles_dirty_ = true;
};

// The values derived from the style are filled here by hand: set_style() would find the default
// needle picture equal to the one already held and decode nothing.
AnalogGauge::AnalogGauge(QQuickItem* parent) : BaseGauge(parent) {
    central_feed_ = new uix::GlyphFeed(this);
    for (auto& f : lap_feeds_) f = new uix::GlyphFeed(this);
    needles_ = new AnalogNeedleLayer(this);
    sweep_clock_.start();
    sweep_timer_.setSingleShot(true);
    // The timer sets no dirty bit; updatePolish() sees from sweep_behind_ that the arcs still have
    // to catch up.
    connect(&sweep_timer_, &QTimer::timeout, this, [this] { polish(); });
    style_ = AnalogStyle{};
    alert_on_ = style_.channel_alert_element == "background" ? AlertOn::Background : AlertOn::Nothing;
    needle_image_ = decode_base64_image(style_.needle_encoded_image);
    mark(DirtyStyle | DirtyValues | DirtyTextures);
}

// The trigger's callback holds this gauge, so a wait still running is cancelled before the gauge
// goes.
AnalogGauge::~AnalogGauge() {
    if (resize_trigger_) resize_trigger_->cancel();
}

// Bits add up until the next polish, so several changes within a frame cost one updatePolish().
void AnalogGauge::mark(unsigned flags) {
    dirty_ |= flags;
    polish();
}

// ---- host hooks ----

void AnalogGauge::on_gauge_config(const Json& config) {
    const Json& vs = config_at(config, {"Settings", "visual_settings"});
    // A configuration without stored style values gets the legacy look, which is derived from the
    // scale and the number of laps.
    if (!vs.is_object() || vs.empty()) set_legacy_mode(true);
    else load_visual_settings(vs);
}

// Adds a lap per usable result, or refreshes the entry of a lap already shown. The dial has one
// channel name, unit and scale, and the last accepted result sets them.
void AnalogGauge::add_results(const std::vector<std::string>&, const GaugeResults& results) {
    std::optional<GaugeOverrides> last;
    for (const auto& [channel, data] : results) {
        if (!data) continue;
        // A live source may start without samples; a recorded one without samples has nothing to
        // show.
        if (data->values.empty() && !data->source.is_live()) continue;
        Lap* lap = find_lap(data->source);
        if (!lap && laps_.size() >= size_t(MAX_LAPS_COUNT)) {
            refuse_lap(data->source);
            // The loop goes on, since a later result may belong to a lap that is already on the
            // dial.
            continue;
        }
        channel_name_ = data->channel;
        channel_unit_ = data->units;
        const GaugeOverrides o = select_overrides(*data, "Channel");
        value_formatter = get_value_formatter(channel_name_, o.precision);
        if (!lap) {
            laps_.push_back({});
            lap = &laps_.back();
            lap->ref = data->source;
        }
        // Holds until update_data_index() brings a sample. text_known need not be cleared, because
        // the DirtyStyle marked below has all texts made again.
        lap->value = 0;
        lap->color = color_sequence() ? color_sequence()->get_color(data->source) : WHITE_RGBA;
        lap->name = data->source.lap + " : " + data->name;
        lap->data = data;
        last = o;
    }
    // Nothing was accepted, so scale, look and laps stay as they were.
    if (!last) return;
    set_precision(last->precision);
    // Ranges are not merged: results with 0 to 100 and then 50 to 200 leave the dial at 50 to 200.
    scale_.min = last->minval;
    scale_.max = last->maxval;
    scale_.precision = last->precision;
    // Has to follow both the new laps and the new scale, as the legacy style is made from them.
    if (legacy_mode_) apply_legacy();
    emit lapsChanged();
    mark(DirtyLaps | DirtyValues | DirtyTextures | DirtyStyle);
}

void AnalogGauge::update_data_index(const SourceRef& ref, long long index) {
    // Comes before the early returns, so an alert begins or ends even when the lap is unknown or
    // its value stays the same.
    refresh_alert_color();
    Lap* lap = find_lap(ref);
    if (!lap || !lap->data || lap->data->values.empty()) return;
    // An index outside the samples leaves the needle at its last value.
    if (index < 0 || size_t(index) >= lap->data->values.size()) return;
    const double v = lap->data->values[size_t(index)];
    if (v == lap->value) return;
    lap->value = v;
    // Lets refresh_value_texts() format this lap and pass over the others.
    lap->text_known = false;
    mark(DirtyValues);
}

void AnalogGauge::remove_channel(const std::string&, const SourceRef& ref) {
    const auto it = std::find_if(laps_.begin(), laps_.end(), [&](const Lap& l) { return l.ref == ref; });
    if (it == laps_.end()) return;
    laps_.erase(it);
    // The legacy style depends on how many laps are left, so it is asked for after the erase.
    if (legacy_mode_) apply_legacy();
    emit lapsChanged();
    mark(DirtyStyle | DirtyLaps | DirtyValues | DirtyTextures);
}

void AnalogGauge::destroy_gauge() {
    // After the base class has finished, both waits are stopped so that neither asks for another
    // polish of a gauge taken down.
    BaseGauge::destroy_gauge();
    sweep_timer_.stop();
    if (resize_trigger_) resize_trigger_->cancel();
}

// ---- style ----

void AnalogGauge::load_visual_settings(const Json& visual_settings) {
    // Must be off, or the next change of scale or laps would replace the stored style by the
    // legacy one.
    legacy_mode_ = false;
    set_style(AnalogStyle::from_stored_json(visual_settings));
}

void AnalogGauge::set_style(const AnalogStyle& style) {
    // The comparisons need the old style and so stand before the assignment. They spare decoding
    // the base64 pictures again when only a colour or an angle changed.
    const bool needle_changed = style.needle_encoded_image != style_.needle_encoded_image;
    const bool background_changed = style.background_encoded_image != style_.background_encoded_image;
    const bool font_changed = style.value_markers_encoded_font != style_.value_markers_encoded_font ||
                              style.assets_md5_hash != style_.assets_md5_hash;
    style_ = style;
    const std::string& on = style_.channel_alert_element;
    // A name other than these three means that an alert recolours nothing.
    alert_on_ = on == "needle" ? AlertOn::Needle : on == "sweep" ? AlertOn::Sweep
              : on == "background" ? AlertOn::Background : AlertOn::Nothing;
    if (needle_changed) needle_image_ = decode_base64_image(style_.needle_encoded_image);
    if (background_changed) background_image_ = decode_base64_image(style_.background_encoded_image);
    // Forgetting the digest makes resolve_font() look the font up again at the next layout.
    if (font_changed) font_digest_.clear();
    emit styleChanged();
    mark(DirtyStyle | DirtyValues | DirtyTextures);
}

AnalogStyle AnalogGauge::legacy_mode_visual_settings() const {
    return AnalogStyle::legacy(scale_.min, scale_.max, laps_count());
}

void AnalogGauge::set_legacy_mode(bool on) {
    legacy_mode_ = on;
    // Switching the mode off leaves the present style in place until another one is set.
    if (on) apply_legacy();
    emit styleChanged();
}

void AnalogGauge::apply_legacy() {
    const AnalogStyle legacy = legacy_mode_visual_settings();
    // Runs with every change of laps or scale, so an equal style is dropped here before it causes
    // signals and a redraw.
    if (!(legacy == style_)) set_style(legacy);
}

void AnalogGauge::refuse_lap(const SourceRef& ref) const {
    log_warning("AnalogGauge: Exceeded maximum number of needles. Lap {} is not shown", ref.text());
    if (style_.show_sweep_line_drawing)
        log_warning("AnalogGauge: Exceeded maximum number of circular sweep_lines. Lap {} is not shown", ref.text());
}

void AnalogGauge::set_scale(double min, double max) {
    scale_.min = min;
    scale_.max = max;
    if (legacy_mode_) apply_legacy();
    // The ticks and their labels are made from the scale, hence DirtyStyle and not just new
    // values.
    mark(DirtyStyle | DirtyValues);
}

void AnalogGauge::set_lap(const SourceRef& ref, double value, const std::string& name, const Rgba& color) {
    Lap* lap = find_lap(ref);
    if (!lap) {
        if (laps_.size() >= size_t(MAX_LAPS_COUNT)) {
            refuse_lap(ref);
            return;
        }
        laps_.push_back({});
        lap = &laps_.back();
        lap->ref = ref;
        // Needed for a new lap alone: the legacy style depends on the number of laps, not on their
        // values.
        if (legacy_mode_) apply_legacy();
    }
    lap->value = value;
    lap->text_known = false;
    lap->name = name;
    lap->color = color;
    emit lapsChanged();
    mark(DirtyStyle | DirtyLaps | DirtyValues | DirtyTextures);
}

AnalogGauge::Lap* AnalogGauge::find_lap(const SourceRef& ref) {
    // The host tells the laps in the order they were added, so the lap after the last one found
    // is usually the one asked for.
    const size_t n = laps_.size();
    for (size_t k = 0; k < n; ++k) {
        // Starts at the hint and wraps round: with three laps and hint 2 the order is 2, 0, 1. The
        // modulo also brings back a hint that points past the end after a lap was removed; with no
        // laps the loop does not run.
        const size_t i = (lap_hint_ + k) % n;
        if (same_lap_key(laps_[i].ref, ref)) {
            lap_hint_ = i + 1 == n ? 0 : i + 1;
            return &laps_[i];
        }
    }
    return nullptr;
}

// Without a dashboard state or an action for the channel the colour is empty, which ends an alert
// and brings the usual colours back.
void AnalogGauge::refresh_alert_color() {
    std::optional<Rgba> now;
    if (dashboard_state())
        if (const auto action = dashboard_state()->get_gauge_color(channel_name_)) now = action->color_rgba;
    if (now == alert_color_) return;
    alert_color_ = now;
    // Needles and a background picture carry their colour in the tinted image, so a new alert
    // colour needs new pictures and not just a repaint.
    mark(DirtyStyle | DirtyValues | DirtyTextures);
}

// An alert aimed at the needles wins, then the lap's colour, then the style's. Lap colours count
// from two laps on, where they tell the needles apart; a single needle keeps the style's colour.
Rgba AnalogGauge::needle_color(size_t i) const {
    if (alert_on_ == AlertOn::Needle && alert_color_) return *alert_color_;
    if (laps_.size() > 1 && i < laps_.size()) return laps_[i].color;
    return style_.needle_color;
}

// Same order of choice as needle_color(). The colour goes into the built arc, so a change of it
// has to mark the style to be seen.
Rgba AnalogGauge::sweep_color(size_t i) const {
    if (alert_on_ == AlertOn::Sweep && alert_color_) return *alert_color_;
    if (laps_.size() > 1 && i < laps_.size()) return laps_[i].color;
    return style_.sweep_line_properties.active;
}

// ---- the look's values ----

uix::GlyphHost* AnalogGauge::text_host() const { return needles_; }

QStringList AnalogGauge::value_texts() const {
    QStringList out;
    for (size_t i = 0; i < laps_.size() && i < lap_feeds_.size(); ++i) out << lap_feeds_[i]->text();
    return out;
}

// An index out of range, such as -1, gives null.
uix::GlyphFeed* AnalogGauge::lap_value_feed(int i) const {
    return i >= 0 && size_t(i) < lap_feeds_.size() ? lap_feeds_[size_t(i)] : nullptr;
}

QStringList AnalogGauge::lap_names() const {
    QStringList out;
    for (const Lap& l : laps_) out << QString::fromStdString(l.name);
    return out;
}

QVariantList AnalogGauge::lap_colors() const {
    QVariantList out;
    for (const Lap& l : laps_) out << uix::to_qcolor(l.color);
    return out;
}

// The shorter side after the floor: an item of 300 by 40 gets a diameter of 50.
double AnalogGauge::dial_diameter() const {
    return std::min(std::max(ANALOG_MIN_SIZE, width()), std::max(ANALOG_MIN_SIZE, height()));
}

QColor AnalogGauge::label_color() const { return uix::to_qcolor(style_.label_markers_color); }
// Entry 0 of the central markers' colours and offsets belongs to the value, entry 1 to the channel
// name.
QColor AnalogGauge::value_color() const { return uix::to_qcolor(style_.central_markers_color[0]); }
QColor AnalogGauge::name_color() const { return uix::to_qcolor(style_.central_markers_color[1]); }
QPointF AnalogGauge::value_offset() const {
    return {style_.central_markers_offsets_pct[0][0], style_.central_markers_offsets_pct[0][1]};
}
QPointF AnalogGauge::name_offset() const {
    return {style_.central_markers_offsets_pct[1][0], style_.central_markers_offsets_pct[1][1]};
}

QVariantMap AnalogGauge::lap_values_place(double w, double h, const QRectF& name_box, const QVariantList& labels) const {
    // The column's width follows the values' digits: asked again with every sample, the same
    // question gets the last answer.
    const QSizeF gauge(std::max(ANALOG_MIN_SIZE, width()), std::max(ANALOG_MIN_SIZE, height()));
    const std::tuple key{w, h, name_box, labels, gauge, int(laps_.size())};
    // Style and centre are not part of the key; rebuild_layout() drops the stored answer instead.
    if (column_place_ && column_place_->first == key) return column_place_->second;
    AnalogObstacles obstacles;
    const double d = dial_diameter();
    obstacles.rings = analog_rings(style_, int(laps_.size()), d);
    QFont font(font_family_);
    font.setPixelSize(std::max(1, int(label_px())));
    // At least 1, because QFont refuses a pixel size of 0.
    const QFontMetricsF metrics(font);
    for (const QVariant& v : labels) {
        const QVariantMap l = v.toMap();
        const QSizeF size(metrics.horizontalAdvance(l.value("text").toString()), metrics.height());
        // A label's x and y are its centre: one at (100, 40) that is 20 wide and 12 high blocks
        // the box from (90, 34) to (110, 46).
        obstacles.boxes.push_back(QRectF(l.value("x").toDouble() - size.width() / 2, l.value("y").toDouble() - size.height() / 2,
                                         size.width(), size.height()));
    }
    if (!name_box.isEmpty()) obstacles.boxes.push_back(name_box);
    // The values stay 10 px high at least, the lap names with them.
    const double least = std::min(1.0, ANALOG_LEAST_VALUE_PX / std::max(1.0, lap_value_px()));
    // The last argument is the smallest scale allowed: values of 20 px give 10 / 20 = 0.5, while
    // values of 8 px would give 1.25 and are held at 1.
    const AnalogColumnPlace p = analog_lap_column_place({w, h}, gauge, frame_.centre, d, value_offset(), obstacles, least);
    column_place_.emplace(key, QVariantMap{{"x", p.at.x()}, {"y", p.at.y()}, {"scale", p.scale}});
    return column_place_->second;
}

// With a value_px() of 40, two laps get 26 px each and three or more get 22.
double AnalogGauge::lap_value_px() const { return std::trunc(value_px() / (laps_.size() <= 2 ? 1.5 : 1.75)); }
// The same 40 gives names of 20 px for up to two laps and 16 px beyond.
double AnalogGauge::lap_name_px() const { return std::trunc(value_px() / (laps_.size() <= 2 ? 2.0 : 2.5)); }
double AnalogGauge::value_line_height() const {
    if (laps_.size() <= 1) return 0.8;
    return laps_.size() == 2 ? 0.55 : 0.4;
}

QString AnalogGauge::name_text() const {
    if (!style_.show_central_channel_name) return {};
    std::string text = channel_name_;
    if (style_.show_central_channel_unit && !channel_unit_.empty()) text += " (" + channel_unit_ + ")";
    return QString::fromStdString(text);
}

QString AnalogGauge::multiplier_text() const {
    // Written as "not above 1" so that a NaN multiplier shows nothing either.
    if (!style_.show_central_channel_name || !(style_.channel_value_multiplier > 1)) return {};
    return QStringLiteral("x") + QString::fromStdString(analog_label_text(style_.channel_value_multiplier, 1, 0));
}

// ---- frame work ----

void AnalogGauge::geometryChange(const QRectF& now, const QRectF& before) {
    BaseGauge::geometryChange(now, before);
    // A gauge that merely moved keeps its layout and pictures.
    if (now.size() == before.size()) return;
    if (needles_) needles_->setSize(now.size());
    // The layout follows every step of a resize at once, with the old pictures drawn into the new
    // boxes. New pictures wait for the trigger, and each further step restarts the wait.
    mark(DirtyStyle | DirtyValues);
    if (!resize_trigger_)
        resize_trigger_ = Clock::instance().create_trigger(this, ANALOG_RESIZE_DELAY, [this] { mark(DirtyTextures); });
    resize_trigger_->restart();
}

// Works out all that depends on size, style or scale but not on a lap's value: centre, ticks,
// labels, the needle's upright box and the font.
void AnalogGauge::rebuild_layout() {
    const double w = std::max(ANALOG_MIN_SIZE, width());
    const double h = std::max(ANALOG_MIN_SIZE, height());
    frame_.diameter = dial_diameter();
    frame_.centre = QPointF(w / 2, h / 2);
    ticks_ = analog_ticks(style_, scale_);
    const double d = frame_.diameter;
    QVariantList labels;
    if (style_.show_label_markers)
        for (const AnalogTickLabel& l : ticks_.labels) {
            const QPointF p = frame_.point(l.angle, -d * style_.label_markers_offset_pct);
            labels.append(QVariantMap{{"text", QString::fromStdString(l.text)}, {"x", p.x()}, {"y", p.y()}});
        }
    tick_labels_ = labels;
    // The stored column place was found among the old labels and style, so it no longer holds.
    column_place_.reset();
    // The needle stands upright on its foot, D/2 x offset above the centre.
    const double nw = d * style_.needle_size_pct[0], nh = d * style_.needle_size_pct[1];
    const double foot = frame_.centre.y() - d / 2 * style_.needle_offset_pct;
    // With a diameter of 200, an offset of 0.1 and a size of 0.05 by 0.4, the box is 10 wide and
    // reaches from 90 to 10 above the centre.
    QRectF box(frame_.centre.x() - nw / 2, foot - nh, nw, nh);
    if (!needle_image_.isNull() && nw > 0 && nh > 0) {
        // The picture keeps its aspect inside the box, its foot on the box's bottom edge.
        const QSizeF fitted = QSizeF(needle_image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        // A picture of 20 by 100 in a box of 10 by 80 is fitted to 10 by 50, and its foot stays
        // where the box's was.
        box = QRectF(frame_.centre.x() - fitted.width() / 2, foot - fitted.height(), fitted.width(), fitted.height());
    }
    needle_rect_ = box;
    resolve_font();
}

void AnalogGauge::resolve_font() {
    const Json& digest = style_.assets_md5_hash.is_object() ? style_.assets_md5_hash.value("font", Json("")) : Json("");
    const std::string md5 = digest.is_string() ? digest.get<std::string>() : std::string();
    // Digest, font data and settings are all needed to use a stored font; lacking one of them, the
    // texts fall back to Roboto.
    if (md5.empty() || style_.value_markers_encoded_font.empty() || !settings()) {
        font_family_ = QStringLiteral("Roboto");
        return;
    }
    if (md5 == font_digest_) return;
    // Noted before the attempt, so a font that fails is logged once and not tried again at each
    // layout.
    font_digest_ = md5;
    try {
        font_family_ = stored_font_family(*settings(), md5, style_.value_markers_encoded_font);
    } catch (const std::exception& e) {
        log_error("AnalogGauge: Error setting stored font: {}", e.what());
        font_family_ = QStringLiteral("Roboto");
    }
}

void AnalogGauge::rebuild_textures() {
    const QSizeF size(std::max(ANALOG_MIN_SIZE, width()), std::max(ANALOG_MIN_SIZE, height()));
    if (background_image_.isNull()) {
        // A null image tells updatePaintNode() to fill the sector with a plain colour.
        background_texture_image_ = QImage();
    } else {
        const Rgba tint = alert_on_ == AlertOn::Background && alert_color_ ? *alert_color_ : style_.background_color;
        background_texture_image_ = tinted(scaled_to_fit(background_image_, size), tint);
    }
    needle_texture_images_.clear();
    const QImage needle = scaled_to_fit(needle_image_, needle_rect_.size());
    // Laps of the same colour share one tinted picture: under a needle alert four needles need a
    // single tinting.
    std::map<std::array<double, 4>, QImage> by_color;
    for (size_t i = 0; i < laps_.size(); ++i) {
        const Rgba c = needle_color(i);
        auto it = by_color.find(c);
        if (it == by_color.end()) it = by_color.emplace(c, tinted(needle, c)).first;
        needle_texture_images_.push_back(it->second);
    }
}

void AnalogGauge::updatePolish() {
    const unsigned dirty = dirty_;
    // Cleared before the work, so a mark() made by a handler of the signals below is kept for the
    // next polish.
    dirty_ = 0;
    if (dirty & (DirtyStyle | DirtyLaps)) {
        // Goes first because the angles below read the new ticks and the pictures the new needle
        // box.
        rebuild_layout();
        emit styleChanged();
    }
    if (dirty & DirtyLaps) emit lapsChanged();
    bool turned = false;
    if (dirty & (DirtyValues | DirtyStyle)) {
        for (Lap& l : laps_) {
            const double a = analog_needle_angle(style_, ticks_, scale_, l.value);
            // Compared exactly, so the slightest move of a needle still gets drawn.
            if (a != l.angle) turned = true;
            l.angle = a;
        }
        refresh_value_texts(dirty & (DirtyStyle | DirtyLaps));
    }
    if (dirty & (DirtyTextures | DirtyLaps | DirtyStyle)) {
        // The pictures are held per lap by index, so a differing count forces a rebuild even
        // without DirtyTextures.
        if (dirty & DirtyTextures || needle_texture_images_.size() != laps_.size()) {
            rebuild_textures();
            sync_dirty_ |= DirtyTextures;
            needle_textures_dirty_ = true;
        }
    }
    // DirtyValues is held back here; the code below passes it on when the sweep arcs are due.
    sync_dirty_ |= dirty & (DirtyStyle | DirtyLaps);
    if (turned && style_.show_sweep_line_drawing) sweep_behind_ = true;
    if (sweep_behind_ || (dirty & DirtyStyle)) {
        // A moving sweep end is redrawn at most ANALOG_SWEEP_INTERVAL apart, and catches up with
        // the needles at the end of the wait; the needles turn at once.
        const double since = sweep_clock_.elapsed() / 1000.0;
        // A change of style does not wait, since the arcs have to match the new dial at once.
        if ((dirty & DirtyStyle) || since >= ANALOG_SWEEP_INTERVAL) {
            sync_dirty_ |= DirtyValues;
            sweep_behind_ = false;
            sweep_clock_.restart();
        } else if (!sweep_timer_.isActive()) {
            // Ten milliseconds after the last redraw, 23.3 are left and the timer gets 24;
            // rounding up keeps it from firing before the interval is over.
            sweep_timer_.start(int(std::ceil((ANALOG_SWEEP_INTERVAL - since) * 1000)));
        }
    }
    // Only what changed is drawn again: the dial when its nodes have work, the needles when one
    // turned or their pictures, laps or style changed (the value texts ask their host themselves).
    if (sync_dirty_) update();
    if (dirty & (DirtyStyle | DirtyLaps)) needles_->place_texts();
    // The timer's polish comes with no dirty bits, so it redraws the dial and leaves the needles
    // alone.
    if ((turned && style_.show_needle) || (dirty & ~unsigned(DirtyValues))) needles_->needles_changed();
}

void AnalogGauge::refresh_value_texts(bool all) {
    // Only a lap whose value changed is formatted, into a buffer; its text reaches the glyph
    // text only when it changed.
    const ValueFormatter& f = value_formatter;
    const size_t n = laps_.size();
    // After a change in the number of laps the stored texts may belong to other laps, so none of
    // them is trusted.
    const bool fresh = shown_texts_.size() != n;
    bool changed = fresh;
    shown_texts_.resize(n);
    char buf[FORMAT_FIXED_CAPACITY];
    for (size_t i = 0; i < n; ++i) {
        Lap& lap = laps_[i];
        if (!fresh && !all && lap.text_known) continue;
        lap.text_known = true;
        const size_t len = f ? f.write(lap.value, buf, sizeof buf) : format_fixed_to(buf, lap.value, precision());
        // A text longer than the buffer (only a formatter of its own makes one) is made as a string.
        const std::string longer = len > sizeof buf ? f(lap.value) : std::string();
        // A view into buf or into longer, so both have to live until the last use of it in this
        // round.
        const std::string_view text = len > sizeof buf ? std::string_view(longer) : std::string_view(buf, len);
        // With one decimal, 1.01 and 1.04 both read "1.0", and the glyphs are left untouched.
        if (!fresh && text == shown_texts_[i]) continue;
        shown_texts_[i].assign(text);
        if (i < lap_feeds_.size()) lap_feeds_[i]->set_utf8(text);
        changed = true;
    }
    // Feeds past the last lap are emptied, or the value of a removed lap would stay on the dial.
    if (changed)
        for (size_t i = n; i < lap_feeds_.size(); ++i) lap_feeds_[i]->set_text(QString());
    if (changed || !central_known_) {
        central_known_ = true;
        const std::string central = analog_central_text(shown_texts_, style_.show_central_value_label);
        if (central != shown_central_) {
            shown_central_ = central;
            central_feed_->set_utf8(central);
            emit central_textChanged();
        }
    }
    if (changed) emit value_textsChanged();
}

// Qt calls this while the GUI thread is blocked, so the gauge's members can be read directly.
QSGNode* AnalogGauge::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<AnalogDialNode*>(old);
    if (!root) {
        root = new AnalogDialNode;
        // New nodes are empty, so everything is built for them whatever was marked.
        sync_dirty_ |= DirtyStyle | DirtyValues | DirtyTextures;
    }
    const unsigned dirty = sync_dirty_;
    const double d = frame_.diameter;
    const double dp = 1.0;
    const size_t laps = std::min<size_t>(laps_.size(), MAX_LAPS_COUNT);
    const SweepLineProperties& sweep = style_.sweep_line_properties;

    if (dirty & (DirtyStyle | DirtyTextures)) {
        // The background reaches extra_angle beyond the scale at both ends.
        const double a0 = style_.angle_start - style_.extra_angle, a1 = style_.angle_end + style_.extra_angle;
        const Rgba fill = alert_on_ == AlertOn::Background && alert_color_ ? *alert_color_ : style_.background_color;
        if (!background_texture_image_.isNull()) {
            // One of the two background nodes is emptied whenever the other is filled, so picture
            // and plain sector are not drawn together.
            clear_geometry(root->background);
            if (dirty & DirtyTextures) {
                // The old texture is deleted and the material is given the new one in the same
                // step, so it is not left pointing at a deleted texture.
                delete root->background_texture;
                root->background_texture = window()->createTextureFromImage(background_texture_image_);
                root->background_material.setTexture(root->background_texture);
                root->background_material.setFiltering(QSGTexture::Linear);
                root->background_image->markDirty(QSGNode::DirtyMaterial);
            }
            build_textured_sector(root->background_image, frame_, a0, a1);
        } else {
            root->background_image->geometry()->allocate(0);
            root->background_image->markDirty(QSGNode::DirtyGeometry);
            build_sector(root->background, frame_, a0, a1, fill);
        }
        // Ticks: width from the arc length per tick.
        const int n = std::max(1, ticks_.count);
        // With a diameter of 200, a span of 270 degrees and 10 ticks the arc is 471.2, or 47.1 per
        // tick; a major width of 0.1 then gives bars 4.7 wide, passed on as a half width of 2.36.
        const double arc = 3.14159265359 * d * ticks_.span / 360;
        if (style_.show_major_ticks) {
            // Bars run inwards from r0: with a diameter of 200, an offset of 0.02 and a height of
            // 0.1 they reach from radius 96 to 76.
            const double r0 = d / 2 - d * style_.major_ticks_offset_pct;
            build_radial_bars(root->major, frame_, ticks_.major_angles, r0, r0 - d * style_.major_ticks_height_pct,
                              (arc / n * style_.major_ticks_width_pct) / 2, style_.major_ticks_color);
        } else {
            clear_geometry(root->major);
        }
        // The count must be at least 1 because the bar width is divided by it.
        if (style_.show_minor_ticks && style_.minor_ticks_count >= 1) {
            const double r0 = d / 2 - d * style_.minor_ticks_offset_pct;
            build_radial_bars(root->minor, frame_, ticks_.minor_angles, r0, r0 - d * style_.minor_ticks_height_pct,
                              ((arc / n) / style_.minor_ticks_count * style_.minor_ticks_width_pct) / 2,
                              style_.minor_ticks_color);
        } else {
            clear_geometry(root->minor);
        }
        for (size_t i = 0; i < MAX_LAPS_COUNT; ++i) {
            if (!style_.show_sweep_line_drawing || i >= laps) {
                // Slots beyond the laps are emptied, which removes the track of a lap that has
                // gone.
                clear_geometry(root->track[i]);
                continue;
            }
            const AnalogSweepArc a = analog_sweep_arc(sweep, int(i), int(laps), d, dp);
            build_arc(root->track[i], frame_, a.radius, style_.angle_start, style_.angle_end,
                      soft_line_profile(a.half_width, ANALOG_SOFT_EDGE_DP * dp), sweep.track);
        }
    }
    if ((dirty & (DirtyStyle | DirtyTextures | DirtyLaps)) || !root->active_shape_known) {
        for (size_t i = 0; i < MAX_LAPS_COUNT; ++i) {
            if (!style_.show_sweep_line_drawing || i >= laps) continue;
            const AnalogSweepArc a = analog_sweep_arc(sweep, int(i), int(laps), d, dp);
            root->active_radius[i] = a.radius;
            // The glow's reach grows with the dial, 15 at a diameter of 200, while the soft edge
            // keeps its width.
            root->active_profile[i] = sweep.glow ? glow_line_profile(a.half_width, 0.075 * d)
                                                 : soft_line_profile(a.half_width, ANALOG_SOFT_EDGE_DP * dp);
        }
        root->active_shape_known = true;
    }
    if (dirty & (DirtyStyle | DirtyValues | DirtyTextures)) {
        const bool reshaped = dirty & (DirtyStyle | DirtyTextures | DirtyLaps);
        for (size_t i = 0; i < MAX_LAPS_COUNT; ++i) {
            if (!style_.show_sweep_line_drawing || i >= laps) {
                root->active[i]->clear();
                continue;
            }
            // The arc is built again only when its shape or colour may have changed (a new alert
            // or lap colour marks the style or the laps); a new value is the shader's end.
            if (reshaped || root->active[i]->empty())
                root->active[i]->build(frame_, root->active_radius[i], style_.angle_start, style_.angle_end,
                                       root->active_profile[i], sweep_color(i));
            // Uses the needle's angle from updatePolish(), so arc and needle end at the same place
            // once the arc has caught up.
            root->active[i]->set_end(laps_[i].angle);
        }
    }
    // Cleared last, after each step above has read its bits; the needle layer does not depend on
    // them.
    sync_dirty_ = 0;
    return root;
}

}  // namespace velmor::gauges
