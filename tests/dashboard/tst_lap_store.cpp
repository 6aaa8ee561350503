// A lap's samples from lap-data lines (sample and hold, columns that start late, faulty lines
// and entries lost alone) and the live lap (the 6000-sample window, padding, clearing).
#include "core/channels.h"
#include "core/errors.h"
#include "dashboard/lapdata/lap_data.h"
#include "dashboard/lapdata/lap_line_reader.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/lapdata/mcap_reader.h"
#include "support/mcap_writer.h"

#include "support/log_capture.h"
#include "support/test_main.h"
#include <cmath>
#include <vector>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::LogCapture;
namespace mw = velmor::testing::mcap_write;

// Lets a test table hold a std::vector<double> column, as the speed column of the MCAP table does;
// QFETCH reads it back as the same type.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Every channel gets the same units, range and precision, values a channel made without metadata
// need not share. A test can so tell the two apart: max is 9 here, while the Mystery channel that
// a lap creates itself ends with 100.
ChannelMetaMap lapdata_meta(std::initializer_list<const char*> names) {
    ChannelMetaMap m;
    for (const char* n : names) m.insert_or_assign(n, ChannelMeta{.name = n, .units = "u", .min = 1, .max = 9, .precision = 2});
    return m;
}

// A channel that is missing and one that has no values both give an empty vector. Where the
// difference matters, a test has to ask channel() itself.
std::vector<double> lapdata_values(const LapData& lap, const char* channel) {
    const ChannelDataPtr d = lap.channel(channel);
    if (!d) return {};
    return std::vector<double>(d->values.begin(), d->values.end());
}

// The entries go into a JSON array, so their order is kept and a name may appear twice; a map of
// names would lose both.
std::string lapdata_line(std::initializer_list<std::pair<const char*, double>> entries) {
    Json values = Json::array();
    for (const auto& [n, v] : entries) values.push_back({{"name", n}, {"value", v}});
    return to_compact_json(Json{{"values", values}});
}

// The bare entry array that append_lapdata takes, without the object with a "values" member that
// lapdata_line wraps around it.
Json lapdata_message(std::initializer_list<std::pair<const char*, double>> entries) {
    Json values = Json::array();
    for (const auto& [n, v] : entries) values.push_back({{"name", n}, {"value", v}});
    return values;
}

// Every channel of a lap with its values and longitudes as text (NaN compares equal to NaN).
QStringList lapdata_dump(const LapData& lap) {
    QStringList out;
    for (const auto& [name, d] : lap.channel_data()) {
        QString line = QString::fromStdString(name) + ":";
        // 17 significant digits are enough to tell any two different doubles apart, so equal text
        // means equal samples and not merely close ones.
        for (double v : d->values) line += " " + QString::number(v, 'g', 17);
        // The bar is written when the channel has longitudes, so a longitude can't pass for one
        // more value when two dumps are compared.
        if (!d->longitudes.empty()) line += " |";
        for (double v : d->longitudes) line += " " + QString::number(v, 'g', 17);
        out << line;
    }
    return out;
}

}  // namespace

