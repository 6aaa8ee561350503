// A page configuration from outside (a preset) is checked whole before a page is built: its
// form, types and sizes, and that it names no file of this device.
#include "core/errors.h"
#include "core/resources.h"
#include "dashboard/pages/page_config_check.h"
#include "gauges/analog/analog_style.h"
#include "gauges/digital/digital_style.h"
#include "gauges/gauge_styles.h"
#include "gauges/linear/linear_style.h"
#include "service/util/fileutil.h"

#include "support/test_main.h"

#include "support/qtest_lean.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

using namespace velmor;
using namespace velmor::dashboard;

namespace {

// Configurations that must pass and ones that must be refused are listed as data rows, mostly made
// by changing one thing in a small valid page. The helpers parse that page anew on each call, so a
// change made for one row cannot reach another. Rows travel as JSON text and are parsed again in
// the test, as a configuration from outside would be. A refusal has to be a ValueError whose
// message contains the row's fragment, which ties the rows to the wording of the messages. The
// last test puts the presets that ship with the application through the same rules.
Json pagecheck_base() {
    return parse_json(R"({"locked": false, "dash_type": "flowgauge", "dash_name": "Shared",
        "layout": {"version": 2, "columns": 24},
        "gauges": [{"grid": {"x": 0, "y": 0, "w": 12, "h": 2},
                    "config": {"Gauge Type": {"gauge": "Analog"}, "Channel": {"channel": "RPM"},
                               "Settings": {"visual_settings": {"needle_encoded_image": "aVZCT1J3MEtHZ28=",
                                            "assets_md5_hash": {"needle": "0123456789abcdef0123456789abcdef", "font": ""}}}}}]})");
}

// Despite the name it sets any key of the gauge's visual settings, not just pictures, and leaves
// the other keys of the base page in place. The base gauge is an Analog one, so the value also
// meets the Analog style rules.
Json pagecheck_picture(const std::string& key, const Json& value) {
    Json c = pagecheck_base();
    c["gauges"][0]["config"]["Settings"]["visual_settings"][key] = value;
    return c;
}

// The base page whose gauge is of type with the given style.
Json pagecheck_styled(const char* type, const Json& style) {
    Json c = pagecheck_base();
    c["gauges"][0]["config"]["Gauge Type"]["gauge"] = type;
    // Replaces the whole style, so the base page's picture and digests are gone and just the given
    // keys are judged.
    c["gauges"][0]["config"]["Settings"]["visual_settings"] = style;
    return c;
}

// Wraps the number 1 in one object per level: 2 levels give {"n": {"n": 1}}. This takes the place
// of the gauge's settings, so the page, its gauge list, the gauge and its config add four more
// levels around it.
Json pagecheck_nested(int levels) {
    Json deep = 1;
    for (int i = 0; i < levels; ++i) deep = Json{{"n", deep}};
    Json c = pagecheck_base();
    c["gauges"][0]["config"]["Settings"] = deep;
    return c;
}

// The copies all have the same grid place. The check does not mind the overlap, as the accepted
// row with the full number of gauges shows.
Json pagecheck_gauges(size_t count) {
    Json c = pagecheck_base();
    Json list = Json::array();
    for (size_t i = 0; i < count; ++i) list.push_back(c["gauges"][0]);
    c["gauges"] = list;
    return c;
}

}  // namespace

