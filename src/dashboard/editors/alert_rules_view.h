#pragma once
// The alert rule editor: the rules of one channel, each with its range, its two delays, its
// enabled switch and its actions, on three screens that slide into each other: the rule list
// ("rule_list"), the screen of one rule ("group_list") and the editor of one action
// ("action_editor"). It edits the collection it is handed in place and stores nothing; the
// Customize Channel dialog hands it a copy of the stored rules and stores the copy on SAVE.
//
// The form every editor screen follows: a list screen over a list model with roles whose rows
// get a typed owner (the rows of the rule list call their AlertRulesView, the rows of the action
// list their AlertRuleForm, each with the row's own index), and an editor screen bound to a
// typed form object (AlertRuleForm, AlertActionForm) that takes the fields' texts, refuses what
// cannot be taken with a message in `message`, and changes nothing then.

#include "dashboard/alerts/alertrules.h"
#include "gauges/customization/channel_preferences.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

namespace velmor::dashboard {

class AlertRulesView;
class AlertRuleForm;

// The folder of the actions' preview pictures, under the base folder.
inline constexpr const char* ALERT_ACTION_PREVIEWS = "quorvane/alerts/";
// What an Image loads for an action's preview picture.
QUrl alert_action_preview_source(const BaseAlertAction& action);

// The rows of the rule list: one per rule of the edited collection, in evaluation order.
class AlertRuleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of an AlertRulesView")
    Q_PROPERTY(velmor::dashboard::AlertRulesView* owner READ owner CONSTANT)

public:
    enum Role {
        RangeTextRole = Qt::UserRole + 1,
        PreviewTitleRole,
        PreviewColorRole,
        ActionCountRole,
        RuleEnabledRole,
        IsFirstRole,
        IsLastRole,
    };

    explicit AlertRuleListModel(AlertRulesView* owner);
    AlertRulesView* owner() const { return owner_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class AlertRulesView;
    void refresh_all();
    AlertRulesView* owner_;
};

// The rows of a rule's action list.
class AlertActionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of an AlertRuleForm")
    Q_PROPERTY(velmor::dashboard::AlertRuleForm* owner READ owner CONSTANT)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ColorRole, KindRole };

    explicit AlertActionListModel(AlertRuleForm* owner);
    AlertRuleForm* owner() const { return owner_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class AlertRuleForm;
    AlertRuleForm* owner_;
};

// The action editor's fields: a colour action's colour, a popup action's message, shape and
// colour, an LED action's position, flash rate and colour, a shift light's flash rate and colour.
class AlertActionForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the form of an AlertRulesView")
    Q_PROPERTY(QString kind READ kind NOTIFY fieldsChanged)
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    Q_PROPERTY(QString popup_message READ popup_message NOTIFY fieldsChanged)
    Q_PROPERTY(QString shape READ shape NOTIFY fieldsChanged)
    Q_PROPERTY(QString led_position READ led_position NOTIFY fieldsChanged)
    Q_PROPERTY(int flash_rate READ flash_rate NOTIFY fieldsChanged)
    Q_PROPERTY(QColor color READ color NOTIFY fieldsChanged)
    Q_PROPERTY(QString color_text READ color_text NOTIFY fieldsChanged)
    Q_PROPERTY(int message_length READ message_length CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr int MESSAGE_LENGTH = 16;

    explicit AlertActionForm(QObject* parent = nullptr) : QObject(parent) {}

    void set_action(AlertActionPtr action);
    const AlertActionPtr& action() const { return action_; }

    QString kind() const;
    QString title() const;
    QString popup_message() const;
    // "none", "octagon" or "triangle" ("none" also for no shape).
    QString shape() const;
    // "left" or "right" for an LED action, else empty.
    QString led_position() const;
    // Flashes a second of an LED or shift-light action (0: steady), else 0.
    int flash_rate() const;
    QColor color() const;
    QString color_text() const;
    int message_length() const { return MESSAGE_LENGTH; }
    QString message() const { return message_; }

    // The popup's message, blanks trimmed, cut to 16 characters.
    Q_INVOKABLE void set_popup_message(const QString& text);
    Q_INVOKABLE void set_shape(const QString& shape);
    // "left" or "right".
    Q_INVOKABLE void set_led_position(const QString& position);
    // One of the editor's rates: 0, 1, 5 or 10.
    Q_INVOKABLE void set_flash_rate(int rate);
    Q_INVOKABLE void set_color(const QColor& color);
    Q_INVOKABLE bool set_color_text(const QString& text);
    Q_INVOKABLE void pick_color(QQuickItem* from);

signals:
    void on_alert_updated();
    void fieldsChanged();
    void messageChanged();

private:
    Rgba* color_slot() const;
    void set_message(const QString& text);
    void changed();

    AlertActionPtr action_;
    QString message_;
};

