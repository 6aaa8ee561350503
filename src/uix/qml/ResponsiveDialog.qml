pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The look of the modal dialog: a host that fills the window and a modal popup over the
// window's overlay whose size, visibility and fade the C++ type decides.
T.ResponsiveDialog {
    id: control

    anchors.fill: parent
    content_container: container
    button_row: buttonRow
    card: popup.background
    button_delegate: Component {
        Button {
            id: dialogButton
            flat: true
            font.pixelSize: 14
            font.bold: true
            Material.foreground: "#dedede"
            // Plain text: a choice may be a record's name, never read as markup.
            contentItem: Text {
                text: dialogButton.text
                font: dialogButton.font
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: dialogButton.enabled ? dialogButton.Material.foreground : dialogButton.Material.hintTextColor
            }
        }
    }

    Popup {
        id: popup
        objectName: "dialog_popup"
        visible: control._shown
        modal: true
        dim: true
        focus: true
        closePolicy: Popup.NoAutoClose
        width: control.dialog_width
        height: control.dialog_height
        x: Math.round((control.width - width) / 2)
        y: Math.round(control.dialog_y)
        padding: control.padding
        opacity: control._progress
        enter: Transition {}
        exit: Transition {}

        Material.theme: Material.Dark
        Material.primary: Material.BlueGrey
        Material.accent: Material.Red

        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.5 * control._progress)
        }

        // No id: an id would make the deferred background immediate.
        background: Rectangle {
            radius: 10
            color: T.Colors.theme_background
            border.width: 1.25
            border.color: T.Colors.theme_outline
            layer.enabled: true
            layer.effect: ElevationEffect {
                elevation: 16
            }
        }

        // A child of the popup's own content item rather than the deferred contentItem, so that
        // the ids inside stay reachable.
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Label {
                id: titleLabel
                objectName: "dialog_title"
                Layout.fillWidth: true
                visible: control.title.length > 0
                text: control.title
                textFormat: Text.PlainText
                color: "#dedede"
                font.bold: true
                font.pixelSize: control.title_font_size
                leftPadding: control.title_padding[0]
                topPadding: control.title_padding[1]
                rightPadding: control.title_padding[2]
                bottomPadding: control.title_padding[3]
                horizontalAlignment: control.title_align === "center" ? Text.AlignHCenter
                                   : control.title_align === "right" ? Text.AlignRight : Text.AlignLeft
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 2
                visible: control.show_title_separator && control.title.length > 0
                color: Qt.rgba(1, 1, 1, 0.4)
            }
            Item {
                id: container
                objectName: "dialog_content"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
            }
            Row {
                id: buttonRow
                objectName: "dialog_buttons"
                Layout.alignment: Qt.AlignRight
                spacing: 10
                opacity: control.buttons_visible ? 1 : 0
                enabled: control.buttons_visible
            }
        }
    }
}
