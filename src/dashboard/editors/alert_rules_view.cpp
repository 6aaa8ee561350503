/*
 * Edits one channel's alert rules on three nested screens: the rule list, one rule with its
 * actions, and one action. The view holds the collection, and the two forms hold shared pointers
 * to the rule and action inside it, so an edit writes straight into the collection. The list
 * models keep no copies either: they read the live vectors, which is why a change to a vector has
 * to sit between the matching begin and end calls. A form reports an accepted edit by signal, the
 * view then refreshes its rows and title and passes it on as on_rule_updated. Refused input leaves
 * the data alone and sets a message.
 */
#include "dashboard/editors/alert_rules_view.h"

#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "gauges/customization/form_input.h"
#include "uix/host/picture_network.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialogs.h"
#include "uix/selectors/item_selection_ref.h"
#include "uix/toast/toast.h"

#include <algorithm>
#include <cmath>

namespace velmor::dashboard {

using gauges::color_field_text;
using gauges::from_qcolor;
using gauges::number_field_text;
using gauges::parse_color_text;
using gauges::parse_number_text;
using gauges::to_qcolor;

namespace {

const QString NO_MORE_ACTIONS = QStringLiteral("No more actions available");

// Rounded to the channel's precision for the rule rows; an absent bound gives an empty text, so
// its place in the row stays blank.
QString bound_text(const std::optional<double>& v, int precision) {
    return v ? number_field_text(*v, precision) : QString();
}

// Takes no precision, so the title and the delete question do not depend on the channel's display
// settings.
QString raw_bound_text(const std::optional<double>& v) {
    return v ? QString::fromStdString(number_text(*v)) : QString();
}

// Points into the action itself, so the result is good only while the action lives. Kinds without
// a colour give null, which the models show as transparent.
const Rgba* action_color(const BaseAlertAction& a) {
    if (const auto* c = dynamic_cast<const gauges::ColorAlertAction*>(&a)) return &c->color_rgba;
    if (const auto* p = dynamic_cast<const gauges::PopupAlertAction*>(&a)) return &p->color_rgba;
    return nullptr;
}

}  // namespace

QUrl alert_action_preview_source(const BaseAlertAction& action) {
    return uix::picture_source(QString::fromLatin1(ALERT_ACTION_PREVIEWS) + QString::fromStdString(action.preview_image()));
}

// ---- AlertRuleListModel ----

AlertRuleListModel::AlertRuleListModel(AlertRulesView* owner) : QAbstractListModel(owner), owner_(owner) {}

int AlertRuleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : owner_->rule_count();
}

QVariant AlertRuleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The row check above stands in for a null check here: rule_count() has to be 0 when there is
    // no collection.
    const AlertRule& rule = *owner_->alertrule_collection()->alert_rules[size_t(index.row())];
    const auto& actions = rule.alert_actions;
    switch (role) {
    case RangeTextRole: return owner_->range_text(rule);
    case PreviewTitleRole:
        if (actions.empty()) return QStringLiteral("No actions");
        if (actions.size() > 1) return QStringLiteral("Multiple actions");
        return QString::fromStdString(actions.front()->title());
    case PreviewColorRole: {
        // Only a lone action lends its colour to the row; with none or several there is no single
        // colour to show. The size test also keeps front() off an empty vector.
        const Rgba* c = actions.size() == 1 ? action_color(*actions.front()) : nullptr;
        return c ? to_qcolor(*c) : QColor(Qt::transparent);
    }
    case ActionCountRole: return int(actions.size());
    case RuleEnabledRole: return rule.enabled;
    case IsFirstRole: return index.row() == 0;
    // Being last depends on the row count, so adding, removing or moving a rule changes this
    // answer for neighbouring rows too. That is why those operations call refresh_all()
    // afterwards.
    case IsLastRole: return index.row() == rowCount() - 1;
    default: return {};
    }
}

QHash<int, QByteArray> AlertRuleListModel::roleNames() const {
    return {{RangeTextRole, "range_text"},   {PreviewTitleRole, "preview_title"},
            {PreviewColorRole, "preview_color"}, {ActionCountRole, "action_count"},
            {RuleEnabledRole, "rule_enabled"}, {IsFirstRole, "is_first"},
            {IsLastRole, "is_last"}};
}

