import QtQuick
import Velmor.Uix

// A button of the events bar: the happy colour while its list has live content, else the
// palette's accent while its list is shown, else the dark accent, which is drawn with a rim of
// the accent so that the button stays readable on the dark bar.
IconButton {
    id: button

    property bool active: false
    property bool live: false
    property color happy_color
    property color accent_color
    property color dark_accent_color

    outline_color: button.live || button.active ? "transparent"
                   : Qt.rgba(button.accent_color.r, button.accent_color.g, button.accent_color.b, 0.7)
    color: button.live ? button.happy_color : (button.active ? button.accent_color : button.dark_accent_color)
}
