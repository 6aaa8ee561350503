// The digital read-out: "Text Values" rules against the formatted value, value colours for one
// and several laps and under alerts, the name and unit texts at the edges, the tiles as laps come
// and go (live lap included), the legacy style, and the style dictionary read with its checks.
#include "core/channels.h"
#include "gauges/digital/digital_gauge.h"
#include "gauges/digital/digital_style.h"
#include "gauges/framework/dashboard_state.h"

#include "gauge_test_kit.h"
#include "support/channel_maker.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include <QBuffer>
#include <QTextDocument>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LogCapture;

namespace {

// Builds one lap of the "Oil" channel with one entry in values per sample. The precision belongs
// to the channel, not to the style, and decides how many decimals the value text has: 1.0 reads
// "1.0" by default.
ChannelDataPtr digital_channel(const SourceRef& lap, std::vector<double> values, int precision = 1) {
    return velmor::testing::test_channel("Oil", lap, std::move(values),
                                         {.units = "bar", .max = 10, .precision = precision, .car = "Car"});
}

// The gauge with its polish at hand, so the tiles' drawn fields can be read without a window.
class DigitalProbe : public DigitalGauge {
public:
    using DigitalGauge::updatePolish;
    // An index can mean another lap after a removal, since later tiles move up, so ask for the
    // tile again after laps come or go. A wrong index throws through at().
    DigitalTile& tile(size_t i) { return *tile_list().at(i); }
};

// A null argument leaves its section out, which differs from an empty one. Without visual_settings
// the gauge goes into legacy mode, while an empty rules array still writes the "Text Values"
// section.
Json digital_config(const Json& visual_settings, const Json& rules = Json()) {
    Json c{{"Gauge Type", {{"gauge", "Digital"}}}, {"Channel", {{"channel", "Oil"}}}};
    if (!visual_settings.is_null()) c["Settings"] = {{"visual_settings", visual_settings}};
    if (!rules.is_null()) c["Text Values"] = {{"comparison_rules", rules}};
    return c;
}

}  // namespace

