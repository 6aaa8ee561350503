import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The text field under the toolkit's value fields. Every user edit goes to the C++ field, which
// filters it; the editor then shows the field's text and cursor again.
TextField {
    id: editor

    required property T.ValueField control
    // Light text on a dark or translucent background, dark text on a light one.
    readonly property color textColor: {
        const b = control.background_color
        const luminance = 0.299 * b.r + 0.587 * b.g + 0.114 * b.b
        return b.a < 0.5 || luminance < 0.5 ? "#dedede" : "#202020"
    }

    focus: true
    text: control.text
    placeholderText: control.hint_text
    font.pixelSize: control.font_size
    color: textColor
    placeholderTextColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.5)
    selectByMouse: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        radius: 4
        color: editor.control.background_color
        border.width: editor.activeFocus ? 2 : 1
        border.color: editor.activeFocus ? "#607d8b" : Qt.rgba(0.5, 0.5, 0.5, 0.6)
    }

    function sync() {
        if (text !== control.text)
            text = control.text
        if (cursorPosition !== control.cursor_col)
            cursorPosition = control.cursor_col
    }

    onTextEdited: {
        control.edit(text, cursorPosition)
        sync()
    }
    onCursorPositionChanged: {
        if (text === control.text)
            control.cursor_col = cursorPosition
    }
    onAccepted: control.accept()
    onActiveFocusChanged: control.set_field_focus(activeFocus)
    Keys.onTabPressed: (event) => { event.accepted = control.handle_tab() }

    Connections {
        target: editor.control
        function onTextChanged() { editor.sync() }
        function onCursor_colChanged() { editor.sync() }
    }
}
