import QtQuick
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The stars: max_stars empty stars with the filled (or half) stars of the rating over them.
// Interactive, a touch on a star sets the rating to it.
T.StarRatingWidget {
    id: stars

    property real star_size: 20
    property color filled_star_color: "#fbbf24"
    property color empty_star_color: "#606060"

    implicitWidth: glyphs.implicitWidth
    implicitHeight: glyphs.implicitHeight
    width: implicitWidth
    height: implicitHeight

    Row {
        id: glyphs
        Repeater {
            model: stars.stars
            Item {
                required property string modelData
                width: stars.star_size
                height: stars.star_size
                Text {
                    text: UI.Fonts.md("star")
                    font.family: UI.Fonts.material_family
                    font.pixelSize: stars.star_size
                    color: stars.empty_star_color
                }
                Text {
                    objectName: "star_" + parent.modelData
                    visible: parent.modelData !== "empty"
                    text: UI.Fonts.md(parent.modelData === "half" ? "star-half" : "star")
                    font.family: UI.Fonts.material_family
                    font.pixelSize: stars.star_size
                    color: stars.filled_star_color
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: stars.interactive
        onPressed: (mouse) => stars.touch_at(mouse.x, stars.width)
        onPositionChanged: (mouse) => stars.touch_at(mouse.x, stars.width)
    }
}
