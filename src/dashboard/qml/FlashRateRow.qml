import QtQuick
import QtQuick.Controls
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// The "Flash" row of the light actions' editors: steady or 1, 5 or 10 flashes a second.
FormRow {
    id: row

    property T.AlertActionForm form: null

    label: "Flash"
    label_width: 100
    ComboBox {
        objectName: "flash_choice"
        width: 180
        textRole: "text"
        valueRole: "value"
        model: [{ value: 0, text: "Solid" }, { value: 1, text: "1Hz" }, { value: 5, text: "5Hz" }, { value: 10, text: "10Hz" }]
        currentIndex: row.form ? Math.max(0, indexOfValue(row.form.flash_rate)) : 0
        onActivated: row.form.set_flash_rate(currentValue)
    }
}
