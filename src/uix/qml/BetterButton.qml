import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The push button in the application's regular face, its text at 0.35 of its height; tag holds
// whatever the caller wants to find on it again.
Button {
    property var tag

    implicitHeight: 48
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.35))
    font.capitalization: Font.MixedCase
}
