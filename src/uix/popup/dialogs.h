#pragma once
// The application's standard dialogs, built on ResponsiveDialog over the current window (or the
// given one). Each builds its dialog, usually opens it, and returns it. Only ok_popup closes its
// dialog itself; the others report the answer and leave closing to the caller, which receives
// the dialog with every answer. Escape closes any of them, and then no answer is reported.
// These dialogs delete themselves once dismissed: hold them in a QPointer.

#include "uix/popup/dialog_factory.h"
#include "uix/input/value_field.h"
#include "uix/popup/number_editor_popup.h"
#include "uix/popup/progress_popup.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/text/markup.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QQuickWindow;

namespace velmor::uix {

// An answer: the dialog that asked and true (confirm, OK) or false (cancel).
using AnswerCallback = std::function<void(ResponsiveDialog* dialog, bool answer)>;
// A choice: the dialog and the text of the chosen entry.
using ChoiceCallback = std::function<void(ResponsiveDialog* dialog, const QString& choice)>;

// A message with "OK"; OK closes the dialog, then calls answer_callback (when given).
// 400 x 200 dp, opened.
ResponsiveDialog* ok_popup(const QString& title, const DialogText& msg, std::function<void()> answer_callback = {},
                           QQuickWindow* window = nullptr);

struct ConfirmOptions {
    bool auto_show = true;
    QString cancel_text = QStringLiteral("CANCEL");
    QString confirm_text = QStringLiteral("OK");
};
// A message with cancel (answer false) and confirm (answer true). 400 x 200 dp, opened when
// auto_show.
ResponsiveDialog* confirm_popup(const QString& title, const DialogText& msg, AnswerCallback answer_callback,
                                const ConfirmOptions& options = {}, QQuickWindow* window = nullptr);

// A message with one button per choice, in order; each reports its text. 400 x 200 dp, opened.
ResponsiveDialog* choice_popup(const QString& title, const DialogText& msg, const QStringList& choices,
                               ChoiceCallback answer_callback, QQuickWindow* window = nullptr);

struct EditorOptions {
    // Fixed size in dp (on a small form factor first clipped to the window).
    QSizeF size{500, 300};
    bool hide_ok = false;
    // Seconds after the dialog has opened at which it closes itself; none: never.
    std::optional<double> auto_dismiss_time;
    QString cancel_label = QStringLiteral("CANCEL");
    QString ok_label = QStringLiteral("OK");
    bool auto_show = true;
};
// A dialog around content (which it takes over) with cancel (false) and, unless hide_ok, OK
// (true).
ResponsiveDialog* editor_popup(const QString& title, QQuickItem* content, AnswerCallback answer_callback,
                               const EditorOptions& options = {}, QQuickWindow* window = nullptr);

struct NumberEditorOptions {
    QString title = QStringLiteral("Edit Value");
    DialogText msg;
    double value = 0;
    std::optional<double> min_value;
    std::optional<double> max_value;
    int precision = 0;
    // "int" for whole numbers, anything else for decimals with at most precision decimals.
    QString input_filter = QStringLiteral("int");
};
// An editor dialog around a NumberEditorPopup, the smaller of the window's width and 300 dp by
// the smaller of its height and 200 dp, opened; "CANCEL" answers false, "OK" true. On true,
// read the value from number_editor_of(dialog)->value().
ResponsiveDialog* number_editor_popup(const NumberEditorOptions& options, AnswerCallback answer_callback,
                                      QQuickWindow* window = nullptr);

// The number editor inside a dialog made by number_editor_popup, else nullptr.
NumberEditorPopup* number_editor_of(ResponsiveDialog* dialog);

// A message over a progress bar, 350 x 250 dp, opened; "OK" closes the dialog, then calls
// answer_callback (when given); the first time the progress reaches 100 a "CLOSE" button with
// the same action joins the row. Move the bar with update_progress().
ResponsiveDialog* progress_popup(const QString& title, const DialogText& msg, std::function<void()> answer_callback = {},
                                 QQuickWindow* window = nullptr);
// The progress content of a dialog made by progress_popup, else nullptr.
ProgressPopup* progress_popup_of(ResponsiveDialog* dialog);
// Sets the progress (0 to 100) of a dialog made by progress_popup.
void update_progress(ResponsiveDialog* dialog, double progress);

// The answer of text_input_popup: SAVE (true) or CANCEL (false), and the field's text.
using TextInputCallback = std::function<void(bool saved, const QString& text)>;
// One text field showing input, with "CANCEL" and "SAVE"; both close the dialog, then answer.
// input_filter_type "alphanumeric" drops typed characters other than letters, digits, "_", "."
// and "-". The dialog covers the window. Opened.
ResponsiveDialog* text_input_popup(const QString& title, const QString& input, TextInputCallback answer_callback,
                                   const QString& input_filter_type = {}, QQuickWindow* window = nullptr);
// What the "alphanumeric" filter leaves of typed text.
QString alphanumeric_filter(const QString& typed);
// The text field of a dialog made by text_input_popup, else nullptr.
ValueField* text_input_of(ResponsiveDialog* dialog);

}  // namespace velmor::uix
