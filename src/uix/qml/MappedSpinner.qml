import QtQuick
import Velmor.Uix.Impl as T

// The dropdown over a map of values: as wide as its longest text needs (at least 120).
T.MappedSpinner {
    id: control

    implicitWidth: control.minimum_width
    implicitHeight: 40
    width: control.minimum_width
    font_size: Math.max(1, Math.round(control.height * 0.5))

    BetterSpinner {
        objectName: "mapped_spinner_box"
        anchors.fill: parent
        model: control.options
        currentIndex: control.current_index
        displayText: control.text
        onActivated: (i) => control.text = control.options[i]
    }
}
