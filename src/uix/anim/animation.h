#pragma once
// One running property animation per slot: starting a new one stops the one before, so at most
// one runs for each animated property of a widget.

#include <QEasingCurve>
#include <QPointer>
#include <QPropertyAnimation>
#include <functional>

namespace velmor::uix {

// Stops the animation held in slot (if any) and starts a new one of target's property to the
// value over ms milliseconds; on_finished runs when it reaches its end (not when a later call
// stops it). The animation deletes itself when it stops.
QPropertyAnimation* restart_animation(QPointer<QPropertyAnimation>& slot, QObject* target, const char* property,
                                      qreal to, int ms, QEasingCurve::Type curve,
                                      std::function<void()> on_finished = {});

}  // namespace velmor::uix
