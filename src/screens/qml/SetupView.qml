import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The setup wizard: the pages wipe in from the left over the palette's background; Skip at the
// bottom left.
T.SetupView {
    id: wizard

    screen_manager: manager

    Rectangle {
        anchors.fill: parent
        color: UI.Colors.background
        // Touches stay on the wizard.
        MouseArea { anchors.fill: parent }
    }

    Item {
        id: manager
        objectName: "screen_manager"
        anchors.fill: parent
    }

    NumberAnimation {
        id: wipe
        property: "reveal"
        from: 0
        to: 1
        duration: 450
        easing.type: Easing.InOutQuad
        onFinished: wizard.transition_finished()
    }

    onCurrent_pageChanged: {
        wipe.stop()
        if (!wizard.current_page) return
        wipe.target = wizard.current_page
        wizard.current_page.reveal = 0
        wipe.start()
    }

    U.LabelIconButton {
        objectName: "skip"
        x: 10
        y: wizard.height - height - 10
        z: 1
        width: 100
        height: 50
        title: "Skip"
        icon: UI.Fonts.fa("eject")
        icon_size: height / 2
        title_font_size: height / 2
        onOn_release: wizard.skip()
    }
}
