/*
 * Holds the state of the event form and turns it into values for a request. Dates and times are
 * kept as the text the user sees and are parsed only when a UTC value or a picker needs them, so
 * half-typed input can sit in the form. The venue id is the source for the track: a change of id
 * or of track manager looks the track up again. Both pickers are built on demand and write to the
 * field named by picker_target_, which has to be set before they open.
 */
#include "screens/lists/event_editor.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/threading.h"
#include "core/timeutil.h"
#include "screens/lists/record_fields.h"
#include "screens/login/login_dialog.h"
#include "uix/host/window_host.h"
#include "uix/picker/picker_dialog.h"
#include "uix/track/track_record.h"

#include <QQuickWindow>

#include <QRegularExpression>

namespace velmor::screens {

namespace {
std::function<void(const QString&)>& event_editor_upgrade_hook() {
    // Empty by default, which makes request_private show the real upgrade dialog.
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace

EventEditor::EventEditor(QQuickItem* parent) : QQuickItem(parent) {
    reset();
}

void EventEditor::set_upgrade_dialog_for_tests(std::function<void(const QString&)> show) {
    event_editor_upgrade_hook() = std::move(show);
}

void EventEditor::reset() {
    // The fields are cleared directly and their signals sent at the end, so listeners to those
    // signals see the finished form. Only the private flag reports its change on the way.
    title_.clear();
    set_private(false);
    venue_id_.clear();
    track_ = nullptr;
    // Read once, so that date and time agree even around midnight. A new event runs from now until
    // the same time tomorrow.
    const QDateTime now = QDateTime::currentDateTime();
    start_time_ = end_time_ = time_text(now.time());
    start_date_ = date_text(now.date());
    end_date_ = date_text(now.date().addDays(1));
    emit titleChanged();
    emit venue_idChanged();
    emit trackChanged();
    emit datesChanged();
}

// Every assignment is applied, also of the record already held.
void EventEditor::set_event(const EventRow& event) {
    event_ = event;
    if (const VelmorEvent* record = event.get(); !record) {
        reset();
    } else {
        title_ = qtext(record->title);
        // Sets the flag as the record has it, without the account check of request_private.
        set_private(json_truthy(record->private_));
        const QDateTime start = iso8601_to_local_datetime(record->start_time.value_or(std::string()));
        const QDateTime end = iso8601_to_local_datetime(record->end_time.value_or(std::string()));
        start_date_ = date_text(start.date());
        start_time_ = time_text(start.time());
        end_date_ = date_text(end.date());
        end_time_ = time_text(end.time());
        emit titleChanged();
        emit datesChanged();
        set_venue_id(qid(record->venue_id));
        // set_venue_id returns early for an id already held, so the lookup is repeated here to
        // pick up a track that was not found before or has been replaced.
        update_track();
    }
    emit eventChanged();
}

void EventEditor::set_title(const QString& t) {
    if (t == title_) return;
    title_ = t;
    emit titleChanged();
}

void EventEditor::set_dates(const QString& start_date, const QString& start_time, const QString& end_date,
                            const QString& end_time) {
    start_date_ = start_date;
    start_time_ = start_time;
    end_date_ = end_date;
    end_time_ = end_time;
    emit datesChanged();
}

void EventEditor::set_private(bool on) {
    if (on == private_) return;
    private_ = on;
    emit privateChanged();
}

void EventEditor::set_venue_id(const QString& id) {
    if (id == venue_id_) return;
    venue_id_ = id;
    emit venue_idChanged();
    update_track();
}

void EventEditor::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    track_manager_ = manager;
    emit track_managerChanged();
    update_track();
}

void EventEditor::update_track() {
    TrackPtr track;
    // Without an id or a manager the track becomes null. The id stays, so a manager set later
    // still finds its track.
    if (!venue_id_.isEmpty() && track_manager_) track = track_manager_->get_track_by_id(venue_id_.toStdString());
    if (track == track_) return;
    track_ = track;
    emit trackChanged();
}

QVariant EventEditor::track() const {
    return track_ ? QVariant::fromValue(uix::TrackRecord(track_)) : QVariant();
}

QString EventEditor::track_name() const {
    return track_ ? QString::fromStdString(track_->name).trimmed() : QString();
}

QString EventEditor::date_format(const QLocale& locale) {
    // One format serves both date_text and parse_date, so text written by the form can be read
    // back in the same locale.
    return locale.language() == QLocale::C ? QStringLiteral("MM/dd/yy") : locale.dateFormat(QLocale::ShortFormat);
}

QDate EventEditor::parse_date(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    // Days and months with or without their leading zero, the year as written or in full.
    QString form = date_format(locale);
    form.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    const bool short_year = !form.contains(QLatin1String("yyyy")) && form.contains(QLatin1String("yy"));
    QDate date = locale.toDate(trimmed, form);
    // Qt reads a two-digit year as 19yy. With the form M/d/yy, 3/7/25 gives 1925 and becomes 2025,
    // while 3/7/75 stays 1975; the turn lies between 68 (2068) and 69 (1969).
    if (date.isValid() && short_year && date.year() < 1969) date = date.addYears(100);
    // A year typed in full does not fit yy, so 3/7/2025 is tried again with yyyy. This comes after
    // the century shift, so a year such as 1925 typed in full is kept.
    if (!date.isValid() && short_year) date = locale.toDate(trimmed, QString(form).replace(QLatin1String("yy"), QLatin1String("yyyy")));
    return date;
}

QTime EventEditor::parse_time(const QString& text) {
    // The C locale keeps AM and PM the same in every user language. A single h also takes the
    // leading zero that time_text writes: 09:05 PM gives 21:05.
    return QLocale::c().toTime(text.trimmed(), QStringLiteral("h:mm AP"));
}

QString EventEditor::date_text(const QDate& date, const QLocale& locale) {
    return date.isValid() ? locale.toString(date, date_format(locale)) : QString();
}

QString EventEditor::time_text(const QTime& time) {
    // Seconds are dropped, as the text has no place for them.
    return time.isValid() ? QLocale::c().toString(QTime(time.hour(), time.minute()), QStringLiteral("hh:mm AP"))
                          : QString();
}

namespace {
QString editor_utc_text(const QString& date_text, const QString& time_text) {
    const QDate date = EventEditor::parse_date(date_text);
    const QTime time = EventEditor::parse_time(time_text);
    // Either part missing or unreadable gives an empty string, so callers must check for it before
    // using the result.
    if (!date.isValid() || !time.isValid()) return {};
    return QString::fromStdString(local_datetime_to_utc_iso8601(QDateTime(date, time, Qt::LocalTime)));
}
}  // namespace

QString EventEditor::start_datetime() const { return editor_utc_text(start_date_, start_time_); }
QString EventEditor::end_datetime() const { return editor_utc_text(end_date_, end_time_); }

// Returns the state the flag ends in, not whether the call worked, so switching off returns false
// as well. A missing connection counts as an account without the feature.
bool EventEditor::request_private(bool on) {
    if (!on) {
        set_private(false);
        return false;
    }
    if (velmor_connection_ && has_private_feature(velmor_connection_->account())) {
        set_private(true);
        return true;
    }
    guarded([] {
        if (event_editor_upgrade_hook()) event_editor_upgrade_hook()(UPGRADE_MESSAGE);
        else show_velmor_upgrade_dialog(UPGRADE_MESSAGE);
    }, "EventEditor");
    set_private(false);
    return false;
}

void EventEditor::apply_track_selection(const QStringList& track_ids) {
    if (track_ids.isEmpty()) {
        remove_track();
        return;
    }
    // Only the first id is used. The second lookup matters when that id is already held and
    // set_venue_id does nothing.
    set_venue_id(track_ids.first());
    update_track();
}

void EventEditor::remove_track() {
    venue_id_.clear();
    emit venue_idChanged();
    if (track_) {
        track_ = nullptr;
        emit trackChanged();
    }
}

// ---- Pickers ------------------------------------------------------------------------------------

void EventEditor::build_pickers() {
    // Builds the pickers shortly before they are needed. If there is no window by then, the open
    // methods try again.
    Clock::instance().schedule_once(this, 0.5, [this] {
        guarded([this] {
            ensure_date_picker();
            ensure_time_picker();
        }, "EventEditor");
    });
}

// The pickers open from inside the event dialog, whose popup lives on the window's overlay: they
// are raised above it.
static void event_editor_raise_picker(QQuickItem* picker) {
    const QQuickItem* content = picker->window() ? picker->window()->contentItem() : nullptr;
    if (!content) return;
    // Starts from the picker's own z and only ever raises it: with siblings at 0 and 5, a picker
    // at 0 goes to 6.
    qreal top = picker->z();
    for (const QQuickItem* sibling : content->childItems())
        if (sibling != picker) top = std::max(top, sibling->z() + 1);
    picker->setZ(top);
}

void EventEditor::ensure_date_picker() {
    // Returning early for an existing picker also keeps the signals from being connected twice.
    if (date_picker_ || !window()) return;
    date_picker_ = qobject_cast<uix::BetterMDDatePicker*>(uix::create_in_window(window(), QStringLiteral("BetterMDDatePicker")));
    if (!date_picker_) return;
    event_editor_raise_picker(date_picker_);
    connect(date_picker_, &uix::BetterMDDatePicker::on_save, this, [this](uix::BetterMDDatePicker* picker, QDate date) {
        picker->dismiss();
        write_target(date_text(date));
    });
    // Cancel only dismisses, so the field keeps its text.
    connect(date_picker_, &uix::PickerDialog::on_cancel, date_picker_, &uix::PickerDialog::dismiss);
}

void EventEditor::ensure_time_picker() {
    if (time_picker_ || !window()) return;
    time_picker_ = qobject_cast<uix::BetterMDTimePicker*>(uix::create_in_window(window(), QStringLiteral("BetterMDTimePicker")));
    if (!time_picker_) return;
    event_editor_raise_picker(time_picker_);
    connect(time_picker_, &uix::BetterMDTimePicker::on_save, this, [this](uix::BetterMDTimePicker* picker, QTime time) {
        write_target(time_text(time));
        picker->dismiss();
    });
    connect(time_picker_, &uix::PickerDialog::on_cancel, time_picker_, &uix::PickerDialog::dismiss);
}

void EventEditor::write_target(const QString& text) {
    QString* field = picker_target_ == QLatin1String("start_date") ? &start_date_
                     : picker_target_ == QLatin1String("end_date")  ? &end_date_
                     : picker_target_ == QLatin1String("start_time") ? &start_time_
                     : picker_target_ == QLatin1String("end_time")   ? &end_time_
                                                                     : nullptr;
    // An unknown target or the same text changes nothing and sends no signal.
    if (!field || *field == text) return;
    *field = text;
    emit datesChanged();
}

void EventEditor::open_date_picker(const QString& field) {
    guarded([&] {
        if (field != QLatin1String("start_date") && field != QLatin1String("end_date")) {
            log_warning("EventEditor: {} is not a date field", field);
            return;
        }
        ensure_date_picker();
        if (!date_picker_) return;
        // The save signal carries a date but no field, so the target is noted before the picker
        // opens.
        picker_target_ = field;
        // The field name doubles as the name of the property read here, so the names checked
        // above, those in write_target and the properties must stay the same.
        const QDate date = parse_date(property(field.toLatin1().constData()).toString());
        if (date.isValid()) date_picker_->set_date(date.day(), date.month(), date.year());
        date_picker_->open();
    }, "EventEditor");
}

void EventEditor::open_time_picker(const QString& field) {
    guarded([&] {
        if (field != QLatin1String("start_time") && field != QLatin1String("end_time")) {
            log_warning("EventEditor: {} is not a time field", field);
            return;
        }
        ensure_time_picker();
        if (!time_picker_) return;
        picker_target_ = field;
        time_picker_->set_time(parse_time(property(field.toLatin1().constData()).toString()));
        time_picker_->open();
    }, "EventEditor");
}

}  // namespace velmor::screens
