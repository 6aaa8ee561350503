#pragma once
// The digital gauge's "Text Values" tab: rules that show a text in place of a channel value
// ({"comparator": "=", "key": value as typed, "value": text}), kept in the tab's sub-dictionary
// under "comparison_rules" in the order added, keys unique as text ("1" and "1.0" differ).
// The list is edited in place, so the gauge editor's SAVE or CANCEL decides what stays.
//
// Shown as a list of rule rows over a list model with the tab as the rows' typed owner; the
// rows hand their edits to the tab with their own index.

#include "gauges/customization/gauge_customization_view.h"

#include <QAbstractListModel>

namespace velmor::gauges {

class DigitalGaugeTextValues;

class TextValueListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of a Text Values tab")
    Q_PROPERTY(velmor::gauges::DigitalGaugeTextValues* owner READ owner CONSTANT)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole };

    explicit TextValueListModel(DigitalGaugeTextValues* owner);
    DigitalGaugeTextValues* owner() const { return owner_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class DigitalGaugeTextValues;
    DigitalGaugeTextValues* owner_;
};

class DigitalGaugeTextValues : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::gauges::TextValueListModel* rules READ rules CONSTANT)
    Q_PROPERTY(int key_length READ key_length CONSTANT)
    Q_PROPERTY(int value_length READ value_length CONSTANT)
    // Why the last input was not taken; empty after one that was.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr int KEY_LENGTH = 10;
    static constexpr int VALUE_LENGTH = 30;
    static const QString DUPLICATE_MESSAGE;

    explicit DigitalGaugeTextValues(QQuickItem* parent = nullptr);
    static DigitalGaugeTextValues* create() { return new DigitalGaugeTextValues(); }

    TextValueListModel* rules() { return &model_; }
    int key_length() const { return KEY_LENGTH; }
    int value_length() const { return VALUE_LENGTH; }
    QString message() const { return message_; }
    bool is_configuration_valid() const override { return true; }

    // The stored list (made an empty list when it is anything else).
    Json& rule_list();

    // The bottom bar's plus button: true when a rule was added (the bar then clears its fields).
    Q_INVOKABLE bool add_rule(const QString& key, const QString& value);
    // A row's fields, on every change: an empty text changes nothing; a key in use by another
    // rule is refused with the duplicate message.
    Q_INVOKABLE bool update_rule_key(int index, const QString& key);
    Q_INVOKABLE bool update_rule_value(int index, const QString& value);
    Q_INVOKABLE void delete_rule(int index);

    // A number as the key field takes it: an optional minus sign, digits, at most one point.
    static bool is_number_key(const QString& key);

signals:
    void messageChanged();

protected:
    void on_gauge_config_set() override;

private:
    bool key_in_use(const std::string& key, int except) const;
    void refuse(const QString& text);
    void set_message(const QString& text);

    TextValueListModel model_{this};
    QString message_;
};

}  // namespace velmor::gauges
