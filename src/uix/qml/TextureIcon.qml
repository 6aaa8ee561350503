import QtQuick
import Velmor.Uix.Impl as T

// The texture chooser's row: the texture in a circle of the row's height less 10, centred.
OneLineListItem {
    id: control

    property var texture

    implicitHeight: 45

    T.TextureSwatch {
        objectName: "row_swatch"
        anchors.centerIn: parent
        width: control.height - 10
        height: control.height - 10
        texture: control.texture
    }
}
