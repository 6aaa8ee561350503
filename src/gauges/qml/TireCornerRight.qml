import QtQuick

// The tyre of a right wheel: the zone labels at the outside, to the tyre's right.
TireCorner {
    left_side: false
}
