/*
 * Shows the track map model in a Qt Quick scene: the model holds every point, fit and pixel
 * position, and this item turns its drawing into strokes, icon images and scene graph nodes.
 * Changes that replace the drawing mark the strokes stale and ask for a polish and a repaint;
 * polishing rebuilds strokes and icons, and the paint step then rebuilds the nodes. Live appends
 * and drops go straight into the stroke of a plain path while that stroke is current, so the paint
 * step only has to sync its vertices. Marker moves take a separate dirty flag and leave lines and
 * icons alone. Changes of size and live changes that cannot be made in place wait for a trigger
 * that refits the model first.
 */
#include "uix/track/track_map_view.h"

#include "core/log.h"
#include "core/resources.h"
#include "core/threading.h"
#include "uix/color/qt_color.h"
#include "uix/fonts/fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMatrix4x4>
#include <QPainter>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace velmor::uix {

namespace {

Rgba track_view_rgba(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

// The root of the drawing: flips the y-up drawing into the item, holds the three layers and
// the icon textures (made and deleted on the render thread).
class TrackMapRootNode : public QSGTransformNode {
public:
    // Child order is drawing order: icons cover the lines, and markers cover both.
    TrackMapRootNode() {
        appendChildNode(&lines);
        appendChildNode(&icons);
        appendChildNode(&markers);
    }
    ~TrackMapRootNode() override {
        // The layers are members: take them out before the base deletes its children.
        removeAllChildNodes();
        // The nodes inside the layers were made with new and go before the textures, because the
        // image nodes point at textures they do not own.
        delete_children(lines);
        delete_children(icons);
        delete_children(markers);
        for (auto& [key, texture] : textures) delete texture;
    }
    static void delete_children(QSGNode& node) {
        while (QSGNode* child = node.firstChild()) {
            node.removeChildNode(child);
            delete child;
        }
    }

    QSGNode lines;
    QSGNode icons;
    QSGNode markers;
    std::vector<QSGGeometryNode*> line_nodes;  // outline first, then the paths in order
    // The node at index i shows the marker at index i of the model's drawing; nodes are not tied
    // to marker keys.
    std::vector<QSGGeometryNode*> marker_nodes;
    // Keyed by the cache key of the icon image, so two icons with the same key share one texture.
    // A key must therefore name everything that changes the pixels.
    std::unordered_map<QString, QSGTexture*> textures;
};

// Makes an empty coloured stroke node, used for lines and marker rings alike. The two ownership
// flags make the node free its geometry and material, so deleting the node is all the callers have
// to do.
QSGGeometryNode* track_view_line_node() {
    auto* node = new QSGGeometryNode;
    node->setGeometry(StrokeLine::make_geometry());
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// The start/finish and sector images, read once per process.
const QImage& track_view_image(const QString& relative) {
    static std::map<QString, QImage> images;
    auto found = images.find(relative);
    if (found != images.end()) return found->second;
    const QString path = resource_find(relative);
    QImage image;
    if (path.isEmpty() || !image.load(path)) log_warning("TrackMapView: cannot read image {}", relative.toStdString());
    return images.emplace(relative, image.convertToFormat(QImage::Format_ARGB32_Premultiplied)).first->second;
}

// Both the measuring and the painting of sector labels take their font from here, so a label's box
// matches its text. The size is rounded to whole pixels and kept at 1 or more, since QFont refuses
// a pixel size of zero: 11.4 gives 11 and 0.3 gives 1.
QFont track_view_label_font(double pixel_size) {
    QFont font(font_family_for_weight(QStringLiteral("regular")));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_size))));
    return font;
}

}  // namespace

TrackMapView::TrackMapView(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick does not call updatePaintNode for the item.
    setFlag(ItemHasContents);
    model_.set_label_measure([this](const QString& text, double px) { return measure_label(text, px); });
    // The delayed path for resizes and live changes: the refit must come first, because
    // drawing_changed only schedules a rebuild from whatever pixel positions the model then holds.
    trigger_ = Clock::instance().create_trigger(this, REDRAW_TRIGGER, [this] {
        model_.refit();
        drawing_changed();
    });
}

TrackMapView::~TrackMapView() = default;