void AlertRuleListModel::refresh_all() {
    // Without a role list the signal covers every role. An empty model is skipped because it has
    // no first or last index to name.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// ---- AlertActionListModel ----

AlertActionListModel::AlertActionListModel(AlertRuleForm* owner) : QAbstractListModel(owner), owner_(owner) {}

int AlertActionListModel::rowCount(const QModelIndex& parent) const {
    // No rule in the form means no rows, and this is what lets data() dereference the rule without
    // a test of its own.
    return parent.isValid() || !owner_->rule() ? 0 : int(owner_->rule()->alert_actions.size());
}

QVariant AlertActionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BaseAlertAction& a = *owner_->rule()->alert_actions[size_t(index.row())];
    switch (role) {
    case TitleRole: return QString::fromStdString(a.title());
    case ColorRole: {
        const Rgba* c = action_color(a);
        return c ? to_qcolor(*c) : QColor(Qt::transparent);
    }
    case KindRole: return QString::fromStdString(a.name());
    default: return {};
    }
}

QHash<int, QByteArray> AlertActionListModel::roleNames() const {
    return {{TitleRole, "title"}, {ColorRole, "action_color"}, {KindRole, "kind"}};
}

// ---- AlertActionForm ----

void AlertActionForm::set_action(AlertActionPtr action) {
    action_ = std::move(action);
    // A refusal message belongs to the action shown before. on_alert_updated is not sent here,
    // since showing another action changes no rule.
    set_message({});
    emit fieldsChanged();
}

QString AlertActionForm::kind() const { return action_ ? QString::fromStdString(action_->name()) : QString(); }
QString AlertActionForm::title() const { return action_ ? QString::fromStdString(action_->title()) : QString(); }

// The form serves several action kinds, so each getter tries a cast and answers a neutral value,
// here an empty text, when the current action is of another kind or missing.
QString AlertActionForm::popup_message() const {
    const auto* p = dynamic_cast<const gauges::PopupAlertAction*>(action_.get());
    return p ? QString::fromStdString(p->message) : QString();
}

QString AlertActionForm::shape() const {
    const auto* p = dynamic_cast<const gauges::PopupAlertAction*>(action_.get());
    // A shape that was never set reads the same as one stored as "none".
    return p && p->shape ? QString::fromStdString(*p->shape) : QStringLiteral("none");
}

QString AlertActionForm::led_position() const {
    const auto* l = dynamic_cast<const LedAlertAction*>(action_.get());
    return l ? QString::fromStdString(l->led_position) : QString();
}

// The rate is stored as a double and shown as a whole number; 0 also stands for an action that has
// no flash rate.
int AlertActionForm::flash_rate() const {
    if (const auto* l = dynamic_cast<const LedAlertAction*>(action_.get())) return int(l->flash_rate);
    if (const auto* s = dynamic_cast<const ShiftLightAlertAction*>(action_.get())) return int(s->flash_rate);
    return 0;
}

void AlertActionForm::set_led_position(const QString& position) {
    auto* l = dynamic_cast<LedAlertAction*>(action_.get());
    // An action of another kind is passed over silently, while a wrong value for the right kind
    // gets a message and leaves the old value in place. The other setters make the same
    // distinction.
    if (!l) return;
    if (position != QLatin1String(LedAlertAction::LEFT) && position != QLatin1String(LedAlertAction::RIGHT)) {
        set_message(QStringLiteral("\"%1\" is not an LED position").arg(position));
        return;
    }
    l->led_position = position.toStdString();
    changed();
}

void AlertActionForm::set_flash_rate(int rate) {
    // Two unrelated action types carry a rate, so the code first finds the field to write and then
    // checks and stores the value in one place.
    double* slot = nullptr;
    if (auto* l = dynamic_cast<LedAlertAction*>(action_.get())) slot = &l->flash_rate;
    else if (auto* s = dynamic_cast<ShiftLightAlertAction*>(action_.get())) slot = &s->flash_rate;
    if (!slot) return;
    // Only 0, 1, 5 and 10 are accepted; a rate of 3, for example, is refused with a message and
    // the stored one stays.
    if (rate != 0 && rate != 1 && rate != 5 && rate != 10) {
        set_message(QStringLiteral("%1 is not a flash rate").arg(rate));
        return;
    }
    *slot = rate;
    changed();
}

