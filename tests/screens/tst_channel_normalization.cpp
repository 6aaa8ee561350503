// The channel-normaliser step's logic without a network: the providers' filters, the request's
// payload and headers, the matching of answers onto channels, the answer reader's checks, and
// the review rows with their section toggles.
#include "core/errors.h"
#include "screens/upload/channel_normalization.h"
#include "screens/upload/race_data_providers.h"
#include "service/upload/telemetry_normalizer_response.h"

#include <QVariantMap>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// The name and unit go in twice, so both name and unit pairs of the struct start equal, as for a
// channel nothing has renamed yet.
NormalizerChannel norm_channel(int index, const std::string& name, const std::string& unit, bool selected = true) {
    return NormalizerChannel{index, name, unit, name, unit, selected};
}

// Each channel's index equals its place in the list, and the expected lines of matching_data()
// start with that index ("6:..." is Oil), so inserting or reordering channels shifts them.
// Channels 4 and 5 are alike on purpose: same name, same unit.
std::vector<NormalizerChannel> norm_sample_channels() {
    return {norm_channel(0, "Interval", "ms"),    norm_channel(1, "Utc", "ms"),
            norm_channel(2, "Speed", "km/h"),     norm_channel(3, "Engine RPM", "rpm"),
            norm_channel(4, "Water Temp", "C"),   norm_channel(5, "Water Temp", "C"),
            norm_channel(6, "Oil", "bar")};
}

// Wraps the mappings in the other keys of a whole answer, so that
// parse_telemetry_normalizer_response() accepts it: it refuses an answer without the
// canonical_units array, for one.
Json norm_answer(Json mappings, Json channels = Json::array()) {
    return Json{{"mappings", std::move(mappings)}, {"model", "m"}, {"canonical_channels", std::move(channels)},
                {"canonical_units", Json::array()}};
}

// "index:new_name:unit" per adjustment ("-" for no change).
QStringList norm_adjustment_lines(const std::vector<ChannelAdjustment>& adjustments) {
    QStringList out;
    // An absent index prints as -1 and an absent name or unit as "-", so "6:-:kPa" reads: channel
    // 6 keeps its name and takes the unit kPa.
    for (const auto& a : adjustments)
        out << QStringLiteral("%1:%2:%3")
                   .arg(a.channel_index.value_or(-1))
                   .arg(QString::fromStdString(a.new_name.value_or("-")), QString::fromStdString(a.unit.value_or("-")));
    return out;
}