// Checks the ways samples enter a LapData: whole laps through from_lines and from_mcap, and live
// messages through append_lapdata. LapLineReader, the scanner of single lines, is also tested by
// itself. A slot whose name ends in _data fills a table, and Qt Test runs the slot of the same
// name once for each row, so column names and types must agree between the two. Slots build their
// own laps and log captures and share no state, so they can run in any order.
class TestLapData : public QObject {
    Q_OBJECT
private slots:
    void late_channels_have_shorter_columns() {
        const std::vector<std::string> text{
            lapdata_line({{"ElapsedTime", 0.1}, {"Distance", 0}, {"Speed", 50}}),
            lapdata_line({{"ElapsedTime", 0.2}, {"Speed", 51}}),
            lapdata_line({{"ElapsedTime", 0.3}, {"EngineTemp", 90}}),
            lapdata_line({{"ElapsedTime", 0.4}, {"Distance", 12}}),
            lapdata_line({{"ElapsedTime", 0.5}, {"EngineTemp", 91}}),
        };
        JsonLines lines;
        for (const auto& l : text) lines.push_back(l);
        const auto lap = LapData::from_lines(lapdata_meta({"Speed", "Unused"}), SourceRef(3, 12), lines, "Car 7");
        QCOMPARE(lapdata_values(*lap, "ElapsedTime"), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
        QCOMPARE(lapdata_values(*lap, "Distance"), (std::vector<double>{0, 0, 0, 12, 12}));
        QCOMPARE(lapdata_values(*lap, "Speed"), (std::vector<double>{50, 51, 51, 51, 51}));
        QCOMPARE(lapdata_values(*lap, "EngineTemp"), (std::vector<double>{90, 90, 91}));
        // Metadata alone creates a channel, with no values in it. The accessor checks below rest
        // on this difference: Unused exists and is empty, while Gear does not exist at all.
        QVERIFY(lap->channel("Unused")->values.empty());
        // Metadata channels first, in their order; then the others as first met.
        QCOMPARE(lap->get_channels(), (std::vector<std::string>{"Speed", "Unused", "ElapsedTime", "Distance", "EngineTemp"}));
        QCOMPARE(lap->channel("Speed")->precision, 2);
        QCOMPARE(lap->channel("Speed")->source, SourceRef(3, 12));
        QCOMPARE(lap->channel("Speed")->name, std::string("Car 7"));
        // The time extremes agree with the ElapsedTime column and the distance maximum with the
        // Distance column, where the held values 0, 0, 0, 12, 12 peak at 12.
        QCOMPARE(lap->min_time, std::optional<double>(0.1));
        QCOMPARE(lap->max_time, std::optional<double>(0.5));
        QCOMPARE(lap->max_distance, std::optional<double>(12));
        // The accessors: a length, the value at a share of it, none for a channel not there.
        QCOMPARE(lap->get_len("Speed"), std::optional<size_t>(5));
        QCOMPARE(lap->get_len("Unused"), std::optional<size_t>(0));
        QCOMPARE(lap->get_len("Gear"), std::nullopt);
        QCOMPARE(lap->get_value_at_pct("EngineTemp", 0.5), std::optional<double>(90));  // 1.5 toward zero: 1
        // Three values times 0.99 is 2.97, cut to index 2, the last value. A share of 1.0 gives
        // index 3, one past the end, which is answered with 0 and not with an error.
        QCOMPARE(lap->get_value_at_pct("EngineTemp", 0.99), std::optional<double>(91));
        QCOMPARE(lap->get_value_at_pct("EngineTemp", 1.0), std::optional<double>(0));  // past the end
        QCOMPARE(lap->get_value_at_pct("Unused", 0.5), std::optional<double>(0));
        QCOMPARE(lap->get_value_at_pct("Gear", 0.5), std::nullopt);
        // A value by index, a negative one from the end; outside the values an error.
        QCOMPARE(lap->point_at(0, "EngineTemp"), std::optional<double>(90));
        QCOMPARE(lap->point_at(2, "EngineTemp"), std::optional<double>(91));
        QCOMPARE(lap->point_at(-1, "Distance"), std::optional<double>(12));
        QCOMPARE(lap->point_at(-5, "Speed"), std::optional<double>(50));
        QCOMPARE(lap->point_at(7, "Gear"), std::nullopt);
        // Three values allow the indexes -3 to 2, so 3 and -4 are the nearest ones outside on
        // either side. An absent channel gives no value whatever the index, as Gear does above,
        // but an existing empty one throws even for index 0.
        for (const long long outside : {3LL, -4LL})
            QVERIFY_THROWS_EXCEPTION(IndexError, lap->point_at(outside, "EngineTemp"));
        QVERIFY_THROWS_EXCEPTION(IndexError, lap->point_at(0, "Unused"));
        // The first and the last value: 0 without values, none for a channel not there.
        QCOMPARE(lap->get_first_value("Speed"), std::optional<double>(50));
        QCOMPARE(lap->get_last_value("Speed"), std::optional<double>(51));
        QCOMPARE(lap->get_first_value("Unused"), std::optional<double>(0));
        QCOMPARE(lap->get_last_value("Unused"), std::optional<double>(0));
        QCOMPARE(lap->get_first_value("Gear"), std::nullopt);
        QCOMPARE(lap->get_last_value("Gear"), std::nullopt);
    }

    void extremes_data() {
        QTest::addColumn<bool>("time_in_meta");
        QTest::addColumn<bool>("has_min_time");
        QTest::newRow("no lines, time among the metadata: 0") << true << true;
        QTest::newRow("no lines, no time channel: none") << false << false;
    }
    void extremes() {
        QFETCH(bool, time_in_meta);
        QFETCH(bool, has_min_time);
        const auto lap = LapData::from_lines(time_in_meta ? lapdata_meta({"ElapsedTime"}) : lapdata_meta({"Speed"}),
                                             SourceRef(1, 1), JsonLines{});
        // With ElapsedTime in the metadata the channel exists without samples and the minimum is
        // 0. Without that channel there is no minimum, so callers must test the optional before
        // they read it.
        QCOMPARE(lap->min_time.has_value(), has_min_time);
        if (has_min_time) QCOMPARE(*lap->min_time, 0.0);
        // Neither row has a Distance channel, so the distance has no minimum in either.
        QVERIFY(!lap->min_distance);
    }

    // A position keeps its latitudes in values and its longitudes in a second column of the same
    // length. The entry's own "value" of 7 is ignored, and the Speed line, which names no
    // position, repeats both halves of the last pair.
    void position_pairs() {
        const JsonLines lines{
            R"({"values": [{"name": "Position", "latitude": 44.1, "longitude": -93.2, "value": 7}]})",
            R"({"values": [{"name": "Speed", "value": 3}]})",
        };
        const auto lap = LapData::from_lines({}, SourceRef(1, 1), lines);
        const ChannelDataPtr p = lap->channel("Position");
        QVERIFY(p);
        QCOMPARE(lapdata_values(*lap, "Position"), (std::vector<double>{44.1, 44.1}));
        QCOMPARE(std::vector<double>(p->longitudes.begin(), p->longitudes.end()), (std::vector<double>{-93.2, -93.2}));
        // The pair is latitude first, then longitude, and whole numbers in the JSON come out as
        // doubles.
        const auto [name, v] = LapData::parse_lapdata(Json::parse(R"({"name": "Position", "latitude": 1, "longitude": 2})"));
        QCOMPARE(name, std::string("Position"));
        QCOMPARE(v.position, (std::optional<std::pair<double, double>>{{1.0, 2.0}}));
    }

    void mcap_decodes_to_the_lap_its_lines_give_data() {
        QTest::addColumn<QStringList>("samples");
        QTest::addColumn<QString>("compression");
        QTest::addColumn<int>("late");  // the sample stored after a later one (-1: none)
        QTest::addColumn<std::vector<double>>("speed");  // Speed's values (empty: not checked)
        const QStringList trace{R"({"ElapsedTime": 0, "Speed": 10.5, "Latitude": 47.1, "Longitude": 8.5})",
                                R"({"ElapsedTime": 0.1, "Speed": null, "RPM": 3000, "Gear": "N"})",
                                R"({"ElapsedTime": 0.2, "Latitude": 47.2, "Longitude": null, "Throttle": true})",
                                R"({"ElapsedTime": 0.3, "Latitude": 47.3, "Longitude": 8.7, "Brake": {"a": [1, 2]}})",
                                "{ \"Sp\\u0065ed\" : -1e3 , \"Note\": \"a \\\"quoted\\\" \\u00e9 text\" }",
                                R"({})"};
        const std::vector<double> any;
        QTest::newRow("loose: late channels, nulls, texts, escapes") << trace << "" << -1 << any;
        QTest::newRow("zstd chunks") << trace << "zstd" << -1 << any;
        // The bad sample goes as a whole. Its Speed of 2 is lost with it, and no held 1 takes its
        // place, so two values remain.
        QTest::newRow("a position that is no number is dropped")
            << QStringList{R"({"Speed": 1})", R"({"Speed": 2, "Latitude": "north", "Longitude": 8})", R"({"Speed": 3})"}
            << "lz4" << -1 << std::vector<double>{1, 3};
        QTest::newRow("a late sample in a later chunk") << trace << "zstd" << 4 << any;
        QTest::newRow("a late sample, loose") << trace << "" << 1 << any;
        // A member named "Position" is no channel: the position is Latitude and Longitude's.
        QTest::newRow("a Position member")
            << QStringList{R"({"Speed": 1, "Position": 5, "Latitude": 47, "Longitude": 8})", R"({"Position": {"a": 1}, "Speed": 2})",
                           R"({"Position": 7})"}
            << "" << -1 << std::vector<double>{1, 2, 2};
        // A sample that names a member twice is dropped, whatever the two values.
        QTest::newRow("a member named twice")
            << QStringList{R"({"Speed": 1})", R"({"Speed": 2, "RPM": 5, "Speed": 3})", R"({"Speed": 4})"} << "" << -1
            << std::vector<double>{1, 4};
        // A null second value does not excuse the repetition: the sample is dropped, and neither
        // its 2 nor a held 1 shows up between 1 and 3.
        QTest::newRow("a member named twice, the second null")
            << QStringList{R"({"Speed": 1})", R"({"Speed": 2, "Speed": null})", R"({"Speed": 3})"} << "zstd" << -1
            << std::vector<double>{1, 3};
        // Gear has no column yet and its first value is null, so nothing has been stored for it
        // when the second Gear arrives. The repetition must still be noticed and the 5 for Speed
        // dropped with the sample.
        QTest::newRow("a new member named twice, the first null")
            << QStringList{R"({"Speed": 1})", R"({"Speed": 5, "Gear": null, "RPM": 1, "Gear": 2})", R"({"Speed": 2})"} << "" << -1
            << std::vector<double>{1, 2};
        QTest::newRow("a member named twice, once escaped")
            << QStringList{R"({"Speed": 1})", R"({"Sp\u0065ed": 2, "Speed": 3})", R"({"Speed": 4})"} << "" << -1
            << std::vector<double>{1, 4};
        QTest::newRow("Latitude named twice")
            << QStringList{R"({"Speed": 1, "Latitude": 1, "Longitude": 2})", R"({"Speed": 2, "Latitude": 3, "Latitude": 4, "Longitude": 5})",
                           R"({"Speed": 3})"}
            << "lz4" << -1 << std::vector<double>{1, 3};
    }
    // A lap decoded from its MCAP container straight into channels is the lap its lap-data
    // lines (the REST form of the same samples) give: the same channels in the same order, the
    // same values sample for sample, positions and extremes.
    void mcap_decodes_to_the_lap_its_lines_give() {
        QFETCH(QStringList, samples);
        QFETCH(QString, compression);
        QFETCH(int, late);
        QFETCH(std::vector<double>, speed);
        std::vector<mw::TestMessage> messages;
        // Samples get rising times 1000, 1100, 1200 and so on, except the late one, which lacks
        // the 1000. With late = 4 the fifth sample is stamped 400, earlier than the four stored
        // before it, so storage order and time order differ.
        for (qsizetype i = 0; i < samples.size(); ++i)
            messages.push_back({uint16_t(1), uint64_t(i) * 100 + (i == late ? 0 : 1000), samples[i].toStdString()});
        mw::WriteOptions options;
        options.compression = compression.toStdString();
        // Zero leaves the messages outside chunks. With a compression there are two to a chunk, so
        // the six samples of the trace fill three chunks and the late fifth one opens the last.
        options.messages_per_chunk = compression.isEmpty() ? 0 : 2;
        const std::string file = mw::write_mcap(messages, options);
        const auto meta = lapdata_meta({"Speed", "Unused"});
        const auto direct = LapData::from_mcap(meta, SourceRef(3, 12), file, "Car 7");
        const auto via_lines = LapData::from_lines(meta, SourceRef(3, 12), mcap_to_legacy_lap_stream(file), "Car 7");
        // The dump covers names, channel order, values and longitudes in one comparison. Extremes
        // and metadata are not part of it and are checked separately below.
        QCOMPARE(lapdata_dump(*direct), lapdata_dump(*via_lines));
        // Two empty laps would also compare equal, so this makes sure that samples were really
        // decoded.
        QVERIFY(direct->channel("Speed")->values.size() >= 2);
        QCOMPARE(direct->min_time, via_lines->min_time);
        QCOMPARE(direct->max_time, via_lines->max_time);
        QCOMPARE(direct->channel("Speed")->units, std::string("u"));
        // Comparing the two routes can't reveal a mistake they share; rows with an expected column
        // pin the result itself.
        if (!speed.empty()) QCOMPARE(lapdata_values(*direct, "Speed"), speed);
        // Position is put together from Latitude and Longitude, so a lap without a Latitude
        // channel must not have one.
        if (!direct->channel("Latitude")) QVERIFY(!direct->channel("Position"));
    }

    // A message that is not a well-formed JSON object fails the whole container, even after a good
    // message. This differs from a faulty line in from_lines, which is dropped alone, and from a
    // valid object with a repeated member or a position that is no number, which costs its own
    // sample.
    void mcap_faults_fail_the_lap_data() {
        QTest::addColumn<QByteArray>("file");
        // A piece of text the error message has to contain, not the whole message.
        QTest::addColumn<QString>("error");
        QTest::newRow("a message that is no JSON object")
            << QByteArray::fromStdString(mw::write_mcap({{1, 0, "[1, 2]"}})) << "not a JSON object";
        QTest::newRow("a message that is no JSON") << QByteArray::fromStdString(mw::write_mcap({{1, 0, "{\"a\":"}}))
                                                   << "lap data message";
        // This is a valid lap-data line in place of a container: from_mcap does not fall back to
        // reading lines.
        QTest::newRow("no MCAP") << QByteArray("{\"values\": []}") << "bad magic";
        // JSON is UTF-8 text: a message with ill-formed UTF-8 is none, wherever it stands.
        QTest::newRow("a name with ill-formed UTF-8")
            << QByteArray::fromStdString(mw::write_mcap({{1, 0, "{\"Speed\": 1}"}, {1, 1, "{\"Sp\xff\": 2}"}})) << "UTF-8";
        // The three bytes have the shape of a UTF-8 sequence but encode U+D800, a surrogate, which
        // UTF-8 forbids. Checking lead and continuation bytes alone would let them through.
        QTest::newRow("a text with a surrogate in UTF-8")
            << QByteArray::fromStdString(mw::write_mcap({{1, 0, "{\"Note\": \"\xed\xa0\x80\"}"}})) << "UTF-8";
    }
    // What the line conversion refuses, the direct decode refuses too.
    void mcap_faults_fail_the_lap() {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const std::string bytes = file.toStdString();
        QVERIFY_THROWS_EXCEPTION(ValueError, mcap_to_legacy_lap_stream(bytes));
        // Caught by hand because the message text is checked as well as the type. An exception of
        // another type is not caught here and fails the test.
        try {
            LapData::from_mcap({}, SourceRef(1, 1), bytes);
            QFAIL("no error");
        } catch (const ValueError& e) {
            QVERIFY2(QString(e.what()).contains(error), e.what());
        }
    }

    // A faulty line costs only itself; the lap keeps every other line.
    void faulty_lines_are_dropped_alone_data() {
        QTest::addColumn<QByteArray>("bad");
        // The entry with Speed 9 is complete before the line breaks off without its closing
        // brackets. The 9 must still not reach the lap, so a line's entries count only once the
        // whole line has been read.
        QTest::newRow("not JSON") << QByteArray("{\"values\": [{\"name\": \"Speed\", \"value\": 9}");
        QTest::newRow("truncated") << QByteArray("{\"values\": [{\"name\": \"Sp");
        QTest::newRow("no values") << QByteArray("{\"other\": []}");
        QTest::newRow("values not a list") << QByteArray("{\"values\": 3}");
        // In a lap's lines a nameless entry costs the whole line. In a live message it costs just
        // that entry.
        QTest::newRow("entry without name") << QByteArray("{\"values\": [{\"value\": 3}]}");
        QTest::newRow("position without longitude") << QByteArray(R"({"values": [{"name": "Position", "latitude": 1}]})");
        // The object itself is complete, so a reader that stopped at its closing brace would
        // accept this line.
        QTest::newRow("text after the object") << QByteArray("{\"values\": []} x");
        QTest::newRow("a list") << QByteArray("[1, 2]");
    }
    void faulty_lines_are_dropped_alone() {
        QFETCH(QByteArray, bad);
        // The capture has to exist before the lap is read, since the warning is logged during
        // from_lines.
        LogCapture log;
        const std::string a = lapdata_line({{"Speed", 1}});
        const std::string c = lapdata_line({{"Speed", 3}});
        const JsonLines lines{a, std::string_view(bad.constData(), size_t(bad.size())), c};
        const auto lap = LapData::from_lines(lapdata_meta({"Speed"}), SourceRef(1, 1), lines);
        // The dropped line leaves no gap and no held sample: the result is 1, 3 and not 1, 1, 3.
        QCOMPARE(lapdata_values(*lap, "Speed"), (std::vector<double>{1, 3}));
        QCOMPARE(LogCapture::matching("LapData: line 2 of 3 dropped").size(), 1);
    }

    // An answer with CRLF line ends loses no line: the carriage return is white space.
    void crlf_lines_are_all_kept() {
        const std::string body = lapdata_line({{"Speed", 1}}) + "\r\n" + lapdata_line({{"Speed", 2}}) + "\r\n" +
                                 lapdata_line({{"Speed", 3}}) + "\r\n";
        LogCapture log;
        const auto lap = LapData::from_lines(lapdata_meta({"Speed"}), SourceRef(1, 1), split_json_lines(body));
        QCOMPARE(lapdata_values(*lap, "Speed"), (std::vector<double>{1, 2, 3}));
        // The body ends with a line end too; what follows it must not be reported as a faulty
        // fourth line.
        QVERIFY(LogCapture::warnings().isEmpty());
    }

    void unknown_channel_is_created_with_a_warning() {
        LogCapture log;
        const JsonLines lines{lapdata_line({{"Mystery", 1}}), lapdata_line({{"Mystery", 2}})};
        const auto lap = LapData::from_lines(lapdata_meta({"Speed"}), SourceRef(1, 1), lines);
        QCOMPARE(lapdata_values(*lap, "Mystery"), (std::vector<double>{1, 2}));
        // Two lines name Mystery but there is one warning, because it is logged when the channel
        // is created and not for each sample.
        QCOMPARE(LogCapture::matching("LapData: creating channel data for key Mystery without metadata").size(), 1);
        // Without metadata the maximum is 100; a channel from lapdata_meta would have 9.
        QCOMPARE(lap->channel("Mystery")->max, 100.0);
    }

    // The scanner reads what a general JSON reader reads: members in any order, white space,
    // escapes, values of other kinds.
    void reader_accepts_any_valid_form_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QByteArray(R"({"values":[{"name":"Speed","value":12.5}]})") << "Speed" << 12.5;
        QTest::newRow("value first, blanks") << QByteArray(" { \"values\" : [ { \"value\" : -3e2 , \"name\" : \"Speed\" } ] } ")
                                              << "Speed" << -300.0;
        // The escapes stand in a raw string, so the reader receives backslashes and has to turn
        // them into é and a line feed itself. The expected name on the next line is already
        // decoded by the C++ compiler.
        QTest::newRow("escaped name") << QByteArray(R"({"values":[{"name":"Sp\u00e9ed\n","value":1}]})")
                                      << QString::fromUtf8("Sp\u00e9ed\n") << 1.0;
        QTest::newRow("other members skipped") << QByteArray(R"({"t":{"a":[1,{"b":null}]},"values":[{"name":"A","x":[true],"value":0}]})")
                                               << "A" << 0.0;
        QTest::newRow("integer") << QByteArray(R"({"values":[{"name":"A","value":7}]})") << "A" << 7.0;
        // An entry whose value is null or a text is still returned, with NaN as its value. The
        // text "7" is not converted to a number.
        QTest::newRow("null value is missing") << QByteArray(R"({"values":[{"name":"A","value":null}]})") << "A" << qQNaN();
        QTest::newRow("text value is missing") << QByteArray(R"({"values":[{"name":"A","value":"7"}]})") << "A" << qQNaN();
    }
    void reader_accepts_any_valid_form() {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        QFETCH(double, value);
        LapLineReader reader;
        std::vector<LapLineEntry> entries;
        std::string error;
        QVERIFY2(reader.read(std::string_view(line.constData(), size_t(line.size())), entries, error), error.c_str());
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(QString::fromUtf8(entries[0].name.data(), qsizetype(entries[0].name.size())), name);
        if (std::isnan(value)) QVERIFY(std::isnan(entries[0].value));
        else QCOMPARE(entries[0].value, value);
    }