// Gives the one place where the current action keeps its colour, for reading and writing alike.
// Null means there is no action or it has no colour, and callers must test for that.
Rgba* AlertActionForm::color_slot() const {
    if (auto* c = dynamic_cast<gauges::ColorAlertAction*>(action_.get())) return &c->color_rgba;
    if (auto* p = dynamic_cast<gauges::PopupAlertAction*>(action_.get())) return &p->color_rgba;
    return nullptr;
}

QColor AlertActionForm::color() const {
    const Rgba* c = color_slot();
    return c ? to_qcolor(*c) : QColor();
}

QString AlertActionForm::color_text() const {
    const Rgba* c = color_slot();
    return c ? color_field_text(*c) : QString();
}

void AlertActionForm::set_message(const QString& text) {
    // An unchanged text sends no signal, so clearing an already empty message costs the listeners
    // nothing.
    if (text == message_) return;
    message_ = text;
    emit messageChanged();
}

// The common end of an accepted edit. The form's own fields are announced first, then the owner is
// told, which leads to the view's rules_updated().
void AlertActionForm::changed() {
    set_message({});
    emit fieldsChanged();
    emit on_alert_updated();
}

void AlertActionForm::set_popup_message(const QString& text) {
    auto* p = dynamic_cast<gauges::PopupAlertAction*>(action_.get());
    if (!p) return;
    // Trimmed a second time because the cut can fall right after a space: with a limit of 5, "pits
    // now" would become "pits " and then "pits".
    p->message = text.trimmed().left(MESSAGE_LENGTH).trimmed().toStdString();
    changed();
}

void AlertActionForm::set_shape(const QString& shape) {
    auto* p = dynamic_cast<gauges::PopupAlertAction*>(action_.get());
    if (!p) return;
    if (shape != QLatin1String("none") && shape != QLatin1String("octagon") && shape != QLatin1String("triangle")) {
        set_message(QStringLiteral("\"%1\" is not a shape").arg(shape));
        return;
    }
    p->shape = shape.toStdString();
    changed();
}

void AlertActionForm::set_color(const QColor& color) {
    Rgba* slot = color_slot();
    // An invalid colour is dropped without a message, so the action keeps its present one.
    if (!slot || !color.isValid()) return;
    *slot = from_qcolor(color);
    changed();
}

bool AlertActionForm::set_color_text(const QString& text) {
    // Tested before parsing, and it is also what allows the dereference of color_slot() further
    // down.
    if (!color_slot()) return false;
    const auto c = parse_color_text(text);
    if (!c) {
        set_message(gauges::not_a_color_message(text));
        emit fieldsChanged();  // the field shows the colour kept
        return false;
    }
    *color_slot() = *c;
    changed();
    return true;
}

void AlertActionForm::pick_color(QQuickItem* from) {
    guarded(
        [&] {
            QPointer<AlertActionForm> self(this);
            // The dialog answers later, when the form may already show another action. The colour
            // is applied only if the action is still the one the dialog was opened for.
            const AlertActionPtr edited = action_;
            gauges::open_color_dialog(from, color(), QStringLiteral("OK"), [self, edited](const QColor& c) {
                if (self && self->action_ == edited) self->set_color(c);
            });
        },
        "AlertActionForm");
}

// ---- AlertRuleForm ----

AlertRuleForm::AlertRuleForm(AlertRulesView* view) : QObject(view), view_(view) {}

void AlertRuleForm::set_rule(AlertRulePtr rule) {
    // The action model reads its rows through rule_, so the pointer is swapped inside the reset;
    // otherwise views would keep row numbers of the previous rule.
    actions_.beginResetModel();
    rule_ = std::move(rule);
    actions_.endResetModel();
    set_message({});
    emit fieldsChanged();
}

// For values that changed while the rule stayed the same, such as an action's title or the
// channel's precision: the empty reset makes views read the action rows again.
void AlertRuleForm::refresh() {
    actions_.beginResetModel();
    actions_.endResetModel();
    emit fieldsChanged();
}

QString AlertRuleForm::range_type() const {
    if (!rule_) return {};
    const std::string& t = rule_->range_type;
    const bool known = t == AlertRule::RANGE_BETWEEN || t == AlertRule::RANGE_LESS_THAN_EQUAL ||
                       t == AlertRule::RANGE_GREATHER_THAN_EQUAL;
    return QString::fromStdString(known ? t : std::string(AlertRule::RANGE_BETWEEN));  // an unknown type shows "to"
}

