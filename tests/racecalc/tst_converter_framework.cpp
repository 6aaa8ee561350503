// The converter framework: byte-level text reading (encodings, lines, CSV fields, numbers),
// the table, alias matching, adjustments, sanitising, the generated Utc channel, header dates
// and cancellation.
#include "racecalc/converters/base_converter.h"
#include "racecalc/converters/vexacord_csv_converter.h"

#include "core/errors.h"
#include "core/text.h"
#include "converted_log_kit.h"
#include "support/testkit.h"

#include "support/test_main.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

using namespace velmor;
using namespace velmor::testing;
using B = BaseTelemetryConverter;

namespace {

// Each line is copied into a string of its own, because the reader is local and gone when the
// function returns; views into it could not be handed out.
std::vector<std::string> read_lines(const QString& path) {
    TextFileReader in = open_text_file(path);
    std::vector<std::string> out;
    std::string_view line;
    while (in.next_line(line)) out.emplace_back(line);
    return out;
}

}  // namespace

// Qt Test runs the private slots one after another. A slot named like another plus "_data" is no
// test itself: it fills a table, and the other slot runs once per row and reads its cells with
// QFETCH. The class has no fields, so tests share nothing through it; the cancellation flag of the
// converter base is the state that outlives a test.
class TestConverterFramework : public QObject {
    Q_OBJECT

private slots:
    // --- numbers ---
    void parse_number_data() {
        // The column names and types here must match the QFETCH lines in parse_number() exactly,
        // or the test run stops there.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "12" << true << 12.0;
        QTest::newRow("point") << "12.0" << true << 12.0;
        QTest::newRow("blanks") << " 1.5\t" << true << 1.5;
        QTest::newRow("plus") << "+3" << true << 3.0;
        QTest::newRow("minus") << "-0.5" << true << -0.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1e-05" << true << 1e-05;
        // Overflow counts as a successful parse that yields infinity. std::from_chars reports such
        // text as out of range, so the two parsers may not be compared on input of this kind.
        QTest::newRow("huge exponent") << "1e999" << true << qInf();
        QTest::newRow("inf") << "-Infinity" << true << -qInf();
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "  " << false << 0.0;
        QTest::newRow("text") << "abc" << false << 0.0;
        // The whole text must be a number. A parser that stops at the first character it can't use
        // would take "1" here, and "12" from "12kmh" below, and report success.
        QTest::newRow("cut exponent") << "1e" << false << 0.0;
        QTest::newRow("two signs") << "+-1" << false << 0.0;
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("trailing text") << "12kmh" << false << 0.0;
    }
    void parse_number() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const std::string s = text.toStdString();
        double v = -1;
        QCOMPARE(velmor::parse_number(s, v), ok);
        // The value is compared for accepted text alone; what is left in v after a refusal is not
        // laid down. QCOMPARE on doubles allows a tiny relative difference, so exact bits are
        // checked in short_decimals_match_the_full_parser().
        if (ok) QCOMPARE(v, value);
    }

    // Cells in the usual short form take a quick path: it must give the same double as the
    // full parser, digit for digit.
    void short_decimals_match_the_full_parser() {
        // A fixed seed gives the same sequence of texts on every run and platform, so a failing
        // text can be reproduced.
        std::mt19937_64 rng(7);
        char buf[40];
        for (int i = 0; i < 200000; ++i) {
            // 1 to 17 digits. Integers above 2^53, about 9.0e15, are no longer all exact in a
            // double, so the longest texts go past what can be computed from an exact mantissa.
            const int digits = 1 + int(rng() % 17);
            std::string s = (rng() & 1) ? "-" : "";
            std::string d;
            for (int k = 0; k < digits; ++k) d += char('0' + rng() % 10);
            // The remainder runs from 0 to size + 1, and the last value means no point at all. For
            // "123": 0 gives ".123", 1 gives "1.23", 3 gives "123." and 4 leaves "123".
            const size_t point = rng() % (d.size() + 2);
            if (point <= d.size()) d.insert(point, ".");
            s += d;
            double full = 0;
            const auto res = std::from_chars(s.data(), s.data() + s.size(), full);
            double quick = 0;
            const bool ok = velmor::parse_number(s, quick);
            // std::from_chars also succeeds on a mere prefix, so the end pointer has to be checked
            // before its answer counts as acceptance of the whole text.
            QCOMPARE(ok, res.ec == std::errc() && res.ptr == s.data() + s.size());
            if (ok) {
                std::snprintf(buf, sizeof buf, "%s", s.c_str());
                // The bits are compared, not the values: "-0" must give -0.0, which == can't tell
                // from 0.0, and QCOMPARE would let a difference in the last digits pass.
                QVERIFY2(std::memcmp(&quick, &full, sizeof(double)) == 0, buf);
            }
        }
    }

    // The writer's number text: number_text's form (a point or an exponent, "nan", "inf"), the
    // shortest text that reads back as the same double. Where number_text itself is not the
    // shortest (its digit generation misses the shortest digits in about 0.1 % of short
    // decimals, such as 4756.665931), the writer's text is the shorter one.
    void number_text_form() {
        std::mt19937_64 rng(11);
        // QFAIL returns from the lambda alone, so the loops below go on with the next value after
        // a failure; the test is still marked as failed.
        auto check = [](double v) {
            std::string quick;
            append_number_text(quick, v);
            const std::string reference = number_text(v);
            // Equal text settles the matter. NaN has to end here too, since the test back == v
            // further down is false for it.
            if (quick == reference) return;
            double back = 0;
            const auto res = std::from_chars(quick.data(), quick.data() + quick.size(), back);
            // A differing text passes if it is read to its end, gives the same double, is strictly
            // shorter and holds a point. An exponent form without a point, such as "1e-05", must
            // therefore equal the reference.
            const bool ok = res.ec == std::errc() && res.ptr == quick.data() + quick.size() && back == v &&
                            quick.size() < reference.size() && quick.find('.') != std::string::npos;
            if (!ok) {
                const std::string msg = quick + " against " + reference;
                QFAIL(msg.c_str());
            }
        };
        std::string shortest;
        append_number_text(shortest, 4756.665931);
        QCOMPARE(shortest, std::string("4756.665931"));
        // Fixed values at the edges of the form: both zeros, whole numbers, small values near the
        // change to an exponent, large ones around 1e9 and at 1e16, and the non-finite ones.
        for (double v : {0.0, -0.0, 12.0, 0.1, 1e-05, 0.0001, 0.00012, 999999999.999999, 1e9, 123456.5, -0.25,
                         qQNaN(), qInf(), 1e+16, 0.3, 2.0 / 3})
            check(v);
        for (int i = 0; i < 300000; ++i) {
            // Short decimals as logs hold them, of every magnitude and number of decimals.
            const int decimals = int(rng() % 8);
            // A whole number below 10^12 divided by 10^0 to 10^11, which spreads the magnitudes
            // from the order of 10^11 down to tiny fractions.
            const double m = double(rng() % 1000000000000ULL) / std::pow(10.0, double(rng() % 12));
            // Rounds to the chosen number of decimals: m = 12.3456 with 2 decimals becomes
            // 1234.56, then 1235, then 12.35. With few decimals a small m becomes zero, and the
            // sign below then makes it 0.0 or -0.0.
            const double v = std::round(m * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
            check((rng() & 1) ? v : -v);
            // And arbitrary doubles.
            uint64_t bits = rng();
            double any;
            // Copying random bits into a double reaches exponents of the full range, subnormals
            // and NaN patterns, which the short decimals above never do.
            std::memcpy(&any, &bits, sizeof any);
            check(any);
            // 1e-6 is not exact in binary, so the product can land next to the double nearest to
            // the six-decimal text. Such values need many more digits to read back the same.
            check(double(rng() % 100000000) * 1e-6);
        }
    }

    void nan_and_integers() {
        double v = 0;
        // NaN is unequal to itself, so it can't be a row in the table of parse_number() and is
        // tested with std::isnan.
        QVERIFY(velmor::parse_number("nan", v) && std::isnan(v));
        int64_t i = 0;
        QVERIFY(parse_integer(" -3 ", i) && i == -3);
        QVERIFY(parse_integer("+10", i) && i == 10);
        // parse_integer goes by the form of the text, not its value: "10.0" and "1e3" are whole
        // numbers, yet both are refused.
        QVERIFY(!parse_integer("10.0", i));
        QVERIFY(!parse_integer("1e3", i));
        QVERIFY(!parse_integer("", i));
        // The narrowest type that fits the whole text is chosen: "5" becomes an integer, "5.5" a
        // double, and "12 Hz" stays text because of what follows the digits.
        QVERIFY(to_lowest_info_type("5").is_number_integer());
        QCOMPARE(to_lowest_info_type("5.5").get<double>(), 5.5);
        QCOMPARE(to_lowest_info_type("12 Hz").get<std::string>(), std::string("12 Hz"));
    }

    // --- encodings ---
    void utf8_validation_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The byte offset at which the first invalid sequence starts, or -1 for valid input.
        QTest::addColumn<int>("error_at");
        QTest::newRow("ascii") << QByteArray("Speed,km/h") << -1;
        // The literal is split because a \x escape takes every hex digit that follows: "\xb0C"
        // would be read as one escape with the value 0xb0C.
        QTest::newRow("two-byte") << QByteArray("\xc2\xb0" "C") << -1;
        QTest::newRow("four-byte") << QByteArray("a\xf0\x9f\x98\x80") << -1;
        // C0 AF would decode to "/", which fits in one byte; UTF-8 forbids the longer form. The
        // two valid bytes before it put the error at offset 2.
        QTest::newRow("overlong") << QByteArray("ab\xc0\xaf") << 2;
        // These bytes would decode to U+D800, half of a UTF-16 pair and no character by itself.
        // The next row decodes to U+110000, the first value past the end of Unicode.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 0;
        QTest::newRow("above U+10FFFF") << QByteArray("x\xf4\x90\x80\x80") << 1;
        QTest::newRow("lone continuation") << QByteArray("12345678\x80") << 8;
        QTest::newRow("cp1252 degree") << QByteArray("\xb0" "C") << 0;
        // E2 announces three bytes and two are there. The error is reported at the lead byte,
        // offset 2, not at the end of the input.
        QTest::newRow("cut at end") << QByteArray("ok\xe2\x82") << 2;
    }
    void utf8_validation() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error_at);
        // Byte by byte and whole: a sequence split between chunks is still one sequence.
        Utf8Validator whole, split;
        whole.feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        for (char c : bytes) split.feed(std::string_view(&c, 1));
        // finish() has to come before error_offset(): whether a sequence is cut short is known
        // only when no more bytes follow.
        QCOMPARE(whole.finish(), error_at < 0);
        QCOMPARE(split.finish(), error_at < 0);
        QCOMPARE(whole.error_offset(), int64_t(error_at));
        QCOMPARE(split.error_offset(), int64_t(error_at));
    }

    void cp1252_file_is_read_as_cp1252() {
        TempDir dir;
        // "Temp °C" and "Öl" in cp1252: not UTF-8.
        const QString path = dir.write("c.log", QByteArray("Temp \xb0" "C,\xd6l\n1,2\n"));
        QCOMPARE(B::detect_text_file_encoding(path), std::string("cp1252"));
        TextFileReader in = open_text_file(path);
        QCOMPARE(in.encoding(), TextEncoding::Cp1252);
        std::string_view line;
        QVERIFY(in.next_line(line));
        // next_line() hands out the bytes as they stand in the file, and decode() turns them into
        // UTF-8 by the encoding found at opening: B0 becomes U+00B0 and D6 becomes U+00D6.
        QCOMPARE(in.decode(line), std::string("Temp \u00b0C,\u00d6l"));
        // Between 0x80 and 0x9F cp1252 differs from Latin-1, where these bytes are control
        // characters. Widening each byte to a code point would pass the check above and fail here.
        QCOMPARE(decode_to_utf8("\x80\x9f", TextEncoding::Cp1252), std::string("\u20ac\u0178"));
        // Valid UTF-8 stays UTF-8.
        const QString utf8 = dir.write("u.log", QByteArray("Temp \xc2\xb0" "C\n"));
        QCOMPARE(B::detect_text_file_encoding(utf8), std::string("utf-8"));
    }

    void undecodable_file_fails_at_its_line() {
        TempDir dir;
        // 0x81 is neither UTF-8 nor cp1252: the reader fails on the line that holds it.
        const QString path = dir.write("bin.log", QByteArray("a,b\nc,d\nx\x81y\nz\n"));
        // Detection answers cp1252 because the bytes are not valid UTF-8; it does not promise that
        // each byte has a meaning there. That shows later, when the line is read.
        QCOMPARE(B::detect_text_file_encoding(path), std::string("cp1252"));
        TextFileReader in = open_text_file(path);
        std::string_view line;
        // The two lines before the bad byte are still delivered, so a caller may have handled part
        // of a file by the time the error comes.
        QVERIFY(in.next_line(line));
        QVERIFY(in.next_line(line));
        try {
            in.next_line(line);
            QFAIL("no error");
        } catch (const ValueError& e) {
            const std::string what = e.what();
            // The message has to name the file, the line counted from 1, and the byte in hex, so
            // that the place can be found in a long log.
            QVERIFY2(what.find(path.toStdString()) != std::string::npos, e.what());
            QVERIFY2(what.find("line 3") != std::string::npos, e.what());
            QVERIFY2(what.find("0x81") != std::string::npos, e.what());
        }
    }

    // --- lines ---
    void line_breaks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("count");
        QTest::newRow("lf") << QByteArray("a\nb\n") << QStringList{"a", "b"} << 2;
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << 2;
        QTest::newRow("cr") << QByteArray("a\rb\r") << QStringList{"a", "b"} << 2;
        // A last line without a break counts like any other, while a break at the very end opens
        // no further line. An empty file thus has no line, not one empty line.
        QTest::newRow("no last break") << QByteArray("a\nb") << QStringList{"a", "b"} << 2;
        // Three breaks of two kinds: "\n", "\r\n" and "\n". Taking "\r" and "\n" as separate
        // breaks would give four lines.
        QTest::newRow("empty lines") << QByteArray("\n\r\n\n") << QStringList{"", "", ""} << 3;
        QTest::newRow("empty file") << QByteArray() << QStringList{} << 0;
    }
    void line_breaks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(int, count);
        TempDir dir;
        const QString path = dir.write("l.txt", bytes);
        QStringList got;
        for (const auto& l : read_lines(path)) got << QString::fromStdString(l);
        QCOMPARE(got, lines);
        // The count is asked of a newly opened reader, so it can't depend on lines having been
        // read before.
        QCOMPARE(open_text_file(path).line_count(), int64_t(count));
    }

    void long_lines_and_breaks_across_chunks() {
        TempDir dir;
        // A "\r\n" split by the reader's 1 MiB buffer, and a line longer than the buffer.
        QByteArray bytes(1048575, 'a');
        // 1048575 is 1 MiB less one, so "\r" is the last byte of the first buffer and "\n" the
        // first byte of the next.
        bytes += "\r\nshort\n";
        bytes += QByteArray(3 * 1048576, 'b');
        bytes += "\nend";
        const QString path = dir.write("big.txt", bytes);
        TextFileReader in = open_text_file(path);
        // Counting must not move the reader: the next call to next_line() still returns the first
        // line.
        QCOMPARE(in.line_count(), int64_t(4));
        std::string_view line;
        QVERIFY(in.next_line(line));
        QCOMPARE(line.size(), size_t(1048575));
        // The position has to lie behind both bytes of the split break. If it lay between them,
        // reading from there would give an empty line instead of "short".
        const int64_t at = in.position();
        QVERIFY(in.next_line(line));
        QCOMPARE(std::string(line), std::string("short"));
        QVERIFY(in.next_line(line));
        QCOMPARE(line.size(), size_t(3 * 1048576));
        QVERIFY(in.next_line(line));
        QCOMPARE(std::string(line), std::string("end"));
        // The text "end" was closed by the end of the file, not by a break; line_had_break() is
        // how a caller tells the two apart.
        QVERIFY(!in.line_had_break());
        QVERIFY(!in.next_line(line));
        // Back to a remembered line.
        in.seek(at, 1);
        // The reader had already reported the end of the file, so seeking back must also make it
        // readable again.
        QVERIFY(in.next_line(line));
        QCOMPARE(std::string(line), std::string("short"));
        // The second argument of seek() is the number of lines before the position. With 1 passed,
        // the line read next is number 2.
        QCOMPARE(in.line_number(), int64_t(2));
    }

    // --- CSV fields ---
    void csv_records() {
        TempDir dir;
        const QString path = dir.write("q.csv", QByteArray("a,\"b,c\",\"say \"\"hi\"\"\"\n"
                                                           "\n"
                                                           "\"two\nlines\",x,\n"
                                                           "\"open"));
        TextFileReader in = open_text_file(path);
        CsvRecordReader csv(in);
        std::vector<std::string_view> f;
        // The fields are views, so they are copied into strings for the comparison, before the
        // next record refills f.
        auto strings = [&] { return std::vector<std::string>(f.begin(), f.end()); };
        QVERIFY(csv.next(f));
        QCOMPARE(strings(), (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
        QVERIFY(csv.next(f));
        // A blank line is a record with no fields, which differs from a record with one empty
        // field.
        QVERIFY(f.empty());
        QVERIFY(csv.next(f));
        QCOMPARE(strings(), (std::vector<std::string>{"two\nlines", "x", ""}));
        QCOMPARE(csv.line_number(), int64_t(3));
        QVERIFY(csv.next(f));
        // A quote still open at the end of the file is no error: what was read so far becomes the
        // field.
        QCOMPARE(strings(), (std::vector<std::string>{"open"}));
        QVERIFY(!csv.next(f));

        QCOMPARE(split_csv_text("\"Oil|Temp\"|C|0|1|10", '|'),
                 (std::vector<std::string>{"Oil|Temp", "C", "0", "1", "10"}));
        std::vector<std::string_view> simple;
        // split_fields() gives quotes no meaning, unlike split_csv_text() above. The text is cut
        // at all three commas into a, "b, c" and an empty last field, which makes four.
        split_fields("a,\"b,c\",", ',', simple);
        QCOMPARE(simple.size(), size_t(4));
    }

    // --- table ---
    void table_columns_in_place() {
        IntermediateTelemetryObject t = make_table({"A", "B", "C"}, {{1, 2, 3}, {4, 5, 6}});
        t.data.reserve_rows(2, 1);
        // The new channel goes in at index 1, and its cell is filled with 9 in each existing row.
        // The cells lie row by row, so both rows have to be widened: 1 2 3 becomes 1 9 2 3.
        t.insert_channel(1, B::Channel("X"), 9);
        QCOMPARE(names_of(t), (QStringList{"A", "X", "B", "C"}));
        QCOMPARE(t.data.values(), (std::vector<double>{1, 9, 2, 3, 4, 9, 5, 6}));
        // append_columns() adds cells but no channels, so the two emplace_back calls below are
        // needed to bring the channel list back in step. remove_channel() takes out the channel
        // and its cells together.
        t.data.append_columns(2, 0);
        t.remove_channel(0);
        t.channels.emplace_back("Y");
        t.channels.emplace_back("Z");
        QCOMPARE(t.data.values(), (std::vector<double>{9, 2, 3, 0, 0, 9, 5, 6, 0, 0}));
        // Row numbers may repeat and come in any order. New row 2 is old row 0, which is why its
        // cell in column 1 is 2.
        t.data.select_rows({1, 1, 0});
        QCOMPARE(t.data.rows(), size_t(3));
        QCOMPARE(t.data.at(2, 1), 2.0);
        QCOMPARE(t.get_channel_index("Z"), 4);
        QCOMPARE(t.get_channel_index("z"), -1);
    }

    // --- sanitising ---
    void sanitize_names() {
        IntermediateTelemetryObject t;
        for (const char* n : {"Interval", "Utc", "GPS Speed", "Engine RPM", "RPM", "throttlePos", "4WD Mode",
                              "Brake Pressure Front", "Brake Pressure Rear", "Accel X", "Accel_X", "\u00b0 ", "speed",
                              "Speed", "BrakeTempFL"})
            t.channels.emplace_back(n);
        B::sanitize_channel_names(t);
        // Names are cut to 11 characters, and a clash is solved within that limit: the second
        // BrakePressu becomes BrakePress1. A name with nothing usable gets its column index, Ch11.
        // "speed" becomes Speed1 although it comes first, because the later "Speed" already has
        // its final form and keeps it.
        QCOMPARE(names_of(t), (QStringList{"Interval", "Utc", "GpsSpeed", "EngineRpm", "RPM", "ThrottlePos",
                                                        "4WDMode", "BrakePressu", "BrakePress1", "AccelX", "AccelX1",
                                                        "Ch11", "Speed1", "Speed", "BrakeTempFL"}));
        QCOMPARE(t.channels[2].original_name, std::string("GPS Speed"));
    }

    void sanitize_units_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        // "|" separates the parts of a channel's header cell, as in "Interval|ms|0|0|10|2", and
        // the comma separates the cells, so neither may stay in a unit.
        QTest::newRow("bar") << "m/s|2" << "m/s2";
        QTest::newRow("degrees kept") << "\u00b0C" << "\u00b0C";
        QTest::newRow("blank") << "deg C" << "degC";
        // The unit is cut to seven characters after the blanks are dropped.
        QTest::newRow("cut") << "kilometres per hour" << "kilomet";
        QTest::newRow("comma and control") << "a,b\tc\x01" << "abc";
        QTest::newRow("empty") << "" << "";
    }
    void sanitize_units() {
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(B::sanitized_unit(unit.toStdString())), expected);
    }

    // --- alias matching ---
    void channel_match() {
        IntermediateTelemetryObject t = make_table({"Time", "GPS_Speed", "GPS Speed", "Latitude", "GPS Longitude"}, {});
        t.channels[1].unit = "mph";
        t.channels[1].min = 5;
        // Each entry holds comma-separated aliases and the canonical name. The first takes
        // GPS_Speed in column 1; the identical second one finds that column used and takes GPS
        // Speed in column 2. So two channels may end up with the same name here.
        t.cannonical_channels = {{"GPS Speed,GPS_Speed", "speed"},
                                 {"GPS Speed,GPS_Speed", "speed"},
                                 {"GPS Latitude,Latitude", "latitude"},
                                 {"GPS Longitude,Longitude", "longitude"}};
        B::channel_match(t);
        // First match in column order per entry; a matched channel takes part in no later one.
        QCOMPARE(names_of(t), (QStringList{"Time", "Speed", "Speed", "Latitude", "Longitude"}));
        QCOMPARE(t.channels[1].unit, std::string("mph"));
        // A match discards the old minimum of 5: the limit goes back to infinity, so that a first
        // real value would be below it. The unit the channel came with is kept.
        QCOMPARE(t.channels[1].min, qInf());
        QCOMPARE(t.channels[4].unit, std::string("Degrees"));
        IntermediateTelemetryObject empty;
        QVERIFY_THROWS_EXCEPTION(RuntimeError, B::channel_match(empty));
    }

    // --- adjustments ---
    void adjustment_errors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");  // -99: none
        QTest::addColumn<QString>("new_name");
        QTest::addColumn<QString>("error");
        QTest::newRow("index") << "" << 3 << "" << "Channel index 3 is out of range";
        // -1 is tested as a real index, so the table uses -99 to say that no index is set.
        QTest::newRow("negative index") << "" << -1 << "" << "Channel index -1 is out of range";
        QTest::newRow("empty name") << "  " << -99 << "" << "Channel adjustment current_name cannot be empty";
        QTest::newRow("unknown") << " Rpm " << -99 << "" << "Channel 'Rpm' not found";
        // The new name is trimmed before it is compared, so " B " collides with the existing B.
        QTest::newRow("taken") << "A" << -99 << " B " << "Channel name 'B' already exists";
    }
    void adjustment_errors() {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, new_name);
        QFETCH(QString, error);
        IntermediateTelemetryObject t = make_table({"A", "B", "C"}, {});
        ChannelAdjustment first;
        first.current_name = "C";
        first.unit = "bar";
        ChannelAdjustment bad;
        bad.current_name = name.toStdString();
        // With an index set, the empty name in these rows is not complained about: the index is
        // what selects the channel.
        if (index != -99) bad.channel_index = index;
        if (!new_name.isEmpty()) bad.new_name = new_name.toStdString();
        try {
            B::apply_channel_adjustments(t, {first, bad});
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // The adjustment before the failing one stays applied; the failing one changed nothing.
        QCOMPARE(t.channels[2].unit, std::string("bar"));
        QCOMPARE(names_of(t), (QStringList{"A", "B", "C"}));
    }

    void adjustments_apply() {
        IntermediateTelemetryObject t = make_table({"A", "B"}, {});
        // Giving a channel the name it already has must not count as a clash with itself.
        ChannelAdjustment same;
        same.current_name = "A";
        same.new_name = "A";
        ChannelAdjustment full;
        // No channel has this name, yet nothing fails, since the index takes precedence over the
        // name.
        full.current_name = "ignored";
        full.channel_index = 1;
        full.new_name = " Oil ";
        full.unit = " ";
        full.minv = -1;
        full.maxv = 9;
        full.convf = 20;
        // Zero is a setting of its own here, not a sign that the precision was left out.
        full.precision = 0;
        B::apply_channel_adjustments(t, {same, full});
        QCOMPARE(names_of(t), (QStringList{"A", "Oil"}));
        QCOMPARE(t.channels[1].unit, std::string());
        QCOMPARE(t.channels[1].min, -1.0);
        QCOMPARE(t.channels[1].max, 9.0);
        QCOMPARE(t.channels[1].convf, 20);
        QCOMPARE(t.channels[1].precision, 0);
        QCOMPARE(t.channels[1].original_name, std::string("B"));
        int calls = 0;
        B::configure_output_channels(t, [&](IntermediateTelemetryObject&) {
            ++calls;
            return std::vector<ChannelAdjustment>{};
        });
        QCOMPARE(calls, 1);
    }

    // --- Utc ---
    void utc_from_utc0() {
        IntermediateTelemetryObject t = make_table({"Interval", "Speed", "Utc"}, {{200, 1, 0}, {300, 2, 0}});
        B::ensure_utc_channel(t, 1000);
        QCOMPARE(names_of(t), (QStringList{"Interval", "Utc", "Speed"}));
        // The given start belongs to the first row, whatever its Interval: row 0 gets 1000 and row
        // 1 gets 1000 + (300 - 200) = 1100. The zeros of the old Utc column are replaced, and the
        // column moves next to Interval.
        QCOMPARE(values_of(t, "Utc"), (std::vector<double>{1000, 1100}));
        QCOMPARE(values_of(t, "Speed"), (std::vector<double>{1, 2}));
        QCOMPARE(t.channels[1].precision, 0);
        QCOMPARE(t.channels[1].max, 0.0);
        // This field is for a start found in the log itself; one passed in by the caller leaves it
        // unset.
        QVERIFY(!t.source_start_utc_ms);
    }

    // A log that carries its own start is stamped with it, not with the time of conversion.
    void utc_from_the_log_itself() {
        IntermediateTelemetryObject t =
            make_table({"Interval", "Utc", "Speed"}, {{0, 0, 1}, {100, 0, 2}, {200, 1500000000000.0, 3}});
        B::ensure_utc_channel(t, std::nullopt);
        // The start is stored as read on row 2. It is not carried back to the first row, unlike
        // the Utc column, which is 200 ms earlier there.
        QCOMPARE(t.source_start_utc_ms.value_or(-1), int64_t(1500000000000));
        QVERIFY(t.metadata.empty());
        // The row that carried the clock keeps it.
        QCOMPARE(values_of(t, "Utc"), (std::vector<double>{1499999999800.0, 1499999999900.0, 1500000000000.0}));
        QCOMPARE(names_of(t), (QStringList{"Interval", "Utc", "Speed"}));

        IntermediateTelemetryObject h(Json{{"Log Date", "03/12/2019"}, {"Log Time", "1:30:05 PM"}});
        h.channels.emplace_back("Interval");
        // The number of columns is set to match the channel list before any row is appended.
        h.data.reset(1);
        h.data.append_row(std::vector<double>{0});
        h.data.append_row(std::vector<double>{50});
        B::ensure_utc_channel(h, std::nullopt);
        // "Log Date" is read month first and the time as UTC: 12 March 2019, 13:30:05. The second
        // row adds its Interval of 50 ms.
        QCOMPARE(values_of(h, "Utc"), (std::vector<double>{1552397405000.0, 1552397405050.0}));

        IntermediateTelemetryObject none = make_table({"Interval"}, {{0}});
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        B::ensure_utc_channel(none, std::nullopt);
        QVERIFY(values_of(none, "Utc")[0] >= double(before));

        IntermediateTelemetryObject missing = make_table({"Speed"}, {{0}});
        // Rows are placed in time by their Interval, so a table without that channel is an error
        // even when a start is given.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, B::ensure_utc_channel(missing, 0));
    }

    // Clock values out of range: Utc values that are no valid start (before 1970-01-02, past the
    // year 9999, not a number) are passed over; an Interval beyond the exact range of a double,
    // or a Utc that would leave the clock's range, is an error. A header field of the same name
    // as the start is just a header field.
    void utc_out_of_range_data() {
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<QList<double>>("utc_column");  // empty: none
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<qint64>("utc0");  // -1: none
        QTest::addColumn<QList<double>>("utc");
        QTest::addColumn<QString>("error");
        const double nan = qQNaN();
        // The last two values are just past the limits: the first rounds to 2^63 as a double, one
        // more than an int64 can hold, and 253402300800000 is the first millisecond of the year
        // 10000.
        QTest::newRow("invalid starts passed over")
            << QList<double>{0, 100, 200, 300, 400, 500}
            << QList<double>{0.5, -5, nan, 1e300, 9223372036854775807.0, 253402300800000.0} << QByteArray("{}")
            << qint64(-1) << QList<double>{} << QString();
        // The start is found on row 1, the last millisecond of 9999, so row 0 is counted back by
        // 100 ms. The unusable 1e300 in row 0 is overwritten.
        QTest::newRow("last valid start") << QList<double>{0, 100} << QList<double>{1e300, 253402300799999.0}
                                          << QByteArray("{}") << qint64(-1)
                                          << QList<double>{253402300799899.0, 253402300799999.0} << QString();
        QTest::newRow("header field named like the start")
            << QList<double>{0, 100} << QList<double>{}
            << QByteArray(R"({"source_start_utc_ms":9223372036854775807,"Date":"03/12/19","Time":"13:30:05"})")
            << qint64(-1) << QList<double>{1552397405000.0, 1552397405100.0} << QString();
        QTest::newRow("Interval 1e300") << QList<double>{0, 1e300} << QList<double>{} << QByteArray("{}")
                                        << qint64(1000) << QList<double>{}
                                        << "Interval value 1e+300 on row 1 is out of range";
        // Beyond 2^53 neighbouring doubles are 2 apart, so this is the first value below -2^53,
        // where whole milliseconds stop being exact.
        QTest::newRow("Interval -2^53 - 2") << QList<double>{-9007199254740994.0, 0} << QList<double>{}
                                           << QByteArray("{}") << qint64(1000) << QList<double>{}
                                           << "Interval value -9007199254740994.0 on row 0 is out of range";
        // Row 0 still fits, but adding 100 on row 1 would pass the largest int64. The sum has to
        // be checked before it is made, as signed overflow is undefined in C++.
        QTest::newRow("given start at the end of the clock")
            << QList<double>{0, 100} << QList<double>{} << QByteArray("{}") << qint64(INT64_MAX - 50)
            << QList<double>{} << "Utc value on row 1 is out of range";
    }
    void utc_out_of_range() {
        QFETCH(QList<double>, intervals);
        QFETCH(QList<double>, utc_column);
        QFETCH(QByteArray, metadata);
        QFETCH(qint64, utc0);
        QFETCH(QList<double>, utc);
        QFETCH(QString, error);
        IntermediateTelemetryObject t(Json::parse(metadata.toStdString()));
        t.channels.emplace_back("Interval");
        if (!utc_column.isEmpty()) t.channels.emplace_back("Utc");
        // The width is fixed once both possible channels are in the list, and each row below is
        // built to that same width.
        t.data.reset(t.channels.size());
        for (qsizetype r = 0; r < intervals.size(); ++r) {
            std::vector<double> row{intervals[r]};
            if (!utc_column.isEmpty()) row.push_back(utc_column[r]);
            t.data.append_row(row);
        }
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        try {
            B::ensure_utc_channel(t, utc0 < 0 ? std::nullopt : std::optional<int64_t>(utc0));
            QVERIFY2(error.isEmpty(), "no error");
        } catch (const ValueError& e) {
            // A row that expects success has an empty error text, so an unexpected ValueError
            // fails in this comparison.
            QCOMPARE(QString::fromUtf8(e.what()), error);
            return;
        }
        if (utc.isEmpty()) {
            // No start in the log: the time of conversion.
            QVERIFY(!t.source_start_utc_ms);
            // The time of conversion can't be known exactly, so the first row is held between
            // clock readings taken before and after the call.
            QVERIFY(values_of(t, "Utc")[0] >= double(before));
            QVERIFY(values_of(t, "Utc")[0] <= double(QDateTime::currentMSecsSinceEpoch()));
        } else {
            QCOMPARE(values_of(t, "Utc"), std::vector<double>(utc.begin(), utc.end()));
        }
    }

    void header_start_ms_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<qint64>("expected");  // -1: none
        QTest::newRow("Log Date PM") << QByteArray(R"({"Log Date":"03/12/2019","Log Time":"1:30:05 PM"})")
                                     << qint64(1552397405000);
        QTest::newRow("Log Date ISO 24h") << QByteArray(R"({"Log Date":"2019-03-12","Log Time":"13:30:05"})")
                                          << qint64(1552397405000);
        // A blank time counts as midnight, and the date alone is enough for a start.
        QTest::newRow("Log Date only") << QByteArray(R"({"Log Date":"03/12/2019","Log Time":"  "})")
                                       << qint64(1552348800000);
        QTest::newRow("Date two-digit year") << QByteArray(R"({"Date":"03/12/19","Time":"13:30:05"})")
                                             << qint64(1552397405000);
        // The date inside "Datecode" is read day first, unlike the slashed dates of the other
        // fields: 31/12/2018 is 31 December.
        QTest::newRow("Datecode") << QByteArray(R"({"Datecode":"File created on 31/12/2018 at 09:15:00"})")
                                  << qint64(1546247700000);
        // No month 31 exists, so there is no start at all; the parser does not roll over into a
        // later month.
        QTest::newRow("bad date") << QByteArray(R"({"Date":"31/31/2019"})") << qint64(-1);
        QTest::newRow("year 0") << QByteArray(R"({"Log Date":"01/01/0000","Log Time":"00:00:00"})") << qint64(-1);
        QTest::newRow("year 9999") << QByteArray(R"({"Log Date":"9999-12-31","Log Time":"23:59:59"})")
                                   << qint64(253402300799000);
        QTest::newRow("empty") << QByteArray("{}") << qint64(-1);
    }
    void header_start_ms() {
        QFETCH(QByteArray, metadata);
        QFETCH(qint64, expected);
        const auto got = B::header_start_ms(Json::parse(metadata.toStdString()));
        if (expected < 0) QVERIFY(!got);
        else QCOMPARE(got.value_or(-1), int64_t(expected));
    }

    // --- cancellation ---
    void cancellation_flag_answers_once() {
        B::set_cancellation_flag(true);
        // Asking for the flag also clears it, so the same question gives a different answer the
        // second time. Code that asks twice would lose the cancel.
        QVERIFY(B::is_cancellation_flag_set());
        QVERIFY(!B::is_cancellation_flag_set());
    }

    // A cancel that lands between the request and the start of the work still cancels it, and
    // never reaches a conversion requested after it.
    void cancelled_conversion_never_leaks() {
        TempDir dir;
        const QString path = dir.write("a.log", "Interval|ms|0|0|10|2,Speed|kmh|0|9|10|2\n0,1\n100,2\n");
        const CancellationToken requested = CancellationToken::current();
        B::set_cancellation_flag(true);  // the wizard is reset before the worker starts
        // The token was taken before the cancel, so it is cancelled although the work starts
        // afterwards. Taking it inside convert() would miss that request.
        QVERIFY(!VexacordCsvConverter().convert(path, no_callback, 0, requested));
        // The next session's conversion is not cancelled by the earlier request.
        const CancellationToken next = CancellationToken::current();
        // This token was taken after the cancel and is not affected, although nothing has reset
        // the flag in between.
        const auto table = VexacordCsvConverter().convert(path, no_callback, 0, next);
        QVERIFY(table);
        QCOMPARE(table->data.rows(), size_t(2));
        QVERIFY(!CancellationToken::never().is_cancelled());
        // The flag is static and outlives this test, so it is cleared here to keep the request
        // from reaching later work.
        B::set_cancellation_flag(false);
        QVERIFY(!B::is_cancellation_flag_set());
    }

    void base_contract() {
        // The base class can be created, but name() and convert() throw until a derived converter
        // overrides them.
        B base;
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, base.name());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, base.convert("x"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestConverterFramework)
#include "tst_converter_framework.moc"
