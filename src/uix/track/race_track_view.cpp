#include "uix/track/race_track_view.h"

namespace velmor::uix {

RaceTrackView::RaceTrackView(QQuickItem* parent) : QQuickItem(parent), map_(new TrackMapView(this)) {
    // The class default; the look sets the theme's primary colour.
    map_->set_track_color(QColor::fromRgbF(1, 1, 1, 1));
}

void RaceTrackView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    map_->setSize(new_geometry.size());
}

void RaceTrackView::set_track(const TrackRecord& track) {
    track_ = track;
    loadTrack(track);
    emit trackChanged();
}

void RaceTrackView::loadTrack(const TrackRecord& record) {
    const TrackMap* track = record.get();
    if (!track) {
        // Nothing of the previous track stays drawn.
        map_->setTrackPoints({});
        map_->set_sector_points({});
        map_->set_start_point(std::nullopt);
        map_->set_finish_point(std::nullopt);
        return;
    }
    // A stage's start and finish are apart: its outline is no loop.
    map_->set_closed_outline(track->is_circuit_track());
    map_->setTrackPoints(track->map_points);
    map_->set_sector_points(track->sector_points);
    map_->set_start_point(track->start_finish_point);
    map_->set_finish_point(track->finish_point);
}

void RaceTrackView::set_track_color(const QColor& c) {
    if (c == map_->track_color()) return;
    map_->set_track_color(c);
    emit track_colorChanged();
}

void RaceTrackView::set_simplified_view(bool on) {
    if (on == map_->simplified_view()) return;
    map_->set_simplified_view(on);
    // The map reads it at its next draw; redraw so that the order in which a look sets the
    // track and this option does not matter.
    map_->redraw_track();
    emit simplified_viewChanged();
}

void RaceTrackView::add_reference_mark(const QString& key, const Rgba& color) {
    if (map_->get_marker(key)) return;
    map_->add_marker(key, color);
}

void RaceTrackView::update_reference_mark(const QString& key, const GeoPoint& point) {
    map_->update_marker(key, point);
}

void RaceTrackView::remove_reference_mark(const QString& key) {
    map_->remove_marker(key);
    map_->redraw_track();
}

void RaceTrackView::add_map_path(const QString& key, const std::vector<GeoPoint>& path, const Rgba& color) {
    map_->add_path(key, path, color);
}

void RaceTrackView::remove_map_path(const QString& key) {
    map_->remove_path(key);
    map_->redraw_track();
}

}  // namespace velmor::uix
