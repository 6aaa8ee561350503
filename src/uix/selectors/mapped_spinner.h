#pragma once
// A dropdown selector over a map of values to display texts: the options are the texts in the
// order of their values, the selector shows the text of a value, and every change of its text
// reports the value of the new text (on_value; null for a text the map does not hold).
//
// From QML the map is an object ({1: "to", 2: "up to"}); its keys arrive as text, and a key that
// reads as a number is taken as that number, so numbers sort as numbers. A list of [value,
// text] pairs keeps values of any type.

#include <QJSValue>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <utility>
#include <vector>

namespace velmor::uix {

class MappedSpinner : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant value_map READ value_map WRITE set_value_map NOTIFY value_mapChanged)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)
    Q_PROPERTY(QStringList options READ options NOTIFY optionsChanged)
    Q_PROPERTY(QString default_text READ default_text NOTIFY optionsChanged)
    // The option the text is, or -1.
    Q_PROPERTY(int current_index READ current_index NOTIFY current_indexChanged)
    Q_PROPERTY(qreal minimum_width READ minimum_width NOTIFY minimum_widthChanged)
    // The selector's font size, at which the longest text is measured.
    Q_PROPERTY(qreal font_size MEMBER font_size_ NOTIFY font_sizeChanged)

public:
    static constexpr double DEFAULT_WIDTH = 120;
    using Entry = std::pair<QVariant, QString>;
    using SortKey = std::function<QVariant(const QVariant& value)>;

    explicit MappedSpinner(QQuickItem* parent = nullptr);

    QVariant value_map() const { return value_map_; }
    void set_value_map(const QVariant& map);
    QString text() const { return text_; }
    void set_text(const QString& text);
    QStringList options() const { return options_; }
    QString default_text() const { return default_text_; }
    qreal minimum_width() const { return minimum_width_; }
    int current_index() const { return int(options_.indexOf(text_)); }

    // Sorts the values (by sort_key when given), takes their texts as the options (a text that
    // two values share maps back to the later one), shows the default text (the given one, else
    // the first option, else empty) and widens the selector to its longest text.
    void setValueMap(std::vector<Entry> entries, const QString* default_text = nullptr, const SortKey& sort_key = {});
    Q_INVOKABLE void setValueMap(const QVariant& map, const QVariant& default_text = {}, const QJSValue& sort_key = {});
    Q_INVOKABLE void setFromValue(const QVariant& value);
    Q_INVOKABLE QVariant getValueFromKey(const QString& text) const;
    Q_INVOKABLE QVariant getSelectedValue() const { return getValueFromKey(text_); }

signals:
    void on_value(const QVariant& value);
    void value_mapChanged();
    void textChanged();
    void optionsChanged();
    void minimum_widthChanged();
    void current_indexChanged();
    void font_sizeChanged();

private:
    static std::vector<Entry> entries_of(const QVariant& map);

    QVariant value_map_;
    std::vector<Entry> entries_;
    QStringList options_;
    QString text_;
    QString default_text_;
    qreal minimum_width_ = DEFAULT_WIDTH;
    qreal font_size_ = 16;
};

}  // namespace velmor::uix
