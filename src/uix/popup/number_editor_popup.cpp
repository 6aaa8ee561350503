/*
 * Edits a number through a text field, keeping text, value, validity and label in step. A value
 * set from outside is formatted into the field by show_value(); each text change, typed or set,
 * goes through update_value(), which parses it, checks the bounds, colours the field and stores
 * the value if it is valid. update_value() never writes the text back, so the two directions do
 * not chase each other. Setters that affect the field work without one, and set_field() applies
 * the stored settings once it arrives.
 */
#include "uix/popup/number_editor_popup.h"

#include "core/color_scheme.h"
#include "core/property.h"
#include "core/viewutils.h"
#include "uix/color/qt_color.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace velmor::uix {

namespace {


// The whole text must be a finite number: "", "-", "1a" and "inf" give nullopt, while "5." and
// ".5" are accepted. from_chars ignores the locale, so the decimal separator is a point
// everywhere.
std::optional<double> number_of(const QString& text) {
    const std::string s = text.toStdString();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> bound_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // NaN has to be dropped: comparisons with it are false, so as a bound it would make every
    // number invalid. An infinity is kept and simply does not limit.
    if (!ok || std::isnan(d)) return std::nullopt;
    return d;
}

}  // namespace

// Judges an insertion by the text it would produce and by where the cursor stands. With precision
// 2, typing 7 at the end of "1.25" is refused since two decimals exist, but typed before the point
// it gives "17.25" and is accepted.
DecimalFilterResult decimal_filter(const QString& text, int cursor, const QString& inserted, int precision,
                                   int text_value_precision) {
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]*(\\.[0-9]*)?$"));
    cursor = std::clamp(cursor, 0, int(text.size()));
    const QString candidate = text.left(cursor) + inserted + text.mid(cursor);
    if (!pattern.match(candidate).hasMatch()) return {false, text_value_precision};
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const int before = point < 0 ? int(text.size()) : int(point);
    const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
    const bool in_decimals = cursor > before;
    if (decimals >= precision && in_decimals) return {false, text_value_precision};
    // The new count of shown decimals: a digit typed after "1.2" raises it from 1 to 2, while one
    // typed before the point leaves it at 1.
    return {true, std::min(decimals + (in_decimals ? 1 : 0), precision)};
}

NumberCheck check_number_text(const QString& text, std::optional<double> min_value, std::optional<double> max_value) {
    NumberCheck check;
    // Unreadable or empty text counts as 0, so it is valid when 0 lies within the bounds and
    // invalid for a range such as 1 to 10.
    check.number = number_of(text).value_or(0.0);
    // Both bounds given as 0 mean no limits at all; a single 0, such as a minimum without a
    // maximum, is a real bound.
    const bool unbounded = min_value && max_value && *min_value == 0 && *max_value == 0;
    check.valid = unbounded || ((!min_value || check.number >= *min_value) && (!max_value || check.number <= *max_value));
    return check;
}

double editor_value(double number, bool whole_numbers, int precision) {
    if (whole_numbers) return std::trunc(number);
    // Rounded on the exact binary value, as printf rounds.
    char buf[64];
    // With precision 2, 2.675 becomes 2.67, because the nearest double lies slightly below 2.675.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(precision, 0, 17), number);
    double v = number;
    std::from_chars(buf, buf + std::char_traits<char>::length(buf), v);
    return v;
}

QString range_markup(std::optional<double> min_value, std::optional<double> max_value) {
    const double lo = min_value.value_or(-std::numeric_limits<double>::infinity());
    const double hi = max_value.value_or(std::numeric_limits<double>::infinity());
    return QStringLiteral("Valid range is  [b]%1[/b]  to  [b]%2[/b]")
        .arg(QString::fromStdString(autoformat_number(lo)), QString::fromStdString(autoformat_number(hi)));
}

// As a focus scope the popup remembers which child has the focus and passes it on when it becomes
// active itself.
NumberEditorPopup::NumberEditorPopup(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemIsFocusScope); }

// Every assignment signals, and the label follows the message.
void NumberEditorPopup::set_message(const DialogText& msg) {
    msg_ = msg;
    emit msgChanged();
    emit labelChanged();
}

void NumberEditorPopup::set_input_filter(const QString& filter) {
    if (!set_property(this, input_filter_, filter, &NumberEditorPopup::input_filterChanged)) return;
    // The field gets its new filter before the value is shown again in the matching format.
    configure_field();
    show_value();
}

// Every assignment signals and shows the value in the field.
void NumberEditorPopup::set_value(double value) {
    value_ = value;
    emit valueChanged();
    // May signal a second time: for whole numbers 2.75 is shown as "2", read back, and value_
    // becomes 2 if the bounds allow it.
    show_value();
}

