import QtQuick
import Velmor.Uix.Impl as T

// A section box with the medium background over the translucent one.
SectionBoxLayout {
    overlay_color: T.Colors.medium_background
}
