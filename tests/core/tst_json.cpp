// The number text and the persistent JSON form.
#include "core/json.h"
#include "core/errors.h"
#include "core/text.h"
#include "support/testkit.h"

#include "support/test_main.h"
#include <random>
#include <cmath>
#include <limits>
#include <optional>

using namespace velmor;

// The tests go from the text of a single number to the canonical writer, then to the limits of
// parse_json(). The two sides are tied together: what the writer puts out must read back as the
// same value, and what the reader would refuse for its depth the writer refuses as well.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the form: plain decimals from 1e-4 up to just below 1e16, an exponent with a
    // sign and at least two digits outside that range, and the fewest digits that still give the
    // same double.
    void number_text_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole keeps .0") << 12.0 << "12.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // Compared as text, because -0.0 == 0.0 would hide a lost sign.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("fixed at 1e-4") << 0.0001 << "0.0001";
        QTest::newRow("exponent below 1e-4") << 1e-05 << "1e-05";
        QTest::newRow("exponent with digits") << 1.5e-07 << "1.5e-07";
        QTest::newRow("large fixed") << 123456789012345.0 << "123456789012345.0";
        QTest::newRow("exponent 16") << 1e16 << "1e+16";
        QTest::newRow("negative") << -3.25 << "-3.25";
        // The sum is not the double nearest to 0.3, so all 17 digits are needed to tell the two
        // apart.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("shortest where a rougher method adds digits") << 4756.665931 << "4756.665931";
        QTest::newRow("whole with trailing zeros") << 1200.0 << "1200.0";
        // The last double before 1e16, where the exponent form takes over.
        QTest::newRow("largest fixed") << 9999999999999998.0 << "9999999999999998.0";
        QTest::newRow("small with digits") << -0.00012345 << "-0.00012345";
        QTest::newRow("three-digit exponent") << 1.7976931348623157e308 << "1.7976931348623157e+308";
        QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }
    void number_text() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(velmor::number_text(value)), text);
        // Infinity and NaN are left out: NaN is unequal even to itself.
        if (std::isfinite(value)) {
            // The text reads back as the very same double.
            QCOMPARE(std::strtod(velmor::number_text(value).c_str(), nullptr), value);
        }
    }

    void number_text_reads_back_across_magnitudes() {
        // Every magnitude and digit count: the decimal point and the exponent land where they must.
        std::mt19937_64 rng(20261215);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        // The lowest exponents give subnormal numbers, which have fewer significant bits. At the
        // top, a mantissa below 10 times 1e307 stays under the largest double, so no value turns
        // into infinity.
        std::uniform_int_distribution<int> exponent(-320, 307);
        for (int i = 0; i < 20000; ++i) {
            const double v = (i % 2 ? -1 : 1) * mantissa(rng) * std::pow(10.0, exponent(rng));
            const std::string text = velmor::number_text(v);
            // Compared with !=, so a difference in the last bit already fails; the text that went
            // wrong is printed.
            if (std::strtod(text.c_str(), nullptr) != v) QFAIL(qPrintable(QString::fromStdString(text)));
        }
    }

    void format_placeholders() {
        QCOMPARE(format("a {} b {} c", 1, 2.5), std::string("a 1 b 2.5 c"));
        // A placeholder without an argument stays in the text as it is.
        QCOMPARE(format("{}|{}", std::string("x")), std::string("x|{}"));
        QCOMPARE(format("no args {}"), std::string("no args {}"));
        QCOMPARE(format("{}", QStringLiteral("ü")), std::string("ü"));
        // Booleans and empty optionals are written as True and None, unlike the true and null of
        // the JSON writer.
        QCOMPARE(format("{} {}", true, std::optional<int>{}), std::string("True None"));
    }

    void canonical_form() {
        Json doc = Json::object();
        // The keys go in out of order, while the expected text has them sorted at every level.
        doc["zeta"] = 1;
        // Pairs that start with a string become an object; the list is asked for with
        // Json::array(). The double 2.0 must keep its ".0" and the integer 1 must not gain one.
        doc["alpha"] = Json{{"b", 2.0}, {"a", Json::array({1, "two", nullptr, false})}};
        // Empty containers stay on one line, without a line break between the brackets.
        doc["empty_list"] = Json::array();
        doc["empty_dict"] = Json::object();
        const std::string expected =
            "{\n"
            "  \"alpha\": {\n"
            "    \"a\": [\n"
            "      1,\n"
            "      \"two\",\n"
            "      null,\n"
            "      false\n"
            "    ],\n"
            "    \"b\": 2.0\n"
            "  },\n"
            "  \"empty_dict\": {},\n"
            "  \"empty_list\": [],\n"
            "  \"zeta\": 1\n"
            "}";
        QCOMPARE(to_canonical_json(doc), expected);
    }

    void canonical_escapes_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("control") << QByteArray("l1\nl2\t\x01") << QByteArray("\"l1\\nl2\\t\\u0001\"");
        QTest::newRow("latin") << QByteArray("N\xc3\xbcrburgring") << QByteArray("\"N\\u00fcrburgring\"");
        // These four bytes are U+1F3C1. Less 0x10000 that leaves 0xF3C1: the upper ten bits, 0x3C,
        // give d83c and the lower ten, 0x3C1, give dfc1.
        QTest::newRow("astral pair") << QByteArray("\xf0\x9f\x8f\x81") << QByteArray("\"\\ud83c\\udfc1\"");
        QTest::newRow("slash kept") << QByteArray("a/b") << QByteArray("\"a/b\"");
        // A byte that is not UTF-8 is replaced by U+FFFD and does not make the writer fail.
        QTest::newRow("invalid byte") << QByteArray("a\xff") << QByteArray("\"a\\ufffd\"");
    }
    void canonical_escapes() {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, written);
        QCOMPARE(QByteArray::fromStdString(to_canonical_json(Json(utf8.toStdString()))), written);
    }

    void canonical_round_trip() {
        const std::string text = R"({"b": [1.5, 1e-05, 12.0, -7], "a": {"y": "ü", "x": true}})";
        const Json doc = parse_json(text);
        const std::string once = to_canonical_json(doc);
        // The second pass must change nothing: the canonical form of canonical text is that text
        // itself.
        QCOMPARE(to_canonical_json(parse_json(once)), once);
        const Json back = parse_json(once);
        QCOMPARE(back["b"], doc["b"]);
        QCOMPARE(back["a"]["y"], doc["a"]["y"]);
        // Checked separately because JSON numbers compare by value: -7.0 would equal -7 and the
        // change of type would pass unseen.
        QVERIFY(parse_json(once)["b"][3].is_number_integer());
    }

    void non_finite_written_as_null() {
        // JSON has no notation for these values, so the "inf" and "nan" of number_text() must not
        // reach the document.
        Json doc = Json::array({std::numeric_limits<double>::infinity(), std::nan("")});
        QCOMPARE(to_canonical_json(doc), std::string("[\n  null,\n  null\n]"));
    }

    void parse_error_is_value_error() {
        QVERIFY_THROWS_EXCEPTION(ValueError, parse_json("{\"a\": "));
    }

    // A NUL byte anywhere is a syntax error: the text after it is never dropped unread.
    void nul_byte_is_refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("at");
        // The length is given because the QByteArray constructor would otherwise stop at the NUL.
        // The seven characters of {"a":1} take offsets 0 to 6, so the NUL is at 7.
        QTest::newRow("after the value, bytes behind it") << QByteArray("{\"a\":1}\0zz", 10) << 7;
        QTest::newRow("last byte") << QByteArray("{\"a\":1}\0", 8) << 7;
        QTest::newRow("between two members") << QByteArray("{\"a\":1\0,\"b\":2}", 14) << 6;
        QTest::newRow("inside a string") << QByteArray("[\"a\0b\"]", 7) << 3;
        // Two characters open the text and two close it around the long string, which puts the NUL
        // at 300 * 1024 + 4. The bracket after it makes sure that the NUL is not the last byte.
        QTest::newRow("behind a large text") << "[\"" + QByteArray(300 * 1024, 'Q') + "\"]" + QByteArray(1, '\0') + "]" << 300 * 1024 + 4;
    }
    void nul_byte_is_refused() {
        QFETCH(QByteArray, text);
        QFETCH(int, at);
        try {
            (void)parse_json(std::string_view(text.constData(), size_t(text.size())));
            QFAIL("taken");
        } catch (const ValueError& e) {
            // The rows count from 0 and the message from 1: offset 7 is reported as byte 8.
            QCOMPARE(std::string(e.what()), "syntax error at byte " + std::to_string(at + 1) + ": a NUL byte in JSON text");
        }
    }

    void nesting_depth_data() {
        using velmor::testing::nested_json;
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("lists at the limit") << nested_json(MAX_JSON_DEPTH, "1") << false;
        QTest::newRow("lists one past the limit") << nested_json(MAX_JSON_DEPTH + 1, "1") << true;
        QTest::newRow("400 KB of brackets") << nested_json(200000) << true;
        QByteArray objects;
        // Built by hand, one level more than allowed, to show that braces count like brackets.
        for (int i = 0; i < MAX_JSON_DEPTH + 1; ++i) objects += "{\"a\":";
        objects += "1" + QByteArray(MAX_JSON_DEPTH + 1, '}');
        QTest::newRow("objects one past the limit") << objects << true;
        QTest::newRow("brackets inside a text do not count")
            << "[\"" + QByteArray(1000, '[') + "\"]" << false;
        // The text begins [" followed by an escaped quote. A scan that took that quote for the end
        // of the string would count the 1000 braces as levels.
        QTest::newRow("an escaped quote does not end the text")
            << "[\"\\\"" + QByteArray(1000, '{') + "\"]" << false;
        // Here the string holds one escaped backslash and the next quote closes it. The lists
        // after it count, and with the outer list they come to one level more than MAX_JSON_DEPTH.
        QTest::newRow("an escaped backslash does end it")
            << "[\"\\\\\"," + nested_json(MAX_JSON_DEPTH) + "]" << true;
        // The outer list and one sibling reach exactly MAX_JSON_DEPTH. A counter that did not go
        // down at a closing bracket would add both siblings and refuse the text.
        QTest::newRow("siblings do not add up")
            << "[" + nested_json(MAX_JSON_DEPTH - 1) + "," + nested_json(MAX_JSON_DEPTH - 1) + "]" << false;
    }
    void nesting_depth() {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
        // The scan is asked by itself first, so a wrong count shows apart from what parse_json()
        // makes of it.
        QCOMPARE(json_depth_exceeds(view), refused);
        if (refused) {
            try {
                (void)parse_json(view);
                QFAIL("not refused");
            } catch (const ValueError& e) {
                // The number is spelled out here, so a new limit in the message has to be entered
                // in this line too.
                QCOMPARE(std::string(e.what()), "JSON nested deeper than 128 levels");
            }
            return;
        }
        const Json value = parse_json(view);
        const Json copy = value;  // what the refusal protects: copies, writes and comparisons
        QVERIFY(copy == value);
        // Text at the limit must also pass the writer, whose output is read under the same limit.
        QCOMPARE(parse_json(to_canonical_json(copy)), value);
    }

    // Large texts with long strings (a container as base64 in an answer) read exactly as the JSON
    // library reads them, values, key order and errors alike.
    void large_text_reads_as_the_library_reads_it_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray big(300 * 1024, 'Q');
        const QByteArray mid(20 * 1024, 'm');
        const QByteArray other(20 * 1024, 'o');
        // Makes a text large when its other strings come to only about 40 KB.
        const QByteArray pad = ",\"pad\":\"" + big + "\"";
        QTest::newRow("base64 answer") << "{\"data\":{\"lapById\":{\"lapData\":\"" + QByteArray(big).toBase64() + "\"}}}";
        QTest::newRow("long strings among short values")
            << "[\"a\",\"" + mid + "\",1,\"" + other + "\",{\"k\":\"" + mid + "\",\"z\":[\"" + other + "\",null]},\"b\",\"" + big + "\"]";
        // Long strings stand as keys here, one with a blank before its colon and a line break
        // after it, so length alone cannot tell a value from a key.
        QTest::newRow("long keys stay keys") << "{\"" + big + "\" :\n \"" + mid + "\", \"" + mid + "\":\"x\"}";
        QTest::newRow("short strings after keys")
            << "[{\"k\":\"" + mid + "\"},\"s\",{\"t\":\"u\"},\"\\n" + big + "\"]";
        // Which of the two values for "a" counts is not written down here; the library's own
        // result decides.
        QTest::newRow("repeated key") << "{\"a\":\"" + mid + "\",\"b\":1,\"a\":\"" + other + "\"" + pad + "}";
        QTest::newRow("escapes in a long string")
            << "[\"" + mid + "\\n\\u00e9\\\"" + mid + "\",\"" + big + "\"]";
        // Sequences of two, four and three bytes follow each other between the long runs.
        QTest::newRow("UTF-8 in a long string") << "[\"" + mid + "\xc3\xa9\xf0\x9f\x98\x80\xe2\x82\xac" + big + "\"]";
        QTest::newRow("whole text one string") << "  \"" + big + "\"  ";
        QTest::newRow("control character in a long string") << "[\"" + mid + "\x01" + big + "\"]";
        // 0xC3 announces a second byte, but "(" cannot be one.
        QTest::newRow("bad UTF-8 in a long string") << "[\"" + mid + "\xc3(" + big + "\"]";
        // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow.
        QTest::newRow("surrogate in a long string") << "[\"" + mid + "\xed\xa0\x80" + big + "\"]";
        // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids.
        QTest::newRow("overlong form in a long string") << "[\"" + mid + "\xc0\xaf" + big + "\"]";
        QTest::newRow("fault after a long string") << "{\"a\":\"" + big + "\",}";
        QTest::newRow("fault before a long string") << "{\"a\" 1,\"b\":\"" + big + "\"}";
        QTest::newRow("long string unterminated") << "{\"a\":\"" + big;
        QTest::newRow("text after the value") << "[\"" + big + "\"] x";
        QTest::newRow("long string as a key without a value") << "{\"" + big + "\"}";
    }
    void large_text_reads_as_the_library_reads_it() {
        QFETCH(QByteArray, text);
        const std::string_view view(text.constData(), size_t(text.size()));
        // Holds a value only if the library takes the text; otherwise expected_error has its
        // message. The two branches below rely on that.
        std::optional<Json> expected;
        std::string expected_error;
        try {
            expected = Json::parse(view.begin(), view.end());
        } catch (const Json::exception& e) {
            expected_error = e.what();
        }
        try {
            const Json value = parse_json(view);
            // Fails when parse_json() takes a text that the library refuses, and prints the
            // library's reason.
            QVERIFY2(expected.has_value(), expected_error.c_str());
            QVERIFY(value == *expected);
            // Equality treats 1 and 1.0 as the same number; the written text also shows such a
            // difference.
            QCOMPARE(value.dump(), expected->dump());
        } catch (const ValueError& e) {
            QVERIFY(!expected.has_value());
            // The message must match word for word, including the position it names.
            QCOMPARE(std::string(e.what()), expected_error);
        }
    }

    void canonical_writer_refuses_what_it_could_not_read_back() {
        Json deep = 1;
        // Each pass puts one more list around the 1, up to exactly MAX_JSON_DEPTH. Json::array()
        // makes a list of one element for certain, where bare braces around a single value can be
        // read as a copy of it.
        for (int i = 0; i < MAX_JSON_DEPTH; ++i) deep = Json::array({std::move(deep)});
        QCOMPARE(parse_json(to_canonical_json(deep)), deep);
        // The object adds the one level too many, so the writer throws where parse_json() would
        // later refuse the text.
        deep = Json{{"a", std::move(deep)}};
        QVERIFY_THROWS_EXCEPTION(ValueError, to_canonical_json(deep));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
