import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A popup that closes itself when no touch has landed inside it for auto_dismiss_time seconds
// (10 by default; null: never).
Popup {
    id: popup

    property alias auto_dismiss_time: dismisser.auto_dismiss_time

    T.AutoDismissable {
        id: dismisser
        objectName: "auto_dismiss"
        anchors.fill: parent
        onDismiss_requested: popup.close()
    }
}
