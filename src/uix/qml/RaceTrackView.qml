import QtQuick
import QtQuick.Controls.Material
import Velmor.Uix.Impl as T

// A track record as a drawing, its outline in the theme's primary colour.
T.RaceTrackView {
    track_color: Material.primary
}
