/*
 * Keeps the user's text rules directly inside the gauge configuration and shows them through a
 * list model that holds no copy of its own. An edit is cut to length, checked, written to the
 * stored list and then announced to the model, so a refused edit leaves the list as it was. Rows
 * are addressed by their position in that list, so row numbers and list indexes must stay equal.
 */
#include "gauges/digital/digital_gauge_text_values.h"

#include "uix/toast/toast.h"

#include <QRegularExpression>

namespace velmor::gauges {

// ---- TextValueListModel ----

TextValueListModel::TextValueListModel(DigitalGaugeTextValues* owner) : QAbstractListModel(owner), owner_(owner) {}

int TextValueListModel::rowCount(const QModelIndex& parent) const {
    // The configuration check comes first because rule_list() reads the configuration and may
    // write to it. A valid parent is a rule row, which has no children.
    if (parent.isValid() || !owner_->has_gauge_config()) return 0;
    return int(owner_->rule_list().size());
}

QVariant TextValueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& rule = owner_->rule_list()[size_t(index.row())];
    const char* key = role == KeyRole ? "key" : role == ValueRole ? "value" : nullptr;
    if (!key || !rule.is_object()) return {};
    // A missing key yields null here, and that or any other non-string shows as an empty text.
    const Json& v = rule.value(key, Json());
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

QHash<int, QByteArray> TextValueListModel::roleNames() const {
    return {{KeyRole, "key"}, {ValueRole, "value"}};
}

// ---- DigitalGaugeTextValues ----

const QString DigitalGaugeTextValues::DUPLICATE_MESSAGE = QStringLiteral("Value already associated with another text");

DigitalGaugeTextValues::DigitalGaugeTextValues(QQuickItem* parent) : BaseGaugeCustomizationView(parent) {}

Json& DigitalGaugeTextValues::rule_list() {
    Json& cfg = gauge_config();
    // Indexing inserts null for a missing key, so the next line turns both a missing entry and one
    // of another type into an empty array.
    Json& list = cfg["comparison_rules"];
    if (!list.is_array()) list = Json::array();
    return list;
}

void DigitalGaugeTextValues::on_gauge_config_set() {
    // The model reads the rules on demand, so an empty reset is enough to make its views read the
    // new configuration.
    model_.beginResetModel();
    model_.endResetModel();
}

bool DigitalGaugeTextValues::is_number_key(const QString& key) {
    // "5", "5." and "-.5" match; "-", "+5" and "1e3" do not.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(key).hasMatch();
}

bool DigitalGaugeTextValues::key_in_use(const std::string& key, int except) const {
    const Json& list = const_cast<DigitalGaugeTextValues*>(this)->rule_list();
    // The row being edited is passed as `except`, so its own key is no duplicate; add_rule passes
    // -1, which equals no index.
    for (size_t i = 0; i < list.size(); ++i)
        if (int(i) != except && list[i].is_object() && list[i].value("key", Json()) == key) return true;
    return false;
}

void DigitalGaugeTextValues::set_message(const QString& text) {
    if (text == message_) return;
    message_ = text;
    emit messageChanged();
}

void DigitalGaugeTextValues::refuse(const QString& text) {
    set_message(text);
    uix::toast(text, uix::Toast::kDefaultDuration, window());
}

bool DigitalGaugeTextValues::add_rule(const QString& key, const QString& value) {
    // Cutting comes before the checks, so they judge the text that is stored: "12345678901"
    // becomes "1234567890".
    const QString k = key.left(KEY_LENGTH);
    const QString v = value.left(VALUE_LENGTH);
    if (k.isEmpty() || v.isEmpty()) return false;
    if (!is_number_key(k)) {
        refuse(QStringLiteral("\"%1\" is not a number").arg(k));
        return false;
    }
    if (key_in_use(k.toStdString(), -1)) {
        refuse(DUPLICATE_MESSAGE);
        return false;
    }
    Json& list = rule_list();
    // The new row's number is the size before the append: with three rules it is row 3.
    const int row = int(list.size());
    model_.beginInsertRows({}, row, row);
    list.push_back(Json{{"comparator", "="}, {"key", k.toStdString()}, {"value", v.toStdString()}});
    model_.endInsertRows();
    set_message({});
    return true;
}

bool DigitalGaugeTextValues::update_rule_key(int index, const QString& key) {
    Json& list = rule_list();
    if (index < 0 || size_t(index) >= list.size()) return false;
    const QString k = key.left(KEY_LENGTH);
    if (k.isEmpty()) return false;
    if (!is_number_key(k)) {
        refuse(QStringLiteral("\"%1\" is not a number").arg(k));
        return false;
    }
    if (key_in_use(k.toStdString(), index)) {
        refuse(DUPLICATE_MESSAGE);
        return false;
    }
    list[size_t(index)]["key"] = k.toStdString();
    set_message({});
    emit model_.dataChanged(model_.index(index), model_.index(index), {TextValueListModel::KeyRole});
    return true;
}

bool DigitalGaugeTextValues::update_rule_value(int index, const QString& value) {
    Json& list = rule_list();
    if (index < 0 || size_t(index) >= list.size()) return false;
    const QString v = value.left(VALUE_LENGTH);
    if (v.isEmpty()) return false;
    list[size_t(index)]["value"] = v.toStdString();
    set_message({});
    emit model_.dataChanged(model_.index(index), model_.index(index), {TextValueListModel::ValueRole});
    return true;
}

void DigitalGaugeTextValues::delete_rule(int index) {
    Json& list = rule_list();
    if (index < 0 || size_t(index) >= list.size()) return;
    model_.beginRemoveRows({}, index, index);
    list.erase(list.begin() + index);
    model_.endRemoveRows();
}

}  // namespace velmor::gauges
