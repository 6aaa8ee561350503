import QtQuick

// A picture at a centre given from the bottom left, as a fraction of the parent.
Item {
    property real cx: 0.5
    property real cy: 0.5
    property real w_pct: 1
    property real h_pct: 1
    width: parent ? parent.width * w_pct : 0
    height: parent ? parent.height * h_pct : 0
    x: parent ? parent.width * cx - width / 2 : 0
    y: parent ? parent.height * (1 - cy) - height / 2 : 0
}
