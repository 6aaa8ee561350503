// Lap-data lines: the JSON-lines reader, the MCAP conversion (member order kept, nulls left out,
// the Position element), the lap-by-number lookup, and one lap's data fetched as REST JSON lines
// from the devservice and as GraphQL MCAP (plain, LZ4, zstd) giving identical lines.
#include "core/errors.h"
#include "service/api/registration.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/lapdata/mcap_reader.h"
#include "service/util/url_request.h"
#include "support/mcap_writer.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QByteArray>
#include "support/test_main.h"

using namespace velmor;
namespace mw = velmor::testing::mcap_write;

namespace {

// The bytes pass through QByteArray with their length, so zero bytes inside an MCAP file survive.
// Base64 text is plain ASCII, which makes the Latin-1 conversion lossless.
QString base64_of(const std::string& bytes) {
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64());
}

// Packs the samples as messages of channel 1 at log times 0, 100, 200 and so on, so log-time order
// equals the order of the vector. Callers can therefore compare the resulting lines with the
// samples by position.
std::string lap_file(const std::vector<std::string>& samples, const std::string& compression = "",
                     size_t per_chunk = 0) {
    std::vector<mw::TestMessage> messages;
    for (size_t i = 0; i < samples.size(); ++i) messages.push_back({1, i * 100, samples[i]});
    mw::WriteOptions options;
    options.compression = compression;
    options.messages_per_chunk = per_chunk;
    return mw::write_mcap(messages, options);
}

// Each view is copied by pointer and length, since a view into a larger text has no terminator of
// its own. The QStringList owns its text and lets QCOMPARE name the first line that differs.
QStringList qlines(const JsonLines& lines) {
    QStringList out;
    for (std::string_view l : lines) out << QString::fromUtf8(l.data(), qsizetype(l.size()));
    return out;
}

// A file with one zstd chunk of one byte that claims to unpack to claimed bytes.
std::string claiming_chunk(uint64_t claimed) {
    std::string c;
    mw::u64(c, 0);
    mw::u64(c, 0);
    // In an MCAP chunk this field states the unpacked size. The content packed below is the single
    // byte "x", so only the stated size can trip a limit, and the test needs no large buffer.
    mw::u64(c, claimed);
    mw::u32(c, 0);
    mw::str(c, "zstd");
    mw::bytes64(c, mw::compress("zstd", "x"));
    // The chunk sits between the other records a complete MCAP file has, with the magic at both
    // ends, so that reading gets as far as the chunk instead of stopping at a malformed frame.
    return mw::MAGIC + mw::record(0x01, std::string(8, '\0')) + mw::record(0x06, c) +
           mw::record(0x0F, std::string(4, '\0')) + mw::record(0x02, std::string(20, '\0')) + mw::MAGIC;
}

