#pragma once
// An uploaded log turned into laps of its event device, as the service processes the logs that
// reach its upload slots: the log is read by the client's own readers (the own CSV log that the
// upload wizard exports, else a VBOX, AiM or MoTeC log), timed by the lap timer against the
// event's venue (or the catalogue's venue nearest its trace) when it carries no plausible lap
// timing, given the predictive channels, and every finished lap becomes a lap row of the event
// device with its own lap data lines (devservice/lap_timing.h).

#include "core/json.h"
#include "devservice/store.h"

#include <QByteArray>
#include <QDateTime>
#include <string>

namespace velmor::dev {

// The largest log read into laps; a larger upload is stored but not read.
inline constexpr qsizetype MAX_IMPORTED_LOG_BYTES = 16 * 1024 * 1024;

struct ImportedLog {
    std::string reader;    // the reader's name
    bool timed = false;    // whether the lap timer timed it here
    int laps = 0;          // lap rows added
    Json lap_ids = Json::array();
};

// Reads the log and adds its finished laps to the event device, numbered after its laps.
// ValueError with the reason for a log that is too large, that no reader reads, that has no
// positions or track to time it against, or that has no finished lap; the store is then
// unchanged.
ImportedLog import_log(Store& store, qint64 eventdevice_id, const QByteArray& log, const QDateTime& now);

}  // namespace velmor::dev
