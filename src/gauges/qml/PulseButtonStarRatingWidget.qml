import QtQuick

// The stars of a row or a detail view: a tap (while enabled) reports released.
StarRatingWidget {
    id: stars

    signal released()

    scale: tap.pressed ? 0.9 : 1
    Behavior on scale { NumberAnimation { duration: 80 } }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: stars.enabled
        onReleased: stars.released()
    }
}
