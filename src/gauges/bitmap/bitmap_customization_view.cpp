/*
 * Lets the user pick a picture for the bitmap gauge, keeps it as base64 text in the gauge's
 * settings and shows a preview of it. A choice runs from select_image through the file chooser to
 * on_files_chosen, which checks and encodes the file and hands it to set_image. The stored text is
 * the one source for the preview: refresh_preview decodes it anew whenever the picture or the
 * preview size changes. Refused files leave the stored picture as it was.
 */
#include "gauges/bitmap/bitmap_customization_view.h"

#include "core/log.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/text.h"
#include "gauges/customization/setting_items.h"
#include "uix/kit/picture_decode.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>

namespace velmor::gauges {

// ---- BitmapCustomizationView ----

const QString BitmapCustomizationView::BLANK_CIRCLE = QStringLiteral("quorvane/resources/images/circle.png");

void BitmapCustomizationView::after_build() {
    // A gauge without a picture starts with the blank circle, which is stored like a chosen one.
    // If the circle cannot be read, an empty value is stored, and the next build tries again.
    if (parser().get("bitmap_prefs", "encoded_gauge_image").value_or("").empty()) {
        const QString root = settings() ? settings()->get_base_dir() : base_dir();
        QString error;
        const QByteArray circle = encode_image_file(QDir(root).filePath(BLANK_CIRCLE), &error);
        if (circle.isEmpty()) log_warning("BitmapCustomizationView: blank circle not read: {}", error.toStdString());
        set_image(circle);
    } else {
        refresh_preview();
    }
}

QByteArray BitmapCustomizationView::encode_image_file(const QString& path, QString* error) {
    // MAX_FILE_SIZE is in megabytes, the decoder's limit in bytes.
    const uix::DecodeLimits limits{qint64(MAX_FILE_SIZE * 1048576), MAX_PIXELS};
    const uix::DecodedPicture picture = uix::decode_picture_file(path, limits);
    if (!picture.ok()) {
        if (error) *error = picture.error;
        return {};
    }
    // An empty result is how callers learn of a failure; when it is this encoding that fails, the
    // error text stays unset.
    return uix::encode_png_base64_fitted(picture.image, QSize(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT));
}

void BitmapCustomizationView::set_image(const QByteArray& encoded) {
    // The value must be set before refresh_preview runs, because the preview is read back from the
    // parser.
    parser().set("bitmap_prefs", "encoded_gauge_image", encoded.toStdString());
    store();
    refresh_preview();
}

void BitmapCustomizationView::set_preview_size(QSizeF size) {
    // An unchanged size returns early, since each refresh decodes and encodes the whole picture
    // again.
    if (size == preview_size_) return;
    preview_size_ = size;
    refresh_preview();
}

void BitmapCustomizationView::refresh_preview() {
    const std::string encoded = parser().get("bitmap_prefs", "encoded_gauge_image").value_or("");
    // The preview is made in device pixels to stay sharp: 200 by 200 at a ratio of 2 is encoded at
    // 400 by 400. Without a window yet the ratio is taken as 1.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize box = (preview_size_ * dpr).toSize();
    QString source;
    if (!encoded.empty() && box.width() >= 1 && box.height() >= 1) {
        // What is stored may come from a preset: within the picture's own limits.
        const uix::DecodedPicture picture = uix::decode_base64_picture(encoded, {16 * 1024 * 1024, 4096LL * 4096LL});
        if (picture.ok()) {
            const QByteArray png = uix::encode_png_base64_fitted(picture.image, box);
            if (!png.isEmpty()) source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png);
        } else {
            log_warning("BitmapCustomizationView: stored picture refused: {}", picture.error.toStdString());
        }
    }
    // Set even when empty, so that a missing or refused picture clears the earlier preview instead
    // of leaving it on show.
    preview_source_ = source;
    emit previewChanged();
}

void BitmapCustomizationView::refuse(const QString& text) {
    message_ = text;
    emit messageChanged();
    uix::toast(text, uix::Toast::kDefaultDuration, window());
}

void BitmapCustomizationView::select_image() {
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (settings() && settings()->user_prefs())
        start = QString::fromStdString(
            settings()->user_prefs()->get_pref("preferences", "import_image_dir", start.toStdString()).value_or(start.toStdString()));
    uix::FileChooserRequest request;
    request.title = QStringLiteral("Select Image");
    request.multiple = false;
    request.path = start;
    request.filters = {QVariant(QStringList{QStringLiteral("image"), QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                            QStringLiteral("*.jpeg")})};
    // The chooser may answer after this view is gone; the QPointer is then null and the answer is
    // dropped.
    QPointer<BitmapCustomizationView> self(this);
    request.on_selection = [self](const QStringList& paths, std::optional<bool>) {
        if (self) self->on_files_chosen(paths);
    };
    uix::open_file_browser(std::move(request));
}

void BitmapCustomizationView::on_files_chosen(const QStringList& paths) {
    if (paths.isEmpty() || paths.first().isEmpty()) return;
    const QString path = paths.first();
    const QFileInfo info(path);
    // The text after the last dot, in lower case, so "dial.v2.PNG" counts as png. The check for a
    // dot matters because section would return the whole name without one, and a file called just
    // "png" would pass.
    const QString ext = info.fileName().contains(QLatin1Char('.')) ? info.fileName().section(QLatin1Char('.'), -1).toLower() : QString();
    if (ext != QLatin1String("png") && ext != QLatin1String("jpg") && ext != QLatin1String("jpeg")) {
        refuse(QStringLiteral("Please select a png/jpg/jpeg file"));
        return;
    }
    // Checked before decoding, so an oversized file gets a message that names the limit.
    if (double(info.size()) / 1048576.0 > MAX_FILE_SIZE) {
        refuse(QStringLiteral("Image size is too large, maximum should be ") + number_label(MAX_FILE_SIZE) + QStringLiteral("MB"));
        return;
    }
    QString error;
    const QByteArray encoded = encode_image_file(path, &error);
    if (encoded.isEmpty()) {
        refuse(error.isEmpty() ? QStringLiteral("The picture cannot be read") : error);
        return;
    }
    // Clears the message of an earlier refusal now that a file has been accepted.
    message_.clear();
    emit messageChanged();
    file_name_ = info.fileName();
    emit file_nameChanged();
    set_image(encoded);
    // The folder is remembered after a successful import, and select_image opens there next time.
    if (settings() && settings()->user_prefs())
        settings()->user_prefs()->set_pref("preferences", "import_image_dir", info.absolutePath().toStdString());
}

}  // namespace velmor::gauges
