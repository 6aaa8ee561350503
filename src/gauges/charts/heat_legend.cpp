/*
 * Turns values into heat colours and holds the range and title that a legend shows. Both value
 * colour functions go through fraction, so float and byte colours agree on where a value lies.
 */
#include "gauges/charts/heat_legend.h"

#include "core/text.h"
#include "uix/color/color_gradient.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

HeatLegend::HeatLegend(QQuickItem* parent) : QQuickItem(parent) {}

void HeatLegend::set_min_value(double v) {
    // An unchanged value emits nothing, which spares bindings a needless update.
    if (v == min_value_) return;
    min_value_ = v;
    emit changed();
}

void HeatLegend::set_max_value(double v) {
    if (v == max_value_) return;
    max_value_ = v;
    emit changed();
}

void HeatLegend::set_title(const QString& t) {
    if (t == title_) return;
    title_ = t;
    emit changed();
}

QString HeatLegend::number_label(double v) {
    // The bound keeps the cast well within a long long; infinities and NaN go to number_text.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<long long>(v));
    return QString::fromStdString(number_text(v));
}

QColor HeatLegend::strip_color(double fraction) {
    static const uix::HeatColorGradient gradient;
    const Rgba c = gradient.get_color_value(fraction);
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), 1.0f);
}

double HeatLegend::fraction(double value, double min, double max) {
    const double span = max - min;
    if (!std::isfinite(span) || span == 0 || std::isnan(value)) return 0.0;
    // A reversed range works through the signs: 25 on 100..0 is -75 / -100 = 0.75.
    const double f = (value - min) / span;
    if (std::isnan(f)) return 0.0;
    return std::clamp(f, 0.0, 1.0);
}

Rgba HeatLegend::color_of(double value, double min, double max, double alpha) {
    // Built per call because alpha varies; bytes_of can share one.
    const uix::HeatColorGradient gradient(alpha);
    return gradient.get_color_value(fraction(value, min, max));
}

std::array<int, 3> HeatLegend::bytes_of(double value, double min, double max) {
    static const uix::HeatColorGradient gradient;
    return gradient.get_color_value_rgb(fraction(value, min, max));
}

}  // namespace velmor::gauges