    void reader_refuses_broken_json_data() {
        QTest::addColumn<QByteArray>("line");
        // Common C number parsing takes both 01 and 1. without complaint, but the JSON grammar
        // allows neither, so the reader must check the form of a number before it converts it.
        QTest::newRow("leading zero") << QByteArray(R"({"values":[{"name":"A","value":01}]})");
        QTest::newRow("bare dot") << QByteArray(R"({"values":[{"name":"A","value":1.}]})");
        QTest::newRow("raw control char") << QByteArray("{\"values\":[{\"name\":\"A\x01\",\"value\":1}]}");
        QTest::newRow("lone surrogate") << QByteArray(R"({"values":[{"name":"\ud800","value":1}]})");
        QTest::newRow("trailing comma") << QByteArray(R"({"values":[{"name":"A","value":1},]})");
        QTest::newRow("name not text") << QByteArray(R"({"values":[{"name":5,"value":1}]})");
        // The brackets balance, so this is well-formed JSON. It is refused for its depth of 100
        // lists, although they stand under a member the reader merely skips.
        QTest::newRow("deep nesting") << QByteArray("{\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + ",\"values\":[]}");
    }
    void reader_refuses_broken_json() {
        QFETCH(QByteArray, line);
        LapLineReader reader;
        std::vector<LapLineEntry> entries;
        std::string error;
        QVERIFY(!reader.read(std::string_view(line.constData(), size_t(line.size())), entries, error));
        QVERIFY(!error.empty());
        // A refusal hands out nothing, not even entries that were fine: in the trailing comma row
        // the entry for A is complete before the fault.
        QVERIFY(entries.empty());
    }

