/*
 * Builds the specs that describe style options and checks JSON values against them. The style_
 * builders make a spec for one kind, and the StyleSpec methods return changed copies, so calls can
 * be chained. style_fit is the core: it turns a value into the form its spec asks for and grades
 * how well it fitted, calling itself for choices and lists. style_fault runs it over the rows of a
 * whole style and puts the first problem into words, adding a stricter rule for font files.
 */
#include "gauges/framework/style_descriptor.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

StyleSpec StyleSpec::in(std::string section_, std::string label_, std::string unit_) const {
    StyleSpec s = *this;
    s.section = std::move(section_);
    s.label = std::move(label_);
    // An empty unit keeps the one the builder set, so style_percent(0, 1).in("a", "b", "") still
    // has "%".
    if (!unit_.empty()) s.unit = std::move(unit_);
    return s;
}

StyleSpec StyleSpec::described(std::string desc_) const {
    StyleSpec s = *this;
    s.desc = std::move(desc_);
    return s;
}

StyleSpec StyleSpec::offering(std::vector<StyleChoice> choices_) const {
    StyleSpec s = *this;
    s.choices = std::move(choices_);
    return s;
}

StyleSpec StyleSpec::with_companion(StyleSpec control) const {
    StyleSpec s = *this;
    s.companions.push_back(std::move(control));
    return s;
}

namespace {

StyleSpec style_spec_of(StyleKind kind) {
    StyleSpec s;
    s.kind = kind;
    return s;
}

// The reader of whole numbers has always cut them to this span before any range.
constexpr double STYLE_INTEGER_SPAN = 1e6;

// Compares the enum's numeric values, so StyleFit must stay declared from the best fit to the
// worst.
StyleFit style_worse(StyleFit a, StyleFit b) { return int(a) > int(b) ? a : b; }

// A number brought into [min, max] (or (min, max]); false when it had to be.
bool style_in_range(const StyleSpec& spec, double& v) {
    // With min excluded the bound itself is too low: for style_above(0, 1), 0 is out of range and
    // 0.001 is in.
    const bool low = spec.min_excluded ? !(v > spec.min) : v < spec.min;
    const bool high = v > spec.max;
    if (!low && !high) return true;
    // The fallback replaces a value beyond either end instead of the nearest bound. An excluded
    // min needs this, as clamping would land on the very value that is not allowed: style_above(0,
    // 1) turns both 0 and -5 into 1.
    if (spec.out_of_range) v = *spec.out_of_range;
    else v = std::clamp(v, spec.min, spec.max);
    return false;
}

bool style_finite_number(const Json& v, double& out) {
    if (!v.is_number()) return false;
    // Written even when the result is false for a non-finite number, so callers use out only after
    // true.
    out = v.get<double>();
    return std::isfinite(out);
}

}  // namespace

StyleSpec style_number(double min, double max, double step) {
    StyleSpec s = style_spec_of(StyleKind::Number);
    s.min = min;
    s.max = max;
    s.step = step;
    return s;
}
StyleSpec style_percent(double min, double max) {
    StyleSpec s = style_number(min, max, 0.01);
    s.unit = "%";
    return s;
}
StyleSpec style_above(double min, double fallback) {
    StyleSpec s = style_spec_of(StyleKind::Number);
    s.min = min;
    s.min_excluded = true;
    s.out_of_range = fallback;
    return s;
}
StyleSpec style_integer(double min, double max) {
    StyleSpec s = style_spec_of(StyleKind::Integer);
    s.min = min;
    s.max = max;
    s.step = 1;
    return s;
}
StyleSpec style_flag() { return style_spec_of(StyleKind::Flag); }
StyleSpec style_text() { return style_spec_of(StyleKind::Text); }
StyleSpec style_choice(std::vector<StyleChoice> choices, StyleSpec form) {
    StyleSpec s = style_spec_of(StyleKind::Choice);
    s.choices = std::move(choices);
    // The form sits as the first entry, where style_fit looks for it to read a value before
    // comparing it with the choices.
    s.entries.push_back(std::move(form));
    // The first choice is what a value outside the list falls back to, so the order of choices
    // matters.
    if (!s.choices.empty()) s.fallback = s.choices.front().value;
    return s;
}
StyleSpec style_text_choice(std::initializer_list<const char*> texts) {
    std::vector<StyleChoice> choices;
    for (const char* t : texts) choices.push_back({Json(t), t});
    return style_choice(std::move(choices));
}
StyleSpec style_colour() { return style_spec_of(StyleKind::Colour); }
StyleSpec style_picture() { return style_spec_of(StyleKind::Picture); }
StyleSpec style_gradient(GradientBesideFile beside) {
    // A gradient keeps the Picture kind, so style_fit takes it as text like any picture; the two
    // flags alone tell it apart.
    StyleSpec s = style_picture();
    s.gradient = true;
    s.empties_file = beside == GradientBesideFile::EmptiesFile;
    return s;
}
StyleSpec style_font() { return style_spec_of(StyleKind::Font); }
StyleSpec style_font_file() { return style_spec_of(StyleKind::FontFile); }
StyleSpec style_digests() { return style_spec_of(StyleKind::Digests); }
StyleSpec style_list(std::vector<StyleSpec> entries) {
    StyleSpec s = style_spec_of(StyleKind::List);
    s.entries = std::move(entries);
    return s;
}

