#include "gauges/customization/settings_tabs.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/text.h"
#include "gauges/customization/setting_items.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/overview/overview_prefs.h"
#include "gauges/thermal/thermal_frames.h"
#include "gauges/thermal/thermal_prefs.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"
#include "uix/track/tracks_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// A stored value as the parser keeps it: text as it stands, numbers and flags as text.
std::optional<std::string> option_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return number_text(v.get<double>());
    return std::nullopt;
}

// The custom item types a description may use, by name.
void register_item_type(uix::SettingsPanel& panel, const std::string& type) {
    if (type == "spin_editor") register_spin_editor(&panel);
    else if (type == "warn_alert_editor") register_warn_alert_editor(&panel);
    else if (type == "note") register_note(&panel);
    else if (type == "channel_override_editor") register_channel_override_editor(&panel);
    else log_warning("PanelCustomizationView: no item type {}", type);
}

Json channel_list(const std::vector<std::string>& names) {
    Json out = Json::array();
    for (const std::string& c : names) out.push_back(c);
    return out;
}

}  // namespace

// ---- PanelCustomizationView ----

PanelCustomizationView::PanelCustomizationView(const PanelSettings& settings, QQuickItem* parent)
    : BaseGaugeCustomizationView(parent), panel_settings_(&settings) {}

void PanelCustomizationView::set_panel(uix::SettingsPanel* panel) {
    if (panel_ == panel) return;
    panel_ = panel;
    emit panelChanged();
}

QString PanelCustomizationView::description_path() const {
    const QString root = settings() ? settings()->get_base_dir() : base_dir();
    return QDir(root).filePath(panel_settings_ ? panel_settings_->description_file : QString());
}

Json PanelCustomizationView::parser_content() const {
    Json out = Json::object();
    for (const std::string& section : parser_.sections()) {
        Json options = Json::object();
        for (const auto& [key, value] : parser_.options(section)) options[key] = value;
        out[section] = std::move(options);
    }
    return out;
}

Json PanelCustomizationView::section_content() const {
    Json out = Json::object();
    if (panel_settings_ && parser_.has_section(panel_settings_->section))
        for (const auto& [key, value] : parser_.options(panel_settings_->section)) out[key] = value;
    return out;
}

void PanelCustomizationView::store() {
    Json& sub = gauge_config();
    sub[panel_settings_->stored_key] = parser_content();
    after_store(sub);
}

void PanelCustomizationView::on_gauge_config_set() {
    if (!panel_settings_) {
        log_warning("{}: no settings to edit", metaObject()->className());
        return;
    }
    const PanelSettings& p = *panel_settings_;
    const StyleRows& rows = p.rows();
    parser_.adddefaultsection(p.section);
    for (const auto& [key, text] : panel_default_texts(rows)) parser_.setdefault(p.section, key, text);
    Json& sub = gauge_config();
    if (!sub.contains(p.stored_key)) store();
    if (const Json& stored = sub[p.stored_key]; stored.is_object()) {
        for (const auto& [section, options] : stored.items()) {
            if (!options.is_object()) continue;
            parser_.adddefaultsection(section);
            for (const auto& [key, value] : options.items())
                if (const auto text = option_text(value)) parser_.set(section, key, *text);
        }
    }
    if (!panel_) set_panel(new uix::SettingsPanel(this));
    for (const std::string& type : p.item_types) register_item_type(*panel_, type);
    QString error;
    std::optional<Json> items = uix::SettingsPanel::read_description(description_path(), &error);
    if (items) {
        panel_->build(&parser_, adjust_description(panel_items(rows, p.section, std::move(*items))), p.title);
    } else {
        panel_->build_from_file(&parser_, description_path(), p.title);
        log_warning("{}: {}", metaObject()->className(), error.toStdString());
    }
    connect(panel_, &uix::SettingsPanel::on_config_change, this, [this] { store(); });
    after_build();
}

// ---- OverviewCustomizationView ----

void OverviewCustomizationView::after_store(Json& sub) { sub["channel"] = channel_list(overview_channel_list(section_content())); }

// ---- MapViewCustomizationView ----

Json MapViewCustomizationView::map_mode_items(Json items, bool satellite_source) {
    if (!items.is_array() || satellite_source) return items;
    Json out = Json::array();
    for (Json& item : items) {
        if (item.is_object() && item.value("key", Json()).is_string() && item["key"].get<std::string>() == "map_mode") continue;
        out.push_back(std::move(item));
    }
    return out;
}

Json MapViewCustomizationView::adjust_description(Json items) {
    return map_mode_items(std::move(items), editor_context().gauge.tile_source && editor_context().gauge.tile_source->has_satellite());
}

// ---- ThermalImageCustomizationView ----

ThermalImageCustomizationView::ThermalImageCustomizationView(QQuickItem* parent)
    : PanelCustomizationView(ThermalPrefs::panel(), parent) {
    Clock::instance().next_frame(this, [this] {
        if (editor_context().channels) available_channels_ = editor_context().channels();
    });
}

Json ThermalImageCustomizationView::adjust_description(Json items) {
    // The range editor resets to the range of the row's default.
    const ThermalSettings defaults = ThermalSettings::from_prefs(Json{{"channel_overrides", ThermalPrefs{}.channel_overrides}});
    if (!items.is_array()) return items;
    for (Json& item : items) {
        if (!item.is_object() || item.value("key", Json()) != Json("channel_overrides")) continue;
        item["default_min_value"] = defaults.min_value;
        item["default_max_value"] = defaults.max_value;
    }
    return items;
}

void ThermalImageCustomizationView::after_store(Json& sub) {
    sub["channel"] = channel_list(ThermalSettings::from_prefs(section_content()).layout.channel_names());
}

// ---- BitmapCustomizationView ----

