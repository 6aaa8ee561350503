import QtQuick

// The standard label: 20 px, wrapping inside its width, shortened from the right.
BaseFieldLabel {
    font.pixelSize: 20
    wrapMode: Text.WordWrap
}