// Every assignment signals and configures the field.
void NumberEditorPopup::set_bounds(std::optional<double> min_value, std::optional<double> max_value) {
    min_ = min_value;
    max_ = max_value;
    emit boundsChanged();
    configure_field();
    update_value();
}

// Each setter passes the other bound on unchanged, so both go through set_bounds() and its checks.
void NumberEditorPopup::set_min_value_variant(const QVariant& v) { set_bounds(bound_of(v), max_); }
void NumberEditorPopup::set_max_value_variant(const QVariant& v) { set_bounds(min_, bound_of(v)); }

// Side effect: clamps at 0 and reconfigures the field.
void NumberEditorPopup::set_precision(int precision) {
    precision = std::max(0, precision);
    if (precision == precision_) return;
    precision_ = precision;
    emit precisionChanged();
    // Shows the full number of decimals again, whatever typing had left: at precision 3, 1.5
    // appears as "1.500" unless whole numbers are edited.
    set_text_value_precision(precision);
    show_value();
}

void NumberEditorPopup::set_text_value_precision(int p) {
    set_property(this, text_value_precision_, p, &NumberEditorPopup::text_value_precisionChanged);
}

QString NumberEditorPopup::label_text() const {
    // The range replaces the message while the text is invalid. It is always rich text, so
    // label_rich() has to switch on the same valid_.
    return valid_ ? msg_.display_text() : markup_to_rich_text(range_markup(min_, max_));
}

bool NumberEditorPopup::label_rich() const { return valid_ ? msg_.rich() : true; }

// Side effect: follows the new field's text.
void NumberEditorPopup::set_field(BoundedNumericTextField* field) {
    if (field == field_) return;
    // The old field must stop reporting, or its edits would still trigger update_value() here.
    if (text_connection_) disconnect(text_connection_);
    field_ = field;
    if (field_) {
        text_connection_ = connect(field_, &ValueField::textChanged, this, &NumberEditorPopup::update_value);
        configure_field();
        show_value();
    }
    emit fieldChanged();
}

void NumberEditorPopup::configure_field() {
    if (!field_) return;
    field_->set_max_text_length(kMaxTextLength);
    const double inf = std::numeric_limits<double>::infinity();
    field_->set_bounds(min_.value_or(-inf), max_.value_or(inf));
    if (whole_numbers()) {
        field_->set_input_filter(QStringLiteral("int"));
    } else {
        QPointer<BoundedNumericTextField> f = field_;
        // The filter lives in the field, so it holds the field by QPointer. It reads precision_
        // each time it runs, which is why set_precision() need not install it again.
        field_->set_input_filter_function([this, f](const QString& substring, bool) -> std::optional<QString> {
            if (!f) return std::nullopt;
            const DecimalFilterResult r =
                decimal_filter(f->text(), f->cursor_col(), substring, precision_, text_value_precision_);
            if (!r.accept) return std::nullopt;
            set_text_value_precision(r.text_value_precision);
            return substring;
        });
    }
}

void NumberEditorPopup::show_value() {
    if (!field_) return;
    const int decimals = whole_numbers() ? 0 : text_value_precision_;
    // Fixed notation avoids exponents, which decimal_filter() would refuse on the next edit.
    // Truncating first matters because formatting with 0 decimals rounds: 2.7 would show as "3".
    const QString text = QString::number(whole_numbers() ? std::trunc(value_) : value_, 'f', decimals);
    field_->set_text(text);
    field_->set_cursor_col(int(text.size()));
    // Called directly as well, so that colour and validity are refreshed even if the text did not
    // change.
    update_value();
}

void NumberEditorPopup::update_value() {
    const QString text = field_ ? field_->text() : QString();
    const NumberCheck check = check_number_text(text, min_, max_);
    if (field_) {
        field_->set_background_color(to_qcolor(check.valid ? ColorScheme::get_normal_background()
                                                            : ColorScheme::get_error_background()));
    }
    // valid_ is updated before labelChanged goes out, since the label is chosen by it.
    if (check.valid != valid_) {
        valid_ = check.valid;
        emit validChanged();
    }
    // Sent even when validity stays the same, because changed bounds alter the range text and
    // set_bounds() relies on this signal.
    emit labelChanged();
    // Invalid text leaves value_ alone: with bounds 1 to 10 and value 5, typing "50" shows the
    // error colour and value_ stays 5.
    if (check.valid) {
        const double v = editor_value(check.number, whole_numbers(), precision_);
        // 0.0 and -0.0 compare equal, so the sign is compared too and typing "-0" still counts as
        // a change.
        if (v != value_ || std::signbit(v) != std::signbit(value_)) {
            value_ = v;
            emit valueChanged();
        }
    }
}

}  // namespace velmor::uix
