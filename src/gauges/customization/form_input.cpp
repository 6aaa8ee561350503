/*
 * Turns typed text into numbers and colours and back, and opens the colour picker dialog. The
 * parsers return an empty optional for text they cannot take, and the caller then shows one of the
 * messages built at the end. Colours pass between Rgba, with components from 0 to 1, and QColor
 * through the two converters.
 */
#include "gauges/customization/form_input.h"

#include "core/log.h"
#include "uix/host/window_host.h"
#include "uix/picker/color_picker_view.h"
#include "uix/popup/dialogs.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velmor::gauges {

std::optional<double> parse_number_text(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double value = 0;
    // from_chars ignores the locale and stops at the first character it cannot use: "1,5" reads 1
    // and stops at the comma, so end != last refuses it. A lone "+" leaves nothing to read and
    // gives an error.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    // from_chars reads "inf" and "nan" as numbers; isfinite sorted those out.
    return value;
}

std::optional<Rgba> parse_color_text(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Hex is read here because Qt takes eight digits as #AARRGGBB, while these fields put alpha
    // last: #FF800080 gives rgb FF8000 and alpha 80, that is 128/255.
    if (t.startsWith(QLatin1Char('#'))) {
        const QString hex = t.mid(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        bool ok = false;
        const uint v = hex.toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        const uint rgb = hex.size() == 8 ? v >> 8 : v;
        const uint a = hex.size() == 8 ? (v & 0xff) : 0xff;
        return Rgba{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a / 255.0};
    }
    const QColor c = QColor::fromString(t);
    if (!c.isValid()) return std::nullopt;
    return from_qcolor(c);
}

QString number_field_text(double value, int precision) {
    return QString::number(value, 'f', std::clamp(precision, 0, 6));
}

// Each component is clamped and rounded to a byte: 0.5 gives 127.5, hence 128, written 80. Alpha
// is tested after rounding, so 0.999 counts as opaque and is left out.
QString color_field_text(const Rgba& color) {
    const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    QString s = QStringLiteral("#%1%2%3")
                    .arg(byte(color[0]), 2, 16, QLatin1Char('0'))
                    .arg(byte(color[1]), 2, 16, QLatin1Char('0'))
                    .arg(byte(color[2]), 2, 16, QLatin1Char('0'));
    if (byte(color[3]) != 255) s += QStringLiteral("%1").arg(byte(color[3]), 2, 16, QLatin1Char('0'));
    return s.toUpper();
}

QColor to_qcolor(const Rgba& color) {
    return QColor::fromRgbF(float(color[0]), float(color[1]), float(color[2]), float(color[3]));
}

Rgba from_qcolor(const QColor& color) {
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

// Returns without calling on_pick when there is no window or no picker. Otherwise on_pick moves
// into the dialog's callback, so it may run after this function has returned.
void open_color_dialog(QQuickItem* from, const QColor& current, const QString& ok_label,
                       std::function<void(const QColor&)> on_pick) {
    QQuickWindow* w = from ? from->window() : nullptr;
    if (!w) {
        log_warning("open_color_dialog: no window to open the colour picker in");
        return;
    }
    auto* picker = qobject_cast<uix::ColorPickerView*>(uix::create_in_window(w, QStringLiteral("ColorPickerView")));
    if (!picker) return;
    picker->set_color_selected(current);
    // The picker may be destroyed before the callback runs; the guarded pointer then reads as null
    // and no colour is reported.
    QPointer<uix::ColorPickerView> edited(picker);
    uix::EditorOptions options;
    options.size = {600, 400};
    options.ok_label = ok_label;
    auto* dialog = uix::editor_popup(
        QStringLiteral("Select Color"), picker,
        [edited, on_pick = std::move(on_pick)](uix::ResponsiveDialog* d, bool ok) {
            if (ok && edited && on_pick) on_pick(edited->color_selected());
            if (d) d->dismiss();
        },
        options, w);
    if (dialog) dialog->set_auto_delete(true);
}

QString not_a_number_message(const QString& text) {
    return QStringLiteral("\"%1\" is not a number").arg(text.trimmed());
}

QString not_a_color_message(const QString& text) {
    return QStringLiteral("\"%1\" is not a colour: use #RRGGBB, #RRGGBBAA or a colour name").arg(text.trimmed());
}

}  // namespace velmor::gauges
