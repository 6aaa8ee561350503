import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Screens

// The application's window: Material dark, the root frame inside. The root frame is sized by
// the resize patch (not anchored), so that it is laid out once resizing pauses.
ApplicationWindow {
    id: window
    width: velmorWindowSize.width
    height: velmorWindowSize.height
    visible: true
    title: "Velmor"

    Material.theme: Material.Dark
    Material.primary: Material.BlueGrey
    Material.accent: Material.Red
    color: velmorTheme.default_background_color

    AppMainFrame {
        objectName: "main_frame"
    }
}
