import QtQuick
import Velmor.Gauges.Impl as T

// The digital gauge's style editor: the generic panes over its style rows.
T.DigitalGaugeEditor {
    id: editor
    StyleEditorPane {
        anchors.fill: parent
        editor: editor
    }
}
