import QtQuick
import Velmor.Screens.Impl as T

// The plain setup page: the common look over the C++ page. A page that differs only in its
// texts is a file over this one naming its step (IntroSetupView.qml).
T.InfoView {
    id: page
    InfoViewBody { view: page }
}
