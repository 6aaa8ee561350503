/*
 * Ties parts to the panel that owns what they show, and lets layers work out which parts they draw
 * and where. A part reports a move, resize, visibility change or new parent to its registered
 * panel. A layer told of a change only clears placed_ and asks for a polish, so several changes
 * before the next polish cost one placing. updatePolish() then rebuilds mine_ from the panel's
 * parts, sets their offsets, hands over to the subclass through placed() and asks for a repaint.
 */
#include "gauges/overview/overview_parts.h"

#include "gauges/overview/overview_gauge.h"

#include <algorithm>

namespace velmor::gauges {

// ---- OverviewPart ----

OverviewPart::OverviewPart(QQuickItem* parent) : QQuickItem(parent) {}

OverviewPart::~OverviewPart() {
    for (const auto& link : ancestor_links_) disconnect(link);
    // registered_ is a QPointer: a panel destroyed before its part reads as null here and is not
    // called.
    if (registered_) registered_->remove_part(this);
}

// Does nothing until the component is complete; componentComplete() calls it again, so a part
// registers with its properties already set. When the panel stays the same, the part keeps its
// registration and is only placed again.
void OverviewPart::owner_changed() {
    if (!isComponentComplete()) return;
    OverviewPanel* panel = owner();
    if (panel == registered_) {
        placement_changed();
        return;
    }
    if (registered_) registered_->remove_part(this);
    registered_ = panel;
    if (panel) panel->add_part(this);
}

void OverviewPart::placement_changed() {
    if (registered_) registered_->parts_changed();
}

void OverviewPart::follow_ancestors() {
    // A part's place in its layer is made up of its ancestors' places: any of them moving
    // places the parts again.
    for (const auto& link : ancestor_links_) disconnect(link);
    ancestor_links_.clear();
    // Starts at the parent because the part's own moves arrive through geometryChange().
    for (QQuickItem* a = parentItem(); a; a = a->parentItem()) {
        ancestor_links_.push_back(connect(a, &QQuickItem::xChanged, this, &OverviewPart::placement_changed));
        ancestor_links_.push_back(connect(a, &QQuickItem::yChanged, this, &OverviewPart::placement_changed));
    }
}

void OverviewPart::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now != before) placement_changed();
}

void OverviewPart::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // Qt reports effective visibility, so this also arrives when an ancestor is hidden or shown,
    // and the ancestor links need only x and y.
    if (change == ItemVisibleHasChanged) placement_changed();
    else if (change == ItemParentHasChanged && isComponentComplete()) {
        follow_ancestors();
        placement_changed();
    }
}

// The base call comes first: owner_changed() returns early until isComponentComplete() is true.
void OverviewPart::componentComplete() {
    QQuickItem::componentComplete();
    follow_ancestors();
    owner_changed();
}

// ---- OverviewLayer ----

OverviewLayer::OverviewLayer(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

OverviewLayer::~OverviewLayer() {
    if (panel_) panel_->remove_layer(this);
}

void OverviewLayer::set_panel(OverviewPanel* panel) {
    if (panel == panel_) return;
    if (panel_) panel_->remove_layer(this);
    disconnect(panel_link_);
    drop_parts();
    panel_ = panel;
    if (panel) {
        panel->add_layer(this);
        // The parts' elements go with the panel.
        panel_link_ = connect(panel, &QObject::destroyed, this, [this] {
            // The layer lets go of its part pointers at once; the placing that follows finds
            // panel_ null and ends with no parts.
            drop_parts();
            parts_changed();
        });
    }
    parts_changed();
    emit panelChanged();
}

void OverviewLayer::set_source(QQuickItem* source) {
    if (source == source_) return;
    source_ = source;
    // The layers without a source draw what the others leave.
    if (panel_) panel_->parts_changed();
    else parts_changed();
    emit panelChanged();
}

// Needs panel_ set when the layer has no source; updatePolish() calls it only with a panel. A part
// under the sources of two layers that take its kind is drawn by both, and by no layer without a
// source.
bool OverviewLayer::draws(const OverviewPart* part) const {
    if (!takes(part)) return false;
    if (source_) return source_->isAncestorOf(part);
    for (const OverviewLayer* other : panel_->layers())
        if (other != this && other->source_ && other->takes(part) && other->source_->isAncestorOf(part)) return false;
    return true;
}

void OverviewLayer::drop_parts() {
    for (OverviewPart* p : mine_) forget(p);
    mine_.clear();
}

void OverviewLayer::parts_changed() {
    placed_ = false;
    polish();
}

// The pointer must leave mine_ now, since the next updatePolish() passes what is still in mine_ to
// forget().
void OverviewLayer::part_gone(OverviewPart* part) {
    if (const auto at = std::find(mine_.begin(), mine_.end(), part); at != mine_.end()) {
        mine_.erase(at);
        forget(part);
    }
    parts_changed();
}

void OverviewLayer::updatePolish() {
    if (placed_) return;
    // Set before the work, so that a parts_changed() raised during the placing clears it again and
    // is not lost.
    placed_ = true;
    for (OverviewPart* p : mine_) forget(p);
    mine_.clear();
    std::vector<OverviewPart*> drawn;
    if (panel_)
        for (OverviewPart* p : panel_->parts())
            if (draws(p)) drawn.push_back(p);
    // In the order the scene draws the items (the layer's siblings and theirs, depth first), so
    // that overlapping parts lie as items of their own would; those elsewhere after them.
    const auto walk = [&](auto&& self, QQuickItem* item) -> void {
        for (QQuickItem* child : item->childItems()) {
            // A child is matched before its own children are walked, so a part comes before the
            // parts inside it.
            if (auto at = std::find(drawn.begin(), drawn.end(), child); at != drawn.end()) {
                mine_.push_back(*at);
                drawn.erase(at);
            }
            if (drawn.empty()) return;
            self(self, child);
        }
    };
    if (parentItem() && !drawn.empty()) walk(walk, parentItem());
    mine_.insert(mine_.end(), drawn.begin(), drawn.end());
    for (OverviewPart* p : mine_) p->offset_ = p->mapToItem(this, QPointF(0, 0));
    // Offsets are all set by now, as placed() lays the parts out from them.
    placed();
    update();
}

void OverviewLayer::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // The parts' places are taken from the layer's corner; a move changes the pixel rounding.
    if (now.topLeft() != before.topLeft()) parts_changed();
}

void OverviewLayer::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) update();
}

}  // namespace velmor::gauges
