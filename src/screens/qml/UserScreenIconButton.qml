import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as U

// A page button of the user screen: the accent colour while its page is shown, else the dark
// accent with a rim of the accent, readable on the dark bar.
IconButton {
    property bool active: false

    outline_color: active ? "transparent"
                          : Qt.rgba(U.Colors.palette_accent.r, U.Colors.palette_accent.g, U.Colors.palette_accent.b, 0.7)
    color: active ? U.Colors.palette_accent : U.Colors.dark_accent
}
