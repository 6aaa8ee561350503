/*
 * Chooses and draws the picture for one preset. Setting the owner, row or detail view, or a reset
 * or insertion in the list, leads to refresh, which finds the entry and hands its mapping type and
 * data to show_style. From there the path splits: a dashboard page becomes a painted sketch of
 * frames, any other known type a real gauge fed with a single sample. The two exclude each other,
 * and each path drops the other's item before making its own. The gauge is kept while type and
 * channel stay the same, so a new style is applied in place.
 */
#include "gauges/customization/style_preset_preview.h"

#include "gauges/customization/gauge_style_editor.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_list.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickPaintedItem>

namespace velmor::gauges {

namespace {

// The channel of the lap the drawn gauge shows (one sample well up its range): a style that
// divides its labels by a multiplier (a tachometer's "x1000") reads engine speed up to eight
// times the multiplier, any other a speed.
ChannelMeta preview_channel(const Json& style) {
    // A missing or non-numeric multiplier counts as 1. With 1000 the channel is RPM from 0 to
    // 8000; with 1, or with anything above a million, it is the speed channel. The name returned
    // also decides in show_style whether a gauge can be kept.
    const Json* m = style.is_object() && style.contains("channel_value_multiplier") ? &style["channel_value_multiplier"] : nullptr;
    const double multiplier = m && m->is_number() ? m->get<double>() : 1;
    if (multiplier > 1 && multiplier <= 1e6)
        return ChannelMeta{.name = "RPM", .units = "rpm", .min = 0, .max = 8 * multiplier, .precision = 0};
    return ChannelMeta{.name = "Speed", .units = "km/h", .min = 0, .max = 250, .precision = 0};
}

// The frames of a page's gauges as shares of the page from its top left, each named by its gauge
// type: a flowing page's cells of its 24-column grid, a free-form page's frames by their centre
// (y from the bottom).
std::vector<std::pair<QRectF, QString>> page_frames(const Json& page) {
    std::vector<std::pair<QRectF, QString>> out;
    if (!page.is_object() || !page.contains("gauges") || !page["gauges"].is_array()) return out;
    const bool grid = page.value("dash_type", std::string()) == "flowgauge";
    const auto number = [](const Json& j, const char* key, double fallback) {
        return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
    };
    // The grid has no stored height, so it is taken from the lowest edge of the gauges: one at y 0
    // with h 4 and one at y 4 with h 8 make 12 rows. Starting from 1 keeps the division below from
    // being by zero.
    double rows = 1;
    for (const Json& g : page["gauges"])
        if (g.is_object() && g.contains("grid"))
            rows = std::max(rows, number(g["grid"], "y", 0) + number(g["grid"], "h", 1));
    for (const Json& g : page["gauges"]) {
        if (!g.is_object()) continue;
        QRectF frame;
        // A gauge without a grid cell falls to the free-form reading even on a flowing page. A
        // cell with x 6 and w 12 starts at 0.25 of the width and covers 0.5 of it.
        if (grid && g.contains("grid") && g["grid"].is_object()) {
            const Json& c = g["grid"];
            frame = QRectF(number(c, "x", 0) / 24, number(c, "y", 0) / rows, number(c, "w", 1) / 24, number(c, "h", 1) / rows);
        } else {
            // The stored centre counts upwards while the frame's top counts downwards, hence the 1
            // minus. A centre at 0.5, 0.75 with both sizes 0.3 gives left 0.35 and top 0.10.
            const double w = number(g, "size_hint_x", 0.3), h = number(g, "size_hint_y", 0.3);
            frame = QRectF(number(g, "center_x", 0.5) - w / 2, 1 - number(g, "center_y", 0.5) - h / 2, w, h);
        }
        // Parts beyond the page are cut off, and a gauge wholly outside it is left out. The result
        // can therefore be shorter than the page's list, and its indexes need not match.
        frame = frame.intersected(QRectF(0, 0, 1, 1));
        if (frame.isEmpty()) continue;
        std::string type;
        // Each level is tested first, because the const operator[] requires the key to exist. A
        // gauge whose type is not found keeps its frame, with an empty name.
        if (g.contains("config") && g["config"].is_object() && g["config"].contains("Gauge Type") &&
            g["config"]["Gauge Type"].is_object())
            type = g["config"]["Gauge Type"].value("gauge", std::string());
        out.emplace_back(frame, QString::fromStdString(type));
    }
    return out;
}

}  // namespace

// A page's sketch: a 16:9 page on a dark ground, each gauge's frame a rounded box tinted by its
// type, its type's name inside.
class PageSketch : public QQuickPaintedItem {
public:
    explicit PageSketch(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }
    std::vector<std::pair<QRectF, QString>> frames;

