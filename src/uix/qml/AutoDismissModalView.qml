import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A modal view over the dimmed window, centred, that closes itself when no touch has landed
// inside it for auto_dismiss_time seconds (10 by default; null: never).
Popup {
    id: view

    property alias auto_dismiss_time: dismisser.auto_dismiss_time

    modal: true
    dim: true
    anchors.centerIn: Overlay.overlay

    T.AutoDismissable {
        id: dismisser
        objectName: "auto_dismiss"
        anchors.fill: parent
        onDismiss_requested: view.close()
    }
}
