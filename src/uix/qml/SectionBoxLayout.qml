import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// A column of children on the translucent dark section background, padded 10, 5 apart.
Item {
    id: section

    default property alias content: box.data
    property real padding: 10
    property real spacing: 5
    // A second background over the first (the header sections).
    property color overlay_color: "transparent"

    implicitWidth: box.implicitWidth + 2 * section.padding
    implicitHeight: box.implicitHeight + 2 * section.padding

    Rectangle {
        objectName: "section_background"
        anchors.fill: parent
        color: T.Colors.dark_background_translucent
    }
    Rectangle {
        objectName: "section_overlay"
        anchors.fill: parent
        color: section.overlay_color
    }
    ColumnLayout {
        id: box
        anchors.fill: parent
        anchors.margins: section.padding
        spacing: section.spacing
    }
}
