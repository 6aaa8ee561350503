#pragma once
// A slider with a number field beside it, both showing one value: a label, a BetterMDSlider and
// a BoundedNumericTextField in a row. Moving the slider sets the value (when it moves it to
// another whole number, or decimal, of the filter); leaving the field clamps its text, passes on
// the field's correction notice (on_incorrect_value_adjusted with the corrected number) and
// then sets the value from the text.

#include "uix/input/value_field.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

// x rounded to the given decimals, an exact tie to the even neighbour (2.25 to 2.2).
double round_half_even(double x, int decimals);

class SliderInputControl : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text MEMBER text_ NOTIFY textChanged)
    // "int" (whole numbers, cut towards zero) or "float".
    Q_PROPERTY(QString filter READ filter WRITE set_filter NOTIFY filterChanged)
    Q_PROPERTY(double value READ value WRITE set_value NOTIFY valueChanged)
    Q_PROPERTY(double min_value MEMBER min_value_ NOTIFY boundsChanged)
    Q_PROPERTY(double max_value MEMBER max_value_ NOTIFY boundsChanged)
    Q_PROPERTY(double slider_step MEMBER slider_step_ NOTIFY slider_stepChanged)
    Q_PROPERTY(int max_text_length MEMBER max_text_length_ NOTIFY max_text_lengthChanged)
    Q_PROPERTY(int decimal_places READ decimal_places WRITE set_decimal_places NOTIFY decimal_placesChanged)
    // The width shares of label, slider and field; null: the label as wide as its text, the
    // field 50 dp.
    Q_PROPERTY(QVariantList size_hints_x MEMBER size_hints_x_ NOTIFY size_hints_xChanged)
    Q_PROPERTY(double shown_value READ shown_value NOTIFY shown_valueChanged)
    // Set by the look: the number field.
    Q_PROPERTY(velmor::uix::BoundedNumericTextField* field READ field WRITE set_field NOTIFY fieldChanged)

public:
    explicit SliderInputControl(QQuickItem* parent = nullptr);

    QString filter() const { return filter_; }
    void set_filter(const QString& filter);
    double value() const { return value_; }
    void set_value(double value);
    double min_value() const { return min_value_; }
    double max_value() const { return max_value_; }
    void set_bounds(double min_value, double max_value);
    int decimal_places() const { return decimal_places_; }
    void set_decimal_places(int places);
    double shown_value() const { return shown_; }
    BoundedNumericTextField* field() const { return field_; }
    void set_field(BoundedNumericTextField* field);

    // The filter's conversion of a number.
    double apply_filter(double v) const;
    // The field's text for a number.
    QString number_text_of(double v) const;
    // From the look: the user moved the slider to v.
    Q_INVOKABLE void slider_moved(double v);

signals:
    void on_incorrect_value_adjusted(double value);
    void textChanged();
    void filterChanged();
    void valueChanged();
    void boundsChanged();
    void slider_stepChanged();
    void max_text_lengthChanged();
    void decimal_placesChanged();
    void size_hints_xChanged();
    void shown_valueChanged();
    void fieldChanged();

private:
    void update_shown();
    void configure_field();
    void field_left();
    std::optional<double> field_number() const;

    QString text_;
    QString filter_ = QStringLiteral("int");
    double value_ = 0;
    double min_value_ = 0;
    double max_value_ = 0;
    double slider_step_ = 0;
    int max_text_length_ = 3;
    int decimal_places_ = 1;
    QVariantList size_hints_x_{0.25, 0.55, 0.2};
    double shown_ = 0;
    QPointer<BoundedNumericTextField> field_;
    QList<QMetaObject::Connection> field_connections_;
};

}  // namespace velmor::uix
