/*
 * Turns a size and a step number into circles, check marks and joining lines, then paints them.
 * paint() works the layout out again at each repaint from the item's current size, so no geometry
 * is stored that could go stale. A change to a property or through the two step methods is
 * announced by appearanceChanged, which the constructor ties to update().
 */
#include "uix/progress/progress_stepper.h"

#include "core/property.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmor::uix {

StepperLayout stepper_layout(const QRectF& frame, int steps, int current_step) {
    StepperLayout layout;
    if (frame.width() <= 0 || frame.height() <= 0 || steps < 1) return layout;
    const double r = std::min(frame.height() / 2, 15.0);
    // A frame 330 wide and 40 high with 3 steps gives r = 15 and spacing 150, so centres at x =
    // 15, 165 and 315. A single step has no gap to divide by and sits at the left end.
    const double spacing = steps > 1 ? (frame.width() - 2 * r) / (steps - 1) : 0;
    const double cy = frame.y() + frame.height() / 2;
    layout.radius = r;
    layout.dot_radius = r / 2.5;
    auto cx = [&](int i) { return frame.x() + r + i * spacing; };
    for (int i = 0; i + 1 < steps; ++i) {
        // i counts from 0 but current_step from 1: at current_step 2 the first line is completed
        // and the second is not.
        layout.lines.push_back({QPointF(cx(i) + r, cy), QPointF(cx(i + 1) - r, cy), i < current_step - 1});
    }
    for (int i = 0; i < steps; ++i) {
        StepperLayout::Circle circle{QPointF(cx(i), cy), StepperLayout::Kind::Pending, {}};
        // With current_step = steps + 1 every circle lands here and none is current; at 0 or below
        // all stay pending.
        if (i < current_step - 1) {
            circle.kind = StepperLayout::Kind::Done;
            // The tick: from the left middle down to below the centre, then up to the right.
            const double c = 0.6 * r;
            circle.check = {QPointF(cx(i) - c / 1.25, cy), QPointF(cx(i) - c / 4, cy + c / 2),
                            QPointF(cx(i) + c / 1.4, cy - c / 2)};
        } else if (i == current_step - 1) {
            circle.kind = StepperLayout::Kind::Current;
        }
        layout.circles.push_back(circle);
    }
    return layout;
}

ProgressStepper::ProgressStepper(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ProgressStepper::appearanceChanged, this, [this] { update(); });
}

void ProgressStepper::reset_steps() { set_property(this, current_step_, 1, &ProgressStepper::appearanceChanged); }

void ProgressStepper::complete_steps() {
    // Only the number is stored: completing 3 steps leaves 4, so raising steps to 5 afterwards
    // makes the fourth step current.
    set_property(this, current_step_, steps_ + 1, &ProgressStepper::appearanceChanged);
}

void ProgressStepper::paint(QPainter* painter) {
    const StepperLayout layout = stepper_layout(QRectF(0, 0, width(), height()), steps_, current_step_);
    if (layout.circles.empty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double thin = std::max(0.5, line_width_ - 0.5);
    for (const auto& line : layout.lines) {
        // Flat caps end the stroke at the circles' edges, where the layout puts the line's ends.
        painter->setPen(QPen(line.completed ? completed_color_ : pending_color_, line_width_, Qt::SolidLine, Qt::FlatCap));
        painter->drawLine(line.from, line.to);
    }
    const double r = layout.radius;
    for (const auto& circle : layout.circles) {
        // The painter keeps its pen and brush from one circle to the next, so each case sets both
        // before it draws.
        switch (circle.kind) {
        case StepperLayout::Kind::Done: {
            painter->setPen(Qt::NoPen);
            painter->setBrush(completed_color_);
            painter->drawEllipse(circle.centre, r, r);
            painter->setPen(QPen(checkmark_color_, thin, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPolyline(circle.check.data(), static_cast<int>(circle.check.size()));
            break;
        }
        case StepperLayout::Kind::Current:
            painter->setPen(QPen(current_color_, thin));
            painter->setBrush(Qt::NoBrush);
            // The ring's outer edge on the circle.
            painter->drawEllipse(circle.centre, r - thin / 2, r - thin / 2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(current_color_);
            painter->drawEllipse(circle.centre, layout.dot_radius, layout.dot_radius);
            break;
        case StepperLayout::Kind::Pending:
            painter->setPen(Qt::NoPen);
            painter->setBrush(pending_color_);
            painter->drawEllipse(circle.centre, r, r);
            break;
        }
    }
}

}  // namespace velmor::uix
