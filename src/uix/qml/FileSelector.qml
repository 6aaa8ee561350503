import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// A square folder button with its caption and, beside it, the base name of the chosen file
// ("No file imported" while there is none). The button calls button_release_cb(selector).
Item {
    id: control

    property string text
    property string file_path
    property var button_release_cb: function (selector) {}
    readonly property string shown_name: {
        if (control.file_path.length === 0)
            return "No file imported"
        const parts = control.file_path.split(/[\\/]/)
        return parts[parts.length - 1]
    }

    implicitWidth: 360
    implicitHeight: 40

    RowLayout {
        anchors.fill: parent
        spacing: 10

        NewIconButton {
            objectName: "file_selector_button"
            Layout.preferredHeight: control.height
            icon: T.Fonts.md("folder-open")
            label_text: control.text
            radius: [0, 0, 0, 0]
            onOn_release: {
                const callback = control.button_release_cb
                if (typeof callback === "function")
                    callback(control)
            }
        }
        Text {
            objectName: "file_selector_name"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: control.shown_name
            textFormat: Text.PlainText
            color: "#dedede"
            font.pixelSize: 15
            elide: Text.ElideMiddle
            verticalAlignment: Text.AlignVCenter
        }
    }
}
