#pragma once
// One track record as a drawing: a TrackMapView filling this item, loaded with the record's
// outline, sectors, start/finish and finish, and keyed reference marks and paths under names
// of the caller's (the recalculation's "dot", the sliders' "start" and "finish", the GPS trace
// "points"). A null track draws nothing: outline, sectors, start and finish are all cleared.
// Its look (RaceTrackView.qml) gives the outline the theme's primary colour.

#include "uix/track/track_map_view.h"
#include "uix/track/track_record.h"

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class RaceTrackView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A TrackRecord, or none (null, undefined: what a list gives a row without a track); each
    // assignment loads it (hand-written setter). A variant, as QML cannot give a value type none.
    Q_PROPERTY(QVariant track READ track_value WRITE set_track_value NOTIFY trackChanged)
    // Passed on to the map view (hand-written setters).
    Q_PROPERTY(QColor track_color READ track_color WRITE set_track_color NOTIFY track_colorChanged)
    Q_PROPERTY(bool simplified_view READ simplified_view WRITE set_simplified_view NOTIFY simplified_viewChanged)
    // The drawing itself, the view's only child.
    Q_PROPERTY(velmor::uix::TrackMapView* map_view READ map_view CONSTANT)

public:
    explicit RaceTrackView(QQuickItem* parent = nullptr);

    TrackRecord track() const { return track_; }
    void set_track(const TrackRecord& track);
    QVariant track_value() const { return track_.is_null() ? QVariant() : QVariant::fromValue(track_); }
    void set_track_value(const QVariant& track) { set_track(TrackRecord::from_variant(track)); }
    // Loads the track (the same as assigning it).
    void loadTrack(const TrackRecord& track);
    QColor track_color() const { return map_->track_color(); }
    void set_track_color(const QColor& c);
    bool simplified_view() const { return map_->simplified_view(); }
    void set_simplified_view(bool on);
    TrackMapView* map_view() const { return map_; }

    // A marker of that colour under key, unless the key already has one.
    void add_reference_mark(const QString& key, const Rgba& color);
    void update_reference_mark(const QString& key, const GeoPoint& point);
    void remove_reference_mark(const QString& key);
    // Adds or replaces the key's path.
    void add_map_path(const QString& key, const std::vector<GeoPoint>& path, const Rgba& color);
    void remove_map_path(const QString& key);
    void add_heat_values(const QString& key, HeatValuesPtr values) { map_->add_heat_values(key, std::move(values)); }
    void remove_heat_values(const QString& key) { map_->remove_heat_values(key); }
    void clear_heat_values() { map_->clear_heat_values(); }

signals:
    void trackChanged();
    void track_colorChanged();
    void simplified_viewChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    TrackMapView* map_;
    TrackRecord track_;
};

}  // namespace velmor::uix
