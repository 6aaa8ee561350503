import QtQuick
import Velmor.Uix.Impl as U

// The driver's helmet, grey.
U.TintedPicture {
    source: "quorvane/uix/gauge/overview/helmet.png"
    color: Qt.rgba(0.5, 0.5, 0.5, 1)
}
