#pragma once
// The heat drawings of a car's wheels: the tyre as its temperature zones side by side
// (TireHeatGauge) and the brake as one block (BrakeHeatGauge), each in its heat colour under
// the tyre picture drawn in black, whose transparent parts let the colours show. The blocks are
// parts the look places; the car's OverviewHeatBlocks layer draws them all: the colours as
// vertex-coloured quads of one node, rewritten where a colour changed once a pass, and the
// pictures as textured quads made when the blocks are placed.

#include "gauges/overview/overview_gauge.h"
#include "gauges/overview/overview_parts.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velmor::gauges {

class HeatBlockItem : public velmor::gauges::OverviewPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the tyre and brake drawings")
public:
    // The picture drawn over the colours (black), relative to the application's folder.
    static inline const QString TIRE_PICTURE = QStringLiteral("quorvane/uix/gauge/overview/tire.png");
    static constexpr Rgba GREY{0.5, 0.5, 0.5, 1.0};

    explicit HeatBlockItem(QQuickItem* parent = nullptr);
    // The colours across the block, from the left.
    virtual std::vector<QColor> block_colors() const = 0;
    // How many colours, and the one at i from the left as the drawing takes it.
    virtual int block_size() const = 0;
    virtual const Rgba& block_rgba_at(int i) const = 0;
    // All of them, into out (its room kept).
    void block_rgba(std::vector<Rgba>& out) const;
};

class TireHeatGauge : public velmor::gauges::HeatBlockItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::gauges::HeatmapCorner* corner READ corner WRITE set_corner NOTIFY cornerChanged)
    // "left-right": zone 0 at the left edge; "right-left": at the right edge.
    Q_PROPERTY(QString direction MEMBER direction_ NOTIFY cornerChanged)

public:
    explicit TireHeatGauge(QQuickItem* parent = nullptr);
    HeatmapCorner* corner() const { return corner_; }
    void set_corner(HeatmapCorner* corner);
    // One colour per zone, or one grey for a tyre without zones.
    std::vector<QColor> block_colors() const override;
    int block_size() const override;
    const Rgba& block_rgba_at(int i) const override;

signals:
    void cornerChanged();

protected:
    OverviewPanel* owner() const override;

private:
    FollowedPointer<HeatmapCorner> corner_;
    QMetaObject::Connection zones_link_;
    QString direction_ = QStringLiteral("left-right");
    bool right_left_ = false;  // the direction, read when it is set
};

class BrakeHeatGauge : public velmor::gauges::HeatBlockItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::gauges::OverviewElement* element READ element WRITE set_element NOTIFY elementChanged)

public:
    explicit BrakeHeatGauge(QQuickItem* parent = nullptr);
    OverviewElement* element() const { return element_; }
    void set_element(OverviewElement* element);
    // The brake's heat colour, grey while it is not enabled.
    std::vector<QColor> block_colors() const override;
    int block_size() const override { return 1; }
    const Rgba& block_rgba_at(int i) const override;

signals:
    void elementChanged();

protected:
    OverviewPanel* owner() const override;

private:
    FollowedPointer<OverviewElement> element_;
    QMetaObject::Connection enabled_link_;
};

class OverviewHeatBlocks : public velmor::gauges::OverviewLayer {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OverviewHeatBlocks(QQuickItem* parent = nullptr);

    // The blocks' colours read again; the quads of those that changed are rewritten at the
    // next frame (a block whose zone count changed places the blocks again).
    void values_changed() override;

    // The blocks drawn and their quads (as of the last placing and pass).
    int block_count() const { return int(blocks_.size()); }
    int quad_count() const;
    // The quads written at the last frame, and those waiting for the next.
    int last_written_quads() const { return last_written_; }
    int pending_quads() const { return all_dirty_ ? quad_count() : int(dirty_quads_.size()); }

protected:
    bool takes(const OverviewPart* part) const override;
    void placed() override;
    void forget(OverviewPart* part) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    struct Block {
        HeatBlockItem* item = nullptr;
        QRectF rect;  // in the layer
        int first = 0;  // its first quad
        int count = 0;  // its quads
    };
    std::vector<Block> blocks_;
    // Per quad, packed: where its colour lives (an element's colour or the grey, as of the
    // placing: a block whose zones or switch change places the blocks again) and the colour drawn.
    std::vector<const Rgba*> sources_;
    std::vector<Rgba> colors_;
    std::vector<int> dirty_quads_;
    bool all_dirty_ = true;
    bool pictures_dirty_ = true;
    int last_written_ = 0;
};

}  // namespace velmor::gauges
