#pragma once
// The bitmap gauge: a picture chosen by the user ("Settings" -> "bitmap" -> "bitmap_prefs":
// "encoded_gauge_image", base64 of a PNG; "keep_aspect_ratio"), drawn over the gauge, fitted
// inside it with its aspect ratio kept or stretched to fill it, and tinted with the newest
// active colour alert of its channel (white, the picture's own colours, without one). It shows
// no values.
//
// The picture may come from outside (a preset, a shared page): it is decoded once per new
// configuration within PICTURE_LIMITS and refused with a message otherwise. It is one texture
// of the drawing kit, uploaded when the picture changes: first the full picture, then, 0.5 s
// after the gauge's or the window's size settles (never while a press on the gauge is held),
// the picture shrunk to the gauge's pixel size. A new tint changes the shader's colour only.

#include "core/clock.h"
#include "core/color.h"
#include "gauges/framework/base_gauge.h"
#include "uix/kit/picture_decode.h"

#include <QImage>
#include <QPointer>
#include <optional>

namespace velmor::gauges {

class DashboardState;

class BitmapGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(bool keep_ratio READ keep_ratio NOTIFY pictureChanged)
    Q_PROPERTY(bool has_picture READ has_picture NOTIFY pictureChanged)
    // Why the configured picture is not shown (refused); empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY pictureChanged)
    Q_PROPERTY(QColor active_color READ active_qcolor NOTIFY active_colorChanged)

public:
    static constexpr double RESCALE_DELAY = 0.5;
    static constexpr Rgba DEFAULT_COLOR{1, 1, 1, 1};
    // The picture of a configuration: at most 8 MB of PNG and 2560 x 1440 pixels (the settings
    // tab stores at most 1280 x 720).
    static const uix::DecodeLimits PICTURE_LIMITS;

    explicit BitmapGauge(QQuickItem* parent = nullptr);
    ~BitmapGauge() override;

    QString channel() const { return QString::fromStdString(channel_); }
    bool keep_ratio() const { return keep_ratio_; }
    bool has_picture() const { return !picture_.isNull(); }
    QString message() const { return message_; }
    const Rgba& active_color() const { return active_color_; }
    QColor active_qcolor() const;
    Rgba default_color = DEFAULT_COLOR;
    // The size of the texture now made or waiting (the full picture before the first rescale).
    QSize texture_size() const { return texture_size_; }
    // How many rescales have made a texture, and how many textures the scene graph has made.
    int rescales() const { return rescales_; }
    int texture_uploads() const { return uploads_; }

    void on_gauge_config(const Json& config) override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;

    // The tint for a channel: the newest active colour alert of the state, else fallback.
    static Rgba tint_for(const DashboardState* state, const std::string& channel, const Rgba& fallback);
    // Where a picture of that size is drawn in box: fitted and centred, or the whole box.
    static QRectF picture_rect(QSizeF picture, QSizeF box, bool keep_ratio);

    // Runs the scheduled rescale now.
    void rescale();
    void schedule_rescale();

signals:
    void channelChanged();
    void pictureChanged();
    void active_colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_texture_image(QImage image);
    void set_active_color(const Rgba& color);

    std::string channel_;
    QImage picture_;             // decoded once per configuration
    std::string encoded_;
    bool keep_ratio_ = true;
    QString message_;
    Rgba active_color_ = DEFAULT_COLOR;
    QImage texture_image_;       // what the texture shows
    bool picture_dirty_ = false;  // texture_image_ is not uploaded yet
    QSize texture_size_;
    QSize last_rescale_size_;
    bool press_held_ = false;
    int rescales_ = 0;
    int uploads_ = 0;
    ClockEventPtr rescale_event_;
    QPointer<QQuickWindow> watched_window_;
};

}  // namespace velmor::gauges