void TrackMapView::set_keep_drawing_inside(bool on) {
    if (model_.keep_drawing_inside == on) return;
    model_.keep_drawing_inside = on;
    // The option changes the padding used by the fit, so redrawing with the current fit would not
    // be enough.
    model_.refit();
    drawing_changed();
}

LabelSize TrackMapView::measure_label(const QString& text, double pixel_size) const {
    const QFontMetricsF metrics(track_view_label_font(pixel_size));
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// Stores the option and signals it without asking for a new drawing; the strokes on screen stay as
// they are until something else has the model draw again.
void TrackMapView::set_simplified_view(bool on) {
    if (model_.simplified_view == on) return;
    model_.simplified_view = on;
    emit simplified_viewChanged();
}

void TrackMapView::set_heat_min(qreal v) {
    if (model_.heat_min == v) return;
    model_.heat_min = v;
    emit heat_rangeChanged();
}

void TrackMapView::set_heat_max(qreal v) {
    if (model_.heat_max == v) return;
    model_.heat_max = v;
    emit heat_rangeChanged();
}

QColor TrackMapView::start_point_color() const { return to_qcolor(model_.start_point_color); }
QColor TrackMapView::finish_point_color() const { return to_qcolor(model_.finish_point_color); }
QColor TrackMapView::sector_point_color() const { return to_qcolor(model_.sector_point_color); }
QColor TrackMapView::track_color() const { return to_qcolor(model_.track_color); }

// There is no test for an equal colour, so each call emits the signal and redraws.
void TrackMapView::set_start_point_color(const QColor& c) {
    model_.start_point_color = track_view_rgba(c);
    emit colorsChanged();
    redraw_track();
}

void TrackMapView::set_finish_point_color(const QColor& c) {
    model_.finish_point_color = track_view_rgba(c);
    emit colorsChanged();
    redraw_track();
}

void TrackMapView::set_sector_point_color(const QColor& c) {
    // Read at the next draw.
    model_.sector_point_color = track_view_rgba(c);
    emit colorsChanged();
}

void TrackMapView::set_track_color(const QColor& c) {
    model_.track_color = track_view_rgba(c);
    emit colorsChanged();
    redraw_track();
}

void TrackMapView::set_marker_scale(qreal s) {
    if (model_.marker_scale == s) return;
    model_.marker_scale = s;
    emit marker_scaleChanged();
    // Passing no point keeps each marker where it is and has the model work out its radius and
    // line width again. Only the marker nodes are refreshed; lines and icons are not rebuilt.
    for (const QString& key : model_.marker_keys()) model_.update_marker(key, std::nullopt);
    markers_dirty_ = true;
    update();
}

void TrackMapView::set_target_scale(qreal s) {
    if (model_.target_scale == s) return;
    model_.target_scale = s;
    emit target_scaleChanged();
}

void TrackMapView::set_closed_outline(bool on) {
    if (model_.closed_outline == on) return;
    model_.closed_outline = on;
    emit closed_outlineChanged();
    redraw_track();
}

void TrackMapView::set_start_point(const std::optional<GeoPoint>& p) {
    model_.start_point = p;
    redraw_track();
}

void TrackMapView::set_finish_point(const std::optional<GeoPoint>& p) {
    model_.finish_point = p;
    redraw_track();
}

void TrackMapView::set_sector_points(const std::vector<GeoPoint>& points) {
    model_.sector_points = points;
    redraw_track();
}

void TrackMapView::setTrackPoints(const std::vector<GeoPoint>& points) {
    model_.setTrackPoints(points);
    drawing_changed();
}

void TrackMapView::add_path(const QString& key, const std::vector<GeoPoint>& path, const Rgba& color) {
    model_.add_path(key, path, color);
    drawing_changed();
}

void TrackMapView::append_path(const QString& key, const std::vector<GeoPoint>& path) {
    apply_live(key, model_.append_path(key, path));
}

void TrackMapView::remove_points_from_path(const QString& key, long long remove_count) {
    apply_live(key, model_.remove_points_from_path(key, remove_count));
}

// Carries a change already made in the model over to the stroke on screen. The trigger is armed
// before the early returns, so a change that needs a refit gets one even when there is no plain
// stroke to edit.
void TrackMapView::apply_live(const QString& key, const TrackMapModel::LiveChange& change) {
    if (change.needs_redraw) arm_trigger();
    if (!change.in_place || lines_stale_) return;  // a pending rebuild reads the model's pixels
    auto found = plain_lines_.find(key);
    // Heat-coloured paths are not entered in plain_lines_, so they end here and change on screen
    // only through a rebuild.
    if (found == plain_lines_.end()) return;
    StrokeLine& line = found->second->line;
    // The drop comes before the append, so the count refers to points already in the stroke and
    // not to the new ones.
    if (change.dropped > 0) line.drop_front(change.dropped);
    const Rgba color = model_.path_color(key).value_or(Rgba{1, 1, 1, 1});
    for (const PixelPoint& p : change.appended) line.append(QPointF(p.x, p.y), color);
    // Counts the work done in place: one for each appended point and one for a drop of whatever
    // length. Appending 5 points adds 5, and dropping 40 adds 1.
    live_points_written_ += static_cast<long long>(change.appended.size()) + (change.dropped > 0 ? 1 : 0);
    update();
}

void TrackMapView::remove_path(const QString& key) {
    model_.remove_path(key);
    drawing_changed();
}

void TrackMapView::clear_path(const QString& key) {
    model_.clear_path(key);
    drawing_changed();
}

void TrackMapView::clear_paths() {
    // path_keys() returns a copy, so removing paths inside the loop does not disturb the
    // iteration. clear_markers relies on the same with marker_keys().
    for (const QString& key : model_.path_keys()) model_.remove_path(key);
    drawing_changed();
}

void TrackMapView::set_heat_range(double min_range, double max_range) {
    // Compared before the model is written; afterwards the old range would be gone and the signal
    // could not be limited to real changes.
    const bool changed = model_.heat_min != min_range || model_.heat_max != max_range;
    model_.set_heat_range(min_range, max_range);
    if (changed) emit heat_rangeChanged();
}

void TrackMapView::add_heat_values(const QString& key, HeatValuesPtr values) {
    model_.add_heat_values(key, std::move(values));
    drawing_changed();
}

void TrackMapView::remove_heat_values(const QString& key) {
    model_.remove_heat_values(key);
    drawing_changed();
}

void TrackMapView::clear_heat_values() {
    model_.clear_heat_values();
    drawing_changed();
}

void TrackMapView::add_marker(const QString& key, const Rgba& color) {
    model_.add_marker(key, color);
    drawing_changed();
}

void TrackMapView::remove_marker(const QString& key) {
    // Removing an unknown key stops here and costs no rebuild of the drawing.
    if (!model_.get_marker(key)) return;
    model_.remove_marker(key);
    drawing_changed();
}

// Refreshes only the marker layer. The result is the marker's centre in the parent's coordinates
// with y down, or none if the model has no drawn marker for the key.
std::optional<QPointF> TrackMapView::update_marker(const QString& key, const std::optional<GeoPoint>& point) {
    const auto drawn = model_.update_marker(key, point);
    if (!drawn) return std::nullopt;
    markers_dirty_ = true;
    update();
    // Flips y within the item, then adds the item's own position. With a height of 100, y() of 20
    // and a drawn y of 30, the result is 100 - 30 + 20 = 90.
    return QPointF(drawn->x + x(), height() - drawn->y + y());
}

void TrackMapView::clear_markers() {
    for (const QString& key : model_.marker_keys()) model_.remove_marker(key);
    drawing_changed();
}

// Draws again with the fit in force, so a new start, finish or sector point neither moves nor
// rescales the track.
void TrackMapView::redraw_track() {
    model_.redraw();
    drawing_changed();
}

void TrackMapView::add_path_points(const QString& key, const QVariantList& points, const QColor& color) {
    guarded([&] {
        std::vector<GeoPoint> path;
        path.reserve(static_cast<size_t>(points.size()));
        for (const QVariant& v : points) {
            const QVariantList pair = v.toList();
            // Each entry is a list of latitude then longitude. Shorter entries are skipped and
            // further elements ignored; a value that does not convert to a number becomes 0
            // through QVariant.
            if (pair.size() < 2) continue;
            path.emplace_back(pair[0].toDouble(), pair[1].toDouble());
        }
        add_path(key, path, track_view_rgba(color));
    });
}

void TrackMapView::add_marker_color(const QString& key, const QColor& color) {
    guarded([&] { add_marker(key, track_view_rgba(color)); });
}

QPointF TrackMapView::update_marker_at(const QString& key, double latitude, double longitude) {
    // Stays (-1, -1) when there is no drawn marker to report, since this form cannot return an
    // empty optional.
    QPointF out(-1, -1);
    guarded([&] {
        if (const auto p = update_marker(key, GeoPoint(latitude, longitude))) out = *p;
    });
    return out;
}

bool TrackMapView::redraw_pending() const { return trigger_->is_active(); }

// Gives the plain stroke of a path, or null for an unknown key, a heat-coloured path or a stroke
// waiting for its rebuild. The pointer lasts only until the next build_lines, which destroys all
// path strokes.
const StrokeLine* TrackMapView::path_line(const QString& key) const {
    auto found = plain_lines_.find(key);
    return found == plain_lines_.end() || lines_stale_ ? nullptr : &found->second->line;
}

void TrackMapView::arm_trigger() {
    // A pending trigger is not restarted: a steady stream of changes still redraws every 0.2 s.
    if (!trigger_->is_active()) trigger_->restart();
}

// Call this after the model has drawn. It builds nothing itself, so several changes before the
// next frame share one rebuild: polish() leads to prepare_drawing, and update() to
// updatePaintNode.
void TrackMapView::drawing_changed() {
    lines_stale_ = true;
    markers_dirty_ = true;
    polish();
    update();
}

void TrackMapView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry == old_geometry) return;
    // The model takes the size at once but its pixel positions wait for the trigger, so a run of
    // size changes does not refit at each step. The update() below lets the flip in
    // updatePaintNode follow the new height in the meantime.
    model_.set_size(new_geometry.width(), new_geometry.height());
    arm_trigger();
    update();
}

