#include "gauges/overview/overview_gauge.h"

#include "gauges/framework/lap_cursors.h"
#include "gauges/overview/overview_parts.h"

#include "uix/color/color_gradient.h"
#include "uix/color/qt_color.h"

#include <QQuickWindow>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace velmor::gauges {

namespace {

const uix::HeatColorGradient& heat_gradient() {
    static const uix::HeatColorGradient gradient;
    return gradient;
}

QColor heat_color(double fraction) { return uix::to_qcolor(heat_gradient().get_color_value(fraction)); }

const QColor BLACK = QColor::fromRgbF(0, 0, 0, 1);

Rgba rgba_of(const QColor& c) {
    float r = 0, g = 0, b = 0, a = 0;
    c.getRgbF(&r, &g, &b, &a);
    return {r, g, b, a};
}

// rgba_of(to_qcolor(c)) for components within 0..1, as a heat colour's are, without a QColor:
// QColor keeps each component in 16 bits, rounded so, and gives back that over 65535.
Rgba held_rgba(const Rgba& c) {
    Rgba out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = float(qRound(float(c[i]) * USHRT_MAX)) / float(USHRT_MAX);
    return out;
}

Rgba held_heat(double fraction) { return held_rgba(heat_gradient().get_color_value(fraction)); }

}  // namespace

// ---- OverviewElement ----

OverviewElement::OverviewElement(Kind kind, QString key, QObject* parent)
    : QObject(parent), kind_(kind), key_(std::move(key)) {
    // Zones start at 0 (blue); everything else is grey until bound.
    const QColor color = kind_ == Kind::TireZone ? heat_color(0.0) : uix::to_qcolor(DISABLED_COLOR);
    label_color_ = kind_ == Kind::TireZone ? color : BLACK;
    rgba_ = rgba_of(color);
    label_rgb_ = label_color_.rgba();
    value_ = std::nan("");
}

void OverviewElement::bind(bool enabled, const QString& units, const OverviewThresholds& thresholds) {
    thresholds_ = thresholds;
    const bool changed = enabled != enabled_ || units != units_;
    enabled_ = enabled;
    units_ = enabled ? units : QString();
    value_ = std::nan("");
    shown_fraction_ = std::nan("");
    shown_step_ = 0;
    clear_number();
    const QColor zero = heat_color(0.0);
    if (kind_ == Kind::TireZone) set_colors(zero, &zero, 0);
    else if (kind_ == Kind::Sensor && enabled) set_colors(uix::to_qcolor(LEVEL_COLORS[0]), &BLACK, 1);
    else set_colors(uix::to_qcolor(DISABLED_COLOR), &BLACK, 0);
    if (changed) emit enabledChanged();
}

void OverviewElement::set_value(double v) {
    if (!enabled_) return;
    if (std::isnan(v)) {
        // A missing sample: no number, the colours as they were.
        value_ = v;
        clear_number();
        return;
    }
    // Colours and texts are worked out only when what they follow changed: most samples move a
    // value by less than its colour step or its last shown digit.
    switch (kind_) {
        case Kind::TireZone:
        case Kind::Brake: {
            const double max = kind_ == Kind::TireZone ? TIRE_MAX_VALUE : BRAKE_MAX_VALUE;
            value_ = clamp_heat_value(v, max);
            const double f = heat_fraction(v, max);
            if (f != shown_fraction_) {
                shown_fraction_ = f;
                if (kind_ == Kind::TireZone) {
                    const double step = std::floor(f * LABEL_HEAT_STEPS + 0.5) / LABEL_HEAT_STEPS;
                    if (step == shown_step_) {
                        set_held_colors(held_heat(f), nullptr, 0);
                    } else {
                        const QColor label = heat_color(step);
                        set_held_colors(held_heat(f), &label, 0);
                    }
                    shown_step_ = step;
                } else {
                    // A brake's label stays black (bind made it so).
                    set_held_colors(held_heat(f), nullptr, 0);
                }
            }
            show_number(value_);
            break;
        }
        case Kind::Pressure:
            value_ = v;
            show_number(v);
            break;
        case Kind::Sensor: {
            value_ = v;
            const int level = sensor_alert_level(v, thresholds_);
            if (level != alert_level_) set_colors(uix::to_qcolor(LEVEL_COLORS[level - 1]), &BLACK, level);
            show_number(v);
            break;
        }
    }
}

