pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T

// The IMU gauge's model chooser: one toggle per model of the catalogue in a vertically
// scrolling list 60 % of the view's height, rows 30 % of it.
T.ModelSelectorView {
    id: selector

    implicitWidth: 700
    implicitHeight: 400

    ListView {
        id: list
        objectName: "models"
        x: 10
        y: 10
        width: selector.width - 20
        height: selector.height * 0.6
        clip: true
        spacing: 10
        model: selector.items
        delegate: ModelSelectorItemView {
            required property T.ModelSelectorItem modelData
            item: modelData
            width: list.width
            height: selector.height * 0.3
            onPressed: selector.select(modelData.obj_source)
        }
    }
}