class TestPageConfigCheck : public QObject {
    Q_OBJECT
private slots:
    void accepted_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("grid page with a picture and digests") << QByteArray::fromStdString(pagecheck_base().dump());
        // The snap percentage has to be a whole number: 5 passes here, 2.5 is among the refused.
        QTest::newRow("free page, constrained") << QByteArray(R"({"dash_type": "freeform", "dash_name": "F", "dash_aspect_ratio": "9:16",
            "snap_grid_percent": 5, "gauges": [{"center_x": 0.5, "center_y": 0.5, "size_hint_x": 0.2, "size_hint_y": 0.2, "config": {}}]})");
        // Here "gauges" is a list of rows, each a list of gauges, with neither a layout nor grid
        // places. Both forms must stay readable.
        QTest::newRow("older rows form") << QByteArray(R"({"dash_type": "flowgauge", "dash_name": "",
            "gauges": [[{"config": {"Gauge Type": {"gauge": "Digital"}}}, {"config": {}}]]})");
        // The "gauges" key may be left out altogether.
        QTest::newRow("no gauges") << QByteArray(R"({"dash_type": "freeform", "dash_name": "Empty"})");
        // The limit itself is still allowed; one gauge more is a refused row.
        QTest::newRow("as many gauges as allowed") << QByteArray::fromStdString(pagecheck_gauges(MAX_PRESET_GAUGES).dump());
        QTest::newRow("a picture cleared") << QByteArray::fromStdString(pagecheck_picture("background_encoded_image", "").dump());
        // A slash alone does not make a text a path. Outside the keys for pictures and fonts such
        // a value has to pass.
        QTest::newRow("a unit with a slash") << QByteArray::fromStdString(pagecheck_picture("units", "m/s").dump());
        // What the style classes write themselves must fit the rows they are checked against, so a
        // default moved out of its range shows up here and in the style rows that follow.
        QTest::newRow("analog default style") << QByteArray::fromStdString(
            pagecheck_styled("Analog", gauges::AnalogStyle().to_stored_json()).dump());
        QTest::newRow("analog legacy style") << QByteArray::fromStdString(
            pagecheck_styled("Analog", gauges::AnalogStyle::legacy(0, 100, 2).to_stored_json()).dump());
        QTest::newRow("digital legacy style") << QByteArray::fromStdString(
            pagecheck_styled("Digital", gauges::DigitalStyle::legacy().to_stored_json()).dump());
        QTest::newRow("linear default style") << QByteArray::fromStdString(
            pagecheck_styled("Bargraph", gauges::LinearStyle().to_stored_json()).dump());
        QTest::newRow("linear built-in font") << QByteArray::fromStdString(
            pagecheck_styled("Bargraph", {{"label_markers_font_name", gauges::LINEAR_DEFAULT_FONT}}).dump());
        // A font carried inline is far longer than a text may be.
        QTest::newRow("linear inline font") << QByteArray::fromStdString(
            pagecheck_styled("Bargraph", {{"label_markers_font_name", gauges::style_inline_font(QByteArray(300000, 'f').toBase64().toStdString())}})
                .dump());
        // A Line Chart has no style rows to be checked against, so the 500 that is out of range
        // for an Analog gauge passes here.
        QTest::newRow("a style of no rows") << QByteArray::fromStdString(
            pagecheck_styled("Line Chart", {{"angle_start", 500}}).dump());
        // Keys older pages carry that no chart reads any more.
        QTest::newRow("a line chart's starting axis") << QByteArray::fromStdString(
            pagecheck_styled("Line Chart", {{"x_axis", "distance"}}).dump());
        // Not even the value matters for such a key: "sideways" passes.
        QTest::newRow("a heat chart's starting axis") << QByteArray::fromStdString(
            pagecheck_styled("Heat Chart", {{"x_axis", "sideways"}}).dump());
        QTest::newRow("a histogram's bin count") << QByteArray::fromStdString(
            pagecheck_styled("Histogram", {{"bins", 500}}).dump());
        // The limit counts characters and not bytes: these 25 letters take two bytes each in
        // UTF-8, 50 in all, and must still pass.
        QTest::newRow("25 characters") << QByteArray(R"({"dash_type": "freeform", "dash_name": "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"})");
    }
    void accepted() {
        QFETCH(QByteArray, config);
        try {
            check_page_config(parse_json(config.toStdString()));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("why");
        // The third argument is a fragment of the expected message, specific enough to show that
        // the intended rule refused the row and not another one.
        auto row = [](const char* name, const Json& c, const char* why) { QTest::newRow(name) << QByteArray::fromStdString(c.dump()) << QString(why); };
        row("not an object", Json::array({1}), "not an object");
        row("unknown type", parse_json(R"({"dash_type": "spiral", "dash_name": "x"})"), "Unknown dashboard type: 'spiral'");
        row("type not text", parse_json(R"({"dash_type": 3, "dash_name": "x"})"), "dash_type");
        row("no name", parse_json(R"({"dash_type": "freeform"})"), "dash_name");
        row("name not text", parse_json(R"({"dash_type": "freeform", "dash_name": ["x"]})"), "dash_name");
        // One character over the limit. The fragment spells out the 25, so a changed limit needs
        // this text changed too.
        row("name of 26 characters", Json{{"dash_type", "freeform"}, {"dash_name", std::string(26, 'n')}}, "longer than 25");
        row("lock not boolean", parse_json(R"({"dash_type": "freeform", "dash_name": "x", "locked": "yes"})"), "locked");
        row("unknown ratio", parse_json(R"({"dash_type": "freeform", "dash_name": "x", "dash_aspect_ratio": "21:9"})"), "AspectRatio");
        row("layout not an object", parse_json(R"({"dash_type": "flowgauge", "dash_name": "x", "layout": 5})"), "layout");
        row("snap not whole", parse_json(R"({"dash_type": "freeform", "dash_name": "x", "snap_grid_percent": 2.5})"), "snap_grid_percent");
        row("gauges not a list", parse_json(R"({"dash_type": "freeform", "dash_name": "x", "gauges": {}})"), "gauges");
        row("gauge without config", parse_json(R"({"dash_type": "freeform", "dash_name": "x", "gauges": [{"center_x": 0.5}]})"), "no configuration");
        // A number written as text is refused, not converted.
        row("placement not a number", parse_json(R"({"dash_type": "freeform", "dash_name": "x", "gauges": [{"center_x": "0.5", "config": {}}]})"), "center_x");
        // The quotes belong to the fragment; a bare x could match some other word of the message.
        row("grid not numbers", parse_json(R"({"dash_type": "flowgauge", "dash_name": "x", "gauges": [{"grid": {"x": "0"}, "config": {}}]})"), "\"x\"");
        // The fragment holds the number 64 and not the constant, so changing MAX_PRESET_GAUGES
        // fails this row and the next until their texts follow.
        row("too many gauges", pagecheck_gauges(MAX_PRESET_GAUGES + 1), "more than 64 gauges");
        // The loop runs up to and including the limit, which makes 65 gauges in a single row. The
        // outer list has a length of 1, so the gauges inside the rows have to be counted.
        row("too many gauges in rows", [] {
            Json c = pagecheck_base();
            Json rowlist = Json::array();
            for (size_t i = 0; i <= MAX_PRESET_GAUGES; ++i) rowlist.push_back(c["gauges"][0]);
            c["gauges"] = Json::array({rowlist});
            return c;
        }(), "more than 64 gauges");
        // The helper's levels alone reach the limit, and the page around them takes the whole over
        // it.
        row("nested too deep", pagecheck_nested(MAX_PRESET_DEPTH), "nests deeper");
        row("text too long", pagecheck_picture("label", std::string(MAX_PRESET_TEXT_CHARS + 1, 'a')), "longer than");
        // Keys are held to the same length as texts. The value is a plain number, so it is the key
        // that gets refused.
        row("key too long", pagecheck_picture(std::string(MAX_PRESET_TEXT_CHARS + 1, 'k'), 1), "key is longer");
        row("picture as a path", pagecheck_picture("background_encoded_image", "/etc/passwd"), "not an inline picture");
        row("picture as a home path", pagecheck_picture("needle_encoded_image", "~/x.png"), "not an inline picture");
        // A file address under a picture key is reported as a local file, not as a picture of the
        // wrong kind as the plain paths above are.
        row("picture as a file address", pagecheck_picture("mask_encoded_image", "file:///etc/hosts"), "local file");
        row("picture as a Windows path", pagecheck_picture("background_image", "C:\\pics\\a.png"), "not an inline picture");
        // Font keys fall under the same rule as pictures and share its message.
        row("font as a path", pagecheck_picture("value_markers_encoded_font", "../../fonts/x.ttf"), "not an inline picture");
        // Addresses of local files and of built-in resources are refused under ordinary text keys
        // too, not just where a picture is expected.
        row("resource address anywhere", pagecheck_picture("label", "qrc:/Velmor/Uix/x.png"), "local file");
        // The search goes into lists and ignores case.
        row("file address in a list", pagecheck_picture("labels", Json::array({"a", "FILE:/etc/hosts"})), "local file");
        // Here the key decides: one that names a path or a url is refused whatever it holds, even
        // a web address as in the next row.
        row("a path key", pagecheck_picture("image_path", "/home/me/a.png"), "names a file");
        row("a url key", pagecheck_picture("video_url", "http://example.com/v.mp4"), "names a file");
        row("a digest that is a name", pagecheck_picture("assets_md5_hash", Json{{"font", "../../secret"}}), "digest");
        row("digests not an object", pagecheck_picture("assets_md5_hash", "x"), "assets_md5_hash");
        // The general rules have nothing against a number here; it is the Analog style's range
        // that refuses it, and the message names both the gauge type and the key.
        row("analog angle out of range", pagecheck_picture("angle_start", 500),
            "Analog gauge: style key \"angle_start\" is out of its range");
        row("analog colour of the wrong form", pagecheck_picture("needle_color", "red"), "\"needle_color\" has a value of the wrong form");
        row("analog picture of the wrong form", pagecheck_picture("needle_encoded_image", Json::array({"aVZC"})),
            "\"needle_encoded_image\" has a value of the wrong form");
        row("digital alert element not offered", pagecheck_styled("Digital", {{"channel_alert_element", "sweep"}}),
            "Digital gauge: style key \"channel_alert_element\" is not one of its choices");
        // An older type name is judged by the rows of its present type, hence "Digital gauge" in
        // the message for a "Tiny Digital".
        row("older digital type", pagecheck_styled("Tiny Digital", {{"gauge_grouping_layout", {3, 3}}}),
            "Digital gauge: style key \"gauge_grouping_layout\"");
        row("linear font file", pagecheck_styled("Bargraph", {{"label_markers_font_name", "/home/me/x.ttf"}}),
            "names a font file");
        row("linear font by family", pagecheck_styled("Bargraph", {{"label_markers_font_name", "DejaVu Sans"}}),
            "names a font file");
        // A bare file name with no folder counts as a font file as well. What passes is the
        // built-in default font or one carried inline.
        row("linear font of the application's folder", pagecheck_styled("Bargraph", {{"label_markers_font_name", "QVN_regular.woff"}}),
            "names a font file");
        // About 9.4 million characters. The accepted inline font has 300000 bytes, which base64
        // turns into 400000 characters.
        row("linear inline font too large",
            pagecheck_styled("Bargraph", {{"label_markers_font_name", gauges::style_inline_font(std::string(9u * 1024 * 1024, 'A'))}}),
            "\"label_markers_font_name\" is too large");
        // The prefix is right, but "~" is no base64 character, so the value does not count as an
        // inline font.
        row("linear inline font of other text", pagecheck_styled("Bargraph", {{"label_markers_font_name", "data:font/ttf;base64,~~~~"}}),
            "names a font file");
        row("linear flag as text", pagecheck_styled("Bargraph", {{"show_needle", "yes"}}), "\"show_needle\"");
        row("style not an object", pagecheck_styled("Analog", 5), "\"visual_settings\" is not an object");
        // The same gauge wrapped in a row, to show that the style rules reach gauges in the older
        // form as well.
        row("style in the older rows form", [] {
            Json c = pagecheck_styled("Digital", {{"corner_radius_pct", 1.5}});
            c["gauges"] = Json::array({Json::array({c["gauges"][0]})});
            return c;
        }(), "\"corner_radius_pct\" is out of its range");
        // Base64 comes in groups of four characters, so the limit is passed by one whole group.
        row("picture too large", pagecheck_picture("background_encoded_image", std::string(MAX_PRESET_PICTURE_CHARS + 4, 'A')), "too large");
    }
    void refused() {
        QFETCH(QByteArray, config);
        QFETCH(QString, why);
        try {
            check_page_config(parse_json(config.toStdString()));
        } catch (const ValueError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(why), e.what());
            return;
        }
        // Reached only when the check returned without throwing, since the catch above leaves the
        // function.
        QFAIL("accepted");
    }

    // The system presets that ship with the application: the dashboards pass the check, and the
    // gauge styles fit the rows of their gauge's type.
    void shipped_presets_pass() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        extract_zipfile(QDir(base_dir()).filePath("defaults/default_mappings.zip"), dir.path());
        // Leads from a preset's mapping type to the gauge type whose rows judge it. Dashboards are
        // missing here because they go through the page check instead.
        const std::map<std::string, std::string> style_types{
            {"analog_gauge", "Analog"}, {"digital_gauge", "Digital"}, {"linear_gauge", "Bargraph"}};
        std::set<std::string> kinds;
        for (const QString& name : QDir(dir.path()).entryList({"*.json"})) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const Json preset = parse_json(f.readAll().toStdString());
            const std::string kind = preset.at("mapping_type").get<std::string>();
            kinds.insert(kind);
            try {
                if (kind == "velmor_dash") {
                    check_page_config(preset.at("mapping"));
                } else {
                    // A mapping type that is not in the table makes at() throw, and the catch
                    // below then fails the test with the file's name.
                    const gauges::StyleRows* rows = gauges::style_rows(style_types.at(kind));
                    QVERIFY(rows);
                    // Unlike the page check, which throws, this returns the fault as text, and an
                    // empty text means the style fits.
                    const std::string fault = gauges::style_fault(*rows, preset.at("mapping"));
                    QVERIFY2(fault.empty(), qPrintable(name + ": " + QString::fromStdString(fault)));
                }
            } catch (const std::exception& e) {
                QFAIL(qPrintable(name + ": " + e.what()));
            }
        }
        // Without this an empty archive would pass, as the loop would never run. The sets must be
        // equal, so a kind that is missing fails the test and so does a new one.
        QCOMPARE(kinds, (std::set<std::string>{"velmor_dash", "analog_gauge", "digital_gauge", "linear_gauge"}));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestPageConfigCheck)
#include "tst_page_config_check.moc"
