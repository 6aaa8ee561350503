import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The application information: logo, tagline, version and COPY APP LOG.
T.VelmorAppInfo {
    id: info

    implicitWidth: 300
    implicitHeight: 400

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Image {
            objectName: "logo"
            Layout.fillWidth: true
            Layout.preferredHeight: 150
            source: UI.Resources.url("resource/views/velmor/velmor_logo_400px.png")
            fillMode: Image.PreserveAspectFit
        }
        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: "Real-time telemetry for motorsports, giving you the race-winning edge."
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            wrapMode: Text.WordWrap
            color: "#d4d4d4"
        }
        Label {
            objectName: "version"
            Layout.fillWidth: true
            text: "Version <b>" + info.version + "</b>"
            textFormat: Text.StyledText
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            color: "#d4d4d4"
        }
        ProfileIconButton {
            objectName: "copy_app_log"
            Layout.alignment: Qt.AlignHCenter
            glyph: "content-copy"
            text: "COPY APP LOG"
            onClicked: info.copy_app_log()
        }
    }
}
