// The own CSV log: resampling, the writer, the reader, the round trip between them, and bad
// input.
#include "racecalc/converters/vexacord_csv_converter.h"

#include "core/errors.h"
#include "core/input_limits.h"
#include "core/fileio.h"
#include "converted_log_kit.h"
#include "support/testkit.h"

#include "support/test_main.h"
#include <cmath>

using namespace velmor;
using namespace velmor::testing;
using B = BaseTelemetryConverter;

namespace {

// A table the writer accepts: every range finite (0 to 0) until a case sets one.
IntermediateTelemetryObject writable_table(const std::vector<std::string>& names,
                                           const std::vector<std::vector<double>>& rows) {
    return make_table(names, rows, 0, 0);
}

// Same numbers, NaN equal to NaN.
bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
    // Checked first because the loop below indexes b by a's length.
    if (a.size() != b.size()) return false;
    // NaN never equals itself, so a plain vector comparison would report a difference for two
    // columns that both hold a gap in the same row, as the round trip's Gap column does.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

QString text_of(const QString& path) { return QString::fromUtf8(read_file(path)); }

}  // namespace

// Each private slot is one test run by Qt Test, and a slot whose name ends in _data fills the
// table for the slot of the same name without that ending. The two names must change together, and
// the column names and types given to addColumn must match the QFETCH calls. Slots share no state:
// each builds its own table or file.
class TestOwnCsv : public QObject {
    Q_OBJECT

private slots:
    // --- resampling ---
    void downsample_picks_nearest_rows_data() {
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<QList<double>>("picked");     // the "Row" values of the resampled rows
        QTest::addColumn<QList<double>>("new_intervals");
        // At 10 Hz the clock steps by 100 ms. The tick at 100 lies 10 ms from row 2 (90) and 60 ms
        // from row 3 (160), so row 2 is picked. A tick at 200 would lie past the last row and is
        // not produced.
        QTest::newRow("nearest") << QList<double>{0, 40, 90, 160} << QList<double>{0, 2} << QList<double>{0, 100};
        // The tick at 100 is 50 ms from both 50 and 150, and the earlier row wins.
        QTest::newRow("tie to earlier") << QList<double>{0, 50, 150} << QList<double>{0, 1} << QList<double>{0, 100};
        // With rows 200 ms apart, the ticks at 100 and 300 fall halfway between two rows and
        // repeat the earlier one. The last tick lands exactly on 400 and is included.
        QTest::newRow("upsampling repeats") << QList<double>{0, 200, 400} << QList<double>{0, 0, 1, 1, 2}
                                            << QList<double>{0, 100, 200, 300, 400};
        // Ticks count from the first Interval, not from zero: 1100 takes the row at 1090 and 1200
        // the row at 1210.
        QTest::newRow("offset start") << QList<double>{1000, 1090, 1210} << QList<double>{0, 1, 2}
                                      << QList<double>{1000, 1100, 1200};
    }
    void downsample_picks_nearest_rows() {
        QFETCH(QList<double>, intervals);
        QFETCH(QList<double>, picked);
        QFETCH(QList<double>, new_intervals);
        std::vector<std::vector<double>> rows;
        // Utc runs at twice the speed of Interval, so a Utc merely copied from the picked row
        // gives a different number. In the "nearest" case row 2 holds 5180, while the expected
        // value is 5100. Row holds the source index and shows which row was picked.
        for (qsizetype i = 0; i < intervals.size(); ++i) rows.push_back({intervals[i], 5000.0 + intervals[i] * 2, double(i)});
        IntermediateTelemetryObject t = writable_table({"Interval", "Utc", "Row"}, rows);
        B::downsample(t, 10);
        QCOMPARE(values_of(t, "Row"), std::vector<double>(picked.begin(), picked.end()));
        QCOMPARE(values_of(t, "Interval"), std::vector<double>(new_intervals.begin(), new_intervals.end()));
        // Utc follows the new clock from the first row's Utc.
        std::vector<double> utc;
        // For "offset start" the first Utc is 5000 + 2 * 1000 = 7000, so the expected column is
        // 7000, 7100, 7200.
        for (double iv : new_intervals) utc.push_back(5000.0 + 2 * intervals[0] + (iv - intervals[0]));
        QCOMPARE(values_of(t, "Utc"), utc);
        for (const auto& c : t.channels) QCOMPARE(c.convf, 10);
    }