    void live_window_slides_at_the_cap() {
        LapData live(lapdata_meta({"Speed", "RPM"}), SourceRef::live(12));
        // Fills the window up to one sample short of the cap, with Speed from 0 to 5998. Appended
        // reports the length after the message, then how many samples fell off the front, which is
        // 0 so far.
        for (size_t i = 0; i + 1 < MAX_DATA_SAMPLES; ++i)
            QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", double(i)}, {"RPM", 1}})),
                     (LapData::Appended{i + 1, 0}));
        // This sample fills the window without loss; the next one pushes out Speed 0. The numbers
        // from here on are written for a cap of 6000 and have to change along with
        // MAX_DATA_SAMPLES.
        QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", 5999}, {"RPM", 1}})), (LapData::Appended{6000, 0}));
        QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", 6000}, {"RPM", 1}})), (LapData::Appended{6000, 1}));
        const ChannelDataPtr speed = live.channel("Speed");
        QCOMPARE(speed->values.size(), MAX_DATA_SAMPLES);
        QCOMPARE(speed->values.front(), 1.0);
        QCOMPARE(speed->values.back(), 6000.0);
        // Full: a channel the message does not name neither moves nor is padded.
        QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", 6001}})), (LapData::Appended{6000, 1}));
        QCOMPARE(live.channel("RPM")->values.size(), MAX_DATA_SAMPLES);
        // The pointer was fetched before the last message and sees its effect, so appending
        // changes the channel in place and does not replace it.
        QCOMPARE(speed->values.front(), 2.0);
    }

    void live_pads_the_channels_a_message_omits() {
        LapData live(lapdata_meta({"Speed", "EngineTemp", "Never"}), SourceRef::live(12));
        live.append_lapdata(lapdata_message({{"Speed", 1}, {"EngineTemp", 90}}));
        // EngineTemp is omitted here and repeats its last value, 90, so it stays as long as Speed.
        QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", 2}})), (LapData::Appended{2, 0}));
        QCOMPARE(lapdata_values(live, "EngineTemp"), (std::vector<double>{90, 90}));
        // A channel met late starts with copies of its first value.
        live.append_lapdata(lapdata_message({{"Speed", 3}, {"Gear", 4}}));
        // Gear arrives with the third message and is filled back to three values. A lap read from
        // lines would leave this column shorter, so index 0 of a late live channel is the start of
        // the window, not its first real sample.
        QCOMPARE(lapdata_values(live, "Gear"), (std::vector<double>{4, 4, 4}));
        // Padding needs a value to copy: a channel known from metadata alone stays empty.
        QVERIFY(live.channel("Never")->values.empty());
        // A message without entries adds no sample and reports a length of 0, although the lap
        // holds three samples.
        QCOMPARE(live.append_lapdata(Json::array()), (LapData::Appended{0, 0}));
        // A bad entry is skipped, the rest of the message kept.
        LogCapture log;
        QCOMPARE(live.append_lapdata(Json::parse(R"([{"value": 1}, {"name": "Speed", "value": 9}])")),
                 (LapData::Appended{4, 0}));
        QCOMPARE(LogCapture::warnings().size(), 1);
    }

    // A device may name its channels in another order from one message to the next, add one in
    // between or name one twice: each value still goes to its own channel.
    void live_messages_in_changing_order() {
        LapData live(lapdata_meta({"Speed", "RPM"}), SourceRef::live(12));
        live.append_lapdata(lapdata_message({{"Speed", 1}, {"RPM", 10}}));
        live.append_lapdata(lapdata_message({{"RPM", 20}, {"Speed", 2}}));
        live.append_lapdata(lapdata_message({{"Gear", 3}, {"Speed", 3}, {"RPM", 30}}));
        live.append_lapdata(lapdata_message({{"Speed", 4}, {"RPM", 40}, {"Gear", 4}}));
        live.append_lapdata(lapdata_message({{"RPM", 50}}));
        // A channel named twice in one message gets both values, so the length goes from 5 to 7
        // and not to 6. RPM and Gear are padded by two to match, with 50 and 4.
        QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", 6}, {"Speed", 7}})), (LapData::Appended{7, 0}));
        QCOMPARE(lapdata_values(live, "Speed"), (std::vector<double>{1, 2, 3, 4, 4, 6, 7}));
        QCOMPARE(lapdata_values(live, "RPM"), (std::vector<double>{10, 20, 30, 40, 50, 50, 50}));
        QCOMPARE(lapdata_values(live, "Gear"), (std::vector<double>{3, 3, 3, 4, 4, 4, 4}));
    }

    void live_clear_keeps_the_channels() {
        LapData live(lapdata_meta({"ElapsedTime"}), SourceRef::live(12));
        live.append_lapdata(lapdata_message({{"ElapsedTime", 1}, {"Speed", 2}}));
        const ChannelDataPtr speed = live.channel("Speed");
        live.clear_lapdata();
        // Clearing empties the channel but keeps the object, so whoever holds the pointer goes on
        // seeing the live data.
        QCOMPARE(live.channel("Speed"), speed);
        QVERIFY(speed->values.empty());
        // ElapsedTime still exists without values, and that gives 0, not an empty optional, as in
        // a lap read from no lines.
        QCOMPARE(live.min_time, std::optional<double>(0));
        QCOMPARE(live.append_lapdata(lapdata_message({{"Speed", 5}})), (LapData::Appended{1, 0}));
    }

    // The second message has no position, so the last pair is repeated in both columns. Padding
    // just one of them would match latitudes with the wrong longitudes.
    void live_position_keeps_pairs_in_step() {
        LapData live({}, SourceRef::live(1));
        live.append_lapdata(Json::parse(R"([{"name": "Position", "latitude": 1, "longitude": 2}, {"name": "Speed", "value": 1}])"));
        live.append_lapdata(Json::parse(R"([{"name": "Speed", "value": 2}])"));
        const ChannelDataPtr p = live.channel("Position");
        QCOMPARE(p->values.size(), size_t(2));
        QCOMPARE(p->longitudes.size(), size_t(2));
        QCOMPARE(p->longitudes.back(), 2.0);
    }

    // Each entry of a live message: what it appends to its channel, or that it is skipped with
    // a warning while the message's other entries stay.
    void live_entry_is_read_or_skipped_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("channel");  // empty: skipped
        QTest::addColumn<double>("value");     // NaN: not a number
        QTest::addColumn<double>("longitude");  // NaN: no pair
        const double nan = std::nan("");
        QTest::newRow("value") << R"({"name": "Gear", "value": 3})" << "Gear" << 3.0 << nan;
        QTest::newRow("keys in any order") << R"({"value": 4.5, "extra": 1, "name": "Gear"})" << "Gear" << 4.5 << nan;
        // A value that is no number, or is absent, still adds a NaN sample. A position is
        // stricter: unless both halves are numbers the entry is skipped, and the text "47" does
        // not count as one.
        QTest::newRow("value no number") << R"({"name": "Gear", "value": "N"})" << "Gear" << nan << nan;
        QTest::newRow("no value") << R"({"name": "Gear"})" << "Gear" << nan << nan;
        QTest::newRow("position") << R"({"longitude": 8.5, "name": "Position", "latitude": 47.25})" << "Position" << 47.25 << 8.5;
        QTest::newRow("position without longitude") << R"({"name": "Position", "latitude": 47.25})" << "" << nan << nan;
        QTest::newRow("position with a text") << R"({"name": "Position", "latitude": "47", "longitude": 8})" << "" << nan << nan;
        QTest::newRow("name no text") << R"({"name": 7, "value": 1})" << "" << nan << nan;
        QTest::newRow("not an object") << R"([1, 2])" << "" << nan << nan;
    }
    void live_entry_is_read_or_skipped() {
        QFETCH(QString, entry);
        QFETCH(QString, channel);
        QFETCH(double, value);
        QFETCH(double, longitude);
        LapData live({}, SourceRef::live(1));
        LogCapture log;
        Json message = Json::array({Json::parse(entry.toStdString())});
        // A good entry after the tested one shows that reading goes on past a skipped entry.
        message.push_back(Json{{"name", "Speed"}, {"value", 1}});
        QCOMPARE(live.append_lapdata(message), (LapData::Appended{1, 0}));
        QCOMPARE(lapdata_values(live, "Speed"), (std::vector<double>{1}));
        QCOMPARE(LogCapture::warnings().size(), channel.isEmpty() ? 1 : 0);
        if (channel.isEmpty()) {
            // A skipped entry must not leave an empty channel behind, not even when its name was
            // readable, as in the rows with half a position.
            QCOMPARE(live.get_channels(), (std::vector<std::string>{"Speed"}));
            return;
        }
        const ChannelDataPtr d = live.channel(channel.toStdString());
        QVERIFY(d);
        QCOMPARE(d->values.size(), size_t(1));
        if (std::isnan(value)) QVERIFY(std::isnan(d->values.back()));
        else QCOMPARE(d->values.back(), value);
        QCOMPARE(d->longitudes.size(), size_t(std::isnan(longitude) ? 0 : 1));
        if (!std::isnan(longitude)) QCOMPARE(d->longitudes.back(), longitude);
    }

    // Past the window a pair leaves whole: the oldest latitude and its longitude go together.
    void live_position_window_drops_whole_pairs() {
        LapData live({}, SourceRef::live(1));
        // The longitude is the latitude negated, so a pair that has slipped apart shows at once.
        const auto position = [](double i) {
            return Json::array({Json{{"name", "Position"}, {"latitude", i}, {"longitude", -i}}});
        };
        // The loop includes the cap itself and sends one position more than the window holds. Pair
        // 0 falls out, leaving 1 and -1 at the front.
        for (size_t i = 0; i <= MAX_DATA_SAMPLES; ++i) live.append_lapdata(position(double(i)));
        const ChannelDataPtr p = live.channel("Position");
        QCOMPARE(p->values.size(), MAX_DATA_SAMPLES);
        QCOMPARE(p->longitudes.size(), MAX_DATA_SAMPLES);
        QCOMPARE(p->values.front(), 1.0);
        QCOMPARE(p->longitudes.front(), -1.0);
        QCOMPARE(p->values.back(), double(MAX_DATA_SAMPLES));
        QCOMPARE(p->longitudes.back(), -double(MAX_DATA_SAMPLES));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestLapData)
#include "tst_lap_store.moc"
