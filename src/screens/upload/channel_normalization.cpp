/*
 * Turns the channels of a log into a request to the telemetry normalizer, the answer into changes
 * of names and units, and the channels into rows for a preview list. Request and answer are
 * matched by the trimmed original name and unit, while the channel index carries a change back to
 * its place in the log. The preview functions keep no state: a toggle takes the rows and returns a
 * changed copy in which the header of the additional channels agrees with the rows below it.
 */
#include "screens/upload/channel_normalization.h"

#include "core/errors.h"
#include "core/text.h"

#include <QVariantMap>
#include <deque>
#include <map>

namespace velmor::screens {

namespace {

QVariantMap preview_header_row(const QString& title, bool selected, bool indeterminate, bool disabled,
                               const QString& bulk) {
    QVariantMap row;
    row[QStringLiteral("viewclass")] = QStringLiteral("ChannelNormalizationPreviewHeaderItem");
    // A header stands for no channel, so its index is one that no channel can have.
    row[QStringLiteral("index")] = -1;
    row[QStringLiteral("original_text")] = QString();
    row[QStringLiteral("normalized_text")] = QString();
    row[QStringLiteral("is_section_header")] = true;
    row[QStringLiteral("section_title")] = title.toUpper();
    row[QStringLiteral("include_selected")] = selected;
    row[QStringLiteral("include_indeterminate")] = indeterminate;
    row[QStringLiteral("include_disabled")] = disabled;
    // Names the section that the header switches as a whole; empty for a header that switches
    // nothing.
    row[QStringLiteral("bulk_toggle_section")] = bulk;
    return row;
}

QVariantMap preview_channel_row(const NormalizerChannel& c, bool normalized, bool selected, bool disabled) {
    QVariantMap row;
    row[QStringLiteral("viewclass")] = QStringLiteral("ChannelNormalizationPreviewItem");
    row[QStringLiteral("index")] = c.index;
    row[QStringLiteral("original_text")] = format_channel_text(c.original_name, c.original_unit);
    row[QStringLiteral("normalized_text")] = normalized ? format_channel_text(c.name, c.unit) : QString();
    row[QStringLiteral("is_section_header")] = false;
    row[QStringLiteral("section_title")] = QString();
    row[QStringLiteral("include_selected")] = selected;
    row[QStringLiteral("include_indeterminate")] = false;
    row[QStringLiteral("include_disabled")] = disabled;
    return row;
}

bool preview_is_header(const QVariantMap& row) { return row.value(QStringLiteral("is_section_header")).toBool(); }

// Rows with include_disabled set can be neither switched nor counted. Those are the system
// channels, or every channel when no canonical names are known.
bool preview_is_toggleable(const QVariantMap& row) {
    return !preview_is_header(row) && !row.value(QStringLiteral("include_disabled")).toBool();
}

// The "additional" header over the enabled channel rows.
void recompute_preview_header(QVariantList& rows) {
    // Counts before writing, because the header stands above the rows it sums up. With 3 enabled
    // rows, 2 kept gives selected false and indeterminate true, 3 kept gives true and false, and 0
    // kept gives false for both.
    int total = 0, kept = 0;
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        if (!preview_is_toggleable(row)) continue;
        ++total;
        if (row.value(QStringLiteral("include_selected")).toBool()) ++kept;
    }
    for (QVariant& v : rows) {
        QVariantMap row = v.toMap();
        if (!preview_is_header(row) || row.value(QStringLiteral("bulk_toggle_section")).toString() != QLatin1String("additional"))
            continue;
        row[QStringLiteral("include_selected")] = total > 0 && kept == total;
        row[QStringLiteral("include_indeterminate")] = kept > 0 && kept < total;
        // toMap() returned a copy, so the changed row has to be put back into the list.
        v = row;
    }
}

}  // namespace

std::vector<NormalizerChannel> normalizer_channels(const IntermediateTelemetryObject& log) {
    std::vector<NormalizerChannel> out;
    out.reserve(log.channels.size());
    // The index is the position in log.channels, fixed here before any channel is left out further
    // on.
    int index = 0;
    for (const auto& c : log.channels)
        out.push_back(NormalizerChannel{index++, c.name, c.unit, c.original_name, c.original_unit, c.selected});
    return out;
}

