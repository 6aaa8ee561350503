/*
 * Moves one progress value between 0 and 1. brighten() and fade() both go through animate_to(),
 * which takes no new target while a run is going on.
 */
#include "dashboard/layouts/share_record_button.h"

#include "core/property.h"
#include "core/threading.h"
#include "uix/anim/animation.h"

#include <QPropertyAnimation>
#include <algorithm>

namespace velmor::dashboard {

ShareRecordButton::ShareRecordButton(QQuickItem* parent) : BetterButtonBehavior(parent) {}

void ShareRecordButton::set_progress(qreal p) {
    set_property(this, progress_, std::clamp(p, 0.0, 1.0), &ShareRecordButton::progressChanged);
}

bool ShareRecordButton::animating() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void ShareRecordButton::brighten() {
    guarded([&] { animate_to(1.0, BRIGHTEN_MS); }, "ShareRecordButton");
}

void ShareRecordButton::fade() {
    guarded([&] { animate_to(0.0, FADE_MS); }, "ShareRecordButton");
}

void ShareRecordButton::animate_to(qreal to, int ms) {
    // Dropped, not queued: fade() called 100 ms into the 300 ms of brighten() has no effect.
    if (animating()) return;
    QPointer<ShareRecordButton> self(this);
    uix::restart_animation(animation_, this, "progress", to, ms, QEasingCurve::InOutCubic, [self] {
        if (self) emit self->animatingChanged();
    });
    // animating() is computed from the animation's state, so its change has to be announced by
    // hand.
    emit animatingChanged();
}

}  // namespace velmor::dashboard
