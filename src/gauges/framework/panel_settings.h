#pragma once
// The options of a settings panel, described once. Five gauge types (overview, video, bitmap,
// map view, thermal image) keep their settings as texts in one section of their own
// sub-dictionary: "Settings" -> stored key -> section -> {option: text}, flags "1" or "0". Each
// option is a style row (style_descriptor.h): key, kind with its range or choices, default, the
// editor's label and unit. The codec here is the edge between the two forms: it reads the stored
// texts into the rows' own form (so a gauge reads its typed settings through its StyleTable) and
// writes values back as the texts the Settings tab has always stored.
//
// A type's PanelSettings (its type-table row's `panel`) carries what its Settings tab needs:
// the stored key and section, the panel description file (the panel's layout and item titles),
// the panel's title, the rows and the custom item types the description uses. The tab writes
// the rows' defaults, and the rows give the panel's items their choices and ranges: the
// description carries neither.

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
    QString description_file;  // relative to the base folder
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

// The panel description's items completed from the rows: every item whose section and key name a
// row gets the row's choices as "options" and a finite range as "min_value" and "max_value"
// (texts, the form the items read). Other items are left as they are.
Json panel_items(const StyleRows& rows, const std::string& section, Json items);

}  // namespace velmor::gauges
