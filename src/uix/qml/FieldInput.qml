import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A single-line text input in the light face at half its height.
TextField {
    id: input
    implicitHeight: 45
    font.family: T.Fonts.light_family
    font.pixelSize: Math.max(1, Math.round(height / 2))
    selectByMouse: true
}