    void downsample_leaves_or_refuses() {
        // The clock never advances here, so there is no time span to resample: the rows and the
        // channel's own rate of 100 must stay as they are.
        IntermediateTelemetryObject same = writable_table({"Interval", "A"}, {{5, 1}, {5, 2}, {5, 3}});
        same.channels[0].convf = 100;
        B::downsample(same, 10);
        QCOMPARE(same.data.rows(), size_t(3));
        QCOMPARE(same.channels[0].convf, 100);
        // No target rate means no resampling.
        B::downsample(same, std::nullopt);
        QCOMPARE(same.data.rows(), size_t(3));
        // The same table came back untouched at 10 Hz, so this also shows that a rate of 0 is
        // refused even when the clock stands still.
        QVERIFY_THROWS_EXCEPTION(ValueError, B::downsample(same, 0));
        IntermediateTelemetryObject no_interval = writable_table({"A"}, {{1}, {2}});
        QVERIFY_THROWS_EXCEPTION(RuntimeError, B::downsample(no_interval, 10));
        // A clock that is not whole after resampling: rounded to 6 decimals.
        IntermediateTelemetryObject thirds = writable_table({"Interval"}, {{0}, {100}});
        // A 30 Hz step is 33.3333... ms. QCOMPARE on doubles allows a relative difference of only
        // about 1e-12, so an unrounded value would still fail against 33.333333.
        B::downsample(thirds, 30);
        QCOMPARE(values_of(thirds, "Interval")[1], 33.333333);
    }

