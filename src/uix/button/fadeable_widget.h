#pragma once
// A widget whose one colour fades, brightens and pulses by its alpha: fade() runs the alpha down
// to faded_alpha, brighten() up to bright_alpha and back down 5 s later; while pulsing it runs
// between the two until pulsing ends. One step of 0.05 alpha every 0.05 s on a single re-armed
// one-shot trigger of the clock (never a repeating timer); no step runs while disabled. Every
// fadeable widget is a button (IconButton, LabelIconButton, TileIconButton): it has the press
// base.

#include "core/clock.h"
#include "uix/behaviors/better_button_behavior.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class FadeableWidget : public velmor::uix::BetterButtonBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fade_color READ fade_color WRITE set_fade_color NOTIFY fade_colorChanged)
    Q_PROPERTY(qreal faded_alpha MEMBER faded_alpha_ NOTIFY faded_alphaChanged)
    Q_PROPERTY(qreal bright_alpha MEMBER bright_alpha_ NOTIFY bright_alphaChanged)
    Q_PROPERTY(bool pulsing READ pulsing WRITE set_pulsing NOTIFY pulsingChanged)
    Q_PROPERTY(qreal current_alpha READ current_alpha NOTIFY current_alphaChanged)

public:
    static constexpr double FADE_STEP = 0.05;
    static constexpr double FADE_INTERVAL = 0.05;
    static constexpr double FADE_DELAY = 5.0;

    explicit FadeableWidget(QQuickItem* parent = nullptr);

    QColor fade_color() const { return fade_color_; }
    void set_fade_color(const QColor& color);
    bool pulsing() const { return pulsing_; }
    void set_pulsing(bool on);
    qreal current_alpha() const { return current_alpha_; }
    bool brightening() const { return brightening_; }
    // Whether a step is scheduled.
    bool transition_running() const;

    Q_INVOKABLE void fade();
    Q_INVOKABLE void brighten();

signals:
    void fade_colorChanged();
    void faded_alphaChanged();
    void bright_alphaChanged();
    void pulsingChanged();
    void current_alphaChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Hooks for subclasses, called after the flag has changed.
    virtual void pulsing_changed() {}
    virtual void enabled_changed() {}

private:
    void step();
    void schedule_step();
    void set_current_alpha(qreal a);

    QColor fade_color_{0, 0, 0, 0};
    qreal faded_alpha_ = 0.1;
    qreal bright_alpha_ = 1.0;
    bool pulsing_ = false;
    qreal current_alpha_ = 0.0;
    bool brightening_ = true;
    ClockEventPtr step_trigger_;
    ClockEventPtr fade_back_trigger_;
};

}  // namespace velmor::uix