bool AlertRuleForm::show_low() const {
    // Tests for the one type that has no lower bound, so an unknown type shows both fields, in
    // line with range_type() falling back to RANGE_BETWEEN.
    return rule_ && rule_->range_type != AlertRule::RANGE_LESS_THAN_EQUAL;
}
bool AlertRuleForm::show_high() const {
    return rule_ && rule_->range_type != AlertRule::RANGE_GREATHER_THAN_EQUAL;
}

// A missing bound is shown as the end of the channel's range, and it is also where stepping and a
// change of range type start from. The rule itself is not changed by reading it.
double AlertRuleForm::shown_low() const {
    return rule_ && rule_->low_threshold ? *rule_->low_threshold : view_->min_value();
}
double AlertRuleForm::shown_high() const {
    return rule_ && rule_->high_threshold ? *rule_->high_threshold : view_->max_value();
}

QString AlertRuleForm::low_text() const { return rule_ ? number_field_text(shown_low(), view_->precision()) : QString(); }
QString AlertRuleForm::high_text() const { return rule_ ? number_field_text(shown_high(), view_->precision()) : QString(); }
QString AlertRuleForm::activate_text() const { return rule_ ? QString::number(rule_->activate_sec) : QString(); }
QString AlertRuleForm::deactivate_text() const { return rule_ ? QString::number(rule_->deactivate_sec) : QString(); }

// One hundredth of the channel's range: 0 to 8000 steps by 80. An empty range would give a step of
// 0 and dead buttons, so 1 is used there.
double AlertRuleForm::threshold_step() const {
    const double step = (view_->max_value() - view_->min_value()) / 100.0;
    return step == 0 ? 1.0 : step;
}

bool AlertRuleForm::can_add_action() const {
    return rule_ && int(rule_->alert_actions.size()) < MAX_ALERTACTIONS;
}

void AlertRuleForm::set_message(const QString& text) {
    if (text == message_) return;
    message_ = text;
    emit messageChanged();
}

// The common end of an accepted edit; on_rule_updated comes last, when the form's fields and
// message are already up to date.
void AlertRuleForm::changed() {
    set_message({});
    emit fieldsChanged();
    emit on_rule_updated();
}

void AlertRuleForm::set_range_type(const QString& type) {
    if (!rule_) return;
    const std::string t = type.toStdString();
    if (t != AlertRule::RANGE_BETWEEN && t != AlertRule::RANGE_LESS_THAN_EQUAL && t != AlertRule::RANGE_GREATHER_THAN_EQUAL) {
        set_message(QStringLiteral("\"%1\" is not a range type").arg(type));
        return;
    }
    // Both values are read before the thresholds are rewritten, so a bound that is absent now gets
    // a start value. With a range of 0 to 100, a rule from 60 upwards turned into RANGE_BETWEEN
    // becomes 60 to 100.
    const double low = shown_low();
    const double high = shown_high();
    // The type has to be stored first, because show_low() and show_high() below read it to decide
    // which threshold stays. The other one is cleared, and its value is not remembered for a later
    // switch back.
    rule_->range_type = t;
    rule_->low_threshold = show_low() ? std::optional<double>(low) : std::nullopt;
    rule_->high_threshold = show_high() ? std::optional<double>(high) : std::nullopt;
    // Both bounds from the steppers: the upper one is never left below the lower one.
    if (rule_->low_threshold && rule_->high_threshold && *rule_->high_threshold < *rule_->low_threshold)
        rule_->high_threshold = rule_->low_threshold;
    changed();
}

double AlertRuleForm::bounded(double v) const {
    // The channel's range bounds the thresholds; a bound of 0 is no bound on that side.
    const double lo = view_->min_value(), hi = view_->max_value();
    // With a range of 0 to 100, 130 becomes 100, but -5 stays -5 because the lower side is 0 and
    // so does not limit.
    if (hi != 0 && v > hi) v = hi;
    if (lo != 0 && v < lo) v = lo;
    return v;
}

void AlertRuleForm::keep_order() {
    // For "-" the upper bound never stays below the lower one: it is raised to it.
    if (rule_->range_type == AlertRule::RANGE_BETWEEN && rule_->low_threshold && rule_->high_threshold &&
        *rule_->low_threshold >= *rule_->high_threshold)
        rule_->high_threshold = rule_->low_threshold;
}

