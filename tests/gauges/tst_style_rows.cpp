// The style rows: each kind's reader (wrong form, out of range at either end, choices, colours,
// non-finite numbers), every gauge's style read through its rows with today's ranges, the stored
// forms kept byte for byte, and the rows each gauge type offers its editor and the page check.
#include "gauges/analog/analog_style.h"
#include "gauges/digital/digital_style.h"
#include "gauges/framework/style_descriptor.h"
#include "gauges/gauge_styles.h"
#include "gauges/linear/linear_style.h"

#include "support/testkit.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace velmor;
using namespace velmor::gauges;

namespace {

// The value must be the same number as the text rows_json writes in place of a word. Its fraction
// of .5 is exact in binary, so the parsed number compares equal with ==. A test value that really
// was 123456.5 would be mistaken for a placeholder.
constexpr double STYLE_TEST_SENTINEL = 123456.5;

// JSON text in which NaN, Infinity and -Infinity stand for themselves.
Json rows_json(const QByteArray& text) {
    std::string t = text.toStdString();
    // "-Infinity" needs its own entry: with "Infinity" alone, the minus would stay in front and
    // give -123456.5, which does not equal the sentinel and would reach the test as an ordinary
    // number.
    const std::pair<const char*, double> words[] = {{"-Infinity", -std::numeric_limits<double>::infinity()},
                                                    {"Infinity", std::numeric_limits<double>::infinity()},
                                                    {"NaN", std::nan("")}};
    std::vector<double> found;
    // Scanning from left to right collects the values in the order they stand in the text. The
    // scan does not know about quotes, so one of these words inside a string or key would be
    // replaced too and leave a value in found that nothing takes up.
    for (size_t at = 0; at < t.size(); ++at)
        for (const auto& [word, value] : words)
            if (t.compare(at, std::strlen(word), word) == 0) {
                t.replace(at, std::strlen(word), "123456.5");
                found.push_back(value);
                break;
            }
    // Standard JSON has no spelling for these three values, so the text is parsed only once they
    // are ordinary numbers.
    Json j = parse_json(t);
    size_t next = 0;
    // Walks the parsed value and gives each sentinel the next collected value, so text order and
    // walk order must agree. For "[1, 0, NaN]" the parser sees [1, 0, 123456.5]; the integers are
    // passed over and the third entry becomes NaN. A sentinel with no collected value left makes
    // at() throw.
    const std::function<void(Json&)> put = [&](Json& v) {
        if (v.is_number_float() && v.get<double>() == STYLE_TEST_SENTINEL) v = found.at(next++);
        else if (v.is_structured())
            for (Json& e : v) put(e);
    };
    put(j);
    return j;
}

// The data rows carry a spec by name, because a plain string column needs no type registered with
// Qt. A name has to match letter for letter; one that matches nothing stops the whole test program
// at qFatal.
StyleSpec rows_spec(const QString& name) {
    if (name == "number 0..1") return style_number(0, 1);
    // The bound 0 is itself excluded, and 1 is the value taken in place of anything at or below
    // it, not the nearest allowed number.
    if (name == "above 0 else 1") return style_above(0, 1);
    if (name == "integer 0..20") return style_integer(0, 20);
    if (name == "flag") return style_flag();
    if (name == "text") return style_text();
    // The order of the choices matters: the first one, "background", is what an unknown text is
    // replaced with.
    if (name == "choice") return style_text_choice({"background", "needle"});
    if (name == "layout") return tile_layout_spec();
    if (name == "colour") return style_colour();
    if (name == "pair 0..2") return style_list({style_number(0, 2), style_number(0, 2)});
    if (name == "digests") return style_digests();
    qFatal("unknown spec");
}

// A style dictionary read by a gauge type's style and written back in its own form.
Json rows_read_back(const QString& type, const Json& settings) {
    // A type other than "Analog" and "Digital" is read as linear, so a mistyped type in a data row
    // would not be reported here. The tables use "Bargraph" for the linear gauge.
    if (type == "Analog") return AnalogStyle::from_json(settings).to_json();
    if (type == "Digital") return DigitalStyle::from_json(settings).to_json();
    return LinearStyle::from_json(settings).to_json();
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name without that ending. The two halves of a pair share their column names
// as strings, so renaming a column means changing its QFETCH as well.
class TestStyleRows : public QObject {
    Q_OBJECT
private slots:
    void fit_by_kind_data() {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QByteArray>("taken");  // empty when nothing is taken
        // The outcomes are held as int so that the column and QCOMPARE work without registering
        // the enum with Qt.
        const int fits = int(StyleFit::Fits), out = int(StyleFit::OutOfRange), choice = int(StyleFit::NotAChoice),
                  wrong = int(StyleFit::WrongForm);
        auto row = [](const char* name, const char* spec, const char* value, int fit, const char* taken) {
            QTest::newRow(name) << QString(spec) << QByteArray(value) << fit << QByteArray(taken);
        };
        row("number inside", "number 0..1", "0.25", fits, "0.25");
        // The bound belongs to the range. The integer 1 goes in and "1.0" comes out, so a number
        // is taken as floating point however it was written.
        row("number at the bounds", "number 0..1", "1", fits, "1.0");
        // Two results are checked for a value outside the range: it is reported as out of range,
        // and the nearest bound is still handed back for a reader that wants to carry on.
        row("number below", "number 0..1", "-0.5", out, "0.0");
        row("number above", "number 0..1", "7", out, "1.0");
        row("number as text", "number 0..1", "\"0.5\"", wrong, "");
        row("number as a flag", "number 0..1", "true", wrong, "");
        // NaN compares false with both bounds, so a check such as "below 0 or above 1" would let
        // it pass. It has to be refused as a wrong form, and the infinities are refused with it
        // instead of being brought to a bound.
        row("number NaN", "number 0..1", "NaN", wrong, "");
        row("number infinite", "number 0..1", "Infinity", wrong, "");
        row("number minus infinite", "number 0..1", "-Infinity", wrong, "");
        row("above: positive", "above 0 else 1", "1000", fits, "1000.0");
        row("above: the bound itself", "above 0 else 1", "0", out, "1.0");
        row("above: negative", "above 0 else 1", "-10", out, "1.0");
        row("integer whole", "integer 0..20", "4", fits, "4");
        row("integer written as a float", "integer 0..20", "4.0", fits, "4");
        // The fraction is dropped, not rounded: 4.7 gives 4, not 5. Losing a fraction counts as
        // out of range, while 4.0 above loses nothing and fits.
        row("integer part-number cut", "integer 0..20", "4.7", out, "4");
        row("integer below", "integer 0..20", "-3", out, "0");
        // Converting a double of this size to an integer type is undefined in C++, so the expected
        // 20 can only be relied on if the bound is applied before the conversion.
        row("integer far above", "integer 0..20", "1e300", out, "20");
        row("integer as text", "integer 0..20", "\"4\"", wrong, "");
        row("flag true", "flag", "true", fits, "true");
        // The integers 0 and 1 stand for flags, but nothing wider does: 2 is refused, and so is
        // 1.0, although an integer row accepts 4.0.
        row("flag as 1", "flag", "1", fits, "true");
        row("flag as 0", "flag", "0", fits, "false");
        row("flag as 2", "flag", "2", wrong, "");
        row("flag as 1.0", "flag", "1.0", wrong, "");
        row("flag as text", "flag", "\"true\"", wrong, "");
        row("text", "text", "\"m/s\"", fits, "\"m/s\"");
        row("text as a number", "text", "3", wrong, "");
        row("choice taken", "choice", "\"needle\"", fits, "\"needle\"");
        row("choice unknown", "choice", "\"halo\"", choice, "\"background\"");
        // Choices are compared with their case, so "Needle" is unknown and gives the first choice,
        // not "needle".
        row("choice in capitals", "choice", "\"Needle\"", choice, "\"background\"");
        row("choice as a number", "choice", "1", wrong, "");
        row("layout taken", "layout", "[1, 4]", fits, "[1,4]");
        // An unknown layout is replaced as a whole: [3, 3] becomes [2,2] and is not moved to the
        // closest offered pair.
        row("layout not offered", "layout", "[3, 3]", choice, "[2,2]");
        // The entries are cut before the pair is looked up. 4.5 becomes 4, and [4,1] is offered,
        // so the outcome is out of range and not an unknown choice.
        row("layout cut to an offered one", "layout", "[4.5, 1]", out, "[4,1]");
        row("layout of one entry", "layout", "[4]", wrong, "");
        // The reader leaves a colour of three at three entries. The missing fourth is filled with
        // 1.0 only when a style is read, as the sweep row in read_through_rows_data shows.
        row("colour of three", "colour", "[1, 0, 0]", fits, "[1.0,0.0,0.0]");
        row("colour of four", "colour", "[0, 0.5, 1, 0.25]", fits, "[0.0,0.5,1.0,0.25]");
        // Each entry is limited by itself: 1.5 goes down to 1.0 and -1 up to 0.0, while the other
        // two keep their values.
        row("colour above and below", "colour", "[1.5, -1, 0, 1]", out, "[1.0,0.0,0.0,1.0]");
        row("colour of two", "colour", "[1, 0]", wrong, "");
        row("colour of five", "colour", "[1, 0, 0, 1, 1]", wrong, "");
        row("colour with NaN", "colour", "[1, 0, NaN]", wrong, "");
        row("colour as a name", "colour", "\"red\"", wrong, "");
        row("pair inside", "pair 0..2", "[0.1, 2]", fits, "[0.1,2.0]");
        // One entry out of range marks the whole list as out of range, but only that entry
        // changes. An entry of the wrong form, as in the rows below, refuses the whole list and
        // nothing is taken.
        row("pair with one above", "pair 0..2", "[0.1, 3]", out, "[0.1,2.0]");
        row("pair of one", "pair 0..2", "[0.1]", wrong, "");
        row("pair with text", "pair 0..2", "[0.1, \"x\"]", wrong, "");
        row("pair with infinity", "pair 0..2", "[0.1, -Infinity]", wrong, "");
        row("digests", "digests", R"({"font": "ab"})", fits, R"({"font":"ab"})");
        // The number is reported but handed back unchanged. It is dropped later, when the style
        // merges its digests: see "analog digests merged", where the needle's 3 does not survive.
        row("digests with a number", "digests", R"({"font": 3})", out, R"({"font":3})");
        row("digests as text", "digests", "\"ab\"", wrong, "");
    }
    void fit_by_kind() {
        QFETCH(QString, spec);
        QFETCH(QByteArray, value);
        QFETCH(int, fit);
        QFETCH(QByteArray, taken);
        // A value put in beforehand shows whether the reader wrote to its output. A value of the
        // wrong form must leave it alone, so that a caller's default stays in place.
        Json out = "untouched";
        QCOMPARE(int(style_fit(rows_spec(spec), rows_json(value), out)), fit);
        // Comparing the dumped text is stricter than comparing the values: it tells 1 from 1.0 and
        // sees the order of the keys.
        QCOMPARE(QByteArray::fromStdString(out.dump()), taken.isEmpty() ? QByteArray("\"untouched\"") : taken);
    }

    // Each range a style is brought into, per gauge; a value of the wrong form keeps the default.
    void read_through_rows_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("read");
        auto row = [](const char* name, const char* type, const char* settings, const char* key, const char* read) {
            QTest::newRow(name) << QString(type) << QByteArray(settings) << QString(key) << QByteArray(read);
        };
        // The start stops at 350, not at 360. That leaves room for the 10 that the end must lie
        // above it, as the next row shows: a start of 100 moves an end of 50 to 110.
        row("analog angle above a turn", "Analog", R"({"angle_start": 400})", "angle_start", "350.0");
        row("analog end before the start", "Analog", R"({"angle_start": 100, "angle_end": 50})", "angle_end", "110.0");
        // The end depends on the start as well as on its own range. From -300 to 300 would be 600,
        // so the end is brought back to one turn above the start: -300 + 360 = 60.
        row("analog range over a turn", "Analog", R"({"angle_start": -300, "angle_end": 300})", "angle_end", "60.0");
        row("analog extra angle", "Analog", R"({"extra_angle": 200})", "extra_angle", "180.0");
        // An interval of zero becomes a tiny positive number, whereas the multiplier of zero
        // further down becomes 1.0. Both avoid zero, but only the multiplier goes back to a
        // neutral value.
        row("analog interval of zero", "Analog", R"({"major_ticks_value_interval": 0})", "major_ticks_value_interval", "1e-06");
        row("analog minor ticks below", "Analog", R"({"minor_ticks_count": -2})", "minor_ticks_count", "0");
        row("analog fraction above", "Analog", R"({"major_ticks_width_pct": 1.5})", "major_ticks_width_pct", "1.0");
        row("analog needle size", "Analog", R"({"needle_size_pct": [2.5, -1]})", "needle_size_pct", "[2.0,0.0]");
        row("analog needle offset", "Analog", R"({"needle_offset_pct": -3})", "needle_offset_pct", "-2.0");
        row("analog multiplier of zero", "Analog", R"({"channel_value_multiplier": 0})", "channel_value_multiplier", "1.0");
        row("analog multiplier not offered", "Analog", R"({"channel_value_multiplier": 5})", "channel_value_multiplier", "5.0");
        row("analog central offsets", "Analog", R"({"central_markers_offsets_pct": [[3, -2], [0.5, 0.5]]})",
            "central_markers_offsets_pct", "[[2.0,-1.0],[0.5,0.5]]");
        // All five entries are handled in one list: the second colour gains its fourth entry, the
        // flag 1 becomes true, 2 is limited to 1.0 and the inset -0.5 is raised to 0.0.
        row("analog sweep inset below", "Analog",
            R"({"sweep_line_properties": [[0, 0, 0, 1], [1, 0, 0], 1, 2, -0.5]})", "sweep_line_properties",
            "[[0.0,0.0,0.0,1.0],[1.0,0.0,0.0,1.0],true,1.0,0.0]");
        // With an entry missing, the whole list goes back to its default. The 0.5 in the first
        // colour and the false flag show that none of the four given entries was used.
        row("analog sweep of four entries", "Analog", R"({"sweep_line_properties": [[0, 0, 0, 1], [1, 0, 0], 1, 2]})",
            "sweep_line_properties", "[[0.0,0.0,0.0,0.5],[1.0,0.0,0.0,1.0],false,0.03,0.0]");
        // Only known keys with text values are merged: "other" and the number for the needle are
        // dropped. The result has all four keys in a fixed order, whatever was given.
        row("analog digests merged", "Analog", R"({"assets_md5_hash": {"font": "ab", "other": "cd", "needle": 3}})",
            "assets_md5_hash", R"({"background":"","needle":"","mask":"","font":"ab"})");
        row("digital corner radius", "Digital", R"({"corner_radius_pct": 2})", "corner_radius_pct", "1.0");
        row("digital font sizes", "Digital", R"({"channel_labels_font_size_pct": [-1, 0.5, 3]})",
            "channel_labels_font_size_pct", "[0.0,0.5,1.0]");
        row("digital alert element", "Digital", R"({"channel_alert_element": "needle"})", "channel_alert_element",
            "\"background\"");
        row("digital position", "Digital", R"({"channel_name_position": "left"})", "channel_name_position", "\"bottom\"");
        row("digital layout", "Digital", R"({"gauge_grouping_layout": [3, 3]})", "gauge_grouping_layout", "[2,2]");
        // A list of two where three are needed keeps none of the given colours, so white does not
        // appear in the result.
        row("digital colours of two", "Digital", R"({"channel_labels_colors": [[1, 1, 1], [1, 1, 1]]})",
            "channel_labels_colors", "[[0.0,0.0,0.0,1.0],[0.0,0.0,0.0,1.0],[0.0,0.0,0.0,1.0]]");
        row("linear orientation", "Bargraph", R"({"orientation": "diagonal"})", "orientation", "\"horizontal\"");
        row("linear direction", "Bargraph", R"({"movement_direction": "up"})", "movement_direction", "\"left-to-right\"");
        row("linear alert element", "Bargraph", R"({"channel_alert_element": "outline"})", "channel_alert_element",
            "\"background\"");
        // The linear gauge allows an inset below zero, which the analog one raises to 0.0. Its own
        // lower limit is -1, so -0.5 is kept here and -3 becomes -1.0 in the next row.
        row("linear sweep inset kept", "Bargraph", R"({"sweep_line_properties": [[1, 1, 1], [1, 1, 1], true, 0.5, -0.5]})",
            "sweep_line_properties", "[[1.0,1.0,1.0,1.0],[1.0,1.0,1.0,1.0],true,0.5,-0.5]");
        row("linear sweep inset below", "Bargraph", R"({"sweep_line_properties": [[1, 1, 1], [1, 1, 1], true, 0.5, -3]})",
            "sweep_line_properties", "[[1.0,1.0,1.0,1.0],[1.0,1.0,1.0,1.0],true,0.5,-1.0]");
        row("linear minor ticks above", "Bargraph", R"({"minor_ticks_count": 20.9})", "minor_ticks_count", "20");
        // Reading a style does not judge the font name. A path like this one is refused only by
        // style_fault, in the rows of fault_of_a_style_data.
        row("linear font name kept", "Bargraph", R"({"label_markers_font_name": "/fonts/x.ttf"})",
            "label_markers_font_name", "\"/fonts/x.ttf\"");
        row("linear flag of the wrong form", "Bargraph", R"({"show_needle": "no"})", "show_needle", "true");
    }
    void read_through_rows() {
        QFETCH(QString, type);
        QFETCH(QByteArray, settings);
        QFETCH(QString, key);
        QFETCH(QByteArray, read);
        // at() throws if the style does not write the key, so a misspelt or dropped key fails the
        // row instead of being compared as null.
        const Json back = rows_read_back(type, rows_json(settings));
        QCOMPARE(QByteArray::fromStdString(back.at(key.toStdString()).dump()), read);
    }

    // The stored forms as the gauges have always written them (the files): the default, the
    // legacy and an edited style of each gauge written byte for byte, and read back to the same
    // style. The digital legacy style names one digest only; reading it back adds the font's.
    void stored_form_kept_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("reads_back");
        const auto b64 = [](const char* t) { return QByteArray(t).toBase64().toStdString(); };
        const auto put = [](const char* file, const Json& written, bool reads_back = true) {
            // The row's name is also the name of its fixture, so a new row needs a file
            // styles/<name>.json holding the expected text.
            QTest::newRow(file) << QString("styles/%1.json").arg(file) << QByteArray::fromStdString(written.dump())
                                << reads_back;
        };
        put("analog_default", AnalogStyle().to_stored_json());
        put("analog_legacy", AnalogStyle::legacy(0, 8000, 2).to_stored_json());
        // The raw string is closed and reopened around each base64 text. Base64 has no quotes or
        // backslashes, so it can stand inside the JSON without escaping.
        put("analog_styled", AnalogStyle::from_json(parse_json(R"({"angle_start": -120, "angle_end": 120,
                "needle_encoded_image": ")" + b64("NEEDLE") + R"(", "background_encoded_image": ")" + b64("BG") + R"(",
                "value_markers_encoded_font": ")" + b64("FONT") + R"(",
                "assets_md5_hash": {"font": "0123456789abcdef0123456789abcdef"},
                "needle_color": [0.2, 0.4, 0.6, 0.8], "sweep_line_properties": [[0, 0, 0, 0.5], [0, 1, 0, 1], true, 0.1, 0.05],
                "channel_alert_element": "needle", "central_markers_offsets_pct": [[0.25, 0.5], [0.5, 0.125]],
                "minor_ticks_count": 3, "channel_value_multiplier": 100})"))
                                 .to_stored_json());
        put("digital_default", DigitalStyle().to_stored_json());
        put("digital_legacy", DigitalStyle::legacy().to_stored_json(), false);
        put("digital_styled", DigitalStyle::from_json(parse_json(R"({"corner_radius_pct": 0.1, "background_encoded_image": ")" +
                                                                 b64("GRADIENT") + R"(", "gauge_grouping_layout": [4, 1],
                "channel_name_position": "top", "channel_labels_colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
                "show_outline": true})"))
                                  .to_stored_json());
        put("linear_default", LinearStyle().to_stored_json());
        put("linear_legacy", LinearStyle::legacy().to_stored_json());
        put("linear_styled", LinearStyle::from_json(parse_json(R"({"orientation": "vertical", "movement_direction": "top-to-bottom",
                "mask_encoded_image": ")" + b64("MASK") + R"(", "needle_encoded_image": "", "label_markers_font_name": "DejaVu Sans",
                "gauge_grouping_layout": [1, 4], "sweep_line_properties": [[1, 1, 1, 1], [1, 0, 0, 1], false, 0.3, -0.25]})"))
                                 .to_stored_json());
    }
    void stored_form_kept() {
        QFETCH(QString, file);
        QFETCH(QByteArray, written);
        QFETCH(bool, reads_back);
        QFile f(testing::fixture_path(file));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        // Space and line ends around the fixture's text are removed, since dump() writes none.
        // Everything inside is compared as it stands.
        const QByteArray text = f.readAll().trimmed();
        // QCOMPARE leaves the function when it fails, so the reading back below runs only on text
        // that equals what was just written.
        QCOMPARE(written, text);
        const Json stored = parse_json(text.toStdString());
        Json again;
        // The gauge is chosen by a word in the file name, and a name with neither word is read as
        // linear. The names of new fixtures must follow this.
        if (file.contains("analog")) again = AnalogStyle::from_stored_json(stored).to_stored_json();
        else if (file.contains("digital")) again = DigitalStyle::from_stored_json(stored).to_stored_json();
        else again = LinearStyle::from_stored_json(stored).to_stored_json();
        // The comparison must come out as the row says in both directions. If the digital legacy
        // style began to read back unchanged, its row would fail too and its flag would have to
        // change.
        QCOMPARE(QByteArray::fromStdString(again.dump()) == text, reads_back);
    }

    // What each type offers its editor and the page check: every key in order, each default
    // and each legacy style within its own rows, and a control for every key but the digests
    // (and the two the linear editor leaves alone).
    void rows_by_gauge_type_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QStringList>("no_control");
        auto keys = [](const std::vector<std::string>& k) {
            QStringList out;
            for (const std::string& s : k) out << QString::fromStdString(s);
            return out;
        };
        QTest::newRow("Analog") << "Analog" << keys(AnalogStyle::keys())
                                << QByteArray::fromStdString(AnalogStyle().to_stored_json().dump())
                                << QByteArray::fromStdString(AnalogStyle::legacy(0, 100, 4).to_stored_json().dump())
                                << QStringList{"assets_md5_hash"};
        QTest::newRow("Digital") << "Digital" << keys(DigitalStyle::keys())
                                 << QByteArray::fromStdString(DigitalStyle().to_stored_json().dump())
                                 << QByteArray::fromStdString(DigitalStyle::legacy().to_stored_json().dump())
                                 << QStringList{"assets_md5_hash"};
        // The keys without a control are listed in the order of the rows, because the test
        // collects them in that order and compares the lists entry by entry.
        QTest::newRow("Bargraph") << "Bargraph" << keys(LinearStyle::keys())
                                  << QByteArray::fromStdString(LinearStyle().to_stored_json().dump())
                                  << QByteArray::fromStdString(LinearStyle::legacy().to_stored_json().dump())
                                  << QStringList{"show_channel_name", "show_channel_unit"};
    }
    void rows_by_gauge_type() {
        QFETCH(QString, type);
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, defaults);
        QFETCH(QByteArray, legacy);
        QFETCH(QStringList, no_control);
        const StyleRows* rows = style_rows(type.toStdString());
        QVERIFY(rows);
        QStringList row_keys, without;
        // A single value has a control when it has both a label and a section. A list has one when
        // each of its entries does, at whatever depth, and its own label is not looked at. The
        // std::function lets the lambda call itself.
        const std::function<bool(const StyleSpec&)> control = [&](const StyleSpec& spec) {
            if (spec.kind != StyleKind::List) return !spec.label.empty() && !spec.section.empty();
            return std::all_of(spec.entries.begin(), spec.entries.end(), control);
        };
        for (const StyleRow& r : *rows) {
            row_keys << QString::fromStdString(r.key);
            if (!control(r.spec)) without << QString::fromStdString(r.key);
        }
        // The lists are compared in order, so moving a row without moving its key in keys(), or
        // the other way round, fails here.
        QCOMPARE(row_keys, keys);
        QCOMPARE(without, no_control);
        // An empty fault means that the style is accepted. A default outside its own rows would
        // make the page check refuse a style nobody had edited.
        QCOMPARE(QString::fromStdString(style_fault(*rows, parse_json(defaults.toStdString()))), QString());
        QCOMPARE(QString::fromStdString(style_fault(*rows, parse_json(legacy.toStdString()))), QString());
    }
    void types_without_a_style() {
        QVERIFY(!style_rows("Time Gap"));
        QVERIFY(!style_rows("Lap Time"));
        // Type names are compared with their case: "Analog" has rows but "analog" gives a null
        // pointer.
        QVERIFY(!style_rows("analog"));
    }

    // A style from outside: the first value its rows refuse, named.
    void fault_of_a_style_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<QString>("fault");
        auto row = [](const char* name, const char* type, const char* style, const char* fault) {
            QTest::newRow(name) << QString(type) << QByteArray(style) << QString(fault);
        };
        // A null style counts as no style and is accepted, while an array, two rows below, is
        // refused as not being an object.
        row("none", "Analog", "null", "");
        row("unknown keys only", "Analog", R"({"face_color": [0, 0, 0, 1], "major_ticks": 10})", "");
        row("not an object", "Analog", "[1]", "\"visual_settings\" is not an object");
        row("angle out of range", "Analog", R"({"angle_start": -361})", "\"angle_start\" is out of its range");
        // The check is stricter than reading. A style read from its settings would have this count
        // cut to a whole number, but from outside it is refused and left uncorrected.
        row("part-number tick count", "Analog", R"({"minor_ticks_count": 2.5})", "\"minor_ticks_count\" is out of its range");
        row("colour above one", "Analog", R"({"needle_color": [1.2, 0, 0, 1]})", "\"needle_color\" is out of its range");
        row("multiplier of zero", "Analog", R"({"channel_value_multiplier": 0})", "\"channel_value_multiplier\" is out of its range");
        row("picture as a number", "Analog", R"({"needle_encoded_image": 5})", "\"needle_encoded_image\" has a value of the wrong form");
        row("unknown alert element", "Digital", R"({"channel_alert_element": "needle"})", "\"channel_alert_element\" is not one of its choices");
        row("layout not offered", "Digital", R"({"gauge_grouping_layout": [2, 3]})", "\"gauge_grouping_layout\" is not one of its choices");
        row("flag as text", "Digital", R"({"show_outline": "yes"})", "\"show_outline\" has a value of the wrong form");
        row("orientation as a number", "Bargraph", R"({"orientation": 1})", "\"orientation\" has a value of the wrong form");
        row("sweep of four", "Bargraph", R"({"sweep_line_properties": [[1, 1, 1], [1, 1, 1], true, 0.5]})",
            "\"sweep_line_properties\" has a value of the wrong form");
        // The font-file row keeps only the built-in font: anything else names a file the gauge
        // would look up (in the application's folder, or anywhere for an absolute path).
        row("font family", "Bargraph", R"({"label_markers_font_name": "DejaVu Sans"})", "\"label_markers_font_name\" names a font file");
        row("a font collection", "Bargraph", R"({"label_markers_font_name": "x.ttc"})", "\"label_markers_font_name\" names a font file");
        row("a bare file name", "Bargraph", R"({"label_markers_font_name": "resource"})", "\"label_markers_font_name\" names a font file");
        // The built-in font is recognised by its exact text. The doubled slash would usually lead
        // to the same file, yet the name is refused because it is not spelt as in the row below.
        row("the built-in font spelt otherwise", "Bargraph", R"({"label_markers_font_name": "resource//fonts/QVN_regular.ttf"})",
            "\"label_markers_font_name\" names a font file");
        row("the built-in font", "Bargraph", R"({"label_markers_font_name": "resource/fonts/QVN_regular.ttf"})", "");
        row("a font file", "Bargraph", R"({"label_markers_font_name": "/home/me/fonts/x.ttf"})", "\"label_markers_font_name\" names a font file");
        row("a font beside", "Bargraph", R"({"label_markers_font_name": "x.OTF"})", "\"label_markers_font_name\" names a font file");
        // Within the raw string the doubled backslashes are JSON escapes, so the name under test
        // is C:\Fonts\x.
        row("a Windows font", "Bargraph", R"({"label_markers_font_name": "C:\\Fonts\\x"})", "\"label_markers_font_name\" names a font file");
        // Or a font carried inline, as the editor imports it: whole padded base64 only.
        row("an inline font", "Bargraph", R"({"label_markers_font_name": "data:font/ttf;base64,AAEAAAAKAIAAAwAgT1MvMg=="})", "");
        // Base64 comes in groups of four characters. The accepted text above has 24, which is six
        // groups; without its last "=" this one has 23 and is refused.
        row("an inline font cut short", "Bargraph", R"({"label_markers_font_name": "data:font/ttf;base64,AAEAAAAKAIAAAwAgT1MvMg="})",
            "\"label_markers_font_name\" names a font file");
        // A dot is not a base64 character, so a path cannot pass as inline data by having the
        // right prefix.
        row("an inline font of other text", "Bargraph", R"({"label_markers_font_name": "data:font/ttf;base64,../../x.ttf"})",
            "\"label_markers_font_name\" names a font file");
        // Nothing after the comma would still be a whole number of groups, namely none, so the
        // empty case needs its own refusal.
        row("an inline font without data", "Bargraph", R"({"label_markers_font_name": "data:font/ttf;base64,"})",
            "\"label_markers_font_name\" names a font file");
    }
    void fault_of_a_style() {
        QFETCH(QString, type);
        QFETCH(QByteArray, style);
        QFETCH(QString, fault);
        // The pointer from style_rows is followed directly, so the table may only name types that
        // have rows. The style goes through parse_json, not rows_json, so NaN and Infinity cannot
        // be written in these rows.
        const QString found = QString::fromStdString(style_fault(*style_rows(type.toStdString()), parse_json(style.toStdString())));
        // Every string contains the empty one, so contains() would accept any message in a row
        // that expects no fault. Those rows need the exact comparison.
        if (fault.isEmpty()) QCOMPARE(found, QString());
        else QVERIFY2(found.contains(fault), qPrintable(found));
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so moc's output for it
// has to be included here, after the class.
VELMOR_TEST_MAIN(TestStyleRows)
#include "tst_style_rows.moc"
