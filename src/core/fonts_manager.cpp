/*
 * Turns Base64 font text into files named after the MD5 of their decoded bytes, and a font file
 * back into such text and digest. Both ways of storing meet in store(), which decodes, hashes and
 * compares before it writes, so a refused font leaves no file behind. The data directory is asked
 * for again at each use, so no path is kept between calls.
 */
#include "core/fonts_manager.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/system_settings.h"
#include "core/text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace velmor {

namespace {

std::string md5_hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

QByteArray decode_base64(std::string_view text) {
    // A lone last character carries fewer than 8 bits: no encoder writes it, and the decoder
    // below would drop it silently.
    std::string_view body = text;
    while (!body.empty() && body.back() == '=') body.remove_suffix(1);
    // Four characters carry three bytes, so a remainder of 2 or 3 is a valid short ending, while
    // "QUJDR" (5 % 4 == 1) is refused.
    if (body.size() % 4 == 1) throw ValueError("FontsManager: the font data is not valid Base64 text");
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw ValueError("FontsManager: the font data is not valid Base64 text");
    return *decoded;
}

QString font_file_name(std::string_view digest) {
    return QString::fromLatin1(digest.data(), static_cast<qsizetype>(digest.size())) + QStringLiteral(".ttf");
}

}  // namespace

FontsManager::FontsManager(DataDirProvider data_dir) : data_dir_(std::move(data_dir)) {}

FontsManager::FontsManager(const SystemSettings& settings)
    : data_dir_([&settings] { return settings.get_default_data_dir(); }) {}

bool FontsManager::is_valid_digest(std::string_view md5_hash) {
    if (md5_hash.size() != 32) return false;
    for (char c : md5_hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

QString FontsManager::fonts_dir() const {
    const QString dir = QDir(data_dir_()).filePath(QStringLiteral("fonts"));
    if (!QDir().mkpath(dir)) throw IOError(format("FontsManager: could not create the fonts folder {}", dir));
    return dir;
}

std::pair<std::string, std::string> FontsManager::get_file_hash_and_encoded_font(const QString& font_source_path) const {
    const QByteArray bytes = read_file(font_source_path);
    return {md5_hex(bytes), bytes.toBase64().toStdString()};
}

std::string FontsManager::store(std::string_view encoded_font, std::optional<std::string_view> expected_digest) {
    const QByteArray bytes = decode_base64(encoded_font);
    const std::string digest = md5_hex(bytes);
    if (expected_digest && digest != *expected_digest) {
        throw ValueError("FontsManager: the font digest does not match the font data");
    }
    // The name comes from the digest just computed, so storing the same bytes again replaces the
    // file with equal content.
    const QString path = QDir(fonts_dir()).filePath(font_file_name(digest));
    write_file_atomic(path, bytes);
    log_info("FontsManager: stored font {}", path);
    return digest;
}

void FontsManager::save_temp_encoded_font() {
    if (!temp_encoded_font) return;
    store(*temp_encoded_font, std::nullopt);
    // Reached only when store() did not throw; an earlier reset would lose the font on a failed
    // write.
    temp_encoded_font.reset();
}

QString FontsManager::get_local_font_path(std::string_view md5_hash, std::string_view encoded_font) {
    // The digest becomes a file name below, so this check must come before the path is built.
    if (!is_valid_digest(md5_hash)) {
        throw ValueError("FontsManager: a font digest must be 32 lower-case hex digits");
    }
    const QString path = QDir(fonts_dir()).filePath(font_file_name(md5_hash));
    // A stored font is answered without looking at encoded_font, which may then be empty or
    // invalid.
    if (QFileInfo(path).isFile()) return path;
    // Passing md5_hash makes store() throw on a mismatch, so on return the file written is the one
    // path names.
    store(encoded_font, md5_hash);
    return path;
}

}  // namespace velmor
