pragma ComponentBehavior: Bound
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

    Row {
        id: glyphs
        anchors.centerIn: parent
        Repeater {
            model: stars.stars
            Item {
                id: star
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
                    objectName: "star_" + star.modelData
                    visible: star.modelData !== "empty"
                    text: UI.Fonts.md(star.modelData === "half" ? "star-half" : "star")
                    font.family: UI.Fonts.material_family
                    font.pixelSize: stars.star_size
                    color: stars.filled_star_color
                }
            }
        }
    }
    MouseArea {
        anchors.fill: glyphs
        enabled: stars.interactive
        onPressed: (mouse) => stars.touch_at(mouse.x, glyphs.width)
        onPositionChanged: (mouse) => stars.touch_at(mouse.x, glyphs.width)
    }
}
