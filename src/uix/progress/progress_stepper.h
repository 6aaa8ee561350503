#pragma once
// The steps of a wizard as circles joined by lines: done steps filled with a check mark, the
// current step a ring with a dot, the steps after it grey. The shapes come from one pure
// function (stepper_layout) that the item paints.

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmor::uix {

struct StepperLayout {
    enum class Kind { Done, Current, Pending };
    struct Circle {
        QPointF centre;
        Kind kind;
        // Done: the check mark's three points.
        std::vector<QPointF> check;
    };
    struct Line {
        QPointF from;
        QPointF to;
        bool completed;
    };
    double radius = 0;
    // Current: the dot's radius.
    double dot_radius = 0;
    std::vector<Circle> circles;
    std::vector<Line> lines;
};

// The shapes of steps with current_step (from 1; steps + 1: all done) in frame (item
// coordinates, y down); nothing when the frame has no width or height. Radius min(H / 2, 15)
// pixels, centres spread so that the first and last circles touch the frame's ends.
StepperLayout stepper_layout(const QRectF& frame, int steps, int current_step);

class ProgressStepper : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int steps MEMBER steps_ NOTIFY appearanceChanged)
    Q_PROPERTY(int current_step MEMBER current_step_ NOTIFY appearanceChanged)
    Q_PROPERTY(QColor completed_color MEMBER completed_color_ NOTIFY appearanceChanged)
    Q_PROPERTY(QColor current_color MEMBER current_color_ NOTIFY appearanceChanged)
    Q_PROPERTY(QColor pending_color MEMBER pending_color_ NOTIFY appearanceChanged)
    Q_PROPERTY(QColor checkmark_color MEMBER checkmark_color_ NOTIFY appearanceChanged)
    Q_PROPERTY(qreal line_width MEMBER line_width_ NOTIFY appearanceChanged)

public:
    explicit ProgressStepper(QQuickItem* parent = nullptr);

    int steps() const { return steps_; }
    int current_step() const { return current_step_; }

    // current_step = 1.
    Q_INVOKABLE void reset_steps();
    // current_step = steps + 1: every step done.
    Q_INVOKABLE void complete_steps();

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();

private:
    int steps_ = 3;
    int current_step_ = 1;
    QColor completed_color_ = QColor::fromRgbF(0.2f, 0.8f, 0.4f, 1);
    QColor current_color_ = QColor::fromRgbF(0.2f, 0.4f, 0.8f, 1);
    QColor pending_color_ = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1);
    QColor checkmark_color_ = QColor::fromRgbF(1, 1, 1, 1);
    qreal line_width_ = 2;
};

}  // namespace velmor::uix
