/*
 * Reads the fields of a shared track out as QStrings, answering with empty text instead of
 * dereferencing null when no track is held.
 */
#include "uix/track/track_record.h"

namespace velmor::uix {

namespace {

// An unset optional gives a null QString, the same answer as no track.
QString track_record_text(const std::optional<std::string>& s) {
    return s ? QString::fromStdString(*s) : QString();
}

}  // namespace

QString TrackRecord::track_id() const { return track_ ? track_record_text(track_->track_id) : QString(); }
QString TrackRecord::uri() const { return track_ ? track_record_text(track_->URI) : QString(); }
QString TrackRecord::name() const { return track_ ? QString::fromStdString(track_->name) : QString(); }
QString TrackRecord::configuration() const {
    return track_ ? QString::fromStdString(track_->configuration) : QString();
}

}  // namespace velmor::uix