Json telemetry_normalizer_payload(const QString& source_vendor, const std::vector<NormalizerChannel>& channels) {
    Json incoming = Json::array();
    for (const auto& c : channels) {
        // Trimmed in the same way as in match_normalizer_adjustments(), so that a name echoed by
        // the service finds its channel again. A channel without an original name is not sent.
        const std::string name = trimmed(c.original_name);
        if (name.empty()) continue;
        incoming.push_back(Json{{"channel", name}, {"unit", trimmed(c.original_unit)}});
    }
    if (incoming.empty()) throw RuntimeError("Telemetry normalizer payload could not be built");
    return Json{{"source_vendor", source_vendor.toStdString()},
                {"vehicle_type", "unknown"},
                {"incoming_signals", std::move(incoming)}};
}

Json telemetry_normalizer_headers(const std::optional<std::string>& authorization, bool graphql) {
    std::string token = authorization.value_or("");
    // The stored scheme is taken off because the request may need the other one: "Bearer abc"
    // becomes "JWT abc" for graphql. Both prefixes are tried in turn, so "Bearer JWT abc" also
    // comes down to "abc".
    if (token.starts_with("Bearer ")) token.erase(0, 7);
    if (token.starts_with("JWT ")) token.erase(0, 4);
    // Trimmed before the test, so a scheme followed by nothing but blanks counts as a missing
    // token and throws.
    token = trimmed(token);
    if (token.empty()) throw RuntimeError("Telemetry normalizer auth token is missing");
    Json headers = Json::object();
    headers["Authorization"] = (graphql ? "JWT " : "Bearer ") + token;
    headers["X-Velmor-Auth"] = graphql ? "graphql" : "legacy";
    headers["Accept"] = "application/json";
    headers["Content-Type"] = "application/json";
    return headers;
}

std::vector<ChannelAdjustment> match_normalizer_adjustments(const TelemetryNormalizerResponse& response,
                                                            const std::vector<NormalizerChannel>& channels) {
    // Channels may share an original name and unit, so each key holds a queue in channel order.
    // With two channels "Speed" in "km/h" at positions 0 and 1, the first such mapping goes to 0,
    // the second to 1, and a third finds the queue empty and is skipped.
    std::map<std::pair<std::string, std::string>, std::deque<size_t>> by_key;
    std::set<std::string> used;
    for (size_t i = 0; i < channels.size(); ++i) {
        by_key[{trimmed(channels[i].original_name), trimmed(channels[i].original_unit)}].push_back(i);
        // All current names are taken from the start, also those of channels that get a new name
        // themselves. If one channel is called "Speed", a mapping of "Spd" to "Speed" loses its
        // new name.
        used.insert(channels[i].name);
    }
    std::vector<ChannelAdjustment> adjustments;
    for (const auto& m : response.mappings()) {
        const std::string source = trimmed(m.source());
        const std::string source_unit = trimmed(m.source_unit());
        auto it = by_key.find({source, source_unit});
        if (source.empty() || it == by_key.end() || it->second.empty()) continue;
        const NormalizerChannel& c = channels[it->second.front()];
        // Taken off the queue before it is known whether anything changes; a mapping without
        // effect still uses up its channel, which keeps the following duplicates in step.
        it->second.pop_front();

        std::optional<std::string> name;
        if (m.canonical() && !trimmed(*m.canonical()).empty()) name = trimmed(*m.canonical());
        std::optional<std::string> unit;
        if (m.canonical_unit() && !trimmed(*m.canonical_unit()).empty()) unit = trimmed(*m.canonical_unit());

        // A reserved channel keeps its name but may still receive a new unit.
        if (name && BaseTelemetryConverter::is_reserved_channel_name(c.name) && *name != c.name) name.reset();
        if (name && *name == c.name) name.reset();
        if (name) {
            if (used.count(*name))
                name.reset();
            else
                used.insert(*name);
        }
        // The unit is decided apart from the name, so a name dropped above does not hold back a
        // change of unit.
        if (unit && *unit == c.unit) unit.reset();
        if (!name && !unit) continue;
        ChannelAdjustment a;
        a.current_name = c.name;
        a.channel_index = c.index;
        a.new_name = name;
        a.unit = unit;
        adjustments.push_back(std::move(a));
    }
    return adjustments;
}

