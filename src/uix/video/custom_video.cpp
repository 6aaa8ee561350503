/*
 * Ties a video item's properties to a decoder that runs on its own worker. Each reload drops the
 * old player and makes a new one under a new generation number; the player's notices hop to the
 * GUI thread, where take_player_state copies one snapshot into the members and signals what
 * changed. Size changes, touches and mouse buttons meet in arm_resize, which either restarts one
 * delayed trigger or notes the change until the hold ends. Pictures take another way:
 * updatePaintNode fetches them from the player's slot when the scene graph draws.
 */
#include "uix/video/custom_video.h"

#include "core/log.h"
#include "core/threading.h"
#include "uix/video/video_audio_output.h"
#include "uix/video/video_source.h"

#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTouchEvent>

namespace velmor::uix {

void FrameRenderedFlag::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a mutex
    // still held here.
    cv_.notify_all();
}

void FrameRenderedFlag::clear() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool FrameRenderedFlag::is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool FrameRenderedFlag::wait(int timeout_ms) const {
    std::unique_lock lock(mutex_);
    // The predicate covers a flag that was set before the call (no waiting at all) and spurious
    // wake-ups; on a timeout its last value is the result. Waiting does not reset the flag.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return set_; });
}

CustomVideo::CustomVideo(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setAcceptTouchEvents(true);
    // Made before watch_window, whose size handlers use the trigger.
    resize_trigger_ = Clock::instance().create_trigger(this, USER_INTERACTION_DELAY, [this] { update_media_player(); });
    // Made inside a shown item: its window's scene change came before this type's own.
    watch_window(window());
}

CustomVideo::~CustomVideo() {
    // Cancelled first, so that no delayed update reaches a half-destroyed item; the sound then
    // goes before the player, as in unload.
    resize_trigger_->cancel();
    if (watched_window_) watched_window_->removeEventFilter(this);
    audio_.reset();
    player_.reset();
}

bool CustomVideo::is_livestream() const { return !source_.isEmpty() && is_camera_source(source_); }

void CustomVideo::set_source(const QString& source) {
    if (source == source_) return;
    source_ = source;
    // A size chosen for the previous camera says nothing about the new one; empty makes reload
    // start from 1280x720.
    camera_resolution_ = {};
    emit sourceChanged();
    reload();
}

// "play" after the end rewinds first; every other value pauses, and "stop" also goes back to the
// start. Without a player just the text is kept, and a file that finishes loading later turns it
// into "pause".
void CustomVideo::set_state(const QString& state) {
    if (state == state_) return;
    state_ = state;
    if (player_) {
        if (state_ == QStringLiteral("play")) {
            if (eos_) player_->seek_fraction(0, true);
            player_->play();
        } else {
            player_->pause();
            if (state_ == QStringLiteral("stop")) player_->seek_fraction(0, true);
        }
    }
    emit stateChanged();
}

void CustomVideo::set_volume(double volume) {
    // Clamped before the comparison: 1.7 at full volume becomes 1.0 and counts as no change.
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == volume_) return;
    volume_ = volume;
    if (audio_) audio_->set_volume(volume_);
    emit volumeChanged();
}

void CustomVideo::set_fit_mode(const QString& mode) {
    if (mode == fit_mode_) return;
    fit_mode_ = mode;
    // A covering picture is larger than the item on one axis, so the overhang has to be cut off.
    setClip(fit_mode_ == QStringLiteral("cover"));
    emit fit_modeChanged();
    update();
}

void CustomVideo::set_loaded(bool loaded) {
    if (loaded == loaded_) return;
    loaded_ = loaded;
    emit loadedChanged();
}

void CustomVideo::set_error(const QString& text) {
    if (text == error_message_) return;
    error_message_ = text;
    emit error_messageChanged();
}

void CustomVideo::unload() {
    ++generation_;
    // The sound stops first; then the decoder is joined (a notice it posted meanwhile carries an
    // old generation and is dropped).
    audio_.reset();
    player_.reset();
    // step_target_ was counted on the player that is now gone, so a step still under way cannot
    // carry over.
    step_pending_ = false;
    pictures_seen_ = 0;
    frame_size_ = {};
    if (eos_) {
        eos_ = false;
        emit eosChanged();
    }
    set_loaded(false);
    update();
}

