import QtQuick

// A track's outline as a pulsing button: the simplified drawing of `track`, as large as the button.
PulseButtonBehaviorBase {
    id: control

    property var track

    implicitWidth: 80
    implicitHeight: 80

    RaceTrackView {
        objectName: "race_track_view"
        anchors.centerIn: parent
        width: control.width
        height: control.height
        simplified_view: true
        track: control.track
    }
}
