#include "uix/button/new_icon_button.h"

#include "core/property.h"
#include "core/theme.h"

#include <QMouseEvent>

namespace velmor::uix {

NewIconButton::NewIconButton(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    // Both start from the theme's button colour; a look or a parent may set them afterwards.
    const QColor button(QStringLiteral("#") + QLatin1String(theme::default_button_color));
    color_normal_ = button;
    color_pressed_ = button;
    connect(this, &NewIconButton::colorsChanged, this, &NewIconButton::bodyColorChanged);
    connect(this, &NewIconButton::pressedChanged, this, &NewIconButton::bodyColorChanged);
}

QColor NewIconButton::body_color() const {
    if (!isEnabled()) return color_disabled_;
    return pressed_ ? color_pressed_ : color_normal_;
}

void NewIconButton::set_pressed(bool p) { set_property(this, pressed_, p, &NewIconButton::pressedChanged); }

void NewIconButton::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || !contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    set_pressed(true);
    emit on_press();
}

void NewIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    event->accept();
    set_pressed(false);
    // A press that ends outside the button scales back without a release.
    if (isEnabled() && contains(event->position())) emit on_release();
}

void NewIconButton::mouseUngrabEvent() {
    set_pressed(false);
}

void NewIconButton::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemEnabledHasChanged) {
        if (!isEnabled()) mouseUngrabEvent();
        emit bodyColorChanged();
    }
}

}  // namespace velmor::uix
