#pragma once
// Style keys described once. Each key of a gauge's "visual_settings" dictionary is one row: its
// key, its kind with the range or the choices a value may take, its default, and where and how the
// style editor shows it (section, label, unit; a settings panel shows the label and the line of
// description of a panel option, panel_settings.h). The same rows read a dictionary into the gauge's
// typed style (a value of the wrong form leaves its field as it was; a value out of range is
// brought into it), write the style back in row order, add and remove the base64 layer of the
// stored pictures and fonts, check a dictionary from outside (a preset, a shared page), and are
// what the style editors render.

#include "core/json.h"
#include "core/log.h"
#include "gauges/framework/style_values.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::gauges {

enum class StyleKind {
    Number,    // a finite number within [min, max]
    Integer,   // a whole number within [min, max]
    Flag,      // true or false (1 or 0 taken too)
    Text,      // any text
    Choice,    // one of the choices (of the form of entries[0], text when none); else the default
    Colour,    // [r, g, b] or [r, g, b, a], each 0 to 1
    Picture,   // a picture file as base64 text; stored as base64 of that text
    Font,      // a font file as base64 text; stored likewise
    FontFile,  // a font: the built-in font file, or a font file inline (style_inline_font)
    Digests,   // the MD5 digests of the pictures and the font, by asset name
    List,      // a fixed number of entries, one spec each
};

// A value a choice row takes, or one a number row offers in its editor, with the editor's name.
struct StyleChoice {
    Json value;
    std::string label;
};

// The kind of one value and what its editor shows. Units: "%" is a fraction the editor shows
// times 100, "°" degrees. A List entry's section and label name the entry's own control; an
// empty label means the editor has no control for it.
struct StyleSpec {
    StyleKind kind = StyleKind::Text;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool min_excluded = false;             // the range is (min, max]
    std::optional<double> out_of_range;    // taken for a value outside the range, else the value is clamped
    double step = 0;                       // the editor's step; 0 when it has none
    bool gradient = false;                 // Picture: the editor offers ready-made gradients, not a file
    bool empties_file = false;             // gradient: a gradient chosen empties the key's file selector
    std::vector<StyleChoice> choices;      // Choice: the values taken; Number: the values offered
    std::vector<StyleSpec> entries;        // List: one per entry; Choice: the form of a value
    std::vector<StyleSpec> companions;     // further editor controls of the same value (a second way to set it)
    Json fallback;                         // Choice: what a value that is not a choice becomes
    std::string section, label, unit;
    std::string desc;                      // a line under the label saying what the value does (a settings panel shows it)

    // The editor's place of the value (the unit kept when none is given).
    StyleSpec in(std::string section_, std::string label_, std::string unit_ = {}) const;
    // The line under the label.
    StyleSpec described(std::string desc_) const;
    // The values a number's editor offers by name (any value in range is still taken).
    StyleSpec offering(std::vector<StyleChoice> choices_) const;
    // A further control of the same value, placed and labelled by its own spec (its kind must
    // store what this one stores).
    StyleSpec with_companion(StyleSpec control) const;
};

StyleSpec style_number(double min, double max, double step = 0);
// A fraction within [min, max] that the editor shows as a percentage in whole steps.
StyleSpec style_percent(double min, double max);
// Values above min only; anything else becomes fallback.
StyleSpec style_above(double min, double fallback);
StyleSpec style_integer(double min, double max);
StyleSpec style_flag();
StyleSpec style_text();
StyleSpec style_choice(std::vector<StyleChoice> choices, StyleSpec form = style_text());
// A choice of texts, each shown as it stands.
StyleSpec style_text_choice(std::initializer_list<const char*> texts);
StyleSpec style_colour();
StyleSpec style_picture();
// A picture the editor picks from ready-made gradient textures (a small PNG, stored as any picture).
// Beside a file import of the same key: a gradient chosen empties that selector, or the selector
// keeps showing what it held.
enum class GradientBesideFile { KeepsFile, EmptiesFile };
StyleSpec style_gradient(GradientBesideFile beside = GradientBesideFile::KeepsFile);
StyleSpec style_font();
StyleSpec style_font_file();
StyleSpec style_digests();
StyleSpec style_list(std::vector<StyleSpec> entries);

// One key of a style dictionary.
struct StyleRow {
    std::string key;
    StyleSpec spec;
    Json default_value;  // the gauge's own form (pictures and fonts as single base64)
};
using StyleRows = std::vector<StyleRow>;

