#include "uix/button/new_icon_button.h"

#include "core/theme.h"

namespace velmor::uix {

NewIconButton::NewIconButton(QQuickItem* parent) : BetterButtonBehavior(parent) {
    // Both start from the theme's button colour; a look or a parent may set them afterwards.
    const QColor button(QStringLiteral("#") + QLatin1String(theme::default_button_color));
    color_normal_ = button;
    color_pressed_ = button;
    connect(this, &NewIconButton::colorsChanged, this, &NewIconButton::bodyColorChanged);
    connect(this, &NewIconButton::pressedChanged, this, &NewIconButton::bodyColorChanged);
}

QColor NewIconButton::body_color() const {
    if (!isEnabled()) return color_disabled_;
    return pressed() ? color_pressed_ : color_normal_;
}

void NewIconButton::itemChange(ItemChange change, const ItemChangeData& value) {
    BetterButtonBehavior::itemChange(change, value);
    if (change == ItemEnabledHasChanged) emit bodyColorChanged();
}

}  // namespace velmor::uix