void TrackMapView::updatePolish() { prepare_drawing(); }

// Runs from updatePolish and again from updatePaintNode; the stale flag makes the second call
// return at once if the first did the work. Once strokes and icons are replaced, the nodes made
// from the old ones must be replaced too.
void TrackMapView::prepare_drawing() {
    if (!lines_stale_) return;
    build_lines();
    build_icons();
    lines_stale_ = false;
    rebuild_nodes_ = true;
    markers_dirty_ = true;
}

// Copies the model's drawing into strokes: the outline first, then one stroke per path in the
// model's order. updatePaintNode counts on that order when it pairs strokes with nodes.
void TrackMapView::build_lines() {
    const TrackMapModel::Drawing& d = model_.drawing();
    outline_.reset(d.outline.width);
    outline_.reserve(static_cast<int>(d.outline.points.size()) + 1);
    for (const PixelPoint& p : d.outline.points) outline_.append(QPointF(p.x, p.y), d.outline.color);
    if (d.outline.closed) outline_.close();

    lines_.clear();
    // Holds raw pointers into lines_, so the two are cleared and filled together. The strokes sit
    // behind unique_ptr, which keeps those pointers valid while the vector grows.
    plain_lines_.clear();
    for (const auto& entry : d.paths) {
        auto line = std::make_unique<LiveLine>();
        line->key = entry.key;
        line->line.reset(entry.width);
        if (entry.heat_index < 0) {
            if (const auto* pixels = model_.path_pixels(entry.key)) {
                line->line.reserve(static_cast<int>(pixels->size()));
                for (const PixelPoint& p : *pixels) line->line.append(QPointF(p.x, p.y), entry.color);
            }
            // Only plain paths are registered, which is what lets apply_live edit them in place.
            plain_lines_[entry.key] = line.get();
        } else {
            for (const auto& segment : d.heat[static_cast<size_t>(entry.heat_index)].segments) {
                // All runs of a heat path share one stroke. The first point of each run is
                // appended with join false and the rest with true, so the colour can change at a
                // run's start.
                bool join = false;
                for (const PixelPoint& p : segment.points) {
                    line->line.append(QPointF(p.x, p.y), segment.color, join);
                    join = true;
                }
            }
        }
        lines_.push_back(std::move(line));
    }
}

