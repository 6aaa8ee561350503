import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The common look of a setup page, placed inside the page: the background image, the title and
// the information text at the top, and Next at the bottom right. Children given to it (a page's
// form) go over the page. While the wizard wipes the page in, only the left `reveal` share of it
// shows.
Item {
    id: body

    required property T.InfoView view
    default property alias content: inner.data
    readonly property bool portrait: view.height > view.width

    width: view.width * view.reveal
    height: view.height
    clip: view.reveal < 1

    Item {
        id: inner
        width: body.view.width
        height: body.view.height

        Image {
            objectName: "background"
            width: inner.width
            height: Math.max(0, Math.min(inner.height - 80, inner.width / 1.7777))
            // Measured from the bottom: 120 above it in portrait, on it in landscape.
            y: inner.height - height - (body.portrait ? 120 : 0)
            source: body.view.background_source.length > 0 ? UI.Resources.url(body.view.background_source) : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: false
            smooth: true
        }

        U.FieldLabel {
            id: title
            objectName: "title"
            x: 10
            width: inner.width - 20
            height: 60
            text: body.view.title_text
            font.pixelSize: 40
            verticalAlignment: Text.AlignVCenter
        }

        Rectangle {
            x: 10
            y: title.height
            width: inner.width - 20
            height: body.portrait ? 300 : 150
            color: Qt.rgba(0, 0, 0, 0.2)

            U.FieldLabel {
                objectName: "info"
                anchors.fill: parent
                anchors.margins: 6
                weight: "exlight"
                textFormat: Text.RichText
                text: body.view.info_rich_text
                font.pixelSize: 25
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignTop
                onLinkActivated: link => body.view.on_info_ref(link)
            }
        }

        U.LabelIconButton {
            objectName: "next"
            x: inner.width - width - 10
            y: inner.height - height - 10
            width: 130
            height: 50
            title: body.view.next_text
            icon: body.view.next_icon
            icon_size: height / 2
            title_font_size: height / 2
            enabled: !body.view.next_disabled
            pulsing: body.view.next_pulsing
            onOn_release: body.view.next_released()
        }
    }
}
