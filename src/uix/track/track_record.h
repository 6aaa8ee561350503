#pragma once
// A track record (TrackMap) as a QML value: a shared, read-only record, or none. Lists and
// views hand it on unchanged (a row's `track`); QML reads its fields for display.

#include "racecalc/track/track_map.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmor::uix {

class TrackRecord {
    Q_GADGET
    QML_VALUE_TYPE(trackRecord)
    Q_PROPERTY(bool is_null READ is_null)
    Q_PROPERTY(QString track_id READ track_id)
    Q_PROPERTY(QString URI READ uri)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString configuration READ configuration)

public:
    TrackRecord() = default;
    explicit TrackRecord(std::shared_ptr<const TrackMap> track) : track_(std::move(track)) {}
    static TrackRecord of(TrackMap track) { return TrackRecord(std::make_shared<const TrackMap>(std::move(track))); }
    // The record a variant holds; none for anything else (null, undefined).
    static TrackRecord from_variant(const QVariant& v) {
        return v.metaType() == QMetaType::fromType<TrackRecord>() ? v.value<TrackRecord>() : TrackRecord();
    }

    bool is_null() const { return !track_; }
    const TrackMap* get() const { return track_.get(); }
    const std::shared_ptr<const TrackMap>& shared() const { return track_; }

    QString track_id() const;
    QString uri() const;
    QString name() const;
    QString configuration() const;

    // The same record (not merely an equal id): a new record of the same track loads again.
    friend bool operator==(const TrackRecord& a, const TrackRecord& b) { return a.track_ == b.track_; }

private:
    std::shared_ptr<const TrackMap> track_;
};

}  // namespace velmor::uix
