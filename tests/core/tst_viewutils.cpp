// Display formatters: lap times, clock times of samples, numbers, and the clock sequencer.
#include "core/viewutils.h"
#include "support/fake_clock.h"
#include "support/testkit.h"

#include "support/test_main.h"
#include <cmath>
#include <limits>
#include <memory>

using namespace velmor;

namespace {

// Tables pin the text of the lap-time, clock-time and number formatters, and two tests on a fake
// clock pin when the items of a sequence fire. Optional inputs travel through the tables as
// QVariant, an invalid one standing for none, and optional_of turns them back just before the
// call. The clock-time rows depend on the process time zone, so initTestCase sets Berlin for the
// whole run and the test that needs UTC overrides it locally.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// U+2007 is as wide as a digit in fonts with tabular figures, so it holds the place of a missing
// tens digit. An ordinary space in its place would fail the padded rows.
const QString FIGURE_SPACE = QString(QChar(0x2007));

// Only an invalid QVariant becomes none. Zero, NaN and infinity are valid variants, so they reach
// the formatter as values and exercise its own checks.
std::optional<double> optional_of(const QVariant& v) {
    return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

}  // namespace

class TestViewUtils : public QObject {
    Q_OBJECT
private slots:
    // Qt Test skips the test functions when initTestCase fails, so missing zone data shows up here
    // and not as wrong hours in the tables.
    void initTestCase() {
        // A zone with daylight saving, so that the offset at each instant matters.
        QVERIFY(QFile::exists("/usr/share/zoneinfo/Europe/Berlin"));
        // Held in a member because a local object would end with this function, before the first
        // test runs.
        zone_ = std::make_unique<testing::ScopedTimeZone>("Europe/Berlin");
    }
    void cleanupTestCase() { zone_.reset(); }

    void format_laptime_data() {
        QTest::addColumn<QVariant>("minutes");
        QTest::addColumn<bool>("pad");
        QTest::addColumn<QString>("text");
        const QString null_text = QString::fromUtf8(NULL_LAP_TIME.data(), NULL_LAP_TIME.size());
        QTest::newRow("half minute") << QVariant(1.5) << false << "1:30.00";
        QTest::newRow("two-digit minutes") << QVariant(12.25) << false << "12:15.00";
        QTest::newRow("seconds zero-padded") << QVariant(1.0 + 5.5 / 60) << false << "1:05.50";
        // 0.0001 minutes is 0.006 s, which rounds to 0.01 s.
        QTest::newRow("tiny rounds up to a centisecond") << QVariant(0.0001) << false << "0:00.01";
        QTest::newRow("none") << QVariant() << false << null_text;
        // Exactly zero counts as no lap, while -0.00001 further down prints "0:00.00": the null
        // text depends on the value before rounding, not on the rounded one.
        QTest::newRow("zero") << QVariant(0.0) << false << null_text;
        QTest::newRow("infinite") << QVariant(infinity) << false << null_text;
        QTest::newRow("nan") << QVariant(not_a_number) << false << null_text;
        // Rounding carries into the minutes instead of showing ":60.00".
        QTest::newRow("carry 1.99999") << QVariant(1.99999) << false << "2:00.00";
        // 0.99999 minutes is 59.9994 s, or 60.00 at two decimals, so the minute has to go up from
        // 0 to 1.
        QTest::newRow("carry below one minute") << QVariant(0.99999) << false << "1:00.00";
        QTest::newRow("carry to 60 minutes") << QVariant(59.99999) << false << "60:00.00";
        // 59.994 s rounds down to 59.99; the carry starts only from 59.995 s.
        QTest::newRow("just below carrying") << QVariant(1.0 + 59.994 / 60) << false << "1:59.99";
        QTest::newRow("hundreds of minutes") << QVariant(123.5) << false << "123:30.00";
        QTest::newRow("negative") << QVariant(-1.5) << false << "-1:30.00";
        QTest::newRow("negative carry") << QVariant(-1.99999) << false << "-2:00.00";
        QTest::newRow("negative rounding to zero has no sign") << QVariant(-0.00001) << false << "0:00.00";
        QTest::newRow("pad one-digit minutes") << QVariant(1.5) << true << FIGURE_SPACE + "1:30.00";
        QTest::newRow("pad zero minutes") << QVariant(0.5) << true << FIGURE_SPACE + "0:30.00";
        QTest::newRow("no pad for two digits") << QVariant(12.25) << true << "12:15.00";
        QTest::newRow("no pad for three digits") << QVariant(123.5) << true << "123:30.00";
        // Padding is decided on the rounded minutes: 9.99999 has one digit before rounding and two
        // after it, so no figure space is added.
        QTest::newRow("pad after carry to 10") << QVariant(9.99999) << true << "10:00.00";
        // "-1" already fills the two places before the colon.
        QTest::newRow("sign takes the pad place") << QVariant(-1.5) << true << "-1:30.00";
        QTest::newRow("null text is not padded") << QVariant() << true << null_text;
    }
    void format_laptime() {
        QFETCH(QVariant, minutes);
        QFETCH(bool, pad);
        QFETCH(QString, text);
        // The velmor:: prefix is needed: inside the class the plain name finds this test slot,
        // which hides the formatter.
        QCOMPARE(QString::fromStdString(velmor::format_laptime(optional_of(minutes), pad)), text);
    }

