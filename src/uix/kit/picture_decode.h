#pragma once
// Pictures from outside (a file the user picks, a picture carried by a preset or a shared page)
// decoded within limits: the bytes of the file and the pixels of the picture are checked before
// anything is decoded, so an oversized picture is refused with a message that says why instead
// of filling memory.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <string_view>

namespace velmor::uix {

struct DecodeLimits {
    qint64 max_bytes = 8 * 1024 * 1024;
    qint64 max_pixels = 4096LL * 4096LL;
};

struct DecodedPicture {
    QImage image;   // null when refused
    QString error;  // why it was refused; empty when decoded
    bool ok() const { return !image.isNull(); }
};

// PNG or JPEG bytes (told by their content; any other format is refused) within the limits:
// the size the file announces is checked before decoding, the decoded picture's after.
DecodedPicture decode_picture(const QByteArray& bytes, const DecodeLimits& limits);
// A file: its size is checked before it is read.
DecodedPicture decode_picture_file(const QString& path, const DecodeLimits& limits);
// Standard base64 text of the bytes; the text's length is checked against the bytes it can hold.
DecodedPicture decode_base64_picture(std::string_view text, const DecodeLimits& limits);

// The picture as RGBA, shrunk to fit inside box with its aspect ratio kept (never enlarged),
// written as PNG and encoded as standard base64 text with padding; empty for a picture with a
// zero dimension.
QByteArray encode_png_base64_fitted(const QImage& image, QSize box);
// The size a picture of size takes when shrunk to fit inside box (never enlarged).
QSize fitted_size(QSize size, QSize box);

}  // namespace velmor::uix
