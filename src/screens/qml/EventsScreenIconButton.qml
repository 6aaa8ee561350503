import QtQuick
import Velmor.Uix

// A button of the events bar: the happy colour while its list has live content, else the
// palette's accent while its list is shown, else the dark accent.
IconButton {
    id: button

    property bool active: false
    property bool live: false
    property color happy_color
    property color accent_color
    property color dark_accent_color

    color: button.live ? button.happy_color : (button.active ? button.accent_color : button.dark_accent_color)
}
