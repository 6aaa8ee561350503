#include "gauges/framework/gauge_fonts.h"

#include "core/errors.h"
#include "core/fonts_manager.h"
#include "uix/fonts/fonts.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QRawFont>
#include <map>

namespace velmor::gauges {

QString stored_font_family(const SystemSettings& settings, const std::string& md5, std::string_view encoded) {
    static std::map<std::string, QString> families;  // digest -> family, fonts load once a run
    if (const auto it = families.find(md5); it != families.end()) return it->second;
    // Bytes of no font are not stored at all.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromRawData(encoded.data(), qsizetype(encoded.size())));
    if (const QString fault = font_file_fault(bytes); !fault.isEmpty()) throw ValueError(fault.toStdString());
    FontsManager fonts(settings);
    const QString path = fonts.get_local_font_path(md5, encoded);
    const int id = uix::add_application_font(path);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty()) throw ValueError("the font file holds no font");
    families[md5] = names.front();
    return names.front();
}

std::string font_digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

QString font_file_fault(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QStringLiteral("the file is empty");
    // Read on its own, outside the application's fonts: nothing is laid out again.
    const QRawFont font(bytes, 12);
    if (!font.isValid()) return QStringLiteral("the file holds no font");
    return {};
}

}  // namespace velmor::gauges
