/*
 * Holds a number that buttons step and a dialog edits, and keeps the shown text and the button
 * states in line with it. Steps are clamped and, for the "int" filter, truncated before they reach
 * set_value(), which stores what it is given. The precision drives the display format, and the
 * constructor's connections pass value, bound and format changes on to the properties derived from
 * them.
 */
#include "uix/input/spin_value_field.h"

#include "core/property.h"
#include "core/text.h"
#include "core/threading.h"
#include "uix/popup/dialogs.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace velmor::uix {

QString format_fixed_point(const QString& format, double value) {
    static const QRegularExpression fixed(QStringLiteral("^%\\.([0-9]{1,2})f$"));
    const QRegularExpressionMatch m = fixed.match(format);
    if (m.hasMatch()) return QString::number(value, 'f', m.captured(1).toInt());
    return QString::fromStdString(number_text(value));
}

SpinValueField::SpinValueField(QQuickItem* parent) : QQuickItem(parent) {
    connect(this, &SpinValueField::valueChanged, this, &SpinValueField::enabledStateChanged);
    connect(this, &SpinValueField::boundsChanged, this, &SpinValueField::enabledStateChanged);
    connect(this, &SpinValueField::valueChanged, this, &SpinValueField::display_textChanged);
    connect(this, &SpinValueField::value_formatChanged, this, &SpinValueField::display_textChanged);
}

void SpinValueField::set_value(double value) { set_property(this, value_, value, &SpinValueField::valueChanged); }

void SpinValueField::set_min_value(double v) { set_property(this, min_, v, &SpinValueField::boundsChanged); }

void SpinValueField::set_max_value(double v) { set_property(this, max_, v, &SpinValueField::boundsChanged); }

// Side effect: the display format follows the precision.
void SpinValueField::set_precision(double precision) {
    if (precision == precision_) return;
    precision_ = precision;
    // A precision of 2.7 truncates to 2 and gives "%.2f"; the 0 to 15 range fits the one or two
    // digits format_fixed_point() accepts.
    const int decimals = std::clamp(int(std::trunc(precision)), 0, 15);
    set_value_format(QStringLiteral("%.%1f").arg(decimals));
    emit precisionChanged();
}

void SpinValueField::set_value_format(const QString& format) {
    set_property(this, value_format_, format, &SpinValueField::value_formatChanged);
}

QString SpinValueField::display_text() const { return format_fixed_point(value_format_, value_); }

void SpinValueField::step(double delta) {
    double v = value_ + delta;
    // std::clamp needs its low end no higher than its high end, so crossed bounds such as 10 and 5
    // collapse to 5. With a maximum of 10, stepping 9 by 5 gives 10.
    if (!unbounded()) v = std::clamp(v, std::min(min_, max_), max_);
    if (input_filter_ == QLatin1String("int")) v = std::trunc(v);
    set_value(v);
}

ResponsiveDialog* SpinValueField::open_editor() {
    ResponsiveDialog* made = nullptr;
    guarded([&] {
        if (!window()) return;
        NumberEditorOptions options;
        options.title = QStringLiteral("Edit Value");
        options.value = value_;
        // An infinite bound means no limit on that side, so it is left out of the options.
        if (std::isfinite(min_)) options.min_value = min_;
        if (std::isfinite(max_)) options.max_value = max_;
        options.precision = std::clamp(int(std::trunc(precision_)), 0, 15);
        options.input_filter = input_filter_;
        // The dialog may outlive the field; the QPointer then turns null and the callback skips
        // the value.
        QPointer<SpinValueField> self(this);
        made = number_editor_popup(options, [self](ResponsiveDialog* dialog, bool ok) {
            if (ok && self) {
                if (NumberEditorPopup* editor = number_editor_of(dialog)) self->set_value(editor->value());
            }
            if (dialog) dialog->dismiss();
        }, window());
    }, "SpinValueField");
    return made;
}

}  // namespace velmor::uix
