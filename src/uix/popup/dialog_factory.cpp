/*
 * Turns a DialogOptions into a configured dialog: it picks the window, builds the look by type
 * name, copies the options onto it and opens it last, so that the dialog never appears half
 * configured.
 */
#include "uix/popup/dialog_factory.h"

#include "core/log.h"

#include <QQuickWindow>

namespace velmor::uix {

ResponsiveDialog* create_dialog(const DialogOptions& options, QQuickWindow* window) {
    if (!window) window = current_window();
    if (!window) {
        log_error("DialogFactory: no window to open \"{}\" over", options.title);
        return nullptr;
    }
    QQuickItem* item = create_in_window(window, options.type);
    auto* dialog = qobject_cast<ResponsiveDialog*>(item);
    if (!dialog) {
        // The type was built but has the wrong root, so the item is of no use and is deleted at
        // once.
        if (item) {
            log_error("DialogFactory: {} is not a ResponsiveDialog", options.type);
            delete item;
        }
        if (options.content) options.content->deleteLater();
        return nullptr;
    }
    dialog->set_title(options.title);
    // isEmpty() is true when either side is 0 or less, so 400 x 0 counts as no size and, without a
    // size hint, gives a dialog covering the window.
    const bool has_size = !options.size.isEmpty();
    dialog->set_requested_size(has_size ? options.size : QSizeF(0, 0));
    if (options.size_hint) dialog->set_size_hint(options.size_hint->width(), options.size_hint->height());
    else if (!has_size) dialog->set_size_hint(1.0, 1.0);
    dialog->set_top_hint(options.top_hint);
    dialog->set_auto_dismiss_time(options.auto_dismiss_time);
    dialog->set_dismiss_on_esc(options.dismiss_on_esc);
    dialog->set_auto_delete(options.auto_delete);
    if (options.content) dialog->set_content(options.content);
    if (!options.buttons.empty()) dialog->set_buttons(options.buttons);
    if (options.open) dialog->open();
    return dialog;
}

}  // namespace velmor::uix