bool AlertRuleForm::take_low(double v) {
    // A bound that the range type does not use is refused, so a threshold cannot appear that the
    // form hides.
    if (!rule_ || !show_low()) return false;
    rule_->low_threshold = bounded(v);
    // With 20 to 40 stored, a lower bound of 55 gives 55 to 55: the upper one follows it up.
    keep_order();
    set_message({});
    changed();
    return true;
}

bool AlertRuleForm::take_high(double v) {
    if (!rule_ || !show_high()) return false;
    rule_->high_threshold = bounded(v);
    // Here it is the new value that gives way: with 20 to 40 stored, an upper bound of 10 ends up
    // as 20, because the lower bound is never moved.
    keep_order();
    set_message({});
    changed();
    return true;
}

bool AlertRuleForm::set_low_text(const QString& text) {
    const auto v = parse_number_text(text);
    if (!v) {
        set_message(gauges::not_a_number_message(text));
        // Nothing was stored, but the signal makes the field show the kept value again in place of
        // the rejected text.
        emit fieldsChanged();
        return false;
    }
    return take_low(*v);
}

bool AlertRuleForm::set_high_text(const QString& text) {
    const auto v = parse_number_text(text);
    if (!v) {
        set_message(gauges::not_a_number_message(text));
        emit fieldsChanged();
        return false;
    }
    return take_high(*v);
}

bool AlertRuleForm::step_low(int direction) {
    // Only the sign of direction counts, and 0 steps up. With a range of 0 to 200 and 90 shown,
    // one step up gives 92. The limits and the order of the bounds are applied by take_low().
    return take_low(shown_low() + (direction < 0 ? -threshold_step() : threshold_step()));
}
bool AlertRuleForm::step_high(int direction) {
    return take_high(shown_high() + (direction < 0 ? -threshold_step() : threshold_step()));
}

// Serves both delays; the member pointer says which one is written. "3" is stored, while "-1",
// "2.5" and text that is no number each get their own refusal.
bool AlertRuleForm::take_delay(const QString& text, double AlertRule::*field) {
    if (!rule_) return false;
    const auto v = parse_number_text(text);
    QString refusal;
    if (!v) refusal = gauges::not_a_number_message(text);
    else if (*v < 0) refusal = QStringLiteral("A delay cannot be below zero");
    else if (*v != std::floor(*v)) refusal = QStringLiteral("A delay is a whole number of seconds");
    if (!refusal.isEmpty()) {
        set_message(refusal);
        emit fieldsChanged();
        return false;
    }
    (*rule_).*field = *v;
    changed();
    return true;
}

bool AlertRuleForm::set_activate_text(const QString& text) { return take_delay(text, &AlertRule::activate_sec); }
bool AlertRuleForm::set_deactivate_text(const QString& text) { return take_delay(text, &AlertRule::deactivate_sec); }

void AlertRuleForm::add_action() {
    guarded(
        [&] {
            if (!can_add_action()) return;
            // The offer depends on the actions the rule already has, and it can be empty even
            // though the rule still has room for more.
            const auto offered = get_alertaction_default_collection(rule_->alert_actions);
            QQuickWindow* w = view_->window();
            if (offered.empty()) {
                uix::toast(NO_MORE_ACTIONS, uix::Toast::kDefaultDuration, w);
                return;
            }
            auto* chooser = uix::create_in_window(w, QStringLiteral("AlertActionChooser"), nullptr,
                                                  QStringLiteral("Velmor.Dashboard"));
            if (!chooser) return;
            QList<QObject*> references;
            // The references are children of the chooser, so they are deleted together with it.
            // Their key is the action's name, which add_action_of_kind() looks up again.
            for (const auto& a : offered)
                references.push_back(new uix::ItemSelectionRef(QString::fromStdString(a->title()),
                                                               alert_action_preview_source(*a),
                                                               QString::fromStdString(a->name()), chooser));
            chooser->setProperty("references", QVariant::fromValue(references));
            // Set after the references, so the chooser has its items by the time it is told it is
            // ready.
            chooser->setProperty("ready", true);
            QPointer<AlertRuleForm> self(this);
            QPointer<QQuickItem> chosen_from(chooser);
            // Kept to notice, when the dialog is answered, that the form has moved on to another
            // rule; the choice is then dropped.
            const AlertRulePtr rule = rule_;
            uix::EditorOptions options;
            options.size = {500, 350};
            options.ok_label = QStringLiteral("SAVE");
            auto* dialog = uix::editor_popup(
                QStringLiteral("Select Action"), chooser,
                [self, rule, chosen_from](uix::ResponsiveDialog* d, bool save) {
                    // Null when the chooser is gone or nothing was selected, and SAVE then only
                    // closes the dialog.
                    auto* picked = chosen_from ? qobject_cast<uix::ItemSelectionRef*>(
                                                     chosen_from->property("selected_item").value<QObject*>())
                                               : nullptr;
                    if (save && picked && self && self->rule_ == rule) self->add_action_of_kind(picked->key().toString());
                    if (d) d->dismiss();
                },
                options, w);
            if (dialog) dialog->set_auto_delete(true);
        },
        "AlertRuleForm");
}

