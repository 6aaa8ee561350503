import QtQuick
import Velmor.Uix

// "Join Event": a round filled button with a plus; a touch inside it goes no further.
FloatingActionButton {
    icon: "+"
    label_text: "Join Event"
}
