#pragma once
// Custom gauge fonts: a TrueType font travels inside a gauge configuration (and with it inside
// shared presets) as Base64 text together with the MD5 digest of the font file. FontsManager
// turns that pair back into a font file: one file per distinct font, "<digest>.ttf" in the
// folder "fonts" of the data directory, written the first time a gauge needs it.
//
// The digest and the text come from outside (presets of other users): a digest is accepted only
// as exactly 32 lower-case hex digits and must be the MD5 of the decoded bytes, so a path never
// leaves the fonts folder and a returned path always names the font that was asked for.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmor {

class SystemSettings;

class FontsManager {
public:
    // Answers the data directory (called whenever the fonts folder is needed).
    using DataDirProvider = std::function<QString()>;

    explicit FontsManager(DataDirProvider data_dir);
    // The data directory of the settings root (its get_default_data_dir); settings must
    // outlive the manager.
    explicit FontsManager(const SystemSettings& settings);

    // A font waiting to be stored, as Base64 text (set by the style editor when the user saves
    // a gauge style).
    std::optional<std::string> temp_encoded_font;

    // (MD5 hex digest, Base64 text) of the font file's bytes; IOError when it cannot be read.
    std::pair<std::string, std::string> get_file_hash_and_encoded_font(const QString& font_source_path) const;

    // Stores the pending font under the digest of its decoded bytes and clears it; does nothing
    // when none is pending. ValueError for text that is not valid Base64, IOError when the file
    // cannot be written; either way nothing is written and the font stays pending.
    void save_temp_encoded_font();

    // The path of the stored font file for md5_hash. When it is stored already the path is
    // returned at once; otherwise encoded_font is decoded, checked against the digest and
    // stored, and its path returned. ValueError (nothing written) for a digest that is not 32
    // lower-case hex digits, for text that is not valid Base64 and for a font whose digest is
    // not md5_hash; IOError when the folder or the file cannot be written.
    QString get_local_font_path(std::string_view md5_hash, std::string_view encoded_font);

    // The fonts folder, created with any missing parent folders (IOError when that fails).
    QString fonts_dir() const;
    // True for exactly 32 lower-case hex digits.
    static bool is_valid_digest(std::string_view md5_hash);

private:
    // Decodes, then writes "<digest of the bytes>.ttf"; returns the digest.
    std::string store(std::string_view encoded_font, std::optional<std::string_view> expected_digest);

    DataDirProvider data_dir_;
};

}  // namespace velmor
