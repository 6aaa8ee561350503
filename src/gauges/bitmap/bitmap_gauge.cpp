/*
 * Turns a configuration's base64 text into a picture and draws it as one tinted texture.
 * on_gauge_config fills picture_, the full decoded copy, and set_texture_image queues an image for
 * upload; rescale later derives a smaller one from picture_ through a delayed clock event, which
 * size changes restart and a press holds back. The tint goes separately from add_results to
 * update_data_index and costs no upload. updatePaintNode joins both, with picture_dirty_ telling
 * it when the texture is out of date.
 */
#include "gauges/bitmap/bitmap_gauge.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/prefs.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/bitmap/bitmap_settings.h"
#include "gauges/framework/gauge_config.h"
#include "uix/kit/tinted_texture_node.h"

#include <QEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>
#include <cmath>

namespace velmor::gauges {

const uix::DecodeLimits BitmapGauge::PICTURE_LIMITS{8 * 1024 * 1024, 2560LL * 1440LL};

// Without this flag Qt Quick does not call updatePaintNode.
BitmapGauge::BitmapGauge(QQuickItem* parent) : BaseGauge(parent) { setFlag(ItemHasContents, true); }

BitmapGauge::~BitmapGauge() {
    // The callback captures this, so it must not fire once the gauge is gone.
    if (rescale_event_) rescale_event_->cancel();
    if (watched_window_) watched_window_->removeEventFilter(this);
}

QColor BitmapGauge::active_qcolor() const {
    return QColor::fromRgbF(float(active_color_[0]), float(active_color_[1]), float(active_color_[2]), float(active_color_[3]));
}

void BitmapGauge::on_gauge_config(const Json& config) {
    const Json& section = panel_section(config, BitmapSettings::panel());
    // A missing or empty section leaves the present picture and ratio as they are, with no signal.
    if (!section.is_object() || section.empty()) return;
    const BitmapSettings prefs = panel_read(BitmapSettings::table(), section);
    const std::string& encoded = prefs.encoded_gauge_image;
    keep_ratio_ = prefs.keep_aspect_ratio;
    // Comparing the base64 text avoids decoding again when just the ratio changed; the signal and
    // repaint below still follow.
    if (encoded != encoded_) {
        encoded_ = encoded;
        picture_ = QImage();
        message_.clear();
        if (!encoded.empty()) {
            uix::DecodedPicture decoded = uix::decode_base64_picture(encoded, PICTURE_LIMITS);
            if (decoded.ok()) {
                picture_ = decoded.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            } else {
                message_ = decoded.error;
                log_warning("BitmapGauge: picture refused: {}", decoded.error.toStdString());
            }
        }
        // Forgetting the last size lets rescale work on the new picture although the gauge's size
        // is the same.
        last_rescale_size_ = QSize();
        // The full picture at once; the scaled one follows the first layout.
        set_texture_image(picture_);
        schedule_rescale();
    }
    emit pictureChanged();
    update();
}

void BitmapGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    BaseGauge::add_results(channels, results);
    if (channels.empty() || channels.front() == channel_) return;
    channel_ = channels.front();
    emit channelChanged();
}

Rgba BitmapGauge::tint_for(const DashboardState* state, const std::string& channel, const Rgba& fallback) {
    if (!state) return fallback;
    const ColorAlertActionPtr alert = state->get_gauge_color(channel);
    return alert ? alert->color_rgba : fallback;
}

// The arguments are unused: the call is the cue to look the alert up again. Without a state the
// last tint stays.
void BitmapGauge::update_data_index(const SourceRef&, long long) {
    if (!dashboard_state()) return;
    set_active_color(tint_for(dashboard_state(), channel_, default_color));
}

void BitmapGauge::set_active_color(const Rgba& color) {
    if (color == active_color_) return;
    active_color_ = color;
    emit active_colorChanged();
    update();
}

QRectF BitmapGauge::picture_rect(QSizeF picture, QSizeF box, bool keep_ratio) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    if (!keep_ratio) return QRectF(QPointF(0, 0), box);
    // The smaller factor fits both sides: 1280 x 720 in a 400 x 300 box gives min(0.3125, 0.417),
    // so 400 x 225 at (0, 37.5).
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

