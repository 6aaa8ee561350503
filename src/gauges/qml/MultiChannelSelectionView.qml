import QtQuick
import QtQuick.Controls
import Velmor.Gauges.Impl as T

// The multi-channel picker: one row per channel the host offers, every chosen one marked.
T.MultiChannelSelectionView {
    id: picker

    ChannelPickerList {
        anchors.fill: parent
        picker: picker
    }
}
