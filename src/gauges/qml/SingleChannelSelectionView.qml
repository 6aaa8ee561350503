import QtQuick
import QtQuick.Controls
import Velmor.Gauges.Impl as T

// The single-channel picker: one row per channel the host offers, the chosen one marked.
T.SingleChannelSelectionView {
    id: picker

    ChannelPickerList {
        anchors.fill: parent
        picker: picker
    }
}
