// The AiM and MoTeC CSV readers over small exports of each form (tests/fixtures/convert/aim_*,
// motec_*): quoted and unquoted, comma padding, repeated names rows, units given as blanks,
// short and over-long data lines, text values, a blank line inside the data, header-only files,
// the header errors, progress and cancellation.
#include <QDateTime>
#include "support/test_main.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "core/errors.h"
#include "core/input_limits.h"
#include "racecalc/converters/aim_converter.h"
#include "racecalc/converters/aim_motec_vbox_numbers.h"
#include "racecalc/converters/motec_converter.h"
#include "converted_log_kit.h"
#include "support/testkit.h"

using namespace velmor;
using namespace velmor::testing;

namespace {

// The start passed to a conversion unless a test gives another. Expected Utc values are the
// Interval plus this, so the row at 50 ms has Utc 1050 and the row at 1333 ms has Utc 2333.
constexpr int64_t UTC0 = 1000;

// Each call makes a new reader, so no state passes from one conversion to the next. Whatever is
// not "aim" gives the MoTeC reader, so a new kind needs its own branch here.
std::unique_ptr<BaseTelemetryConverter> reader(const QString& kind) {
    if (kind == "aim") return std::make_unique<AimTelemetryConverter>();
    return std::make_unique<MotecTelemetryConverter>();
}

// Leaving out `utc0` means UTC0, not "no start"; a test that wants the start taken from the file
// passes std::nullopt itself. The `testing::` qualifier is needed because this function hides the
// kit's function of the same name. The temporary reader lives until the end of the whole
// expression, so the reference to it stays valid during the conversion.
IntermediateTelemetryObject convert_ok(const QString& kind, const QString& path, std::optional<int64_t> utc0 = UTC0) {
    return testing::convert_ok(*reader(kind), path, utc0);
}

// The text must end in "Z": Qt::ISODate then reads it as UTC, while a time without an offset would
// be taken as local time and the result would change with the machine's time zone.
qint64 utc_ms(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// A minimal AiM file around the given header lines and data lines.
QByteArray aim_file(const QByteArray& header, const QByteArray& data) {
    // `header` must end with a newline, so that the newline added here makes the empty line that
    // ends the header. After it come the names row, the units row, one blank line and the data.
    // There are two channels, so a data line that fits has two fields, such as "0,1".
    return header + "\n\"Time\",\"GPS Speed\"\n\"s\",\"km/h\"\n\n" + data;
}

}  // namespace

// Qt Test calls a slot once for each row that the slot's `_data` function adds. QFETCH finds a
// column by its name and needs the exact type given to addColumn, so the two functions of a pair
// must be changed together.
class TestAimMotec : public QObject {
    Q_OBJECT
private slots:
    // The columns follow the arguments of check_converted. `intervals` is the whole first column
    // and so also fixes the number of rows read, while `values` is one complete row, chosen by the
    // zero-based `row`.
    void reads_exports_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<double>>("values");

