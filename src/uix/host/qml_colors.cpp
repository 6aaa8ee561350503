/*
 * Hands colours to QML from two separate sources: the palette, asked through ColorScheme, and the
 * fixed theme defaults, parsed from hex text. Each getter computes its colour anew and converts it
 * to QColor; nothing is stored here. The properties are constant and have no change signal, so a
 * binding that has read a colour is not told if the palette changes later.
 */
#include "uix/host/qml_colors.h"

#include "core/color.h"
#include "core/color_scheme.h"
#include "core/theme.h"
#include "uix/color/qt_color.h"

namespace velmor::uix {

namespace {

// Shared by the background and its outline, so the outline is always derived from the same base
// colour.
Rgba theme_background_rgba() { return get_color_from_hex(theme::default_background_color); }

}  // namespace

QmlColors::QmlColors(QObject* parent) : QObject(parent) {}

QColor QmlColors::background() const { return to_qcolor(ColorScheme::get_background()); }

QColor QmlColors::theme_background() const { return to_qcolor(theme_background_rgba()); }

QColor QmlColors::theme_outline() const { return to_qcolor(adjust_brightness(theme_background_rgba(), 125)); }

QColor QmlColors::items_background() const { return to_qcolor(get_color_from_hex(theme::default_items_bg_color)); }

QColor QmlColors::button() const { return to_qcolor(get_color_from_hex(theme::default_button_color)); }

QColor QmlColors::foreground() const { return to_qcolor(get_color_from_hex(theme::default_foreground_color)); }

// The theme's accent; palette_accent() is the one taken from ColorScheme, and the two need not
// match.
QColor QmlColors::accent() const { return to_qcolor(get_color_from_hex(theme::default_accent_color)); }

// Derived from the same default as items_background(), so a change to that default moves the hover
// colour with it.
QColor QmlColors::items_hover() const {
    return to_qcolor(adjust_brightness(get_color_from_hex(theme::default_items_bg_color), theme::items_hover_brightening));
}

QColor QmlColors::items_icon() const { return to_qcolor(get_color_from_hex(theme::default_items_icon_color)); }

QColor QmlColors::dark_background() const { return to_qcolor(ColorScheme::get_dark_background()); }

QColor QmlColors::medium_background() const { return to_qcolor(ColorScheme::get_medium_background()); }

QColor QmlColors::palette_accent() const { return to_qcolor(ColorScheme::get_accent()); }

QColor QmlColors::dark_accent() const { return to_qcolor(ColorScheme::get_dark_accent()); }

QColor QmlColors::happy() const { return to_qcolor(ColorScheme::get_happy()); }

QColor QmlColors::dark_background_translucent() const { return to_qcolor(ColorScheme::get_dark_background_translucent()); }

QColor QmlColors::error() const { return to_qcolor(ColorScheme::get_error()); }

}  // namespace velmor::uix