// "T" header title / "C" channel row, then selected, indeterminate, disabled flags as 1/0.
QStringList norm_row_lines(const QVariantList& rows) {
    // Channel row 0 of the sample prints as "C Interval (ms) 101": selected, not indeterminate,
    // disabled. A flag missing from the map also prints as 0, since an invalid QVariant converts
    // to false.
    QStringList out;
    for (const QVariant& v : rows) {
        const QVariantMap r = v.toMap();
        const bool header = r.value("is_section_header").toBool();
        out << QStringLiteral("%1%2 %3%4%5")
                   .arg(header ? "T " : "C ", header ? r.value("section_title").toString() : r.value("original_text").toString())
                   .arg(int(r.value("include_selected").toBool()))
                   .arg(int(r.value("include_indeterminate").toBool()))
                   .arg(int(r.value("include_disabled").toBool()));
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestChannelNormalization : public QObject {
    Q_OBJECT

private slots:
    // A file filter is a label followed by its patterns in both letter cases. The menu text ("AIM
    // CSV") and the member name ("AIM_CSV") differ, and a text that is no provider gives an empty
    // optional rather than a default.
    void providers() {
        QCOMPARE(get_wildcard_file_filter(RaceDataProviders::VBox), (QStringList{"VBox log files", "*.vbo", "*.VBO"}));
        QCOMPARE(get_log_formats(RaceDataProviders::Quorvane_CSV), (QStringList{"log", "LOG"}));
        QCOMPARE(provider_menu_texts(), (QStringList{"Quorvane CSV", "AIM CSV", "MoTEC", "VBox"}));
        QCOMPARE(provider_member_name(RaceDataProviders::AIM_CSV), QStringLiteral("AIM_CSV"));
        QCOMPARE(provider_from_display_text("MoTEC"), std::optional(RaceDataProviders::MoTEC));
        QVERIFY(!provider_from_display_text("None selected"));
    }

    void payload_and_headers() {
        // Channel 0 is sent trimmed, channel 1 is dropped for its blank name although it has a
        // unit, and channel 2 stays with an empty unit: three channels in, two signals out.
        std::vector<NormalizerChannel> channels = {norm_channel(0, " RPM ", " rpm "), norm_channel(1, "  ", "x"),
                                                   norm_channel(2, "Lat", "")};
        QCOMPARE(telemetry_normalizer_payload("AIM CSV", channels),
                 Json::parse(R"({"source_vendor":"AIM CSV","vehicle_type":"unknown","incoming_signals":
                     [{"channel":"RPM","unit":"rpm"},{"channel":"Lat","unit":""}]})"));
        // The only channel has a blank name, so no signal is left; that is an error, not a request
        // with an empty list.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, telemetry_normalizer_payload("VBox", {norm_channel(0, " ", "")}));

        // With false the token passes as given and X-Velmor-Auth says "legacy"; with true that
        // header says "graphql". Blanks at the end of the token are cut, as "JWT t1 " shows.
        QCOMPARE(telemetry_normalizer_headers("Bearer abc", false)["Authorization"], Json("Bearer abc"));
        QCOMPARE(telemetry_normalizer_headers("Bearer abc", false)["X-Velmor-Auth"], Json("legacy"));
        QCOMPARE(telemetry_normalizer_headers("JWT t1 ", true)["Authorization"], Json("JWT t1"));
        QCOMPARE(telemetry_normalizer_headers("t2", true)["X-Velmor-Auth"], Json("graphql"));
        QCOMPARE(telemetry_normalizer_headers("t2", true)["Accept"], Json("application/json"));
        // No token at all and a scheme word with only blanks after it must end in the same error.
        for (const auto& missing : {std::optional<std::string>(), std::optional<std::string>("Bearer  ")}) {
            try {
                telemetry_normalizer_headers(missing, false);
                // QFAIL records the failure and leaves the slot without throwing a RuntimeError,
                // so the handler below sees only errors of the function under test.
                QFAIL("no error");
            } catch (const RuntimeError& e) {
                QCOMPARE(QString(e.what()), QStringLiteral("Telemetry normalizer auth token is missing"));
            }
        }
    }

    // The rows leave out both confidences, which matching() adds. The expected lines are in the
    // form of norm_adjustment_lines(), with indexes from norm_sample_channels().
    void matching_data() {
        QTest::addColumn<QByteArray>("mappings");
        QTest::addColumn<QStringList>("adjustments");
        QTest::newRow("rename and unit")
            << QByteArray(R"([{"source":"Engine RPM","canonical":"RPM","source_unit":"rpm","canonical_unit":"1/min"}])")
            << QStringList{"3:RPM:1/min"};
        // Each mapping uses up the channel it matched, so the second one moves on from channel 4
        // to channel 5. Were a channel matched twice, both names would land on 4.
        QTest::newRow("same name and unit twice: first, then second in column order")
            << QByteArray(R"([{"source":"Water Temp","canonical":"WaterTemp","source_unit":"C","canonical_unit":null},
                              {"source":"Water Temp","canonical":"WaterTemp2","source_unit":"C","canonical_unit":null}])")
            << QStringList{"4:WaterTemp:-", "5:WaterTemp2:-"};
        // Channel 2 is already called Speed, so Oil keeps its name; the clash stops the rename
        // only, and the unit still goes from bar to kPa.
        QTest::newRow("a name another channel bears: unit still changes")
            << QByteArray(R"([{"source":"Oil","canonical":"Speed","source_unit":"bar","canonical_unit":"kPa"}])")
            << QStringList{"6:-:kPa"};
        // No sample channel is called GroundSpd, so it is not a name clash that keeps the old name
        // here.
        QTest::newRow("a reserved name stays; its unit may change")
            << QByteArray(R"([{"source":"Speed","canonical":"GroundSpd","source_unit":"km/h","canonical_unit":"mph"}])")
            << QStringList{"2:-:mph"};
        // Name and unit must both match: Oil exists, but in bar, so a mapping from psi finds
        // nothing.
        QTest::newRow("no channel of that name, or of that unit")
            << QByteArray(R"([{"source":"Nothing","canonical":"X","source_unit":"","canonical_unit":null},
                              {"source":"Oil","canonical":"OilPress","source_unit":"psi","canonical_unit":null}])")
            << QStringList{};
        // A canonical unit of blanks counts as none. A mapping that changes neither name nor unit
        // yields no adjustment at all, not an entry such as "3:-:-".
        QTest::newRow("null, empty or unchanged canonical values: nothing")
            << QByteArray(R"([{"source":"Oil","canonical":null,"source_unit":"bar","canonical_unit":"  "},
                              {"source":"Engine RPM","canonical":"Engine RPM","source_unit":"rpm","canonical_unit":"rpm"}])")
            << QStringList{};
        // Blanks are cut before comparing, so " Oil " in " bar" finds channel 6, and the new name
        // is stored without them too.
        QTest::newRow("blanks around the answer's names")
            << QByteArray(R"([{"source":" Oil ","canonical":" OilPress ","source_unit":" bar","canonical_unit":null}])")
            << QStringList{"6:OilPress:-"};
    }
    void matching() {
        QFETCH(QByteArray, mappings);
        QFETCH(QStringList, adjustments);
        Json list = Json::parse(mappings.toStdString());
        // The reader wants both confidences as numbers from 0 to 1. The low unit_confidence also
        // shows that matching does not hold back a unit for it: the first row still expects 1/min.
        for (Json& m : list) m["confidence"] = 0.9, m["unit_confidence"] = 0.1;
        const auto response = parse_telemetry_normalizer_response(norm_answer(list));
        QCOMPARE(norm_adjustment_lines(match_normalizer_adjustments(response, norm_sample_channels())), adjustments);
    }

    // An empty error text means that the answer must be accepted.
    void answer_reader_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        // Closes an answer that was left open after its mappings, with valid empty lists, so that
        // the mapping is the only thing wrong in the rows using it.
        const QByteArray tail = R"(,"canonical_channels":[],"canonical_units":[]})";
        QTest::newRow("not an object") << QByteArray("[]") << "response must be an object";
        QTest::newRow("mappings missing") << QByteArray(R"({"model":"m"})") << "response.mappings must be an array";
        QTest::newRow("mapping not an object") << QByteArray(R"({"mappings":[3])" + tail) << "response.mappings[0] must be an object";
        QTest::newRow("source missing") << QByteArray(R"({"mappings":[{"confidence":1}])" + tail)
                                        << "response.mappings[0].source must be a string";
        // Errors of type carry the path of the value, as in the row above; errors of content, such
        // as an empty source or a number out of range, name just the field.
        QTest::newRow("source empty") << QByteArray(R"({"mappings":[{"source":"","confidence":1,"source_unit":"","unit_confidence":0}])" + tail)
                                      << "source cannot be empty";
        QTest::newRow("confidence as text")
            << QByteArray(R"({"mappings":[{"source":"a","confidence":"1","source_unit":"","unit_confidence":0}])" + tail)
            << "response.mappings[0].confidence must be a number";
        // JSON true is not taken as the number 1.
        QTest::newRow("confidence a boolean")
            << QByteArray(R"({"mappings":[{"source":"a","confidence":true,"source_unit":"","unit_confidence":0}])" + tail)
            << "response.mappings[0].confidence must be a number";
        QTest::newRow("confidence 1.5")
            << QByteArray(R"({"mappings":[{"source":"a","confidence":1.5,"source_unit":"","unit_confidence":0}])" + tail)
            << "confidence must be between 0 and 1";
        QTest::newRow("canonical a number")
            << QByteArray(R"({"mappings":[{"source":"a","canonical":2,"confidence":1,"source_unit":"","unit_confidence":0}])" + tail)
            << "response.mappings[0].canonical must be a string or null";
        // The first mapping is valid, so this shows that checking goes on past it; the message
        // does not tell which mapping failed.
        QTest::newRow("unit confidence -0.1, second mapping")
            << QByteArray(R"({"mappings":[{"source":"a","confidence":1,"source_unit":"","unit_confidence":0},
                                          {"source":"b","confidence":0,"source_unit":"","unit_confidence":-0.1}])" + tail)
            << "unit_confidence must be between 0 and 1";
        // A model that is null is refused, while a missing one is accepted and read as empty.
        QTest::newRow("model null") << QByteArray(R"({"mappings":[],"model":null,"canonical_channels":[],"canonical_units":[]})")
                                    << "response.model must be a string";
        QTest::newRow("channel without description")
            << QByteArray(R"({"mappings":[],"canonical_channels":[{"name":"RPM"}],"canonical_units":[]})")
            << "response.canonical_channels[0].description must be a string";
        QTest::newRow("units missing after the rest passed")
            << QByteArray(R"({"mappings":[],"model":"m","canonical_channels":[]})") << "response.canonical_units must be an array";
        QTest::newRow("empty lists, no model: accepted") << QByteArray(R"({"mappings":[],"canonical_channels":[],"canonical_units":[]})")
                                                         << "";
        // Confidence 1 and unit confidence 0 are the ends of the range, and both pass.
        QTest::newRow("no canonical keys, confidence 1: accepted")
            << QByteArray(R"({"mappings":[{"source":"a","confidence":1,"source_unit":"u","unit_confidence":0}])" + tail) << "";
    }
    void answer_reader() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        try {
            const auto r = parse_telemetry_normalizer_response(Json::parse(answer.toStdString()));
            // Reached only if nothing was thrown; a row that expects an error fails here and shows
            // the error that did not come.
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(r.model(), std::string(answer.contains("\"model\"") ? "m" : ""));
            // These checks fit the accepted rows above: a new one whose mappings carry canonical
            // values or a confidence other than 1 needs them changed.
            for (const auto& m : r.mappings()) {
                QVERIFY(!m.canonical() && !m.canonical_unit());
                QCOMPARE(m.confidence(), 1.0);
            }
        } catch (const ValueError& e) {
            // An accepted row that throws after all fails here too, since its expected text is
            // empty.
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // The steps build on each other: rows is replaced by each toggle's result, so moving a step
    // changes what the later ones expect.
    void rows_and_toggles() {
        std::vector<NormalizerChannel> channels = norm_sample_channels();
        // Without canonical names: flat, every row disabled, every channel kept.
        QCOMPARE(norm_row_lines(build_preview_rows(channels, {}, false)).first(), QStringLiteral("C Interval (ms) 101"));
        // Seven channels give seven rows, so there are no section headers in this form.
        QCOMPARE(build_preview_rows(channels, {}, false).size(), qsizetype(7));
        QCOMPARE(build_preview_rows(channels, {}, false)[0].toMap().value("normalized_text").toString(), QString());

        // Selects Interval, Utc and Speed, the same three that the canonical set names, and leaves
        // the other four out.
        for (auto& c : channels) c.selected = c.index < 3;  // as the default selection leaves them
        const std::set<std::string> canonical{"Interval", "Utc", "Speed"};
        QVariantList rows = build_preview_rows(channels, canonical, true);
        // Positions used below: 0 is the system header, 1 to 3 its channels, 4 the additional
        // header, 5 to 8 its channels. The system header shows 001, unselected, although all its
        // channels are selected.
        QCOMPARE(norm_row_lines(rows), (QStringList{"T SYSTEM CHANNELS 001", "C Interval (ms) 101", "C Utc (ms) 101",
                                                    "C Speed (km/h) 101", "T ADDITIONAL CHANNELS 000",
                                                    "C Engine RPM (rpm) 000", "C Water Temp (C) 000",
                                                    "C Water Temp (C) 000", "C Oil (bar) 000"}));
        // One of four additional kept: the minus mark; a disabled row takes no click.
        rows = toggle_preview_row(rows, 5, true);
        QCOMPARE(norm_row_lines(rows)[4], QStringLiteral("T ADDITIONAL CHANNELS 010"));
        QCOMPARE(toggle_preview_row(rows, 1, false), rows);
        // Position 4 is a header; a row toggle leaves it alone, as headers change through
        // toggle_preview_header().
        QCOMPARE(toggle_preview_row(rows, 4, false), rows);
        // A click on the indeterminate header keeps all; on the checked one leaves all out.
        QVERIFY(header_click_selects(false, true));
        // Sets the four additional rows, including Engine RPM, which was selected already, and
        // clears the header's indeterminate flag.
        rows = toggle_preview_header(rows, true);
        QCOMPARE(norm_row_lines(rows).mid(4), (QStringList{"T ADDITIONAL CHANNELS 100", "C Engine RPM (rpm) 100",
                                                           "C Water Temp (C) 100", "C Water Temp (C) 100", "C Oil (bar) 100"}));
        QVERIFY(!header_click_selects(true, false));
        rows = toggle_preview_header(rows, false);
        QCOMPARE(norm_row_lines(rows)[4], QStringLiteral("T ADDITIONAL CHANNELS 000"));
        // The header toggle passes over disabled rows, so system channels stay selected when the
        // additional ones are left out.
        QCOMPARE(norm_row_lines(rows)[1], QStringLiteral("C Interval (ms) 101"));
        // Keeping each of them one by one checks the header.
        for (int i = 5; i < 9; ++i) rows = toggle_preview_row(rows, i, true);
        // Four of four selected gives 100: the indeterminate flag goes off when the last row is
        // selected.
        QCOMPARE(norm_row_lines(rows)[4], QStringLiteral("T ADDITIONAL CHANNELS 100"));

        // Only one section when the other has no rows; "Unknown" for a blank name.
        QCOMPARE(norm_row_lines(build_preview_rows({norm_channel(0, "Oil", "")}, canonical, true)),
                 (QStringList{"T ADDITIONAL CHANNELS 100", "C Oil 100"}));
        // Utc is in the canonical set, so the system header stands alone here, as the additional
        // one did for Oil.
        QCOMPARE(norm_row_lines(build_preview_rows({norm_channel(0, "Utc", "ms")}, canonical, true)),
                 (QStringList{"T SYSTEM CHANNELS 001", "C Utc (ms) 101"}));
        // Blanks around the unit are cut before it goes into the brackets; an empty unit gets no
        // brackets, as "C Oil 100" shows above.
        QCOMPARE(format_channel_text("  ", " V "), QStringLiteral("Unknown (V)"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestChannelNormalization)
#include "tst_channel_normalization.moc"
