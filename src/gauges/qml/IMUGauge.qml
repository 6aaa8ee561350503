pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix as UL
import Velmor.Uix.Impl as U

// The IMU gauge: the accelerometer block (labels X, Y, Z right-aligned beside bars filling from
// the left) at the left, the gyro block (bars filling from the right beside the labels Yaw,
// Pitch, Roll) at the right, and the vehicle model over the middle (its scene is transparent,
// so the bars' inner ends show around it). The values, which change with every sample, are
// glyph texts beside the bars.
T.IMUGauge {
    id: gauge

    implicitWidth: 480
    implicitHeight: 300
    imu_view: view

    readonly property var names: ["X", "Y", "Z", "Yaw", "Pitch", "Roll"]

    component BarRow: Item {
        id: row
        required property int slot
        property bool right_side: false
        readonly property real spacing: 10
        // label 30 %, bar 70 %
        readonly property real label_width: (width - spacing) * 0.3
        readonly property real bar_width: (width - spacing) * 0.7
        Text {
            objectName: "label_" + row.slot
            x: row.right_side ? row.bar_width + row.spacing : 0
            width: row.label_width
            height: row.height
            text: gauge.names[row.slot]
            textFormat: Text.PlainText
            color: "#dedede"
            horizontalAlignment: row.right_side ? Text.AlignLeft : Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Math.max(1, Math.min(20, row.height, Math.min(width, height) / 2))
        }
        T.ImuBar {
            id: bar
            objectName: "bar_" + row.slot
            x: row.right_side ? 0 : row.label_width + row.spacing
            width: row.bar_width
            height: row.height
            value: gauge.values[row.slot]
            minval: gauge.minima[row.slot]
            maxval: gauge.maxima[row.slot]
            right_to_left: row.right_side
            color: "#455a64"
            track_color: Qt.rgba(0.16, 0.16, 0.16, 0.75)
            U.GlyphText {
                objectName: "value_" + row.slot
                x: row.right_side ? bar.width - width - 4 : 4
                anchors.verticalCenter: parent.verticalCenter
                text: gauge.texts[row.slot]
                color: "#dedede"
                font.pixelSize: Math.max(1, Math.min(16, bar.height * 0.7))
            }
        }
    }

    Column {
        objectName: "accelerometer"
        x: 0
        y: (gauge.height - height) / 2
        width: gauge.width * 0.45
        height: gauge.height * 0.5
        spacing: 10
        Repeater {
            model: 3
            BarRow {
                required property int index
                slot: index
                width: parent.width
                height: (parent.height - 20) / 3
            }
        }
    }
    Column {
        objectName: "gyro"
        x: gauge.width - width
        y: (gauge.height - height) / 2
        width: gauge.width * 0.52
        height: gauge.height * 0.5
        spacing: 10
        Repeater {
            model: 3
            BarRow {
                required property int index
                slot: index + 3
                right_side: true
                width: parent.width
                height: (parent.height - 20) / 3
            }
        }
    }

    UL.ImuView {
        id: view
        objectName: "imu_view"
        anchors.fill: parent
    }
}