void CustomVideo::reload() {
    unload();
    set_error({});
    if (source_.isEmpty()) return;
    if (const QString refusal = video_source_refusal(source_); !refusal.isEmpty()) {
        log_warning("CustomVideo: {}", refusal.toStdString());
        set_error(refusal);
        return;
    }
    const bool camera = is_camera_source(source_);
    // Read after unload has raised it. The notices of this player carry this number, and the next
    // unload makes them stale.
    const long long generation = generation_;
    QPointer<CustomVideo> self(this);
    // A camera is silent; a file's sound is decoded only where there is an output for it.
    const bool with_audio = !camera && VideoAudioOutput::device_available();
    player_ = std::make_unique<VideoPlayer>(
        source_, camera_resolution_.isEmpty() ? QSize(1280, 720) : camera_resolution_,
        [self, generation] {
            // The check runs on the GUI thread, when the notice arrives: by then the item may be
            // gone or may have another player.
            post_to_gui(self.data(), [self, generation] {
                if (self && self->generation_ == generation) self->take_player_state();
            });
        },
        with_audio);
    if (camera) {
        state_ = QStringLiteral("play");
        emit stateChanged();
    }
    // 1.0 stands for an unknown duration, here and in take_player_state, so duration_ stays above
    // zero and can be divided by.
    if (duration_ != 1.0) {
        duration_ = 1.0;
        emit durationChanged();
    }
    if (position_ != 0.0) {
        position_ = 0.0;
        emit positionChanged();
    }
    // The new player has not been told the widget's size yet; the trigger does that through
    // update_media_player.
    arm_resize();
}

void CustomVideo::take_player_state() {
    if (!player_) return;
    const VideoPlayerState s = player_->take_state();
    if (!s.error.isEmpty()) set_error(s.error);
    // Made once per player, at the first snapshot that reports sound, with the volume set so far.
    if (s.has_audio && !audio_) {
        if (std::shared_ptr<VideoAudioQueue> queue = player_->audio_queue())
            audio_ = std::make_unique<VideoAudioOutput>(std::move(queue), volume_);
    }
    frame_size_ = s.frame_size;
    const double duration = s.duration > 0 ? s.duration : 1.0;
    if (duration != duration_) {
        duration_ = duration;
        emit durationChanged();
    }
    if (s.position != position_) {
        position_ = s.position;
        emit positionChanged();
    }
    if (s.end_of_stream != eos_) {
        eos_ = s.end_of_stream;
        emit eosChanged();
    }
    if (s.loaded && !loaded_) {
        // The text follows the player here: assigning state_ directly, not through set_state,
        // sends the player no order.
        if (!player_->is_camera() && state_ != QStringLiteral("pause")) {
            state_ = QStringLiteral("pause");
            emit stateChanged();
        }
        set_loaded(true);
    }
    // The step is over when the player's count reaches the target noted in load_next_frame;
    // snapshots that come earlier leave the state at "play".
    if (step_pending_ && s.steps_done >= step_target_) {
        step_pending_ = false;
        if (state_ != QStringLiteral("pause")) {
            state_ = QStringLiteral("pause");
            emit stateChanged();
        }
    }
    // At the end the state falls back to "pause", so a later set_state("play") is a change again
    // and starts from the beginning.
    if (eos_ && !s.playing && state_ == QStringLiteral("play") && !player_->is_camera()) {
        state_ = QStringLiteral("pause");
        emit stateChanged();
    }
    // Snapshots that bring no new picture, such as a mere position change, cause no redraw.
    if (s.pictures != pictures_seen_) {
        pictures_seen_ = s.pictures;
        update();
    }
    // While a step is pending the flag stays clear, so a waiter is not woken by a snapshot from
    // before the asked-for frame.
    if (!step_pending_) frame_rendered_.set();
    on_video_frame();
    emit video_frame();
}

void CustomVideo::seek(double percent, bool precise) {
    if (!player_) return;
    player_->seek_fraction(percent, precise);
}

void CustomVideo::load_next_frame() {
    if (!player_ || !loaded_) return;
    frame_rendered_.clear();
    step_pending_ = true;
    // Taken before step() is called, since the worker may count the step at once: with 4 steps
    // done the target is 5.
    step_target_ = player_->state().steps_done + 1;
    if (state_ != QStringLiteral("play")) {
        state_ = QStringLiteral("play");
        emit stateChanged();
    }
    player_->step();
}

