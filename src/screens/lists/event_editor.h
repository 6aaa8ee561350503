#pragma once
// The form of the event dialogs: title, private flag, start and end date and time, and the
// venue's track. Dates show as month/day/two-digit year and times as a 12-hour clock
// ("03:45 PM"); both read back as local time and go to the service as UTC text.
//
// The track is chosen in a dialog of the track browser, which the form does not know: a press
// of its edit button emits track_selection_requested with the current venue id; whoever shows
// the browser answers with apply_track_selection (the chosen ids; none removes the track).
//
// The date and time fields are read-only: a touch opens the date or the time picker on that
// field (open_date_picker, open_time_picker), and the picker's OK writes into it. The two
// pickers are built once, in the editor's window, and kept.

#include "core/property.h"
#include "screens/lists/record_rows.h"
#include "screens/base/velmor_connection.h"
#include "service/tracks/track_manager.h"
#include "uix/picker/picker_dialog.h"

#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QTime>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class EventEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    // The record being edited; every assignment is applied, none restores the defaults
    // (hand-written setter).
    Q_PROPERTY(velmor::screens::EventRow event READ event WRITE set_event NOTIFY eventChanged)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    Q_PROPERTY(bool private READ is_private NOTIFY privateChanged)
    Q_PROPERTY(QString venue_id READ venue_id WRITE set_venue_id NOTIFY venue_idChanged)
    // A TrackRecord, or none.
    Q_PROPERTY(QVariant track READ track NOTIFY trackChanged)
    Q_PROPERTY(QString track_name READ track_name NOTIFY trackChanged)
    Q_PROPERTY(bool has_track READ has_track NOTIFY trackChanged)
    Q_PROPERTY(QString start_date MEMBER start_date_ NOTIFY datesChanged)
    Q_PROPERTY(QString end_date MEMBER end_date_ NOTIFY datesChanged)
    Q_PROPERTY(QString start_time MEMBER start_time_ NOTIFY datesChanged)
    Q_PROPERTY(QString end_time MEMBER end_time_ NOTIFY datesChanged)

public:
    static inline const QString UPGRADE_MESSAGE = QStringLiteral(
        "\n\nCreate private events and access more features with a Velmor Pro account.\n\n"
        "Level up your racecraft and upgrade today!");

    explicit EventEditor(QQuickItem* parent = nullptr);
    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &EventEditor::velmor_connectionChanged);
    }

    EventRow event() const { return event_; }
    void set_event(const EventRow& event);
    bool is_private() const { return private_; }
    QString venue_id() const { return venue_id_; }
    void set_venue_id(const QString& id);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    QVariant track() const;
    QString track_name() const;
    bool has_track() const { return track_ != nullptr; }
    QString title() const { return title_; }
    void set_title(const QString& t);
    void set_dates(const QString& start_date, const QString& start_time, const QString& end_date,
                   const QString& end_time);

    // The date and time fields as UTC service text; empty when a field cannot be read.
    Q_INVOKABLE QString start_datetime() const;
    Q_INVOKABLE QString end_datetime() const;

    // The private checkbox turned on or off: on needs the account feature, else the upgrade
    // dialog opens and the answer is false (the box turns off again).
    Q_INVOKABLE bool request_private(bool on);

    // The date fields in the locale's short date form (the C locale's is the C library's "%x",
    // "12/14/26" for 14 December 2026), read back in the locale they were written in; a
    // two-digit year lies in 1969 to 2068, as the C library reads it. The time fields on a
    // 12-hour clock in every locale, "03:45 PM" (read with or without the hour's leading zero,
    // in either case).
    static QString date_format(const QLocale& locale = QLocale());
    static QDate parse_date(const QString& text, const QLocale& locale = QLocale());
    static QString date_text(const QDate& date, const QLocale& locale = QLocale());
    static QTime parse_time(const QString& text);
    static QString time_text(const QTime& time);

    // Half a second later, builds the date and the time picker unless they are built.
    Q_INVOKABLE void build_pickers();
    // A touch on a date field ("start_date" or "end_date") or a time field ("start_time" or
    // "end_time"): the picker, built now if needed, opens on the field's value.
    Q_INVOKABLE void open_date_picker(const QString& field);
    Q_INVOKABLE void open_time_picker(const QString& field);
    uix::BetterMDDatePicker* date_picker() const { return date_picker_; }
    uix::BetterMDTimePicker* time_picker() const { return time_picker_; }
    // The field the open picker writes into.
    QString picker_target() const { return picker_target_; }

    Q_INVOKABLE void open_track_selection() { emit track_selection_requested(venue_id_); }
    Q_INVOKABLE void apply_track_selection(const QStringList& track_ids);
    Q_INVOKABLE void remove_track();

    // For tests: the upgrade dialog is shown through this (default: the login layer's).
    static void set_upgrade_dialog_for_tests(std::function<void(const QString&)> show);

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void eventChanged();
    void titleChanged();
    void privateChanged();
    void venue_idChanged();
    void trackChanged();
    void datesChanged();
    void track_selection_requested(const QString& venue_id);

private:
    void reset();
    void update_track();
    void set_private(bool on);
    void ensure_date_picker();
    void ensure_time_picker();
    void write_target(const QString& text);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    EventRow event_;
    QString title_;
    bool private_ = false;
    QString venue_id_;
    TrackPtr track_;
    QString start_date_, end_date_, start_time_, end_time_;
    QString picker_target_;
    QPointer<uix::BetterMDDatePicker> date_picker_;
    QPointer<uix::BetterMDTimePicker> time_picker_;
};

}  // namespace velmor::screens