    // --- writer ---
    void export_writes_header_and_text_forms() {
        TempDir dir;
        IntermediateTelemetryObject t = writable_table({"Interval", "Utc", "Oil Temp", "Hidden", "Gear", "LapCount"},
                                                   {{0, 1600000000000.0, 12.0, 1, 3, 0},
                                                    {100, 1600000000100.0, 0.1, 2, 4, 1},
                                                    {200, 1600000000200.0, 1e-05, 3, 5, 1},
                                                    {300, 1600000000300.0, qQNaN(), 4, 6.5, 2}});
        // Channels marked as whole numbers are written without a decimal part (100), the others
        // with one (12.0).
        t.channels[0].whole_numbers = true;
        t.channels[1].whole_numbers = true;
        t.channels[5].whole_numbers = true;
        t.channels[2].unit = "deg C";
        // The header carries whole-number limits rounded outwards, so that the range still covers
        // the data: -0.5 becomes -1 and 99.2 becomes 100.
        t.channels[2].min = -0.5;
        t.channels[2].max = 99.2;
        // An unselected channel must vanish from both the header and every row, or the cells after
        // it would shift to the wrong column.
        t.channels[3].selected = false;
        // Precision only reaches the last header field. The cells ignore it: Gear is still written
        // as 3.0 and 6.5.
        t.channels[4].precision = 0;
        const QString path = dir.file("out.log");
        QList<double> progress;
        B::haphazard_QVN_export(t, path, [&](double f) { progress << f; });
        // A header cell is name, unit, min, max, rate and precision, split by pipes. Spaces are
        // dropped from name and unit, a missing value is written as nan, and the last row ends
        // with a newline too.
        QCOMPARE(text_of(path), QString("Interval||0|0|1|2,Utc||0|0|1|2,OilTemp|degC|-1|100|1|2,Gear||0|0|1|0,"
                                        "LapCount||0|0|1|2\n"
                                        "0,1600000000000,12.0,3.0,0\n"
                                        "100,1600000000100,0.1,4.0,1\n"
                                        "200,1600000000200,1e-05,5.0,1\n"
                                        "300,1600000000300,nan,6.5,2\n"));
        // Progress is reported as a fraction of the rows: with four rows, 0 before the first and
        // then a quarter more for each.
        QCOMPARE(progress, (QList<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    }

    void export_resamples_to_upload_rate() {
        TempDir dir;
        std::vector<std::vector<double>> rows;
        // One row every 10 ms up to 990 ms, with Speed rising by 0.5 a row, so the row at 100 ms
        // holds 5.0.
        for (int i = 0; i < 100; ++i) rows.push_back({i * 10.0, 0.0, i * 0.5});
        IntermediateTelemetryObject t = writable_table({"Interval", "Utc", "Speed"}, rows);
        // The zeros in the Utc column give way to the start plus the elapsed Interval, which is
        // why the row at 100 ms reads 1100.
        B::ensure_utc_channel(t, 1000);
        const QString path = dir.file("up.log");
        B::haphazard_QVN_export(t, path, no_callback, UPLOAD_TARGET_SAMPLE_RATE_HZ);
        const QStringList lines = text_of(path).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 11);  // header and 0, 100, ..., 900 ms
        QCOMPARE(lines[0], QString("Interval||0|0|10|2,Utc|ms|0|0|10|0,Speed||0|0|10|2"));
        QCOMPARE(lines[2], QString("100,1100,5.0"));
    }

    void export_refuses_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing selected") << 1 << "At least one channel must be selected for export";
        QTest::newRow("no range") << 2 << "Channel 'A' has no finite range (min inf, max -inf) and cannot be exported";
    }
    void export_refuses() {
        QFETCH(int, kind);
        QFETCH(QString, error);
        TempDir dir;
        IntermediateTelemetryObject t = writable_table({"Interval", "A"}, {{0, 1}});
        if (kind == 1)
            for (auto& c : t.channels) c.selected = false;
        // An infinite range has no whole-number form for the header. The message must name the
        // channel and show both limits.
        if (kind == 2) {
            t.channels[1].min = qInf();
            t.channels[1].max = -qInf();
        }
        const QString path = dir.file("x.log");
        try {
            B::haphazard_QVN_export(t, path);
            // QFAIL returns from the slot, so the handler below does not see it. Only ValueError
            // is caught, so an exception of another type also fails the test.
            QFAIL("no error");
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // Refused before the file is created.
        QVERIFY(!QFile::exists(path));
    }

    // --- reader ---
    void reads_fixture() {
        const QString path = velmor::testing::fixture_path("convert/own_sample.log");
        QList<double> progress;
        const auto t = VexacordCsvConverter().convert(path, [&](double f) { progress << f; });
        QVERIFY(t);
        QCOMPARE(t->channels.size(), size_t(4));
        const auto& oil = t->channels[2];
        QCOMPARE(oil.name, std::string("OilTemp"));
        // The pipe separates header fields, so the cleaned name drops it while original_name keeps
        // it.
        QCOMPARE(oil.original_name, std::string("Oil|Temp"));
        QCOMPARE(oil.unit, std::string("\u00b0C"));
        QCOMPARE(oil.min, -1.0);
        QCOMPARE(oil.max, 120.0);
        QCOMPARE(oil.convf, 10);
        QCOMPARE(oil.precision, 1);
        QCOMPARE(t->channels[3].precision, 2);  // five fields: the default
        // Empty cells hold the previous value, Interval included; a cell in exponent form
        // ("1.2E2") reads whole.
        QCOMPARE(values_of(*t, "Interval"), (std::vector<double>{0, 100, 100, 200}));
        QCOMPARE(values_of(*t, "OilTemp"), (std::vector<double>{80.5, 80.5, 81.25, 120}));
        QCOMPARE(values_of(*t, "Gear"), (std::vector<double>{1, 2, 2, 3}));
        // The file's own clock stamps the log.
        QCOMPARE(values_of(*t, "Utc"),
                 (std::vector<double>{1600000000000.0, 1600000000100.0, 1600000000100.0, 1600000000200.0}));
        // No start was passed to convert, so this value can only come from the file's first Utc
        // cell. The fallback of -1 turns a missing start into a plain mismatch.
        QCOMPARE(t->source_start_utc_ms.value_or(-1), int64_t(1600000000000));
        QVERIFY(t->metadata.empty());
        QCOMPARE(progress.last(), 1.0);
        QCOMPARE(VexacordCsvConverter().name(), std::string("Vexacord CSV log file"));
    }

    void sample_and_hold_and_bad_cells() {
        TempDir dir;
        // The rows cover each way a cell can be unusable: empty, not a number, beyond the header's
        // columns (99, ignored) and absent because the row is short. Apart from the surplus cell,
        // each takes the column's previous value.
        const QString path = dir.write("h.log", "Interval|ms|0|0|10|2,B|x|0|9|10|2,C|x|0|9|10|2\n"
                                               "1,2,3\n"
                                               ",,3.5\n"
                                               "4,abc,5,99\n"
                                               "6\n");
        QTest::ignoreMessage(QtWarningMsg, "VexacordCsvConverter: Could not parse value abc for channel B on line 4");
        const auto t = VexacordCsvConverter().convert(path, no_callback, 0);
        QVERIFY(t);
        QCOMPARE(t->data.rows(), size_t(4));
        QCOMPARE(values_of(*t, "Interval"), (std::vector<double>{1, 1, 4, 6}));
        QCOMPARE(values_of(*t, "B"), (std::vector<double>{2, 2, 2, 2}));
        QCOMPARE(values_of(*t, "C"), (std::vector<double>{3, 3.5, 5, 5}));
        // The file has no Utc column, so it is built from the start of 0 passed above plus the
        // time since the first Interval: 1, 1, 4, 6 gives 0, 0, 3, 5.
        QCOMPARE(values_of(*t, "Utc"), (std::vector<double>{0, 0, 3, 5}));
    }

    void bad_input_data() {
        QTest::addColumn<QByteArray>("bytes");  // "-" : no file at all
        QTest::addColumn<QString>("error");     // empty: no error
        QTest::addColumn<int>("rows");
        QTest::newRow("missing") << QByteArray("-") << "Invalid input file {path}" << 0;
        QTest::newRow("empty") << QByteArray() << "Interval channel missing; cannot generate Utc channel: {path}" << 0;
        QTest::newRow("comments only") << QByteArray("# x\n\n") << "Interval channel missing; cannot generate Utc channel: {path}" << 0;
        // A header without data is a valid, empty log, not an error.
        QTest::newRow("header only") << QByteArray("Interval|ms|0|0|10|2,A|x|0|1|10|2\n") << "" << 0;
        QTest::newRow("no Interval") << QByteArray("A|x|0|1|10|2\n1\n") << "Interval channel missing; cannot generate Utc channel: {path}" << 0;
        QTest::newRow("short cell") << QByteArray("\n#c\nInterval|ms|0|0\n1\n")
                                    << "Error parsing metadata row in {path} line 3: header cell 'Interval|ms|0|0' has fewer than 5 fields" << 0;
        QTest::newRow("text range") << QByteArray("Interval|ms|low|0|10\n")
                                    << "Error parsing metadata row in {path} line 1: min 'low' is not a number" << 0;
        QTest::newRow("text rate") << QByteArray("Interval|ms|0|0|10.0\n")
                                   << "Error parsing metadata row in {path} line 1: sample rate '10.0' is not an integer" << 0;
        // The explicit length of 28 is needed because the data holds a zero byte, where a plain C
        // string would end. The bytes are not valid UTF-8, and 0x81 has no character in cp1252
        // either, so the fallback fails as well.
        QTest::newRow("binary") << QByteArray("Interval|ms|0|0|10|2\n1\n\x81\x00\xff\x9d\n", 28)
                                << "'cp1252' codec can't decode byte 0x81 in {path} on line 3" << 0;
        const QByteArray head = "Interval|ms|0|0|10|2,A|x|0|9|10|2\n0,1\n";
        QTest::newRow("a line past the limit") << head + QByteArray(MAX_LOG_LINE_BYTES + 1, '1') + "\n"
                                               << "{path} line 3 is longer than 4 MiB: not a log this program reads" << 0;
        // Line breaks inside an open quote do not end the record, so each physical line is short
        // while the record grows past the limit. The error names the line where the record began.
        QByteArray open_quote = head + "100,\"";
        while (open_quote.size() <= MAX_LOG_LINE_BYTES) open_quote += QByteArray(1000, 'a') + "\n";
        QTest::newRow("a quoted cell that never closes") << open_quote
                                                         << "{path} line 3 is longer than 4 MiB: not a log this program reads" << 0;
        // The cut-off "20" still counts as a row even without a newline and its second cell, which
        // makes three rows.
        QTest::newRow("truncated last line") << QByteArray("Interval|ms|0|0|10|2,A|x|0|9|10|2\n0,1\n100,2\n20") << "" << 3;
    }
    void bad_input() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(int, rows);
        TempDir dir;
        const QString path = bytes == "-" ? dir.file("none.log") : dir.write("bad.log", bytes);
        // Registered only for the cp1252 case, because an expected message that does not appear
        // fails the test.
        if (error.contains("codec")) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Falling back"));
        try {
            const auto t = VexacordCsvConverter().convert(path, no_callback, 0);
            // Reached only when the conversion did not throw, so a case that names an error must
            // fail here.
            QVERIFY2(error.isEmpty(), "no error");
            QVERIFY(t);
            QCOMPARE(t->data.rows(), size_t(rows));
        } catch (const Error& e) {
            // The temporary path is not known when the data table is built, so it is filled in
            // here. The replacement works on a copy because QString::replace changes the string in
            // place.
            QCOMPARE(QString::fromUtf8(e.what()), QString(error).replace("{path}", path));
        }
    }