// Without a response the set is empty, which build_preview_rows() takes as a list without
// sections.
std::set<std::string> canonical_channel_names(const TelemetryNormalizerResponse* response) {
    std::set<std::string> names;
    if (!response) return names;
    for (const auto& entry : response->canonical_channels()) {
        std::string name = trimmed(entry.name());
        if (!name.empty()) names.insert(std::move(name));
    }
    return names;
}

// "Speed" and "km/h" give "Speed (km/h)"; a blank unit gives "Speed" alone, and a blank name is
// shown as "Unknown".
QString format_channel_text(const std::string& name, const std::string& unit) {
    std::string n = trimmed(name);
    if (n.empty()) n = "Unknown";
    const std::string u = trimmed(unit);
    return QString::fromStdString(u.empty() ? n : n + " (" + u + ")");
}

QVariantList build_preview_rows(const std::vector<NormalizerChannel>& channels, const std::set<std::string>& canonical,
                                bool normalized) {
    QVariantList rows;
    // Without canonical names there is nothing to divide the channels by: they come as one flat
    // list without headers, showing their selection but not switchable.
    if (canonical.empty()) {
        for (const auto& c : channels) rows.push_back(preview_channel_row(c, normalized, c.selected, true));
        return rows;
    }
    QVariantList system, additional;
    int kept = 0;
    for (const auto& c : channels) {
        // Compares the current name, not the original one, and exactly, including case. A match is
        // shown as selected whatever c.selected says.
        if (canonical.count(trimmed(c.name))) {
            system.push_back(preview_channel_row(c, normalized, true, true));
        } else {
            additional.push_back(preview_channel_row(c, normalized, c.selected, false));
            if (c.selected) ++kept;
        }
    }
    if (!system.isEmpty()) {
        rows.push_back(preview_header_row(QStringLiteral("System Channels"), false, false, true, QString()));
        rows += system;
    }
    if (!additional.isEmpty()) {
        const int total = int(additional.size());
        // The same rule as in recompute_preview_header(). total is at least 1 here, so kept ==
        // total cannot be true for an empty section.
        rows.push_back(preview_header_row(QStringLiteral("Additional Channels"), kept == total, kept > 0 && kept < total,
                                          false, QStringLiteral("additional")));
        rows += additional;
    }
    return rows;
}

QVariantList toggle_preview_row(const QVariantList& rows, int display_index, bool selected) {
    // An index outside the list, a header or a disabled row gives the rows back unchanged.
    if (display_index < 0 || display_index >= rows.size()) return rows;
    QVariantMap row = rows[display_index].toMap();
    if (!preview_is_toggleable(row)) return rows;
    QVariantList out = rows;
    row[QStringLiteral("include_selected")] = selected;
    row[QStringLiteral("include_indeterminate")] = false;
    out[display_index] = row;
    // Must follow the write to out, since the count reads the new state of the row.
    recompute_preview_header(out);
    return out;
}

// Rows and header receive the same value in one pass, so no recount is needed and the header
// cannot end up indeterminate. Disabled rows and the system header are passed by.
QVariantList toggle_preview_header(const QVariantList& rows, bool selected) {
    QVariantList out = rows;
    for (QVariant& v : out) {
        QVariantMap row = v.toMap();
        if (preview_is_toggleable(row)) {
            row[QStringLiteral("include_selected")] = selected;
        } else if (preview_is_header(row) &&
                   row.value(QStringLiteral("bulk_toggle_section")).toString() == QLatin1String("additional")) {
            row[QStringLiteral("include_selected")] = selected;
            row[QStringLiteral("include_indeterminate")] = false;
        } else {
            continue;
        }
        v = row;
    }
    return out;
}

// A click on a partly selected header completes the selection: (false, true) and (false, false)
// both select, and only a fully selected header, (true, false), clears it.
bool header_click_selects(bool selected, bool indeterminate) { return !selected || indeterminate; }

}  // namespace velmor::screens
