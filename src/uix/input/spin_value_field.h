#pragma once
// A number between a minus and a plus button, stepped by step_value within min_value..max_value
// (both 0: no bounds), stored as a whole number for the "int" filter; a tap on the number opens
// the number editor ("Edit Value") and OK takes its value.

#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <limits>

namespace velmor::uix {

class SpinValueField : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE set_value NOTIFY valueChanged)
    Q_PROPERTY(double step_value MEMBER step_value_ NOTIFY step_valueChanged)
    Q_PROPERTY(double min_value READ min_value WRITE set_min_value NOTIFY boundsChanged)
    Q_PROPERTY(double max_value READ max_value WRITE set_max_value NOTIFY boundsChanged)
    Q_PROPERTY(double precision READ precision WRITE set_precision NOTIFY precisionChanged)
    // "int" or "float".
    Q_PROPERTY(QString input_filter MEMBER input_filter_ NOTIFY input_filterChanged)
    // "%.<decimals>f": fixed-point with that many decimals.
    Q_PROPERTY(QString value_format READ value_format WRITE set_value_format NOTIFY value_formatChanged)
    Q_PROPERTY(QString display_text READ display_text NOTIFY display_textChanged)
    Q_PROPERTY(bool minus_enabled READ minus_enabled NOTIFY enabledStateChanged)
    Q_PROPERTY(bool plus_enabled READ plus_enabled NOTIFY enabledStateChanged)

public:
    explicit SpinValueField(QQuickItem* parent = nullptr);

    double value() const { return value_; }
    void set_value(double value);
    double step_value() const { return step_value_; }
    void set_step_value(double step) { setProperty("step_value", step); }
    double min_value() const { return min_; }
    void set_min_value(double v);
    double max_value() const { return max_; }
    void set_max_value(double v);
    double precision() const { return precision_; }
    void set_precision(double precision);
    QString input_filter() const { return input_filter_; }
    void set_input_filter(const QString& filter) { setProperty("input_filter", filter); }
    QString value_format() const { return value_format_; }
    void set_value_format(const QString& format);
    QString display_text() const;
    bool unbounded() const { return min_ == 0 && max_ == 0; }
    bool minus_enabled() const { return unbounded() || value_ > min_; }
    bool plus_enabled() const { return unbounded() || value_ < max_; }

    Q_INVOKABLE void step(double delta);
    Q_INVOKABLE void step_down() { step(-step_value_); }
    Q_INVOKABLE void step_up() { step(step_value_); }
    // Opens the number editor on the field's window; the dialog, or nullptr without a window.
    Q_INVOKABLE velmor::uix::ResponsiveDialog* open_editor();

signals:
    void valueChanged();
    void step_valueChanged();
    void boundsChanged();
    void precisionChanged();
    void input_filterChanged();
    void value_formatChanged();
    void display_textChanged();
    void enabledStateChanged();

private:
    double value_ = 0;
    double step_value_ = 1;
    double min_ = -std::numeric_limits<double>::infinity();
    double max_ = std::numeric_limits<double>::infinity();
    double precision_ = 0;
    QString input_filter_ = QStringLiteral("int");
    QString value_format_ = QStringLiteral("%.0f");
};

// The text of value in a "%.<decimals>f" format; any other format gives the shortest text.
QString format_fixed_point(const QString& format, double value);

}  // namespace velmor::uix