// Looks in the current cache, then in the images of the last drawing, and tints a fresh copy only
// if both miss. The key joins the path and the tint as #AARRGGBB, and also names the texture
// later. The returned reference points into tint_cache_.
const QImage& TrackMapView::tinted(const QString& path, const Rgba& tint, QString& cache_key,
                                   std::map<QString, QImage>& previous) {
    cache_key = QStringLiteral("%1|%2").arg(path, to_qcolor(tint).name(QColor::HexArgb));
    auto found = tint_cache_.find(cache_key);
    if (found != tint_cache_.end()) return found->second;
    if (auto old = previous.find(cache_key); old != previous.end()) {
        return tint_cache_.emplace(cache_key, std::move(old->second)).first->second;
    }
    QImage image = track_view_image(path);
    const double a = std::clamp(tint[3], 0.0, 1.0);
    // The pixels are premultiplied, so the colour factors carry the tint's alpha as well. A tint
    // of (1, 0, 0, 0.5) gives factors 0.5, 0, 0, 0.5 and turns the pixel (200, 200, 200, 255) into
    // (100, 0, 0, 127), fractions being cut off.
    const double m[4] = {tint[0] * a, tint[1] * a, tint[2] * a, a};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(static_cast<int>(qRed(p) * m[0]), static_cast<int>(qGreen(p) * m[1]),
                           static_cast<int>(qBlue(p) * m[2]), static_cast<int>(qAlpha(p) * m[3]));
        }
    }
    return tint_cache_.emplace(cache_key, std::move(image)).first->second;
}

