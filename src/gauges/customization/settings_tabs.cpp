#include "gauges/customization/settings_tabs.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/text.h"
#include "gauges/customization/setting_items.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/overview/overview_prefs.h"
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

std::string option(const EnhancedConfigParser::Options& prefs, const std::string& key) {
    const auto it = prefs.find(key);
    return it == prefs.end() ? std::string{} : it->second;
}

// A whole-number option: "None" and junk give def, the value is kept within [lo, hi].
long long whole_option(const EnhancedConfigParser::Options& prefs, const std::string& key, long long def, long long lo,
                       long long hi) {
    const auto v = EnhancedConfigParser::parse_int(option(prefs, key));
    return std::clamp(v.value_or(def), lo, hi);
}

const std::vector<std::string> CORNERS{"LF", "RF", "LR", "RR"};

// The pixel channels of a thermal picture.
constexpr long long MAX_THERMAL_SIDE = 1024;
constexpr long long MAX_THERMAL_CHANNELS = 4096;

}  // namespace

// ---- PanelCustomizationView ----

PanelCustomizationView::PanelCustomizationView(QQuickItem* parent) : BaseGaugeCustomizationView(parent) {}

void PanelCustomizationView::set_panel(uix::SettingsPanel* panel) {
    if (panel_ == panel) return;
    panel_ = panel;
    emit panelChanged();
}

