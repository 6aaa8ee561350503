import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as U

// The trailing "chevron-right" of the service rows.
Text {
    Layout.preferredWidth: 20
    Layout.preferredHeight: 40
    Layout.rightMargin: 10
    text: U.Fonts.md("chevron-right")
    font.family: U.Fonts.material_family
    font.pixelSize: 30
    verticalAlignment: Text.AlignVCenter
    color: U.Colors.items_icon
}
