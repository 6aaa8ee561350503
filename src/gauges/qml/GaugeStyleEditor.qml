import QtQuick
import Velmor.Gauges.Impl as T

// The style editor of any styled gauge type: the panes over its style rows.
T.GaugeStyleEditor {
    id: editor
    StyleEditorPane {
        anchors.fill: parent
        editor: editor
    }
}