uix::GlyphFeed* OverviewElement::value_feed() const {
    if (!value_feed_) {
        value_feed_ = new uix::GlyphFeed(const_cast<OverviewElement*>(this));
        value_feed_->set_text(value_text_);
        const_cast<OverviewElement*>(this)->feed_made_ = true;
    }
    return value_feed_;
}

void OverviewElement::show_number(double v) {
    const long long n = std::llround(v);
    if (number_shown_ && n == shown_number_) return;
    number_shown_ = true;
    shown_number_ = n;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    const auto count = qsizetype(end - digits);
    // A pressure's units are a line of their own. The text is written into its own buffer, so a
    // number that changes with every sample makes no string; a number of as many digits as the
    // last finds the units in place (they change only with a binding, which clears the text).
    const bool units = kind_ != Kind::Pressure;
    const bool suffix_in_place = !value_text_.isEmpty() && count == shown_digits_;
    shown_digits_ = quint8(count);
    if (!suffix_in_place) value_text_.resize(units ? count + 1 + units_.size() : count);
    QChar* out = value_text_.data();
    for (qsizetype i = 0; i < count; ++i) out[i] = QLatin1Char(digits[i]);
    if (units && !suffix_in_place) {
        out[count] = QLatin1Char(' ');
        std::copy(units_.cbegin(), units_.cend(), out + count + 1);
    }
    text_changed();
}

void OverviewElement::clear_number() {
    number_shown_ = false;
    if (value_text_.isEmpty()) return;
    value_text_.resize(0);  // the buffer stays for the next number
    text_changed();
}

void OverviewElement::text_changed() {
    ++text_serial_;
    if (feed_made_) value_feed_->set_text(value_text_);
    if (text_receivers_) emit value_textChanged();
}

void OverviewElement::set_colors(const QColor& color, const QColor* label, int level) {
    set_held_colors(rgba_of(color), label, level);
}

void OverviewElement::set_held_colors(const Rgba& rgba, const QColor* label, int level) {
    // The components of two RGB colours are equal exactly when the colours are.
    if (rgba != rgba_ || level != alert_level_) {
        rgba_ = rgba;
        alert_level_ = level;
        // The tyre drawing redraws once for all the zones a pass changed (the corner looks).
        if (kind_ == Kind::TireZone) zone_color_moved_ = true;
        if (color_receivers_) emit colorChanged();
    }
    if (label && *label != label_color_) {
        label_color_ = *label;
        label_rgb_ = label->rgba();
        if (label_receivers_) emit label_colorChanged();
    }
}

// Marks the signals among those given that something connected to (a binding in a look
// connects as well). A mark stays: a receiver that went costs an emit without receivers, while
// counting them down would need the object's connections, which disconnectNotify may not read.
namespace {
template <typename... Signals>
void mark_receivers(const QMetaMethod& signal, std::pair<Signals, bool*>... marks) {
    ((signal == QMetaMethod::fromSignal(marks.first) ? void(*marks.second = true) : void()), ...);
}
}  // namespace

void OverviewElement::connectNotify(const QMetaMethod& signal) {
    mark_receivers(signal, std::pair{&OverviewElement::value_textChanged, &text_receivers_},
                   std::pair{&OverviewElement::colorChanged, &color_receivers_},
                   std::pair{&OverviewElement::label_colorChanged, &label_receivers_});
}

// ---- HeatmapCorner ----

HeatmapCorner::HeatmapCorner(QString suffix, QObject* parent)
    : QObject(parent),
      suffix_(std::move(suffix)),
      brake_(new OverviewElement(OverviewElement::Kind::Brake, QStringLiteral("BrakeTmp"), this)),
      pressure_(new OverviewElement(OverviewElement::Kind::Pressure, QStringLiteral("TirePress"), this)) {}

QVariantList HeatmapCorner::zone_objects() const {
    QVariantList out;
    for (OverviewElement* z : zones_) out.append(QVariant::fromValue(z));
    return out;
}

