#pragma once
// The options of a settings panel, described once. Five gauge types (overview, video, bitmap,
// map view, thermal image) keep their settings as texts in one section of their own
// sub-dictionary: "Settings" -> stored key -> section -> {option: text}, flags "1" or "0". Each
// option is a style row (style_descriptor.h): key, kind with its range or choices, default, the
// editor's label, line of description and unit. The codec here is the edge between the two forms: it reads the stored
// texts into the rows' own form (so a gauge reads its typed settings through its StyleTable) and
// writes values back as the texts the Settings tab has always stored.
//
// A type's PanelSettings (its type-table row's `panel`) carries what its Settings tab needs:
// the stored key and section, the panel description file (the panel's layout: its headings,
// notes and the rows its items name), the panel's title, the rows and the custom item types the
// description uses. The tab writes the rows' defaults, and the rows give the panel's items their
// titles, descriptions, kinds, choices and ranges: the description places the items and names
// their rows.

#include "core/json.h"
#include "gauges/framework/style_descriptor.h"

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::gauges {

struct PanelSettings {
    std::string stored_key;   // "video"
    std::string section;      // "video_prefs"
    QString description_file;  // relative to the base folder; the panel's layout
    QString title;            // the panel's title (may be empty)
    const StyleRows& (*rows)() = nullptr;
    std::vector<std::string> item_types;  // custom item types the description uses ("spin_editor", ...)
};

// A stored option read into its row's form, or none when it is not of that form: a flag from a
// whole number (non-zero is true; blanks and a sign allowed, as the settings parser reads one),
// an integer from a whole number, a number from a number text, a text or choice as it stands.
// A JSON flag or number is taken as well.
std::optional<Json> panel_value(const StyleSpec& spec, const Json& stored);
// A value in its row's form as the text it is stored as: a flag "1" or "0", a number in its
// shortest form, a text as it stands.
std::string panel_text(const StyleSpec& spec, const Json& value);

// The options of a stored section (any JSON; not an object counts as empty) in the rows' own
// form; an option not of its row's form is left out, so the table keeps its default.
Json panel_json(const StyleRows& rows, const Json& section);
// The rows' defaults as the texts they are stored as, in row order.
std::vector<std::pair<std::string, std::string>> panel_default_texts(const StyleRows& rows);

// The stored section of a configuration ("Settings" -> stored key -> section); null JSON when absent.
const Json& panel_section(const Json& gauge_config, const PanelSettings& panel);

// Typed settings of a stored section, each option brought to its row (out of range clamped, not
// a choice the default).
template <typename S>
S panel_read(const StyleTable<S>& table, const Json& section) {
    return table.from_json(panel_json(table.rows, section));
}

// The item type a row's option is shown with: a flag "bool", a choice "options", a text "string",
// a whole number or a number "spin_editor" (the tabs' spin field, which a panel with such a row
// registers); empty for a kind no settings item shows.
std::string panel_item_type(const StyleSpec& spec);

// The panel description's items completed from the rows. An item names its option by "section"
// and "key" and nothing more: its row gives its "title" (the row's label), its "desc" (when the
// row has one), its type (when the item states none; an item of an editor of its own, such as
// "warn_alert_editor", states it), the row's choices as "options" and a finite range as
// "min_value" and "max_value" (texts, the form the items read). An item without a key (a "title"
// heading, a "note") is left as it is. Nothing, with fault set, when an item's key names no row
// of the section, or its row has no title or is of a kind no item shows.
std::optional<Json> panel_items(const StyleRows& rows, const std::string& section, Json items, std::string* fault = nullptr);

}  // namespace velmor::gauges
