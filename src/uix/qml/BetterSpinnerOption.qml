import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// An option row of BetterSpinner: its text in the regular face at half the row's height.
ItemDelegate {
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.5))
}
