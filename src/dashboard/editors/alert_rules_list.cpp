/*
 * Lists the channels that have alert rules, each with a short count, and starts editing, deleting
 * or adding from a row. refresh() rebuilds two parallel string lists from the preference store,
 * and the row model answers from those copies, so a change in the store shows only after another
 * refresh(). Editing and adding end in on_edit with a channel name, while deletion changes the
 * store itself once the user agrees. The dialogs answer later, so their callbacks hold guarded
 * pointers and a channel name instead of a row number.
 */
#include "dashboard/editors/alert_rules_list.h"

#include "core/threading.h"
#include "dashboard/alerts/alertrules.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialogs.h"
#include "uix/toast/toast.h"

#include <QQuickWindow>

namespace velmor::dashboard {

// ---- AlertRulesSummaryModel ----

AlertRulesSummaryModel::AlertRulesSummaryModel(AlertRulesList* owner) : QAbstractListModel(owner), owner_(owner) {}

// The list is flat: a valid parent is a row, and a row has no children.
int AlertRulesSummaryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(channels_.size()); }

QVariant AlertRulesSummaryModel::data(const QModelIndex& index, int role) const {
    // An index kept from before a refresh can lie past the end, and it then gets an empty value
    // instead of reading outside the lists.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
    case ChannelRole: return channels_[index.row()];
    case SummaryRole: return summaries_[index.row()];
    default: return {};
    }
}

QHash<int, QByteArray> AlertRulesSummaryModel::roleNames() const {
    return {{ChannelRole, "channel"}, {SummaryRole, "summary"}};
}

// ---- AlertRulesList ----

AlertRulesList::AlertRulesList(QQuickItem* parent) : QQuickItem(parent) {}

void AlertRulesList::set_prefs(VelmorUserPrefs* prefs) {
    prefs_ = prefs;
    refresh();
}

void AlertRulesList::set_available_channels(const QStringList& channels) { available_ = channels; }

// An index outside the rows gives an empty string, which edit_channel and delete_channel take as
// nothing to do.
QString AlertRulesList::channel_at(int index) const {
    return index >= 0 && index < channel_count() ? rows_.channels_[index] : QString();
}

// With 3 rules of which 1 is disabled the text is "3 rules, 1 off"; with none disabled the second
// part is left out.
QString AlertRulesList::summary_text(int rules, int disabled) {
    QString text = rules == 1 ? QStringLiteral("1 rule") : QStringLiteral("%1 rules").arg(rules);
    if (disabled > 0) text += QStringLiteral(", %1 off").arg(disabled);
    return text;
}

void AlertRulesList::refresh() {
    // Both lists are emptied and refilled between the begin and end of the reset, so views drop
    // their old rows before the contents change.
    rows_.beginResetModel();
    rows_.channels_.clear();
    rows_.summaries_.clear();
    if (prefs_) {
        // The section's map is ordered by channel name; a channel whose collection holds no
        // rule has nothing to list.
        for (const auto& [channel, stored] : prefs_->alert_rules()) {
            // An entry that is not an AlertRuleCollection gives a null cast and is skipped like an
            // empty one.
            const auto* rules = dynamic_cast<const AlertRuleCollection*>(stored.get());
            if (!rules || rules->alert_rules.empty()) continue;
            int disabled = 0;
            for (const auto& r : rules->alert_rules)
                if (r && !r->enabled) ++disabled;
            // The two lists must grow together, because data() reads both at the same row.
            rows_.channels_.push_back(QString::fromStdString(channel));
            rows_.summaries_.push_back(summary_text(int(rules->alert_rules.size()), disabled));
        }
    }
    rows_.endResetModel();
    emit channelsChanged();
}

QStringList AlertRulesList::channels_without_rules() const {
    QStringList out;
    // Offered A, B, B, C with rules on A, the result is B, C: the second test drops repeats within
    // the available list itself.
    for (const QString& c : available_)
        if (!rows_.channels_.contains(c) && !out.contains(c)) out.push_back(c);
    return out;
}

void AlertRulesList::edit_channel(int index) {
    const QString channel = channel_at(index);
    if (!channel.isEmpty()) emit on_edit(channel);
}

void AlertRulesList::delete_channel(int index) {
    guarded(
        [&] {
            // The name is taken before the question is asked, so a refresh that shifts the rows
            // while the dialog is open cannot redirect the deletion to another channel.
            const QString channel = channel_at(index);
            if (channel.isEmpty()) return;
            QPointer<AlertRulesList> self(this);
            uix::confirm_popup(QStringLiteral("Delete"), QStringLiteral("Delete the alert rules of %1?").arg(channel),
                               [self, channel](uix::ResponsiveDialog* dialog, bool ok) {
                                   if (ok && self) self->remove_channel(channel);
                                   if (dialog) dialog->dismiss();
                               },
                               {}, window());
        },
        "AlertRulesList");
}

void AlertRulesList::remove_channel(const QString& channel) {
    // The list is read again even when the store no longer holds the channel, which clears a row
    // that had gone stale.
    if (prefs_ && prefs_->alert_rules().contains(channel.toStdString())) prefs_->remove_alertrules(channel.toStdString());
    refresh();
}

void AlertRulesList::add_channel() {
    guarded(
        [&] {
            const QStringList offered = channels_without_rules();
            QQuickWindow* w = window();
            if (offered.isEmpty()) {
                uix::toast(QStringLiteral("No more channels available"), uix::Toast::kDefaultDuration, w);
                return;
            }
            auto* selector = qobject_cast<NewAlertRuleChannelSelector*>(
                uix::create_in_window(w, QStringLiteral("NewAlertRuleChannelSelector"), nullptr,
                                      QStringLiteral("Velmor.Dashboard")));
            if (!selector) return;
            selector->set_channels(offered);
            QPointer<AlertRulesList> self(this);
            QPointer<NewAlertRuleChannelSelector> chosen_from(selector);
            uix::EditorOptions options;
            options.size = {400, 500};
            // There is no OK button because pressing a row already makes the choice.
            options.hide_ok = true;
            QPointer<uix::ResponsiveDialog> dialog = uix::editor_popup(
                QStringLiteral("Select Channel"), selector,
                [](uix::ResponsiveDialog* d, bool) {
                    if (d) d->dismiss();
                },
                options, w);
            if (!dialog) return;
            dialog->set_auto_delete(true);
            // A pressed row is the choice: the dialog closes and the channel goes to the owner.
            connect(selector, &NewAlertRuleChannelSelector::on_channel_selected, this, [self, dialog](const QString& c) {
                // The chooser is dismissed before on_edit goes out, so whatever the owner opens in
                // response does not compete with it. Either object may be gone by then, hence the
                // two checks.
                if (dialog) dialog->dismiss();
                if (self) emit self->on_edit(c);
            });
        },
        "AlertRulesList");
}

// ---- NewAlertRuleChannelSelector ----

void NewAlertRuleChannelSelector::set_channels(const QStringList& channels) {
    if (channels == channels_) return;
    channels_ = channels;
    emit channelsChanged();
}

void NewAlertRuleChannelSelector::select_channel(const QString& channel) {
    // A name that is not among the offered channels is ignored, so listeners receive only offered
    // ones.
    if (!channels_.contains(channel)) return;
    if (selected_ != channel) {
        selected_ = channel;
        emit selected_channelChanged();
    }
    // Sent even when the channel was selected already, so pressing the same row again still counts
    // as a choice; only the property's change signal is held back.
    emit on_channel_selected(channel);
}

}  // namespace velmor::dashboard
