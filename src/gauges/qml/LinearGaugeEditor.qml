import QtQuick
import Velmor.Gauges.Impl as T

// The linear gauge's style editor: the generic panes over its style rows.
T.LinearGaugeEditor {
    id: editor
    StyleEditorPane {
        anchors.fill: parent
        editor: editor
    }
}
