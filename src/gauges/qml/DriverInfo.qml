import QtQuick

// The place of the driver's details beside the helmet; it shows nothing yet.
Item {
}
