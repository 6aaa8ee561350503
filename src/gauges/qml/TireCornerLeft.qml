import QtQuick

// The tyre of a left wheel: the zone labels at the outside, to the tyre's left.
TireCorner {
    left_side: true
}
