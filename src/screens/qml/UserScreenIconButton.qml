import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as U

// A page button of the user screen: the accent colour while its page is shown.
IconButton {
    property bool active: false

    color: active ? U.Colors.palette_accent : U.Colors.dark_accent
}
