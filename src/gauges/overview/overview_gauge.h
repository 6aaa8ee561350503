#pragma once
// The overview gauge: the state of the whole car at the cursor, seen from above, one car panel
// per lap. Each wheel corner shows its tyre's temperature zones, its brake temperature and its
// tyre pressure; the middle of the car its engine, transmission, differential, fuel cell and
// the driver's heart rate, each sensor coloured by its alert level against the thresholds of
// the gauge's "Settings" -> "overview" -> "overview_prefs" (the tab's defaults for what a stored
// section lacks).
//
// A panel binds each shown element to its lap's channel once (a ChannelDataContext); a cursor
// move hands every bound element its channel's value at the index. Elements are QObjects the
// look (OverviewGauge.qml) shows: its value texts and tyre and brake blocks are parts that the
// car's layers draw (overview_parts.h), told once at the end of a pass; colours have change
// signals of their own emitted only when they change.

#include "gauges/framework/base_gauge.h"
#include "gauges/overview/overview_prefs.h"
#include "uix/color/qt_color.h"
#include "uix/kit/glyph_text.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmor::gauges {

class OverviewPart;
class OverviewLayer;

// One value a panel shows: a tyre zone, a brake, a tyre pressure or a sensor. On a cache line
// of its own, so that what a sample reads lies in one line (see the members).
class alignas(64) OverviewElement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by their overview panel")
    Q_PROPERTY(QString key MEMBER key_ CONSTANT)
    // Bound to a channel and switched on (a brake or pressure switched off, a sensor disabled
    // or a channel the lap lacks: false).
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString units READ units NOTIFY enabledChanged)
    Q_PROPERTY(QString value_text READ value_text NOTIFY value_textChanged)
    Q_PROPERTY(velmor::uix::GlyphFeed* value_feed READ value_feed CONSTANT)
    // The drawing's colour: heat for zones and brakes, the alert colour for sensors, grey while
    // not enabled.
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    // The value label's colour (a zone's label follows its heat in steps; the others black).
    Q_PROPERTY(QColor label_color READ label_color NOTIFY label_colorChanged)
    Q_PROPERTY(int alert_level READ alert_level NOTIFY colorChanged)

public:
    enum class Kind : quint8 { TireZone, Brake, Pressure, Sensor };
    static constexpr Rgba DISABLED_COLOR{0.5, 0.5, 0.5, 1.0};
    static constexpr Rgba LEVEL_COLORS[3]{{0.0, 0.9, 0.0, 1.0}, {0.9, 0.9, 0.0, 1.0}, {0.9, 0.0, 0.0, 1.0}};
    // A zone label's colour is its heat in this many steps (each colour is a glyph atlas).
    static constexpr int LABEL_HEAT_STEPS = 6;

    OverviewElement(Kind kind, QString key, QObject* parent);

    Kind kind() const { return kind_; }
    bool enabled() const { return enabled_; }
    const QString& units() const { return units_; }
    const QString& value_text() const { return value_text_; }
    // The text for a reader that draws it as glyphs: made when first asked for, then fed with
    // every text (no look of the overview reads it: its labels take the text and its serial).
    uix::GlyphFeed* value_feed() const;
    // Made from its components (those of an RGB colour, which give it back exactly), so that
    // a sample compares and writes the colour in the element's first lines only.
    QColor color() const { return uix::to_qcolor(rgba_); }
    // The colour as the drawings take it (the components of color()).
    const Rgba& color_rgba() const { return rgba_; }
    QColor label_color() const { return label_color_; }
    QRgb label_rgb() const { return label_rgb_; }
    int alert_level() const { return alert_level_; }
    // Counts the changes of the value text (a drawing compares it instead of the text).
    quint32 text_serial() const { return text_serial_; }
    // The last value shown (clamped for zones and brakes); NaN before the first.
    double value() const { return value_; }
    const OverviewThresholds& thresholds() const { return thresholds_; }
    // Whether a zone's colour changed since the last call (which clears it).
    bool take_zone_color_moved() { return std::exchange(zone_color_moved_, false); }

    // Binds the element (units from the channel) or, with enabled false, leaves it unbound.
    void bind(bool enabled, const QString& units, const OverviewThresholds& thresholds = {});
    // The channel's value at the cursor.
    void set_value(double v);

