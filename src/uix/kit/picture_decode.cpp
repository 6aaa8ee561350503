/*
 * Turns raw bytes, a file or base64 text into a QImage, and a QImage back into base64 PNG text.
 * The file and base64 entries make a cheap size check of their own, then hand their bytes to
 * decode_picture, which holds the format and pixel checks. A refusal comes back as a null image
 * with a message. On the way out, encode_png_base64_fitted takes its target size from fitted_size.
 */
#include "uix/kit/picture_decode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace velmor::uix {

namespace {

// Three significant digits, so 8388608 bytes reads "8 MB" and 1572864 reads "1.5 MB".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 3) + QStringLiteral(" MB"); }

// The limit is shown in millions of pixels: 4096 x 4096 is 16777216, printed as 16.8.
DecodedPicture too_many_pixels(QSize size, const DecodeLimits& limits) {
    return {{},
            QStringLiteral("The picture is too large: %1 x %2 pixels, at most %3 megapixels")
                .arg(size.width())
                .arg(size.height())
                .arg(double(limits.max_pixels) / 1e6, 0, 'g', 3)};
}

}  // namespace

DecodedPicture decode_picture(const QByteArray& bytes, const DecodeLimits& limits) {
    if (bytes.isEmpty()) return {{}, QStringLiteral("The picture is empty")};
    if (bytes.size() > limits.max_bytes)
        return {{}, QStringLiteral("The picture is too large: %1, at most %2").arg(megabytes(bytes.size()), megabytes(limits.max_bytes))};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The format the bytes themselves show; only PNG and JPEG are decoded.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg")
        return {{}, QStringLiteral("The picture cannot be read (PNG or JPEG only)")};
    reader.setFormat(format);
    // A JPEG turned by its orientation tag can come out with width and height swapped against
    // size(). The pixel count is the same either way, so the check before decoding still holds.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {{}, QStringLiteral("The picture cannot be read (PNG or JPEG only)")};
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int.
    if (qint64(size.width()) * qint64(size.height()) > limits.max_pixels) return too_many_pixels(size, limits);
    // The reader's own bound too, in megabytes of RGBA.
    reader.setAllocationLimit(int(std::max<qint64>(1, (limits.max_pixels * 4) / (1024 * 1024) + 1)));
    QImage image = reader.read();
    if (image.isNull()) return {{}, QStringLiteral("The picture cannot be read: %1").arg(reader.errorString())};
    // The size announced before decoding is the file's word only: the picture decoded is checked too.
    if (qint64(image.width()) * qint64(image.height()) > limits.max_pixels) return too_many_pixels(image.size(), limits);
    return {std::move(image), {}};
}

DecodedPicture decode_picture_file(const QString& path, const DecodeLimits& limits) {
    const QFileInfo info(path);
    if (!info.isFile()) return {{}, QStringLiteral("No such file: %1").arg(info.fileName())};
    if (info.size() > limits.max_bytes)
        return {{}, QStringLiteral("The picture is too large: %1, at most %2").arg(megabytes(info.size()), megabytes(limits.max_bytes))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("The file cannot be read: %1").arg(info.fileName())};
    // One byte more than the limit is asked for, so a file that grew after the size check still
    // exceeds max_bytes in decode_picture and is refused, not cut short.
    return decode_picture(file.read(limits.max_bytes + 1), limits);
}

// The slack of 3 covers padding: 8388608 bytes take 11184812 characters, which count here as
// 8388609 bytes, one over the limit. The exact check follows on the decoded bytes.
DecodedPicture decode_base64_picture(std::string_view text, const DecodeLimits& limits) {
    // Four characters carry three bytes.
    if (qint64(text.size()) / 4 * 3 > limits.max_bytes + 3)
        return {{}, QStringLiteral("The picture is too large: %1, at most %2")
                        .arg(megabytes(qint64(text.size()) / 4 * 3), megabytes(limits.max_bytes))};
    return decode_picture(QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size()))), limits);
}

// The smaller of the two ratios wins: 4000 x 1000 in a box of 256 x 256 scales by 0.064 to 256 x
// 64. A side that would round to 0 is kept at 1, so 1000 x 1 in 100 x 100 gives 100 x 1.
QSize fitted_size(QSize size, QSize box) {
    if (size.isEmpty() || box.isEmpty()) return {};
    if (size.width() <= box.width() && size.height() <= box.height()) return size;
    const double scale = std::min(double(box.width()) / size.width(), double(box.height()) / size.height());
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

QByteArray encode_png_base64_fitted(const QImage& image, QSize box) {
    if (image.isNull() || image.width() == 0 || image.height() == 0) return {};
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const QSize target = fitted_size(rgba.size(), box);
    if (target.isEmpty()) return {};
    // The target already carries the aspect ratio, so scaling must hit it exactly and not fit it a
    // second time.
    if (target != rgba.size()) rgba = rgba.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!rgba.save(&buffer, "PNG")) return {};
    return png.toBase64();
}

}  // namespace velmor::uix
