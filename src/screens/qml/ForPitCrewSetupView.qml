import QtQuick
import Velmor.Screens.Impl as T

// A setup page with its texts only.
T.ForPitCrewSetupView {
    id: page
    InfoViewBody { view: page }
}
