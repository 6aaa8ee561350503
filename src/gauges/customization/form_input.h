#pragma once
// What the editor forms read from their text fields and show in them: numbers and colours as
// text, with the messages a field shows when what was typed cannot be taken. Pure.

#include "core/color.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QQuickItem;

namespace velmor::gauges {

// A finite decimal number (sign, digits, fraction, exponent; blanks around it allowed); none
// for anything else ("", "abc", "1,5", "inf", "nan").
std::optional<double> parse_number_text(const QString& text);
// "#RRGGBB", "#RRGGBBAA" or a colour name Qt knows ("red"); none for anything else.
std::optional<Rgba> parse_color_text(const QString& text);

// The number with that many decimals (0 to 6).
QString number_field_text(double value, int precision);
// #RRGGBB, or #RRGGBBAA when the colour is not opaque.
QString color_field_text(const Rgba& color);
QColor to_qcolor(const Rgba& color);
Rgba from_qcolor(const QColor& color);

// The "Select Color" dialog over from's window: the colour picker preset to current, CANCEL and
// ok_label; on ok_label on_pick gets the picked colour.
void open_color_dialog(QQuickItem* from, const QColor& current, const QString& ok_label,
                       std::function<void(const QColor&)> on_pick);

// The messages of the forms.
QString not_a_number_message(const QString& text);
QString not_a_color_message(const QString& text);

}  // namespace velmor::gauges
