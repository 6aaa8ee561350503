// libFuzzer target: the decoding of pictures from outside (decode_picture, and its base64 form)
// over arbitrary bytes, within small limits. A refusal comes with its reason; a picture taken
// is PNG or JPEG, not empty, and within the limits once decoded, whatever its file announced.
// Anything else (a crash, a sanitizer report, an exception) is a finding.
#include "uix/kit/picture_decode.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>

namespace {
void quiet_picture_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(const velmor::uix::DecodedPicture& picture, const velmor::uix::DecodeLimits& limits) {
    if (picture.ok() != picture.error.isEmpty()) std::abort();
    if (!picture.ok()) return;
    const QImage& image = picture.image;
    if (image.width() <= 0 || image.height() <= 0) std::abort();
    if (qint64(image.width()) * image.height() > limits.max_pixels) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(quiet_picture_messages);
    // The image plugins (JPEG) are found through the application's library paths.
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmor::uix;
    DecodeLimits limits;
    limits.max_bytes = 1 << 20;
    limits.max_pixels = 1 << 20;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DecodedPicture picture = decode_picture(bytes, limits);
    check(picture, limits);
    if (picture.ok()) {
        // Taken only as what its bytes are.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader(&buffer).format();
        if (format != "png" && format != "jpeg") std::abort();
    }
    check(decode_base64_picture(std::string_view(bytes.constData(), size_t(bytes.size())), limits), limits);
    return 0;
}