signals:
    void enabledChanged();
    void value_textChanged();
    void colorChanged();
    void label_colorChanged();

protected:
    // The per-sample signals are emitted only once something connected to them: an emit without
    // receivers still reads the object's connections and QML data, cold at every sample.
    void connectNotify(const QMetaMethod& signal) override;

private:
    // The value as a whole number (with its units but for a pressure), written only when it changed.
    void show_number(double v);
    void clear_number();
    // value_text_ changed.
    void text_changed();
    // label null: the label's colour stays (it is not read).
    void set_colors(const QColor& color, const QColor* label, int level);
    // The same with the colour's components as a QColor of it gives them back (held_rgba).
    void set_held_colors(const Rgba& held, const QColor* label, int level);

    // What every sample reads and writes first, together at the object's start (the rest is
    // read only when a colour changes or the element is bound): a step touches every element,
    // cold after the idle wait for the frame.
    Kind kind_;
    bool enabled_ = false;
    // Whether the text shows a number, whether the feed was made, and whether something
    // connected to value_textChanged, colorChanged, label_colorChanged.
    bool number_shown_ = false;
    bool feed_made_ = false;
    bool text_receivers_ = false, color_receivers_ = false, label_receivers_ = false;
    quint8 shown_digits_ = 0;  // the whole number's digits in the text
    int alert_level_ = 0;
    quint32 text_serial_ = 0;
    QRgb label_rgb_ = 0;
    // A zone's colour changed since its corner last looked (the corner is not read per sample:
    // reaching it through parent() reads the object's private data, a cold line of its own).
    bool zone_color_moved_ = false;
    double value_ = 0;
    // What the text and colours show: the whole number, the heat fraction and the label's step.
    long long shown_number_ = 0;
    double shown_fraction_ = std::nan("");
    double shown_step_ = 0;
    QString value_text_;
    // The colour, read by the heat blocks at every pass.
    Rgba rgba_{};
    // Read less often: the thresholds by a sensor's every sample, the units by a text with more
    // or fewer digits than the last, the feed (once made) by every text, the rest by a colour
    // change or a binding.
    OverviewThresholds thresholds_;
    QString units_;
    mutable uix::GlyphFeed* value_feed_ = nullptr;
    QString key_;
    QColor label_color_;
};

// One wheel: its tyre zones, its brake and its tyre pressure.
class HeatmapCorner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by their overview panel")
    Q_PROPERTY(QString suffix MEMBER suffix_ CONSTANT)
    Q_PROPERTY(int tire_zones READ tire_zones NOTIFY zonesChanged)
    Q_PROPERTY(QVariantList zones READ zone_objects NOTIFY zonesChanged)
    // The first zone, or null (the one label under a tyre of one zone).
    Q_PROPERTY(velmor::gauges::OverviewElement* first_zone READ first_zone NOTIFY zonesChanged)
    Q_PROPERTY(QString tire_units READ tire_units NOTIFY zonesChanged)
    Q_PROPERTY(velmor::gauges::OverviewElement* brake READ brake CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* pressure READ pressure CONSTANT)
    Q_PROPERTY(bool brake_enabled READ brake_enabled NOTIFY zonesChanged)
    Q_PROPERTY(bool tire_pressure_enabled READ tire_pressure_enabled NOTIFY zonesChanged)

