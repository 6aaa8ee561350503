#pragma once
// The video widget: plays a local video file, or captures a camera device ("/dev/video...")
// live, through a VideoPlayer on its own worker. A file opens showing its first frame, paused;
// a camera keeps running. load_next_frame shows exactly the next frame and pauses again, and
// frame_rendered (a thread-safe flag that can be waited on) tells when the asked-for frame is
// up. The newest picture is taken from the player's latest-frame slot in updatePaintNode; the
// decoder's output size follows the widget 0.75 s after its size settles (never while a touch
// or a mouse button is down in its window: a drag that resizes holds the update until the
// release), and a camera is reopened at the capture size nearest the widget.
//
// A file's sound plays through the system's audio output (VideoAudioOutput) in step with the
// picture, at volume (0 silent .. 1 full); a camera and a file without sound play silent.

#include "core/clock.h"
#include "uix/video/video_player.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmor::uix {

class VideoAudioOutput;

// Set on the GUI thread after each shown frame, cleared when a step starts; any thread may
// read or wait on it.
class FrameRenderedFlag {
public:
    void set();
    void clear();
    bool is_set() const;
    // True when set within timeout_ms.
    bool wait(int timeout_ms) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool set_ = false;
};

class CustomVideo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE set_source NOTIFY sourceChanged)
    Q_PROPERTY(QString state READ state WRITE set_state NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double volume READ volume WRITE set_volume NOTIFY volumeChanged)
    Q_PROPERTY(QString fit_mode READ fit_mode WRITE set_fit_mode NOTIFY fit_modeChanged)
    Q_PROPERTY(QString error_message READ error_message NOTIFY error_messageChanged)
    Q_PROPERTY(bool eos READ eos NOTIFY eosChanged)
    Q_PROPERTY(bool is_livestream READ is_livestream NOTIFY sourceChanged)

public:
    static constexpr int MIN_ALLOWED_DIMENSION = 100;
    static constexpr double USER_INTERACTION_DELAY = 0.75;

    explicit CustomVideo(QQuickItem* parent = nullptr);
    ~CustomVideo() override;

    QString source() const { return source_; }
    void set_source(const QString& source);
    QString state() const { return state_; }
    void set_state(const QString& state);
    bool loaded() const { return loaded_; }
    double duration() const { return duration_; }
    double position() const { return position_; }
    double volume() const { return volume_; }
    void set_volume(double volume);
    QString fit_mode() const { return fit_mode_; }
    void set_fit_mode(const QString& mode);
    QString error_message() const { return error_message_; }
    bool eos() const { return eos_; }
    bool is_livestream() const;

    // Seeks to a fraction (0..1) of the duration; precise lands on the first frame at or after
    // it, else on the key frame before it.
    Q_INVOKABLE void seek(double percent, bool precise = true);
    Q_INVOKABLE void unload();
    Q_INVOKABLE void load_next_frame();
    // Sets the decoder output size (and a camera's capture size) from the widget's size.
    Q_INVOKABLE virtual void update_media_player();

    const FrameRenderedFlag& frame_rendered() const { return frame_rendered_; }
    // The capture size last chosen for a camera (empty before the first choice).
    QSize camera_resolution() const { return camera_resolution_; }
    // The player (null when nothing is loaded), for the checks of what is shown.
    const VideoPlayer* player() const { return player_.get(); }
    // Pictures drawn by the scene graph so far.
    long long pictures_drawn() const { return pictures_drawn_; }
    bool touch_active() const { return touch_active_; }
    // A mouse button is down in the widget's window.
    bool mouse_held() const { return mouse_held_; }
    // The sound's output (null while nothing with sound plays, or without an audio output).
    const VideoAudioOutput* audio_output() const { return audio_.get(); }

signals:
    void sourceChanged();
    void stateChanged();
    void loadedChanged();
    void durationChanged();
    void positionChanged();
    void volumeChanged();
    void fit_modeChanged();
    void error_messageChanged();
    void eosChanged();
    // After each frame taken over.
    void video_frame();

protected:
    // Called on the GUI thread for every frame the player hands over, after position and
    // duration are taken over.
    virtual void on_video_frame() {}
    // Reloads the source (unload, then a new player).
    void reload();

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void touchEvent(QTouchEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take_player_state();
    void arm_resize();
    void watch_window(QQuickWindow* window);
    void hold_resize();
    void release_hold(bool always);
    void set_loaded(bool loaded);
    void set_error(const QString& text);

    QString source_;
    QString state_ = QStringLiteral("stop");
    bool loaded_ = false;
    double duration_ = 1.0;
    double position_ = 0.0;
    double volume_ = 1.0;
    QString fit_mode_ = QStringLiteral("contain");
    QString error_message_;
    bool eos_ = false;

    std::unique_ptr<VideoPlayer> player_;
    std::unique_ptr<VideoAudioOutput> audio_;
    long long generation_ = 0;
    long long pictures_seen_ = 0;
    long long pictures_drawn_ = 0;
    bool step_pending_ = false;
    long long step_target_ = 0;
    QSize camera_resolution_;
    QSize frame_size_;
    bool touch_active_ = false;
    bool mouse_held_ = false;
    bool change_held_ = false;  // a size change came during the hold
    bool drop_picture_ = false;
    FrameRenderedFlag frame_rendered_;
    ClockEventPtr resize_trigger_;
    QMetaObject::Connection window_width_, window_height_;
    QPointer<QQuickWindow> watched_window_;
};

}  // namespace velmor::uix
