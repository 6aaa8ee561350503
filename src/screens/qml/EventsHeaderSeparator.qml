import QtQuick
import Velmor.Uix

// The title band above each list of the Events tab.
HSeparator {
    implicitHeight: 40
}
