#pragma once
// The application's named palette: 22 colours asked for by role. Each is held as hex text
// (six or eight digits, no "#"); the accessors convert it anew on every call, so a changed value
// shows on the next call. Built-in values can be overridden once at start from
// resource/theme/color_scheme.json.
//
// Thread safety: the held values sit behind a mutex, so the accessors may be called from any
// thread, also while init_from_config runs (a reader then sees each colour either before or
// after its change).

#include "core/color.h"

#include <QString>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

class ColorScheme {
public:
    ColorScheme() = delete;

    // One held value: its field name, its key in color_scheme.json and its built-in hex text.
    struct Entry {
        std::string_view field;
        std::string_view key;
        std::string_view builtin;
    };
    // The 22 held values, in the palette's order.
    static std::span<const Entry> entries();

    // Reads the JSON object at path and sets each held value it names, in the file's order.
    // Keys that name no held value are ignored. A missing, unreadable or invalid file, a value
    // that is not hex colour text, or a file that is not an object stops the load at that point
    // with the log line "ColorScheme: Failed to load colorscheme file <path>: <error>"; values
    // set before the failure stay set. Never throws.
    static void init_from_config(const QString& path);
    // base_dir/resource/theme/color_scheme.json.
    static QString default_config_path();
    // Every held value back to its built-in text (for tests).
    static void reset_to_builtin();

    // The held hex text by JSON key ("error"); KeyError for an unknown key.
    static std::string held_value(std::string_view key);
    // Sets a held value by JSON key: KeyError for an unknown key, ValueError for text that is not
    // six or eight hex digits (a leading "#" is dropped).
    static void set_held_value(std::string_view key, std::string_view hex);

    static Rgba get_alert();
    static Rgba get_error();
    static Rgba get_error_background();
    static Rgba get_normal_background();
    static Rgba get_happy();
    static Rgba get_primary();
    static Rgba get_dark_primary();
    static Rgba get_light_primary();
    static Rgba get_accent();
    static Rgba get_dark_accent();
    static Rgba get_medium_accent();
    static Rgba get_dark_primary_text();
    static Rgba get_light_primary_text();
    static Rgba get_disabled_primary_text();
    static Rgba get_secondary_text();
    static Rgba get_divider();
    static Rgba get_dark_background();
    static Rgba get_medium_background();
    static Rgba get_dark_background_translucent();
    // Held as WIDGET_BACKGROUND_TRANSLUCENT, key "widget_background_translucent".
    static Rgba get_widget_translucent_background();
    static Rgba get_background();
    static Rgba get_shadow();
};

}  // namespace velmor
