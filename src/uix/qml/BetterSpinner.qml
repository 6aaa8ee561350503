pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The dropdown selector: its text in the regular face at half its height, and so its rows.
ComboBox {
    id: spinner
    implicitHeight: 50
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.5))

    delegate: BetterSpinnerOption {
        required property var modelData
        required property int index
        objectName: "BetterSpinnerOption"
        width: spinner.width
        height: spinner.height
        text: modelData
        highlighted: spinner.highlightedIndex === index
    }
}
