/*
 * Refuses a page configuration from outside by throwing at the first fault met, before anything is
 * built from it. check_page_config() first sends the whole tree through a PageConfigWalk, which
 * knows keys, depth, counts and text sizes but not what a page is. It then checks the page's own
 * fields by name and hands each gauge entry to pagecheck_gauge(), which has the style judged by
 * the rows of the gauge's type. The walk goes first, so the later steps work on a tree whose depth
 * and size are already bounded.
 */
#include "dashboard/pages/page_config_check.h"

#include "core/errors.h"
#include "core/utils.h"
#include "dashboard/layouts/analysis_view_factory.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/framework/style_descriptor.h"
#include "gauges/gauge_styles.h"

#include <QString>
#include <cmath>

namespace velmor::dashboard {

namespace {

// The size test has to come first: the sizes are unsigned, so the subtraction would wrap around
// for a text shorter than the ending.
bool pagecheck_ends_with(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Changes ASCII letters alone, whatever the locale; the bytes of a multi-byte UTF-8 character stay
// as they are.
std::string pagecheck_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Base64 text as our pictures and fonts are stored: the alphabet, whole quads, padding at the end.
bool pagecheck_is_base64(const std::string& s) {
    // An empty text passes (0 % 4 is 0), so a picture key left empty is no fault.
    if (s.size() % 4 != 0) return false;
    size_t pad = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                           c == '/';
        // Once padding has begun, a letter fails: "QQ==" passes, "Q=Q=" fails at its second Q and
        // "Q===" at its third padding sign.
        if (c == '=') {
            if (++pad > 2) return false;
        } else if (!alpha || pad > 0) {
            return false;
        }
    }
    return true;
}

// Takes an empty text or 32 hex digits of either case, the length of a written-out MD5, so a
// digest used in a file name brings no slash or dot with it.
bool pagecheck_is_digest(const std::string& s) {
    if (s.empty()) return true;
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Text that addresses something on this device whatever key holds it.
bool pagecheck_is_local_address(const std::string& s) {
    // Eight characters cover the longest prefix tested, "file:", and spare copying a picture of
    // several megabytes.
    const std::string l = pagecheck_lower(s.substr(0, 8));
    return l.rfind("file:", 0) == 0 || l.rfind("qrc:", 0) == 0 || l.rfind(":/", 0) == 0;
}

// Walks one configuration depth first and keeps running totals, so an object of this class serves
// a single check.
class PageConfigWalk {
public:
    void value(const Json& v, const std::string& key, int depth) {
        // Tested before going down, which also bounds the recursion: the root is level 1, level 12
        // passes and level 13 is refused.
        if (depth > MAX_PRESET_DEPTH) fail("the configuration nests deeper than " + std::to_string(MAX_PRESET_DEPTH) + " levels");
        // Containers count as values too, so a list of three numbers adds four.
        if (++members_ > MAX_PRESET_MEMBERS)
            fail("the configuration has more than " + std::to_string(MAX_PRESET_MEMBERS) + " values");
        if (v.is_object()) {
            for (const auto& [k, item] : v.items()) {
                if (k.size() > MAX_PRESET_TEXT_CHARS) fail("a key is longer than " + std::to_string(MAX_PRESET_TEXT_CHARS) + " characters");
                // Digests leave the general path here and are judged by their own stricter rule
                // instead of by text().
                if (k == "assets_md5_hash") digests(item);
                else value(item, k, depth + 1);
            }
        } else if (v.is_array()) {
            // Elements inherit the key of their list, so a text in a list under "path" is judged
            // like a plain "path" value.
            for (const auto& item : v) value(item, key, depth + 1);
        } else if (v.is_string()) {
            text(v.get_ref<const std::string&>(), key);
        } else if (v.is_number_float()) {
            if (!std::isfinite(v.get<double>())) fail("\"" + key + "\" is not a finite number");
        }
    }

private:
    [[noreturn]] static void fail(const std::string& why) { throw ValueError("Invalid dashboard: " + why); }

    void text(const std::string& s, const std::string& key) {
        // Summed over all texts of the tree, so many pictures that each keep their own limit still
        // cannot pass 32 MiB together.
        total_chars_ += s.size();
        if (total_chars_ > 4 * MAX_PRESET_PICTURE_CHARS) fail("the configuration is too large");
        if (pagecheck_is_local_address(s)) fail("\"" + key + "\" names a local file");
        if (is_location_key(key)) {
            // An empty value is let through: a page may carry the key as long as it names nothing.
            if (!s.empty()) fail("\"" + key + "\" names a file or an address");
        } else if (gauges::style_inline_font_data(s)) {
            // A font file carried in a gauge style's font-file key (checked again by its rows).
            if (s.size() > MAX_PRESET_PICTURE_CHARS) fail("\"" + key + "\" is too large");
        } else if (is_inline_asset_key(key)) {
            // The size is compared first, so an oversized text is refused without scanning it.
            if (s.size() > MAX_PRESET_PICTURE_CHARS) fail("\"" + key + "\" is too large");
            if (!pagecheck_is_base64(s)) fail("\"" + key + "\" is not an inline picture or font");
        } else if (s.size() > MAX_PRESET_TEXT_CHARS) {
            fail("\"" + key + "\" is longer than " + std::to_string(MAX_PRESET_TEXT_CHARS) + " characters");
        }
    }

    // The digests of a gauge's pictures and font: they name files of the fonts folder, so
    // nothing but a digest is taken.
    void digests(const Json& v) {
        if (!v.is_object()) fail("\"assets_md5_hash\" is not an object");
        for (const auto& [k, item] : v.items()) {
            // The type test must stay in front, since get_ref() throws its own error on a value
            // that is no string.
            if (!item.is_string() || !pagecheck_is_digest(item.get_ref<const std::string&>()))
                fail("\"assets_md5_hash\" holds something other than a digest");
            ++members_;
        }
    }

    size_t members_ = 0;
    size_t total_chars_ = 0;
};

// An absent key is fine; a key that is present has to hold a number, so null is refused.
void pagecheck_number(const Json& entry, const char* key) {
    if (const auto it = entry.find(key); it != entry.end() && !it->is_number())
        throw ValueError(std::string("Invalid dashboard: gauge \"") + key + "\" is not a number");
}

void pagecheck_gauge(const Json& entry) {
    if (!entry.is_object()) throw ValueError("Invalid dashboard: a gauge entry is not an object");
    const auto config = entry.find("config");
    if (config == entry.end() || !config->is_object())
        throw ValueError("Invalid dashboard: a gauge entry has no configuration");
    if (const auto grid = entry.find("grid"); grid != entry.end()) {
        if (!grid->is_object()) throw ValueError("Invalid dashboard: gauge \"grid\" is not an object");
        for (const char* k : {"x", "y", "w", "h"}) pagecheck_number(*grid, k);
    }
    // These four are read from the entry itself, not from its "grid".
    for (const char* k : {"center_x", "center_y", "size_hint_x", "size_hint_y"}) pagecheck_number(entry, k);

    // A style is checked by the rows of the gauge's type: every value as its row would take it.
    const Json& type = gauges::config_at(*config, {"Gauge Type", "gauge"});
    if (!type.is_string()) return;
    // The stored type goes through the migration first, because the rows are looked up by the
    // migrated key; a type without rows gets no style check.
    const std::string type_key = gauges::migrate_gauge_type(type.get<std::string>());
    if (const gauges::StyleRows* rows = gauges::style_rows(type_key)) {
        const std::string fault = gauges::style_fault(*rows, gauges::config_at(*config, {"Settings", "visual_settings"}));
        if (!fault.empty()) throw ValueError("Invalid dashboard: " + type_key + " gauge: " + fault);
    }
}

}  // namespace

// Letter case does not matter: "backgroundImage" matches by its ending, "needle_encoded_image"
// already by "encoded". Bare "font" and "icon" are tested by themselves because their endings ask
// for an underscore.
bool is_inline_asset_key(const std::string& key) {
    const std::string k = pagecheck_lower(key);
    if (k.find("encoded") != std::string::npos) return true;
    for (std::string_view end : {"image", "_font", "picture", "texture", "bitmap", "_icon"})
        if (pagecheck_ends_with(k, end)) return true;
    return k == "font" || k == "icon";
}

// Matches whole words or endings after an underscore, so "font_path" and "File" are caught while
// "profile" is not.
bool is_location_key(const std::string& key) {
    const std::string k = pagecheck_lower(key);
    for (std::string_view name : {"path", "file", "filename", "dir", "directory", "url", "uri"})
        if (k == name) return true;
    for (std::string_view end : {"_path", "_file", "_filename", "_dir", "_directory", "_url", "_uri"})
        if (pagecheck_ends_with(k, end)) return true;
    return false;
}

void check_page_config(const Json& config) {
    if (!config.is_object()) throw ValueError("Invalid dashboard: the configuration is not an object");
    PageConfigWalk().value(config, {}, 1);

    const auto type = config.find("dash_type");
    if (type == config.end() || !type->is_string()) throw ValueError("Invalid dashboard: no \"dash_type\"");
    // The factory's own mapping is the list of accepted types, so a type added there is accepted
    // here without a change.
    const QString type_text = QString::fromStdString(type->get<std::string>());
    if (!AnalysisViewFactory::get_view_mapping().count(type_text))
        throw ValueError("Unknown dashboard type: '" + type->get<std::string>() + "'");

    const auto name = config.find("dash_name");
    if (name == config.end() || !name->is_string()) throw ValueError("Invalid dashboard: no \"dash_name\"");
    // Counted in QString's UTF-16 units, not bytes: 25 letters "é" take 50 bytes in UTF-8 and
    // still pass.
    if (size_t(QString::fromStdString(name->get<std::string>()).size()) > MAX_PRESET_NAME_CHARS)
        throw ValueError("Invalid dashboard: \"dash_name\" is longer than " + std::to_string(MAX_PRESET_NAME_CHARS) +
                         " characters");

    if (const auto locked = config.find("locked"); locked != config.end() && !locked->is_boolean())
        throw ValueError("Invalid dashboard: \"locked\" is not true or false");
    if (const auto ratio = config.find("dash_aspect_ratio"); ratio != config.end()) {
        if (!ratio->is_string()) throw ValueError("Invalid dashboard: \"dash_aspect_ratio\" is not text");
        // The result is dropped; the call can matter here only by throwing on a text it does not
        // accept.
        AspectRatio::from_string(ratio->get<std::string>());
    }
    if (const auto layout = config.find("layout"); layout != config.end() && !layout->is_object())
        throw ValueError("Invalid dashboard: \"layout\" is not an object");
    // A value written 5 passes and 5.0 does not, since JSON reads the latter as floating point.
    if (const auto snap = config.find("snap_grid_percent"); snap != config.end() && !snap->is_number_integer())
        throw ValueError("Invalid dashboard: \"snap_grid_percent\" is not a whole number");

    const auto gauges = config.find("gauges");
    if (gauges == config.end()) return;
    if (!gauges->is_array()) throw ValueError("Invalid dashboard: \"gauges\" is not a list");
    size_t count = 0;
    for (const Json& entry : *gauges) {
        // The grouped grid's older form: rows of gauge entries.
        if (entry.is_array()) {
            for (const Json& cell : entry) {
                pagecheck_gauge(cell);
                ++count;
            }
        } else {
            pagecheck_gauge(entry);
            ++count;
        }
        // Gauges are counted, not rows: 64 pass, and the 65th is refused once its row has been
        // checked.
        if (count > MAX_PRESET_GAUGES)
            throw ValueError("Invalid dashboard: more than " + std::to_string(MAX_PRESET_GAUGES) + " gauges");
    }
}

}  // namespace velmor::dashboard
