import QtQuick
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The setup page of the basic preferences: the preferred units.
T.PreferencesSetupView {
    id: page

    InfoViewBody {
        view: page

        Column {
            objectName: "preferences_form"
            x: 5
            width: Math.min(450, page.width - 10)
            height: 340
            // Clear of the wizard's Skip button below it.
            y: page.height - height - 20
            spacing: 5
            leftPadding: 5
            rightPadding: 5
            readonly property real innerWidth: width - leftPadding - rightPadding

            Item {
                width: parent.innerWidth
                height: 50

                U.FieldLabel {
                    objectName: "units_label"
                    // A gap before the spinner: the text shrinks rather than touch it.
                    width: parent.width - units.width - 12
                    height: parent.height
                    text: "Preferred Units"
                    font.pixelSize: Math.round(0.6 * height)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    wrapMode: Text.NoWrap
                    verticalAlignment: Text.AlignVCenter
                }
                U.BetterSpinner {
                    id: units
                    objectName: "units"
                    x: parent.width - width
                    width: 200
                    height: parent.height
                    // "no conversion" fits the 200 dp box.
                    font.pixelSize: 20
                    model: page.units_values
                    currentIndex: Math.max(0, page.units_values.indexOf(page.preferred_units))
                    onActivated: page.preferred_units = currentText
                }
            }
            U.FieldLabel {
                width: parent.innerWidth
                text: "We'll auto-convert data to your preferred units as best as possible."
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
        }
    }
}
