// Timestamp conversions and the date texts of the event screens, in a zone with daylight saving.
#include "core/errors.h"
#include "core/timeutil.h"
#include "support/testkit.h"

#include "support/test_main.h"
#include <QTimeZone>
#include <limits>
#include <memory>

using namespace velmor;

namespace {

// Checks the conversions between epoch seconds, ISO 8601 texts and QDateTime, then the short date
// and age texts built on them. Expected local values hold for Europe/Berlin, one hour ahead of UTC
// in winter and two in summer, so initTestCase() sets that zone before any rows are built and
// cleanupTestCase() drops it. This helper makes a date-time in whatever zone is local at the call,
// which is why it depends on that order. Most conversions are table-driven, with accepted and
// rejected input in separate tables.
QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

}  // namespace

class TestTimeUtil : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Without the zone file the local offsets below could not be relied on. A failure here
        // makes Qt Test skip the test functions, instead of reporting a long list of wrong hours.
        QVERIFY(QFile::exists("/usr/share/zoneinfo/Europe/Berlin"));
        zone_ = std::make_unique<testing::ScopedTimeZone>("Europe/Berlin");
    }
    // Ends the zone override once the last test has run, without waiting for the test object to be
    // destroyed.
    void cleanupTestCase() { zone_.reset(); }

    void time_to_epoch_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<qlonglong>("epoch");
        QTest::newRow("Z") << "2024-12-12T12:34:56Z" << 1734006896LL;
        QTest::newRow("fraction and Z, fraction dropped") << "2024-12-12T12:34:56.789Z" << 1734006896LL;
        // A text without Z is read as UTC too. Taken as Berlin time it would give 3600 less,
        // 1734003296.
        QTest::newRow("no Z") << "2024-12-12T12:34:56" << 1734006896LL;
        QTest::newRow("epoch start") << "1970-01-01T00:00:00" << 0LL;
        QTest::newRow("one fraction digit") << "2019-05-01T10:00:00.1" << 1556704800LL;
        // The fraction is cut, not rounded: .999999 still belongs to second 1556704800.
        QTest::newRow("six fraction digits") << "2019-05-01T10:00:00.999999Z" << 1556704800LL;
        QTest::newRow("before 1970") << "1969-12-31T23:59:59Z" << -1LL;
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << 1709164800LL;
        // The accepted dates run from year 1 to the end of year 9999; this row and the next are
        // the two ends.
        QTest::newRow("first date") << "0001-01-01T00:00:00" << -62135596800LL;
        QTest::newRow("last second") << "9999-12-31T23:59:59Z" << 253402300799LL;
    }
    void time_to_epoch() {
        QFETCH(QString, timestamp);
        QFETCH(qlonglong, epoch);
        QCOMPARE(velmor::time_to_epoch(timestamp.toStdString()), epoch);
    }

    void time_to_epoch_rejects_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("reason");  // part of the error text besides the timestamp
        // Rows with this reason fail on the shape of the text. The rows from month 13 on have the
        // right shape but a field out of range, and their error has to name that field.
        const QString form = "expected YYYY-MM-DDTHH:MM:SS";
        QTest::newRow("empty") << "" << form;
        QTest::newRow("date only") << "2024-12-12" << form;
        QTest::newRow("blank separator") << "2024-12-12 12:34:56" << form;
        QTest::newRow("one-digit month") << "2024-1-12T12:34:56" << form;
        QTest::newRow("no seconds") << "2024-12-12T12:34Z" << form;
        // Six fraction digits is the most accepted, as the table of valid timestamps shows; the
        // seventh makes the text invalid.
        QTest::newRow("seven fraction digits") << "2024-12-12T12:34:56.1234567" << form;
        QTest::newRow("point without digits") << "2024-12-12T12:34:56." << form;
        QTest::newRow("letter in fraction") << "2024-12-12T12:34:56.78a" << form;
        // time_to_epoch() takes nothing but Z as a zone, while iso8601_to_local_datetime() does
        // accept offsets.
        QTest::newRow("zone offset") << "2024-12-12T12:34:56+00:00" << form;
        QTest::newRow("two Zs") << "2024-12-12T12:34:56ZZ" << form;
        QTest::newRow("trailing blank") << "2024-12-12T12:34:56 " << form;
        QTest::newRow("month 13") << "2024-13-01T00:00:00" << "month 13 is out of range";
        QTest::newRow("29 February 2023") << "2023-02-29T00:00:00" << "day 29 is out of range for month 2";
        QTest::newRow("day 0") << "2024-01-00T00:00:00" << "day 0";
        QTest::newRow("hour 24") << "2024-12-12T24:00:00" << "hour 24";
        QTest::newRow("minute 60") << "2024-12-12T12:60:00" << "minute 60";
        // Seconds end at 59, so even a leap second that really took place is refused.
        QTest::newRow("leap second") << "2016-12-31T23:59:60Z" << "second 60";
        QTest::newRow("year 0") << "0000-01-01T00:00:00" << "year 0";
    }
    void time_to_epoch_rejects() {
        QFETCH(QString, timestamp);
        QFETCH(QString, reason);
        try {
            velmor::time_to_epoch(timestamp.toStdString());
            // Reached only when the call returned a value for a timestamp it had to refuse.
            QFAIL("no ValueError");
        } catch (const ValueError& e) {
            const QString text = QString::fromUtf8(e.what());
            // The message must quote the offending timestamp; for the empty row that means a bare
            // pair of quotes.
            QVERIFY2(text.contains("'" + timestamp + "'"), qPrintable(text));
            QVERIFY2(text.contains(reason), qPrintable(text));
        }
    }

    void epoch_to_time_data() {
        QTest::addColumn<double>("epoch");
        QTest::addColumn<QString>("text");
        QTest::newRow("winter") << 1734006896.0 << "2024-12-12T12:34:56Z";
        QTest::newRow("track record") << 1556704800.0 << "2019-05-01T10:00:00Z";
        QTest::newRow("epoch start") << 0.0 << "1970-01-01T00:00:00Z";
        QTest::newRow("fraction dropped") << 1734006896.789 << "2024-12-12T12:34:56Z";
        // Fractions go down to the lower whole second, also below zero: -1.5 becomes -2, which is
        // 23:59:58. Cutting towards zero would give -1 and 23:59:59.
        QTest::newRow("negative fraction goes to the second before") << -1.5 << "1969-12-31T23:59:58Z";
        // Doubles of this size are about 0.00000024 apart, so the literal is already stored as
        // exactly 1734006897. The second comes from the number itself and not from rounding in the
        // conversion.
        QTest::newRow("a hair below a whole second") << 1734006896.9999999 << "2024-12-12T12:34:57Z";
        QTest::newRow("first date") << -62135596800.0 << "0001-01-01T00:00:00Z";
        QTest::newRow("last second") << 253402300799.0 << "9999-12-31T23:59:59Z";
    }
    void epoch_to_time() {
        QFETCH(double, epoch);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(velmor::epoch_to_time(epoch)), text);
        // Whole seconds read back unchanged.
        if (epoch == std::floor(epoch)) QCOMPARE(double(velmor::time_to_epoch(text.toStdString())), epoch);
    }

    void epoch_to_time_from_text_data() {
        QTest::addColumn<QString>("epoch");
        QTest::addColumn<QString>("text");  // empty: ValueError
        QTest::newRow("integer text") << "1734006896" << "2024-12-12T12:34:56Z";
        QTest::newRow("blanks around") << " 1556704800\n" << "2019-05-01T10:00:00Z";
        QTest::newRow("fraction") << "1734006896.5" << "2024-12-12T12:34:56Z";
        // 1.5e9 is 1500000000 seconds, so the text is read as a floating-point number and not just
        // as a row of digits.
        QTest::newRow("exponent") << "1.5e9" << "2017-07-14T02:40:00Z";
        QTest::newRow("plus sign") << "+0" << "1970-01-01T00:00:00Z";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("word") << "yesterday" << "";
        QTest::newRow("trailing letters") << "12x" << "";
        // Blanks are accepted around the number but not inside it.
        QTest::newRow("two numbers") << "1 2" << "";
        QTest::newRow("nan") << "nan" << "";
        // This parses as a number but lies far beyond 253402300799, the last second of year 9999.
        QTest::newRow("out of range") << "1e20" << "";
    }
    void epoch_to_time_from_text() {
        QFETCH(QString, epoch);
        QFETCH(QString, text);
        // An empty expected text marks a row that must throw; no valid epoch produces an empty
        // text.
        if (text.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ValueError, velmor::epoch_to_time(epoch.toStdString()));
        } else {
            QCOMPARE(QString::fromStdString(velmor::epoch_to_time(epoch.toStdString())), text);
        }
    }

    void epoch_to_time_rejects_non_finite_numbers() {
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::epoch_to_time(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::epoch_to_time(std::numeric_limits<double>::infinity()));
        // This one is finite, but it lies before year 1, which starts at -62135596800, so it is
        // refused for its range.
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::epoch_to_time(-1e12));
    }

    void iso8601_to_local_datetime_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<qlonglong>("epoch_ms");
        QTest::addColumn<QString>("local_time");
        QTest::addColumn<int>("offset");  // of the local zone at that instant
        QTest::newRow("Z in winter") << "2024-12-12T12:34:56Z" << 1734006896000LL << "13:34:56.000" << 3600;
        QTest::newRow("Z in summer") << "2024-07-01T12:00:00Z" << 1719835200000LL << "14:00:00.000" << 7200;
        QTest::newRow("positive offset") << "2024-07-01T14:00:00+02:00" << 1719835200000LL << "14:00:00.000" << 7200;
        // 08:00 at four hours behind UTC is 12:00 UTC, which reads 14:00 in Berlin in July. The
        // offset in the text fixes the instant and does not survive into the result.
        QTest::newRow("negative offset") << "2024-07-01T08:00:00-04:00" << 1719835200000LL << "14:00:00.000" << 7200;
        // 12:34:56 at one hour ahead is 11:34:56 UTC, hence 3600 seconds less than the first row.
        QTest::newRow("offset without colon") << "2024-12-12T12:34:56+0100" << 1734003296000LL << "12:34:56.000" << 3600;
        QTest::newRow("fraction") << "2024-12-12T12:34:56.789Z" << 1734006896789LL << "13:34:56.789" << 3600;
        // QDateTime resolves milliseconds, so the digits after .123 are lost.
        QTest::newRow("long fraction") << "2024-12-12T12:34:56.123456Z" << 1734006896123LL << "13:34:56.123" << 3600;
        // A blank between date and time is fine here, although time_to_epoch() rejects it.
        QTest::newRow("blank separator") << "2024-12-12 12:34:56Z" << 1734006896000LL << "13:34:56.000" << 3600;
        QTest::newRow("no seconds") << "2024-12-12T12:34Z" << 1734006840000LL << "13:34:00.000" << 3600;
    }
    void iso8601_to_local_datetime() {
        QFETCH(QString, timestamp);
        QFETCH(qlonglong, epoch_ms);
        QFETCH(QString, local_time);
        QFETCH(int, offset);
        const QDateTime dt = velmor::iso8601_to_local_datetime(timestamp.toStdString());
        QCOMPARE(dt.toMSecsSinceEpoch(), epoch_ms);
        // The instant alone would also match a result kept in UTC or at a fixed offset; the result
        // has to be in local time, since callers read its date and time fields directly.
        QCOMPARE(dt.timeSpec(), Qt::LocalTime);
        QCOMPARE(dt.time().toString("HH:mm:ss.zzz"), local_time);
        QCOMPARE(dt.offsetFromUtc(), offset);
    }

    void iso8601_without_zone_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::newRow("date and time") << "2024-12-12T12:34:56";
        QTest::newRow("with fraction") << "2024-12-12T12:34:56.5";
        // A lone date counts as a valid timestamp that lacks a zone, so it gets this message and
        // not the one for unparsable text.
        QTest::newRow("date only") << "2024-12-12";
    }
    void iso8601_without_zone() {
        QFETCH(QString, timestamp);
        try {
            velmor::iso8601_to_local_datetime(timestamp.toStdString());
            QFAIL("no ValueError");
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "ISO 8601 timestamp must include timezone information");
        }
    }

    void iso8601_unparsable_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "yesterday";
        QTest::newRow("zone letter not Z") << "2024-12-12T12:34:56Q";
        QTest::newRow("zone after a blank") << "2024-12-12T12:34:56 Z";
        QTest::newRow("offset hours out of range") << "2024-12-12T12:34:56+25:00";
        QTest::newRow("short offset") << "2024-12-12T12:34:56+1";
        // The shape is right but the date does not exist; it must be refused, not carried over
        // into March.
        QTest::newRow("day out of range") << "2024-02-30T00:00:00Z";
        QTest::newRow("point without digits") << "2024-12-12T12:34:56.Z";
        QTest::newRow("text after the zone") << "2024-12-12T12:34:56Zx";
    }
    void iso8601_unparsable() {
        QFETCH(QString, timestamp);
        try {
            velmor::iso8601_to_local_datetime(timestamp.toStdString());
            QFAIL("no ValueError");
        } catch (const ValueError& e) {
            const QString text = QString::fromUtf8(e.what());
            // Only the start is compared, so the message may go on with a more exact reason after
            // the quoted timestamp.
            QVERIFY2(text.startsWith("Invalid isoformat string: '" + timestamp + "'"), qPrintable(text));
        }
    }

    void local_datetime_to_utc_iso8601_data() {
        QTest::addColumn<QDateTime>("dt");
        QTest::addColumn<QString>("text");
        QTest::newRow("local winter") << local(2024, 12, 12, 13, 34, 56) << "2024-12-12T12:34:56Z";
        // 14:00:00.999 in summer time is 12:00:00.999 UTC; the fraction is dropped and does not
        // round up to 12:00:01.
        QTest::newRow("local summer, fraction dropped") << local(2024, 7, 1, 14, 0, 0, 999) << "2024-07-01T12:00:00Z";
        // Going back the hour to UTC also changes day, month and year: 00:30 on 1 January becomes
        // 23:30 on 31 December.
        QTest::newRow("local just after midnight") << local(2025, 1, 1, 0, 30, 0) << "2024-12-31T23:30:00Z";
        QTest::newRow("UTC") << QDateTime(QDate(2024, 12, 12), QTime(12, 34, 56), Qt::UTC) << "2024-12-12T12:34:56Z";
        // New York is four hours behind UTC in July, so 08:00 there is 12:00 UTC. The date-time's
        // own zone counts here, not the local one.
        QTest::newRow("other zone")
            << QDateTime(QDate(2024, 7, 1), QTime(8, 0), QTimeZone("America/New_York")) << "2024-07-01T12:00:00Z";
    }
    void local_datetime_to_utc_iso8601() {
        QFETCH(QDateTime, dt);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(velmor::local_datetime_to_utc_iso8601(dt)), text);
    }

    void utc_text_round_trips_through_local_time() {
        // The last three lie at the zone changes. 01:00 UTC on 31 March is the moment the clock
        // jumps from 02:00 to 03:00. On 27 October both 00:30 and 01:30 UTC read 02:30 in Berlin,
        // so the round trip works only if the QDateTime still knows which of the two it stands
        // for.
        for (const char* text : {"2024-12-12T12:34:56Z", "2024-07-01T12:00:00Z", "2024-03-31T01:00:00Z",
                                 "2024-10-27T00:30:00Z", "2024-10-27T01:30:00Z"}) {
            const QDateTime dt = velmor::iso8601_to_local_datetime(text);
            QCOMPARE(velmor::local_datetime_to_utc_iso8601(dt), std::string(text));
        }
    }

    void invalid_datetime_is_an_error() {
        // A default-made QDateTime is invalid and has no fields to print, so both functions must
        // throw instead of returning an empty or made-up text.
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::local_datetime_to_utc_iso8601(QDateTime()));
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::format_time(QDateTime()));
    }

    void format_iso8601_to_local_date_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("date");
        QTest::newRow("winter") << "2024-12-12T12:34:56Z" << "12/12/24";
        QTest::newRow("new year only in local time") << "2024-12-31T23:30:00Z" << "01/01/25";
        // 22:30 UTC plus two hours is 00:30 on 1 July. The next row has the same time of day in
        // winter, where one hour gives 23:30 and the date stays.
        QTest::newRow("next day only with summer time") << "2024-06-30T22:30:00Z" << "07/01/24";
        QTest::newRow("same day in winter time") << "2024-12-30T22:30:00Z" << "12/30/24";
        // 23:00 at five hours behind UTC is 04:00 UTC on 6 March and 05:00 in Berlin, so the day
        // printed is not the one in the text.
        QTest::newRow("offset") << "2024-03-05T23:00:00-05:00" << "03/06/24";
        QTest::newRow("year 2000") << "2000-01-02T12:00:00Z" << "01/02/00";
    }
    void format_iso8601_to_local_date() {
        QFETCH(QString, timestamp);
        QFETCH(QString, date);
        QCOMPARE(QString::fromStdString(velmor::format_iso8601_to_local_date(timestamp.toStdString())), date);
    }

    void format_iso8601_to_local_date_empty_and_errors() {
        // A missing timestamp and an empty one both give an empty text without an error; other
        // text that cannot be converted still throws, including the function's own output form.
        QCOMPARE(velmor::format_iso8601_to_local_date(std::nullopt), std::string());
        QCOMPARE(velmor::format_iso8601_to_local_date(""), std::string());
        QCOMPARE(velmor::format_iso8601_to_local_date(std::string()), std::string());
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::format_iso8601_to_local_date("2024-12-12T12:34:56"));
        QVERIFY_THROWS_EXCEPTION(ValueError, velmor::format_iso8601_to_local_date("12/12/24"));
    }

    void format_time_and_date() {
        const QDateTime dt = local(2024, 3, 5, 7, 8, 9);
        // The month comes first: 5 March is 03/05/24.
        QCOMPARE(velmor::format_time(dt), std::string("03/05/24 07:08:09"));
        QCOMPARE(velmor::format_date(dt), std::string("03/05/24"));
        // A date-time in another zone shows its own fields.
        const QDateTime utc(QDate(2024, 12, 31), QTime(23, 30, 0), Qt::UTC);
        // Converted to Berlin time this would read 01/01/25 00:30:00.
        QCOMPARE(velmor::format_time(utc), std::string("12/31/24 23:30:00"));
    }

    void friendly_format_time_ago_data() {
        QTest::addColumn<qlonglong>("age_ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << 0LL << "Just now";
        QTest::newRow("59.999 s") << 59999LL << "Just now";
        // A time slightly ahead of now, here by 30 seconds, is shown like a fresh one and not as a
        // negative age.
        QTest::newRow("in the future") << -30000LL << "Just now";
        QTest::newRow("one minute") << 60000LL << "1 min ago";
        // Minutes are rounded down: 119 seconds is still one minute, and 120 is the first to give
        // two.
        QTest::newRow("119 s") << 119000LL << "1 min ago";
        QTest::newRow("two minutes") << 120000LL << "2 mins ago";
        QTest::newRow("59 minutes") << 3599000LL << "59 mins ago";
        // The minutes stay in the text even when they are 0, and "min" takes its plural only from
        // 2 on.
        QTest::newRow("one hour") << 3600000LL << "1 hour 0 min ago";
        QTest::newRow("hour and a minute") << 3660000LL << "1 hour 1 min ago";
        QTest::newRow("hour and two minutes") << 3720000LL << "1 hour 2 mins ago";
        QTest::newRow("two hours") << 7200000LL << "2 hours 0 min ago";
        // 86399 seconds is 23 hours, 59 minutes and 59 seconds. One second more reaches a full
        // day, where the age gives way to the date and time.
        QTest::newRow("just below a day") << 86399000LL << "23 hours 59 mins ago";
        QTest::newRow("a day: the date and time") << 86400000LL << "12/11/24 12:00:00";
    }
    void friendly_format_time_ago() {
        QFETCH(qlonglong, age_ms);
        QFETCH(QString, text);
        // A fixed now keeps the rows independent of the clock. The age is subtracted from it, so
        // the one-day row stands for noon on 11 December.
        const QDateTime now = local(2024, 12, 12, 12, 0, 0);
        QCOMPARE(QString::fromStdString(velmor::friendly_format_time_ago(now.addMSecs(-age_ms), now)), text);
    }

    void friendly_format_time_ago_counts_real_time_over_a_zone_change() {
        // 01:30 to 04:30 local on the night summer time starts is two hours, not three.
        const QDateTime before = local(2024, 3, 31, 1, 30, 0);
        // Before the change Berlin is at plus one hour, so 01:30 is 00:30 UTC; after it at plus
        // two, so 04:30 is 02:30 UTC. Subtracting the clock readings would give 3 hours.
        const QDateTime after = local(2024, 3, 31, 4, 30, 0);
        QCOMPARE(velmor::friendly_format_time_ago(before, after), std::string("2 hours 0 min ago"));
    }

    void friendly_format_time_ago_defaults_to_now() {
        // Leaves out the second argument; the moment between the two clock readings stays far
        // below the minute at which the text changes.
        QCOMPARE(velmor::friendly_format_time_ago(QDateTime::currentDateTime()), std::string("Just now"));
    }

private:
    // Holds the zone override from initTestCase() to cleanupTestCase(), because it has to outlive
    // the single test functions.
    std::unique_ptr<testing::ScopedTimeZone> zone_;
};

VELMOR_TEST_GUILESS_MAIN(TestTimeUtil)
#include "tst_timeutil.moc"
