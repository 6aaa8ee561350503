#pragma once
// The one pulse that every live indicator shows, so that all of them pulse together: an
// opacity that runs to 0.5 in 0.6 s and back to 1 in 0.5 s, forever, in steps of 1/15 s on the
// clock. It starts when QML first asks for it (the first live icon).

#include "core/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class LivePulse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal opacity READ opacity NOTIFY opacityChanged)

public:
    static constexpr double kDownSeconds = 0.6;
    static constexpr double kUpSeconds = 0.5;
    static constexpr double kStep = 1.0 / 15.0;

    explicit LivePulse(QObject* parent = nullptr);

    qreal opacity() const { return opacity_; }
    // The opacity at t seconds into the pulse.
    static double opacity_at(double t);

signals:
    void opacityChanged();

private:
    void step();
    double started_;
    qreal opacity_ = 1.0;
    ClockEventPtr ticker_;
};

}  // namespace velmor::uix