bool AlertRuleForm::add_action_of_kind(const QString& kind) {
    // Checked again, and the offer is built anew, because the rule may have changed while the
    // chooser was open. A kind that is no longer offered returns false.
    if (!can_add_action()) return false;
    for (const auto& a : get_alertaction_default_collection(rule_->alert_actions)) {
        if (QString::fromStdString(a->name()) != kind) continue;
        const int row = int(rule_->alert_actions.size());
        // The new row is announced before the vector grows, as the model reads its count straight
        // from it.
        actions_.beginInsertRows({}, row, row);
        rule_->alert_actions.push_back(a);
        actions_.endInsertRows();
        emit fieldsChanged();
        emit on_rule_updated();
        // Sent last: the view answers by opening the action editor, and by then the row and the
        // rule are complete. The same shared pointer is in the rule, so edits made there reach it
        // directly.
        emit on_edit_action(a);
        return true;
    }
    return false;
}

void AlertRuleForm::edit_action(int index) {
    // The sign is tested before the cast to size_t, which would turn -1 into a huge number.
    if (!rule_ || index < 0 || size_t(index) >= rule_->alert_actions.size()) return;
    emit on_edit_action(rule_->alert_actions[size_t(index)]);
}

void AlertRuleForm::delete_action(int index) {
    guarded(
        [&] {
            if (!rule_ || index < 0 || size_t(index) >= rule_->alert_actions.size()) return;
            // The action is held by pointer, not by row, since rows can shift while the question
            // is open. The answer looks it up in the rule shown at that moment and does nothing
            // when it is not there.
            const AlertActionPtr action = rule_->alert_actions[size_t(index)];
            QPointer<AlertRuleForm> self(this);
            uix::confirm_popup(QStringLiteral("Delete"),
                               QStringLiteral("Delete Action %1?").arg(QString::fromStdString(action->title())),
                               [self, action](uix::ResponsiveDialog* dialog, bool ok) {
                                   if (ok && self && self->rule_) {
                                       const auto& list = self->rule_->alert_actions;
                                       const auto it = std::find(list.begin(), list.end(), action);
                                       if (it != list.end()) self->remove_action(int(it - list.begin()));
                                   }
                                   if (dialog) dialog->dismiss();
                               },
                               {}, view_->window());
        },
        "AlertRuleForm");
}

void AlertRuleForm::remove_action(int index) {
    if (!rule_ || index < 0 || size_t(index) >= rule_->alert_actions.size()) return;
    actions_.beginRemoveRows({}, index, index);
    // The erase sits between the begin and end calls because the model counts the live vector.
    rule_->alert_actions.erase(rule_->alert_actions.begin() + index);
    actions_.endRemoveRows();
    emit fieldsChanged();
    emit on_rule_updated();
}

// ---- AlertRulesView ----

AlertRulesView::AlertRulesView(QQuickItem* parent) : ChannelPreferenceScreen(parent) {
    tab_title = QStringLiteral("Alerts");
    // Edits from either form end in rules_updated(), and a request to edit an action goes straight
    // to open_action().
    connect(&rule_form_, &AlertRuleForm::on_rule_updated, this, &AlertRulesView::rules_updated);
    connect(&action_form_, &AlertActionForm::on_alert_updated, this, &AlertRulesView::rules_updated);
    connect(&rule_form_, &AlertRuleForm::on_edit_action, this, &AlertRulesView::open_action);
    // The tab's title is a copy of title(), so code that changes what title() is made of has to
    // emit titleChanged or the tab keeps the old text.
    connect(this, &AlertRulesView::titleChanged, this, [this] {
        tab_title = title();
        emit tab_titleChanged();
    });
}

