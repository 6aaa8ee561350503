import QtQuick
import Velmor.Gauges.Impl as T

// The analog gauge's style editor: the generic panes over its style rows.
T.AnalogGaugeEditor {
    id: editor
    StyleEditorPane {
        anchors.fill: parent
        editor: editor
    }
}
