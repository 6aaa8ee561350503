import QtQuick
import Velmor.Dashboard.Impl as D
import Velmor.Uix.Impl as T

// The dashboard's corner pair: the cog that opens the dashboard menu and the lock of the
// current page; brighten() shows both for 5 s, then they fade out.
D.PreferencesLockComboButton {
    id: combo

    onBrighten_requested: {
        cog.brighten();
        lock.brighten();
    }

    implicitWidth: 50
    implicitHeight: 50

    DashboardIconButton {
        id: cog
        objectName: "preferences_cog"
        x: 0
        y: 0
        width: 40
        height: 40
        text: T.Fonts.fa("gear")
        onOn_release: combo.on_preferences()
    }
    DashboardLockButton {
        id: lock
        objectName: "preferences_lock"
        x: combo.width - width
        y: combo.height - height
        width: 25
        height: 25
        locked: combo.locked
        onOn_release: combo.on_toggle_lock()
    }
}
