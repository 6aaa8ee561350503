pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Uix.Impl as T

// The flickable of the recycling lists: a ListView over the view's records whose delegates
// (RecycleRow) are reused as the list scrolls, each keeping its row while the class stays.
ListView {
    id: list

    property T.BetterRecycleView view: null

    model: list.view ? list.view.model : null
    clip: true
    reuseItems: true
    pressDelay: 0
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragAndOvershootBounds

    delegate: T.RecycleRow {
        required record
        required viewclass
        required index
        width: ListView.view.width
        view: list.view
    }
}
