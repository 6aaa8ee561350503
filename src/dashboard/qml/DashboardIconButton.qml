import QtQuick
import Velmor.Uix

// An icon button that fades out completely (faded alpha 0); its glyph starts at 0.8.
IconButton {
    faded_alpha: 0
}