const QString BitmapCustomizationView::BLANK_CIRCLE = QStringLiteral("quorvane/resources/images/circle.png");

void BitmapCustomizationView::after_build() {
    if (parser().get("bitmap_prefs", "encoded_gauge_image").value_or("").empty()) {
        const QString root = settings() ? settings()->get_base_dir() : base_dir();
        QString error;
        const QByteArray circle = encode_image_file(QDir(root).filePath(BLANK_CIRCLE), &error);
        if (circle.isEmpty()) log_warning("BitmapCustomizationView: blank circle not read: {}", error.toStdString());
        set_image(circle);
    } else {
        refresh_preview();
    }
}

QByteArray BitmapCustomizationView::encode_image_file(const QString& path, QString* error) {
    const uix::DecodeLimits limits{qint64(MAX_FILE_SIZE * 1048576), MAX_PIXELS};
    const uix::DecodedPicture picture = uix::decode_picture_file(path, limits);
    if (!picture.ok()) {
        if (error) *error = picture.error;
        return {};
    }
    return uix::encode_png_base64_fitted(picture.image, QSize(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT));
}

void BitmapCustomizationView::set_image(const QByteArray& encoded) {
    parser().set("bitmap_prefs", "encoded_gauge_image", encoded.toStdString());
    store();
    refresh_preview();
}

void BitmapCustomizationView::set_preview_size(QSizeF size) {
    if (size == preview_size_) return;
    preview_size_ = size;
    refresh_preview();
}

void BitmapCustomizationView::refresh_preview() {
    const std::string encoded = parser().get("bitmap_prefs", "encoded_gauge_image").value_or("");
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize box = (preview_size_ * dpr).toSize();
    QString source;
    if (!encoded.empty() && box.width() >= 1 && box.height() >= 1) {
        // What is stored may come from a preset: within the picture's own limits.
        const uix::DecodedPicture picture = uix::decode_base64_picture(encoded, {16 * 1024 * 1024, 4096LL * 4096LL});
        if (picture.ok()) {
            const QByteArray png = uix::encode_png_base64_fitted(picture.image, box);
            if (!png.isEmpty()) source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png);
        } else {
            log_warning("BitmapCustomizationView: stored picture refused: {}", picture.error.toStdString());
        }
    }
    preview_source_ = source;
    emit previewChanged();
}

void BitmapCustomizationView::refuse(const QString& text) {
    message_ = text;
    emit messageChanged();
    uix::toast(text, uix::Toast::kDefaultDuration, window());
}

void BitmapCustomizationView::select_image() {
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (settings() && settings()->user_prefs())
        start = QString::fromStdString(
            settings()->user_prefs()->get_pref("preferences", "import_image_dir", start.toStdString()).value_or(start.toStdString()));
    uix::FileChooserRequest request;
    request.title = QStringLiteral("Select Image");
    request.multiple = false;
    request.path = start;
    request.filters = {QVariant(QStringList{QStringLiteral("image"), QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                            QStringLiteral("*.jpeg")})};
    QPointer<BitmapCustomizationView> self(this);
    request.on_selection = [self](const QStringList& paths, std::optional<bool>) {
        if (self) self->on_files_chosen(paths);
    };
    uix::open_file_browser(std::move(request));
}

void BitmapCustomizationView::on_files_chosen(const QStringList& paths) {
    if (paths.isEmpty() || paths.first().isEmpty()) return;
    const QString path = paths.first();
    const QFileInfo info(path);
    const QString ext = info.fileName().contains(QLatin1Char('.')) ? info.fileName().section(QLatin1Char('.'), -1).toLower() : QString();
    if (ext != QLatin1String("png") && ext != QLatin1String("jpg") && ext != QLatin1String("jpeg")) {
        refuse(QStringLiteral("Please select a png/jpg/jpeg file"));
        return;
    }
    if (double(info.size()) / 1048576.0 > MAX_FILE_SIZE) {
        refuse(QStringLiteral("Image size is too large, maximum should be ") + number_label(MAX_FILE_SIZE) + QStringLiteral("MB"));
        return;
    }
    QString error;
    const QByteArray encoded = encode_image_file(path, &error);
    if (encoded.isEmpty()) {
        refuse(error.isEmpty() ? QStringLiteral("The picture cannot be read") : error);
        return;
    }
    message_.clear();
    emit messageChanged();
    file_name_ = info.fileName();
    emit file_nameChanged();
    set_image(encoded);
    if (settings() && settings()->user_prefs())
        settings()->user_prefs()->set_pref("preferences", "import_image_dir", info.absolutePath().toStdString());
}

// ---- TrackCustomizationView ----

uix::TracksBrowser* TrackCustomizationView::browser() const { return findChild<uix::TracksBrowser*>(); }

std::optional<GeoPoint> TrackCustomizationView::last_center() {
    const Json& c = gauge_config().value("last_center", Json());
    if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number()) return std::nullopt;
    const double lat = c[0].get<double>(), lon = c[1].get<double>();
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180) return std::nullopt;
    return GeoPoint(lat, lon);
}

void TrackCustomizationView::on_gauge_config_set() {
    // The editor hands the catalogue over after the configuration.
    Clock::instance().next_frame(this, [this] {
        uix::TracksBrowser* tracks = browser();
        if (!tracks) return;
        tracks->set_multi_select(false);
        if (const auto center = last_center()) tracks->set_current_location(*center);
        tracks->set_track_manager(editor_context().gauge.track_manager);
    });
}

void TrackCustomizationView::tracks_selected(const QStringList& ids) {
    if (ids.isEmpty()) {
        log_warning("TrackCustomizationView: no track selected");
        return;
    }
    gauge_config()["track_id"] = ids.first().toStdString();
}

}  // namespace velmor::gauges
