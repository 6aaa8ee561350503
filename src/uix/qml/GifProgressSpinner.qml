import QtQuick
import QtQuick.Layouts

// The busy indicator: a looping animated image, 75 x 75, centred where it is placed. spinning
// false stops and hides it without taking it out of its layout.
AnimatedImage {
    id: spinner

    property bool spinning: true

    function start_spinning() {
        spinner.playing = true
        spinner.opacity = 1
    }
    function stop_spinning() {
        spinner.playing = false
        spinner.opacity = 0
    }

    width: 75
    height: 75
    Layout.preferredWidth: 75
    Layout.preferredHeight: 75
    Layout.alignment: Qt.AlignCenter
    source: Qt.resolvedUrl("loading.gif")
    fillMode: Image.PreserveAspectFit
    smooth: true
    onSpinningChanged: spinning ? start_spinning() : stop_spinning()
    Component.onCompleted: spinning ? start_spinning() : stop_spinning()
}
