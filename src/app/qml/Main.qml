import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix.Impl as UI
import Velmor.Screens

// The application's window: Material dark, the root frame inside. The root frame is sized by
// the resize patch (not anchored), so that it is laid out once resizing pauses.
ApplicationWindow {
    id: window
    // The first size of the window, chosen by the application (VelmorApp::build).
    required property size window_size
    width: window_size.width
    height: window_size.height
    visible: true
    title: "Velmor"

    Material.theme: Material.Dark
    Material.primary: Material.BlueGrey
    Material.accent: Material.Red
    color: UI.Colors.theme_background

    AppMainFrame {
        objectName: "main_frame"
    }
}