public:
    HeatmapCorner(QString suffix, QObject* parent);

    int tire_zones() const { return int(zones_.size()); }
    const std::vector<OverviewElement*>& zones() const { return zones_; }
    QVariantList zone_objects() const;
    OverviewElement* first_zone() const { return zones_.empty() ? nullptr : zones_.front(); }
    QString tire_units() const { return tire_units_; }
    OverviewElement* brake() const { return brake_; }
    OverviewElement* pressure() const { return pressure_; }
    bool brake_enabled() const { return brake_enabled_; }
    bool tire_pressure_enabled() const { return tire_pressure_enabled_; }

    // The corner's zone count (zone elements are made again only when it changes) and flags.
    void configure(int zones, bool brake_enabled, bool pressure_enabled);
    void set_tire_units(const QString& units);
    // Emits zone_colorsChanged once when some zone's colour changed since the last flush.
    void flush_zone_colors();

signals:
    void zonesChanged();
    // Zone colours changed (the tyre drawing redraws): once a pass of the panel over its samples.
    void zone_colorsChanged();

protected:
    // zone_colorsChanged is emitted only once something connected to it.
    void connectNotify(const QMetaMethod& signal) override;

private:
    QString suffix_;
    std::vector<OverviewElement*> zones_;
    OverviewElement* brake_;
    OverviewElement* pressure_;
    QString tire_units_;
    bool brake_enabled_ = false;
    bool tire_pressure_enabled_ = false;
    bool zone_colors_receivers_ = false;
};

// An element bound to one channel of the panel's lap.
struct ChannelDataContext {
    ChannelDataPtr channel_data;
    OverviewElement* element = nullptr;
};

// The car of one lap.
class OverviewPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by their overview gauge")
    Q_PROPERTY(velmor::gauges::HeatmapCorner* lf READ lf CONSTANT)
    Q_PROPERTY(velmor::gauges::HeatmapCorner* rf READ rf CONSTANT)
    Q_PROPERTY(velmor::gauges::HeatmapCorner* lr READ lr CONSTANT)
    Q_PROPERTY(velmor::gauges::HeatmapCorner* rr READ rr CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* engine_temp READ engine_temp CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* coolant_press READ coolant_press CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* oil_temp READ oil_temp CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* oil_press READ oil_press CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* trans_temp READ trans_temp CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* diff_temp READ diff_temp CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* fuel_level READ fuel_level CONSTANT)
    Q_PROPERTY(velmor::gauges::OverviewElement* heart_rate READ heart_rate CONSTANT)
    // The engine picture: the highest alert level of its four sensors, grey while all are off.
    Q_PROPERTY(QColor engine_color READ engine_color NOTIFY engine_colorChanged)
    Q_PROPERTY(bool upper_engine_glyph READ upper_engine_glyph NOTIFY boundChanged)
    Q_PROPERTY(bool lower_engine_glyph READ lower_engine_glyph NOTIFY boundChanged)

public:
    explicit OverviewPanel(QObject* parent = nullptr);

    HeatmapCorner* lf() const { return corners_[0]; }
    HeatmapCorner* rf() const { return corners_[1]; }
    HeatmapCorner* lr() const { return corners_[2]; }
    HeatmapCorner* rr() const { return corners_[3]; }
    HeatmapCorner* corner(int i) const { return corners_[size_t(i)]; }
    OverviewElement* sensor(const std::string& key) const;
    OverviewElement* engine_temp() const { return sensor("engine_temp"); }
    OverviewElement* coolant_press() const { return sensor("coolant_press"); }
    OverviewElement* oil_temp() const { return sensor("oil_temp"); }
    OverviewElement* oil_press() const { return sensor("oil_press"); }
    OverviewElement* trans_temp() const { return sensor("trans_temp"); }
    OverviewElement* diff_temp() const { return sensor("diff_temp"); }
    OverviewElement* fuel_level() const { return sensor("fuel_level"); }
    OverviewElement* heart_rate() const { return sensor("heart_rate"); }
    QColor engine_color() const { return engine_color_; }
    bool upper_engine_glyph() const { return upper_glyph_; }
    bool lower_engine_glyph() const { return lower_glyph_; }

    // Binds every element to the lap's channels (name -> data) under the options.
    void bind(const std::map<std::string, ChannelDataPtr>& channel_datas, const Json& prefs);
    const std::vector<ChannelDataContext>& data_ctxs() const { return data_ctxs_; }
    // Every bound element takes its channel's value at index, in the order bound; a channel
    // without that sample stops the pass there.
    void update_data_index(long long index);

    // The parts of the look that show this car's values (labels, heat blocks: they register
    // themselves by what they show) and the layers that draw them, told once a pass.
    void add_part(OverviewPart* part);
    void remove_part(OverviewPart* part);
    const std::vector<OverviewPart*>& parts() const { return parts_; }
    void add_layer(OverviewLayer* layer);
    void remove_layer(OverviewLayer* layer);
    const std::vector<OverviewLayer*>& layers() const { return layers_; }
    // A part's place or look changed: every layer places its parts again.
    void parts_changed();

