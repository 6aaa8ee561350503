import QtQuick
import Velmor.Uix.Impl as T

// The green dot beside what streams live; every one of them pulses with the one shared pulse.
// enabled false hides it.
Text {
    width: 20
    height: 20
    text: T.Fonts.md("circle")
    color: "#5cb338"
    font.family: T.Fonts.material_family
    font.pixelSize: 14
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    opacity: enabled ? T.LivePulse.opacity : 0
}
