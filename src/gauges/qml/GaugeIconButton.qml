import QtQuick
import Velmor.Uix

// A gauge toolbar button: an icon-font glyph that disappears completely when faded.
IconButton {
    faded_alpha: 0
}