// Three laps as the service lists them: newest first, with numbers of its own.
const Json LAPS = Json{{"laps", Json::array({Json{{"id", "c-newest"}, {"lapNumber", 7}},
                                              Json{{"id", "b-middle"}, {"lapNumber", 9}},
                                              Json{{"id", "a-oldest"}, {"lapNumber", 1}}})}};

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The service is started once for the class, while init and cleanup surround every
// single row. QObject has to stay the first base, as moc requires.
class TestLapData : public QObject, public testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    // Runs after failed rows too, so the process-wide executor and registration never leak into
    // the next row. Most tests set neither, so both calls must also work when there is nothing to
    // undo.
    void cleanup() {
        // The executor set by the REST and GraphQL comparison captures locals of that test by
        // reference, so it must be dropped before anything else can call it.
        set_compat_sync_executor({});
        unregister_velmor_application();
    }
    void cleanupTestCase() { stop_service(); }

    void json_lines_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two lines, a blank one, a final newline")
            << QByteArray("{\"a\":1}\n{\"b\":2}\n\n") << QStringList{"{\"a\":1}", "{\"b\":2}"};
        // Only the newline splits: the leading spaces and the carriage return stay in the first
        // line. The middle line, made of space, tab and carriage return, counts as blank and is
        // dropped.
        QTest::newRow("untrimmed, blank lines of any white space")
            << QByteArray("  {\"a\":1}\r\n \t\r\n{\"b\":2}") << QStringList{"  {\"a\":1}\r", "{\"b\":2}"};
        QTest::newRow("no final newline, UTF-8 kept") << QByteArray("{\"n\":\"Kurve \xc3\xa4\"}")
                                                      << QStringList{QString::fromUtf8("{\"n\":\"Kurve \xc3\xa4\"}")};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void json_lines() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        QCOMPARE(qlines(split_json_lines(body.toStdString())), lines);
    }

    void json_lines_refuse_bytes_that_are_not_utf8_data() {
        QTest::addColumn<QByteArray>("body");
        // 0xE4 opens a three-byte UTF-8 sequence, but a quote follows in place of a continuation
        // byte.
        QTest::newRow("Latin-1 byte") << QByteArray("{\"n\":\"\xe4\"}\n");
        // The first line is fine on its own; one bad byte after it still fails the whole body, so
        // no partial result comes back.
        QTest::newRow("cut sequence at the end") << QByteArray("{}\n\xc3");
        // These two bytes would spell "/", which UTF-8 allows only in its one-byte form.
        QTest::newRow("overlong form") << QByteArray("\xc0\xaf");
        // The bytes would decode to U+D800, a surrogate half, which is not a character UTF-8 may
        // carry.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    }
    void json_lines_refuse_bytes_that_are_not_utf8() {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(ValueError, split_json_lines(body.toStdString()));
    }

    void mcap_message_to_line_data() {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("line");
        // RPM is null and gets no entry. Position comes last and carries latitude and longitude
        // directly, not under a "value" member as the others do.
        QTest::newRow("nulls left out, Position appended")
            << R"({"Speed":120.5,"RPM":null,"Latitude":47.3,"Longitude":8.5})"
            << R"({"values":[{"name":"Speed","value":120.5},{"name":"Latitude","value":47.3},)"
               R"({"name":"Longitude","value":8.5},{"name":"Position","latitude":47.3,"longitude":8.5}]})";
        // The sample's own Position comes first and holds 1 and 2; the line must show it last with
        // 47.3 and 8.5, which proves it was rebuilt.
        QTest::newRow("a Position member of its own is made from the coordinates, never copied")
            << R"({"Position":{"lat":1,"lon":2},"Latitude":47.3,"Longitude":8.5})"
            << R"({"values":[{"name":"Latitude","value":47.3},{"name":"Longitude","value":8.5},)"
               R"({"name":"Position","latitude":47.3,"longitude":8.5}]})";
        QTest::newRow("latitude without longitude: no Position")
            << R"({"Latitude":47.3,"Speed":3})" << R"({"values":[{"name":"Latitude","value":47.3},{"name":"Speed","value":3}]})";
        QTest::newRow("null longitude: no Position")
            << R"({"Latitude":47.3,"Longitude":null})" << R"({"values":[{"name":"Latitude","value":47.3}]})";
        QTest::newRow("member order kept, any value kind")
            << R"({"Zeta":"on","Alpha":[1,2],"Mid":{"x":true}})"
            << R"({"values":[{"name":"Zeta","value":"on"},{"name":"Alpha","value":[1,2]},{"name":"Mid","value":{"x":true}}]})";
        // A sample without members still yields a line, so lines and messages stay one to one.
        QTest::newRow("empty sample") << "{}" << R"({"values":[]})";
    }
    void mcap_message_to_line() {
        QFETCH(QString, sample);
        QFETCH(QString, line);
        const std::string file = lap_file({sample.toStdString()});
        QCOMPARE(qlines(mcap_to_legacy_lap_stream(file)), QStringList{line});
    }

    // Lines come in log-time order across channels and chunks, one per message.
    void mcap_lines_follow_log_time() {
        // Written in the order 30, 10, 20, 40 and cut into chunks of two, the chunks span 10 to 30
        // and 20 to 40. The ranges overlap, so sorting inside each chunk or reading the chunks one
        // after the other would not give 1, 2, 3, 4.
        std::vector<mw::TestMessage> messages{{2, 30, R"({"t":3})"}, {1, 10, R"({"t":1})"}, {3, 20, R"({"t":2})"},
                                              {1, 40, R"({"t":4})"}};
        mw::WriteOptions options;
        options.compression = "lz4";
        options.messages_per_chunk = 2;
        const JsonLines lines = mcap_to_legacy_lap_stream(mw::write_mcap(messages, options));
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(qlines(lines), (QStringList{R"({"values":[{"name":"t","value":1}]})", R"({"values":[{"name":"t","value":2}]})",
                                             R"({"values":[{"name":"t","value":3}]})", R"({"values":[{"name":"t","value":4}]})"}));
    }

    void empty_base64_lap_data_gives_no_lines_data() {
        QTest::addColumn<QString>("case_");
        QTest::newRow("null") << "null";
        QTest::newRow("empty") << "empty";
    }
    void empty_base64_lap_data_gives_no_lines() {
        QFETCH(QString, case_);
        // The row holds a word because a null and an empty string must reach the function as
        // different JSON kinds, and both must give no lines instead of an error.
        const Json value = case_ == "null" ? Json(nullptr) : Json("");
        QVERIFY(mcap_base64_to_legacy_lap_stream(value).empty());
    }

    // Each fails the whole conversion with an error of the kind the fetch reports.
    void bad_lap_data_fails_data() {
        QTest::addColumn<QString>("lap_data");
        QTest::addColumn<QString>("error");
        QTest::newRow("not base64") << "####" << "not valid base64";
        QTest::newRow("base64 of no MCAP") << base64_of("{\"values\":[]}") << "MCAP: not an MCAP file";
        // The cut keeps the opening magic but loses the end of the file. Only the prefix of the
        // message is compared, so the test does not depend on which read runs out of bytes first.
        QTest::newRow("truncated MCAP") << base64_of(lap_file({"{}"}, "zstd", 1).substr(0, 60)) << "MCAP:";
        QTest::newRow("message that is no JSON") << base64_of(lap_file({"{\"a\":"})) << "parse error";
        // The message parses as JSON, so this reaches a later check than the row above: a list has
        // no member names to turn into values.
        QTest::newRow("message that is a JSON list") << base64_of(lap_file({"[1,2]"})) << "not a JSON object";
        // One byte above the limit, the smallest size that must be refused.
        QTest::newRow("a chunk past what a lap unpacks to")
            << base64_of(claiming_chunk(mcap::LAP_MAX_UNPACKED_BYTES + 1)) << "exceeds the limit";
    }
    void bad_lap_data_fails() {
        QFETCH(QString, lap_data);
        QFETCH(QString, error);
        // QFAIL is reached only if nothing was thrown. An exception of another type is not caught
        // here and fails the test as well, so both the type and the text are checked.
        try {
            mcap_base64_to_legacy_lap_stream(Json(lap_data.toStdString()));
            QFAIL("no error");
        } catch (const ValueError& e) {
            QVERIFY2(QString(e.what()).contains(error), e.what());
        }
    }

    void lap_by_number_data() {
        QTest::addColumn<QString>("number");  // JSON text of the wanted number
        QTest::addColumn<QString>("id");      // empty: the error below
        QTest::addColumn<QString>("error");
        // Laps count from the oldest, while the list starts with the newest, so number n is found
        // at index size minus n: with three laps, 1 gives index 2, 2 gives index 1 and 3 gives
        // index 0.
        QTest::newRow("1: the last listed") << "1" << "a-oldest" << "";
        QTest::newRow("\"2.0\": the middle") << "\"2.0\"" << "b-middle" << "";
        // Rounding would give 3 and thus c-newest, so this row tells cutting from rounding.
        QTest::newRow("2.7 is cut to 2") << "2.7" << "b-middle" << "";
        QTest::newRow("\"3\": the first listed") << "\"3\"" << "c-newest" << "";
        QTest::newRow("4 is not there") << "4" << "" << "lap number 4 not found";
        QTest::newRow("0 is not there") << "0" << "" << "lap number 0 not found";
        QTest::newRow("-1 is not there") << "-1" << "" << "lap number -1 not found";
        // 9 is the lapNumber of b-middle; finding that lap here would mean the lookup had used the
        // service's numbers instead of the position.
        QTest::newRow("the service's own number 9 means nothing") << "9" << "" << "lap number 9 not found";
        QTest::newRow("no decimal") << "\"two\"" << "" << "is not a number";
        QTest::newRow("null") << "null" << "" << "is not a number";
    }
    void lap_by_number() {
        QFETCH(QString, number);
        QFETCH(QString, id);
        QFETCH(QString, error);
        // Parsing the column as JSON keeps the string "3" and the number 3 apart, which a plain
        // text column could not do.
        const Json wanted = parse_json(number.toStdString());
        if (!id.isEmpty()) {
            QCOMPARE(QString::fromStdString(lap_id_by_number(LAPS, wanted)), id);
            return;
        }
        try {
            lap_id_by_number(LAPS, wanted);
            QFAIL("no error");
        } catch (const ValueError& e) {
            QCOMPARE(QString(e.what()).contains(error), true);
        }
    }

    void lap_by_number_without_laps_is_a_key_error() {
        // An absent "laps" member and one that is present but null are told apart by the exception
        // type.
        QVERIFY_THROWS_EXCEPTION(KeyError, lap_id_by_number(Json::object(), 1));
        QVERIFY_THROWS_EXCEPTION(ValueError, lap_id_by_number(Json{{"laps", nullptr}}, 1));
    }

    // The second exchange asks for the numbered lap's id with the caller's token, and its
    // lapData becomes the lines.
    void lap_data_by_number() {
        std::vector<std::pair<std::string, std::string>> asked;
        const std::string b64 = base64_of(lap_file({R"({"Speed":1})"}, "zstd", 4)).toStdString();
        // Stands in for the second exchange: it records what it was asked and answers with just
        // the lapById and lapData members that the conversion reads.
        const LapDataQuery query = [&](const std::string& id, const std::string& token) {
            asked.emplace_back(id, token);
            return Json{{"lapById", Json{{"lapData", b64}}}};
        };
        const JsonLines lines = lap_data_by_number_to_legacy(LAPS, "tok", "2", query);
        QCOMPARE(qlines(lines), QStringList{R"({"values":[{"name":"Speed","value":1}]})"});
        QCOMPARE(asked, (std::vector<std::pair<std::string, std::string>>{{"b-middle", "tok"}}));

        // A null lapById, the answer for a lap that is not there, must surface as a KeyError and
        // not as an empty set of lines.
        const LapDataQuery no_lap = [](const std::string&, const std::string&) { return Json{{"lapById", nullptr}}; };
        QVERIFY_THROWS_EXCEPTION(KeyError, lap_data_by_number_to_legacy(LAPS, "tok", 1, no_lap));
    }

    void rest_and_graphql_give_identical_lines_data() {
        QTest::addColumn<QString>("compression");
        QTest::addColumn<int>("per_chunk");
        QTest::newRow("uncompressed, loose") << "" << 0;
        QTest::newRow("uncompressed chunks") << "" << 64;
        QTest::newRow("lz4") << "lz4" << 64;
        QTest::newRow("zstd") << "zstd" << 64;
    }

    // One lap-data address: the REST answer of the devservice (a lap with a position trace) and
    // a GraphQL answer carrying the same samples as MCAP give the same lines, key order kept.
    void rest_and_graphql_give_identical_lines() {
        QFETCH(QString, compression);
        QFETCH(int, per_chunk);
        const Json headers{{"Authorization", "Bearer " + token_->token_text()}};
        const std::string address = url("/api/v1/laps/1/data");
        const UrlContent rest = synchronous_url_request(address, headers);
        QVERIFY(std::holds_alternative<JsonLines>(rest));
        const JsonLines& rest_lines = std::get<JsonLines>(rest);
        // With more than 100 samples, the rows with 64 messages per chunk need at least two
        // chunks, so reading across a chunk border is covered.
        QVERIFY(rest_lines.size() > 100);
        // Without a Position in the REST lines, the comparison would not show that the MCAP path
        // rebuilds it identically.
        QVERIFY(rest_lines.front().find("\"Position\"") != std::string::npos);

        // The samples as the GraphQL service stores them: one JSON object per sample.
        std::vector<std::string> samples;
        for (std::string_view line : rest_lines) {
            Json sample = Json::object();
            // The parsed line needs a name: looping over a member of a temporary would leave the
            // loop with a dangling reference.
            const Json parsed = parse_json(line);
            // Turns a line back into its sample: each name and value pair becomes a member, in the
            // same order. Position is skipped because the conversion makes it again from Latitude
            // and Longitude.
            for (const Json& v : parsed["values"])
                if (v["name"] != "Position") sample[v["name"].get<std::string>()] = v["value"];
            samples.push_back(to_compact_json(sample));
        }
        const std::string b64 =
            base64_of(lap_file(samples, compression.toStdString(), size_t(per_chunk))).toStdString();

        register_velmor_application("app", "", std::nullopt, BACKEND_GRAPHQL);
        std::vector<std::pair<std::string, std::optional<std::string>>> calls;
        // Takes the place of the GraphQL layer: it notes the address and token it is given and
        // returns the lines converted from the MCAP. It refers to calls and b64 in this function,
        // so both must outlive the request below.
        set_compat_sync_executor([&](const std::string& u, const std::optional<std::string>& token, const AbortToken&) -> CompatSyncContent {
            calls.emplace_back(u, token);
            return mcap_base64_to_legacy_lap_stream(b64);
        });
        // The REST fetch above was recorded by the service, so the record is emptied first;
        // otherwise the check for zero requests would fail.
        service().clear_received();
        const UrlContent graphql = synchronous_url_request("velmor://laps/1/data", headers);
        QVERIFY(std::holds_alternative<JsonLines>(graphql));
        QCOMPARE(qlines(std::get<JsonLines>(graphql)), qlines(rest_lines));
        // No HTTP request went out; the GraphQL layer got the address and the header's value.
        QCOMPARE(service().received().size(), size_t(0));
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].first, std::string("velmor://laps/1/data"));
        // The token arrives as the whole header value, "Bearer " included. A missing token becomes
        // an empty string here and fails the comparison instead of throwing.
        QCOMPARE(calls[0].second.value_or(""), "Bearer " + token_->token_text());
    }
};

// The class with Q_OBJECT is defined in a source file, not a header, so its generated meta-object
// code has to be included at the end, after the class is complete.
VELMOR_TEST_GUILESS_MAIN(TestLapData)
#include "tst_lap_data.moc"
