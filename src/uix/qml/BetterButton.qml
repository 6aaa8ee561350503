import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The push button in the application's regular face, its text at 0.35 of its height; tag holds
// whatever the caller wants to find on it again. Like every button of the family it dispatches
// on_press when pressed and on_release when released over it.
Button {
    id: control

    property var tag

    signal on_press()
    signal on_release()

    implicitHeight: 48
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.35))
    font.capitalization: Font.MixedCase

    onPressed: control.on_press()
    onClicked: control.on_release()
}
