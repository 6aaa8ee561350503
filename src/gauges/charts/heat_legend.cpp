#include "gauges/charts/heat_legend.h"

#include "core/text.h"
#include "uix/color/color_gradient.h"

#include <cmath>

namespace velmor::gauges {

HeatLegend::HeatLegend(QQuickItem* parent) : QQuickItem(parent) {}

void HeatLegend::set_min_value(double v) {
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
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<long long>(v));
    return QString::fromStdString(number_text(v));
}

QColor HeatLegend::strip_color(double fraction) {
    static const uix::HeatColorGradient gradient;
    const Rgba c = gradient.get_color_value(fraction);
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), 1.0f);
}

}  // namespace velmor::gauges
