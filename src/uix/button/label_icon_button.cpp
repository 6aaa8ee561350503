#include "uix/button/label_icon_button.h"

#include "core/property.h"
#include "core/theme.h"

#include <QHoverEvent>
#include <QMouseEvent>

namespace velmor::uix {

namespace {

QColor theme_color(const char* hex) {
    const QString text = QLatin1String(hex);
    if (text.size() == 8)  // rrggbbaa
        return QColor::fromString(QStringLiteral("#") + text.right(2) + text.left(6));
    return QColor::fromString(QStringLiteral("#") + text);
}

}  // namespace

LabelIconButton::LabelIconButton(QQuickItem* parent) : FadeableWidget(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    primary_ = theme_color(theme::primary_color);
    primary_dark_ = theme_color(theme::primary_dark);
    primary_light_ = theme_color(theme::primary_light);
    icon_color_ = theme_color(theme::icon_color);
    title_color_ = theme_color(theme::text_color);
    set_fade_color(primary_dark_);
}

void LabelIconButton::set_tile(const QColor& c) { set_fade_color(c); }

void LabelIconButton::set_pressed(bool p) { set_property(this, pressed_, p, &LabelIconButton::pressedChanged); }

void LabelIconButton::pointer_at(const QPointF& pos) {
    const bool inside = contains(pos);
    if (inside != hovered_) {
        hovered_ = inside;
        emit hoveredChanged();
    }
    apply_pointer_rule();
}

void LabelIconButton::apply_pointer_rule() {
    if (pulsing())
        return;  // a pulsing tile keeps its colour
    if (hovered_) {
        if (isEnabled())
            set_tile(primary_light_);
    } else {
        set_tile(primary_dark_);
    }
}

void LabelIconButton::hoverEnterEvent(QHoverEvent* event) { pointer_at(event->position()); }
void LabelIconButton::hoverMoveEvent(QHoverEvent* event) { pointer_at(event->position()); }
void LabelIconButton::hoverLeaveEvent(QHoverEvent*) { pointer_at(QPointF(-1, -1)); }

void LabelIconButton::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || !contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    set_pressed(true);
    if (!pulsing())
        set_tile(primary_);
    emit on_press();
}

void LabelIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    event->accept();
    set_pressed(false);
    if (!pulsing())
        set_tile(primary_dark_);
    if (isEnabled() && contains(event->position()))
        emit on_release();
}

void LabelIconButton::mouseUngrabEvent() {
    if (!pressed_)
        return;
    set_pressed(false);
    if (!pulsing())
        set_tile(primary_dark_);
}

void LabelIconButton::pulsing_changed() {
    set_tile(primary_);
    apply_pointer_rule();
}

void LabelIconButton::enabled_changed() {
    if (!isEnabled())
        mouseUngrabEvent();
    set_tile(primary_);
}

}  // namespace velmor::uix