    void format_utc_millis_data() {
        QTest::addColumn<QVariant>("millis");
        QTest::addColumn<QString>("text");
        const QString null_text = QString::fromUtf8(NULL_TIME_OF_DAY.data(), NULL_TIME_OF_DAY.size());
        QTest::newRow("none") << QVariant() << null_text;
        // Zero is a real instant, the start of 1970 UTC, but is shown as no time; the negative
        // value below is formatted normally.
        QTest::newRow("zero") << QVariant(0.0) << null_text;
        QTest::newRow("nan") << QVariant(not_a_number) << null_text;
        QTest::newRow("infinite") << QVariant(infinity) << null_text;
        QTest::newRow("after year 9999") << QVariant(1e20) << null_text;
        QTest::newRow("before year 1") << QVariant(-1e20) << null_text;
        // The instant is 12:34:56 UTC in December, one hour behind Berlin. The summer row is
        // 12:00:00 UTC in July and moves by two, so a fixed offset cannot pass both.
        QTest::newRow("winter, UTC+1") << QVariant(1734006896000.0) << "13:34:56";
        QTest::newRow("summer, UTC+2") << QVariant(1719835200000.0) << "14:00:00";
        QTest::newRow("fraction shows the second begun") << QVariant(1734006896999.0) << "13:34:56";
        // One second before 1970 is 23:59:59 UTC on the day before, and 00:59:59 in Berlin.
        QTest::newRow("before 1970") << QVariant(-1000.0) << "00:59:59";
        // Daylight saving starts 2024-03-31 at 01:00 UTC: 02:00 local jumps to 03:00.
        QTest::newRow("last second of winter time") << QVariant(1711846799000.0) << "01:59:59";
        // One second after the row above, yet the text moves by an hour and a second: the offset
        // must be looked up for the instant itself.
        QTest::newRow("first second of summer time") << QVariant(1711846800000.0) << "03:00:00";
        // ... and ends 2024-10-27 at 01:00 UTC: 03:00 local falls back to 02:00.
        QTest::newRow("last second of summer time") << QVariant(1729990799000.0) << "02:59:59";
        QTest::newRow("first second of winter time") << QVariant(1729990800000.0) << "02:00:00";
    }
    void format_utc_millis() {
        QFETCH(QVariant, millis);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(velmor::format_utc_millis(optional_of(millis))), text);
    }

    void format_utc_millis_at_the_end_of_dates() {
        // The last second of year 9999 UTC is already year 10000 in Berlin.
        const double last_second = 253402300799000.0;
        // Berlin is an hour ahead, which gives 00:59:59 on 1 January 10000. The range check
        // therefore has to look at the local date, not the UTC one.
        QCOMPARE(velmor::format_utc_millis(last_second), std::string(NULL_TIME_OF_DAY));
        testing::ScopedTimeZone utc("UTC");
        QCOMPARE(velmor::format_utc_millis(last_second), std::string("23:59:59"));
        // This is midnight UTC on 1 January of year 1, so the lower limit itself is still
        // formatted.
        QCOMPARE(velmor::format_utc_millis(-62135596800000.0), std::string("00:00:00"));
    }

    void autoformat_number_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 5.0 << "5";
        QTest::newRow("negative whole") << -3.0 << "-3";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        // 1e20 is beyond the range of a 64-bit integer (about 9.2e18), so whole numbers cannot be
        // printed by way of one.
        QTest::newRow("all digits of 1e20") << 1e20 << "100000000000000000000";
        QTest::newRow("all digits of -1e16") << -1e16 << "-10000000000000000";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("ten-thousandth") << 0.0001 << "0.0001";
        QTest::newRow("small exponent") << 1e-05 << "1e-05";
        // The sum is not the double nearest to 0.3, and it takes 17 significant digits to read the
        // same double back.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("plus infinity") << infinity << "+∞";
        QTest::newRow("minus infinity") << -infinity << "-∞";
        QTest::newRow("nan") << not_a_number << "nan";
    }
    void autoformat_number() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(velmor::autoformat_number(value)), text);
    }

    void clock_sequencer_spaces_the_items() {
        testing::FakeClock clock;
        const double start = clock.now();
        std::vector<std::pair<int, double>> fired;
        // i is captured by copy because the parameter is gone once item returns; fired and clock
        // outlive the callbacks and are captured by reference.
        auto item = [&](int i) { return [&, i] { fired.emplace_back(i, clock.now()); }; };

        velmor::clock_sequencer({item(0), item(1), item(2)});
        // Stops just short of the default first delay of 0.2 s; the next 0.01 s reaches it.
        clock.advance(0.19);
        QVERIFY(fired.empty());
        clock.advance(0.01);
        QCOMPARE(fired.size(), std::size_t(1));
        // One jump must run both remaining items, and each must see its own due time, 0.4 s and
        // 0.6 s after the start, not the end of the jump.
        clock.advance(1.0);
        QCOMPARE(fired.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(fired[i].first, i);
            QVERIFY(std::fabs(fired[i].second - (start + 0.2 + 0.2 * i)) < 1e-9);
        }
    }

    void clock_sequencer_custom_delays() {
        testing::FakeClock clock;
        const double start = clock.now();
        std::vector<double> times;
        auto item = [&] { times.push_back(clock.now() - start); };
        // The first number is the delay before the first item, the second the gap between items:
        // 1.0 s, then 1.0 + 0.5 = 1.5 s.
        velmor::clock_sequencer({item, item}, 1.0, 0.5);
        // Far past the last due time, so the count of two also shows that no item runs again.
        clock.advance(5.0);
        QCOMPARE(times.size(), std::size_t(2));
        QVERIFY(std::fabs(times[0] - 1.0) < 1e-9);
        QVERIFY(std::fabs(times[1] - 1.5) < 1e-9);
    }

private:
    std::unique_ptr<testing::ScopedTimeZone> zone_;
};

VELMOR_TEST_GUILESS_MAIN(TestViewUtils)
#include "tst_viewutils.moc"
