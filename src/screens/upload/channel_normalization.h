#pragma once
// The channel-normaliser step of the upload wizard, as pure functions over snapshots of the
// converted log's channels: the request's payload and headers, the matching of the answer onto
// channels (the renames and unit changes to apply), the default selection and the rows of the
// review list with their section toggles.
//
// Nothing here reads or writes the converted log itself except apply_normalizer_selection: the
// request runs on a worker over a snapshot taken on the GUI thread (NormalizerChannel), and
// every change to the log is made on the GUI thread.

#include "racecalc/converters/base_converter.h"
#include "service/upload/telemetry_normalizer_response.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmor::screens {

// One channel of the converted log, copied.
struct NormalizerChannel {
    int index = 0;  // column index in the converted log
    std::string name;
    std::string unit;
    std::string original_name;
    std::string original_unit;
    bool selected = true;
};
std::vector<NormalizerChannel> normalizer_channels(const IntermediateTelemetryObject& log);

// {"source_vendor": vendor, "vehicle_type": "unknown", "incoming_signals": [{"channel": trimmed
// original name, "unit": trimmed original unit}]} over the channels whose original name is not
// blank. RuntimeError "Telemetry normalizer payload could not be built" when none is left.
Json telemetry_normalizer_payload(const QString& source_vendor, const std::vector<NormalizerChannel>& channels);

// The request headers for the authorisation value of the backend's header ("Bearer <t>" or
// "JWT <t>"): GraphQL "Authorization: JWT <t>", "X-Velmor-Auth: graphql"; REST "Authorization:
// Bearer <t>", "X-Velmor-Auth: legacy"; both "Accept: application/json" and "Content-Type:
// application/json". RuntimeError "Telemetry normalizer auth token is missing" when no token is
// left after the scheme.
Json telemetry_normalizer_headers(const std::optional<std::string>& authorization, bool graphql);

// The renames and unit changes the answer asks for, in answer order (confidences unused): each
// mapping takes the first channel not matched yet whose trimmed original name and unit are its
// trimmed "source" and "source_unit"; a reserved name is never changed, a name another channel
// bears already is dropped (its unit change still applies), and an empty or null canonical
// value changes nothing.
std::vector<ChannelAdjustment> match_normalizer_adjustments(const TelemetryNormalizerResponse& response,
                                                            const std::vector<NormalizerChannel>& channels);

// The answer's canonical channel names, trimmed, without empty ones (none without an answer).
std::set<std::string> canonical_channel_names(const TelemetryNormalizerResponse* response);

// "Name (unit)", or "Name" without a unit; "Unknown" for a blank name.
QString format_channel_text(const std::string& name, const std::string& unit);

// The rows of the review list (dictionaries, see the review screen): without canonical names a
// flat list of channel rows, all disabled; with them the "SYSTEM CHANNELS" section (its rows
// selected and disabled) and the "ADDITIONAL CHANNELS" section with its tri-state header, each
// only when it has rows. normalized: whether to fill the normalised texts. A row carries the
// channel's column index ("index"), never the channel itself.
QVariantList build_preview_rows(const std::vector<NormalizerChannel>& channels, const std::set<std::string>& canonical,
                                bool normalized);

// The rows after the user set one channel row's checkbox (rows[display_index]), the "additional"
// header recomputed over the enabled channel rows. Unchanged when the row is a header or
// disabled.
QVariantList toggle_preview_row(const QVariantList& rows, int display_index, bool selected);
// The rows after the user set the "additional" header's checkbox: every enabled channel row
// takes the state, the header too, without its indeterminate mark.
QVariantList toggle_preview_header(const QVariantList& rows, bool selected);
// What a click on a header does: select all when not all are selected or the state is
// indeterminate, else deselect all.
bool header_click_selects(bool selected, bool indeterminate);

}  // namespace velmor::screens
