/*
 * Turns an uploaded log into lap rows of an event device. The bytes go to a temporary file,
 * read_log finds a converter that can read it, and a log without laps of its own is timed against
 * the track that track_for picks. The predictive channels are then added, the finished laps cut
 * out and one row inserted for each. The refusals are thrown before the first insert, so a refused
 * log adds no laps.
 */
#include "devservice/log_import.h"

#include "core/errors.h"
#include "core/log.h"
#include "devservice/collections.h"
#include "devservice/lap_timing.h"
#include "racecalc/converters/aim_converter.h"
#include "racecalc/converters/motec_converter.h"
#include "racecalc/converters/vbox_converter.h"
#include "racecalc/converters/vexacord_csv_converter.h"

#include <QTemporaryFile>
#include <algorithm>
#include <memory>

namespace velmor::dev {

namespace {

// The first reader that reads the file into rows with a clock, or ValueError naming what each
// reader said.
std::pair<IntermediateTelemetryObject, std::string> read_log(const QString& path, const QByteArray& head) {
    // Only the readers whose format the log's beginning shows are asked, so that a body that is
    // no log is refused without being read four times.
    const QByteArray lower = head.toLower();
    const qsizetype line_end = head.indexOf('\n');
    const QByteArray first_line = head.left(line_end < 0 ? head.size() : line_end);
    std::vector<std::unique_ptr<BaseTelemetryConverter>> readers;
    // The hints may overlap, so a log can get several readers; they are tried in the order they
    // are added here.
    if (first_line.contains('|') || head.startsWith('#')) readers.push_back(std::make_unique<VexacordCsvConverter>());
    if (lower.contains("[data]") || lower.contains("[header]")) readers.push_back(std::make_unique<VBoxTelemetryConverter>());
    if (lower.contains("aim")) readers.push_back(std::make_unique<AimTelemetryConverter>());
    if (lower.contains("motec")) readers.push_back(std::make_unique<MotecTelemetryConverter>());
    if (readers.empty())
        throw ValueError("no reader reads the log: it is no own CSV, VBOX, AiM or MoTeC log");
    std::string reasons;
    for (const auto& reader : readers) {
        try {
            std::optional<IntermediateTelemetryObject> log =
                reader->convert(path, no_callback, std::nullopt, CancellationToken::never());
            // Rows alone are not enough: import_log later reads the "Interval" column by index
            // without checking it again.
            if (log && !log->data.empty() && log->get_channel_index("Interval") >= 0)
                return {std::move(*log), reader->name()};
            reasons += format("{}{}: no rows", reasons.empty() ? "" : "; ", reader->name());
        } catch (const std::exception& e) {
            // A reader that throws does not end the search. Its message joins the others,
            // separated by semicolons, and is seen only if no reader succeeds.
            reasons += format("{}{}: {}", reasons.empty() ? "" : "; ", reader->name(), e.what());
        }
    }
    throw ValueError(format("no reader reads the log ({})", reasons));
}

// The track to time a log against: the event's venue, else the catalogue's venue whose outline
// lies nearest the log's trace.
std::optional<TrackMap> track_for(const Store& store, const Json& event, const IntermediateTelemetryObject& log) {
    // An event venue whose row yields no track does not end the import either; the search goes on
    // over the whole catalogue.
    if (const Json* venue = store.row("venues", value_or_null(event, "venue_id")))
        if (auto track = venue_track(*venue)) return track;
    const auto it = store.tables.find("venues");
    if (it == store.tables.end()) return std::nullopt;
    std::vector<TrackMap> tracks;
    for (const auto& [id, venue] : it->second.rows)
        if (auto track = venue_track(venue)) tracks.push_back(std::move(*track));
    const TrackMap* closest = TrackMap::get_closest_track(tracks, BaseTelemetryConverter::get_Geopoints(log));
    // closest is a pointer and tracks ends with this function, so the track is returned by value.
    return closest ? std::optional<TrackMap>(*closest) : std::nullopt;
}

}  // namespace

ImportedLog import_log(Store& store, qint64 eventdevice_id, const QByteArray& bytes, const QDateTime& now) {
    if (bytes.size() > MAX_IMPORTED_LOG_BYTES)
        throw ValueError(format("the log has {} bytes, more than the {} read into laps", bytes.size(), MAX_IMPORTED_LOG_BYTES));
    const Json* entry = store.row("eventdevices", eventdevice_id);
    if (!entry) throw ValueError(format("the event device {} does not exist", eventdevice_id));
    const Json* event_row = store.row("events", int_of(*entry, "event_id"));
    // A missing event row is no error; an empty object, which has no venue_id, takes its place.
    const Json event = event_row ? *event_row : Json::object();

    QTemporaryFile file;
    // The converters open the file by its name, so buffered bytes must be flushed to it first.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw RuntimeError("cannot keep the log in a temporary file");
    // Only the first 65536 bytes serve to choose the readers; the chosen ones read the whole file.
    auto [log, reader] = read_log(file.fileName(), bytes.left(65536));
    file.close();

    ImportedLog result;
    result.reader = reader;
    // A log that already has laps keeps its own timing, and result.timed stays false for it.
    if (!BaseTelemetryConverter::analyze_laps(log).probably_has_laps) {
        if (BaseTelemetryConverter::get_Geopoints(log).empty())
            throw ValueError("the log has no laps and no positions to time them by");
        const std::optional<TrackMap> track = track_for(store, event, log);
        if (!track) throw ValueError("the log has no laps and no venue near its positions to time them against");
        BaseTelemetryConverter::apply_laptiming(log, &*track);
        result.timed = true;
    }
    // This needs the lap channels, so it follows the timing, and it precedes lap_lines so that the
    // stored lines carry "PredTime" and "LapDelta". A false return leaves the log as it was and
    // the import goes on.
    add_predictive_channels(log);
    const std::vector<LapSpan> laps = finished_laps(log);
    if (laps.empty()) throw ValueError("the log has no finished lap");

    // The laps follow the event device's laps; their ends come from the log's own clock.
    Table& table = store.table("laps");
    // Numbering goes on from the highest lap number, not from the count: after laps 1, 2 and 5 the
    // next is 6.
    qint64 number = 0;
    for (const auto& [id, lap] : table.rows)
        if (int_of(lap, "eventdevice_id") == eventdevice_id) number = std::max(number, int_of(lap, "lap_number"));
    const int utc = log.get_channel_index("Utc");
    const int iv = log.get_channel_index("Interval");
    for (const LapSpan& span : laps) {
        // Without a "Utc" channel every lap of the log gets the time of the import as its end.
        QDateTime end = now;
        if (utc >= 0) {
            const double first_utc = log.data.at(span.first_row, size_t(utc));
            const double first_iv = log.data.at(span.first_row, size_t(iv));
            // The lap's start can lie between two rows, so its end is placed relative to the first
            // row's clock. With "Interval" 60000 there, a start at 59950 and a lap of 90000 ms,
            // the end is 89950 ms after that row's "Utc".
            const double end_ms = first_utc + (span.start_ms + span.lap_ms - first_iv);
            // The finite check has to come before llround, which has no defined result for NaN or
            // infinity. An end outside the range leaves now in place.
            if (std::isfinite(end_ms) && end_ms > 0 && end_ms < 253402300799999.0)
                end = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(end_ms)), Qt::UTC);
        }
        // The lines are stored with the row because an imported lap has no session plan to rebuild
        // them from.
        const qint64 id = table.insert(Json{{"eventdevice_id", eventdevice_id},
                                            {"lap_number", ++number},
                                            {"end_time", end.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                                            {"lap_time", lap_minutes_answered(span.lap_minutes)},
                                            {"aggregates", span.aggregates},
                                            {"lines", lap_lines(log, span).toStdString()}});
        result.lap_ids.push_back(id);
        ++result.laps;
    }
    return result;
}

}  // namespace velmor::dev