// The tests follow the gauge's own order: configuration, then context where needed, laps, a cursor
// move, and a polish pass before the tile's drawn fields are read. value_text_of and
// value_color_of give their answer without that pass.
class TestDigitalGauge : public QObject {
    Q_OBJECT
private slots:
    // Rules are matched against the text as shown, not the number. The sample is 3.2 in each row,
    // so precision 0 makes it "3" and precision 1 leaves "3.2".
    void text_rules_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<Json>("rules");
        QTest::addColumn<QString>("shown");
        // The outer braces make a list that holds a single rule object.
        const Json three{{{"key", "3"}, {"value", "LOW"}}};
        QTest::newRow("precision 0: 3.2 reads 3 and matches") << 0 << three << "LOW";
        QTest::newRow("precision 1: 3.2 does not match") << 1 << three << "3.2";
        QTest::newRow("a key of 3.0 never matches at precision 0") << 0 << Json{{{"key", "3.0"}, {"value", "LOW"}}} << "3";
        // Both rules match "3", so the row tells whether the first or the last one is used.
        QTest::newRow("a later rule with the same key wins")
            << 0 << Json{{{"key", "3"}, {"value", "A"}}, {{"key", "3"}, {"value", "B"}}} << "B";
        QTest::newRow("an empty tab leaves no rules") << 0 << Json::array() << "3";
        // Three broken entries in one list: a key that is a number, a bare string instead of an
        // object, and a rule without a value. Each must be passed over, leaving the plain "3".
        QTest::newRow("rules of the wrong form are skipped")
            << 0 << Json{{{"key", 3}, {"value", "A"}}, "x", {{"key", "3"}}} << "3";
    }
    void text_rules() {
        QFETCH(int, precision);
        QFETCH(Json, rules);
        QFETCH(QString, shown);
        DigitalProbe g;
        g.set_gauge_config(make_gauge_config(digital_config(DigitalStyle{}.to_stored_json(), rules)));
        const auto d = digital_channel(SourceRef(1, 1), {3.2}, precision);
        g.add_results({"Oil"}, {{"Oil", d}});
        // The cursor has to stand on a sample before the tile has a value to format.
        g.update_data_index(d->source, 0);
        QCOMPARE(QString::fromStdString(g.value_text_of(g.tile(0))), shown);
    }

    // Even without a configuration or laps the gauge keeps one tile, and the polish pass writes
    // the placeholder text into it.
    void no_laps_show_the_no_data_text() {
        DigitalProbe g;
        g.updatePolish();
        QCOMPARE(g.tile_list().size(), size_t(1));
        QCOMPARE(g.tile(0).value_text, QStringLiteral("No data"));
    }

    void value_colours() {
        // The context takes bare pointers to these two. Declared before the gauge, they are
        // destroyed after it.
        DashboardState state;
        DashboardColorSequence colors;
        DigitalProbe g;
        g.set_gauge_config(make_gauge_config(digital_config(DigitalStyle{}.to_stored_json())));
        g.set_context({.dashboard_state = &state, .color_sequence = &colors});
        const auto a = digital_channel(SourceRef(1, 1), {1.0}), b = digital_channel(SourceRef(2, 1), {2.0});
        g.add_results({"Oil"}, {{"Oil", a}});
        QCOMPARE(g.value_color_of(g.tile(0)), (Rgba{0, 0, 0, 1}));  // one lap: the value colour
        g.add_results({"Oil"}, {{"Oil", b}});
        QCOMPARE(g.tile_list().size(), size_t(2));
        // Asking the allocator again for a lap that already has a colour must give the same one,
        // so the expected value can be fetched here.
        QCOMPARE(g.value_color_of(g.tile(0)), colors.get_color(a->source));
        QCOMPARE(g.value_color_of(g.tile(1)), colors.get_color(b->source));
        QVERIFY(g.value_color_of(g.tile(0)) != g.value_color_of(g.tile(1)));
        // Removing one of two: the remaining tile takes the value colour again.
        g.remove_channel("Oil", a->source);
        QCOMPARE(g.tile_list().size(), size_t(1));
        // The tile of lap b was at index 1 and has moved to 0.
        QCOMPARE(g.tile(0).channel_values, b);
        QCOMPARE(g.value_color_of(g.tile(0)), (Rgba{0, 0, 0, 1}));
        // Removing the only lap empties the tile.
        g.remove_channel("Oil", b->source);
        // The last tile is not removed with its lap: it stays and goes back to the placeholder.
        QCOMPARE(g.tile_list().size(), size_t(1));
        QCOMPARE(QString::fromStdString(g.value_text_of(g.tile(0))), QStringLiteral("No data"));
    }

    // The alert is to colour exactly the element named by the style, so each row expects at most
    // one of the three flags to be true.
    void alert_element_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("show_outline");
        QTest::addColumn<bool>("value_red");
        QTest::addColumn<bool>("background_red");
        QTest::addColumn<bool>("outline_red");
        QTest::newRow("background") << "background" << true << false << true << false;
        QTest::newRow("value") << "channel_value" << true << true << false << false;
        QTest::newRow("outline") << "outline" << true << false << false << true;
        // The alert colour sits on the outline, which is not drawn: nothing shows it.
        QTest::newRow("outline hidden") << "outline" << false << false << false << false;
    }
    void alert_element() {
        QFETCH(QString, element);
        QFETCH(bool, show_outline);
        QFETCH(bool, value_red);
        QFETCH(bool, background_red);
        QFETCH(bool, outline_red);
        DashboardState state;
        DigitalStyle style;
        style.channel_alert_element = element.toStdString();
        style.show_outline = show_outline;
        DigitalProbe g;
        g.set_gauge_config(make_gauge_config(digital_config(style.to_stored_json())));
        g.set_context({.dashboard_state = &state});
        const auto d = digital_channel(SourceRef(1, 1), {1.0});
        g.add_results({"Oil"}, {{"Oil", d}});
        // The alert arrives after the lap was added, so a cursor move and a polish pass come
        // before the drawn colours are read.
        state.set_channel_color("Oil", std::make_shared<ColorAlertAction>(Rgba{1, 0, 0, 1}));
        g.update_data_index(d->source, 0);
        g.updatePolish();
        const QColor red = QColor::fromRgbF(1, 0, 0, 1);
        const DigitalTile& t = g.tile(0);
        QCOMPARE(t.value_color == red, value_red);
        QCOMPARE(t.background_color == red, background_red);
        // The outline counts as red only when it is also drawn, since a hidden one may still carry
        // the alert colour.
        QCOMPARE(t.show_outline && t.outline_color == red, outline_red);
    }

    // Name and unit share an edge as "name / unit" in that order. When only one of them is there,
    // the separator must go too, as in "bar" alone.
    void edge_texts_data() {
        QTest::addColumn<QString>("name_pos");
        QTest::addColumn<QString>("unit_pos");
        QTest::addColumn<bool>("show_name");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        QTest::newRow("both at the bottom: name / unit") << "bottom" << "bottom" << true << "" << "Oil / bar";
        QTest::newRow("the name hidden: the unit alone") << "bottom" << "bottom" << false << "" << "bar";
        QTest::newRow("the unit on top, the name below") << "bottom" << "top" << true << "bar" << "Oil";
        QTest::newRow("both on top") << "top" << "top" << true << "Oil / bar" << "";
    }
    void edge_texts() {
        QFETCH(QString, name_pos);
        QFETCH(QString, unit_pos);
        QFETCH(bool, show_name);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        DigitalStyle style;
        style.channel_name_position = name_pos.toStdString();
        style.channel_unit_position = unit_pos.toStdString();
        style.show_channel_name = show_name;
        DigitalProbe g;
        g.set_gauge_config(make_gauge_config(digital_config(style.to_stored_json())));
        // No cursor move is needed here: the edge texts come from the channel's name and units,
        // not from a sample.
        g.add_results({"Oil"}, {{"Oil", digital_channel(SourceRef(1, 1), {1.0})}});
        // The markup's plain text: what the edge reads.
        const auto plain = [&](const std::string& edge) {
            // The edge text is HTML. Reading it through a document drops the tags, so the
            // comparison does not depend on font sizes or other styling.
            QTextDocument doc;
            doc.setHtml(QString::fromStdString(g.edge_text(edge, 100)));
            return doc.toPlainText();
        };
        QCOMPARE(plain("top"), top);
        QCOMPARE(plain("bottom"), bottom);
    }

    // A configuration without visual settings must give the old fixed look. The pixel sizes follow
    // from the gauge being 200 high with a single tile filling it: 200 / 2 = 100 for the value and
    // 200 / 4 = 50 for the name.
    void legacy_style() {
        DigitalProbe g;
        // The size is set before the polish pass because the font sizes are worked out from it.
        g.setSize({200, 200});
        g.set_gauge_config(make_gauge_config(digital_config(Json())));
        QVERIFY(g.legacy_mode());
        auto d = digital_channel(SourceRef(1, 1), {4.25});
        g.add_results({"Oil"}, {{"Oil", d}});
        g.update_data_index(d->source, 0);
        g.updatePolish();
        const DigitalTile& t = g.tile(0);
        QCOMPARE(t.background_color, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 1));
        QCOMPARE(t.value_color, QColor(Qt::white));  // the contrast of the dark tile
        QCOMPARE(t.value_px, 100.0);                  // half the tile
        QVERIFY(t.show_outline);
        QVERIFY(t.bottom_text.contains("font-size:50px"));  // the name at a quarter of the height
        // The name must stand alone between two tags, so a unit joined to it would fail this
        // check.
        QVERIFY(t.bottom_text.contains(">Oil<"));
        QVERIFY(t.top_text.isEmpty());                      // no unit
        QCOMPARE(g.style().gauge_grouping_layout, (GridLayout{1, 4}));
    }

    void cursor_and_limits() {
        DigitalProbe g;
        g.set_gauge_config(make_gauge_config(digital_config(DigitalStyle{}.to_stored_json())));
        auto d = digital_channel(SourceRef(1, 1), {1.0, 2.0});
        g.add_results({"Oil"}, {{"Oil", d}});
        // Index 1 is the second sample, so the tile takes 2.0. The two ignored calls below must
        // leave that value standing.
        g.update_data_index(d->source, 1);
        QCOMPARE(g.tile(0).current_channel_value, 2.0);
        g.update_data_index(d->source, 5);  // past the end: ignored
        g.update_data_index(SourceRef(9, 9), 0);  // a lap without a tile: ignored
        QCOMPARE(g.tile(0).current_channel_value, 2.0);
        // A recorded lap without samples is skipped; the live lap is taken empty.
        g.add_results({"Oil"}, {{"Oil", digital_channel(SourceRef(2, 1), {})}});
        QCOMPARE(g.tile_list().size(), size_t(1));
        // Two separate channel objects with the same live source: the second must not open another
        // tile, so the count goes from 1 to 2 and stays there.
        g.add_results({"Oil"}, {{"Oil", digital_channel(SourceRef::live(1), {})}});
        g.add_results({"Oil"}, {{"Oil", digital_channel(SourceRef::live(1), {})}});
        QCOMPARE(g.tile_list().size(), size_t(2));
        // A fifth lap: logged at critical level and reported; no tile.
        std::string reported;
        // The reporter is a shared function that captures a local string by reference. It is set
        // back to null after the loop, before that string goes out of scope.
        gauge_issue_reporter() = [&](const std::string& t) { reported = t; };
        LogCapture log;
        // Two tiles exist already. Laps 3 and 4 fill the gauge up to four, and lap 5 is the one
        // refused.
        for (int k = 3; k <= 5; ++k) g.add_results({"Oil"}, {{"Oil", digital_channel(SourceRef(k, 1), {1.0})}});
        gauge_issue_reporter() = nullptr;
        QCOMPARE(g.tile_list().size(), size_t(4));
        QVERIFY(QString::fromStdString(reported).startsWith("DigitalGauge: DigitalGaugeElement issue, dict: "));
        // Exactly one message, so the laps that did fit were added without a complaint.
        QCOMPARE(LogCapture::matching("DigitalGauge: DigitalGaugeElement issue").size(), 1);
    }

    // Cursor moves between frames: each frame shows every lap's newest value, whichever laps moved.
    void cursor_moves_between_frames() {
        DigitalProbe g;
        g.set_gauge_config(make_gauge_config(digital_config(DigitalStyle{}.to_stored_json())));
        const auto a = digital_channel(SourceRef(1, 1), {1.0, 2.0, 3.0}), b = digital_channel(SourceRef(2, 1), {5.0, 6.0, 7.0});
        g.add_results({"Oil"}, {{"Oil", a}});
        g.add_results({"Oil"}, {{"Oil", b}});
        g.update_data_index(a->source, 0);
        g.update_data_index(b->source, 0);
        // The first frame sets a known starting text on both tiles, which the partial updates
        // below are compared with.
        g.updatePolish();
        QCOMPARE(g.tile(0).value_text, QStringLiteral("1.0"));
        QCOMPARE(g.tile(1).value_text, QStringLiteral("5.0"));
        // Only lap b moves. Its tile must change while the tile of lap a keeps the text of the
        // previous frame.
        g.update_data_index(b->source, 1);
        g.updatePolish();
        QCOMPARE(g.tile(0).value_text, QStringLiteral("1.0"));
        QCOMPARE(g.tile(1).value_text, QStringLiteral("6.0"));
        // Both laps move before one frame, so a gauge that remembered only the last mover would
        // leave tile 0 at "1.0".
        g.update_data_index(a->source, 2);
        g.update_data_index(b->source, 2);
        g.updatePolish();
        QCOMPARE(g.tile(0).value_text, QStringLiteral("3.0"));
        QCOMPARE(g.tile(1).value_text, QStringLiteral("7.0"));
        // The tile's feed must carry the same text as the field, not an earlier one.
        QCOMPARE(g.tile(0).value_feed()->text(), QStringLiteral("3.0"));
        // A lap leaving between a move and the frame: the remaining tile shows its own value.
        g.update_data_index(b->source, 0);
        // Lap b has a pending move from 7.0 to 5.0 while its tile shifts from index 1 to 0. An
        // update remembered by the old index would miss it, or leave "3.0" or "7.0" on show.
        g.remove_channel("Oil", a->source);
        g.updatePolish();
        QCOMPARE(g.tile_list().size(), size_t(1));
        QCOMPARE(g.tile(0).value_text, QStringLiteral("5.0"));
    }

    // A background picture becomes the tile's: a large one shrunk into the gauge, a gradient
    // texture of a few pixels spread smoothly over it (drawn from the texture itself, the look
    // would crop less than a pixel of it and show nothing).
    void background_picture_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("drawn");
        // The gauge is 300 x 120. A small picture is enlarged in proportion until it covers both
        // sides: the width needs a factor of 150, so the height becomes 300 and overhangs.
        QTest::newRow("a 2 x 2 gradient") << QSize(2, 2) << QSize(300, 300);
        // Here the height decides: 300 / 30 = 10 but 120 / 10 = 12, and the larger factor gives
        // 360 x 120.
        QTest::newRow("a wide small picture") << QSize(30, 10) << QSize(360, 120);
        // A large picture is made to fit inside instead, so the smaller factor counts: 120 / 1000
        // = 0.12 gives 120 x 120.
        QTest::newRow("a large picture") << QSize(1000, 1000) << QSize(120, 120);
        QTest::newRow("one the gauge's size") << QSize(300, 120) << QSize(300, 120);
    }
    void background_picture() {
        QFETCH(QSize, picture);
        QFETCH(QSize, drawn);
        QImage image(picture, QImage::Format_RGBA8888);
        // The left half is red and the right half blue, so a wrong crop or a mirrored picture
        // shows up in the edge pixels.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, x < image.width() / 2 ? Qt::red : Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer has to be open for writing before the image can be saved into it. The bytes
        // end up in png.
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        DigitalStyle style;
        style.background_color = {1, 1, 1, 1};
        // The field itself holds base64 text. Storing the style encodes it once more, and reading
        // the stored form undoes that outer layer.
        style.background_encoded_image = png.toBase64().toStdString();
        DigitalProbe g;
        g.setSize({300, 120});
        g.set_gauge_config(make_gauge_config(digital_config(style.to_stored_json())));
        g.updatePolish();
        const QString url = g.tile(0).background_image;
        QVERIFY(url.startsWith("data:image/png;base64,"));
        // What follows the comma in the data URL is the base64 of the picture the tile really
        // gets, so decoding it gives the size after scaling.
        const QImage shown = QImage::fromData(QByteArray::fromBase64(url.mid(url.indexOf(',') + 1).toLatin1()));
        QCOMPARE(shown.size(), drawn);
        // Red on the left, blue on the right, blended between when spread.
        const QColor left = shown.pixelColor(0, shown.height() / 2), right = shown.pixelColor(shown.width() - 1, shown.height() / 2);
        // The limits leave room for blending near the edges: a spread gradient need not reach pure
        // red or blue in its outermost pixels.
        QVERIFY(left.red() > 200 && left.blue() < 60);
        QVERIFY(right.blue() > 200 && right.red() < 60);
    }

    void style_dictionary() {
        // A key added to or taken from the style changes this count, a reminder to cover it in the
        // reading and writing checks too.
        QCOMPARE(DigitalStyle::keys().size(), size_t(15));
        DigitalStyle s;
        s.background_encoded_image = "PNGDATA";
        // A layout the check accepts, and not the fallback of 2 x 2, so the round trip below shows
        // that it really survives.
        s.gauge_grouping_layout = {4, 1};
        const Json stored = s.to_stored_json();
        QCOMPARE(stored.at("background_encoded_image").get<std::string>(), style_base64_of("PNGDATA"));
        QCOMPARE(DigitalStyle::from_stored_json(stored), s);
        LogCapture log;
        // Three kinds of bad value in one dictionary: a grid that is not offered, an unknown
        // element name and text where a number belongs. Each falls back to its default without
        // spoiling the others.
        const DigitalStyle odd = DigitalStyle::from_json(
            {{"gauge_grouping_layout", {3, 3}}, {"channel_alert_element", "needle"}, {"corner_radius_pct", "big"}});
        QCOMPARE(odd.gauge_grouping_layout, (GridLayout{2, 2}));
        QCOMPARE(odd.channel_alert_element, std::string("background"));
        QCOMPARE(odd.corner_radius_pct, 0.25);
        // The log is captured from before the read, so this also shows that the wrong type is
        // reported once and not repeated.
        QCOMPARE(LogCapture::matching("DigitalGauge: style key corner_radius_pct").size(), 1);
    }
};

// The test class is declared in a source file, so its moc output has to be included here, after
// the class is complete.
VELMOR_TEST_MAIN(TestDigitalGauge)
#include "tst_digital_gauge.moc"