        // At 20 Hz a row lasts 1000 / 20 = 50 ms, so row 1 has Interval 50 and Utc 1000 + 50 =
        // 1050. The values after those two come from the file's own columns.
        QTest::newRow("aim quoted, id row and blank line skipped")
            << "aim"
            << "aim_quoted.csv"
            << QStringList{"Interval", "Utc", "Time", "Speed", "Latitude", "Longitude", "RPM", "WaterTemp"}
            << QStringList{"ms", "ms", "s", "km/h", "Degrees", "Degrees", "rpm", "C"} << QList<double>{0, 50, 100, 150}
            << 1 << QList<double>{50, 1050, 0.05, 13.0, 45.10001, -122.20001, 5100, 80.6};
        // At 3 Hz a row lasts 333.33 ms. The product is rounded down for each row instead of
        // adding up a rounded 333, so the third step gives 1000 and not 999, and the fourth gives
        // 1333.
        QTest::newRow("aim unquoted, padded, CRLF, blank units, 3 Hz")
            << "aim"
            << "aim_unquoted_padded.csv"
            << QStringList{"Interval", "Utc", "Time", "Speed", "Latitude", "Longitude", "RPM"}
            << QStringList{"ms", "ms", "s", "km/h", "Degrees", "Degrees", "rpm"}
            << QList<double>{0, 333, 666, 1000, 1333} << 4
            << QList<double>{1333, 2333, 1.333, 14.5, 45.5, -122.6, 5400};
        QTest::newRow("aim names row repeated")
            << "aim"
            << "aim_repeated_names.csv" << QStringList{"Interval", "Utc", "Time", "Speed", "OilTemp"}
            << QStringList{"ms", "ms", "s", "km/h", "C"} << QList<double>{0, 100} << 0
            << QList<double>{0, 1000, 0.0, 10.0, 90.0};
        // What a short line leaves out is filled in: the unit of Gear becomes empty text, and its
        // value in row 1 becomes 0.0. The opposite case, a line with too many fields, is an error
        // (see errors_data).
        QTest::newRow("aim short units row and short data line")
            << "aim"
            << "aim_short_line.csv" << QStringList{"Interval", "Utc", "Time", "Speed", "Gear"}
            << QStringList{"ms", "ms", "s", "km/h", ""} << QList<double>{0, 100, 200} << 1
            << QList<double>{100, 1100, 0.1, 11.0, 0.0};
        // The column without a name keeps its place and appears as "Ch8", at index 8 of the result
        // when Interval is 0 and Utc is 1. Dropping it would move EngineRpm onto the wrong values.
        QTest::newRow("motec export, two and three pairs, empty name kept")
            << "motec"
            << "motec_export.csv" << QStringList{"Interval", "Utc",       "Time",  "Distance", "GroundSpeed",
                                                 "Latitude", "Longitude", "Speed", "Ch8",      "EngineRpm"}
            << QStringList{"ms", "ms", "s", "m", "km/h", "Degrees", "Degrees", "km/h", "", "rpm"}
            << QList<double>{0, 50, 100, 150} << 3
            << QList<double>{150, 1150, 0.15, 3, 53.0, -37.67003, 144.84003, 53.1, 4, 4300};
        QTest::newRow("motec unquoted and padded")
            << "motec"
            << "motec_unquoted_padded.csv"
            << QStringList{"Interval", "Utc", "Time", "GroundSpeed", "Latitude", "Longitude"}
            << QStringList{"ms", "ms", "s", "km/h", "Degrees", "Degrees"} << QList<double>{0, 100} << 1
            << QList<double>{100, 1100, 0.1, 11.0, -37.2, 144.2};
        // Cells in exponent form read whole, and the cells after them stay in their columns.
        QTest::newRow("aim cells in exponent form")
            << "aim"
            << "aim_exponent_cells.csv" << QStringList{"Interval", "Utc", "Time", "Speed", "LateralAcc", "RPM"}
            << QStringList{"ms", "ms", "s", "km/h", "g", "rpm"} << QList<double>{0, 100} << 0
            << QList<double>{0, 1000, 0.0, 15.0, 2e-05, 1500};
        QTest::newRow("motec cells in exponent form")
            << "motec"
            << "motec_exponent_cells.csv" << QStringList{"Interval", "Utc", "Time", "GroundSpeed", "GForceLat", "EngineRpm"}
            << QStringList{"ms", "ms", "s", "km/h", "G", "rpm"} << QList<double>{0, 100} << 1
            << QList<double>{100, 1100, 0.1, 16.0, -0.25, 1600};
    }
    void reads_exports() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(QStringList, units);
        QFETCH(QList<double>, intervals);
        QFETCH(int, row);
        QFETCH(QList<double>, values);

