import QtQuick
import QtQuick.Controls.Material
import QtQuick.Dialogs

// The platform's file dialog, built by the file chooser facade (uix/system/file_chooser.h). Where
// the platform has none, Qt draws its own dialog, apart from our window: the facade hands it the
// palette below (Material dark, our primary as highlight) and dresses it and each of its items in
// our Material theme.
FileDialog {
    objectName: "velmor_file_dialog"

    readonly property var dialog_palette: ({
        "window": "#303030",
        "windowText": "#ffffff",
        "base": "#424242",
        "alternateBase": "#3a3a3a",
        "text": "#dedede",
        "button": "#424242",
        "buttonText": "#ffffff",
        "brightText": "#ffffff",
        "light": "#383838",
        "midlight": "#4a4a4a",
        "mid": "#616161",
        "dark": "#212121",
        "shadow": "#000000",
        "highlight": "#607d8b",
        "highlightedText": "#ffffff",
        "placeholderText": "#9e9e9e",
        "toolTipBase": "#424242",
        "toolTipText": "#ffffff",
        "link": "#ef9a9a"
    })

    // The folder bar's background, which Qt's dialog leaves white.
    readonly property color folder_bar_color: "#424242"

    // Our Material theme on one object of Qt's dialog (the dialog or one of its items).
    function dress(target) {
        target.Material.theme = Material.Dark
        target.Material.primary = Material.BlueGrey
        target.Material.accent = Material.Red
    }
}
