import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The toggle button in the application's regular face, its text at 0.35 of its height.
Button {
    implicitHeight: 48
    checkable: true
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.35))
    font.capitalization: Font.MixedCase
}
