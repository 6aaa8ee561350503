pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Dashboard.Impl as T

// The host at a fixed place: the gauge (a child the host places) and the gauge's options bar at
// the top left; a press opens the editor (the host refuses it while locked).
T.StaticChannelAnalysisWidget {
    id: host

    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onTapped: host.press()
    }
    HoverHandler {
        onHoveredChanged: if (hovered) host.touch_down()
    }

    Row {
        objectName: "options_bar"
        // Edit controls: a picture of the page (a preset's preview) leaves them out.
        property bool left_out_of_pictures: true
        x: 5
        y: 5
        height: host.options_bar_height
        spacing: 5
        z: 2
        Repeater {
            model: host.option_buttons
            delegate: Text {
                id: optionButton
                required property var modelData
                required property int index
                width: 40
                height: host.options_bar_height
                font.family: UI.Fonts.icon_family
                font.pixelSize: 22
                color: "white"
                opacity: host.options_visible ? (optionButton.modelData.enabled ? 1 : 0.38) : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: UI.Fonts.fa(optionButton.modelData.icon)
                TapHandler {
                    enabled: optionButton.modelData.enabled
                    onTapped: host.press_option_button(optionButton.index)
                }
            }
        }
    }
}