void AlertRulesView::set_alertrule_collection(std::shared_ptr<AlertRuleCollection> collection) {
    rules_.beginResetModel();
    collection_ = std::move(collection);
    rules_.endResetModel();
    // The forms still point at a rule and action of the previous collection, so both are emptied
    // and the view returns to the rule list; later edits would otherwise go to data no longer
    // shown.
    action_form_.set_action(nullptr);
    rule_form_.set_rule(nullptr);
    set_screen(QStringLiteral("rule_list"));
    emit rulesChanged();
    emit titleChanged();
}

void AlertRulesView::set_channel(const QString& channel) {
    if (channel == channel_) return;
    channel_ = channel;
    emit channelChanged();
    emit titleChanged();
}

void AlertRulesView::set_range(double min_value, double max_value, int precision) {
    min_ = min_value;
    max_ = max_value;
    // Kept within 0 to 6 decimals, so a precision of 9 acts as 6 and a negative one as 0.
    precision_ = std::clamp(precision, 0, 6);
    emit rangeChanged();
    // The rows and the form print bounds at this precision and must be read again. The title needs
    // no signal, as it uses the unrounded texts.
    rules_.refresh_all();
    rule_form_.refresh();
}

void AlertRulesView::override_values_updated(const gauges::ChannelOverrideEditor& editor) {
    set_range(editor.min_value(), editor.max_value(), editor.precision());
}

// Built from what the forms hold: without a rule it is "Alerts", with one it names the channel and
// bounds, and an open action adds its title at the end.
QString AlertRulesView::title() const {
    const AlertRulePtr& rule = rule_form_.rule();
    if (!rule) return QStringLiteral("Alerts");
    QString text = QStringLiteral("Customize %1").arg(channel_);
    text += QStringLiteral(" : %1 - %2").arg(raw_bound_text(rule->low_threshold), raw_bound_text(rule->high_threshold));
    if (const AlertActionPtr& a = action_form_.action()) text += QStringLiteral(" : %1").arg(QString::fromStdString(a->title()));
    return text;
}

void AlertRulesView::set_screen(const QString& screen) {
    if (screen == screen_) return;
    screen_ = screen;
    emit screenChanged();
}

QString AlertRulesView::range_text(const AlertRule& rule) const {
    const QString sep = rule.range_type == AlertRule::RANGE_BETWEEN ? QStringLiteral("-") : QStringLiteral("->");
    return QStringLiteral("%1 %2 %3").arg(bound_text(rule.low_threshold, precision_), sep,
                                          bound_text(rule.high_threshold, precision_));
}

QString AlertRulesView::delete_question(const AlertRule& rule) {
    // A bound of 0 counts as absent here, but only for the separator: 0 and 50 are joined by "->",
    // 20 and 50 by "-".
    const bool both = rule.low_threshold && rule.high_threshold && *rule.low_threshold != 0 && *rule.high_threshold != 0;
    return QStringLiteral("Delete Group %1 %2 %3?")
        .arg(raw_bound_text(rule.low_threshold), both ? QStringLiteral("-") : QStringLiteral("->"),
             raw_bound_text(rule.high_threshold));
}

double AlertRulesView::new_rule_low() const {
    if (!collection_ || collection_->alert_rules.empty()) return min_;
    double low = min_;
    // The new rule starts where the highest existing one ends: upper bounds of 40 and 70 over a
    // range from 0 give 70. A rule without an upper bound counts as 0, and the result never falls
    // below the range's minimum.
    for (const auto& r : collection_->alert_rules) low = std::max(low, r->high_threshold.value_or(0.0));
    return low;
}

void AlertRulesView::rules_updated() {
    rules_.refresh_all();
    emit titleChanged();
    emit on_rule_updated();
}

void AlertRulesView::add_rule() {
    if (!collection_ || !can_add_rule()) return;
    // Starts enabled and open upwards, so it has a lower bound only, as this range type requires.
    auto rule = std::make_shared<AlertRule>(true, AlertRule::RANGE_GREATHER_THAN_EQUAL, new_rule_low(), std::nullopt);
    const int row = rule_count();
    rules_.beginInsertRows({}, row, row);
    collection_->append(rule);
    rules_.endInsertRows();
    rules_.refresh_all();  // the row before it is no longer the last
    emit rulesChanged();
    // Opened only after the insertion is finished, since select_rule() checks the index against
    // the new count.
    select_rule(row);
    emit on_rule_updated();
}

