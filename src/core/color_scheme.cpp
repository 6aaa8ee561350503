/*
 * Holds the palette as one array of hex strings behind a mutex, filled from the built-in table on
 * first use. Accessors pick a string by its Index number, copy it under the lock and convert the
 * copy. Changes by JSON key, from a file or from set_held_value(), are looked up with index_of()
 * and stored by set_at(), which checks the text first, so the accessors can rely on what is held.
 */
#include "core/color_scheme.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/json.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"

#include <QDir>
#include <array>
#include <mutex>

namespace velmor {

namespace {

// Numbers the rows of kEntries and the slots of State::values alike. COUNT sizes both arrays and
// is also the answer of index_of() for an unknown key, so it must stay last.
enum Index : size_t {
    ALERT,
    ERROR_,
    ERROR_BACKGROUND,
    NORMAL_BACKGROUND,
    HAPPY,
    PRIMARY,
    DARK_PRIMARY,
    LIGHT_PRIMARY,
    ACCENT,
    DARK_ACCENT,
    MEDIUM_ACCENT,
    DARK_PRIMARY_TEXT,
    LIGHT_PRIMARY_TEXT,
    DISABLED_PRIMARY_TEXT,
    SECONDARY_TEXT,
    DIVIDER,
    DARK_BACKGROUND,
    MEDIUM_BACKGROUND,
    DARK_BACKGROUND_TRANSLUCENT,
    WIDGET_BACKGROUND_TRANSLUCENT,
    BACKGROUND,
    SHADOW,
    COUNT
};

// The rows must follow the order of Index: a swapped pair still compiles but gives each role the
// other's colour. A row left out also compiles, leaving an empty text at the end that the
// conversion to a colour rejects.
constexpr std::array<ColorScheme::Entry, COUNT> kEntries{{
    {"ALERT", "alert", "FFCC00"},
    {"ERROR", "error", "E00000"},
    {"ERROR_BACKGROUND", "error_background", "FF7F7F"},
    {"NORMAL_BACKGROUND", "normal_background", "FFFFFF"},
    {"HAPPY", "happy", "00E000"},
    {"PRIMARY", "primary", "F44336"},
    {"DARK_PRIMARY", "dark_primary", "D32F2F"},
    {"LIGHT_PRIMARY", "light_primary", "FFCDD2"},
    {"ACCENT", "accent", "00BCD4"},
    {"DARK_ACCENT", "dark_accent", "001e23"},
    {"MEDIUM_ACCENT", "medium_accent", "006775"},
    {"DARK_PRIMARY_TEXT", "dark_primary_text", "313131"},
    {"LIGHT_PRIMARY_TEXT", "light_primary_text", "FFFFFF"},
    {"DISABLED_PRIMARY_TEXT", "disabled_primary_text", "202020"},
    {"SECONDARY_TEXT", "secondary_text", "727272"},
    {"DIVIDER", "divider", "B6B6B6"},
    {"DARK_BACKGROUND", "dark_background", "202020"},
    {"MEDIUM_BACKGROUND", "medium_background", "303030"},
    {"DARK_BACKGROUND_TRANSLUCENT", "dark_background_translucent", "1A1A1A7F"},
    {"WIDGET_BACKGROUND_TRANSLUCENT", "widget_background_translucent", "0D0D0D7F"},
    {"BACKGROUND", "background", "000000"},
    {"SHADOW", "shadow", "FFFFFF0D"},
}};

struct State {
    std::mutex mutex;
    std::array<std::string, COUNT> values;
    State() { reset(); }
    // Takes no lock itself. The constructor runs before anyone else can reach the object; every
    // later caller must hold the mutex.
    void reset() {
        for (size_t i = 0; i < COUNT; ++i) values[i] = std::string(kEntries[i].builtin);
    }
};

State& state() {
    // Built on first use, so the palette is ready even for code that runs during static
    // initialisation, and the language lets only one thread construct it.
    static State s;
    return s;
}

std::string value_at(size_t index) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Returned as a copy made under the lock, so a later change cannot alter the text while the
    // caller reads it.
    return s.values[index];
}

// Converts after the lock is released. Eight digits carry their own alpha: "1A1A1A7F" gives 127 /
// 255, about 0.498, while six digits give 1.
Rgba color_at(size_t index) { return get_color_from_hex(value_at(index)); }

// Matches the exact lower-case JSON key, not the field name: "error" is found, "ERROR" gives
// COUNT. Callers must test for COUNT before they index with the result.
size_t index_of(std::string_view key) {
    for (size_t i = 0; i < COUNT; ++i) {
        if (kEntries[i].key == key) return i;
    }
    return COUNT;
}

void set_at(size_t index, std::string_view hex) {
    // Checked before the lock and the store, so rejected text leaves the old colour in place.
    if (!is_hex_color(hex)) {
        throw ValueError(format("Invalid hex color '{}' for '{}'", hex, kEntries[index].key));
    }
    // front() is valid here because empty text has already been refused. The letter case of the
    // digits is kept as given.
    if (hex.front() == '#') hex.remove_prefix(1);
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.values[index] = std::string(hex);
}

}  // namespace

