/*
 * Picks the tile colour from the hover, press, pulse and enabled states and stores it as the fade
 * colour of the base class. Pointer moves come from the window's tap in scene coordinates, are
 * mapped to the item and go through pointer_at() to the hover rule, while the press hooks set
 * their colour directly. Both paths leave the tile alone during a pulse, since set_tile() would
 * also overwrite the running alpha.
 */
#include "uix/button/label_icon_button.h"

#include "core/theme.h"
#include "uix/behaviors/window_event_tap.h"

#include <QQuickWindow>

namespace velmor::uix {

namespace {

QColor label_icon_theme_color(const char* hex) {
    const QString text = QLatin1String(hex);
    // Qt reads eight hex digits with the alpha first, so the last pair moves to the front:
    // 11223380 becomes #80112233.
    if (text.size() == 8)  // rrggbbaa
        return QColor::fromString(QStringLiteral("#") + text.right(2) + text.left(6));
    return QColor::fromString(QStringLiteral("#") + text);
}

}  // namespace

LabelIconButton::LabelIconButton(QQuickItem* parent) : FadeableWidget(parent) {
    primary_ = label_icon_theme_color(theme::primary_color);
    primary_dark_ = label_icon_theme_color(theme::primary_dark);
    primary_light_ = label_icon_theme_color(theme::primary_light);
    icon_color_ = label_icon_theme_color(theme::icon_color);
    title_color_ = label_icon_theme_color(theme::text_color);
    set_fade_color(primary_dark_);
}

void LabelIconButton::set_tile(const QColor& c) { set_fade_color(c); }

void LabelIconButton::pointer_at(const QPointF& pos) {
    const bool inside = contains(pos);
    if (inside != hovered_) {
        hovered_ = inside;
        emit hoveredChanged();
    }
    // Applied on every move, not just on a hover change: a release over the tile leaves it dark,
    // and the next move makes it light again.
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

void LabelIconButton::follow_window_pointer() {
    // The old connection goes first; otherwise each scene or parent change would add one more, and
    // a former window's tap could still drive the tile.
    disconnect(pointer_watch_);
    // Watched while the button has a parent in a window.
    if (!parentItem() || !window()) return;
    pointer_watch_ = connect(WindowEventTap::of(window()), &WindowEventTap::pointer_moved, this,
                             [this](QPointF scene_pos, qint64) { pointer_at(mapFromScene(scene_pos)); });
}

void LabelIconButton::itemChange(ItemChange change, const ItemChangeData& value) {
    FadeableWidget::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemParentHasChanged) follow_window_pointer();
}

void LabelIconButton::pressed_hook() {
    if (!pulsing()) set_tile(primary_);
}

void LabelIconButton::released_hook() {
    if (!pulsing()) set_tile(primary_dark_);
}

void LabelIconButton::cancelled_hook() { released_hook(); }

void LabelIconButton::pulsing_changed() {
    // Runs at both ends of a pulse. At the start the rule returns early and the primary colour
    // stays; at the end the rule may replace it.
    set_tile(primary_);
    apply_pointer_rule();
}

void LabelIconButton::enabled_changed() { set_tile(primary_); }

}  // namespace velmor::uix