// The screen of one rule: its range, delays and actions.
class AlertRuleForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the form of an AlertRulesView")
    Q_PROPERTY(QString range_type READ range_type NOTIFY fieldsChanged)
    Q_PROPERTY(QString low_text READ low_text NOTIFY fieldsChanged)
    Q_PROPERTY(QString high_text READ high_text NOTIFY fieldsChanged)
    Q_PROPERTY(bool show_low READ show_low NOTIFY fieldsChanged)
    Q_PROPERTY(bool show_high READ show_high NOTIFY fieldsChanged)
    Q_PROPERTY(QString activate_text READ activate_text NOTIFY fieldsChanged)
    Q_PROPERTY(QString deactivate_text READ deactivate_text NOTIFY fieldsChanged)
    Q_PROPERTY(double threshold_step READ threshold_step NOTIFY fieldsChanged)
    Q_PROPERTY(bool can_add_action READ can_add_action NOTIFY fieldsChanged)
    Q_PROPERTY(int action_count READ action_count NOTIFY fieldsChanged)
    Q_PROPERTY(velmor::dashboard::AlertActionListModel* actions READ actions CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr int MAX_ALERTACTIONS = 10;

    explicit AlertRuleForm(AlertRulesView* view);

    void set_rule(AlertRulePtr rule);
    const AlertRulePtr& rule() const { return rule_; }

    QString range_type() const;
    QString low_text() const;
    QString high_text() const;
    bool show_low() const;
    bool show_high() const;
    QString activate_text() const;
    QString deactivate_text() const;
    // (max - min) / 100 of the channel, or 1 when that is 0.
    double threshold_step() const;
    bool can_add_action() const;
    int action_count() const { return rule_ ? int(rule_->alert_actions.size()) : 0; }
    AlertActionListModel* actions() { return &actions_; }
    QString message() const { return message_; }

    // What the stepper shows: the rule's bound, else the channel's minimum or maximum.
    double shown_low() const;
    double shown_high() const;

    Q_INVOKABLE void set_range_type(const QString& type);
    Q_INVOKABLE bool set_low_text(const QString& text);
    Q_INVOKABLE bool set_high_text(const QString& text);
    Q_INVOKABLE bool step_low(int direction);
    Q_INVOKABLE bool step_high(int direction);
    Q_INVOKABLE bool set_activate_text(const QString& text);
    Q_INVOKABLE bool set_deactivate_text(const QString& text);

    // The add item: a choice of the kinds the rule does not hold yet, or the toast "No more
    // actions available".
    Q_INVOKABLE void add_action();
    // Appends a new action of that kind and opens it; false when the rule holds one already.
    Q_INVOKABLE bool add_action_of_kind(const QString& kind);
    // A row's preview: opens its action.
    Q_INVOKABLE void edit_action(int index);
    // A row's trash icon: asks first.
    Q_INVOKABLE void delete_action(int index);
    void remove_action(int index);

    // Shows the rule again (after a change elsewhere).
    void refresh();

signals:
    void on_rule_updated();
    void on_edit_action(velmor::dashboard::AlertActionPtr action);
    void fieldsChanged();
    void messageChanged();

private:
    // A threshold inside the channel's range (a bound of 0 is none).
    double bounded(double v) const;
    // A "-" rule's high threshold raised to its low one when it lies at or below it.
    void keep_order();
    bool take_low(double v);
    bool take_high(double v);
    bool take_delay(const QString& text, double AlertRule::*field);
    void set_message(const QString& text);
    void changed();

    AlertRulesView* view_;
    AlertRulePtr rule_;
    AlertActionListModel actions_{this};
    QString message_;
};