// Views the constant table, so the span stays valid for the whole run and shows built-in texts,
// not overrides.
std::span<const ColorScheme::Entry> ColorScheme::entries() { return kEntries; }

void ColorScheme::init_from_config(const QString& path) {
    try {
        const Json config = parse_json(read_file(path).toStdString());
        if (!config.is_object()) throw ValueError("the file does not hold a JSON object");
        for (const auto& [key, value] : config.items()) {
            const size_t index = index_of(key);
            // Skipped before the type check, so an unknown key may hold any kind of value without
            // ending the load.
            if (index == COUNT) continue;
            // Ends the loop with earlier values kept: with "alert" valid, then "error" set to 5,
            // then "happy", only "alert" changes.
            if (!value.is_string()) throw ValueError(format("the value of '{}' is not text", key));
            set_at(index, value.get<std::string>());
        }
    } catch (const std::exception& e) {
        log_error("ColorScheme: Failed to load colorscheme file {}: {}", path, e.what());
    }
}

QString ColorScheme::default_config_path() {
    return QDir(base_dir()).filePath(QStringLiteral("resource/theme/color_scheme.json"));
}

void ColorScheme::reset_to_builtin() {
    State& s = state();
    // Held over the whole loop, so no set_at() can land between two slots of the reset.
    std::lock_guard lock(s.mutex);
    s.reset();
}

std::string ColorScheme::held_value(std::string_view key) {
    const size_t index = index_of(key);
    if (index == COUNT) throw KeyError(std::string(key));
    return value_at(index);
}

void ColorScheme::set_held_value(std::string_view key, std::string_view hex) {
    const size_t index = index_of(key);
    if (index == COUNT) throw KeyError(std::string(key));
    set_at(index, hex);
}

// Each accessor locks for its own read only, so two calls in a row may straddle a change and
// return colours from before and after it.
Rgba ColorScheme::get_alert() { return color_at(ALERT); }
Rgba ColorScheme::get_error() { return color_at(ERROR_); }
Rgba ColorScheme::get_error_background() { return color_at(ERROR_BACKGROUND); }
Rgba ColorScheme::get_normal_background() { return color_at(NORMAL_BACKGROUND); }
Rgba ColorScheme::get_happy() { return color_at(HAPPY); }
Rgba ColorScheme::get_primary() { return color_at(PRIMARY); }
Rgba ColorScheme::get_dark_primary() { return color_at(DARK_PRIMARY); }
Rgba ColorScheme::get_light_primary() { return color_at(LIGHT_PRIMARY); }
Rgba ColorScheme::get_accent() { return color_at(ACCENT); }
Rgba ColorScheme::get_dark_accent() { return color_at(DARK_ACCENT); }
Rgba ColorScheme::get_medium_accent() { return color_at(MEDIUM_ACCENT); }
Rgba ColorScheme::get_dark_primary_text() { return color_at(DARK_PRIMARY_TEXT); }
Rgba ColorScheme::get_light_primary_text() { return color_at(LIGHT_PRIMARY_TEXT); }
Rgba ColorScheme::get_disabled_primary_text() { return color_at(DISABLED_PRIMARY_TEXT); }
Rgba ColorScheme::get_secondary_text() { return color_at(SECONDARY_TEXT); }
Rgba ColorScheme::get_divider() { return color_at(DIVIDER); }
Rgba ColorScheme::get_dark_background() { return color_at(DARK_BACKGROUND); }
Rgba ColorScheme::get_medium_background() { return color_at(MEDIUM_BACKGROUND); }
Rgba ColorScheme::get_dark_background_translucent() { return color_at(DARK_BACKGROUND_TRANSLUCENT); }
Rgba ColorScheme::get_widget_translucent_background() { return color_at(WIDGET_BACKGROUND_TRANSLUCENT); }
Rgba ColorScheme::get_background() { return color_at(BACKGROUND); }
Rgba ColorScheme::get_shadow() { return color_at(SHADOW); }

}  // namespace velmor
