pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// A page-wise list of the service's presets: search, the rows (more load near the end), the
// info text, a login button while signed out, the busy spinner and the connection snackbar.
T.SharedPresetsView {
    id: view

    objectName: "shared_presets_view"

    onScroll_to_top: list.positionViewAtBeginning()

    TextField {
        id: search
        objectName: "search_field"
        x: 10
        width: view.width - 20
        height: 50
        visible: view.signed_in
        placeholderText: "Search"
        maximumLength: 50
        text: view.search_text
        onTextEdited: view.search_text = text
    }
    ListView {
        id: list
        objectName: "preset_list"
        x: 10
        y: search.visible ? search.height + 5 : 5
        width: view.width - 20
        height: view.height - y - 10
        clip: true
        spacing: 5
        visible: view.signed_in
        boundsBehavior: Flickable.StopAtBounds
        model: view.presets
        ScrollBar.vertical: ScrollBar { width: 10 }
        delegate: PresetRecycleItem {
            width: list.width - 12
            owner: view
        }
        onAtYEndChanged: if (atYEnd && view.has_next) view.load_more()
    }
    Text {
        objectName: "info_text"
        anchors.centerIn: parent
        width: view.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: view.info_text
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: UI.Colors.foreground
    }
    PresetIconButton {
        objectName: "login_button"
        anchors.centerIn: parent
        visible: !view.signed_in
        glyph: "login"
        text: "LOG IN"
        onClicked: view.request_login()
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 75
        height: 75
        running: view.loading
        visible: view.loading
    }
    FailedConnectionSnackbar {
        visible: view.connection_failed
        onRetry: view.retry()
    }
}
