#pragma once
// The drawings of a wheel corner on the kit: the tyre as its temperature zones side by side
// (TireHeatGauge) and the brake as one block (BrakeHeatGauge), each in its heat colour under
// the tyre picture drawn in black, whose transparent parts let the colours show. The colours
// are vertex-coloured quads refilled when a zone's colour changes; the picture is one texture,
// made once.

#include "gauges/overview/overview_gauge.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::gauges {

class HeatBlockItem : public QQuickItem {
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

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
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

signals:
    void cornerChanged();

private:
    QPointer<HeatmapCorner> corner_;
    QString direction_ = QStringLiteral("left-right");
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

signals:
    void elementChanged();

private:
    QPointer<OverviewElement> element_;
};

}  // namespace velmor::gauges
