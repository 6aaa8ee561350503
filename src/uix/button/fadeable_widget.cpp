/*
 * Moves the alpha of one colour up or down in timed steps. fade() and brighten() set the
 * direction, take the starting alpha from the colour and schedule step(), which writes the new
 * alpha back into the colour and re-arms itself until a bound is reached. While pulsing, a bound
 * turns the direction round instead of ending the run.
 */
#include "uix/button/fadeable_widget.h"

#include "core/property.h"
#include "core/threading.h"
#include <algorithm>

namespace velmor::uix {

FadeableWidget::FadeableWidget(QQuickItem* parent) : BetterButtonBehavior(parent) {
    step_trigger_ = Clock::instance().create_trigger(this, FADE_INTERVAL, [this] { step(); });
    fade_back_trigger_ = Clock::instance().create_trigger(this, FADE_DELAY, [this] { fade(); });
}

void FadeableWidget::set_fade_color(const QColor& color) {
    set_property(this, fade_color_, color, &FadeableWidget::fade_colorChanged);
}

void FadeableWidget::set_pulsing(bool on) {
    if (!set_property(this, pulsing_, on, &FadeableWidget::pulsingChanged)) return;
    // Turning pulsing off cancels no trigger: a pending step runs on to its bound and ends there.
    if (pulsing_ && isEnabled())
        brighten();
    pulsing_changed();
}

bool FadeableWidget::transition_running() const { return step_trigger_->is_active(); }

void FadeableWidget::set_current_alpha(qreal a) {
    set_property(this, current_alpha_, a, &FadeableWidget::current_alphaChanged);
}

void FadeableWidget::schedule_step() {
    // A pending step is not pushed back by a second request.
    if (!step_trigger_->is_active())
        step_trigger_->restart();
}

void FadeableWidget::fade() {
    guarded([&] {
        brightening_ = false;
        set_current_alpha(fade_color_.alphaF());
        schedule_step();
    }, "FadeableWidget");
}

void FadeableWidget::brighten() {
    guarded([&] {
        brightening_ = true;
        set_current_alpha(fade_color_.alphaF());
        schedule_step();
        // A pending fade-back keeps its time: brighten() at 0 s and again at 3 s still fades at 5
        // s.
        if (!fade_back_trigger_->is_active())
            fade_back_trigger_->restart();
    }, "FadeableWidget");
}

void FadeableWidget::step() {
    if (!isEnabled())
        return;  // the transition stops here
    // Alphas are compared with a small tolerance so that sums of 0.05 steps end where they
    // should (QColor keeps alpha in single precision: 0.8 comes back as 0.800000012).
    constexpr double eps = 1e-6;
    if (brightening_) {
        if (current_alpha_ < bright_alpha_ - eps) {
            set_current_alpha(std::min(bright_alpha_, current_alpha_ + FADE_STEP));
            schedule_step();
        } else if (pulsing_) {
            brightening_ = false;
            schedule_step();
        }
    }
    // Deliberately not an else: a pulse that turns at alpha 1.0 already steps down to 0.95 in this
    // call, whereas at the low end the first step up waits for the next trigger.
    if (!brightening_) {
        if (current_alpha_ > faded_alpha_ + eps) {
            set_current_alpha(std::max(faded_alpha_, current_alpha_ - FADE_STEP));
            schedule_step();
        } else if (pulsing_) {
            brightening_ = true;
            schedule_step();
        }
    }
    QColor c = fade_color_;
    // Only the alpha is replaced, so a colour set during a run keeps its hue and takes the running
    // alpha here. The clamp is needed because the two bounds are writable properties without a
    // range check.
    c.setAlphaF(std::clamp(current_alpha_, 0.0, 1.0));
    set_fade_color(c);
}

void FadeableWidget::itemChange(ItemChange change, const ItemChangeData& value) {
    BetterButtonBehavior::itemChange(change, value);
    if (change == ItemEnabledHasChanged) {
        // step() does not re-arm while disabled, so a pulse has to be started again here.
        if (isEnabled() && pulsing_)
            brighten();
        enabled_changed();
    }
}

}  // namespace velmor::uix
