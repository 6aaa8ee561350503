/*
 * Keeps a modal layer that is shown and hidden over its window, and the date and time state that
 * the two pickers build on it. open_ pairs open() with dismiss(), so that the Escape handler is
 * switched on and off together with visibility. Changes of month, day and time end in show_month,
 * select and set_time, which drop a value that changes nothing before they signal. save() and
 * cancel() only emit and leave the picker open; Escape is the one path here that both cancels and
 * dismisses.
 */
#include "uix/picker/picker_dialog.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/threading.h"
#include "uix/picker/picker_text.h"

#include <QLocale>
#include <QMouseEvent>
#include <QQuickWindow>

namespace velmor::uix {

// ---- PickerDialog ------------------------------------------------------------------------

PickerDialog::PickerDialog(QQuickItem* parent) : QQuickItem(parent) {
    setVisible(false);
    setAcceptedMouseButtons(Qt::AllButtons);
    setZ(900);
}

// A picker destroyed while open has not gone through dismiss(), so the handler is taken off here
// as well.
PickerDialog::~PickerDialog() { disable_esc_handler(); }

void PickerDialog::open() {
    guarded([this] {
        if (open_) return;
        if (!window()) {
            log_warning("PickerDialog: cannot open without a window");
            return;
        }
        // Set ahead of the signal: a slot then reads the new is_open, and an open() called from it
        // returns at once.
        open_ = true;
        enable_esc_handler(window());
        setVisible(true);
        emit is_openChanged();
    }, "PickerDialog");
}

void PickerDialog::dismiss() {
    guarded([this] {
        if (!open_) return;
        open_ = false;
        disable_esc_handler();
        setVisible(false);
        emit is_openChanged();
    }, "PickerDialog");
}

void PickerDialog::cancel() {
    guarded([this] { emit on_cancel(); }, "PickerDialog");
}

bool PickerDialog::on_esc_pressed(QQuickWindow*, QKeyEvent*) {
    // on_cancel goes out while the picker is still open. If its slot already dismisses the picker,
    // the dismiss() below finds open_ false and does nothing, so is_openChanged is not emitted
    // twice.
    cancel();
    dismiss();
    return true;
}

void PickerDialog::mousePressEvent(QMouseEvent* event) {
    // Modal: what lies beneath gets nothing while the picker is open.
    event->accept();
}

// ---- BetterMDDatePicker ------------------------------------------------------------------

BetterMDDatePicker::BetterMDDatePicker(QQuickItem* parent)
    : PickerDialog(parent), selected_(QDate::currentDate()) {
    shown_year_ = selected_.year();
    shown_month_ = selected_.month();
}

void BetterMDDatePicker::show_month(int year, int month) {
    if (shown_year_ == year && shown_month_ == month) return;
    shown_year_ = year;
    shown_month_ = month;
    emit shown_monthChanged();
}

void BetterMDDatePicker::set_date(int day, int month, int year) {
    // Built before any member changes, because it throws for a day that does not exist.
    const QDate date = make_picker_date(day, month, year);
    // Takes the year from the date, not from the argument: 26 has become 2026 by now. Slots of
    // shown_monthChanged run before select() and still see the old selection.
    show_month(date.year(), date.month());
    select(date);
}

bool BetterMDDatePicker::set_date_checked(int day, int month, int year) {
    try {
        set_date(day, month, year);
        return true;
    } catch (const Error& e) {
        log_warning("BetterMDDatePicker: {}", e.what());
        return false;
    }
}

void BetterMDDatePicker::show_previous_month() {
    // Counting from day 1 exists in each month, and addMonths carries the year: January 2026 gives
    // December 2025.
    const QDate first = QDate(shown_year_, shown_month_, 1).addMonths(-1);
    show_month(first.year(), first.month());
}

void BetterMDDatePicker::show_next_month() {
    const QDate first = QDate(shown_year_, shown_month_, 1).addMonths(1);
    show_month(first.year(), first.month());
}

void BetterMDDatePicker::select(const QDate& date) {
    // select_day() passes its numbers on unchecked, so an impossible day such as February 30
    // arrives as an invalid date and is dropped here. The month shown does not follow the
    // selection.
    if (!date.isValid() || date == selected_) return;
    selected_ = date;
    emit selected_dateChanged();
}

QString BetterMDDatePicker::month_title() const {
    // The C locale keeps the month name in English whatever the system's language is.
    return QLocale::c().toString(QDate(shown_year_, shown_month_, 1), QStringLiteral("MMMM yyyy"));
}

QString BetterMDDatePicker::header_text() const {
    return QLocale::c().toString(selected_, QStringLiteral("ddd, MMM d"));
}

void BetterMDDatePicker::save() {
    guarded([this] { emit on_save(this, selected_); }, "BetterMDDatePicker");
}

// ---- BetterMDTimePicker ------------------------------------------------------------------

BetterMDTimePicker::BetterMDTimePicker(QQuickItem* parent) : PickerDialog(parent) {
    const QTime now = QTime::currentTime();
    // Held without seconds, as set_time() compares whole minutes with it.
    time_ = QTime(now.hour(), now.minute());
}

void BetterMDTimePicker::set_time(const QTime& time) {
    if (!time.isValid()) return;
    const QTime minute(time.hour(), time.minute());
    if (minute == time_) return;
    time_ = minute;
    emit timeChanged();
}

void BetterMDTimePicker::set_dial(int hour12, int minute, bool pm) {
    if (hour12 < 1 || hour12 > 12 || minute < 0 || minute > 59) return;
    // Hour 12 wraps to 0 before the half-day is added: 12 AM gives 0, 12 PM gives 12 and 3 PM
    // gives 15.
    set_time(QTime(hour12 % 12 + (pm ? 12 : 0), minute));
}

QString BetterMDTimePicker::time_text() const { return format_picker_time(time_); }

void BetterMDTimePicker::save() {
    guarded([this] { emit on_save(this, time_); }, "BetterMDTimePicker");
}

}  // namespace velmor::uix