        // A failed check inside check_converted returns from that function only, not from this
        // slot. Code added after this call would still run on a table that has already failed.
        check_converted(convert_ok(kind, fixture_path("convert/" + file)), names, units, intervals, row, values);
    }

    // The expected value is JSON text, which shows the stored type as well as the value: the AiM
    // rate is the integer 20, the MoTeC rate the floating-point 20.0, and text stands in quotes,
    // so an empty value is a pair of quotes.
    void header_metadata_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");

        // A date that itself contains commas cannot be split into a key and one value, so the
        // value is the entire line, with the key "Date" still in front.
        QTest::newRow("aim date with commas kept whole") << "aim"
                                                         << "aim_quoted.csv"
                                                         << "Date"
                                                         << R"("Date,Saturday, June 1, 2019")";
        QTest::newRow("aim rate as integer") << "aim"
                                             << "aim_quoted.csv"
                                             << "Sample Rate"
                                             << "20";
        QTest::newRow("aim empty value") << "aim"
                                         << "aim_quoted.csv"
                                         << "Comment"
                                         << R"("")";
        QTest::newRow("aim padded line") << "aim"
                                         << "aim_unquoted_padded.csv"
                                         << "Date"
                                         << R"("06/01/2019")";
        QTest::newRow("aim padded empty value") << "aim"
                                                << "aim_unquoted_padded.csv"
                                                << "Comment"
                                                << R"("")";
        QTest::newRow("motec first pair") << "motec"
                                          << "motec_export.csv"
                                          << "Sample Rate"
                                          << "20.0";
        QTest::newRow("motec second pair") << "motec"
                                           << "motec_export.csv"
                                           << "End Time"
                                           << "0.15";
        QTest::newRow("motec padded single pair") << "motec"
                                                  << "motec_export.csv"
                                                  << "Device"
                                                  << R"("ADL")";
        // Two numbers in one field do not make a number: the value stays text, with the spaces
        // between them kept. The padded "Lap Marker" below holds a single number and is stored as
        // one.
        QTest::newRow("motec padded beacon list") << "motec"
                                                  << "motec_export.csv"
                                                  << "Beacon Markers"
                                                  << R"("12.345   67.890")";
        QTest::newRow("motec padded number") << "motec"
                                             << "motec_export.csv"
                                             << "Lap Marker"
                                             << "89.5";
        QTest::newRow("motec third pair") << "motec"
                                          << "motec_export.csv"
                                          << "Pair 3"
                                          << R"("three")";
        QTest::newRow("motec time text") << "motec"
                                         << "motec_export.csv"
                                         << "Log Time"
                                         << R"("1:30:05 PM")";
        // The same file is used in utc_from_the_file, where this field must not become the start.
        // Here it must still be kept as ordinary metadata.
        QTest::newRow("aim line named like the start is just a header field") << "aim"
                                                                              << "aim_start_key_huge.csv"
                                                                              << "source_start_utc_ms"
                                                                              << "1e+300";
    }
    void header_metadata() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, json);
        const auto t = convert_ok(kind, fixture_path("convert/" + file));
        // The check comes first because a failed QVERIFY2 leaves the function, so the lookup on
        // the constant metadata below runs only for a key that exists.
        QVERIFY2(t.metadata.contains(key.toStdString()), qPrintable(key));
        QCOMPARE(QString::fromStdString(t.metadata[key.toStdString()].dump()), json);
        // Comma padding produces empty fields, and these must not be stored as a pair with an
        // empty key.
        QVERIFY(!t.metadata.contains(""));
    }

    // Without a given start, the first Utc is the log's own: its Utc column (the first value
    // that is a valid start, at the row that carried it), else the header's date and time (read
    // as UTC). No header line stands in for the start.
    void utc_from_the_file_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("first_utc");
        // The header of this export gives the time as "1:30:05 PM" (see header_metadata_data),
        // which must come out as 13:30:05 on the 24-hour clock.
        QTest::newRow("motec log date and time") << "motec"
                                                 << "motec_export.csv" << utc_ms("2019-03-12T13:30:05Z");
        QTest::newRow("aim padded date and time") << "aim"
                                                  << "aim_unquoted_padded.csv" << utc_ms("2019-06-01T10:51:22Z");
        QTest::newRow("aim header line source_start_utc_ms 1e300")
            << "aim"
            << "aim_start_key_huge.csv" << utc_ms("2019-06-01T10:51:22Z");
        QTest::newRow("motec header pair source_start_utc_ms 2^63-1")
            << "motec"
            << "motec_start_key_max.csv" << utc_ms("2019-03-12T13:30:05Z");
        QTest::newRow("aim Utc column, values past the year 9999 passed over")
            << "aim"
            << "aim_utc_column_out_of_range.csv" << qint64(1600000000000);
    }
    void utc_from_the_file() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(qint64, first_utc);
        const auto t = convert_ok(kind, fixture_path("convert/" + file), std::nullopt);
        QCOMPARE(t.get_channel_index("Utc"), 1);
        QCOMPARE(t.data.at(0, 1), double(first_utc));
        // Utc must advance exactly as Interval does. Interval is 0 in row 0, so the Utc difference
        // between the first two rows equals the Interval of row 1. The file therefore needs at
        // least two data rows.
        QCOMPARE(t.data.at(1, 1) - t.data.at(0, 1), t.data.at(1, 0));
    }

    // Interval = floor(step * ((1 / rate) * 1000)), the factor computed once.
    void intervals_from_rate_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("interval");
        QTest::newRow("20 Hz") << "20" << 3 << 150.0;
        QTest::newRow("3 Hz step 4") << "3" << 4 << 1333.0;
        // This row fixes the order of the arithmetic. The factor (1 / 3) * 1000 is stored slightly
        // below 333.33…, so 195 times it falls just under 65000 and is rounded down to 64999.
        // Computing 195 * 1000 / 3 instead would give exactly 65000 and fail.
        QTest::newRow("3 Hz step 195") << "3" << 195 << 64999.0;
        QTest::newRow("fractional rate") << "0.5" << 2 << 4000.0;
    }
    void intervals_from_rate() {
        QFETCH(QString, rate);
        QFETCH(int, step);
        QFETCH(double, interval);
        QByteArray data;
        // The loop writes step + 1 lines so that the row at index `step` exists. The Time cells
        // hold the plain row number, which shows that Interval comes from the row's position and
        // the rate: at 20 Hz, row 3 has Time 3 but Interval 150.
        for (int i = 0; i <= step; ++i) data += QByteArray::number(i) + ",1.0\n";
        TempDir dir;
        const QString path = dir.write("rate.csv", aim_file("\"Sample Rate\",\"" + rate.toUtf8() + "\"\n", data));
        const auto t = convert_ok("aim", path);
        QCOMPARE(t.data.rows(), size_t(step + 1));
        QCOMPARE(t.data.at(static_cast<size_t>(step), 0), interval);
    }

    void text_value_and_blank_line() {
        const auto t = convert_ok("aim", fixture_path("convert/aim_text_value_blank_line.csv"));
        // The blank line ends the data: the line after it is not read.
        QCOMPARE(column(t, 0), (QList<double>{0, 100, 200}));
        const int gear = t.get_channel_index("Gear");
        // The text value in the middle row is read as 0 and counts as a real sample in the
        // channel's range, so the minimum below is 0 and not 3.
        QCOMPARE(column(t, gear), (QList<double>{3, 0, 4}));
        QCOMPARE(t.channels[size_t(gear)].min, 0.0);
        QCOMPARE(t.channels[size_t(gear)].max, 4.0);
        const int speed = t.get_channel_index("Speed");
        QCOMPARE(t.channels[size_t(speed)].min, 10.0);
        QCOMPARE(t.channels[size_t(speed)].max, 12.0);
    }

    // A start is given, yet the names contain no Utc, because that channel is added only when
    // there are data rows. The result is an empty table and not an empty optional, which would
    // mean a cancelled conversion. The progress callback is not called even once.
    void header_only_file_has_no_utc_and_no_final_progress() {
        QList<double> reported;
        auto t = AimTelemetryConverter().convert(
            fixture_path("convert/aim_header_only.csv"), [&](double f) { reported << f; }, UTC0,
            CancellationToken::never());
        QVERIFY(t);
        QCOMPARE(names_of(*t), (QStringList{"Interval", "Time", "Speed", "Gear"}));
        QCOMPARE(t->data.rows(), size_t(0));
        QVERIFY(reported.isEmpty());
    }

    void errors_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");

        // These lines fit the two channels of aim_file, so in the cases that use them the error
        // can come only from the header.
        const QByteArray rows = "0,1\n1,2\n";
        QTest::newRow("no sample rate") << "aim" << aim_file("\"Format\",\"x\"\n", rows)
                                        << "Sample Rate not present in input file ";
        QTest::newRow("sample rate 0") << "aim" << aim_file("\"Sample Rate\",\"0\"\n", rows)
                                       << "Sample Rate is 0 for input file ";
        QTest::newRow("sample rate text")
            << "aim" << aim_file("\"Sample Rate\",\"fast\"\n", rows) << "Sample Rate 'fast' is not a number";
        // Unquoted and with a third field, the line is not a key with one value, so the message
        // quotes the whole line instead of just "20".
        QTest::newRow("sample rate with unit field (aim)")
            << "aim" << aim_file("Sample Rate,20,Hz\n", rows) << "Sample Rate 'Sample Rate,20,Hz' is not a number";
        QTest::newRow("negative sample rate")
            << "aim" << aim_file("\"Sample Rate\",\"-5\"\n", rows) << "Sample Rate -5 is not valid";
        // "nan" is accepted by the number parser, so this case gets past the "is not a number"
        // check and must be stopped by the check for a valid rate. The lines are written out
        // because the MoTeC layout differs from that of aim_file.
        QTest::newRow("nan sample rate") << "motec"
                                         << QByteArray("\"Sample Rate\",\"nan\"\n\"\"\n\"\"\nA\ns\n\"\"\n\"\"\n1\n")
                                         << "Sample Rate nan is not valid";
        // The rate is positive and finite, but a single row would last (1 / 1e-300) * 1000 = 1e303
        // ms, far beyond any usable time.
        QTest::newRow("tiny sample rate")
            << "aim" << aim_file("\"Sample Rate\",\"1e-300\"\n", rows) << "Sample Rate 1e-300 is too small";
        QTest::newRow("header line with one field")
            << "aim" << aim_file("\"Sample Rate\",\"20\"\nLonely\n", rows) << "Header line without a value in ";
        QTest::newRow("end of file in the header") << "aim" << QByteArray("\"Sample Rate\",\"20\"\n")
                                                   << "End of file before the empty line that ends the header";
        QTest::newRow("end of file before the units")
            << "aim" << QByteArray("\"Sample Rate\",\"20\"\n\nTime\n") << "End of file before the units row";
        QTest::newRow("end of file right after the units")
            << "aim" << QByteArray("\"Sample Rate\",\"20\"\n\nTime\ns\n") << "End of file after the units row";
        QTest::newRow("motec end of file before the names")
            << "motec" << QByteArray("\"Sample Rate\",\"20\"\n\"\"\n\"\"\n") << "End of file before the channel names";
        // The first line fits, so the error is raised while reading the data, after the header and
        // the channels have been accepted.
        QTest::newRow("data line longer than the channels")
            << "aim" << aim_file("\"Sample Rate\",\"20\"\n", "0,1\n1,2,3\n")
            << "Data line has more fields than the 2 channels in ";
        // The limit is passed by the comment's text alone, on the second line of the file. The
        // expected message spells out 4 MiB, so a change to MAX_LOG_LINE_BYTES needs a change here
        // too.
        QTest::newRow("a line past the limit")
            << "aim"
            << aim_file("\"Sample Rate\",\"20\"\n\"Comment\",\"" + QByteArray(MAX_LOG_LINE_BYTES + 1, 'x') + "\"\n", rows)
            << "line 2 is longer than 4 MiB";
    }
    void errors() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        TempDir dir;
        const QString path = dir.write("bad.csv", contents);
        try {
            // The result is ignored because the call is expected to throw. If it returns, QFAIL
            // ends the test, and an exception that is not a ValueError is not caught here. The
            // message must contain both the cause and the path of the file.
            reader(kind)->convert(path, no_callback, UTC0, CancellationToken::never());
            QFAIL("no error");
        } catch (const ValueError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
    }

    // A log of thousands of columns, most of one name: every channel gets a name of its own,
    // numbered in column order, in time linear in the columns (bench_racecalc_readers measures
    // it); a cancel during the names ends the conversion.
    void wide_logs_with_repeated_names() {
        constexpr int columns = 12000;
        QByteArray names = "\"Time\"", units = "\"s\"", row = "0";
        for (int i = 1; i < columns; ++i) {
            // Every third column is "Oil Temp". The others differ only in a last digit, which is
            // lost when the name is cut to 11 characters, so all of them compete for
            // "WaterTemper". The number added to a repeated name replaces characters at its end,
            // as in "WaterTempe1".
            names += i % 3 == 0 ? ",\"Oil Temp\"" : ",\"Water Temperature " + QByteArray::number(i % 7) + "\"";
            units += ",\"C\"";
            row += "," + QByteArray::number(i);
        }
        TempDir dir;
        const QString path = dir.write("wide.csv", "\"Sample Rate\",\"10\"\n\n" + names + "\n" + units + "\n\n" + row + "\n");
        const auto t = convert_ok("aim", path);
        const QStringList got = names_of(t);
        QCOMPARE(got.size(), columns + 2);  // with Interval and Utc before the columns
        // A set drops duplicates, so equal sizes prove that all the names are different.
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size());
        // Takes the index of a column in the file and skips Interval and Utc. Within this test it
        // hides the kit's function `column`.
        const auto column = [&](int i) { return got[i + 2]; };
        QCOMPARE(column(1), QString("WaterTemper"));
        QCOMPARE(column(2), QString("WaterTempe1"));
        QCOMPARE(column(3), QString("OilTemp"));
        QCOMPARE(column(6), QString("OilTemp1"));
        QCOMPARE(column(30), QString("OilTemp9"));
        QCOMPARE(column(33), QString("OilTemp10"));
        // Columns 1 to 11999 include 3999 multiples of 3, which leaves 8000 water columns. The
        // first has no number, so the last is number 7999, and four digits leave room for only
        // seven letters of the name.
        QCOMPARE(column(columns - 1), QString("WaterTe7999"));
        for (const QString& n : got) QVERIFY2(n.size() <= 11, qPrintable(n));

        BaseTelemetryConverter::IntermediateTelemetryObject table;
        for (int i = 0; i < columns; ++i) table.channels.emplace_back("Oil Temp");
        BaseTelemetryConverter::set_cancellation_flag(false);
        // The token is taken while the flag is down and the flag is raised afterwards, so the
        // cancellation is already pending when the names are worked out. finalize_output_channels
        // reports it by returning false. The flag is static and shared by all readers, so it is
        // lowered again for the tests that follow.
        const CancellationToken token = CancellationToken::current();
        BaseTelemetryConverter::set_cancellation_flag(true);
        QVERIFY(!BaseTelemetryConverter::finalize_output_channels(table, token));
        BaseTelemetryConverter::set_cancellation_flag(false);
    }

    void missing_file() {
        QVERIFY_THROWS_EXCEPTION(ValueError, AimTelemetryConverter().convert("/nonexistent/x.csv"));
        try {
            MotecTelemetryConverter().convert("/nonexistent/x.csv");
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Invalid input file /nonexistent/x.csv"));
        }
    }

    // A cp1252 export: names and units are decoded, the data is read as bytes.
    void cp1252_export() {
        TempDir dir;
        // The literals are split after \xb0 because a hex escape takes in every hex digit that
        // follows, and both C and F are hex digits. \xe9 needs no split, since the "r" after it is
        // not one.
        const QString path = dir.write("cp.csv", QByteArray("\"Sample Rate\",\"10\"\n\n\"Temp\xe9rature\",\"Oil\"\n"
                                                            "\"\xb0""C\",\"\xb0""F\"\n\n1.5,2.5\n"));
        const auto t = convert_ok("aim", path);
        QCOMPARE(units_of(t), (QStringList{"ms", "ms", QString::fromUtf8("°C"), QString::fromUtf8("°F")}));
        // Index 2 is the first column of the file, after Interval and Utc. original_name keeps the
        // accented letter in UTF-8.
        QCOMPARE(t.channels[2].original_name, std::string("Temp\u00e9rature"));
        QCOMPARE(row_of(t, 0), (QList<double>{0, 1000, 1.5, 2.5}));
    }

    void progress_rises_to_one() {
        QByteArray data;
        for (int i = 0; i < 250; ++i) data += QByteArray::number(i) + ",1.5\n";
        TempDir dir;
        const QString path = dir.write("p.csv", aim_file("\"Sample Rate\",\"10\"\n", data));
        QList<double> reported;
        QVERIFY(AimTelemetryConverter().convert(
            path, [&](double f) { reported << f; }, UTC0, CancellationToken::never()));
        // Only a lower bound is checked, so how often progress is reported may change. The
        // sequence must start at 0, end at 1 and never fall, though equal neighbours are allowed.
        QVERIFY(reported.size() > 50);
        QCOMPARE(reported.first(), 0.0);
        QCOMPARE(reported.last(), 1.0);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    }

    void cancellation_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("before_start");
        QTest::newRow("aim, in the header") << "aim"
                                            << "aim_quoted.csv" << true;
        QTest::newRow("aim, in the data") << "aim"
                                          << "aim_quoted.csv" << false;
        QTest::newRow("motec, in the header") << "motec"
                                              << "motec_export.csv" << true;
        QTest::newRow("motec, in the data") << "motec"
                                            << "motec_export.csv" << false;
    }
    void cancellation() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(bool, before_start);
        BaseTelemetryConverter::set_cancellation_flag(false);
        // The token must be taken before the flag is raised, since it is the running conversion's
        // own token that has to see the cancellation. With `before_start` the flag is up before
        // convert is called; otherwise the first progress report raises it from inside the
        // conversion.
        const CancellationToken token = CancellationToken::current();
        if (before_start) BaseTelemetryConverter::set_cancellation_flag(true);
        const ConvertProgressCallback cancel_on_progress = [](double) { BaseTelemetryConverter::set_cancellation_flag(true); };
        const auto t = reader(kind)->convert(fixture_path("convert/" + file), cancel_on_progress, UTC0, token);
        // A cancelled conversion returns an empty optional and does not throw, which keeps it
        // apart from the errors of a bad file.
        QVERIFY(!t.has_value());
        BaseTelemetryConverter::set_cancellation_flag(false);
        // A token taken afterwards is not cancelled.
        QVERIFY(
            reader(kind)->convert(fixture_path("convert/" + file), no_callback, UTC0, CancellationToken::current()));
    }

    // The readers' fast number path gives the very double the general parser gives, or leaves
    // the text to it.
    void cell_numbers_match_the_general_parser_data() {
        // The list mixes plain decimals with texts at the edges: signs, a point without digits on
        // one side, exponents, spaces, malformed text, and integers around 2^53 =
        // 9007199254740992, above which a double can no longer hold every integer.
        // 9007199254740993 therefore has to be rounded the same way by both parsers.
        QTest::addColumn<QString>("text");
        for (const char* t : {"0",
                              "-0.0",
                              "12.5",
                              "+03119.09973",
                              "-122.2000300",
                              "5.",
                              ".5",
                              "0.1",
                              "1e5",
                              " 12 ",
                              "nan",
                              "-inf",
                              "+-1",
                              "",
                              ".",
                              "-",
                              "1.2.3",
                              "12a",
                              "9007199254740992",
                              "9007199254740993",
                              "12345678901234567890",
                              "0.00000000000000000000001",
                              "0.0000000000000000000000001",
                              "123456789.123456789"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void cell_numbers_match_the_general_parser() {
        QFETCH(QString, text);
        const std::string s = text.toStdString();
        double general = -7, cell = -7;
        const bool general_ok = parse_number(s, general);
        // Both parsers must agree on what counts as a number, so a text that one rejects must be
        // rejected by the other. The values are compared only for accepted text.
        QCOMPARE(detail::parse_cell(s, cell), general_ok);
        // Comparing the bytes is stricter than ==, which treats -0.0 and 0.0 as equal. NaN is the
        // exception: it may have different bit patterns, so two NaN results count as a match.
        if (general_ok)
            QVERIFY(std::memcmp(&general, &cell, sizeof(double)) == 0 || (std::isnan(general) && std::isnan(cell)));
    }
    void cell_numbers_match_on_random_decimals() {
        // The fixed seed makes a failing run repeatable.
        std::mt19937_64 rng(7);
        for (int i = 0; i < 200000; ++i) {
            const int decimals = int(rng() % 12);
            std::string s = (rng() % 2 ? "-" : "") + std::to_string(rng() % 100000000000ULL);
            // Puts the point `decimals` places from the end, but no further left than the first
            // digit, so it never lands before the sign. "12345" with 2 decimals becomes "123.45",
            // while "-5" with 3 decimals has only one digit and becomes "-.5".
            if (decimals) s.insert(s.size() - std::min<size_t>(s.size() - (s[0] == '-'), size_t(decimals)), ".");
            double general = 0, cell = 0;
            QVERIFY(parse_number(s, general));
            QVERIFY(detail::parse_cell(s, cell));
            // The failure message is the number's text itself, which can be added as a row to the
            // fixed list above. No NaN can arise from these digits, so the bytes alone decide.
            if (std::memcmp(&general, &cell, sizeof(double)) != 0) QFAIL(s.c_str());
        }
    }

    void names() {
        QCOMPARE(AimTelemetryConverter().name(), std::string("AIM CSV log file format"));
        QCOMPARE(MotecTelemetryConverter().name(), std::string("MoTeC CSV log file"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestAimMotec)
#include "tst_aim_motec.moc"
