import QtQuick
import Velmor.Uix.Impl as U

// The private badge of device and event rows: an eye-off glyph on an accent square with two
// rounded corners, over its shadow.
Item {
    width: 22
    height: 22

    component BadgeShape: Item {
        id: shape
        property color fill
        width: 22
        height: 22
        Rectangle { anchors.fill: parent; radius: 8; color: shape.fill }
        Rectangle { x: 11; y: 0; width: 11; height: 11; color: shape.fill }
        Rectangle { x: 0; y: 11; width: 11; height: 11; color: shape.fill }
    }

    BadgeShape { x: 1; y: 1; fill: "#151515" }
    BadgeShape { fill: U.Colors.accent }
    Text {
        x: 4
        y: 3
        text: U.Fonts.md("eye-off")
        font.family: U.Fonts.material_family
        font.pixelSize: 15
        color: "#cccccc"
    }
}