void HeatmapCorner::configure(int zones, bool brake_enabled, bool pressure_enabled) {
    const bool changed = zones != tire_zones() || brake_enabled != brake_enabled_ || pressure_enabled != tire_pressure_enabled_;
    if (zones != tire_zones()) {
        for (OverviewElement* z : zones_) z->deleteLater();
        zones_.clear();
        for (int i = 0; i < zones; ++i) {
            zones_.push_back(new OverviewElement(OverviewElement::Kind::TireZone, QStringLiteral("zone%1").arg(i), this));
        }
    }
    brake_enabled_ = brake_enabled;
    tire_pressure_enabled_ = pressure_enabled;
    if (changed) {
        emit zonesChanged();
        emit zone_colorsChanged();
    }
}

void HeatmapCorner::flush_zone_colors() {
    // Without receivers the zones' marks are left: a first receiver clears them.
    if (!zone_colors_receivers_) return;
    bool moved = false;
    for (OverviewElement* z : zones_) moved |= z->take_zone_color_moved();
    if (moved) emit zone_colorsChanged();
}

void HeatmapCorner::connectNotify(const QMetaMethod& signal) {
    const bool had = zone_colors_receivers_;
    mark_receivers(signal, std::pair{&HeatmapCorner::zone_colorsChanged, &zone_colors_receivers_});
    // The changes before the first receiver are not its to hear of.
    if (!had && zone_colors_receivers_)
        for (OverviewElement* z : zones_) z->take_zone_color_moved();
}

void HeatmapCorner::set_tire_units(const QString& units) {
    if (units == tire_units_) return;
    tire_units_ = units;
    emit zonesChanged();
}

// ---- OverviewPanel ----

OverviewPanel::OverviewPanel(QObject* parent) : QObject(parent) {
    for (size_t i = 0; i < OVERVIEW_CORNERS.size(); ++i)
        corners_[i] = new HeatmapCorner(QString::fromLatin1(OVERVIEW_CORNERS[i].suffix), this);
    for (const auto& s : OVERVIEW_SENSORS) {
        auto* e = new OverviewElement(OverviewElement::Kind::Sensor, QString::fromLatin1(s.key), this);
        connect(e, &OverviewElement::colorChanged, this, &OverviewPanel::refresh_engine_color);
        sensors_[s.key] = e;
    }
    refresh_engine_color();
}

OverviewElement* OverviewPanel::sensor(const std::string& key) const {
    const auto it = sensors_.find(key);
    return it == sensors_.end() ? nullptr : it->second;
}

void OverviewPanel::bind(const std::map<std::string, ChannelDataPtr>& channel_datas, const Json& prefs) {
    data_ctxs_.clear();
    const auto channel = [&](const std::string& name) -> ChannelDataPtr {
        const auto it = channel_datas.find(name);
        return it == channel_datas.end() ? nullptr : it->second;
    };
    const auto units_of = [](const ChannelDataPtr& d) { return d ? QString::fromStdString(d->units) : QString(); };
    const std::string tire = overview_option(prefs, "tire_temp_channel_prefix");
    const std::string brake = overview_option(prefs, "brake_temp_channel_prefix");
    const std::string press = overview_option(prefs, "tire_pressure_channel_prefix");
    // Corners in the order front-left, front-right, rear-left, rear-right.
    for (size_t i = 0; i < OVERVIEW_CORNERS.size(); ++i) {
        const OverviewCorner& c = OVERVIEW_CORNERS[i];
        HeatmapCorner* corner = corners_[i];
        const int zones = overview_zone_count(overview_option(prefs, std::string("tire_zones_") + c.option));
        const bool brake_on = overview_flag(prefs, std::string("brake_temp_") + c.option + "_en");
        const bool press_on = overview_flag(prefs, std::string("tire_press_") + c.option + "_en");
        corner->configure(zones, brake_on, press_on);
        QString zone_units;
        for (int z = 0; z < zones; ++z) {
            const ChannelDataPtr d = channel(tire + c.suffix + std::to_string(z + 1));
            OverviewElement* e = corner->zones()[size_t(z)];
            e->bind(d != nullptr, units_of(d));
            if (d) {
                data_ctxs_.push_back({d, e});
                if (zone_units.isEmpty()) zone_units = units_of(d);
            }
        }
        corner->set_tire_units(zone_units);
        const ChannelDataPtr p = press_on ? channel(press + c.suffix) : nullptr;
        corner->pressure()->bind(p != nullptr, units_of(p));
        if (p) data_ctxs_.push_back({p, corner->pressure()});
        const ChannelDataPtr b = brake_on ? channel(brake + c.suffix) : nullptr;
        corner->brake()->bind(b != nullptr, units_of(b));
        if (b) data_ctxs_.push_back({b, corner->brake()});
    }
    for (const auto& s : OVERVIEW_SENSORS) {
        const std::string key = s.key;
        const ChannelDataPtr d = channel(overview_option(prefs, key + "_channel"));
        const bool on = overview_flag(prefs, key + "_en");
        OverviewElement* e = sensors_[key];
        e->bind(d != nullptr && on, units_of(d), OverviewThresholds::parse(overview_option(prefs, key + "_thresholds")));
        if (d && on) data_ctxs_.push_back({d, e});
    }
    for (HeatmapCorner* corner : corners_) corner->flush_zone_colors();
    upper_glyph_ = engine_temp()->enabled() || coolant_press()->enabled();
    lower_glyph_ = oil_temp()->enabled() || oil_press()->enabled();
    refresh_engine_color();
    for (OverviewLayer* layer : layers_) layer->values_changed();
    emit boundChanged();
}

