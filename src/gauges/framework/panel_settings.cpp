/*
 * Converts panel options between the texts they are stored as and the typed JSON of their style
 * rows, and completes a panel's items from those same rows. Reading goes from panel_section to
 * panel_json, which passes each stored option through panel_value and drops what that cannot read.
 * Writing goes through panel_text, which also forms the default texts and the choices offered by
 * an item, so a choice's text matches what is stored for it. The functions keep no state of their
 * own.
 */
#include "gauges/framework/panel_settings.h"

#include "core/prefs.h"
#include "core/text.h"
#include "gauges/framework/gauge_config.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// The number when it is a whole one that a long long holds exactly.
std::optional<long long> exact_whole(double v) {
    // Doubles hold each whole number exactly up to 2^53, about 9.007e15, and 9e15 stays just below
    // that. The bound also keeps the cast defined, since casting a double outside the range of
    // long long is not. 3.0 gives 3; 3.5 and infinity give none.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
    return std::nullopt;
}

std::optional<long long> panel_whole_number(const Json& stored) {
    if (stored.is_boolean()) return stored.get<bool>() ? 1 : 0;
    // Tested before is_number, which is true for integers too, so that a large integer does not
    // lose digits on a trip through double.
    if (stored.is_number_integer()) return stored.get<long long>();
    if (stored.is_number()) return exact_whole(stored.get<double>());
    if (stored.is_string()) return EnhancedConfigParser::parse_int(stored.get<std::string>());
    return std::nullopt;
}

std::string panel_number_form(double v) {
    // Whole values lose their decimal point: 5.0 gives "5", and -0.0 gives "0" by way of the
    // integer.
    if (const auto n = exact_whole(v)) return std::to_string(*n);
    return number_text(v);
}

}  // namespace

std::optional<Json> panel_value(const StyleSpec& spec, const Json& stored) {
    switch (spec.kind) {
    case StyleKind::Flag:
        // Fractions are handled first because panel_whole_number refuses them: 0.5 is a true flag
        // here, not an unreadable one.
        if (stored.is_number() && !stored.is_number_integer()) return Json(stored.get<double>() != 0);
        if (const auto n = panel_whole_number(stored)) return Json(*n != 0);
        return std::nullopt;
    case StyleKind::Integer:
        if (const auto n = panel_whole_number(stored)) return Json(*n);
        return std::nullopt;
    case StyleKind::Number:
        // A JSON number is passed on as it is, an integer staying an integer; only texts are
        // parsed.
        if (stored.is_number()) return stored;
        if (stored.is_string())
            if (const auto v = EnhancedConfigParser::parse_float(stored.get<std::string>())) return Json(*v);
        return std::nullopt;
    default:
        if (stored.is_string()) return stored;
        return std::nullopt;
    }
}

std::string panel_text(const StyleSpec& spec, const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    // An integer row cuts the fraction towards zero, so 3.7 is stored as "3" and -3.7 as "-3"; a
    // number row keeps it.
    if (value.is_number()) return spec.kind == StyleKind::Integer ? panel_number_form(std::trunc(value.get<double>())) : panel_number_form(value.get<double>());
    return value.is_null() ? std::string() : value.dump();
}

// Walks the rows, not the section, so stored keys that no row names are left out of the result as
// well.
Json panel_json(const StyleRows& rows, const Json& section) {
    Json out = Json::object();
    if (!section.is_object()) return out;
    for (const StyleRow& row : rows) {
        const auto it = section.find(row.key);
        if (it == section.end()) continue;
        if (auto v = panel_value(row.spec, *it)) out[row.key] = std::move(*v);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> panel_default_texts(const StyleRows& rows) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(rows.size());
    for (const StyleRow& row : rows) out.emplace_back(row.key, panel_text(row.spec, row.default_value));
    return out;
}

// Returns a reference, so gauge_config must outlive the use of the result.
const Json& panel_section(const Json& gauge_config, const PanelSettings& panel) {
    return config_at(gauge_config, {"Settings", panel.stored_key.c_str(), panel.section.c_str()});
}

std::string panel_item_type(const StyleSpec& spec) {
    switch (spec.kind) {
    case StyleKind::Flag:
        return "bool";
    case StyleKind::Choice:
        return "options";
    case StyleKind::Text:
        return "string";
    case StyleKind::Integer:
    case StyleKind::Number:
        return "spin_editor";
    default:
        return {};
    }
}

// Works on its own copy of the items, so a refusal halfway through leaves the caller's array as it
// was. Items that are not an array come back unchanged.
std::optional<Json> panel_items(const StyleRows& rows, const std::string& section, Json items, std::string* fault) {
    const auto refuse = [&](std::string text) -> std::optional<Json> {
        if (fault) *fault = std::move(text);
        return std::nullopt;
    };
    if (!items.is_array()) return items;
    for (Json& item : items) {
        if (!item.is_object() || !item.contains("key")) continue;
        const Json& k = item["key"];
        const std::string key = k.is_string() ? k.get<std::string>() : k.dump();
        const StyleRow* row = nullptr;
        // An item without a "section" compares as null, which equals no section name, and so is
        // refused like one with a wrong section. A key that is not text is refused too; its dump
        // serves only the message.
        if (k.is_string() && item.value("section", Json()) == Json(section)) {
            const auto it = std::find_if(rows.begin(), rows.end(), [&](const StyleRow& r) { return r.key == key; });
            if (it != rows.end()) row = &*it;
        }
        if (!row) return refuse("the item of \"" + key + "\" names no option of section \"" + section + "\"");
        const std::string type = panel_item_type(row->spec);
        // Checked even when the item states a type of its own, so a custom editor also needs a row
        // of a kind that can be shown.
        if (type.empty()) return refuse("option \"" + key + "\" is of a kind no settings item shows");
        if (row->spec.label.empty()) return refuse("option \"" + key + "\" has no title");
        if (!item.contains("type")) item["type"] = type;
        item["title"] = row->spec.label;
        if (!row->spec.desc.empty()) item["desc"] = row->spec.desc;
        if (row->spec.kind == StyleKind::Choice) {
            Json options = Json::array();
            for (const StyleChoice& c : row->spec.choices) options.push_back(panel_text(row->spec, c.value));
            item["options"] = std::move(options);
        }
        // Each bound is written on its own: a range from 0 to infinity gives "min_value" as "0"
        // and no "max_value".
        if (std::isfinite(row->spec.min)) item["min_value"] = panel_number_form(row->spec.min);
        if (std::isfinite(row->spec.max)) item["max_value"] = panel_number_form(row->spec.max);
    }
    return items;
}

}  // namespace velmor::gauges
