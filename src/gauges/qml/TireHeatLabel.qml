import QtQuick

// A tyre zone's value, in the zone's heat colour.
OverviewFieldLabel {
    objectName: "zone_label"
    element_color: true
}
