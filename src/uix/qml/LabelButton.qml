import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A label that presses and releases.
T.BetterButtonBehavior {
    id: control

    property alias text: label.text
    property alias color: label.color
    property alias font: label.font
    property alias horizontalAlignment: label.horizontalAlignment
    property alias verticalAlignment: label.verticalAlignment

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Label {
        id: label
        objectName: "label"
        anchors.fill: parent
        textFormat: Text.PlainText
        font.family: T.Fonts.regular_family
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
