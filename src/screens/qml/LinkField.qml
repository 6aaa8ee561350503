import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix

// One link of the profile form: its text field and a close button. Every text change and every
// focus change asks save_link_cb(index, text), which answers whether the text was stored; a
// refused text shows "Invalid url".
Item {
    id: field

    property string text
    property int index: 0
    property var save_link_cb: function(index, text) { return true }
    property var remove_text_field_cb: function(index) {}
    property bool error: false

    implicitHeight: 50
    implicitWidth: 400

    function check() {
        const save = field.save_link_cb
        field.error = !save(field.index, input.text)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 4
        TextField {
            id: input
            objectName: "link_input"
            Layout.fillWidth: true
            text: field.text
            placeholderText: field.error ? "Invalid url" : ""
            color: field.error ? "#ef5350" : Material.foreground
            inputMethodHints: Qt.ImhUrlCharactersOnly
            onTextEdited: field.check()
            onActiveFocusChanged: field.check()
        }
        TouchRippleIconButton {
            objectName: "link_remove"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            icon: "close"
            onOn_release: {
                const remove = field.remove_text_field_cb
                remove(field.index)
            }
        }
    }
    Label {
        objectName: "link_error"
        visible: field.error
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: -4
        text: "Invalid url"
        font.pixelSize: 11
        color: "#ef5350"
    }
}
