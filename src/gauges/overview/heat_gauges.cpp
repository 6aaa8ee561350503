#include "gauges/overview/heat_gauges.h"

#include "uix/color/qt_color.h"
#include "uix/kit/quad_nodes.h"
#include "uix/kit/sg_kit.h"
#include "uix/kit/texture_nodes.h"
#include "uix/kit/tinted_picture.h"

#include <QQuickWindow>
#include <QSGMaterial>

namespace velmor::gauges {

namespace {

Rgba hg_rgba_of(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

// Grey as the drawing takes it (through a QColor, as every colour it draws).
const Rgba& grey_rgba() {
    static const Rgba grey = hg_rgba_of(uix::to_qcolor(HeatBlockItem::GREY));
    return grey;
}

OverviewPanel* panel_of(QObject* o) {
    for (; o; o = o->parent())
        if (auto* p = qobject_cast<OverviewPanel*>(o)) return p;
    return nullptr;
}

// The tyre picture in black, made once.
const QImage& black_tire_picture() {
    static const QImage image = [] {
        const QImage picture = uix::TintedPicture::picture(HeatBlockItem::TIRE_PICTURE);
        return picture.isNull() ? QImage() : uix::tinted(picture, {0, 0, 0, 1});
    }();
    return image;
}

}  // namespace

HeatBlockItem::HeatBlockItem(QQuickItem* parent) : OverviewPart(parent) {}

void HeatBlockItem::block_rgba(std::vector<Rgba>& out) const {
    out.clear();
    const int n = block_size();
    for (int i = 0; i < n; ++i) out.push_back(block_rgba_at(i));
}

// ---- TireHeatGauge ----

TireHeatGauge::TireHeatGauge(QQuickItem* parent) : HeatBlockItem(parent) {
    // The direction turns the colours; the layer reads them again when the blocks are placed.
    connect(this, &TireHeatGauge::cornerChanged, this, [this] {
        right_left_ = direction_ == QLatin1String("right-left");
        placement_changed();
    });
}

void TireHeatGauge::set_corner(HeatmapCorner* corner) {
    if (corner == corner_) return;
    QObject::disconnect(zones_link_);
    corner_ = corner;
    // The layer reads the zones' colours where they live: other zones place the blocks again.
    if (corner) zones_link_ = connect(corner, &HeatmapCorner::zonesChanged, this, &TireHeatGauge::placement_changed);
    owner_changed();
    emit cornerChanged();
}

OverviewPanel* TireHeatGauge::owner() const { return panel_of(corner_); }

std::vector<QColor> TireHeatGauge::block_colors() const {
    std::vector<QColor> out;
    if (!corner_ || corner_->tire_zones() == 0) return {uix::to_qcolor(GREY)};
    for (OverviewElement* z : corner_->zones()) out.push_back(z->color());
    if (direction_ == QLatin1String("right-left")) std::reverse(out.begin(), out.end());
    return out;
}

int TireHeatGauge::block_size() const { return !corner_ || corner_->tire_zones() == 0 ? 1 : corner_->tire_zones(); }

const Rgba& TireHeatGauge::block_rgba_at(int i) const {
    if (!corner_ || corner_->tire_zones() == 0) return grey_rgba();
    const auto& zones = corner_->zones();
    return zones[size_t(right_left_ ? int(zones.size()) - 1 - i : i)]->color_rgba();
}

// ---- BrakeHeatGauge ----

BrakeHeatGauge::BrakeHeatGauge(QQuickItem* parent) : HeatBlockItem(parent) {}

void BrakeHeatGauge::set_element(OverviewElement* element) {
    if (element == element_) return;
    QObject::disconnect(enabled_link_);
    element_ = element;
    // Switched off, the block is grey: the layer reads it elsewhere.
    if (element) enabled_link_ = connect(element, &OverviewElement::enabledChanged, this, &BrakeHeatGauge::placement_changed);
    owner_changed();
    emit elementChanged();
}

OverviewPanel* BrakeHeatGauge::owner() const { return panel_of(element_); }

std::vector<QColor> BrakeHeatGauge::block_colors() const {
    if (!element_ || !element_->enabled()) return {uix::to_qcolor(GREY)};
    return {element_->color()};
}

const Rgba& BrakeHeatGauge::block_rgba_at(int) const {
    return element_ && element_->enabled() ? element_->color_rgba() : grey_rgba();
}

// ---- OverviewHeatBlocks ----

OverviewHeatBlocks::OverviewHeatBlocks(QQuickItem* parent) : OverviewLayer(parent) {}

bool OverviewHeatBlocks::takes(const OverviewPart* part) const { return qobject_cast<const HeatBlockItem*>(part); }

// A quad's colour source each (the blocks' list is read only when they are placed).
int OverviewHeatBlocks::quad_count() const { return int(sources_.size()); }

void OverviewHeatBlocks::forget(OverviewPart*) {
    // The blocks are placed again before the next pass.
    blocks_.clear();
    sources_.clear();
    colors_.clear();
    dirty_quads_.clear();
    all_dirty_ = true;
    pictures_dirty_ = true;
}

void OverviewHeatBlocks::placed() {
    blocks_.clear();
    sources_.clear();
    colors_.clear();
    dirty_quads_.clear();
    for (OverviewPart* p : parts()) {
        auto* item = static_cast<HeatBlockItem*>(p);
        if (!item->isVisible()) continue;
        const int n = item->block_size();
        blocks_.push_back({.item = item, .rect = QRectF(item->offset(), item->size()), .first = int(sources_.size()), .count = n});
        for (int i = 0; i < n; ++i) {
            sources_.push_back(&item->block_rgba_at(i));
            colors_.push_back(*sources_.back());
        }
    }
    all_dirty_ = true;
    pictures_dirty_ = true;
}

void OverviewHeatBlocks::values_changed() {
    if (!is_placed()) return;
    bool changed = false;
    for (size_t q = 0; q < sources_.size(); ++q)
        if (const Rgba& now = *sources_[q]; now != colors_[q]) {
            colors_[q] = now;
            dirty_quads_.push_back(int(q));
            changed = true;
        }
    if (changed) update();
}

QSGNode* OverviewHeatBlocks::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGNode* root = old;
    if (!root) {
        root = new QSGNode;
        auto* quads = new uix::QuadsNode;
        // Every heat colour and the grey are opaque: drawn without blending, a changed colour
        // only uploads the node's vertices again (a change of a blended node makes the renderer
        // rebuild its batch and those that overlap it).
        quads->material()->setFlag(QSGMaterial::Blending, false);
        root->appendChildNode(quads);
        all_dirty_ = true;
        pictures_dirty_ = true;
    }
    auto* quads = static_cast<uix::QuadsNode*>(root->firstChild());
    const int n = quad_count();
    last_written_ = 0;
    const auto write = [&](const Block& b, int i) {
        const double w = b.rect.width() / double(b.count);
        quads->set_quad(b.first + i, QRectF(b.rect.x() + w * i, b.rect.y(), w, b.rect.height()), colors_[size_t(b.first + i)]);
        ++last_written_;
    };
    if (all_dirty_ || quads->count() != n) {
        if (quads->count() != n) quads->reset(n);
        for (const Block& b : blocks_)
            for (int i = 0; i < b.count; ++i) write(b, i);
    } else {
        // Only the colours of the quads that changed.
        for (const int q : dirty_quads_) {
            quads->set_color(q, colors_[size_t(q)]);
            ++last_written_;
        }
    }
    dirty_quads_.clear();
    quads->sync();

    // One picture a block, over the colours: the nodes after the quads, set when the blocks
    // were placed.
    if (pictures_dirty_) {
        pictures_dirty_ = false;
        std::vector<uix::TextureQuadNode*> pictures;
        for (QSGNode* c = quads->nextSibling(); c; c = c->nextSibling())
            pictures.push_back(static_cast<uix::TextureQuadNode*>(c));
        while (pictures.size() > blocks_.size()) {
            root->removeChildNode(pictures.back());
            delete pictures.back();
            pictures.pop_back();
        }
        while (pictures.size() < blocks_.size()) {
            auto* node = new uix::TextureQuadNode;
            root->appendChildNode(node);
            pictures.push_back(node);
        }
        for (size_t i = 0; i < blocks_.size(); ++i) {
            uix::TextureQuadNode* node = pictures[i];
            if (!node->has_texture() && !black_tire_picture().isNull()) pictures_dirty_ |= !node->set_image(window(), black_tire_picture());
            node->set_rect(blocks_[i].rect);
        }
    }
    all_dirty_ = false;
    return root;
}

}  // namespace velmor::gauges