    void paint(QPainter* p) override {
        // The largest 16:9 page that fits, centred. An item of 200 by 90 gives a page of 160 by 90
        // that starts at x 20.
        const double w = std::min(width(), height() * 16 / 9), h = w * 9 / 16;
        const QRectF page((width() - w) / 2, (height() - h) / 2, w, h);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(24, 27, 33));
        p->drawRoundedRect(page, 4, 4);
        QFont font = p->font();
        font.setPixelSize(int(std::clamp(h / 9, 8.0, 14.0)));
        for (const auto& [share, name] : frames) {
            // The inset of 2 pixels on each side leaves a gap of 4 between gauges that touch on
            // the page.
            const QRectF box = QRectF(page.x() + share.x() * w, page.y() + share.y() * h, share.width() * w,
                                      share.height() * h).adjusted(2, 2, -2, -2);
            if (box.width() < 2 || box.height() < 2) continue;
            // The hue comes from the name, so gauges of one type share a tint within a sketch. Two
            // types can still meet on the same of the 360 hues.
            const QColor tint = QColor::fromHsv(int(qHash(name) % 360), 110, 200);
            p->setPen(QPen(tint, 1.5));
            p->setBrush(tint.darker(320));
            p->drawRoundedRect(box, 3, 3);
            // The name where it fits the frame's height, smaller in a low frame.
            const int size = int(std::min<double>(font.pixelSize(), box.height() - 4));
            // A box 12 pixels high leaves 8 for the text and is named; one 10 high leaves 6 and
            // stays a plain box.
            if (size < 7) continue;
            QFont fitted = font;
            fitted.setPixelSize(size);
            p->setFont(fitted);
            const QFontMetricsF metrics(fitted);
            p->setPen(tint.lighter(130));
            p->drawText(box.adjusted(3, 0, -3, 0), Qt::AlignCenter, metrics.elidedText(name, Qt::ElideRight, box.width() - 6));
        }
    }
};

StylePresetPreview::StylePresetPreview(QQuickItem* parent) : QQuickItem(parent) {}

StylePresetPreview::~StylePresetPreview() {
    drop_gauge();
    drop_sketch();
}

QString StylePresetPreview::mapping_type_of(const PresetEntry& entry) {
    if (entry.online) return QString::fromStdString(entry.online->type.value_or(""));
    if (entry.system) return QString::fromStdString(entry.system->mapping_type.value_or(""));
    return {};
}

void StylePresetPreview::set_owner(PresetListOwner* owner) {
    if (owner == owner_) return;
    // The old model has to be let go before owner_ changes, or its resets would go on redrawing
    // this item.
    if (owner_) disconnect(owner_->presets(), nullptr, this, nullptr);
    owner_ = owner;
    if (owner_) {
        // Rows recycled for other presets, or the list refilled, draw again.
        connect(owner_->presets(), &QAbstractItemModel::modelReset, this, &StylePresetPreview::refresh);
        connect(owner_->presets(), &QAbstractItemModel::rowsInserted, this, &StylePresetPreview::refresh);
    }
    emit sourceChanged();
    refresh();
}

void StylePresetPreview::set_detail(PresetDetailView* detail) {
    if (detail == detail_) return;
    if (detail_) disconnect(detail_, nullptr, this, nullptr);
    detail_ = detail;
    if (detail_) connect(detail_, &PresetDetailView::presetChanged, this, &StylePresetPreview::refresh);
    emit sourceChanged();
    refresh();
}

void StylePresetPreview::set_row(int row) {
    if (row == row_) return;
    row_ = row;
    emit sourceChanged();
    refresh();
}

void StylePresetPreview::componentComplete() {
    QQuickItem::componentComplete();
    refresh();
}

void StylePresetPreview::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    place();
}

void StylePresetPreview::refresh() {
    // While the item is being created its properties arrive one by one. Drawing waits for
    // componentComplete, so no gauge is built for a half-set source.
    if (!isComponentComplete()) return;
    if (detail_) {
        show_style(mapping_type_of(detail_->preset()), detail_->preset().data());
        return;
    }
    if (!owner_) {
        show_style({}, Json());
        return;
    }
    const PresetEntry* entry = owner_->presets()->entry(row_);
    if (!entry) {
        // Showing an empty style clears the picture, where a bare return would leave the one of an
        // earlier preset.
        show_style({}, Json());
        return;
    }
    show_style(mapping_type_of(*entry), entry->data());
}

bool StylePresetPreview::drawn() const { return gauge_ != nullptr || sketch_ != nullptr; }

