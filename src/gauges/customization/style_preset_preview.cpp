#include "gauges/customization/style_preset_preview.h"

#include "gauges/customization/gauge_style_editor.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_list.h"

#include <QQmlEngine>

namespace velmor::gauges {

namespace {

// The channel of the lap the drawn gauge shows (one sample well up its range): a style that
// divides its labels by a multiplier (a tachometer's "x1000") reads engine speed up to eight
// times the multiplier, any other a speed.
ChannelMeta preview_channel(const Json& style) {
    const Json* m = style.is_object() && style.contains("channel_value_multiplier") ? &style["channel_value_multiplier"] : nullptr;
    const double multiplier = m && m->is_number() ? m->get<double>() : 1;
    if (multiplier > 1 && multiplier <= 1e6)
        return ChannelMeta{.name = "RPM", .units = "rpm", .min = 0, .max = 8 * multiplier, .precision = 0};
    return ChannelMeta{.name = "Speed", .units = "km/h", .min = 0, .max = 250, .precision = 0};
}

}  // namespace

StylePresetPreview::StylePresetPreview(QQuickItem* parent) : QQuickItem(parent) {}

StylePresetPreview::~StylePresetPreview() { drop_gauge(); }

QString StylePresetPreview::mapping_type_of(const PresetEntry& entry) {
    if (entry.online) return QString::fromStdString(entry.online->type.value_or(""));
    if (entry.system) return QString::fromStdString(entry.system->mapping_type.value_or(""));
    return {};
}

void StylePresetPreview::set_owner(PresetListOwner* owner) {
    if (owner == owner_) return;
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
        show_style({}, Json());
        return;
    }
    show_style(mapping_type_of(*entry), entry->data());
}

void StylePresetPreview::show_style(const QString& mapping_type, const Json& style) {
    const StyleEditorType* type = style_editor_for_mapping(mapping_type);
    if (!type || !style.is_object()) {
        drop_gauge();
        return;
    }
    if (gauge_ && type == type_ && style == style_) return;
    // Another type, or a style that reads another channel, draws on a gauge of its own.
    const ChannelMeta meta = preview_channel(style);
    if (type != type_ || meta.name != shown_channel_) drop_gauge();
    type_ = type;
    style_ = style;
    const bool was_drawn = drawn();
    if (!gauge_) {
        QQmlEngine* engine = qmlEngine(this);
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
        data->values.assign(std::vector<double>{meta.min + (meta.max - meta.min) * 0.6});
        gauge_->add_results({meta.name}, {{meta.name, data}});
        gauge_->update_data_index(SourceRef(1, 1), 0);
    } else if (GaugeConfigRef config = gauge_->gauge_config()) {
        (*config)["Settings"]["visual_settings"] = style;
        gauge_->on_gauge_config(*config);
    }
    place();
    if (!was_drawn) emit drawnChanged();
}

void StylePresetPreview::drop_gauge() {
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
    if (!gauge_ || !type_) return;
    const QSizeF full = size();
    const QSizeF share = type_->preview_share ? type_->preview_share(full, style_) : full;
    gauge_->setPosition({(full.width() - share.width()) / 2, (full.height() - share.height()) / 2});
    gauge_->setSize(share);
}

}  // namespace velmor::gauges
