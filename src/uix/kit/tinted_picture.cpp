/*
 * Paints a file's picture through a TintedTextureNode that is kept from one paint to the next. The
 * setters only store values and ask for an update; updatePaintNode does the rest: it looks up the
 * picture if the source changed or the node is new, then sets tint and rectangle every time.
 * Decoding goes through a static map shared by the instances, so a path already looked up is not
 * read again.
 */
#include "uix/kit/tinted_picture.h"

#include "core/log.h"
#include "core/resources.h"
#include "uix/color/qt_color.h"
#include "uix/kit/sg_kit.h"
#include "uix/kit/tinted_texture_node.h"

#include <QDir>
#include <QImageReader>
#include <QQuickWindow>
#include <map>

namespace velmor::uix {

namespace {
constexpr int MAX_PICTURE_SIDE = 2048;
}

TintedPicture::TintedPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void TintedPicture::set_source(const QString& source) {
    if (source == source_) return;
    source_ = source;
    texture_dirty_ = true;
    update();
    emit sourceChanged();
}

void TintedPicture::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void TintedPicture::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

QImage TintedPicture::picture(const QString& relative) {
    if (relative.isEmpty()) return {};  // no picture named yet: nothing to draw, nothing wrong
    static std::map<QString, QImage> kept;
    const auto it = kept.find(relative);
    if (it != kept.end()) return it->second;
    QImage image;
    QImageReader reader(QDir(base_dir()).filePath(relative));
    // The size is asked for before decoding, so an oversized picture is turned away without being
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MAX_PICTURE_SIDE || size.height() > MAX_PICTURE_SIDE)
        log_warning("TintedPicture: {} is no picture of at most {} pixels a side", relative.toStdString(), MAX_PICTURE_SIDE);
    else if (!reader.read(&image))
        log_warning("TintedPicture: {} could not be read: {}", relative.toStdString(), reader.errorString().toStdString());
    if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed read is kept too, as a null image: the file is not tried or logged again, even if
    // it turns up later.
    kept.emplace(relative, image);
    return image;
}

QSGNode* TintedPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<TintedTextureNode*>(old);
    if (!node) {
        node = new TintedTextureNode;
        // A new node has no texture, so the picture must be uploaded even if the source stayed the
        // same.
        texture_dirty_ = true;
    }
    if (texture_dirty_) {
        // The picture is uploaded as it is; the colour multiplies it in the shader.
        const QImage image = picture(source_);
        if (!image.isNull() && node->set_image(window(), image, false)) ++uploads_;
        picture_size_ = image.size();
        texture_dirty_ = false;
    }
    node->set_tint({color_.redF(), color_.greenF(), color_.blueF(), color_.alphaF()});
    QRectF r = boundingRect();
    if (!stretch_ && !picture_size_.isEmpty()) {
        // A 50 by 50 picture in a 200 by 100 item scales to 100 by 100 and starts at x = 50, y =
        // 0.
        const QSizeF fitted = picture_size_.scaled(r.size(), Qt::KeepAspectRatio);
        r = QRectF(r.x() + (r.width() - fitted.width()) / 2, r.y() + (r.height() - fitted.height()) / 2, fitted.width(),
                   fitted.height());
    }
    node->set_rect(r);
    return node;
}

}  // namespace velmor::uix