void AlertRulesView::select_rule(int index) {
    if (!collection_ || index < 0 || index >= rule_count()) return;
    // The action goes first, so the form never pairs an action with a rule it does not belong to.
    action_form_.set_action(nullptr);
    rule_form_.set_rule(collection_->alert_rules[size_t(index)]);
    set_screen(QStringLiteral("group_list"));
    emit titleChanged();
}

void AlertRulesView::move_rule_down(int index) {
    if (!collection_ || index < 0 || index + 1 >= rule_count()) return;
    // Qt wants the row before which the moved one lands, counted before the move: to move row 1
    // below row 2 the target is 3. A target of index + 1 would be the row's own place, which Qt
    // rejects.
    rules_.beginMoveRows({}, index, index, {}, index + 2);
    std::swap(collection_->alert_rules[size_t(index)], collection_->alert_rules[size_t(index) + 1]);
    rules_.endMoveRows();
    // The two rows may have exchanged being first or last, which the move itself does not
    // announce.
    rules_.refresh_all();
    emit on_rule_updated();
}

void AlertRulesView::move_rule_up(int index) {
    if (index <= 0) return;
    // Moving row 2 up is the same swap as moving row 1 down. The bound at the far end is checked
    // there.
    move_rule_down(index - 1);
}

void AlertRulesView::set_rule_enabled(int index, bool enabled) {
    if (!collection_ || index < 0 || index >= rule_count()) return;
    collection_->alert_rules[size_t(index)]->enabled = enabled;
    // Only this role is named, so views need not read the row's other values again.
    emit rules_.dataChanged(rules_.index(index), rules_.index(index), {AlertRuleListModel::RuleEnabledRole});
    emit on_rule_updated();
}

void AlertRulesView::delete_rule(int index) {
    guarded(
        [&] {
            if (!collection_ || index < 0 || index >= rule_count()) return;
            // Holding the rule itself keeps the answer tied to it: if the list is reordered
            // meanwhile, its new row is looked up, and if it has already gone only an error is
            // logged.
            const AlertRulePtr rule = collection_->alert_rules[size_t(index)];
            QPointer<AlertRulesView> self(this);
            uix::confirm_popup(QStringLiteral("Delete"), delete_question(*rule),
                               [self, rule](uix::ResponsiveDialog* dialog, bool ok) {
                                   if (ok && self && self->collection_) {
                                       const auto& list = self->collection_->alert_rules;
                                       const auto it = std::find(list.begin(), list.end(), rule);
                                       if (it != list.end()) self->remove_rule(int(it - list.begin()));
                                       else log_error("AlertRuleList: Error removing {}", rule->to_string());
                                   }
                                   if (dialog) dialog->dismiss();
                               },
                               {}, window());
        },
        "AlertRulesView");
}

void AlertRulesView::remove_rule(int index) {
    if (!collection_ || index < 0 || index >= rule_count()) return;
    // Compared before the erase; afterwards the index would name the following rule or lie past
    // the end.
    const bool current = collection_->alert_rules[size_t(index)] == rule_form_.rule();
    rules_.beginRemoveRows({}, index, index);
    collection_->alert_rules.erase(collection_->alert_rules.begin() + index);
    rules_.endRemoveRows();
    rules_.refresh_all();
    emit rulesChanged();
    // The form would otherwise go on editing a rule that is no longer in the collection. Removing
    // another rule leaves the open one alone.
    if (current) close_rule();
    emit on_rule_updated();
}

void AlertRulesView::open_action(AlertActionPtr action) {
    action_form_.set_action(std::move(action));
    // The rule form keeps its rule, so close_action() can lead back to it.
    set_screen(QStringLiteral("action_editor"));
    emit titleChanged();
}

void AlertRulesView::close_rule() {
    action_form_.set_action(nullptr);
    rule_form_.set_rule(nullptr);
    set_screen(QStringLiteral("rule_list"));
    // The list is read again on the way back, so its rows match what was edited in the rule.
    rules_.refresh_all();
    emit titleChanged();
}

void AlertRulesView::close_action() {
    action_form_.set_action(nullptr);
    set_screen(QStringLiteral("group_list"));
    // Edits to an action refresh the rule rows but not this form's action rows, so a changed title
    // or colour is picked up here.
    rule_form_.refresh();
    emit titleChanged();
}

// Closes the forms and returns to the rule list; the collection and its edits stay as they are.
void AlertRulesView::reset() { close_rule(); }

}  // namespace velmor::dashboard
