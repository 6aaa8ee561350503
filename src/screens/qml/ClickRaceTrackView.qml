import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as U

// A track outline that is also a button: on_release on a release inside it.
RaceTrackView {
    id: view

    signal on_release()

    U.BetterButtonBehavior {
        objectName: "track_press"
        anchors.fill: parent
        onOn_release: view.on_release()
    }
}