// How a value meets its spec, from best to worst.
enum class StyleFit { Fits, OutOfRange, NotAChoice, WrongForm };

// The value v brought to spec into out: Fits when taken as it stands, OutOfRange or NotAChoice
// when out holds what it was brought to, WrongForm when v has not the form spec asks for (out is
// then untouched). Integers taken from whole numbers only count as fitting; a part-number is cut.
StyleFit style_fit(const StyleSpec& spec, const Json& v, Json& out);

// The first fault of a style dictionary in its stored form, from outside: a value the rows would
// not take as it stands (of the wrong form, out of range, not a choice), or a font-file value other
// than the built-in font or an inline font (a style from outside carries its fonts inline only).
// Empty when none. Keys the rows do not name are no fault (they are ignored).
std::string style_fault(const StyleRows& rows, const Json& visual_settings);

// A font file carried inside a font-file row: "data:font/ttf;base64," and the file's bytes in
// padded standard base64. style_inline_font_data gives the base64 text of such a value, or
// nothing for any other text (a path, a family, base64 that does not decode).
inline constexpr std::string_view STYLE_INLINE_FONT_PREFIX = "data:font/ttf;base64,";
std::string style_inline_font(std::string_view base64);
std::optional<std::string_view> style_inline_font_data(std::string_view value);

// Whether values of the kind are stored with a second base64 layer.
bool style_kind_is_encoded(StyleKind kind);

// A gauge's typed style S bound to its rows: field access per row, and a rule relating fields
// that one row cannot express (applied after every value is in range).
template <typename S>
struct StyleTable {
    struct Field {
        StyleRow row;
        bool (*read)(const Json&, S&);
        Json (*write)(const S&);
    };

    StyleTable(const char* owner_, std::vector<Field> fields_, void (*relate_)(S&) = nullptr)
        : owner(owner_), fields(std::move(fields_)), relate(relate_) {
        const S defaults{};
        for (Field& f : fields) {
            f.row.default_value = f.write(defaults);
            if (f.row.spec.kind == StyleKind::Choice) f.row.spec.fallback = f.row.default_value;
            rows.push_back(f.row);
        }
    }

    const char* owner;  // the class whose log lines report wrong values
    std::vector<Field> fields;
    StyleRows rows;
    void (*relate)(S&);

    // The style of a dictionary in the gauge's own form: each key present and of its row's form
    // replaces the default, brought into range; a key of the wrong form keeps its default (logged).
    S from_json(const Json& settings) const {
        S s;
        if (!settings.is_object()) return s;
        for (const Field& f : fields) {
            const auto it = settings.find(f.row.key);
            if (it == settings.end()) continue;
            Json taken;
            if (style_fit(f.row.spec, *it, taken) == StyleFit::WrongForm || !f.read(taken, s))
                log_warning("{}: style key {} has a value of the wrong form; default kept", owner, f.row.key);
        }
        if (relate) relate(s);
        return s;
    }
    // The stored form: pictures and fonts with their second base64 layer.
    S from_stored_json(const Json& visual_settings) const {
        Json single = visual_settings.is_object() ? visual_settings : Json::object();
        for (const Field& f : fields)
            if (style_kind_is_encoded(f.row.spec.kind))
                if (const auto it = single.find(f.row.key); it != single.end() && it->is_string())
                    *it = style_unbase64_of(it->template get<std::string>());
        return from_json(single);
    }
    // Every key in row order, in the gauge's own form.
    Json to_json(const S& s) const {
        Json out = Json::object();
        for (const Field& f : fields) out[f.row.key] = f.write(s);
        return out;
    }
    Json to_stored_json(const S& s) const {
        Json out = to_json(s);
        for (const Field& f : fields)
            if (style_kind_is_encoded(f.row.spec.kind))
                out[f.row.key] = style_base64_of(out[f.row.key].template get<std::string>());
        return out;
    }
};

// The field access of a row, from a pointer to the field.
template <typename T>
struct StyleMemberOf;
template <typename S, typename V>
struct StyleMemberOf<V S::*> {
    using Style = S;
};
template <auto Member>
bool style_member_read(const Json& j, typename StyleMemberOf<decltype(Member)>::Style& s) {
    return style_read(j, s.*Member);
}
template <auto Member>
Json style_member_write(const typename StyleMemberOf<decltype(Member)>::Style& s) {
    return style_write(s.*Member);
}

}  // namespace velmor::gauges
