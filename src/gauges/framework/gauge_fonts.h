#pragma once
// The fonts a gauge style carries inline: stored once in the data folder's fonts under their
// digest (FontsManager), added to the application's fonts (uix::add_application_font) and known
// by their family from then on, for every gauge of the run; and the check the style editors make
// before they take a font file.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace velmor {
class SystemSettings;
}

namespace velmor::gauges {

// The family of the font whose file has the MD5 digest md5 and whose bytes are encoded (base64):
// stored and added on first use, then answered from the run's table. ValueError for a digest
// that is not the font's or bytes that hold no font, IOError when it cannot be stored.
QString stored_font_family(const SystemSettings& settings, const std::string& md5, std::string_view encoded);

// The lower-case hex MD5 digest of bytes.
std::string font_digest(const QByteArray& bytes);

// Empty when bytes are a font file a gauge can draw with, else why not.
QString font_file_fault(const QByteArray& bytes);

}  // namespace velmor::gauges
