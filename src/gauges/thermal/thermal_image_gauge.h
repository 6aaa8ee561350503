#pragma once
// The thermal image gauge: the picture of an infrared sensor at the cursor, one picture per lap
// side by side, each pixel on the heat scale of the configured range, with an optional heat
// legend. The pictures come packed into channels (thermal_frames.h); every frame of a recorded
// lap is unpacked once when its view is built and kept by sample index as a picture in the
// format the look's PixelFrameItem paints, so a cursor move only hands a prepared picture to the
// view's PixelFrame (shared, not copied) and the paint copies its rows into the one texture. A
// live lap unpacks one frame per new sample and drops the frames of the samples the lap drops,
// so the frames stay aligned with the samples.

#include "gauges/framework/base_gauge.h"
#include "gauges/thermal/thermal_frames.h"
#include "uix/kit/pixel_frame.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace velmor::gauges {

// A frame as a view keeps it: the picture in the PixelFrame's format, or (null picture) why the
// sample has none.
struct ThermalPicture {
    QImage picture;
    QString refusal;
};

class ThermalImageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by their thermal image gauge")
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    // "Missing channels:" with the first missing name, or why the frame at the cursor was refused.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(velmor::uix::PixelFrame* frame READ frame CONSTANT)

public:
    // The lap's channels (name -> data), the layout and the colour range.
    ThermalImageView(const std::map<std::string, ChannelDataPtr>& channel_datas, const ThermalSettings& settings,
                     QObject* parent);

    const QString& message() const { return message_; }
    uix::PixelFrame* frame() const { return frame_; }
    const QStringList& missing_channels() const { return missing_; }
    // Frames kept, one per sample of the lap's longest channel.
    size_t frame_count() const { return frames_.size(); }
    const ThermalPicture* frame_at(long long index) const;
    // The index shown last (-1: none).
    long long shown_index() const { return shown_; }

    // Shows the kept frame of the index; nothing for an index without one or a lap missing channels.
    void update_data_index(long long index);
    // A live lap: frames for the appended samples, the first removed dropped.
    void update_data(size_t appended, size_t removed);

signals:
    void messageChanged();

private:
    size_t sample_count() const;
    ThermalPicture frame_of(size_t index) const;
    void set_message(const QString& message);

    ThermalSettings settings_;
    std::vector<const SampleBuffer<double>*> channels_;
    std::vector<ChannelDataPtr> held_;
    QStringList missing_;
    QString title_;
    QString message_;
    QString missing_message_;
    uix::PixelFrame* frame_;
    std::array<std::uint32_t, 256> palette_{};  // every reading's pixel
    std::deque<ThermalPicture> frames_;
    long long shown_ = -1;
};

class ThermalImageGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList views READ view_objects NOTIFY viewsChanged)
    Q_PROPERTY(double min_value READ min_value NOTIFY settingsChanged)
    Q_PROPERTY(double max_value READ max_value NOTIFY settingsChanged)
    Q_PROPERTY(bool show_thermal_scale READ show_thermal_scale NOTIFY settingsChanged)
    // The palette's dark primary text, the colour of the views' messages.
    Q_PROPERTY(QColor message_color READ message_color CONSTANT)

public:
    explicit ThermalImageGauge(QQuickItem* parent = nullptr);

    void on_gauge_config(const Json& config) override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void clear_data(const SourceRef& lap) override;
    void refresh_view() override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;

    const ThermalSettings& settings() const { return settings_; }
    static QColor message_color();
    double min_value() const { return settings_.min_value; }
    double max_value() const { return settings_.max_value; }
    bool show_thermal_scale() const { return configured_ && settings_.show_scale; }
    const std::vector<ThermalImageView*>& views() const { return views_; }
    QVariantList view_objects() const;
    ThermalImageView* view_of(const SourceRef& lap) const;

signals:
    void viewsChanged();
    void settingsChanged();

private:
    ThermalSettings settings_;
    bool configured_ = false;
    ChannelDataByName gauge_data_;
    std::vector<ThermalImageView*> views_;
    std::vector<SourceRef> view_laps_;
};

}  // namespace velmor::gauges
