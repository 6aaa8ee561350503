import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// One model of the chooser: its name, centred, over its preview picture; the dark background,
// the medium one while selected.
Rectangle {
    id: row

    property T.ModelSelectorItem item: null
    signal pressed()

    color: (row.item?.selected ?? false) ? U.Colors.medium_background : U.Colors.dark_background

    Image {
        objectName: "preview"
        anchors.fill: parent
        anchors.margins: 5
        source: row.item?.image_source ?? ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    Text {
        objectName: "label"
        anchors.centerIn: parent
        text: row.item?.label ?? ""
        textFormat: Text.PlainText
        color: "#dedede"
        font.pixelSize: 18
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.pressed()
    }
}
