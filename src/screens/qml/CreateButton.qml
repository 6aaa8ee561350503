import QtQuick
import Velmor.Uix

// The round create button of a list, centred at 5 percent of the list's height above its
// bottom.
FloatingActionButton {
    icon: "+"
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: parent ? parent.height * 0.05 : 0
}
