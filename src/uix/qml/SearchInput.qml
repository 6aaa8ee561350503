import QtQuick

// The search field: one line of text; Enter dispatches on_search.
FieldInput {
    id: input

    signal on_search()

    placeholderText: "Search"
    onAccepted: input.on_search()
}