std::string style_inline_font(std::string_view base64) {
    std::string out(STYLE_INLINE_FONT_PREFIX);
    out.append(base64);
    return out;
}

// Returns a view into value, still encoded, so the text behind value must outlive it.
std::optional<std::string_view> style_inline_font_data(std::string_view value) {
    if (value.substr(0, STYLE_INLINE_FONT_PREFIX.size()) != STYLE_INLINE_FONT_PREFIX) return std::nullopt;
    const std::string_view data = value.substr(STYLE_INLINE_FONT_PREFIX.size());
    // Padded Base64 comes in groups of four characters, so any other length is refused before
    // decoding.
    if (data.empty() || data.size() % 4 != 0) return std::nullopt;
    // Decoded only as a test, and the bytes are dropped. AbortOnBase64DecodingErrors matters
    // because the default mode skips characters outside the alphabet and would accept damaged
    // text.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(data.data(), qsizetype(data.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return data;
}

bool style_kind_is_encoded(StyleKind kind) { return kind == StyleKind::Picture || kind == StyleKind::Font; }

// On WrongForm out is left untouched, so the caller keeps its default. With any other grade out
// holds a usable value, already brought into range or replaced by the fallback.
StyleFit style_fit(const StyleSpec& spec, const Json& v, Json& out) {
    switch (spec.kind) {
    case StyleKind::Number: {
        double d = 0;
        if (!style_finite_number(v, d)) return StyleFit::WrongForm;
        const bool fits = style_in_range(spec, d);
        out = d;
        return fits ? StyleFit::Fits : StyleFit::OutOfRange;
    }
    case StyleKind::Integer: {
        double d = 0;
        if (!style_finite_number(v, d)) return StyleFit::WrongForm;
        // The fraction is cut first, then the fixed span applied, then the spec's range: with a
        // range of 0 to 10, 2.7 gives 2 and 2e6 gives 1e6, then 10. Both are graded OutOfRange;
        // 2.0 gives 2 and fits.
        double whole = std::clamp(std::trunc(d), -STYLE_INTEGER_SPAN, STYLE_INTEGER_SPAN);
        bool fits = whole == d;
        // style_in_range must stand first, because it also corrects whole. Behind a false fits it
        // would be skipped, and 12.5 with a max of 10 would stay 12.
        fits = style_in_range(spec, whole) && fits;
        out = static_cast<long long>(whole);
        return fits ? StyleFit::Fits : StyleFit::OutOfRange;
    }
    case StyleKind::Flag:
        if (v.is_boolean()) {
            out = v;
            return StyleFit::Fits;
        }
        // Only the integers 0 and 1 pass as flags; 2 and the fractional form 1.0 are of the wrong
        // form. This is stricter than panel_value, where any non-zero number is true.
        if (v.is_number_integer() && (v.get<long long>() == 0 || v.get<long long>() == 1)) {
            out = v.get<long long>() == 1;
            return StyleFit::Fits;
        }
        return StyleFit::WrongForm;
    case StyleKind::Text:
    case StyleKind::Picture:
    case StyleKind::Font:
    case StyleKind::FontFile:
        if (!v.is_string()) return StyleFit::WrongForm;
        out = v;
        return StyleFit::Fits;
    case StyleKind::Choice: {
        Json value;
        // Compares the value after its form has adjusted it. With a number form of 0 to 10 and a
        // choice of 10, a given 12 becomes 10, matches, and is returned with the form's grade,
        // OutOfRange.
        const StyleFit form = style_fit(spec.entries.empty() ? style_text() : spec.entries.front(), v, value);
        if (form == StyleFit::WrongForm) return form;
        for (const StyleChoice& c : spec.choices)
            if (c.value == value) {
                out = value;
                return form;
            }
        out = spec.fallback;
        return StyleFit::NotAChoice;
    }
    case StyleKind::Colour: {
        // Three or four components are taken and their count is kept, so no alpha is added. Each
        // is clamped on its own: 1.2 becomes 1.
        if (!v.is_array() || v.size() < 3 || v.size() > 4) return StyleFit::WrongForm;
        Json c = Json::array();
        bool fits = true;
        for (const Json& e : v) {
            double d = 0;
            if (!style_finite_number(e, d)) return StyleFit::WrongForm;
            const double in = std::clamp(d, 0.0, 1.0);
            fits = fits && in == d;
            c.push_back(in);
        }
        out = std::move(c);
        return fits ? StyleFit::Fits : StyleFit::OutOfRange;
    }
    case StyleKind::Digests: {
        if (!v.is_object()) return StyleFit::WrongForm;
        // Entries other than text are passed over by the reader.
        bool fits = true;
        for (const auto& [k, e] : v.items()) fits = fits && e.is_string();
        out = v;
        return fits ? StyleFit::Fits : StyleFit::OutOfRange;
    }
    case StyleKind::List: {
        // The length must match exactly, and one entry of the wrong form rejects the whole list.
        // Otherwise the list gets the grade of its worst entry.
        if (!v.is_array() || v.size() != spec.entries.size()) return StyleFit::WrongForm;
        Json list = Json::array();
        StyleFit fit = StyleFit::Fits;
        for (size_t i = 0; i < spec.entries.size(); ++i) {
            Json e;
            const StyleFit f = style_fit(spec.entries[i], v[i], e);
            if (f == StyleFit::WrongForm) return f;
            fit = style_worse(fit, f);
            list.push_back(std::move(e));
        }
        out = std::move(list);
        return fit;
    }
    }
    return StyleFit::WrongForm;
}

