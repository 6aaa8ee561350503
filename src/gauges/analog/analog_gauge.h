#pragma once
// The analog dial: one channel for up to four laps, each with a needle and/or a sweep arc, over
// major and minor ticks with value labels, a central value text and the channel's name. Its look
// is a style dictionary ("Settings" -> "visual_settings"); without one it draws the legacy
// style, a needle-less sweep dial that follows the scale and the number of laps.
//
// The dial, ticks and arcs are scene-graph geometry kept across frames; the needles sit in a
// layer of their own above the texts and turn by a transform, so a live sample changes one
// matrix per lap that moved. Texts are the look's (AnalogGauge.qml), fed by the properties below;
// the value texts, which change with every sample, are drawn by the needle layer (their host,
// below the needles), so a sample redraws that one item and, when a sweep moved, the dial.
// Cursor moves of one frame are folded into one polish, and only the laps whose value changed
// are formatted and drawn again.

#include "gauges/analog/analog_layout.h"
#include "gauges/analog/analog_style.h"
#include "gauges/framework/base_gauge.h"
#include "uix/kit/glyph_text.h"
#include "uix/kit/sg_kit.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <array>
#include <optional>
#include <tuple>

namespace velmor::gauges {

class AnalogNeedleLayer;

class AnalogGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool legacy_mode READ legacy_mode WRITE set_legacy_mode NOTIFY styleChanged)
    Q_PROPERTY(int laps_count READ laps_count NOTIFY lapsChanged)
    Q_PROPERTY(QStringList lap_names READ lap_names NOTIFY lapsChanged)
    Q_PROPERTY(QVariantList lap_colors READ lap_colors NOTIFY lapsChanged)
    Q_PROPERTY(double dial_diameter READ dial_diameter NOTIFY styleChanged)
    Q_PROPERTY(QPointF dial_centre READ dial_centre NOTIFY styleChanged)
    Q_PROPERTY(QVariantList tick_labels READ tick_labels NOTIFY styleChanged)
    Q_PROPERTY(double label_px READ label_px NOTIFY styleChanged)
    Q_PROPERTY(QColor label_color READ label_color NOTIFY styleChanged)
    Q_PROPERTY(QString font_family READ font_family NOTIFY styleChanged)
    Q_PROPERTY(bool show_value READ show_value NOTIFY styleChanged)
    Q_PROPERTY(double value_px READ value_px NOTIFY styleChanged)
    Q_PROPERTY(double lap_value_px READ lap_value_px NOTIFY lapsChanged)
    Q_PROPERTY(double lap_name_px READ lap_name_px NOTIFY lapsChanged)
    Q_PROPERTY(double value_line_height READ value_line_height NOTIFY lapsChanged)
    Q_PROPERTY(QColor value_color READ value_color NOTIFY styleChanged)
    Q_PROPERTY(QPointF value_offset READ value_offset NOTIFY styleChanged)
    Q_PROPERTY(QString central_text READ central_text NOTIFY central_textChanged)
    Q_PROPERTY(QStringList value_texts READ value_texts NOTIFY value_textsChanged)
    // The same texts for the look's glyph texts, which follow them without a binding.
    Q_PROPERTY(velmor::uix::GlyphFeed* central_feed READ central_feed CONSTANT)
    // What draws the value texts (the needle layer): the look places them on it.
    Q_PROPERTY(velmor::uix::GlyphHost* text_host READ text_host CONSTANT)
    Q_PROPERTY(QString name_text READ name_text NOTIFY styleChanged)
    Q_PROPERTY(QString multiplier_text READ multiplier_text NOTIFY styleChanged)
    Q_PROPERTY(double name_px READ name_px NOTIFY styleChanged)
    Q_PROPERTY(QColor name_color READ name_color NOTIFY styleChanged)
    Q_PROPERTY(QPointF name_offset READ name_offset NOTIFY styleChanged)

