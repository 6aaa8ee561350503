#pragma once
// The gauge editor's settings tabs that are not channel pickers or style editors.
//
// PanelCustomizationView is the "Settings" tab of the five panel types: a private config parser
// of text options shown through a settings panel built from a panel description file under the
// base folder, and mirrored into the tab's sub-dictionary as {stored key: {section: {option:
// value}}} at every change. What one type's tab differs in is data, its PanelSettings
// (gauges/framework/panel_settings.h, given by the type-table row): stored key, section,
// description file, title, the option rows (defaults, choices, ranges) and the custom item types.
// Opening one fills the parser with the rows' defaults (an option only when absent), stores them
// when the sub-dictionary has no stored key yet, then copies what is stored over them. The video
// tab is the class itself (its look VideoCustomizationView.qml); a subclass adds behaviour:
//   OverviewCustomizationView      "overview"      (+ "channel": the channels of the enabled sensors)
//   BitmapCustomizationView        "bitmap"        (+ the picture: select, checks, encoding, preview)
//   MapViewCustomizationView       "mapview"       (the map mode item only with a satellite source)
//   ThermalImageCustomizationView  "thermalimage"  (+ "channel": the pixel channels)
// The sixth, TrackCustomizationView ("Track"), is the track browser in single selection: the
// first selected id becomes "track_id".

#include "core/prefs.h"
#include "racecalc/geo/geo_point.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/bitmap/bitmap_settings.h"
#include "gauges/framework/panel_settings.h"
#include "gauges/map/map_view_settings.h"
#include "gauges/overview/overview_prefs.h"
#include "gauges/thermal/thermal_prefs.h"
#include "gauges/video/video_settings.h"
#include "uix/kit/picture_decode.h"
#include "uix/settings/settings_panel.h"

#include <QPointer>
#include <QStringList>
#include <string>
#include <vector>

namespace velmor::uix {
class TracksBrowser;
}

namespace velmor::gauges {

class PanelCustomizationView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    // The look's panel; without a look the tab makes a bare one.
    Q_PROPERTY(velmor::uix::SettingsPanel* panel READ panel WRITE set_panel NOTIFY panelChanged)

public:
    // A tab without its settings builds nothing until they are given (set_panel_settings).
    explicit PanelCustomizationView(QQuickItem* parent = nullptr) : BaseGaugeCustomizationView(parent) {}
    explicit PanelCustomizationView(const PanelSettings& settings, QQuickItem* parent = nullptr);

    uix::SettingsPanel* panel() const { return panel_; }
    void set_panel(uix::SettingsPanel* panel);
    // What the tab edits (before the configuration is set).
    void set_panel_settings(const PanelSettings& settings) { panel_settings_ = &settings; }
    const PanelSettings* panel_settings() const { return panel_settings_; }
    EnhancedConfigParser& parser() { return parser_; }
    // The description file under the base folder.
    QString description_path() const;
    // {section: {option: value}} of every section of the parser.
    Json parser_content() const;
    // The options of the tab's section as the parser holds them ({} without one).
    Json section_content() const;

signals:
    void panelChanged();

protected:
    // The description's items, completed from the rows, before the panel is built from them.
    virtual Json adjust_description(Json items) { return items; }
    // After every store, with the sub-dictionary.
    virtual void after_store(Json&) {}
    // After the panel is built.
    virtual void after_build() {}

    void on_gauge_config_set() override;
    // The parser into the sub-dictionary.
    void store();

private:
    const PanelSettings* panel_settings_ = nullptr;
    EnhancedConfigParser parser_;
    QPointer<uix::SettingsPanel> panel_;
};

class OverviewCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit OverviewCustomizationView(QQuickItem* parent = nullptr) : PanelCustomizationView(overview_panel(), parent) {}
    static OverviewCustomizationView* create() { return new OverviewCustomizationView(); }

protected:
    void after_store(Json& sub) override;
};

class MapViewCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MapViewCustomizationView(QQuickItem* parent = nullptr) : PanelCustomizationView(MapViewSettings::panel(), parent) {}
    static MapViewCustomizationView* create() { return new MapViewCustomizationView(); }

    // The description with the "map_mode" items left out without a satellite source.
    static Json map_mode_items(Json items, bool satellite_source);

protected:
    Json adjust_description(Json items) override;
};

class ThermalImageCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ThermalImageCustomizationView(QQuickItem* parent = nullptr);
    static ThermalImageCustomizationView* create() { return new ThermalImageCustomizationView(); }

    const std::optional<std::vector<ChannelMeta>>& available_channels() const { return available_channels_; }

protected:
    Json adjust_description(Json items) override;
    void after_store(Json& sub) override;

private:
    std::optional<std::vector<ChannelMeta>> available_channels_;
};

class BitmapCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    // The stored picture shrunk to the preview's size, as a data address; empty without one.
    Q_PROPERTY(QString preview_source READ preview_source NOTIFY previewChanged)
    // The preview's size in pixels (set by the look).
    Q_PROPERTY(QSizeF preview_size READ preview_size WRITE set_preview_size NOTIFY previewChanged)
    Q_PROPERTY(QString file_name READ file_name NOTIFY file_nameChanged)
    // Why the last chosen file was refused; empty after one that was taken.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static const QString BLANK_CIRCLE;
    static constexpr double MAX_FILE_SIZE = 1;  // MB
    static constexpr int THUMBNAIL_WIDTH = 1280;
    static constexpr int THUMBNAIL_HEIGHT = 720;
    // A chosen file's picture may have at most this many pixels (checked before it is decoded).
    static constexpr qint64 MAX_PIXELS = 40'000'000;

    explicit BitmapCustomizationView(QQuickItem* parent = nullptr) : PanelCustomizationView(BitmapSettings::panel(), parent) {}
    static BitmapCustomizationView* create() { return new BitmapCustomizationView(); }

    QString preview_source() const { return preview_source_; }
    QSizeF preview_size() const { return preview_size_; }
    void set_preview_size(QSizeF size);
    QString file_name() const { return file_name_; }
    QString message() const { return message_; }

    // "Select": the file chooser for one png, jpg or jpeg picture.
    Q_INVOKABLE void select_image();
    // The chooser's answer (the GUI thread): the first path is checked and taken.
    void on_files_chosen(const QStringList& paths);
    // The picture of a file as stored (base64 of a PNG shrunk to fit 1280 x 720); the refusal
    // in error otherwise.
    static QByteArray encode_image_file(const QString& path, QString* error = nullptr);

signals:
    void previewChanged();
    void file_nameChanged();
    void messageChanged();

protected:
    void after_build() override;

private:
    void set_image(const QByteArray& encoded);
    void refresh_preview();
    void refuse(const QString& text);

    QString preview_source_;
    QSizeF preview_size_{250, 150};
    QString file_name_;
    QString message_;
};

class TrackCustomizationView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TrackCustomizationView(QQuickItem* parent = nullptr) : BaseGaugeCustomizationView(parent) {}
    static TrackCustomizationView* create() { return new TrackCustomizationView(); }

    // The look's browser, or null.
    uix::TracksBrowser* browser() const;
    // "last_center" as a point, or none (absent or of another form).
    std::optional<GeoPoint> last_center();
    // The browser's selection: the first id becomes "track_id"; an empty one keeps it (logged).
    Q_INVOKABLE void tracks_selected(const QStringList& ids);

protected:
    void on_gauge_config_set() override;
};

}  // namespace velmor::gauges
