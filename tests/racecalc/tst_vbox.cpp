// The VBOX reader over the shared real log and small files of each trap
// (tests/fixtures/convert/vbox_*): the packed clock, midnight, coordinates in minutes with
// west-positive longitude, units from the fixed table, name endings and the units queue,
// repeated columns, sections without entries, counts that disagree, short rows, duplicate rows
// and time jumps, a file without "[data]", the errors and cancellation.
#include <QDateTime>
#include "support/test_main.h"

#include "core/errors.h"
#include "racecalc/converters/vbox_converter.h"
#include "converted_log_kit.h"
#include "support/testkit.h"

using namespace velmor;
using namespace velmor::testing;

namespace {

// Start time in milliseconds handed to the reader. It is small and not zero, so the expected Utc
// is simply Interval + 1000 and a mix-up of the two columns shows.
constexpr int64_t VBOX_UTC0 = 1000;

// Passing std::nullopt instead of the default makes the reader take the start from the first line
// of the file, as utc_from_datecode does.
IntermediateTelemetryObject convert_ok(const QString& path, std::optional<int64_t> utc0 = VBOX_UTC0) {
    VBoxTelemetryConverter reader;
    // The qualification is needed: an unqualified name would find this function first and never
    // reach the one in the kit.
    return testing::convert_ok(reader, path, utc0);
}

QString fixture(const QString& file) {
    // The prefix "shared:" is 7 characters long and is cut off, so
    // "shared:vbox/sample-new-format.vbo" is looked up as "vbox/sample-new-format.vbo" among the
    // shared files. Other names belong to this test's convert directory.
    return file.startsWith("shared:") ? shared_fixture_path(file.mid(7)) : fixture_path("convert/" + file);
}

// A VBO file with the columns time, latitude, longitude (one a line) and the given data lines.
QByteArray vbo(const QByteArray& data, const QByteArray& header = "time\nlatitude\nlongitude\n") {
    // The header must end in a line feed, so that the one added before [data] makes a blank line
    // and closes the section.
    return "File created on 01/02/2020 @ 10:00\n\n[header]\n" + header + "\n[data]\n" + data;
}

}  // namespace

class TestVbox : public QObject {
    Q_OBJECT
private slots:
    void clock_to_ms_data() {
        QTest::addColumn<double>("clock");
        QTest::addColumn<qint64>("ms");
        // The clock packs hours, minutes and seconds into the digits of one number: 144615.68 is
        // 14 h, 46 min, 15.68 s, so 50400 + 2760 + 15.68 = 53175.68 s. Fractions like .68 have no
        // exact binary form, so the result has to be rounded; cutting it off could lose a
        // millisecond.
        QTest::newRow("14:46:15.68") << 144615.68 << qint64(53175680);
        QTest::newRow("23:59:59.90") << 235959.90 << qint64(86399900);
        // Leading zeros vanish in a number, so a tenth of a second after midnight is just 0.10.
        QTest::newRow("00:00:00.10") << 0.10 << qint64(100);
        QTest::newRow("14:52:30.46") << 145230.46 << qint64(53550460);
        QTest::newRow("minute boundary") << 145959.99 << qint64(53999990);
        QTest::newRow("midnight") << 0.0 << qint64(0);
    }
    void clock_to_ms() {
        QFETCH(double, clock);
        QFETCH(qint64, ms);
        QCOMPARE(VBoxTelemetryConverter::vbox_clock_to_ms(clock), ms);
    }

    void clock_out_of_range_throws() {
        // Converting NaN or a value beyond the integer's range to an integer is undefined in C++,
        // so both have to be refused before any such conversion.
        QVERIFY_THROWS_EXCEPTION(ValueError, VBoxTelemetryConverter::vbox_clock_to_ms(std::nan("")));
        QVERIFY_THROWS_EXCEPTION(ValueError, VBoxTelemetryConverter::vbox_clock_to_ms(1e300));
    }

