import QtQuick
import QtQuick.Dialogs

// The platform's file dialog, built by the file chooser facade (uix/system/file_chooser.h).
FileDialog {
    objectName: "velmor_file_dialog"
}
