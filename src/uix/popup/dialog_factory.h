#pragma once
// Opening the toolkit's dialogs from C++ over the current window (or a given one): the dialog is
// built with its look from Velmor.Uix, put over the window and, when asked, opened.
//
//   auto* dialog = uix::create_dialog({.title = "Rename", .size = {400, 200},
//                                      .buttons = {{"CANCEL", [](QQuickItem*) { ... }}}});
//   dialog->set_content(uix::create_in_window(dialog->window(), "SomeForm"));
//   dialog->open();
//
// Dialogs belong to their window's content item (gone with the window); one with auto_delete
// deletes itself once dismissed. Hold dialogs in a QPointer.

#include "uix/host/window_host.h"
#include "uix/popup/responsive_dialog.h"

#include <QSizeF>
#include <QString>
#include <optional>

class QQuickWindow;

namespace velmor::uix {

struct DialogOptions {
    QString title;
    // The requested size in dp; when neither it nor size_hint is given the dialog covers the
    // whole window (a size hint of 1 by 1).
    QSizeF size;
    // Share of the window's width and height; given, the dialog follows the window.
    std::optional<QSizeF> size_hint;
    // Where the dialog's top edge stands, as a share of the window's height counted from the
    // window's bottom (0.98: near the window's top); none: the dialog is centred.
    std::optional<double> top_hint;
    // Seconds without a touch inside after which the dialog closes; 0 never.
    double auto_dismiss_time = 0;
    // The content item (the dialog takes it over), or nullptr.
    QQuickItem* content = nullptr;
    ButtonMap buttons;
    bool dismiss_on_esc = true;
    // Delete the dialog once it has been dismissed.
    bool auto_delete = false;
    // Open it at once.
    bool open = false;
    // The look to build: a QML type of Velmor.Uix whose root is a ResponsiveDialog.
    QString type = QStringLiteral("ResponsiveDialog");
};

// Builds a dialog over window (nullptr: the current window). nullptr, logged, when there is no
// window or the look cannot be built.
ResponsiveDialog* create_dialog(const DialogOptions& options = {}, QQuickWindow* window = nullptr);

// The same for a look whose root is a subclass T of ResponsiveDialog.
template <typename T>
T* create_dialog_as(const DialogOptions& options, QQuickWindow* window = nullptr) {
    return qobject_cast<T*>(create_dialog(options, window));
}

}  // namespace velmor::uix
