import QtQuick

// The pull indicator of the reloading lists: one 50 x 50 square centred 50 below the list's top,
// white at the pull's progress; the arrow while pulling, the turning spinner once armed.
Item {
    id: indicator

    property real progress: 0

    width: 50
    height: 50
    x: (parent ? parent.width - width : 0) / 2
    y: 50 - height / 2
    opacity: Math.max(0, Math.min(1, indicator.progress))
    visible: indicator.progress > 0

    Image {
        objectName: "reload_arrow"
        anchors.fill: parent
        source: Qt.resolvedUrl("arrow_down.png")
        visible: indicator.progress < 1
        smooth: true
    }
    GifProgressSpinner {
        objectName: "reload_spinner"
        anchors.fill: parent
        spinning: indicator.progress >= 1
    }
}