    // Clock values of the file out of range: a Utc cell that is no valid start is passed over,
    // an Interval that is no clock value is an error naming the file.
    void clock_values_out_of_range_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<double>>("utc");  // with no start given
        QTest::addColumn<QString>("error");
        QTest::newRow("Utc 9.1e18 and 1e300 passed over")
            << "own_utc_out_of_range.log" << QList<double>{1600000000000.0, 1600000000100.0, 1600000000200.0}
            << QString();
        // Unlike Utc, the Interval has no fallback, since the other times are derived from it. The
        // message counts data rows from 1.
        QTest::newRow("Interval 1e300") << "own_interval_out_of_range.log" << QList<double>{}
                                        << "Interval value 1e+300 on row 1 is out of range in {path}";
    }
    void clock_values_out_of_range() {
        QFETCH(QString, file);
        QFETCH(QList<double>, utc);
        QFETCH(QString, error);
        const QString path = velmor::testing::fixture_path("convert/" + file);
        try {
            // No start is given, so the log's start has to come from a usable Utc cell in the
            // file.
            const auto t = VexacordCsvConverter().convert(path, no_callback, std::nullopt, CancellationToken::never());
            QVERIFY2(error.isEmpty(), "no error");
            QVERIFY(t);
            QCOMPARE(values_of(*t, "Utc"), std::vector<double>(utc.begin(), utc.end()));
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString(error).replace("{path}", path));
        }
    }

    // --- round trip ---
    void round_trip() {
        TempDir dir;
        // The values are chosen for their text forms: 1e-05 and 1e+16 need an exponent, 51.50001
        // needs all its digits, and the gap must come back as NaN.
        IntermediateTelemetryObject t = writable_table(
            {"Interval", "Utc", "Latitude", "Small", "Gap", "LapCount"},
            {{0, 0, 51.5, 12.0, 0.1, 0}, {100, 0, 51.50001, 1e-05, qQNaN(), 1}, {200, 0, -0.25, 1e+16, -3.75, 2}});
        t.channels[2].unit = "Degrees";
        t.channels[2].min = -0.25;
        t.channels[2].max = 51.50001;
        t.channels[5].whole_numbers = true;
        t.channels[3].precision = 5;
        // Rate and precision belong to each channel, so one channel differs from the others to
        // show that they are not taken from a neighbour.
        t.channels[3].convf = 100;
        // Must come before the export: the written Utc column then supplies the start when the
        // file is read back without one, and both tables hold the same Utc values.
        B::ensure_utc_channel(t, 1700000000000);
        const QString first = dir.file("a.log");
        B::haphazard_QVN_export(t, first);
        const auto back = VexacordCsvConverter().convert(first);
        QVERIFY(back);
        QCOMPARE(back->channels.size(), t.channels.size());
        for (size_t c = 0; c < t.channels.size(); ++c) {
            const auto& a = t.channels[c];
            const auto& b = back->channels[c];
            QCOMPARE(b.name, a.name);
            QCOMPARE(b.unit, a.unit);
            // Only the range changes on the way through the file: Latitude's -0.25 to 51.50001
            // comes back as -1 to 52.
            QCOMPARE(b.min, std::floor(a.min));
            QCOMPARE(b.max, std::ceil(a.max));
            QCOMPARE(b.convf, a.convf);
            QCOMPARE(b.precision, a.precision);
            QVERIFY2(same_values(values_of(*back, a.name.c_str()), values_of(t, a.name.c_str())), a.name.c_str());
        }
        // Written again, the same file.
        const QString second = dir.file("b.log");
        IntermediateTelemetryObject again = *back;
        B::haphazard_QVN_export(again, second);
        // Equal text needs more than equal numbers. The reader must also recover which columns are
        // whole, or LapCount would turn from 1 into 1.0. The limits are already whole after the
        // first pass, so rounding them again changes nothing.
        QCOMPARE(text_of(second), text_of(first));
        QVERIFY(text_of(first).contains("\n100,1700000000100,51.50001,1e-05,nan,1\n"));
    }
};

// The test class is declared in a .cpp file, so its generated .moc file has to be included after
// it, or the Q_OBJECT members would be left undefined.
VELMOR_TEST_GUILESS_MAIN(TestOwnCsv)
#include "tst_own_csv.moc"
