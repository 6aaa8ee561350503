// The date and time pickers and their field texts: two-digit years of this century, days that
// do not exist refused, set_date on an open or reused picker, and the picked instant through
// the service's time texts and back.
#include "support/dialog_kit.h"

#include "core/errors.h"
#include "core/timeutil.h"
#include "uix/host/window_host.h"
#include "uix/picker/picker_dialog.h"
#include "uix/picker/picker_text.h"

#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor;
using namespace velmor::uix;
using namespace velmor::testing;

// Checks the date and time helpers against tables of good and bad values, then works the two
// picker dialogs in a real window with mouse and keyboard. A slot ending in _data fills the rows
// for the slot it is named after, which Qt Test runs once per row. The text helpers refuse bad
// input by throwing ValueError, while the date picker's checked setter answers false and keeps its
// date. The dialog slots create a window and picker of their own, so the style set at the start is
// the only thing the slots share.
class TestDatePickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_material_style(); }

    void dates_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("date");  // invalid: refused
        QTest::newRow("four-digit year") << 15 << 12 << 2026 << QDate(2026, 12, 15);
        QTest::newRow("two-digit year") << 3 << 1 << 26 << QDate(2026, 1, 3);
        QTest::newRow("year 00") << 1 << 1 << 0 << QDate(2000, 1, 1);
        QTest::newRow("year 99 is this century too") << 31 << 12 << 99 << QDate(2099, 12, 31);
        QTest::newRow("leap day") << 29 << 2 << 24 << QDate(2024, 2, 29);
        // 2024 divides by four and has a 29 February; 2025 does not, so the same day and month are
        // refused.
        QTest::newRow("no leap day") << 29 << 2 << 2025 << QDate();
        QTest::newRow("31 April") << 31 << 4 << 2026 << QDate();
        QTest::newRow("day 0") << 0 << 5 << 2026 << QDate();
        QTest::newRow("month 13") << 1 << 13 << 2026 << QDate();
    }
    void dates() {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QDate, date);
        // A row with an invalid QDate expects the throw and ends here, since there is no date to
        // compare.
        if (!date.isValid()) {
            QVERIFY_THROWS_EXCEPTION(ValueError, make_picker_date(day, month, year));
            return;
        }
        QCOMPARE(make_picker_date(day, month, year), date);
        // The text keeps two digits of the year, so this trip only works for 2000 to 2099: 2099 is
        // written as 99 and read back as 2099.
        QCOMPARE(parse_picker_date(format_picker_date(date)), date);
    }

    // Dates are month first with a two-digit year, times are 12-hour with AM or PM. The four-digit
    // year is refused here although make_picker_date accepts 2026 as a number.
    void field_texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("is_date");
        QTest::addColumn<bool>("valid");
        QTest::newRow("date") << "12/15/26" << true << true;
        QTest::newRow("date, 30 February") << "02/30/26" << true << false;
        QTest::newRow("date, four-digit year") << "12/15/2026" << true << false;
        QTest::newRow("date, day first") << "15.12.26" << true << false;
        QTest::newRow("time") << "03:45 PM" << false << true;
        QTest::newRow("time, midnight") << "12:00 AM" << false << true;
        QTest::newRow("time, hour 13") << "13:00 PM" << false << false;
        QTest::newRow("time, hour 00") << "00:30 AM" << false << false;
        QTest::newRow("time, 24-hour") << "15:45" << false << false;
    }
    void field_texts() {
        QFETCH(QString, text);
        QFETCH(bool, is_date);
        QFETCH(bool, valid);
        if (is_date) {
            // Comparing texts instead of dates also pins the zero padding and the order of the
            // parts.
            if (!valid) QVERIFY_THROWS_EXCEPTION(ValueError, parse_picker_date(text));
            else QCOMPARE(format_picker_date(parse_picker_date(text)), text);
        } else {
            if (!valid) QVERIFY_THROWS_EXCEPTION(ValueError, parse_picker_time(text));
            else QCOMPARE(format_picker_time(parse_picker_time(text)), text);
        }
    }

    // Hour 12 is the odd one: 12 AM becomes 0 and 12 PM stays 12, while other PM hours gain 12, so
    // 03:45 PM is 15:45.
    void times_on_the_12_hour_clock() {
        QCOMPARE(parse_picker_time("12:00 AM"), QTime(0, 0));
        QCOMPARE(parse_picker_time("12:30 PM"), QTime(12, 30));
        QCOMPARE(parse_picker_time("03:45 PM"), QTime(15, 45));
        // Seconds are cut, not rounded; rounding up would turn 23:59:59 into 12:00 AM.
        QCOMPARE(format_picker_time(QTime(23, 59, 59)), "11:59 PM");
    }

    void the_picked_instant_round_trips_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("afternoon") << QDate(2026, 12, 15) << QTime(15, 45);
        // East of UTC this local time still falls on 31 December in the UTC text, so a date read
        // from that text without converting back would be a day off.
        QTest::newRow("just after midnight") << QDate(2026, 1, 1) << QTime(0, 5);
        QTest::newRow("summer") << QDate(2025, 7, 4) << QTime(23, 59);
    }
    // Goes from local time to the UTC text and back. The milliseconds compare the instant itself,
    // whatever zone the QDateTime carries; the date and time are compared after toLocalTime, as
    // the user would read them.
    void the_picked_instant_round_trips() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const QDateTime picked = picked_local_datetime(date, time);
        const std::string utc = local_datetime_to_utc_iso8601(picked);
        const QDateTime back = iso8601_to_local_datetime(utc);
        QCOMPARE(back.toMSecsSinceEpoch(), picked.toMSecsSinceEpoch());
        QCOMPARE(back.toLocalTime().date(), date);
        QCOMPARE(back.toLocalTime().time(), time);
        QCOMPARE(QString::fromStdString(format_iso8601_to_local_date(utc)), format_picker_date(date));
    }

    void set_date_moves_a_reused_picker() {
        LookWindow w{{800, 600}};
        QVERIFY(w.exposed());
        auto* picker = qobject_cast<BetterMDDatePicker*>(create_in_window(w.get(), "BetterMDDatePicker"));
        QVERIFY(picker);
        picker->set_date(15, 12, 2026);
        picker->open();
        // The click below is aimed at where day_20 lies in the window, so a frame is rendered
        // before its position is taken.
        render_frame(w.get());
        QQuickItem* day = find_named(picker, "day_20");
        QVERIFY(day);
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, centre_of(day));
        QCOMPARE(picker->selected_date(), QDate(2026, 12, 20));

        picker->set_date(3, 2, 27);  // moved while open
        QCOMPARE(picker->shown_month(), 2);
        QCOMPARE(picker->shown_year(), 2027);
        QCOMPARE(picker->selected_date(), QDate(2027, 2, 3));
        QCOMPARE(picker->days_in_month(), 28);
        QCOMPARE(picker->first_weekday(), 1);  // 1 February 2027 is a Monday

        // 30 February does not exist, so the call returns false and 3 February, set just before,
        // stays selected.
        QVERIFY(!picker->set_date_checked(30, 2, 2027));  // refused: the picker stays
        QCOMPARE(picker->selected_date(), QDate(2027, 2, 3));

        QSignalSpy saved(picker, &BetterMDDatePicker::on_save);
        QVERIFY(click_button(w.get(), "OK"));
        QCOMPARE(saved.count(), 1);
        // The date is the second argument of on_save, hence index 1.
        QCOMPARE(saved.first().at(1).toDate(), QDate(2027, 2, 3));
        QVERIFY(picker->is_open());  // the owner closes it
    }

    void escape_cancels_the_open_picker() {
        LookWindow w{{800, 600}};
        QVERIFY(w.exposed());
        auto* picker = qobject_cast<BetterMDTimePicker*>(create_in_window(w.get(), "BetterMDTimePicker"));
        QVERIFY(picker);
        // Seconds are dropped, and 15:45 shows on the dial as hour 3 with PM on.
        picker->set_time(QTime(15, 45, 30));
        QCOMPARE(picker->time(), QTime(15, 45));
        QCOMPARE(picker->hour12(), 3);
        QVERIFY(picker->pm());
        // The last argument is PM: 12 with PM off is hour 0, so this gives 00:05 and not 12:05.
        picker->set_dial(12, 5, false);
        QCOMPARE(picker->time(), QTime(0, 5));
        picker->set_dial(13, 5, false);  // not on the dial
        QCOMPARE(picker->time(), QTime(0, 5));

        QSignalSpy cancelled(picker, &BetterMDTimePicker::on_cancel);
        QTest::keyClick(w.get(), Qt::Key_Escape);  // closed: not taken
        QCOMPARE(cancelled.count(), 0);
        picker->open();
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!picker->is_open());
    }
};

VELMOR_TEST_MAIN(TestDatePickers)
#include "tst_date_pickers.moc"