// Reports the first fault in row order, or an empty text for none. Absent settings and missing
// keys are no fault, and keys that no row names are not looked at.
std::string style_fault(const StyleRows& rows, const Json& visual_settings) {
    if (visual_settings.is_null()) return {};
    if (!visual_settings.is_object()) return "\"visual_settings\" is not an object";
    for (const StyleRow& row : rows) {
        const auto it = visual_settings.find(row.key);
        if (it == visual_settings.end()) continue;
        Json taken;
        // Only a value that fits gets past this switch, so a font-file value below it is known to
        // be text and get_ref cannot throw.
        switch (style_fit(row.spec, *it, taken)) {
        case StyleFit::Fits:
            break;
        case StyleFit::OutOfRange:
            return "style key \"" + row.key + "\" is out of its range";
        case StyleFit::NotAChoice:
            return "style key \"" + row.key + "\" is not one of its choices";
        case StyleFit::WrongForm:
            return "style key \"" + row.key + "\" has a value of the wrong form";
        }
        // A font from outside comes inline (its data and digest in the style's font rows, or the
        // file itself in a font-file row); a font-file row of a style from outside may otherwise
        // only keep the built-in font. Any other text (a path, a name the gauge would look up as
        // a file, a family) is refused.
        if (row.spec.kind == StyleKind::FontFile && *it != row.default_value &&
            !style_inline_font_data(it->get_ref<const std::string&>()))
            return "style key \"" + row.key + "\" names a font file, not the built-in font";
    }
    return {};
}

}  // namespace velmor::gauges