public:
    explicit AnalogGauge(QQuickItem* parent = nullptr);
    ~AnalogGauge() override;

    // ---- host hooks ----
    void on_gauge_config(const Json& config) override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void destroy_gauge() override;

    // ---- for the style editor ----
    Json stored_style() const override { return style_.to_stored_json(); }
    Json stored_legacy_style() const override { return legacy_mode_visual_settings().to_stored_json(); }
    // A stored "visual_settings" dictionary (images and font double-encoded).
    void load_visual_settings(const Json& visual_settings);
    const AnalogStyle& style() const { return style_; }
    void set_style(const AnalogStyle& style);
    AnalogStyle legacy_mode_visual_settings() const;
    bool legacy_mode() const { return legacy_mode_; }
    void set_legacy_mode(bool on);
    // A lap shown directly (the preview sets keys 0 to 3 so).
    void set_lap(const SourceRef& lap, double value, const std::string& name, const Rgba& color);

    // ---- state ----
    // What a cursor move reads and writes (the key, the samples, the value) comes first, in the
    // lap's first two memory lines.
    struct Lap {
        SourceRef ref;
        double value = 0;
        ChannelDataPtr data;
        // Whether the shown text is value's (false: to be formatted at the next polish).
        bool text_known = false;
        double angle = 0;
        std::string name;
        Rgba color{1, 1, 1, 1};
    };
    const std::vector<Lap>& laps() const { return laps_; }
    const std::string& channel_name() const { return channel_name_; }
    const std::string& channel_unit() const { return channel_unit_; }
    AnalogScale scale() const { return scale_; }
    void set_scale(double min, double max);
    std::optional<Rgba> alert_color() const { return alert_color_; }
    const AnalogTicks& ticks() const { return ticks_; }
    // A needle's colour, and the active sweep's, for lap i.
    Rgba needle_color(size_t i) const;
    Rgba sweep_color(size_t i) const;

    // ---- the look's values ----
    int laps_count() const { return int(laps_.size()); }
    QStringList lap_names() const;
    QVariantList lap_colors() const;
    double dial_diameter() const;
    QPointF dial_centre() const { return frame_.centre; }
    QVariantList tick_labels() const { return tick_labels_; }
    double label_px() const { return dial_diameter() * style_.label_markers_font_size_pct; }
    QColor label_color() const;
    QString font_family() const { return font_family_; }
    bool show_value() const { return style_.show_central_value_label; }
    double value_px() const { return dial_diameter() * style_.central_markers_font_size_pct[0]; }
    double lap_value_px() const;
    double lap_name_px() const;
    double value_line_height() const;
    QColor value_color() const;
    QPointF value_offset() const;
    QString central_text() const { return central_feed_->text(); }
    QStringList value_texts() const;
    uix::GlyphFeed* central_feed() const { return central_feed_; }
    uix::GlyphHost* text_host() const;
    // Lap i's value text (empty past the laps shown).
    Q_INVOKABLE velmor::uix::GlyphFeed* lap_value_feed(int i) const;
    // Where the several laps' value column of that size goes, clear of the arcs, the ticks, the
    // tick labels (as given, the gauge's tick_labels) and the name's box: {x, y, scale}.
    Q_INVOKABLE QVariantMap lap_values_place(double width, double height, const QRectF& name_box,
                                             const QVariantList& labels) const;
    QString name_text() const;
    QString multiplier_text() const;
    double name_px() const { return dial_diameter() * style_.central_markers_font_size_pct[1]; }
    QColor name_color() const;
    QPointF name_offset() const;

signals:
    void styleChanged();
    void lapsChanged();
    // The central text and the laps' value texts apart: a sample re-runs only what reads the one
    // that changed.
    void central_textChanged();
    void value_textsChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    friend class AnalogNeedleLayer;
    enum Dirty : unsigned {
        DirtyStyle = 1,     // dial, ticks, tracks, labels
        DirtyValues = 2,    // needle angles, sweep ends, value texts
        DirtyTextures = 4,  // background and needle pictures
        DirtyLaps = 8,      // colours and names
    };
    void mark(unsigned flags);
    void apply_legacy();
    void refresh_alert_color();
    void rebuild_layout();
    void rebuild_textures();
    void refresh_value_texts(bool all);
    void resolve_font();
    Lap* find_lap(const SourceRef& ref);
    // A lap past MAX_LAPS_COUNT gets no needle and no sweep arc: logged.
    void refuse_lap(const SourceRef& ref) const;
    // Which element the alert colour paints, read from the style once.
    enum class AlertOn { Nothing, Needle, Sweep, Background };

    AnalogStyle style_;
    bool legacy_mode_ = false;
    std::vector<Lap> laps_;
    std::string channel_name_, channel_unit_;
    AnalogScale scale_;
    std::optional<Rgba> alert_color_;
    AlertOn alert_on_ = AlertOn::Nothing;
    size_t lap_hint_ = 0;  // where find_lap looks first: the lap after the last one found

    uix::DialFrame frame_;
    AnalogTicks ticks_;
    QVariantList tick_labels_;
    // The last place given to the laps' value column, by what it was asked with.
    using ColumnPlaceKey = std::tuple<double, double, QRectF, QVariantList, QSizeF, int>;
    mutable std::optional<std::pair<ColumnPlaceKey, QVariantMap>> column_place_;
    // The texts as the formatter gave them, to tell a changed one without making a QString.
    std::vector<std::string> shown_texts_;
    std::string shown_central_;
    bool central_known_ = false;
    uix::GlyphFeed* central_feed_ = nullptr;
    std::array<uix::GlyphFeed*, MAX_LAPS_COUNT> lap_feeds_{};
    QString font_family_ = QStringLiteral("Roboto");
    std::string font_digest_;

    unsigned dirty_ = DirtyStyle | DirtyValues | DirtyTextures;
    // What the scene graph takes at its next sync.
    unsigned sync_dirty_ = DirtyStyle | DirtyValues | DirtyTextures;
    QImage background_image_, needle_image_;     // decoded, as the style holds them
    QImage background_texture_image_;            // scaled and tinted, for the next sync
    std::vector<QImage> needle_texture_images_;  // one per lap
    bool needle_textures_dirty_ = true;          // taken by the needle layer
    QRectF needle_rect_;                         // upright, before its turn
    std::shared_ptr<ClockEvent> resize_trigger_;
    QElapsedTimer sweep_clock_;
    QTimer sweep_timer_;
    bool sweep_behind_ = false;  // a sweep's end waits for the next redraw

    AnalogNeedleLayer* needles_ = nullptr;
};

}  // namespace velmor::gauges
