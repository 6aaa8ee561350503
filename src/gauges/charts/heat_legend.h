#pragma once
// The heat legend: a vertical colour scale of the heat colours (blue at the bottom, red at the
// top) with the maximum at the top, a title in the middle and the minimum at the bottom. The
// chart, thermal and map gauges place it at their right; its look is HeatLegend.qml.

#include "core/color.h"

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace velmor::gauges {

class HeatLegend : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double min_value READ min_value WRITE set_min_value NOTIFY changed)
    Q_PROPERTY(double max_value READ max_value WRITE set_max_value NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY changed)
    // While true the strip is not redrawn (its users also hide it by its opacity).
    Q_PROPERTY(bool disabled MEMBER disabled_ NOTIFY changed)
    Q_PROPERTY(QString min_text READ min_text NOTIFY changed)
    Q_PROPERTY(QString max_text READ max_text NOTIFY changed)

public:
    explicit HeatLegend(QQuickItem* parent = nullptr);

    double min_value() const { return min_value_; }
    void set_min_value(double v);
    double max_value() const { return max_value_; }
    void set_max_value(double v);
    QString min_text() const { return number_label(min_value_); }
    QString max_text() const { return number_label(max_value_); }
    void set_title(const QString& t);

    // A whole number without decimals (12.0 shows as 12), anything else in its shortest form.
    static QString number_label(double v);
    // The heat colour of a fraction of the strip from its bottom (0 blue, 1 red), alpha 1.
    Q_INVOKABLE static QColor strip_color(double fraction);

    // Where value lies from min (0) to max (1), limited to 0..1; a reversed range (min above
    // max) runs the same way, from min to max. 0 when it cannot be computed: an equal minimum
    // and maximum, a missing (NaN) value or a range that is not finite.
    static double fraction(double value, double min, double max);
    // The heat colour of value on min..max, and as bytes (each component times 255, truncated).
    static Rgba color_of(double value, double min, double max, double alpha = 1.0);
    static std::array<int, 3> bytes_of(double value, double min, double max);
    // The same on the legend's own range.
    Rgba color_of(double value) const { return color_of(value, min_value_, max_value_); }

signals:
    void changed();

private:
    double min_value_ = 0;
    double max_value_ = 0;
    QString title_;
    bool disabled_ = false;
};

}  // namespace velmor::gauges