std::vector<std::pair<QRectF, QString>> StylePresetPreview::sketched_frames() const {
    return sketch_ ? sketch_->frames : std::vector<std::pair<QRectF, QString>>{};
}

void StylePresetPreview::show_page(const Json& page) {
    drop_gauge();
    auto frames = page_frames(page);
    if (frames.empty()) {
        drop_sketch();
        return;
    }
    // Read after the gauge is gone, so it tells whether a sketch was already up; the signal below
    // then follows only a newly made one.
    const bool was_drawn = drawn();
    if (!sketch_) {
        sketch_ = new PageSketch(this);
        sketch_->setObjectName(QStringLiteral("page_preset_sketch"));
    }
    sketch_->frames = std::move(frames);
    sketch_->setSize(size());
    // A painted item repaints only when asked, and new frames at an unchanged size would otherwise
    // not show.
    sketch_->update();
    if (!was_drawn) emit drawnChanged();
}

void StylePresetPreview::drop_sketch() {
    if (!sketch_) return;
    sketch_->setParentItem(nullptr);
    delete sketch_.data();
    sketch_ = nullptr;
    if (!drawn()) emit drawnChanged();
}

void StylePresetPreview::show_style(const QString& mapping_type, const Json& style) {
    if (mapping_type == QLatin1String("velmor_dash")) {
        show_page(style);
        return;
    }
    drop_sketch();
    const StyleEditorType* type = style_editor_for_mapping(mapping_type);
    if (!type || !style.is_object()) {
        drop_gauge();
        return;
    }
    // A list reset often brings the same preset back; the gauge is then left as it is.
    if (gauge_ && type == type_ && style == style_) return;
    // Another type, or a style that reads another channel, draws on a gauge of its own.
    const ChannelMeta meta = preview_channel(style);
    if (type != type_ || meta.name != shown_channel_) drop_gauge();
    // Set after drop_gauge, which clears both. The next call compares against them, and place
    // reads them.
    type_ = type;
    style_ = style;
    const bool was_drawn = drawn();
    if (!gauge_) {
        QQmlEngine* engine = qmlEngine(this);
        // With no engine, or no gauge from the factory, nothing is drawn. Since gauge_ stays null,
        // the shortcut for an unchanged style does not apply and the next call tries again.
        if (!engine) return;
        GaugeContext context{.engine = engine};
        gauge_ = gauge_factory_create(type->type_key, context, this);
        if (!gauge_) return;
        gauge_->setObjectName(QStringLiteral("style_preset_gauge"));
        gauge_->setEnabled(false);
        gauge_->set_gauge_config(make_gauge_config(Json{{"Settings", {{"visual_settings", style}}}}));
        shown_channel_ = meta.name;
        auto data = std::make_shared<ChannelData>();
        data->channel = meta.name;
        data->units = meta.units;
        data->min = meta.min;
        data->max = meta.max;
        data->precision = meta.precision;
        data->source = SourceRef(1, 1);
        data->name = "Lap 1";
        // One sample at 60% of the range: 4800 for 0 to 8000, 150 for 0 to 250. The index 0 set
        // below points at it, under the same SourceRef the data carries.
        data->values.assign(std::vector<double>{meta.min + (meta.max - meta.min) * 0.6});
        gauge_->add_results({meta.name}, {{meta.name, data}});
        gauge_->update_data_index(SourceRef(1, 1), 0);
    } else if (GaugeConfigRef config = gauge_->gauge_config()) {
        (*config)["Settings"]["visual_settings"] = style;
        // The configuration was edited in place, so the gauge has to be told to read it again. Its
        // lap stays, as the channel is the same.
        gauge_->on_gauge_config(*config);
    }
    place();
    if (!was_drawn) emit drawnChanged();
}

void StylePresetPreview::drop_gauge() {
    // Read before the deletion, since drawn() looks at gauge_.
    const bool was = drawn();
    if (gauge_) {
        gauge_->setParentItem(nullptr);
        delete gauge_.data();
    }
    gauge_ = nullptr;
    type_ = nullptr;
    style_ = Json();
    shown_channel_.clear();
    if (was) emit drawnChanged();
}

void StylePresetPreview::place() {
    if (sketch_) sketch_->setSize(size());
    if (!gauge_ || !type_) return;
    const QSizeF full = size();
    // A type without a preview_share rule fills the item. With a share of 100 by 100 in an item of
    // 200 by 100, the gauge sits at x 50, y 0.
    const QSizeF share = type_->preview_share ? type_->preview_share(full, style_) : full;
    gauge_->setPosition({(full.width() - share.width()) / 2, (full.height() - share.height()) / 2});
    gauge_->setSize(share);
}

}  // namespace velmor::gauges
