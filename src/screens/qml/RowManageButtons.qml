import QtQuick
import Velmor.Uix
import Velmor.Screens.Impl as T

// The buttons under an editable row's content: upload (when asked for), edit and delete.
Row {
    id: buttons

    property T.EditableViewItemBase row: null
    property bool show_upload: false
    signal upload_pressed()
    signal edit_pressed()
    signal delete_pressed()

    anchors.right: parent.right
    anchors.verticalCenter: parent.verticalCenter
    enabled: buttons.row ? buttons.row.editable : false

    TouchRippleIconButton {
        objectName: "upload_button"
        visible: buttons.show_upload
        width: buttons.show_upload ? 40 : 0
        height: 40
        icon: "cloud-upload-outline"
        onOn_release: buttons.upload_pressed()
    }
    TouchRippleIconButton {
        objectName: "edit_button"
        width: 40
        height: 40
        icon: "square-edit-outline"
        onOn_release: buttons.edit_pressed()
    }
    TouchRippleIconButton {
        objectName: "delete_button"
        width: 40
        height: 40
        icon: "trash-can-outline"
        onOn_release: buttons.delete_pressed()
    }
    onWidthChanged: if (buttons.row) buttons.row.buttons_width = buttons.width
    Component.onCompleted: if (buttons.row) buttons.row.buttons_width = buttons.width
}
