#pragma once
// The single-line input fields: ValueField (validates when it loses focus, moves on with Tab)
// and BoundedNumericTextField (clamps a number into its bounds and reports a correction once,
// when it loses focus).
//
// Every insertion goes through one filter layer in C++: the look (a text field) hands each
// user edit to edit(), which finds the inserted text and runs insert_text(); the look then
// shows the field's text and cursor again. Deleting is never filtered.

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace velmor::uix {

// A filtering function: receives the inserted text (and whether it comes from undo) and returns
// the text to insert, or nullopt or an empty text to insert nothing.
using InsertFilter = std::function<std::optional<QString>(const QString& substring, bool from_undo)>;

// The named filters, on the text as it would be after the insertion: "int" takes an optional
// minus sign and digits, "float" an optional minus sign, digits and at most one point followed by
// digits; any other name takes everything.
bool named_filter_accepts(const QString& filter, const QString& candidate);

// What an edit of old_text into new_text did, for a cursor at cursor_after: the removed range
// [at, at + removed) of the old text and the text inserted at the same place.
struct TextEdit {
    int at = 0;
    int removed = 0;
    QString inserted;
};
TextEdit find_text_edit(const QString& old_text, const QString& new_text, int cursor_after);

class ValueField : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)
    Q_PROPERTY(int cursor_col READ cursor_col WRITE set_cursor_col NOTIFY cursor_colChanged)
    // "int", "float" or empty; a filtering function set from C++ replaces it.
    Q_PROPERTY(QString input_filter READ input_filter WRITE set_input_filter NOTIFY input_filterChanged)
    Q_PROPERTY(qreal font_size MEMBER font_size_ NOTIFY font_sizeChanged)
    Q_PROPERTY(QString hint_text MEMBER hint_text_ NOTIFY hint_textChanged)
    // The field that takes the focus on Tab.
    Q_PROPERTY(QQuickItem* next READ next WRITE set_next NOTIFY nextChanged)
    Q_PROPERTY(bool field_focus READ field_focus NOTIFY field_focusChanged)
    Q_PROPERTY(QColor background_color READ background_color WRITE set_background_color NOTIFY background_colorChanged)

public:
    explicit ValueField(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString& text);
    int cursor_col() const { return cursor_; }
    void set_cursor_col(int col);
    QString input_filter() const { return input_filter_; }
    void set_input_filter(const QString& filter);
    void set_input_filter_function(InsertFilter filter);
    QQuickItem* next() const { return next_; }
    void set_next(QQuickItem* next);
    bool field_focus() const { return focus_; }
    QColor background_color() const { return background_; }
    void set_background_color(const QColor& color);

    // Inserts text at the cursor through the field's filters (derived fields add their own).
    virtual void insert_text(const QString& substring, bool from_undo = false);
    // Removes [from, to) of the text; the cursor goes to from.
    void delete_range(int from, int to);

    // From the look: the user turned the text into new_text, leaving the cursor at cursor_after.
    Q_INVOKABLE void edit(const QString& new_text, int cursor_after);
    // From the look: Tab. Focuses next when set and validates; true when the key is used up
    // (next was set), false to let the window's focus order move on.
    Q_INVOKABLE bool handle_tab();
    // From the look: Enter. Validates, then sends accepted.
    Q_INVOKABLE void accept();
    // From the look: the editor gained or lost the keyboard focus.
    Q_INVOKABLE void set_field_focus(bool focused);

    // Runs the validation (handle_text_validate), then on_text_validate.
    void dispatch_text_validate();

signals:
    void on_text_validate();
    // The focus left the field and the field has dealt with it (validated, reported).
    void focus_left();
    // Enter was pressed in the field and its text validated.
    void accepted();
    void textChanged();
    void cursor_colChanged();
    void input_filterChanged();
    void font_sizeChanged();
    void hint_textChanged();
    void nextChanged();
    void field_focusChanged();
    void background_colorChanged();

protected:
    virtual void handle_text_validate() {}
    virtual void focus_gained() {}
    // Validates.
    virtual void focus_lost();

private:
    QString text_;
    int cursor_ = 0;
    QString input_filter_;
    InsertFilter filter_function_;
    qreal font_size_ = 15;
    QString hint_text_;
    QPointer<QQuickItem> next_;
    bool focus_ = false;
    QColor background_{Qt::white};
};

// The text a BoundedNumericTextField validation leaves, and whether it had to clamp.
struct BoundedValidation {
    QString text;
    bool adjusted = false;
};
// Validates text for bounds min..max (both 0: no bounds), read as a whole number when
// whole_numbers, else as a floating-point number. Empty text, or text that is no number at all
// ("-", ".", "-."), becomes the lower bound (0 when there is none) with no adjustment.
BoundedValidation validate_bounded_text(const QString& text, double min_value, double max_value, bool whole_numbers);

class BoundedNumericTextField : public velmor::uix::ValueField {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal min_value MEMBER min_value_ NOTIFY boundsChanged)
    Q_PROPERTY(qreal max_value MEMBER max_value_ NOTIFY boundsChanged)
    Q_PROPERTY(int max_text_length MEMBER max_text_length_ NOTIFY max_text_lengthChanged)
    // Whether a value was adjusted since the field gained the focus.
    Q_PROPERTY(bool value_adjusted READ value_adjusted NOTIFY value_adjustedChanged)

public:
    explicit BoundedNumericTextField(QQuickItem* parent = nullptr);

    double min_value() const { return min_value_; }
    double max_value() const { return max_value_; }
    void set_bounds(double min_value, double max_value);
    int max_text_length() const { return max_text_length_; }
    void set_max_text_length(int length);
    bool value_adjusted() const { return adjusted_; }

    // Only while the text is shorter than max_text_length; a trailing tab is dropped; the
    // inserted text itself is not cut.
    void insert_text(const QString& substring, bool from_undo = false) override;

signals:
    // A value had to be corrected since the field gained the focus; sent when it loses it.
    void on_incorrect_value_adjusted();
    void boundsChanged();
    void max_text_lengthChanged();
    void value_adjustedChanged();

protected:
    void handle_text_validate() override;
    void focus_gained() override;
    void focus_lost() override;

private:
    void set_adjusted(bool adjusted);
    double min_value_ = 0;
    double max_value_ = 0;
    int max_text_length_ = 3;
    bool adjusted_ = false;
};

}  // namespace velmor::uix
