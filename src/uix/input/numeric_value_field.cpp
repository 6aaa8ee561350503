/*
 * Cleans typed or pasted text down to the characters a number can use, and pulls a finished number
 * back inside its bounds. Insertions are filtered here first and then passed to
 * ValueField::insert_text(), whose own filter still applies. Validation reads the text through the
 * virtual read_number(), so the clamping is shared while the decimal field supplies its own
 * parser. Changing the bounds does not touch the text; they take effect at the next validation.
 */
#include "uix/input/numeric_value_field.h"

#include "core/text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmor::uix {

namespace {

QString digits_of(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') kept.append(c);
    }
    return kept;
}

std::optional<double> optional_number(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A whole bound prints without a decimal point, so 5.0 becomes "5"; the 1e15 limit also keeps the
// cast to long long in range.
QString numeric_bound_text(double b) {
    if (b == std::trunc(b) && std::abs(b) < 1e15) return QString::number(static_cast<long long>(b));
    return QString::fromStdString(number_text(b));
}

}  // namespace

void NumericValueField::set_bounds(std::optional<double> min_value, std::optional<double> max_value) {
    min_ = min_value;
    max_ = max_value;
    emit boundsChanged();
}

void NumericValueField::set_min_value_variant(const QVariant& v) { set_bounds(optional_number(v), max_); }

void NumericValueField::set_max_value_variant(const QVariant& v) { set_bounds(min_, optional_number(v)); }

std::optional<double> NumericValueField::read_number(const QString& text) const {
    const std::string s = text.trimmed().toStdString();
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be consumed: "12.5" stops at the point and gives none, as does a value
    // too large for long long.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return double(v);
}

void NumericValueField::validate_minmax() {
    const std::optional<double> value = read_number(text());
    if (!value) return;
    QString corrected;
    if (min_ && *value < *min_) corrected = numeric_bound_text(*min_);
    else if (max_ && *value > *max_) corrected = numeric_bound_text(*max_);
    if (corrected.isEmpty()) return;
    // The text goes first because set_cursor_col() clamps to the current text: with a maximum of
    // 10, "250" becomes "10" and the cursor lands at 2.
    set_text(corrected);
    set_cursor_col(int(corrected.size()));
}

void IntegerValueField::insert_text(const QString& substring, bool from_undo) {
    if (substring.contains(QLatin1Char('-')) && !text().contains(QLatin1Char('-'))) {
        ValueField::insert_text(substring, from_undo);
        return;
    }
    ValueField::insert_text(digits_of(substring), from_undo);
}

void FloatValueField::insert_text(const QString& substring, bool from_undo) {
    if (substring.contains(QLatin1Char('-')) && !text().contains(QLatin1Char('-')) && cursor_col() == 0) {
        ValueField::insert_text(substring, from_undo);
        return;
    }
    if (text().contains(QLatin1Char('.'))) {
        ValueField::insert_text(digits_of(substring), from_undo);
        return;
    }
    const qsizetype point = substring.indexOf(QLatin1Char('.'));
    if (point < 0) {
        ValueField::insert_text(digits_of(substring), from_undo);
        return;
    }
    // Later points are dropped with the other non-digits, so "1.2.3" goes in as "1.23".
    ValueField::insert_text(digits_of(substring.left(point)) + QLatin1Char('.') + digits_of(substring.mid(point + 1)),
                            from_undo);
}

std::optional<double> FloatValueField::read_number(const QString& text) const {
    const std::string s = text.trimmed().toStdString();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan"; neither counts as a number here.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace velmor::uix
