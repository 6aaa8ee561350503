/*
 * Turns a JSON list into rows that edit options of a config parser. build passes each entry
 * through make_item, which yields an item or leaves the entry out, and hands the result to the
 * list model. An item stores no value of its own: it reads the parser through its panel each time,
 * so the parser is the one shared state. An edit runs from take_text to set_value, into the
 * parser, and out through the item's valueChanged and the panel's on_config_change. Custom types
 * must be registered before build, which looks them up.
 */
#include "uix/settings/settings_panel.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/text.h"

#include <QFile>

namespace velmor::uix {

namespace {

// A missing entry, a boolean, a list or an object gives empty text, so a caller cannot tell these
// from an entry that is an empty string.
std::string json_text(const Json& d, const char* name) {
    const auto it = d.find(name);
    if (it == d.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return number_text(it->get<double>());
    return {};
}

}  // namespace

// A type listed here serves as the item's kind too. "custom" and "note" are kinds but not types,
// so they come only from registered makers.
const QStringList SettingsPanel::STANDARD_TYPES{QStringLiteral("title"), QStringLiteral("bool"), QStringLiteral("options"),
                                                QStringLiteral("numeric"), QStringLiteral("string")};

// ---- SettingItem ----

SettingItem::SettingItem(SettingsPanel* panel, Json description, QString kind)
    : QObject(panel), panel_(panel), description_(description.is_object() ? std::move(description) : Json::object()),
      kind_(std::move(kind)) {}

QString SettingItem::type() const { return description_text("type"); }
QString SettingItem::title() const { return description_text("title"); }
QString SettingItem::desc() const { return description_text("desc"); }
QString SettingItem::section() const { return description_text("section"); }
QString SettingItem::key() const { return description_text("key"); }

// def stands in for an absent or unusable entry; an entry that is present but an empty string is
// returned empty.
QString SettingItem::description_text(const char* name, const QString& def) const {
    if (!description_.contains(name)) return def;
    const Json& v = description_[name];
    if (!v.is_string() && !v.is_number()) return def;
    return QString::fromStdString(json_text(description_, name));
}

// Entries that are not strings are skipped and take no place: in ["a", 5, "b"] the option_index of
// "b" is 1.
QStringList SettingItem::options() const {
    QStringList out;
    const auto it = description_.find("options");
    if (it == description_.end() || !it->is_array()) return out;
    for (const Json& o : *it)
        if (o.is_string()) out.push_back(QString::fromStdString(o.get<std::string>()));
    return out;
}

QString SettingItem::value() const {
    if (!panel_ || !panel_->config()) return {};
    const EnhancedConfigParser& c = *panel_->config();
    const std::string s = section().toStdString();
    if (!c.has_section(s)) return {};
    return QString::fromStdString(c.get(s, key().toStdString()).value_or(std::string{}));
}

void SettingItem::set_value(const QString& text) {
    if (!panel_ || !panel_->config() || section().isEmpty()) return;
    // value() is empty both for a missing option and for one stored as empty text. The has_option
    // test tells them apart, so that setting empty text still creates a missing option.
    if (text == value() && panel_->config()->has_option(section().toStdString(), key().toStdString())) return;
    EnhancedConfigParser& c = *panel_->config();
    c.adddefaultsection(section().toStdString());
    c.set(section().toStdString(), key().toStdString(), text.toStdString());
    // Signalled after the parser is written, because listeners read the new text back through
    // value().
    emit valueChanged();
    panel_->item_changed(this);
}

// Kinds without a branch of their own, such as "string" and "custom", store the text as given.
// True means the text was accepted, even if set_value found it unchanged.
bool SettingItem::take_text(const QString& text) {
    if (kind_ == QLatin1String("bool")) {
        if (text != QLatin1String("1") && text != QLatin1String("0")) return false;
    } else if (kind_ == QLatin1String("numeric")) {
        if (!EnhancedConfigParser::parse_float(text.trimmed().toStdString())) return false;
        // Stored without the surrounding spaces: " 12 " becomes "12".
        set_value(text.trimmed());
        return true;
    } else if (kind_ == QLatin1String("options")) {
        if (!options().contains(text)) return false;
    } else if (kind_ == QLatin1String("title") || kind_ == QLatin1String("note")) {
        return false;
    }
    set_value(text);
    return true;
}

// ---- SettingItemListModel ----

int SettingItemListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant SettingItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= items_.size()) return {};
    SettingItem* item = items_[size_t(index.row())];
    if (role == ItemRole) return QVariant::fromValue(item);
    if (role == KindRole) return item->kind();
    return {};
}

QHash<int, QByteArray> SettingItemListModel::roleNames() const {
    return {{ItemRole, "setting"}, {KindRole, "kind"}};
}

