/*
 * Keeps one number in step between a slider and a text field. value_ holds the number as set,
 * shown_ the truncated or rounded form that is written into the field. User input arrives through
 * slider_moved and field_left, both ending in set_value, and update_shown carries the result back
 * to the field. configure_field hands the limits and input rules to the field; value_ itself is
 * not clamped here.
 */
#include "uix/selectors/slider_input_control.h"

#include "core/text.h"
#include "core/threading.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmor::uix {

// Writes x out with the wanted decimals and reads it back, so the stored binary value decides:
// 0.15 lies just below the tie and gives 0.1 at one decimal. Negative decimals count as 0.
double round_half_even(double x, int decimals) {
    if (!std::isfinite(x)) return x;
    // The exact decimal expansion decides, as the C library's fixed-point writer does.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, std::max(0, decimals));
    // More digits than the buffer holds give x back unrounded.
    if (r.ec != std::errc()) return x;
    double out = x;
    std::from_chars(buf, r.ptr, out);
    return out;
}

SliderInputControl::SliderInputControl(QQuickItem* parent) : QQuickItem(parent) {
    connect(this, &SliderInputControl::boundsChanged, this, [this] { configure_field(); });
    connect(this, &SliderInputControl::max_text_lengthChanged, this, [this] { configure_field(); });
}

// Side effects below: the shown value and the field follow.
void SliderInputControl::set_filter(const QString& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    configure_field();
    update_shown();
    emit filterChanged();
}

void SliderInputControl::set_value(double value) {
    if (value == value_) return;
    value_ = value;
    update_shown();
    emit valueChanged();
}

void SliderInputControl::set_bounds(double min_value, double max_value) {
    min_value_ = min_value;
    max_value_ = max_value;
    emit boundsChanged();
}

void SliderInputControl::set_decimal_places(int places) {
    if (places == decimal_places_) return;
    decimal_places_ = places;
    update_shown();
    emit decimal_placesChanged();
}

void SliderInputControl::set_field(BoundedNumericTextField* field) {
    if (field_ == field) return;
    for (const auto& c : field_connections_) disconnect(c);
    field_connections_.clear();
    field_ = field;
    if (field_) {
        field_connections_ << connect(field_, &BoundedNumericTextField::on_incorrect_value_adjusted, this, [this] {
            if (const std::optional<double> v = field_number()) emit on_incorrect_value_adjusted(apply_filter(*v));
        });
        // The typed value is taken when the field is left and on Enter, which keeps the focus.
        for (auto signal : {&ValueField::focus_left, &ValueField::accepted})
            field_connections_ << connect(field_, signal, this, [this] {
                guarded([this] { field_left(); }, "SliderInputControl");
            });
        configure_field();
        field_->set_text(number_text_of(shown_));
    }
    emit fieldChanged();
}

double SliderInputControl::apply_filter(double v) const {
    return filter_ == QLatin1String("int") ? std::trunc(v) : v;
}

QString SliderInputControl::number_text_of(double v) const {
    // The cast needs a value within long long, so number_text writes magnitudes from 1e15 up, and
    // NaN.
    if (filter_ == QLatin1String("int") && std::abs(v) < 1e15) return QString::number(static_cast<long long>(v));
    return QString::fromStdString(number_text(v));
}

void SliderInputControl::slider_moved(double v) {
    // Under "int", with a value of 3, a move to 3.9 truncates to 3 and sets nothing; 4.1 sets 4.
    if (apply_filter(v) != apply_filter(value_)) set_value(apply_filter(v));
}

void SliderInputControl::update_shown() {
    const double shown = filter_ == QLatin1String("int") ? apply_filter(value_) : round_half_even(value_, decimal_places_);
    // Written even when shown_ stays the same: with one decimal and 2.3 shown, a typed 2.26
    // becomes the value and the field must go back to 2.3.
    if (field_) field_->set_text(number_text_of(shown));
    if (shown == shown_) return;
    shown_ = shown;
    emit shown_valueChanged();
}

void SliderInputControl::configure_field() {
    if (!field_) return;
    field_->set_input_filter(filter_ == QLatin1String("int") ? QStringLiteral("int") : QStringLiteral("float"));
    field_->set_bounds(min_value_, max_value_);
    field_->set_max_text_length(max_text_length_);
}

std::optional<double> SliderInputControl::field_number() const {
    if (!field_) return std::nullopt;
    const QString t = field_->text().trimmed();
    // An empty text or a lone minus is unfinished typing; field_left then keeps the old value.
    if (t.isEmpty() || t == QLatin1String("-")) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

void SliderInputControl::field_left() {
    if (const std::optional<double> v = field_number()) set_value(apply_filter(*v));
}

}  // namespace velmor::uix