void BitmapGauge::set_texture_image(QImage image) {
    // Read before the move below, which takes the image's contents.
    texture_size_ = image.size();
    texture_image_ = std::move(image);
    picture_dirty_ = true;
    update();
}

void BitmapGauge::schedule_rescale() {
    // The release handled in eventFilter schedules again, so a request dropped here is made up
    // for.
    if (press_held_) return;
    // Restarting the delay merges a run of changes: requests at 0 s and 0.3 s lead to one rescale
    // at about 0.8 s.
    if (rescale_event_) rescale_event_->cancel();
    rescale_event_ = Clock::instance().schedule_once(this, RESCALE_DELAY, [this] { rescale(); });
}

void BitmapGauge::rescale() {
    if (picture_.isNull()) return;
    // Item sizes are logical pixels: 300 x 200 at a ratio of 2 needs a 600 x 400 texture.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize size(int(width() * dpr), int(height() * dpr));
    if (size.width() < 1 || size.height() < 1) {
        // Reset so that a gauge growing back to its former size is not taken for unchanged.
        last_rescale_size_ = QSize();
        set_texture_image(QImage());
        return;
    }
    if (size == last_rescale_size_) return;
    last_rescale_size_ = size;
    if (picture_.width() > size.width() || picture_.height() > size.height()) {
        // Scaled from the full picture, so losses do not add up over repeated resizes. 1280 x 720
        // for 600 x 400 gives 600 x 337; stretching, if set, happens when drawing.
        set_texture_image(picture_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else if (texture_size_ != picture_.size()) {
        set_texture_image(picture_);
    }  // else the texture is the full picture already: nothing to upload
    ++rescales_;
    log_info("BitmapGauge: preview recreated with size: [{}, {}]", size.width(), size.height());
}

void BitmapGauge::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    BaseGauge::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) {
        schedule_rescale();
        update();
    }
}

void BitmapGauge::itemChange(ItemChange change, const ItemChangeData& data) {
    BaseGauge::itemChange(change, data);
    if (change != ItemSceneChange) return;
    if (watched_window_) {
        watched_window_->removeEventFilter(this);
        // Drops the size connections too, or the former window would go on scheduling rescales.
        disconnect(watched_window_, nullptr, this, nullptr);
    }
    watched_window_ = data.window;
    if (!watched_window_) return;
    // Presses are watched, not taken: the dashboard moves and resizes gauges with them.
    watched_window_->installEventFilter(this);
    connect(watched_window_, &QWindow::widthChanged, this, &BitmapGauge::schedule_rescale);
    connect(watched_window_, &QWindow::heightChanged, this, &BitmapGauge::schedule_rescale);
}

bool BitmapGauge::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_window_) return false;
    // The window's events carry scene positions, while contains expects item coordinates.
    const auto inside = [this](QPointF scene) { return contains(mapFromScene(scene)); };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin: {
            const auto* e = static_cast<QPointerEvent*>(event);
            if (!e->points().isEmpty() && inside(e->points().first().scenePosition())) {
                press_held_ = true;
                if (rescale_event_) rescale_event_->cancel();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // A release counts wherever it happens, since the gauge may have moved from under the
            // pointer.
            if (press_held_) {
                press_held_ = false;
                schedule_rescale();
            }
            break;
        default:
            break;
    }
    return false;
}

QSGNode* BitmapGauge::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<uix::TintedTextureNode*>(old);
    if (texture_image_.isNull()) {
        // The old node belongs to this function once null is returned, so it is deleted here.
        delete node;
        picture_dirty_ = false;
        return nullptr;
    }
    if (!node) {
        node = new uix::TintedTextureNode;
        // A new node has no texture yet, even if the image was uploaded to an earlier node.
        picture_dirty_ = true;
    }
    if (picture_dirty_) {
        if (node->set_image(window(), texture_image_, true)) ++uploads_;
        picture_dirty_ = false;
    }
    node->set_rect(picture_rect(QSizeF(texture_size_), size(), keep_ratio_));
    node->set_tint(active_color_);
    return node;
}

}  // namespace velmor::gauges
