#include "gauges/overview/heat_gauges.h"

#include "uix/color/qt_color.h"
#include "uix/kit/quad_nodes.h"
#include "uix/kit/sg_kit.h"
#include "uix/kit/texture_nodes.h"
#include "uix/kit/tinted_picture.h"

#include <QQuickWindow>

namespace velmor::gauges {

namespace {

// The colours under the picture, and the picture over them.
class HeatBlockNode : public QSGNode {
public:
    HeatBlockNode() {
        appendChildNode(quads);
        appendChildNode(picture);
    }
    uix::QuadsNode* quads = new uix::QuadsNode;
    uix::TextureQuadNode* picture = new uix::TextureQuadNode;
    bool has_picture = false;
};

Rgba rgba_of(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

}  // namespace

HeatBlockItem::HeatBlockItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void HeatBlockItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

QSGNode* HeatBlockItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<HeatBlockNode*>(old);
    if (!node) node = new HeatBlockNode;
    const QRectF r = boundingRect();
    const std::vector<QColor> colors = block_colors();
    const int n = int(colors.size());
    if (node->quads->count() != n) node->quads->reset(n);
    const double w = n > 0 ? r.width() / n : 0;
    for (int i = 0; i < n; ++i) node->quads->set_quad(i, QRectF(r.x() + w * i, r.y(), w, r.height()), rgba_of(colors[size_t(i)]));
    node->quads->sync();
    if (!node->has_picture) {
        const QImage image = uix::TintedPicture::picture(TIRE_PICTURE);
        if (!image.isNull()) node->has_picture = node->picture->set_image(window(), uix::tinted(image, {0, 0, 0, 1}));
    }
    node->picture->set_rect(r);
    return node;
}

// ---- TireHeatGauge ----

TireHeatGauge::TireHeatGauge(QQuickItem* parent) : HeatBlockItem(parent) {
    connect(this, &TireHeatGauge::cornerChanged, this, &QQuickItem::update);
}

void TireHeatGauge::set_corner(HeatmapCorner* corner) {
    if (corner == corner_) return;
    if (corner_) disconnect(corner_, nullptr, this, nullptr);
    corner_ = corner;
    if (corner_) connect(corner_, &HeatmapCorner::zone_colorsChanged, this, &QQuickItem::update);
    update();
    emit cornerChanged();
}

std::vector<QColor> TireHeatGauge::block_colors() const {
    std::vector<QColor> out;
    if (!corner_ || corner_->tire_zones() == 0) return {uix::to_qcolor(GREY)};
    for (OverviewElement* z : corner_->zones()) out.push_back(z->color());
    if (direction_ == QLatin1String("right-left")) std::reverse(out.begin(), out.end());
    return out;
}

// ---- BrakeHeatGauge ----

BrakeHeatGauge::BrakeHeatGauge(QQuickItem* parent) : HeatBlockItem(parent) {}

void BrakeHeatGauge::set_element(OverviewElement* element) {
    if (element == element_) return;
    if (element_) disconnect(element_, nullptr, this, nullptr);
    element_ = element;
    if (element_) {
        connect(element_, &OverviewElement::colorChanged, this, &QQuickItem::update);
        connect(element_, &OverviewElement::enabledChanged, this, &QQuickItem::update);
    }
    update();
    emit elementChanged();
}

std::vector<QColor> BrakeHeatGauge::block_colors() const {
    if (!element_ || !element_->enabled()) return {uix::to_qcolor(GREY)};
    return {element_->color()};
}

}  // namespace velmor::gauges
