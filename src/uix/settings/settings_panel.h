#pragma once
// A settings panel built from a panel description: a JSON list of setting items, each an object
// with "type", "title", "desc", "section", "key" and, per type, "options" (a list of texts),
// "min_value", "max_value" and the like. The panel shows the options of a config parser of
// text options (EnhancedConfigParser): every item edits the option "key" of "section", and a
// change is written into the parser and reported once through on_config_change.
//
// The items are rows of one list model, each rendered by its kind: one control per kind
// ("title" a header, "bool" a switch writing "1" or "0", "options" a choice among "options",
// "numeric" a number field, "string" a text field, "custom" the item's label opening its own
// editor, "note" a line of text). The standard types are built in; a custom type is registered
// by name on the panel before it is built and makes its own item from the description.
//
//   panel->register_type("spin_editor", [](SettingsPanel* p, const Json& d) { return new SpinValueSetting(p, d); });
//   panel->build(&parser, items, "Camera video settings");

#include "core/json.h"
#include "core/prefs.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor::uix {

class SettingsPanel;

// One item of a panel: its description, its option in the panel's parser and how it is shown.
class SettingItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("items are made by their settings panel")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString desc READ desc CONSTANT)
    Q_PROPERTY(QString section READ section CONSTANT)
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString value READ value WRITE set_value NOTIFY valueChanged)
    // What the row shows as the value (the value itself unless the item says otherwise).
    Q_PROPERTY(QString label READ label NOTIFY valueChanged)
    Q_PROPERTY(QStringList options READ options CONSTANT)
    // The value's place among the options, -1 when it is none of them.
    Q_PROPERTY(int option_index READ option_index NOTIFY valueChanged)
    Q_PROPERTY(velmor::uix::SettingsPanel* panel READ panel CONSTANT)

public:
    // kind: how the row is shown ("title", "bool", "options", "numeric", "string", "custom",
    // "note").
    SettingItem(SettingsPanel* panel, Json description, QString kind);

    QString kind() const { return kind_; }
    QString type() const;
    QString title() const;
    QString desc() const;
    QString section() const;
    QString key() const;
    QStringList options() const;
    int option_index() const { return int(options().indexOf(value())); }
    SettingsPanel* panel() const { return panel_; }
    const Json& description() const { return description_; }
    // A description entry as text: a text as it stands, a number in its shortest form; def
    // when absent or of another form.
    QString description_text(const char* name, const QString& def = {}) const;

    // The option's text in the parser (empty when it has none).
    QString value() const;
    // Stores the text in the parser and reports the change; the same text again changes nothing.
    void set_value(const QString& text);
    virtual QString label() const { return value(); }

    // What a row's control hands in: true when the text is of the item's kind and was stored
    // (a bool takes "1" and "0", a number text that reads as a number, an option one of the
    // options, a string anything).
    Q_INVOKABLE bool take_text(const QString& text);
    // A release on the row: a custom item opens its editor here.
    Q_INVOKABLE virtual void release() {}

signals:
    void valueChanged();

private:
    QPointer<SettingsPanel> panel_;
    Json description_;
    QString kind_;
};

// Makes the item of a registered custom type from its description.
using SettingItemMaker = std::function<SettingItem*(SettingsPanel* panel, const Json& description)>;

class SettingItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of a settings panel")

public:
    enum Role { ItemRole = Qt::UserRole + 1, KindRole };
    explicit SettingItemListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(std::vector<SettingItem*> items);
    const std::vector<SettingItem*>& items() const { return items_; }

private:
    std::vector<SettingItem*> items_;
};

class SettingsPanel : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY builtChanged)
    Q_PROPERTY(velmor::uix::SettingItemListModel* items READ items CONSTANT)
    // Why the panel could not be built (a description that cannot be read); empty when built.
    Q_PROPERTY(QString message READ message NOTIFY builtChanged)

public:
    // The standard item types.
    static const QStringList STANDARD_TYPES;

    explicit SettingsPanel(QQuickItem* parent = nullptr);

    // Registers a custom item type by name (before build; a later registration replaces it).
    void register_type(const std::string& type, SettingItemMaker maker);
    bool has_type(const std::string& type) const;

    // Builds the rows of items over config (kept by pointer: it outlives the panel). An item of
    // an unknown type, without a section and key, or whose option the parser lacks is left out
    // (logged). Returns the message (empty when the description is a list).
    QString build(EnhancedConfigParser* config, const Json& items, const QString& title = {});
    // Reads a panel description file (UTF-8 JSON, a list); nullopt with error set when it
    // cannot be read.
    static std::optional<Json> read_description(const QString& path, QString* error = nullptr);
    // read_description then build; the message of the failed read otherwise.
    QString build_from_file(EnhancedConfigParser* config, const QString& path, const QString& title = {});
    // No items, the message shown in their place (a description that cannot be used).
    QString build_message(EnhancedConfigParser* config, const QString& message, const QString& title = {});

    QString title() const { return title_; }
    QString message() const { return message_; }
    SettingItemListModel* items() { return &model_; }
    EnhancedConfigParser* config() const { return config_; }
    // The item of an option, or null.
    SettingItem* item(const QString& section, const QString& key) const;

    // Called by the items: the parser has the new text.
    void item_changed(SettingItem* item);

signals:
    // One changed option, with its new text.
    void on_config_change(const QString& section, const QString& key, const QString& value);
    void builtChanged();

private:
    SettingItem* make_item(const Json& description);

    EnhancedConfigParser* config_ = nullptr;
    std::map<std::string, SettingItemMaker, std::less<>> types_;
    SettingItemListModel model_{this};
    QString title_;
    QString message_;
};

}  // namespace velmor::uix