void OverviewPanel::update_data_index(long long index) {
    if (index < 0) return;
    const auto i = static_cast<size_t>(index);
    for (const ChannelDataContext& ctx : data_ctxs_) {
        if (i >= ctx.channel_data->values.size()) break;  // the host ignores an index past the samples
        ctx.element->set_value(ctx.channel_data->values[i]);
    }
    for (HeatmapCorner* corner : corners_) corner->flush_zone_colors();
    for (OverviewLayer* layer : layers_) layer->values_changed();
}

void OverviewPanel::add_part(OverviewPart* part) {
    parts_.push_back(part);
    parts_changed();
}

void OverviewPanel::remove_part(OverviewPart* part) {
    std::erase(parts_, part);
    for (OverviewLayer* layer : layers_) layer->part_gone(part);
}

void OverviewPanel::parts_changed() {
    for (OverviewLayer* layer : layers_) layer->parts_changed();
}

void OverviewPanel::add_layer(OverviewLayer* layer) {
    if (std::find(layers_.begin(), layers_.end(), layer) == layers_.end()) layers_.push_back(layer);
}

void OverviewPanel::remove_layer(OverviewLayer* layer) { std::erase(layers_, layer); }

void OverviewPanel::refresh_engine_color() {
    int level = 0;
    bool any = false;
    for (OverviewElement* e : {engine_temp(), coolant_press(), oil_temp(), oil_press()}) {
        if (!e || !e->enabled()) continue;
        any = true;
        level = std::max(level, e->alert_level());
    }
    const QColor now = !any ? uix::to_qcolor(OverviewElement::DISABLED_COLOR)
                            : uix::to_qcolor(OverviewElement::LEVEL_COLORS[std::clamp(level, 1, 3) - 1]);
    if (now == engine_color_) return;
    engine_color_ = now;
    emit engine_colorChanged();
}

// ---- OverviewGauge ----

OverviewGauge::OverviewGauge(QQuickItem* parent) : BaseGauge(parent) {
    label_atlas_timer_.setSingleShot(true);
    label_atlas_timer_.setInterval(LABEL_ATLAS_DELAY_MS);
    connect(&label_atlas_timer_, &QTimer::timeout, this, &OverviewGauge::make_zone_label_atlases);
    refresh_view();
}

void OverviewGauge::keep_zone_label_colours(const QFont& font) {
    // A label not laid out yet (no height) has no font worth keeping.
    if (font.pixelSize() <= 1) return;
    const QString key = font.key();
    for (const KeptLabelFont& k : kept_label_fonts_)
        if (k.key == key) return;
    // The latest report last: the fonts reported last are the labels' fonts now.
    std::erase_if(pending_label_fonts_, [&](const QFont& f) { return f.key() == key; });
    pending_label_fonts_.push_back(font);
    label_atlas_timer_.start();
}