    void reads_logs_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("units");
        // Expected Interval values of all kept rows. The row and values columns then pick one of
        // those rows and give its cells in the order of names.
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("warning");  // the one warning expected, as a pattern; empty: none

        // Long channel names stop at 11 characters, as in VerticalVel and TriggerEven. Coordinates
        // are stored in minutes: 3119.09973 / 60 is about 51.985 degrees, and a positive longitude
        // means west, so 58.49277 becomes about -0.975. Time keeps the packed clock as it stands.
        QTest::newRow("real log, empty channel units")
            << "shared:vbox/sample-new-format.vbo"
            << QStringList{"Interval", "Utc",     "Satellites", "Time",        "Latitude",   "Longitude",
                           "Speed",    "Heading", "Height",     "VerticalVel", "TriggerEven"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh", "deg", "m", "kmh", ""}
            << QList<double>{0, 500, 1000} << 2
            << QList<double>{1000,   2000,   137,   162236.40, 3119.09973 / 60, -(58.49277 / 60), 0.25,
                             356.43, 152.59, 0.072, 0}
            << QString();
        // The first row is 23:59:59.90 and the second 200 ms later, so its clock has fallen back
        // to 0.10. Such a fall is taken as a new day and not as a step back in time.
        QTest::newRow("midnight, minutes to degrees")
            << "vbox_midnight.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh"} << QList<double>{0, 200, 300} << 0
            << QList<double>{0, 1000, 11, 235959.90, 51.5, -1.0, 10} << QString();
        // Each midnight adds a day: the rows after the second one are kept, a day further on.
        QTest::newRow("midnight twice")
            << "vbox_midnight_twice.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh"}
            << QList<double>{0, 200, 43200100, 86400000, 86400200, 86400400} << 5
            << QList<double>{86400400, 86401400, 11, 0.30, 3090.005 / 60, -(60.005 / 60), 15} << QString();
        // A cell like 2e-05 must be read as one number, with the exponent part of it, for every
        // value to stay under its own column.
        QTest::newRow("cells in exponent form, columns unshifted")
            << "vbox_exponent_cells.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed", "LateralAcce"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh", ""} << QList<double>{0, 100} << 0
            << QList<double>{0, 1000, 11, 120000.00, 51.5, -1.0, 15, 2e-05} << QString();
        // The 7 columns of the file plus Interval and Utc make the 9 names. Lines with extra
        // fields are kept, with a warning that counts them. Longitude is +1.0 here because the
        // sign is turned and the file writes east as negative.
        QTest::newRow("units queue, name endings, extra data field, east longitude")
            << "vbox_counts_disagree.vbo"
            << QStringList{"Interval",  "Utc",      "Satellites",  "Time",       "Latitude",
                           "Longitude", "SpeedKmh", "BrakePressu", "LateralAcce"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh", "kmh", "g"} << QList<double>{0, 100} << 0
            << QList<double>{0, 1000, 9, 120000, 51.5, 1.0, 50, 12.5, 0.5}
            << QString(R"(2 data lines of .* have more fields than the 7 columns)");
        // The second column of the same name gives no channel, yet its cell still takes up a place
        // in every line. Columns after it must go on reading by their place in the file, not by
        // channel number.
        QTest::newRow("repeated column keeps the first, later columns their own values")
            << "vbox_repeated_column.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh"} << QList<double>{0, 100} << 1
            << QList<double>{100, 1100, 12, 120000.10, 3090.001 / 60, -(60.001 / 60), 11} << QString();
        // The clock 91500 is 09:15:00, the same time that utc_from_datecode expects for this file.
        QTest::newRow("sections without entries or closing blank lines")
            << "vbox_empty_sections.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh"} << QList<double>{0, 100} << 0
            << QList<double>{0, 1000, 11, 91500, 51.5, -1, 10} << QString();
        // 5 data lines less the 2 short ones leave the 3 intervals listed. The warning breaks the
        // passed-over lines down by reason, and all three counts are checked.
        QTest::newRow("short and truncated rows passed over")
            << "vbox_short_rows.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh"} << QList<double>{0, 200, 300} << 1
            << QList<double>{200, 1200, 11, 145010.20, 3090.002 / 60, -(60.002 / 60), 12}
            << QString(
                   R"(passed over 2 of 5 data lines .*: 2 shorter than the header, 0 without a valid time, 0 repeating)");
        // 7 lines less 2 leave 5 rows. The last one, 14:52:30.46, comes more than two minutes
        // after the row at 300 ms and is kept: only steps back and repeats are passed over, never
        // a gap. Its Interval of 140460 puts the first row at 14:50:10.00.
        QTest::newRow("duplicate row and step back passed over, forward jump kept")
            << "vbox_duplicates_time_jumps.vbo"
            << QStringList{"Interval", "Utc", "Satellites", "Time", "Latitude", "Longitude", "Speed"}
            << QStringList{"ms", "ms", "", "s", "Degrees", "Degrees", "kmh"} << QList<double>{0, 100, 200, 300, 140460}
            << 4 << QList<double>{140460, 141460, 11, 145230.46, 3090.004 / 60, -(60.004 / 60), 14}
            << QString(R"(passed over 2 of 7 data lines .*: 0 shorter .* 2 repeating or going back in time)");
    }
    void reads_logs() {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(QStringList, units);
        QFETCH(QList<double>, intervals);
        QFETCH(int, row);
        QFETCH(QList<double>, values);
        QFETCH(QString, warning);

        VELMOR_SKIP_WITHOUT_FIXTURE(fixture(file));
        // An expected message that does not arrive fails the test, so this checks that the warning
        // is given as well as hiding it from the log.
        if (!warning.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        // The pattern matches any text, so every other warning fails the row. A message announced
        // through ignoreMessage is exempt, and a row with an empty pattern therefore demands
        // silence.
        QTest::failOnWarning(QRegularExpression("."));
        check_converted(convert_ok(fixture(file)), names, units, intervals, row, values);
    }

    void ranges_over_kept_rows() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("passed over 2 of 7"));
        // The same file as in the duplicates row of reads_logs, whose 5 kept rows the ranges below
        // are drawn from.
        const auto t = convert_ok(fixture("vbox_duplicates_time_jumps.vbo"));
        const auto& speed = t.channels[size_t(t.get_channel_index("Speed"))];
        // The row that went back in time (10.5 km/h) is not part of the log.
        QCOMPARE(speed.min, 10.0);
        QCOMPARE(speed.max, 14.0);
        const auto& lat = t.channels[size_t(t.get_channel_index("Latitude"))];
        // The range is in degrees, after the conversion from minutes: 3090 / 60 = 51.5 at the low
        // end and 3090.004 / 60 at the high end.
        QCOMPARE(lat.min, 51.5);
        QCOMPARE(lat.max, 3090.004 / 60);
    }

    void metadata_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // The first line is kept whole, including its line feed, while the entries of the sections
        // are joined by commas without one.
        QTest::newRow("datecode with its line feed") << "shared:vbox/sample-new-format.vbo"
                                                     << "Datecode"
                                                     << "File created on 22/01/2023 @ 03:11\n";
        QTest::newRow("header section") << "shared:vbox/sample-new-format.vbo"
                                        << "header"
                                        << "satellites,time,latitude,longitude,velocity kmh,heading,height,"
                                           "vertical velocity kmh,trigger event time in clock counts";
        // A section that is there but has no entries still gets its key, with an empty text. A
        // reader of the metadata can tell it from a section that is absent.
        QTest::newRow("empty channel units") << "shared:vbox/sample-new-format.vbo"
                                             << "channel units"
                                             << "";
        QTest::newRow("comments") << "shared:vbox/sample-new-format.vbo"
                                  << "comments"
                                  << "(c) 2001 2023 Racelogic,VBox II Version 5.0,GPS : SSX3g,Serial Number : 005202,"
                                     "CF Version 3.0,Log Rate (Hz) : 10.00,Software Version : 2.0.0 (Build 010),"
                                     "Security Code : %//+$%00\"0/0+";
        // The names stand on one line separated by blanks, so they form a single entry and no
        // commas are put between them.
        QTest::newRow("section before data") << "shared:vbox/sample-new-format.vbo"
                                             << "column names"
                                             << "sats time lat long velocity heading height vertvel event1";
        // The next section's bracketed line has to end the header without swallowing its last
        // entry, velocity kmh.
        QTest::newRow("header without closing blank line keeps its last entry")
            << "vbox_empty_sections.vbo"
            << "header"
            << "satellites,time,latitude,longitude,velocity kmh";
        QTest::newRow("section right before another") << "vbox_empty_sections.vbo"
                                                      << "channel units"
                                                      << "";
        // A line that closes one section also opens the next. If it were used up by the first, the
        // comments would be lost.
        QTest::newRow("next section still opens") << "vbox_empty_sections.vbo"
                                                  << "comments"
                                                  << "written without closing blank lines";
        // Here the line that ends the section is [data] itself, which must close it and still
        // start the data.
        QTest::newRow("section right before data") << "vbox_empty_sections.vbo"
                                                   << "column names"
                                                   << "";
    }
    void metadata() {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, text);
        VELMOR_SKIP_WITHOUT_FIXTURE(fixture(file));
        const auto t = convert_ok(fixture(file));
        // This has to come before the lookup below: t is const, and for a const JSON object []
        // with a missing key is undefined behaviour.
        QVERIFY2(t.metadata.contains(key.toStdString()), qPrintable(key));
        QCOMPARE(QString::fromStdString(t.metadata[key.toStdString()].get<std::string>()), text);
    }

    // Without a given start, the first Utc is the date and time of the first line.
    void utc_from_datecode() {
        const auto t = convert_ok(fixture("vbox_empty_sections.vbo"), std::nullopt);
        // Column 1 is Utc. The date line carries no zone and is read as UTC, so the expected value
        // does not depend on the zone of the machine running the test.
        QCOMPARE(t.data.at(0, 1),
                 double(QDateTime::fromString("2018-12-31T09:15:00Z", Qt::ISODate).toMSecsSinceEpoch()));
    }

    void errors_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");
        // The sections are complete, but the file ends before any [data] line. That is an error,
        // whereas a [data] line with nothing after it is accepted, as data_without_rows_has_no_utc
        // shows.
        QTest::newRow("no [data] line") << QByteArray("File created\n\n[header]\ntime\nlatitude\nlongitude\n\n")
                                        << "End of file before the [data] line in ";
        // With no blank line between them, [data] still ends the empty header. The complaint is
        // then about the missing time column and not about a missing [data] line.
        QTest::newRow("[data] consumed by no section")
            << QByteArray("File created\n[header]\n[data]\n1 2 3\n") << "No time column in ";
        QTest::newRow("empty file") << QByteArray() << "End of file before the [data] line in ";
        QTest::newRow("no header section")
            << QByteArray("File created\n\n[comments]\nx\n\n[data]\n1 2 3\n") << "No [header] section in ";
        // The time column is looked for by itself, and has its own message apart from the one
        // shared by latitude and longitude.
        QTest::newRow("no time column") << vbo("1 2\n", "latitude\nlongitude\n") << "No time column in ";
        QTest::newRow("no longitude column")
            << vbo("1 2\n", "time\nlatitude\n") << "No latitude or longitude column in ";
        QTest::newRow("text field") << vbo("120000.00 3090 abc\n") << "Value 'abc' is not a number in ";
        // Exactly one blank separates two fields, so a second one makes an empty field. It is
        // reported as a bad number instead of being skipped, which would move the later values one
        // column over.
        QTest::newRow("two blanks in a row") << vbo("120000.00  3090 60\n") << "Value '' is not a number in ";
        // Single short lines are passed over with a warning, but a file in which no line is long
        // enough is an error, since its header and data do not belong together.
        QTest::newRow("every line short")
            << vbo("120000.00 3090\n120000.10 3090\n") << "has fewer fields than the 3 columns of its header";
    }
    void errors() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        TempDir dir;
        const QString path = dir.write("bad.vbo", contents);
        try {
            // The token that never cancels keeps the global cancellation flag out of this test, so
            // a failure can only come from the file's contents.
            VBoxTelemetryConverter().convert(path, no_callback, VBOX_UTC0, CancellationToken::never());
            QFAIL("no error");
        } catch (const ValueError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
            // Each message must also name the file, so the table holds only the part of the text
            // that does not vary.
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
    }

    void missing_file() {
        try {
            // Called with the defaults for callback, start time and token. The whole message is
            // compared here, since the path is fixed.
            VBoxTelemetryConverter().convert("/nonexistent/x.vbo");
            QFAIL("no error");
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Invalid input file /nonexistent/x.vbo"));
        }
    }

    void clock_values_that_are_no_time_of_day_are_passed_over() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("passed over 3 of 5 .* 3 without a valid time"));
        TempDir dir;
        // Three lines have a clock that reads as a number but is no time of day: -5, nan, and
        // 240000.00, which is one step past 23:59:59. They cost only their own row, unlike the
        // text field in errors_data, which stops the reading. The two left are half a second
        // apart, hence 0 and 500.
        const QString path = dir.write(
            "t.vbo", vbo("120000.00 3090 60\n-5 3090 60\nnan 3090 60\n240000.00 3090 60\n120000.50 3090 60\n"));
        const auto t = convert_ok(path);
        QCOMPARE(column(t, 0), (QList<double>{0, 500}));
    }

    void data_without_rows_has_no_utc() {
        TempDir dir;
        const auto t = convert_ok(dir.write("t.vbo", vbo("")));
        // Utc is missing even though convert_ok passes a start time, so code that looks for the
        // column must be ready not to find it. Interval and the columns of the file are still
        // there.
        QCOMPARE(names_of(t), (QStringList{"Interval", "Time", "Latitude", "Longitude"}));
        QCOMPARE(t.data.rows(), size_t(0));
    }

    void cancellation_data() {
        QTest::addColumn<bool>("before_start");
        QTest::newRow("while the sections are read") << true;
        QTest::newRow("in the data") << false;
    }
    void cancellation() {
        QFETCH(bool, before_start);
        // The flag is global to the converters. Clearing it first keeps a state left by an earlier
        // test from reaching the token.
        BaseTelemetryConverter::set_cancellation_flag(false);
        const CancellationToken token = CancellationToken::current();
        // The token is taken while the flag is clear and the flag is set afterwards, so the reader
        // must notice a change made after the token was obtained.
        if (before_start) BaseTelemetryConverter::set_cancellation_flag(true);
        // In the second row this callback is the only thing that sets the flag. The reader
        // therefore has to report progress at least once, even for three rows of data, and look at
        // the token after that.
        const ConvertProgressCallback cancel_on_progress = [](double) { BaseTelemetryConverter::set_cancellation_flag(true); };
        // A cancelled conversion returns an empty result and does not throw.
        QVERIFY(!VBoxTelemetryConverter().convert(fixture("vbox_midnight.vbo"), cancel_on_progress, VBOX_UTC0, token));
        // The flag is cleared again so that later conversions are not cancelled by it.
        BaseTelemetryConverter::set_cancellation_flag(false);
    }

    void name() { QCOMPARE(VBoxTelemetryConverter().name(), std::string("Vbox VBO log file")); }
};

// As the class is declared in this .cpp, its moc output has to be included below, after the full
// definition that the generated code refers to.
VELMOR_TEST_GUILESS_MAIN(TestVbox)
#include "tst_vbox.moc"