class AlertRulesView : public velmor::gauges::ChannelPreferenceScreen {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(double min_value READ min_value NOTIFY rangeChanged)
    Q_PROPERTY(double max_value READ max_value NOTIFY rangeChanged)
    Q_PROPERTY(int precision READ precision NOTIFY rangeChanged)
    // "rule_list", "group_list" or "action_editor".
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool can_add_rule READ can_add_rule NOTIFY rulesChanged)
    Q_PROPERTY(int rule_count READ rule_count NOTIFY rulesChanged)
    Q_PROPERTY(velmor::dashboard::AlertRuleListModel* rules READ rules CONSTANT)
    Q_PROPERTY(velmor::dashboard::AlertRuleForm* rule_form READ rule_form CONSTANT)
    Q_PROPERTY(velmor::dashboard::AlertActionForm* action_form READ action_form CONSTANT)

public:
    static constexpr int MAX_RULES = 10;

    explicit AlertRulesView(QQuickItem* parent = nullptr);

    // The collection edited (null: none), the channel and its range and decimals.
    void set_alertrule_collection(std::shared_ptr<AlertRuleCollection> collection);
    const std::shared_ptr<AlertRuleCollection>& alertrule_collection() const { return collection_; }
    void set_channel(const QString& channel);
    void set_range(double min_value, double max_value, int precision);
    // From the overrides page: its minimum, maximum and precision.
    void override_values_updated(const gauges::ChannelOverrideEditor& editor);

    QString title() const;
    QString channel() const { return channel_; }
    double min_value() const { return min_; }
    double max_value() const { return max_; }
    int precision() const { return precision_; }
    QString screen() const { return screen_; }
    bool can_add_rule() const { return rule_count() < MAX_RULES; }
    int rule_count() const { return collection_ ? int(collection_->alert_rules.size()) : 0; }
    AlertRuleListModel* rules() { return &rules_; }
    AlertRuleForm* rule_form() { return &rule_form_; }
    AlertActionForm* action_form() { return &action_form_; }
    AlertRulePtr current_alertrule() const { return rule_form_.rule(); }
    AlertActionPtr current_action() const { return action_form_.action(); }

    // The range text of a rule's row: low, "-" (or "->" for one bound), high, with precision
    // decimals, an absent bound empty.
    QString range_text(const AlertRule& rule) const;
    // The delete confirmation: "Delete Group low sep high?".
    static QString delete_question(const AlertRule& rule);
    // The low bound a new rule starts from.
    double new_rule_low() const;

    // The rule list's add item: a new ">=" rule, opened.
    Q_INVOKABLE void add_rule();
    // A row's range text or preview: opens the rule.
    Q_INVOKABLE void select_rule(int index);
    Q_INVOKABLE void move_rule_down(int index);
    Q_INVOKABLE void move_rule_up(int index);
    Q_INVOKABLE void set_rule_enabled(int index, bool enabled);
    // A row's trash icon: asks first.
    Q_INVOKABLE void delete_rule(int index);
    void remove_rule(int index);
    // The back arrows.
    Q_INVOKABLE void close_rule();
    Q_INVOKABLE void close_action();
    // Back to the rule list with the title "Alerts" (the dialog's reset).
    void reset();

signals:
    void on_rule_updated();
    void titleChanged();
    void channelChanged();
    void rangeChanged();
    void screenChanged();
    void rulesChanged();

private:
    void set_screen(const QString& screen);
    void open_action(AlertActionPtr action);
    void rules_updated();

    std::shared_ptr<AlertRuleCollection> collection_;
    QString channel_;
    double min_ = 0;
    double max_ = 0;
    int precision_ = 0;
    QString screen_ = QStringLiteral("rule_list");
    AlertRuleListModel rules_{this};
    AlertRuleForm rule_form_{this};
    AlertActionForm action_form_{this};
};

}  // namespace velmor::dashboard
