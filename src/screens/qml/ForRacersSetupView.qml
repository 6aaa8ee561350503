import QtQuick
import Velmor.Screens.Impl as T

// A setup page with its texts only.
T.ForRacersSetupView {
    id: page
    InfoViewBody { view: page }
}
