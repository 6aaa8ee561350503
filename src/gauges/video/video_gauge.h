#pragma once
// The video gauge: for each shown lap the session video that covers it, in step with the
// dashboard's cursor (each cursor move seeks the lap's element to the moment it shows; during
// playback the moves arrive a few frames apart and the player decodes on to them), and in live
// mode the dashboard camera. Elements sit in a grid of two columns; each has its lap's colour
// strip (none when it is alone) and a "No video" cover wherever its video has no picture.
//
// Videos come from the context's VideoDataSource; an element whose source is refused or
// broken shows the player's message under "No video".

#include "gauges/framework/base_gauge.h"
#include "gauges/video/video_seek_plan.h"
#include "uix/video/custom_video.h"

#include <QColor>
#include <QPointer>
#include <unordered_map>
#include <optional>
#include <vector>

namespace velmor::gauges {

class VideoGauge;

// The live camera's address from the preference store's dashboard camera addresses (a JSON
// object written with single quotes; its entry "0"): the single quotes become double quotes,
// then the text is read as JSON. Empty, with a log line, when the text does not read, is not an
// object, or its entry "0" is not a camera device's address ("/dev/video...").
std::string dashboard_camera_address(const std::string& camera_urls);

// The gauge's lookup: (camera name, session id, element width) -> the video.
using VideoLookup = std::function<VideoData(const std::string& camera, const std::string& session, double width)>;

class VideoGaugeElement : public velmor::uix::CustomVideo {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor lap_color READ lap_color NOTIFY lap_colorChanged)
    Q_PROPERTY(bool video_available READ video_available NOTIFY video_availableChanged)
    Q_PROPERTY(bool initialization_completed READ initialization_completed NOTIFY initialization_completedChanged)

public:
    // Seek-target growth per decoded frame while looking for the lap's start, and the most
    // tries before the element shows what it has.
    static constexpr double SEEK_STEP = 0.0005;
    static constexpr int MAX_START_SEEKS = 40;

    explicit VideoGaugeElement(QQuickItem* parent = nullptr);

    // ---- set by the gauge ----
    std::optional<SourceRef> source_ref;
    bool livestream_mode = false;
    VideoLookup get_video_data_cb;
    VideoGauge* gauge = nullptr;
    void set_video(const QString& url, double time_offset);
    void set_lap_times(double session_time_start, double max_elapsed_time);
    void set_lap_color(const QColor& color);
    void set_gauge_config(const Json& config);
    // Asks the lookup again (address and offset).
    void refresh();

    QString video_url() const { return source(); }
    double video_time_offset() const { return plan_.time_offset; }
    QString current_camera() const { return current_camera_; }
    QColor lap_color() const { return lap_color_; }
    bool video_available() const { return video_available_; }
    bool initialization_completed() const { return initialization_completed_; }
    // The seek maths for the current duration.
    VideoSeekPlan plan() const;
    // Re-evaluates whether there is picture at seconds into the lap (pausing where there is
    // none); true when there is.
    bool check_video_available(double seconds_into_lap);
    // The element's lap restarts: back to the lap's start.
    void restart(const QString& gauge_state);
    // Where the gauge's cursor is in this lap (minutes elapsed), applied now or once the
    // element has found its lap's start.
    void follow(double elapsed, const QString& gauge_state);
    void apply_gauge_state(const QString& gauge_state);
    // Marks the element without picture when its video has ended, else shows its next frame.
    void step_frame();
    // The last seek asked for (fraction), for checks.
    std::optional<double> last_seek() const { return last_seek_; }
    int seeks_asked() const { return seeks_asked_; }

    void update_media_player() override;

signals:
    void lap_colorChanged();
    void video_availableChanged();
    void initialization_completedChanged();

protected:
    void on_video_frame() override;

private:
    void on_loaded_changed();
    void on_position_changed();
    void schedule_start_seek();
    void precise_seek(double fraction);
    void set_available(bool available);
    void set_initialized(bool done);

    VideoSeekPlan plan_;
    QString current_camera_ = QStringLiteral("Camera 1");
    QColor lap_color_ = Qt::white;
    bool video_available_ = false;
    bool initialization_completed_ = false;
    std::optional<double> seek_target_;
    int start_seeks_ = 0;
    ClockEventPtr start_seek_;
    std::optional<double> pending_elapsed_;
    QString pending_state_;
    std::optional<double> last_seek_;
    int seeks_asked_ = 0;
};

class VideoGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mute READ mute WRITE set_mute NOTIFY muteChanged)
    Q_PROPERTY(QString state READ state WRITE set_state NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY elementsChanged)
    Q_PROPERTY(bool mobile READ mobile CONSTANT)

public:
    explicit VideoGauge(QQuickItem* parent = nullptr);
    ~VideoGauge() override;

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void refresh_view() override;
    std::vector<GaugeOptionButton> create_option_buttons() override;
    void destroy_gauge() override;
    void on_gauge_config(const Json& config) override;

    bool mute() const { return mute_; }
    void set_mute(bool mute);
    QString state() const { return state_; }
    void set_state(const QString& state);
    bool empty() const { return elements_.empty(); }
    static bool mobile();
    void set_livestream(bool on);

    // Every loaded element shows its next frame and pauses again.
    void load_next_frame();
    bool initialization_completed() const;
    bool current_frame_rendered() const;
    // A preference changed: refresh soon.
    void user_preferences_updated() { schedule_refresh_view(); }

    // The data source's answer for camera and session.
    VideoData get_video_data(const std::string& camera, const std::string& session, double width) const;
    const std::vector<SourceRef>& selected_laps() const { return selected_laps_; }
    VideoGaugeElement* element_of(const SourceRef& lap) const;
    VideoGaugeElement* live_element() const { return live_; }
    std::vector<VideoGaugeElement*> elements() const;
    // What went to the playback callback ("reset"), for checks.
    void send_reset();

signals:
    void muteChanged();
    void stateChanged();
    void elementsChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    void lap_added(const SourceRef& lap);
    // The source's answer for a session changed: its laps without a video ask again.
    void on_video_data_changed(const QString& session_id);
    void watch_video_source();
    void lap_removed(const SourceRef& lap);
    VideoGaugeElement* make_element();
    void elements_changed();
    void layout_elements();

    std::unordered_map<SourceRef, std::vector<double>> elapsed_time_datas_;
    std::unordered_map<SourceRef, std::vector<double>> session_time_datas_;
    std::vector<SourceRef> selected_laps_;
    std::vector<std::pair<SourceRef, QPointer<VideoGaugeElement>>> elements_;
    QPointer<VideoGaugeElement> live_;
    QPointer<VideoDataSource> watched_source_;
    std::unordered_map<SourceRef, long long> last_index_;
    std::unordered_map<SourceRef, QColor> saved_colors_;
    bool mute_ = false;
    QString state_ = QStringLiteral("pause");
};

}  // namespace velmor::gauges
