/*
 * Turns user edits into filtered insertions and checks the finished text when the user leaves or
 * confirms the field. edit() compares the new text with the stored one, deletes the replaced range
 * and passes the rest to the virtual insert_text(), which applies the filters at the cursor. Tab,
 * Enter and loss of focus lead to dispatch_text_validate(), where a derived class can correct the
 * text before on_text_validate is sent. The numeric field builds on this by remembering a
 * correction until the focus leaves. Text is set before the cursor, because the column is clamped
 * to the current text.
 */
#include "uix/input/value_field.h"

#include "core/property.h"
#include "core/text.h"
#include "core/threading.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velmor::uix {

bool named_filter_accepts(const QString& filter, const QString& candidate) {
    // Unfinished input such as "-", "5." or an empty text must match where the filter allows it,
    // or the user could not type a number one character at a time.
    static const QRegularExpression int_pattern(QStringLiteral("^-?[0-9]*$"));
    static const QRegularExpression float_pattern(QStringLiteral("^-?[0-9]*(\\.[0-9]*)?$"));
    if (filter == QLatin1String("int")) return int_pattern.match(candidate).hasMatch();
    if (filter == QLatin1String("float")) return float_pattern.match(candidate).hasMatch();
    return true;
}

TextEdit find_text_edit(const QString& old_text, const QString& new_text, int cursor_after) {
    const int old_len = int(old_text.size());
    const int new_len = int(new_text.size());
    // A plain insertion that ends at the cursor: trust the cursor (repeated characters make the
    // place ambiguous otherwise).
    if (new_len > old_len && cursor_after >= new_len - old_len && cursor_after <= new_len) {
        // Typing "a" at the front of "aa" gives "aaa" with the cursor at 1, so the insertion is at
        // 0; comparing prefixes alone would put it at 2.
        const int at = cursor_after - (new_len - old_len);
        if (QStringView(new_text).left(at) == QStringView(old_text).left(at) &&
            QStringView(new_text).mid(cursor_after) == QStringView(old_text).mid(at)) {
            return {at, 0, new_text.mid(at, new_len - old_len)};
        }
    }
    int prefix = 0;
    const int shorter = std::min(old_len, new_len);
    while (prefix < shorter && old_text.at(prefix) == new_text.at(prefix)) ++prefix;
    // The suffix may not reach into the prefix: for "aa" to "a" the prefix takes 1 and leaves 0,
    // giving one character removed at 1. Counting that character twice would lose the deletion.
    int suffix = 0;
    while (suffix < shorter - prefix && old_text.at(old_len - 1 - suffix) == new_text.at(new_len - 1 - suffix)) ++suffix;
    return {prefix, old_len - prefix - suffix, new_text.mid(prefix, new_len - prefix - suffix)};
}

// ---- ValueField --------------------------------------------------------------------------

ValueField::ValueField(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(false);
}

// Side effect: keeps the cursor inside the new text.
void ValueField::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The cursor is corrected before textChanged goes out, so its handlers find a column inside
    // the text.
    if (cursor_ > text_.size()) {
        cursor_ = int(text_.size());
        emit cursor_colChanged();
    }
    emit textChanged();
}

// Side effect: clamps the column to the text.
void ValueField::set_cursor_col(int col) {
    col = std::clamp(col, 0, int(text_.size()));
    if (col == cursor_) return;
    cursor_ = col;
    emit cursor_colChanged();
}

// Side effect: a named filter replaces the filter function.
void ValueField::set_input_filter(const QString& filter) {
    // Dropped before the comparison: with a function set the name is empty, so setting an empty
    // name would otherwise return early and leave the function active.
    filter_function_ = nullptr;
    if (filter == input_filter_) return;
    input_filter_ = filter;
    emit input_filterChanged();
}

// Side effect: the function replaces the named filter.
void ValueField::set_input_filter_function(InsertFilter filter) {
    filter_function_ = std::move(filter);
    if (!input_filter_.isEmpty()) {
        input_filter_.clear();
        emit input_filterChanged();
    }
}

void ValueField::set_next(QQuickItem* next) { set_property(this, next_, next, &ValueField::nextChanged); }

void ValueField::set_background_color(const QColor& color) {
    set_property(this, background_, color, &ValueField::background_colorChanged);
}

void ValueField::insert_text(const QString& given, bool from_undo) {
    QString substring = given;
    if (filter_function_) {
        const std::optional<QString> filtered = filter_function_(substring, from_undo);
        if (!filtered || filtered->isEmpty()) return;
        substring = *filtered;
    }
    if (substring.isEmpty()) return;
    const QString candidate = text_.left(cursor_) + substring + text_.mid(cursor_);
    // The named filter judges the whole result, so "int" refuses "-" after "12" but accepts it in
    // front; a filter function sees only the inserted part.
    if (!filter_function_ && !named_filter_accepts(input_filter_, candidate)) return;
    const int col = cursor_ + int(substring.size());
    set_text(candidate);
    set_cursor_col(col);
}

void ValueField::delete_range(int from, int to) {
    from = std::clamp(from, 0, int(text_.size()));
    // A reversed range becomes empty: 5 to 2 turns into 5 to 5, which removes nothing and only
    // moves the cursor.
    to = std::clamp(to, from, int(text_.size()));
    if (to > from) {
        QString t = text_;
        t.remove(from, to - from);
        set_text(t);
    }
    set_cursor_col(from);
}

