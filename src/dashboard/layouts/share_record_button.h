#pragma once
// A 40 x 40 dp icon button (the share glyph) with a camera picture over it, driven by one
// progress p from 0 to 1: the picture's centre moves 10 dp x p to the right and 18 dp x p down
// and its alpha is p. brighten() runs p to 1 in 0.3 s, fade() to 0 in 0.1 s (cubic ease in and
// out); a call while either runs is ignored. Nothing in the application makes one yet.

#include "uix/behaviors/better_button_behavior.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QPropertyAnimation;

namespace velmor::dashboard {

class ShareRecordButton : public velmor::uix::BetterButtonBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE set_progress NOTIFY progressChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(qreal shift_x READ shift_x CONSTANT)
    Q_PROPERTY(qreal shift_y READ shift_y CONSTANT)

public:
    static constexpr int BRIGHTEN_MS = 300;
    static constexpr int FADE_MS = 100;
    // The camera picture's shift at full progress, in dp.
    static constexpr qreal SHIFT_X = 10;
    static constexpr qreal SHIFT_Y = 18;

    explicit ShareRecordButton(QQuickItem* parent = nullptr);

    qreal progress() const { return progress_; }
    void set_progress(qreal p);
    bool animating() const;
    qreal shift_x() const { return SHIFT_X; }
    qreal shift_y() const { return SHIFT_Y; }

    Q_INVOKABLE void brighten();
    Q_INVOKABLE void fade();

signals:
    void progressChanged();
    void animatingChanged();

private:
    void animate_to(qreal to, int ms);

    qreal progress_ = 0;
    QPointer<QPropertyAnimation> animation_;
};

}  // namespace velmor::dashboard