void OverviewGauge::make_zone_label_atlases() {
    // The fonts reported last are the labels' sizes now; those before them passed while the
    // layout settled.
    if (pending_label_fonts_.size() > KEPT_LABEL_FONTS)
        pending_label_fonts_.erase(pending_label_fonts_.begin(), pending_label_fonts_.end() - KEPT_LABEL_FONTS);
    for (const QFont& font : pending_label_fonts_) {
        KeptLabelFont kept{font.key(), {}};
        // The colours a zone label takes: its heat in steps, as OverviewElement works them out.
        for (int k = 0; k <= OverviewElement::LABEL_HEAT_STEPS; ++k)
            kept.atlases.push_back(uix::GlyphAtlas::shared(font, heat_color(double(k) / OverviewElement::LABEL_HEAT_STEPS)));
        kept_label_fonts_.push_back(std::move(kept));
    }
    pending_label_fonts_.clear();
    while (kept_label_fonts_.size() > KEPT_LABEL_FONTS) kept_label_fonts_.pop_front();
    // The cars' label layers take the atlases into their sheets.
    for (OverviewPanel* p : panels_) p->parts_changed();
}

const std::vector<std::shared_ptr<uix::GlyphAtlas>>* OverviewGauge::zone_label_atlases(const QString& font_key) const {
    for (const KeptLabelFont& k : kept_label_fonts_)
        if (k.key == font_key) return &k.atlases;
    return nullptr;
}

std::vector<QString> OverviewGauge::kept_zone_label_fonts() const {
    std::vector<QString> out;
    for (const KeptLabelFont& k : kept_label_fonts_) out.push_back(k.key);
    return out;
}

void OverviewGauge::on_gauge_config(const Json& config) {
    prefs_ = overview_prefs(config);
    refresh_view();
}

void OverviewGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    gauge_data_.add(channels, results);
    schedule_refresh_view();
}

void OverviewGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    if (!gauge_data_.remove(channel, lap)) return;
    schedule_refresh_view();
}

void OverviewGauge::refresh_view() {
    for (OverviewPanel* p : panels_) p->deleteLater();
    panels_.clear();
    panel_laps_.clear();
    // The held data per lap, laps in order of first appearance.
    std::vector<std::map<std::string, ChannelDataPtr>> per_lap;
    for (const auto& [channel, list] : gauge_data_.by_name)
        for (const ChannelDataPtr& d : list) {
            auto at = std::find(panel_laps_.begin(), panel_laps_.end(), d->source);
            if (at == panel_laps_.end()) {
                panel_laps_.push_back(d->source);
                per_lap.emplace_back();
                at = panel_laps_.end() - 1;
            }
            per_lap[size_t(at - panel_laps_.begin())].emplace(channel, d);
        }
    if (per_lap.empty()) per_lap.emplace_back();  // the car with every sensor grey
    for (size_t i = 0; i < per_lap.size(); ++i) {
        auto* panel = new OverviewPanel(this);
        panel->bind(per_lap[i], prefs_);
        panels_.push_back(panel);
        // A panel built after the cursor moved shows the values at the dashboard's cursor.
        if (i < panel_laps_.size() && context().cursors)
            if (const std::optional<long long> at = context().cursors->cursor(panel_laps_[i])) panel->update_data_index(*at);
    }
    // The look's grid never holds more panels than cells: a grid that grows is placed before
    // the panels come, one that shrinks after the panels have gone.
    const OverviewGrid now = overview_grid(int(panel_laps_.size()), landscape());
    const bool grows = now.rows * now.columns >= grid_.rows * grid_.columns;
    if (grows) place_grid();
    emit panelsChanged();
    if (!grows) place_grid();
}

void OverviewGauge::update_data_index(const SourceRef& lap, long long index) {
    if (OverviewPanel* p = panel_of(lap)) p->update_data_index(index);
}

QVariantList OverviewGauge::panel_objects() const {
    QVariantList out;
    for (OverviewPanel* p : panels_) out.append(QVariant::fromValue(p));
    return out;
}

OverviewPanel* OverviewGauge::panel_of(const SourceRef& lap) const {
    for (size_t i = 0; i < panel_laps_.size(); ++i)
        if (panel_laps_[i] == lap) return panels_[i];
    return nullptr;
}

bool OverviewGauge::landscape() const {
    if (const QQuickWindow* w = window()) return w->width() > w->height();
    return width() >= height();
}

void OverviewGauge::place_grid() {
    const OverviewGrid now = overview_grid(int(panel_laps_.size()), landscape());
    if (now.rows == grid_.rows && now.columns == grid_.columns) return;
    grid_ = now;
    emit gridChanged();
}

void OverviewGauge::geometryChange(const QRectF& now, const QRectF& before) {
    BaseGauge::geometryChange(now, before);
    if (now.size() != before.size()) place_grid();
}

}  // namespace velmor::gauges
