import QtQuick
import Velmor.Uix.Impl as T

// A label as large as the ink of its text.
T.CompactLabel {
    font_family: T.Fonts.regular_family
    color: "#dedede"
}
