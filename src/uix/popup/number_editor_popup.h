#pragma once
// The content of the number editor dialog: a message over a bounded numeric field, checking
// the number on every change (error background and the valid range when it is out of range).

#include "uix/input/value_field.h"
#include "uix/text/markup.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::uix {

// The decimal filter: whether inserted may go into text at cursor with at most precision
// decimals, and the text_value_precision it leaves.
struct DecimalFilterResult {
    bool accept = false;
    int text_value_precision = 0;
};
DecimalFilterResult decimal_filter(const QString& text, int cursor, const QString& inserted, int precision,
                                   int text_value_precision);

// The number a text stands for (0 when empty or no number) and whether it lies in the bounds
// (none: that side unbounded; both 0: no bounds at all).
struct NumberCheck {
    double number = 0;
    bool valid = true;
};
NumberCheck check_number_text(const QString& text, std::optional<double> min_value, std::optional<double> max_value);

// The value a valid number gives: cut to a whole number for whole numbers, else rounded to
// precision decimals.
double editor_value(double number, bool whole_numbers, int precision);

// "Valid range is  [b]<min>[/b]  to  [b]<max>[/b]" (no bound: "-∞" and "+∞").
QString range_markup(std::optional<double> min_value, std::optional<double> max_value);

class NumberEditorPopup : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString msg READ msg WRITE set_msg NOTIFY msgChanged)
    Q_PROPERTY(QString input_filter READ input_filter WRITE set_input_filter NOTIFY input_filterChanged)
    Q_PROPERTY(double value READ value WRITE set_value NOTIFY valueChanged)
    // Numbers, or null for no bound on that side.
    Q_PROPERTY(QVariant min_value READ min_value_variant WRITE set_min_value_variant NOTIFY boundsChanged)
    Q_PROPERTY(QVariant max_value READ max_value_variant WRITE set_max_value_variant NOTIFY boundsChanged)
    Q_PROPERTY(int precision READ precision WRITE set_precision NOTIFY precisionChanged)
    Q_PROPERTY(int text_value_precision READ text_value_precision NOTIFY text_value_precisionChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    // What the label shows, and whether it is rich text.
    Q_PROPERTY(QString label_text READ label_text NOTIFY labelChanged)
    Q_PROPERTY(bool label_rich READ label_rich NOTIFY labelChanged)
    // Set by the look: the number field.
    Q_PROPERTY(velmor::uix::BoundedNumericTextField* field READ field WRITE set_field NOTIFY fieldChanged)

public:
    explicit NumberEditorPopup(QQuickItem* parent = nullptr);

    // The field holds at most this many characters.
    static constexpr int kMaxTextLength = 12;

    QString msg() const { return msg_.text; }
    void set_msg(const QString& plain) { set_message(DialogText(plain)); }
    void set_message(const DialogText& msg);
    QString input_filter() const { return input_filter_; }
    void set_input_filter(const QString& filter);
    double value() const { return value_; }
    // Sets the value and shows it in the field with text_value_precision decimals.
    void set_value(double value);
    std::optional<double> min_value() const { return min_; }
    std::optional<double> max_value() const { return max_; }
    void set_bounds(std::optional<double> min_value, std::optional<double> max_value);
    int precision() const { return precision_; }
    void set_precision(int precision);
    int text_value_precision() const { return text_value_precision_; }
    bool valid() const { return valid_; }
    QString label_text() const;
    bool label_rich() const;
    BoundedNumericTextField* field() const { return field_; }
    void set_field(BoundedNumericTextField* field);

    // The value check, run on every change of the field's text.
    void update_value();

signals:
    void msgChanged();
    void input_filterChanged();
    void valueChanged();
    void boundsChanged();
    void precisionChanged();
    void text_value_precisionChanged();
    void validChanged();
    void labelChanged();
    void fieldChanged();

private:
    QVariant min_value_variant() const { return min_ ? QVariant(*min_) : QVariant(); }
    QVariant max_value_variant() const { return max_ ? QVariant(*max_) : QVariant(); }
    void set_min_value_variant(const QVariant& v);
    void set_max_value_variant(const QVariant& v);
    void configure_field();
    void show_value();
    void set_text_value_precision(int p);
    bool whole_numbers() const { return input_filter_ == QLatin1String("int"); }

    DialogText msg_;
    QString input_filter_ = QStringLiteral("int");
    double value_ = 0;
    std::optional<double> min_;
    std::optional<double> max_;
    int precision_ = 0;
    int text_value_precision_ = 0;
    bool valid_ = true;
    QPointer<BoundedNumericTextField> field_;
    QMetaObject::Connection text_connection_;
};

}  // namespace velmor::uix
