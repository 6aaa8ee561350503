#pragma once
// The list of every channel that has alert rules, with a chooser for a channel to give rules
// to and, per channel, an edit and a delete action. It reads and changes the preference store's
// "alerts" section; editing a channel's rules is the owner's (on_edit hands it the channel).

#include "core/prefs.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <string>

namespace velmor::dashboard {

class AlertRulesList;

// The rows: one per channel with rules, by channel name.
class AlertRulesSummaryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of an AlertRulesList")
    Q_PROPERTY(velmor::dashboard::AlertRulesList* owner READ owner CONSTANT)

public:
    enum Role { ChannelRole = Qt::UserRole + 1, SummaryRole };

    explicit AlertRulesSummaryModel(AlertRulesList* owner);
    AlertRulesList* owner() const { return owner_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class AlertRulesList;
    AlertRulesList* owner_;
    QStringList channels_;
    QStringList summaries_;
};

class AlertRulesList : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::dashboard::AlertRulesSummaryModel* channels READ channels CONSTANT)
    Q_PROPERTY(int channel_count READ channel_count NOTIFY channelsChanged)

public:
    explicit AlertRulesList(QQuickItem* parent = nullptr);

    // The store whose "alerts" section is listed (null: none); the list is read again.
    void set_prefs(VelmorUserPrefs* prefs);
    // The channels the chooser may offer (those of the current laps, say).
    void set_available_channels(const QStringList& channels);

    AlertRulesSummaryModel* channels() { return &rows_; }
    int channel_count() const { return int(rows_.channels_.size()); }
    QString channel_at(int index) const;
    // The available channels that have no rules yet, in the given order.
    QStringList channels_without_rules() const;
    // A row's second line: "1 rule" or "N rules", with how many are switched off.
    static QString summary_text(int rules, int disabled);

    // Reads the section again.
    Q_INVOKABLE void refresh();
    // A row's edit icon: on_edit with its channel.
    Q_INVOKABLE void edit_channel(int index);
    // A row's trash icon: asks first, then removes the channel's rules from the store.
    Q_INVOKABLE void delete_channel(int index);
    void remove_channel(const QString& channel);
    // The add item: the chooser of the channels without rules, or the toast "No more channels
    // available" when none is left; a chosen channel goes to on_edit.
    Q_INVOKABLE void add_channel();

signals:
    void on_edit(const QString& channel);
    void channelsChanged();

private:
    QPointer<VelmorUserPrefs> prefs_;
    QStringList available_;
    AlertRulesSummaryModel rows_{this};
};

// The chooser of a channel to give rules to: one row per channel offered.
class NewAlertRuleChannelSelector : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList channels READ channels WRITE set_channels NOTIFY channelsChanged)
    Q_PROPERTY(QString selected_channel READ selected_channel NOTIFY selected_channelChanged)

public:
    explicit NewAlertRuleChannelSelector(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    QStringList channels() const { return channels_; }
    void set_channels(const QStringList& channels);
    QString selected_channel() const { return selected_; }
    // A row pressed: selects its channel (one of channels) and dispatches on_channel_selected.
    Q_INVOKABLE void select_channel(const QString& channel);

signals:
    void on_channel_selected(const QString& channel);
    void channelsChanged();
    void selected_channelChanged();

private:
    QStringList channels_;
    QString selected_;
};

}  // namespace velmor::dashboard
