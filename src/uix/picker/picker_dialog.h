#pragma once
// The frame of the date and time pickers: a modal layer over its window that is shown by open()
// and hidden by dismiss(); Escape, while it is open, cancels it (on_cancel) and goes no further.
// Build one in its window (create_in_window) and keep it; it is reopened each time.

#include "uix/behaviors/esc_key_handler.h"

#include <QDate>
#include <QQuickItem>
#include <QTime>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class PickerDialog : public QQuickItem, public EscKeyHandlerBehavior {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PickerDialog is the frame of the pickers")
    Q_PROPERTY(bool is_open READ is_open NOTIFY is_openChanged)

public:
    explicit PickerDialog(QQuickItem* parent = nullptr);
    ~PickerDialog() override;

    bool is_open() const { return open_; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void dismiss();
    // CANCEL: on_cancel; the owner closes the picker (dismiss).
    Q_INVOKABLE void cancel();

    bool on_esc_pressed(QQuickWindow* window, QKeyEvent* event) override;

signals:
    void on_cancel();
    void is_openChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool open_ = false;
};

class BetterMDDatePicker : public velmor::uix::PickerDialog {
    Q_OBJECT
    QML_ELEMENT
    // The month the calendar shows.
    Q_PROPERTY(int shown_year READ shown_year NOTIFY shown_monthChanged)
    Q_PROPERTY(int shown_month READ shown_month NOTIFY shown_monthChanged)
    // Of the month shown: its title ("December 2026"), its number of days, and the column of its
    // first day in a week that starts on Sunday (0 to 6).
    Q_PROPERTY(QString month_title READ month_title NOTIFY shown_monthChanged)
    Q_PROPERTY(int days_in_month READ days_in_month NOTIFY shown_monthChanged)
    Q_PROPERTY(int first_weekday READ first_weekday NOTIFY shown_monthChanged)
    // The selected day.
    Q_PROPERTY(QDate selected_date READ selected_date NOTIFY selected_dateChanged)
    Q_PROPERTY(int selected_year READ selected_year NOTIFY selected_dateChanged)
    Q_PROPERTY(int selected_month READ selected_month NOTIFY selected_dateChanged)
    Q_PROPERTY(int selected_day READ selected_day NOTIFY selected_dateChanged)
    // The selected day as the header shows it ("Tue, Dec 15").
    Q_PROPERTY(QString header_text READ header_text NOTIFY selected_dateChanged)

public:
    explicit BetterMDDatePicker(QQuickItem* parent = nullptr);

    int shown_year() const { return shown_year_; }
    int shown_month() const { return shown_month_; }
    QString month_title() const;
    int days_in_month() const { return QDate(shown_year_, shown_month_, 1).daysInMonth(); }
    int first_weekday() const { return QDate(shown_year_, shown_month_, 1).dayOfWeek() % 7; }
    QDate selected_date() const { return selected_; }
    int selected_year() const { return selected_.year(); }
    int selected_month() const { return selected_.month(); }
    int selected_day() const { return selected_.day(); }
    QString header_text() const;

    // Shows that month and selects the day; a two-digit year is read as 2000 + year. ValueError
    // when there is no such day (the picker is left as it was).
    void set_date(int day, int month, int year);
    // For QML: the same; false (logged) when the day does not exist.
    Q_INVOKABLE bool set_date_checked(int day, int month, int year);
    // Shows the month before or after the one shown.
    Q_INVOKABLE void show_previous_month();
    Q_INVOKABLE void show_next_month();
    // A tap on a day of the calendar.
    void select(const QDate& date);
    Q_INVOKABLE void select_day(int year, int month, int day) { select(QDate(year, month, day)); }
    // OK: on_save with the selected date; the owner closes the picker.
    Q_INVOKABLE void save();

signals:
    void on_save(velmor::uix::BetterMDDatePicker* picker, QDate date);
    void shown_monthChanged();
    void selected_dateChanged();

private:
    void show_month(int year, int month);
    int shown_year_;
    int shown_month_;
    QDate selected_;
};

class BetterMDTimePicker : public velmor::uix::PickerDialog {
    Q_OBJECT
    QML_ELEMENT
    // The time as the header shows it ("03:45 PM").
    Q_PROPERTY(QString time_text READ time_text NOTIFY timeChanged)
    // The time shown, to the minute.
    Q_PROPERTY(QTime time READ time NOTIFY timeChanged)
    // On the 12-hour dial: 1 to 12, and whether it is after noon.
    Q_PROPERTY(int hour12 READ hour12 NOTIFY timeChanged)
    Q_PROPERTY(int minute READ minute NOTIFY timeChanged)
    Q_PROPERTY(bool pm READ pm NOTIFY timeChanged)

public:
    explicit BetterMDTimePicker(QQuickItem* parent = nullptr);

    QTime time() const { return time_; }
    int hour12() const { return time_.hour() % 12 == 0 ? 12 : time_.hour() % 12; }
    int minute() const { return time_.minute(); }
    bool pm() const { return time_.hour() >= 12; }
    QString time_text() const;

    // Seconds are dropped; an invalid time is ignored.
    Q_INVOKABLE void set_time(const QTime& time);
    // From the dial: hour12 1 to 12, minute 0 to 59; other values are ignored.
    Q_INVOKABLE void set_dial(int hour12, int minute, bool pm);
    // OK: on_save with the time; the owner closes the picker.
    Q_INVOKABLE void save();

signals:
    void on_save(velmor::uix::BetterMDTimePicker* picker, QTime time);
    void timeChanged();

private:
    QTime time_;
};

}  // namespace velmor::uix
