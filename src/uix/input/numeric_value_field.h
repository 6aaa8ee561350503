#pragma once
// The number fields: NumericValueField keeps its text within min_value..max_value (none: that
// side unbounded) when it validates; IntegerValueField and FloatValueField filter what is
// typed or pasted into them.
//
// The bounds apply to the kind of number the field holds: a whole number in NumericValueField
// and IntegerValueField, a decimal one in FloatValueField; a text that is not such a number is
// left as typed.

#include "uix/input/value_field.h"

#include <QVariant>
#include <optional>

namespace velmor::uix {

class NumericValueField : public velmor::uix::ValueField {
    Q_OBJECT
    QML_ELEMENT
    // Numbers, or null for none.
    Q_PROPERTY(QVariant min_value READ min_value_variant WRITE set_min_value_variant NOTIFY boundsChanged)
    Q_PROPERTY(QVariant max_value READ max_value_variant WRITE set_max_value_variant NOTIFY boundsChanged)

public:
    explicit NumericValueField(QQuickItem* parent = nullptr) : ValueField(parent) {}

    std::optional<double> min_value() const { return min_; }
    std::optional<double> max_value() const { return max_; }
    void set_bounds(std::optional<double> min_value, std::optional<double> max_value);

    // Clamps the text into the bounds; run on every on_text_validate.
    void validate_minmax();

signals:
    void boundsChanged();

protected:
    void handle_text_validate() override { validate_minmax(); }
    // The number the text stands for, or none.
    virtual std::optional<double> read_number(const QString& text) const;

private:
    QVariant min_value_variant() const { return min_ ? QVariant(*min_) : QVariant(); }
    QVariant max_value_variant() const { return max_ ? QVariant(*max_) : QVariant(); }
    void set_min_value_variant(const QVariant& v);
    void set_max_value_variant(const QVariant& v);

    std::optional<double> min_;
    std::optional<double> max_;
};

class IntegerValueField : public velmor::uix::NumericValueField {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit IntegerValueField(QQuickItem* parent = nullptr) : NumericValueField(parent) {}

    // Text with a minus sign goes in as it is while the field holds none; otherwise only its
    // digits go in.
    void insert_text(const QString& substring, bool from_undo = false) override;
};

class FloatValueField : public velmor::uix::NumericValueField {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit FloatValueField(QQuickItem* parent = nullptr) : NumericValueField(parent) {}

    // Text with a minus sign goes in as it is while the field holds none and the cursor is in
    // the first column; otherwise its digits and, while the field holds no point, its first
    // point.
    void insert_text(const QString& substring, bool from_undo = false) override;

protected:
    std::optional<double> read_number(const QString& text) const override;
};

}  // namespace velmor::uix