void ValueField::edit(const QString& new_text, int cursor_after) {
    guarded([&] {
        if (new_text == text_) {
            set_cursor_col(cursor_after);
            return;
        }
        const TextEdit e = find_text_edit(text_, new_text, cursor_after);
        // Typing over a selection removes it even when the typed text is refused.
        delete_range(e.at, e.at + e.removed);
        if (!e.inserted.isEmpty()) insert_text(e.inserted, false);
    }, "ValueField");
}

bool ValueField::handle_tab() {
    // next_ is a QPointer, so a destroyed target reads as null and the key is left to the window.
    const bool to_next = next_ != nullptr;
    if (to_next) next_->forceActiveFocus(Qt::TabFocusReason);
    guarded([this] { dispatch_text_validate(); }, "ValueField");
    return to_next;
}

void ValueField::accept() {
    guarded([this] { dispatch_text_validate(); }, "ValueField");
    emit accepted();
}

void ValueField::set_field_focus(bool focused) {
    // A repeated report of the same state stops here, so the hooks and focus_left run once per
    // change.
    if (!set_property(this, focus_, focused, &ValueField::field_focusChanged)) return;
    // The focus hooks run the field's handlers.
    guarded([&] { focused ? focus_gained() : focus_lost(); }, "ValueField");
    if (!focused) emit focus_left();
}

void ValueField::dispatch_text_validate() {
    handle_text_validate();
    emit on_text_validate();
}

void ValueField::focus_lost() { dispatch_text_validate(); }

// ---- BoundedNumericTextField -------------------------------------------------------------

namespace {

std::optional<long long> parse_whole(const QString& text) {
    const std::string s = text.toStdString();
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<double> parse_float(const QString& text) {
    const std::string s = text.toStdString();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also accepts "inf" and "nan", which isfinite() turns away.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A bound as text: a whole-number bound as its digits, any other in the shortest form.
QString bound_text(double b) {
    if (std::isfinite(b) && b == std::trunc(b) && std::abs(b) < 1e15) return QString::number(static_cast<long long>(b));
    return QString::fromStdString(number_text(b));
}

}  // namespace

BoundedValidation validate_bounded_text(const QString& text, double min_value, double max_value, bool whole_numbers) {
    const bool unbounded = min_value == 0 && max_value == 0;
    std::optional<double> value;
    std::optional<long long> whole;
    if (whole_numbers) {
        whole = parse_whole(text);
        if (whole) value = double(*whole);
    } else {
        value = parse_float(text);
    }
    if (!value) {
        // Empty, or no number at all: the lower bound, nothing adjusted.
        if (std::isfinite(min_value)) return {bound_text(min_value), false};
        // With bounds of minus infinity to -5, 0 would be out of range, so the upper bound is used
        // instead.
        if (std::isfinite(max_value) && max_value < 0) return {bound_text(max_value), false};
        return {QStringLiteral("0"), false};
    }
    if (!unbounded) {
        if (*value < min_value) return {bound_text(min_value), true};
        if (*value > max_value) return {bound_text(max_value), true};
    }
    // The integer itself is printed, not its double, which is exact for every whole number only up
    // to 2^53; "007" becomes "7".
    if (whole) return {QString::number(*whole), false};
    return {QString::fromStdString(number_text(*value)), false};
}

BoundedNumericTextField::BoundedNumericTextField(QQuickItem* parent) : ValueField(parent) {}

// Both bounds at once, one signal for the pair.
void BoundedNumericTextField::set_bounds(double min_value, double max_value) {
    min_value_ = min_value;
    max_value_ = max_value;
    emit boundsChanged();
}

void BoundedNumericTextField::set_max_text_length(int length) {
    set_property(this, max_text_length_, length, &BoundedNumericTextField::max_text_lengthChanged);
}

void BoundedNumericTextField::insert_text(const QString& substring, bool from_undo) {
    if (text().size() >= max_text_length_) return;
    QString s = substring;
    if (s.endsWith(QLatin1Char('\t'))) s.chop(1);
    ValueField::insert_text(s, from_undo);
}

void BoundedNumericTextField::handle_text_validate() {
    const bool whole = input_filter() == QLatin1String("int");
    const BoundedValidation v = validate_bounded_text(text(), min_value_, max_value_, whole);
    // The flag is only raised here: Enter may clamp the text, and the validation on focus loss
    // then finds it in range, which must not erase the earlier correction.
    if (v.adjusted) set_adjusted(true);
    set_text(v.text);
    set_cursor_col(int(v.text.size()));
}

void BoundedNumericTextField::focus_gained() { set_adjusted(false); }

void BoundedNumericTextField::focus_lost() {
    // The base call validates first, so a correction made by this very focus loss is reported too.
    ValueField::focus_lost();
    if (adjusted_) emit on_incorrect_value_adjusted();
}

void BoundedNumericTextField::set_adjusted(bool adjusted) {
    set_property(this, adjusted_, adjusted, &BoundedNumericTextField::value_adjustedChanged);
}

}  // namespace velmor::uix
