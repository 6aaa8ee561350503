import QtQuick
import QtQuick.Controls.Material
import Velmor.Uix.Impl as T

// A track record as a drawing, its outline in the theme's primary colour. The drawing's lines
// have hard edges; the view shows them through a multisampled texture to smooth them. Lines,
// icons and marks reach past the map's one-pixel margin, so the texture takes a border around
// it, drawn where it lies.
T.RaceTrackView {
    id: view

    readonly property real bleed: Math.ceil(Math.max(16, view.height * 0.06))

    track_color: Material.primary

    ShaderEffectSource {
        objectName: "smoothed"
        x: -view.bleed
        y: -view.bleed
        width: view.width + 2 * view.bleed
        height: view.height + 2 * view.bleed
        sourceItem: view.map_view
        sourceRect: Qt.rect(-view.bleed, -view.bleed, width, height)
        hideSource: true
        samples: 4
        smooth: true
        live: true
    }
}
