/*
 * Replaces the animation in a slot with a new one that runs from the property's current value,
 * since no start value is set.
 */
#include "uix/anim/animation.h"

namespace velmor::uix {

QPropertyAnimation* restart_animation(QPointer<QPropertyAnimation>& slot, QObject* target, const char* property,
                                      qreal to, int ms, QEasingCurve::Type curve,
                                      std::function<void()> on_finished) {
    if (slot) {
        slot->stop();
        slot->deleteLater();
    }
    auto* a = new QPropertyAnimation(target, property, target);
    a->setDuration(ms);
    a->setEndValue(to);
    a->setEasingCurve(curve);
    if (on_finished) QObject::connect(a, &QPropertyAnimation::finished, target, std::move(on_finished));
    // The slot is a QPointer, so it turns null by itself once the animation is deleted.
    slot = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
    return a;
}

}  // namespace velmor::uix
