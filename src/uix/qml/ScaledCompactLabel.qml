import QtQuick
import Velmor.Uix.Impl as T

// An ink-tight label in the regular face, drawn scaled around its centre to fit
// scale_target_width.
T.ScaledCompactLabel {
    color: "#dedede"
    transformOrigin: Item.Center
    scale: draw_scale
}