QString PanelCustomizationView::description_path() const {
    const QString root = settings ? settings->get_base_dir() : base_dir();
    return QDir(root).filePath(description_file());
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

void PanelCustomizationView::store() {
    Json& sub = gauge_config();
    sub[stored_key()] = parser_content();
    after_store(sub);
}

void PanelCustomizationView::on_gauge_config_set() {
    write_defaults(parser_);
    Json& sub = gauge_config();
    if (!sub.contains(stored_key())) store();
    if (const Json& stored = sub[stored_key()]; stored.is_object()) {
        for (const auto& [section, options] : stored.items()) {
            if (!options.is_object()) continue;
            parser_.adddefaultsection(section);
            for (const auto& [key, value] : options.items())
                if (const auto text = option_text(value)) parser_.set(section, key, *text);
        }
    }
    if (!panel_) set_panel(new uix::SettingsPanel(this));
    register_types(*panel_);
    QString error;
    std::optional<Json> items = uix::SettingsPanel::read_description(description_path(), &error);
    if (items) {
        panel_->build(&parser_, adjust_description(std::move(*items)), panel_title());
    } else {
        panel_->build_from_file(&parser_, description_path(), panel_title());
        log_warning("{}: {}", metaObject()->className(), error.toStdString());
    }
    connect(panel_, &uix::SettingsPanel::on_config_change, this, [this] { store(); });
    after_build();
}

// ---- OverviewCustomizationView ----

void OverviewCustomizationView::overview_defaults(EnhancedConfigParser& p) {
    const std::string s = "overview_prefs";
    p.adddefaultsection(s);
    for (const StyleRow& row : overview_option_rows()) p.setdefault(s, row.key, overview_default_text(row));
}

std::vector<std::string> OverviewCustomizationView::overview_channels(const EnhancedConfigParser::Options& prefs) {
    std::vector<std::string> out;
    for (const char* prefix : {"engine_temp", "coolant_press", "oil_temp", "oil_press", "trans_temp", "fuel_level",
                               "heart_rate", "diff_temp"}) {
        if (option(prefs, std::string(prefix) + "_en") == "1") out.push_back(option(prefs, std::string(prefix) + "_channel"));
    }
    for (const std::string& corner : CORNERS)
        if (option(prefs, "tire_press_" + lower_ascii(corner) + "_en") == "1")
            out.push_back(option(prefs, "tire_pressure_channel_prefix") + corner);
    for (const std::string& corner : CORNERS)
        if (option(prefs, "brake_temp_" + lower_ascii(corner) + "_en") == "1")
            out.push_back(option(prefs, "brake_temp_channel_prefix") + corner);
    for (const std::string& corner : CORNERS) {
        const int zones = overview_zone_count(option(prefs, "tire_zones_" + lower_ascii(corner)));
        for (int z = 1; z <= zones; ++z)
            out.push_back(option(prefs, "tire_temp_channel_prefix") + corner + std::to_string(z));
    }
    return out;
}

QString OverviewCustomizationView::description_file() const {
    return QStringLiteral("quorvane/uix/gauge/overview/overview_settings.json");
}

void OverviewCustomizationView::register_types(uix::SettingsPanel& panel) {
    register_warn_alert_editor(&panel);
    register_spin_editor(&panel);
}

void OverviewCustomizationView::after_store(Json& sub) {
    Json channels = Json::array();
    if (parser().has_section("overview_prefs"))
        for (const std::string& c : overview_channels(parser().options("overview_prefs"))) channels.push_back(c);
    sub["channel"] = std::move(channels);
}

// ---- VideoCustomizationView ----

QString VideoCustomizationView::description_file() const { return QStringLiteral("quorvane/uix/gauge/video/video_settings.json"); }

void VideoCustomizationView::write_defaults(EnhancedConfigParser& p) {
    p.adddefaultsection("video_prefs");
    p.setdefault("video_prefs", "current camera", "Camera 1");
    p.setdefault("video_prefs", "zoom_to_fill", "0");
}

// ---- MapViewCustomizationView ----

QString MapViewCustomizationView::description_file() const {
    return QStringLiteral("quorvane/uix/gauge/mapview/mapview_settings.json");
}

void MapViewCustomizationView::write_defaults(EnhancedConfigParser& p) {
    p.adddefaultsection("mapview_prefs");
    p.setdefault("mapview_prefs", "draw_trace", "1");
    p.setdefault("mapview_prefs", "map_mode", "Satellite");
    p.setdefault("mapview_prefs", "max_trace_length", "1000");
}

void MapViewCustomizationView::register_types(uix::SettingsPanel& panel) {
    register_spin_editor(&panel);
    register_note(&panel);
}

Json MapViewCustomizationView::map_mode_items(Json items, bool satellite_source) {
    if (!items.is_array()) return items;
    Json out = Json::array();
    for (Json& item : items) {
        if (item.is_object() && item.value("key", Json()).is_string() && item["key"].get<std::string>() == "map_mode") {
            if (!satellite_source) continue;
            item["options"] = Json::array({"Standard", "Satellite"});
        }
        out.push_back(std::move(item));
    }
    return out;
}

Json MapViewCustomizationView::adjust_description(Json items) {
    return map_mode_items(std::move(items), map_view_extra_config_values().contains("SATELLITE_SOURCE"));
}

// ---- ThermalImageCustomizationView ----

ThermalImageCustomizationView::ThermalImageCustomizationView(QQuickItem* parent) : PanelCustomizationView(parent) {
    Clock::instance().next_frame(this, [this] {
        emit on_request_available_channels([this](const std::vector<ChannelMeta>& channels) { available_channels_ = channels; });
    });
}

QString ThermalImageCustomizationView::description_file() const {
    return QStringLiteral("quorvane/uix/gauge/thermalimage/thermalimage_settings.json");
}

void ThermalImageCustomizationView::write_defaults(EnhancedConfigParser& p) {
    const std::string s = "thermalimage_prefs";
    p.adddefaultsection(s);
    p.setdefault(s, "thermalimage_prefix", "Therm");
    p.setdefault(s, "rows", "1");
    p.setdefault(s, "cols", "1");
    p.setdefault(s, "pixels_per_channel", "1");
    p.setdefault(s, "channel_overrides", "{\"min_value\": 0, \"max_value\": 255}");
    p.setdefault(s, "thermal_scale_enabled", "1");
}

void ThermalImageCustomizationView::register_types(uix::SettingsPanel& panel) {
    register_spin_editor(&panel);
    register_channel_override_editor(&panel);
}

std::vector<std::string> ThermalImageCustomizationView::thermal_channels(const EnhancedConfigParser::Options& prefs) {
    const long long rows = whole_option(prefs, "rows", 1, 1, MAX_THERMAL_SIDE);
    const long long cols = whole_option(prefs, "cols", 1, 1, MAX_THERMAL_SIDE);
    const long long per = whole_option(prefs, "pixels_per_channel", 1, 1, 8);
    const long long n = std::min(MAX_THERMAL_CHANNELS, (rows * cols + per - 1) / per);
    const std::string prefix = option(prefs, "thermalimage_prefix");
    std::vector<std::string> out;
    out.reserve(size_t(n));
    for (long long k = 1; k <= n; ++k) out.push_back(prefix + std::to_string(k));
    return out;
}

void ThermalImageCustomizationView::after_store(Json& sub) {
    Json channels = Json::array();
    if (parser().has_section("thermalimage_prefs"))
        for (const std::string& c : thermal_channels(parser().options("thermalimage_prefs"))) channels.push_back(c);
    sub["channel"] = std::move(channels);
}

// ---- BitmapCustomizationView ----

const QString BitmapCustomizationView::BLANK_CIRCLE = QStringLiteral("quorvane/resources/images/circle.png");

QString BitmapCustomizationView::description_file() const {
    return QStringLiteral("quorvane/uix/gauge/bitmap/bitmap_settings.json");
}

void BitmapCustomizationView::write_defaults(EnhancedConfigParser& p) {
    p.adddefaultsection("bitmap_prefs");
    p.setdefault("bitmap_prefs", "keep_aspect_ratio", "1");
    p.setdefault("bitmap_prefs", "encoded_gauge_image", "");
    p.setdefault("bitmap_prefs", "encoded_preview_image", "");
}

void BitmapCustomizationView::after_build() {
    if (parser().get("bitmap_prefs", "encoded_gauge_image").value_or("").empty()) {
        const QString root = settings ? settings->get_base_dir() : base_dir();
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
    if (settings && settings->user_prefs())
        start = QString::fromStdString(
            settings->user_prefs()->get_pref("preferences", "import_image_dir", start.toStdString()).value_or(start.toStdString()));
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
    if (settings && settings->user_prefs())
        settings->user_prefs()->set_pref("preferences", "import_image_dir", info.absolutePath().toStdString());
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
        tracks->set_track_manager(track_manager);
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