void TrackMapView::build_icons() {
    icons_.clear();
    // Images are kept while drawn: a resize makes new sizes of the labels.
    std::map<QString, QImage> previous;
    // Starts an empty cache while keeping the old images within reach. Those used again are moved
    // back; the rest are freed when this function returns.
    previous.swap(tint_cache_);
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    for (const auto& icon : model_.drawing().icons) {
        const QString path = QString::fromLatin1(icon.kind == TrackMapModel::IconKind::Sector ? SECTOR_IMAGE
                                                                                             : START_FINISH_IMAGE);
        IconImage shown;
        shown.image = tinted(path, icon.tint, shown.cache_key, previous);
        shown.rect = QRectF(icon.x, icon.y, icon.size, icon.size);
        if (!shown.image.isNull()) icons_.push_back(shown);
        if (icon.label.isEmpty() || icon.label_width <= 0 || icon.label_height <= 0) continue;

        IconImage label;
        // The pixel ratio is part of the key because the image is rendered in device pixels:
        // moving to a screen with another ratio needs a new image, not a scaled one.
        label.cache_key = QStringLiteral("label|%1|%2|%3").arg(icon.label).arg(icon.label_font_size).arg(dpr);
        auto found = tint_cache_.find(label.cache_key);
        if (found == tint_cache_.end()) {
            if (auto old = previous.find(label.cache_key); old != previous.end()) {
                found = tint_cache_.emplace(label.cache_key, std::move(old->second)).first;
            }
        }
        if (found == tint_cache_.end()) {
            // Size in device pixels, rounded up so the last partial pixel is not cut: a width of
            // 12.3 at ratio 2 gives 25. Once the ratio is set on the image, the painter works in
            // the label's own units.
            QImage text(static_cast<int>(std::ceil(icon.label_width * dpr)),
                        static_cast<int>(std::ceil(icon.label_height * dpr)), QImage::Format_ARGB32_Premultiplied);
            text.fill(Qt::transparent);
            text.setDevicePixelRatio(dpr);
            QPainter painter(&text);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(track_view_label_font(icon.label_font_size));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, 0, icon.label_width, icon.label_height), Qt::AlignLeft | Qt::AlignVCenter,
                             icon.label);
            painter.end();
            found = tint_cache_.emplace(label.cache_key, std::move(text)).first;
        }
        label.image = found->second;
        label.rect = QRectF(icon.label_x, icon.label_y, icon.label_width, icon.label_height);
        icons_.push_back(label);
    }
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the model and
// the strokes can be read here without a lock.
QSGNode* TrackMapView::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    auto* root = static_cast<TrackMapRootNode*>(old_node);
    if (!root) {
        root = new TrackMapRootNode;
        // A new root has no line nodes, while the sync branch below reads line_nodes[0], so the
        // first pass must be a rebuild.
        rebuild_nodes_ = true;
    }
    prepare_drawing();

    QMatrix4x4 flip;
    // Maps y to height - y: with a height of 200, a drawing y of 50 lands at 150. Strokes, icons
    // and markers can therefore all stay in y-up coordinates.
    flip.translate(0, static_cast<float>(height()));
    flip.scale(1, -1);
    if (root->matrix() != flip) root->setMatrix(flip);

    // Marks the node dirty only when sync reports a change, so untouched paths cost no upload.
    auto sync_line = [](QSGGeometryNode* node, StrokeLine& line) {
        if (line.sync(node->geometry())) node->markDirty(QSGNode::DirtyGeometry);
    };

    if (rebuild_nodes_) {
        TrackMapRootNode::delete_children(root->lines);
        root->line_nodes.clear();
        auto add_line = [&](StrokeLine& line) {
            QSGGeometryNode* node = track_view_line_node();
            line.sync(node->geometry());
            root->lines.appendChildNode(node);
            root->line_nodes.push_back(node);
        };
        add_line(outline_);
        for (auto& line : lines_) add_line(line->line);

        TrackMapRootNode::delete_children(root->icons);
        if (window()) {
            for (const IconImage& icon : icons_) {
                // A reference into the map: a missing key is added as null and filled by the next
                // line, so later icons with the same key find the texture.
                QSGTexture*& texture = root->textures[icon.cache_key];
                if (!texture) texture = window()->createTextureFromImage(icon.image);
                if (!texture) continue;
                QSGImageNode* node = window()->createImageNode();
                node->setTexture(texture);
                // Several nodes can share a texture, so ownership stays with the root's map.
                node->setOwnsTexture(false);
                node->setFiltering(QSGTexture::Linear);
                node->setRect(icon.rect);
                // The root's flip would turn the images upside down; mirroring the texture
                // coordinates sets them upright again.
                node->setTextureCoordinatesTransform(QSGImageNode::MirrorVertically);
                root->icons.appendChildNode(node);
            }
        }
        // Textures of sizes and tints no longer drawn go (their nodes went above).
        for (auto it = root->textures.begin(); it != root->textures.end();) {
            const bool used = std::any_of(icons_.begin(), icons_.end(),
                                          [&](const IconImage& i) { return i.cache_key == it->first; });
            if (used) {
                ++it;
            } else {
                delete it->second;
                it = root->textures.erase(it);
            }
        }
        rebuild_nodes_ = false;
        markers_dirty_ = true;
    } else {
        // No stroke was added or replaced since the last rebuild, so nodes and strokes still pair
        // by index: node 0 is the outline and node i + 1 is path i.
        sync_line(root->line_nodes[0], outline_);
        for (size_t i = 0; i < lines_.size() && i + 1 < root->line_nodes.size(); ++i) {
            sync_line(root->line_nodes[i + 1], lines_[i]->line);
        }
    }

    if (markers_dirty_) {
        const auto& markers = model_.drawing().markers;
        // Matches the number of nodes to the number of markers from the end of the list and keeps
        // the others. This works because every remaining ring is written again below, colour
        // included.
        while (root->marker_nodes.size() > markers.size()) {
            QSGGeometryNode* node = root->marker_nodes.back();
            root->markers.removeChildNode(node);
            delete node;
            root->marker_nodes.pop_back();
        }
        while (root->marker_nodes.size() < markers.size()) {
            QSGGeometryNode* node = track_view_line_node();
            root->markers.appendChildNode(node);
            root->marker_nodes.push_back(node);
        }
        std::vector<StrokeLine::Vertex> ring;
        for (size_t i = 0; i < markers.size(); ++i) {
            const auto& m = markers[i];
            StrokeLine::ring_vertices(ring, m.x, m.y, m.radius, m.line_width, m.color);
            QSGGeometry* g = root->marker_nodes[i]->geometry();
            // The vertex buffer is reallocated only when the vertex count changes; a marker that
            // merely moves overwrites it in place.
            if (g->vertexCount() != static_cast<int>(ring.size())) g->allocate(static_cast<int>(ring.size()));
            std::copy(ring.begin(), ring.end(), g->vertexDataAsColoredPoint2D());
            g->markVertexDataDirty();
            root->marker_nodes[i]->markDirty(QSGNode::DirtyGeometry);
        }
        markers_dirty_ = false;
    }
    return root;
}

}  // namespace velmor::uix