void CustomVideo::update_media_player() {
    // Until the first snapshot gives a frame size the picture is taken as square; 1920x1080 gives
    // about 1.78.
    const double aspect = frame_size_.isValid() && frame_size_.height() > 0
                              ? double(frame_size_.width()) / frame_size_.height()
                              : 1.0;
    const OutputLimit limit = output_limit(width(), height(), aspect);
    if (limit.dimension <= 0) return;
    if (player_ && player_->is_camera()) {
        const QSize chosen = choose_camera_resolution(limit);
        if (chosen != camera_resolution_) {
            // Stored before the reload, which opens the camera at this size. The reload also
            // replaces player_, so the output size below goes to the new player.
            camera_resolution_ = chosen;
            log_info("CustomVideo: camera {} at {}x{}", source_.toStdString(), chosen.width(), chosen.height());
            reload();
        }
    }
    if (player_) player_->set_output_size(output_size(limit, aspect));
}

void CustomVideo::arm_resize() {
    // During a hold the change is just remembered; release_hold arms the trigger for it later.
    if (touch_active_ || mouse_held_) {
        change_held_ = true;
        return;
    }
    change_held_ = false;
    resize_trigger_->restart();
}

void CustomVideo::hold_resize() { resize_trigger_->cancel(); }

void CustomVideo::release_hold(bool always) {
    // Touch and mouse can hold at the same time; the end of one arms nothing while the other is
    // still down.
    if (touch_active_ || mouse_held_) return;
    // A click that resized nothing leaves the decoder alone; a touch's release always updates.
    if (always || change_held_) arm_resize();
}

void CustomVideo::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // A mere move leaves the decoder alone. On a new size the redraw refits the present picture at
    // once, while the decoder's size waits for the trigger.
    if (new_geometry.size() != old_geometry.size()) {
        resize_trigger_->cancel();
        arm_resize();
        update();
    }
}

void CustomVideo::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) watch_window(value.window);
}

void CustomVideo::watch_window(QQuickWindow* w) {
    if (w == watched_window_) return;
    disconnect(window_width_);
    disconnect(window_height_);
    if (watched_window_) watched_window_->removeEventFilter(this);
    watched_window_ = w;
    // The old window's release would no longer be seen here, so a hold begun there ends with the
    // change. A null window just detaches.
    mouse_held_ = false;
    if (w) {
        // A mouse drag anywhere in the window (a splitter, a gauge's resize handle) holds the
        // update as a touch does; the filter only watches, every event goes on as usual.
        w->installEventFilter(this);
        auto rearm = [this] {
            resize_trigger_->cancel();
            arm_resize();
        };
        window_width_ = connect(w, &QQuickWindow::widthChanged, this, rearm);
        window_height_ = connect(w, &QQuickWindow::heightChanged, this, rearm);
    }
}

void CustomVideo::touchEvent(QTouchEvent* event) {
    if (event->isBeginEvent()) {
        touch_active_ = true;
        hold_resize();
    } else if (event->isEndEvent() || event->type() == QEvent::TouchCancel) {
        touch_active_ = false;
        release_hold(true);
    }
    // Qt sends the rest of a touch sequence to an item that accepted its beginning; without this
    // the end that lifts the hold would not come.
    event->accept();
}

bool CustomVideo::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_window_) return QQuickItem::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mouse_held_ = true;
        hold_resize();
        break;
    case QEvent::MouseButtonRelease:
        // buttons() lists what is still down after this release: with left and right pressed,
        // letting go of right keeps the hold until left is up too.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton && mouse_held_) {
            mouse_held_ = false;
            release_hold(false);
        }
        break;
    case QEvent::WindowDeactivate:
        // A release the window will not see (another window took the mouse) ends the hold.
        if (mouse_held_) {
            mouse_held_ = false;
            release_hold(false);
        }
        break;
    default:
        break;
    }
    return false;
}

// Qt calls this while the GUI thread is blocked, so the members may be read here even when
// rendering has its own thread. A node that is not returned must be deleted here.
QSGNode* CustomVideo::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<FrameNode*>(old);
    if (!player_ || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) node = new FrameNode;
    const QRectF bounds = boundingRect();
    QSize picture = node->texture_size();
    if (node->update_from(window(), player_->slot(), node->rect())) {
        ++pictures_drawn_;
        // The new picture may differ in size from the last one, so the fit below needs the size
        // read again.
        picture = node->texture_size();
    }
    if (!node->has_texture()) return node;
    // A 1920x1080 picture in a 400x400 item becomes 400x225 with 87.5 free above and below when
    // contained, and about 711x400 with some 156 cut off at each side when covering.
    const QSizeF fitted = QSizeF(picture).scaled(bounds.size(), fit_mode_ == QStringLiteral("cover")
                                                                    ? Qt::KeepAspectRatioByExpanding
                                                                    : Qt::KeepAspectRatio);
    node->set_rect(QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted));
    return node;
}

}  // namespace velmor::uix