void SettingItemListModel::reset(std::vector<SettingItem*> items) {
    beginResetModel();
    // Deletion waits for the event loop, since a handler of on_config_change may rebuild the panel
    // while the set_value of one of these items is still running.
    for (SettingItem* old : items_) old->deleteLater();
    items_ = std::move(items);
    endResetModel();
}

// ---- SettingsPanel ----

SettingsPanel::SettingsPanel(QQuickItem* parent) : QQuickItem(parent) {}

void SettingsPanel::register_type(const std::string& type, SettingItemMaker maker) { types_[type] = std::move(maker); }

bool SettingsPanel::has_type(const std::string& type) const {
    return types_.count(type) > 0 || STANDARD_TYPES.contains(QString::fromStdString(type));
}

SettingItem* SettingsPanel::make_item(const Json& d) {
    if (!d.is_object()) {
        log_warning("SettingsPanel: an item that is not an object is left out");
        return nullptr;
    }
    const std::string type = json_text(d, "type");
    // Registered makers are asked first, so one registered under a standard name replaces the
    // built-in item.
    if (const auto it = types_.find(type); it != types_.end()) {
        SettingItem* made = it->second(this, d);
        // The check follows the making because only the finished item tells its kind; titles and
        // notes need no option. The item is not in the model yet, so it can be deleted at once.
        if (made && made->kind() != QLatin1String("title") && made->kind() != QLatin1String("note") &&
            !(config_->has_section(json_text(d, "section")) && config_->has_option(json_text(d, "section"), json_text(d, "key")))) {
            log_warning("SettingsPanel: no option {} in section {}; item left out", json_text(d, "key"), json_text(d, "section"));
            delete made;
            return nullptr;
        }
        return made;
    }
    const QString kind = QString::fromStdString(type);
    if (!STANDARD_TYPES.contains(kind)) {
        log_warning("SettingsPanel: unknown item type {}; item left out", log_payload(type));
        return nullptr;
    }
    if (kind != QLatin1String("title")) {
        const std::string section = json_text(d, "section"), key = json_text(d, "key");
        if (!config_->has_section(section) || !config_->has_option(section, key)) {
            log_warning("SettingsPanel: no option {} in section {}; item left out", key, section);
            return nullptr;
        }
    }
    return new SettingItem(this, d, kind);
}

QString SettingsPanel::build(EnhancedConfigParser* config, const Json& items, const QString& title) {
    // Set before the items are made: make_item looks options up in config_, and makers may reach
    // it through the panel.
    config_ = config;
    title_ = title;
    message_.clear();
    std::vector<SettingItem*> made;
    if (!config) {
        message_ = QStringLiteral("No settings to show");
    } else if (!items.is_array()) {
        message_ = QStringLiteral("The settings description is not a list of items");
    } else {
        for (const Json& d : items)
            if (SettingItem* item = make_item(d)) made.push_back(item);
    }
    // Runs on failure too, with an empty list, so rows of an earlier build never stay beside the
    // message.
    model_.reset(std::move(made));
    emit builtChanged();
    return message_;
}

std::optional<Json> SettingsPanel::read_description(const QString& path, QString* error) {
    const auto fail = [&](const QString& text) -> std::optional<Json> {
        log_warning("SettingsPanel: {}", text.toStdString());
        if (error) *error = text;
        return std::nullopt;
    };
    if (!QFile::exists(path)) return fail(QStringLiteral("Settings description not found: %1").arg(path));
    // Exceptions from reading or parsing become the returned error text and do not reach the
    // caller.
    try {
        const QByteArray bytes = read_file(path);
        Json items = parse_json(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (!items.is_array()) return fail(QStringLiteral("Settings description is not a list: %1").arg(path));
        return items;
    } catch (const std::exception& e) {
        return fail(QStringLiteral("Settings description cannot be read: %1 (%2)").arg(path, QString::fromUtf8(e.what())));
    }
}

QString SettingsPanel::build_from_file(EnhancedConfigParser* config, const QString& path, const QString& title) {
    QString error;
    const std::optional<Json> items = read_description(path, &error);
    if (!items) return build_message(config, error, title);
    return build(config, *items, title);
}

QString SettingsPanel::build_message(EnhancedConfigParser* config, const QString& message, const QString& title) {
    build(config, Json::array(), title);
    // Set after build, which clears message_ or writes its own. build has already emitted
    // builtChanged, so the second signal makes the new message visible.
    message_ = message;
    emit builtChanged();
    return message_;
}

// The first match in row order wins when several items edit the same option.
SettingItem* SettingsPanel::item(const QString& section, const QString& key) const {
    for (SettingItem* i : model_.items())
        if (i->section() == section && i->key() == key) return i;
    return nullptr;
}

void SettingsPanel::item_changed(SettingItem* item) {
    // The text is read from the parser again, so listeners get what is stored there.
    emit on_config_change(item->section(), item->key(), item->value());
}

}  // namespace velmor::uix
