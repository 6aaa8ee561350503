/*
 * Builds the standard dialogs by putting a content item and a row of buttons into a
 * ResponsiveDialog. A window is settled first, the content is created in it, both go to
 * create_dialog(), and the buttons are attached before the dialog is opened. Button callbacks hold
 * the dialog in a QPointer, because auto_delete can destroy it while copies of the callback still
 * exist. The functions ending in _of get back from a dialog to its content and give nullptr when
 * the content is of another kind.
 */
#include "uix/popup/dialogs.h"

#include "core/log.h"
#include "core/utils.h"
#include "uix/popup/dialog_fit.h"

#include <QPointer>
#include <QQuickWindow>
#include <memory>

namespace velmor::uix {

namespace {

// Resolved before anything is built, so that content and dialog end up in the same window even if
// the current window changes in between. The failure is logged here; callers just return nullptr.
QQuickWindow* window_or_current(QQuickWindow* window) {
    if (!window) window = current_window();
    if (!window) log_error("Dialogs: no window to open a dialog over");
    return window;
}

// The message label of ok, confirm and choice dialogs.
QQuickItem* message_label(QQuickWindow* window, const DialogText& msg) {
    QQuickItem* label = create_in_window(window, QStringLiteral("DialogMessage"));
    if (!label) return nullptr;
    label->setProperty("text", msg.display_text());
    label->setProperty("rich", msg.rich());
    return label;
}

ResponsiveDialog* message_dialog(const QString& title, const DialogText& msg, QQuickWindow* window) {
    window = window_or_current(window);
    if (!window) return nullptr;
    DialogOptions options;
    options.title = title;
    options.size = {400, 200};
    options.auto_delete = true;
    // A label that could not be built leaves content null, and create_dialog() skips null content:
    // the dialog then appears without its message but can still be answered.
    options.content = message_label(window, msg);
    // The open option stays false, since the callers still have to attach their buttons and open
    // the dialog themselves.
    return create_dialog(options, window);
}

// Calling an empty std::function throws std::bad_function_call, so a missing callback is skipped
// here and callers may pass none.
template <typename Fn, typename... Args>
void answer(const Fn& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}

}  // namespace

ResponsiveDialog* ok_popup(const QString& title, const DialogText& msg, std::function<void()> answer_callback,
                           QQuickWindow* window) {
    ResponsiveDialog* dialog = message_dialog(title, msg, window);
    if (!dialog) return nullptr;
    QPointer<ResponsiveDialog> d(dialog);
    dialog->set_buttons({{QStringLiteral("OK"), [d, answer_callback](QQuickItem*) {
                              // Dismissed before the answer goes out, so the callback already runs
                              // after the dismissal and may open another dialog.
                              if (d) d->dismiss();
                              answer(answer_callback);
                          }}});
    dialog->open();
    return dialog;
}

ResponsiveDialog* confirm_popup(const QString& title, const DialogText& msg, AnswerCallback answer_callback,
                                const ConfirmOptions& options, QQuickWindow* window) {
    ResponsiveDialog* dialog = message_dialog(title, msg, window);
    if (!dialog) return nullptr;
    QPointer<ResponsiveDialog> d(dialog);
    // Neither button dismisses the dialog; the callback gets it as a pointer and decides. That
    // pointer is nullptr if the dialog has been destroyed by then, so callbacks should check it.
    dialog->set_buttons({{options.cancel_text, [d, answer_callback](QQuickItem*) { answer(answer_callback, d.data(), false); }},
                         {options.confirm_text, [d, answer_callback](QQuickItem*) { answer(answer_callback, d.data(), true); }}});
    if (options.auto_show) dialog->open();
    return dialog;
}

ResponsiveDialog* choice_popup(const QString& title, const DialogText& msg, const QStringList& choices,
                               ChoiceCallback answer_callback, QQuickWindow* window) {
    ResponsiveDialog* dialog = message_dialog(title, msg, window);
    if (!dialog) return nullptr;
    QPointer<ResponsiveDialog> d(dialog);
    ButtonMap buttons;
    for (const QString& choice : choices) {
        // The choice is captured by value because the button outlives this loop. Equal entries get
        // a button each and report the same text, so a caller cannot tell them apart.
        buttons.push_back({choice, [d, answer_callback, choice](QQuickItem*) { answer(answer_callback, d.data(), choice); }});
    }
    dialog->set_buttons(buttons);
    dialog->open();
    return dialog;
}

ResponsiveDialog* editor_popup(const QString& title, QQuickItem* content, AnswerCallback answer_callback,
                               const EditorOptions& options, QQuickWindow* window) {
    window = window_or_current(window);
    if (!window) {
        // The content was handed over with the call, so it is released here when no dialog can
        // take it.
        if (content) content->deleteLater();
        return nullptr;
    }
    DialogOptions dialog_options;
    dialog_options.title = title;
    // On a small form factor the default 500 x 300 in a 360 x 640 window becomes 360 x 300; on
    // others it stays 500 x 300 even if the window is smaller.
    dialog_options.size = editor_popup_size(options.size, QSizeF(window->width(), window->height()),
                                            is_small_form_factor(window->devicePixelRatio()));
    dialog_options.content = content;
    dialog_options.auto_delete = true;
    ResponsiveDialog* dialog = create_dialog(dialog_options, window);
    // Content needs no clean-up here: with a window given, create_dialog() has already scheduled
    // it for deletion on its failure path.
    if (!dialog) return nullptr;
    QPointer<ResponsiveDialog> d(dialog);
    ButtonMap buttons{{options.cancel_label, [d, answer_callback](QQuickItem*) { answer(answer_callback, d.data(), false); }}};
    if (!options.hide_ok) {
        buttons.push_back({options.ok_label, [d, answer_callback](QQuickItem*) { answer(answer_callback, d.data(), true); }});
    }
    dialog->set_buttons(buttons);
    // Tests whether a time was given, not its value: 0 still schedules a close, unlike the 0 in
    // DialogOptions, which means never. That other option is left alone here because it counts
    // time without a touch.
    if (options.auto_dismiss_time) {
        // One shot, counted from the moment the dialog has opened.
        const double seconds = *options.auto_dismiss_time;
        // Both handlers below need the same event handle, and it must outlive this function, so
        // they share it through a shared_ptr. They are connected before open() so that an on_open
        // sent during opening is not missed.
        auto pending = std::make_shared<ClockEventPtr>();
        QObject::connect(dialog, &ResponsiveDialogBase::on_open, dialog, [d, seconds, pending] {
            // A dialog opened again starts a fresh countdown instead of keeping the old one.
            if (*pending) (*pending)->cancel();
            *pending = Clock::instance().schedule_once(d.data(), seconds, [d] {
                if (d) d->dismiss();
            });
        });
        QObject::connect(dialog, &ResponsiveDialogBase::on_pre_dismiss, dialog, [pending] {
            // Closed by other means, the dialog must not be dismissed later by a leftover
            // countdown, for instance after it has been reopened.
            if (*pending) (*pending)->cancel();
        });
    }
    if (options.auto_show) dialog->open();
    return dialog;
}

ResponsiveDialog* number_editor_popup(const NumberEditorOptions& options, AnswerCallback answer_callback,
                                      QQuickWindow* window) {
    window = window_or_current(window);
    if (!window) return nullptr;
    auto* editor = qobject_cast<NumberEditorPopup*>(create_in_window(window, QStringLiteral("NumberEditorPopup")));
    if (!editor) return nullptr;
    editor->set_input_filter(options.input_filter);
    editor->set_precision(options.precision);
    editor->set_bounds(options.min_value, options.max_value);
    editor->set_message(options.msg);
    // The value goes in last. The editor reads its value back from the formatted text, so 2.75
    // shown while decimals are still 0 would turn into 3.
    editor->set_value(options.value);
    EditorOptions editor_options;
    // This size never exceeds the window, so the small form factor clipping in editor_popup() does
    // not change it.
    editor_options.size = number_editor_size(QSizeF(window->width(), window->height()));
    return editor_popup(options.title, editor, std::move(answer_callback), editor_options, window);
}

NumberEditorPopup* number_editor_of(ResponsiveDialog* dialog) {
    // qobject_cast accepts nullptr, so a dialog without content gives nullptr too.
    return dialog ? qobject_cast<NumberEditorPopup*>(dialog->content()) : nullptr;
}

ResponsiveDialog* progress_popup(const QString& title, const DialogText& msg, std::function<void()> answer_callback,
                                 QQuickWindow* window) {
    window = window_or_current(window);
    if (!window) return nullptr;
    auto* content = qobject_cast<ProgressPopup*>(create_in_window(window, QStringLiteral("ProgressPopup")));
    if (!content) return nullptr;
    content->setProperty("msg", msg.display_text());
    content->setProperty("rich", msg.rich());
    DialogOptions options;
    options.title = title;
    options.size = {350, 250};
    options.auto_delete = true;
    options.content = content;
    ResponsiveDialog* dialog = create_dialog(options, window);
    if (!dialog) return nullptr;
    QPointer<ResponsiveDialog> d(dialog);
    // Kept in one variable because the OK button and the later CLOSE button must do the same:
    // dismiss, then answer.
    ButtonCallback close = [d, answer_callback](QQuickItem*) {
        if (d) d->dismiss();
        answer(answer_callback);
    };
    dialog->set_buttons({{QStringLiteral("OK"), close}});
    // With the dialog as context object, the connection ends when the dialog is destroyed, even if
    // the content still signals.
    QObject::connect(content, &ProgressPopup::progress_completed, dialog, [d, close] {
        if (d) d->set_buttons({{QStringLiteral("CLOSE"), close}});
    });
    dialog->open();
    return dialog;
}

ProgressPopup* progress_popup_of(ResponsiveDialog* dialog) {
    return dialog ? qobject_cast<ProgressPopup*>(dialog->content()) : nullptr;
}

void update_progress(ResponsiveDialog* dialog, double progress) {
    // Does nothing when the dialog is null or holds other content, so late progress reports need
    // no check by the caller as long as the pointer itself is not dangling.
    if (ProgressPopup* content = progress_popup_of(dialog)) content->update_progress(progress);
}

QString alphanumeric_filter(const QString& typed) {
    QString kept;
    kept.reserve(typed.size());
    for (const QChar c : typed) {
        // Compares against ASCII ranges rather than using QChar::isLetterOrNumber(), which would
        // let accented letters through. Typing "a b/ç-1.txt" leaves "ab-1.txt".
        const bool ascii_word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (ascii_word || c == u'_' || c == u'.' || c == u'-') kept.append(c);
    }
    return kept;
}

ValueField* text_input_of(ResponsiveDialog* dialog) {
    if (!dialog || !dialog->content()) return nullptr;
    // Looks the field up by its objectName, so the QML look must keep the name "text_input".
    return dialog->content()->findChild<ValueField*>(QStringLiteral("text_input"));
}

ResponsiveDialog* text_input_popup(const QString& title, const QString& input, TextInputCallback answer_callback,
                                   const QString& input_filter_type, QQuickWindow* window) {
    window = window_or_current(window);
    if (!window) return nullptr;
    QQuickItem* content = create_in_window(window, QStringLiteral("TextInputPopup"));
    if (!content) return nullptr;
    auto* field = content->findChild<ValueField*>(QStringLiteral("text_input"));
    if (field) {
        // Any other filter type, including the empty default, installs no filter function here.
        if (input_filter_type == QLatin1String("alphanumeric")) {
            field->set_input_filter_function([](const QString& typed, bool) -> std::optional<QString> {
                return alphanumeric_filter(typed);
            });
        }
        field->set_text(input);
    }
    // No size and no size hint are set, which makes create_dialog() fall back to the 1 by 1 hint.
    DialogOptions options;
    options.title = title;
    options.auto_delete = true;
    options.content = content;
    ResponsiveDialog* dialog = create_dialog(options, window);
    if (!dialog) return nullptr;
    QPointer<ResponsiveDialog> d(dialog);
    auto reply = [d, answer_callback](bool saved) {
        // The text is read before dismiss(), because the field may go away with the dialog. CANCEL
        // reports the current text as well, so callers must look at saved before using it; a
        // dialog already gone yields an empty text.
        const QString text = d && text_input_of(d) ? text_input_of(d)->text() : QString();
        if (d) d->dismiss();
        if (answer_callback) answer_callback(saved, text);
    };
    dialog->set_buttons({{QStringLiteral("CANCEL"), [reply](QQuickItem*) { reply(false); }},
                         {QStringLiteral("SAVE"), [reply](QQuickItem*) { reply(true); }}});
    dialog->open();
    return dialog;
}

}  // namespace velmor::uix
