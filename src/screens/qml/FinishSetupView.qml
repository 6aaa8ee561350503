import QtQuick
import Velmor.Screens.Impl as T

// A setup page with its texts only.
T.FinishSetupView {
    id: page
    InfoViewBody { view: page }
}