signals:
    void engine_colorChanged();
    void boundChanged();

private:
    void refresh_engine_color();

    std::array<HeatmapCorner*, 4> corners_{};
    std::map<std::string, OverviewElement*> sensors_;
    std::vector<ChannelDataContext> data_ctxs_;
    std::vector<OverviewPart*> parts_;
    std::vector<OverviewLayer*> layers_;  // a layer lets go of the panel when it goes
    QColor engine_color_;
    bool upper_glyph_ = false, lower_glyph_ = false;
};

class OverviewGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList panels READ panel_objects NOTIFY panelsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY gridChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gridChanged)

public:
    explicit OverviewGauge(QQuickItem* parent = nullptr);

    void on_gauge_config(const Json& config) override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void refresh_view() override;
    void update_data_index(const SourceRef& lap, long long index) override;

    const std::vector<OverviewPanel*>& panels() const { return panels_; }
    QVariantList panel_objects() const;
    // The panel of a lap, or null.
    OverviewPanel* panel_of(const SourceRef& lap) const;
    int rows() const { return grid_.rows; }
    int columns() const { return grid_.columns; }
    const Json& prefs() const { return prefs_; }
    // The held data: channel name -> one entry per lap, in arrival order.
    const std::map<std::string, std::vector<ChannelDataPtr>>& gauge_data() const { return gauge_data_.by_name; }

    // A zone label's font (the look reports it when it changes): a while later the glyph atlases
    // of all its heat steps are made and kept, so that a label changing colour during a live
    // session finds its atlas made instead of drawing one then.
    Q_INVOKABLE void keep_zone_label_colours(const QFont& font);
    // How long after the last reported font the atlases are made (a resize reports many).
    static constexpr int LABEL_ATLAS_DELAY_MS = 1000;
    // The fonts whose atlases are kept, the latest last: the side column's and the one label's.
    static constexpr size_t KEPT_LABEL_FONTS = 2;
    std::vector<QString> kept_zone_label_fonts() const;
    // The kept atlases of a zone label font (by its key), one a heat step; null when not made.
    const std::vector<std::shared_ptr<uix::GlyphAtlas>>* zone_label_atlases(const QString& font_key) const;

signals:
    void panelsChanged();
    void gridChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    bool landscape() const;
    void place_grid();

    void make_zone_label_atlases();

    Json prefs_ = overview_prefs_with_defaults(Json::object());
    struct KeptLabelFont {
        QString key;
        std::vector<std::shared_ptr<uix::GlyphAtlas>> atlases;
    };
    std::vector<QFont> pending_label_fonts_;
    std::deque<KeptLabelFont> kept_label_fonts_;
    QTimer label_atlas_timer_;
    ChannelDataByName gauge_data_;
    std::vector<OverviewPanel*> panels_;
    std::vector<SourceRef> panel_laps_;
    OverviewGrid grid_;
};

}  // namespace velmor::gauges
