// The linear bar: ticks and labels along the bar, where the active sweep runs for scales that
// cross zero and for the reversed directions, an empty scale, the legacy bar in the channel's
// colour, lap colours for several tiles, the tile left when the last lap goes, and the style
// dictionary's round trip.
#include "core/channels.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/linear/linear_gauge.h"
#include "gauges/linear/linear_layout.h"
#include "gauges/linear/linear_style.h"

#include "core/fonts_manager.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "gauge_test_kit.h"
#include "support/channel_maker.h"
#include "support/log_capture.h"
#include "support/testkit.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::gauges;

namespace {

// The channel name is fixed to "Throttle", so the results a test hands to add_results and the
// names it removes must use the same key. The min and max set the scale independently of the
// samples, which lets one sample such as 50 in 0-100 stand at the middle.
ChannelDataPtr linear_channel(const SourceRef& lap, std::vector<double> values, double min, double max) {
    return velmor::testing::test_channel("Throttle", lap, std::move(values),
                                         {.units = "%", .min = min, .max = max, .car = "Car"});
}

// Makes updatePolish callable, so a test can run the layout pass itself at a chosen moment instead
// of waiting for a window to render a frame. Tiles are fetched with at(), so a missing tile throws
// rather than reading past the list.
class LinearProbe : public LinearGauge {
public:
    using LinearGauge::updatePolish;
    LinearTile& tile(size_t i) { return *tile_list().at(i); }
};

QStringList linear_label_texts(const LinearTicks& t) {
    QStringList out;
    for (const auto& l : t.labels) out << QString::fromStdString(l.text);
    return out;
}

}  // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The column names and types declared there must match the QFETCH lines exactly, or the row
// aborts.
class TestLinearGauge : public QObject {
    Q_OBJECT
private slots:
    // A style's font file is looked up in the application's folder, never the working folder,
    // and an absolute path must be a plain font-sized file.
    void font_files_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("the shipped default") << QString::fromLatin1(LINEAR_DEFAULT_FONT) << true;
        // The test puts a real font at this relative path under its working folder, so the row
        // fails as soon as the lookup resolves against the working folder.
        QTest::newRow("only in the working folder") << "resource/fonts/own.ttf" << false;
        // The working folder is "sub", and a real own.ttf lies one level above it, so this path
        // does lead to a font from there and must still be refused.
        QTest::newRow("climbing out of the base folder") << "../own.ttf" << false;
        QTest::newRow("a device") << "/dev/zero" << false;
        QTest::newRow("a folder") << "/tmp" << false;
        QTest::newRow("empty") << "" << false;
    }
    void font_files() {
        QFETCH(QString, path);
        QFETCH(bool, found);
        // Has to come before base_dir() is read below, as the shipped font's path is built from
        // it.
        velmor::set_base_dir(velmor::testing::build_base_dir());
        // A working folder that holds a font of that name (and one above it).
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("sub/resource/fonts"));
        const QString shipped = QDir(velmor::base_dir()).filePath(LINEAR_DEFAULT_FONT);
        QVERIFY(QFile::copy(shipped, work.filePath("sub/resource/fonts/own.ttf")));
        QVERIFY(QFile::copy(shipped, work.filePath("own.ttf")));
        // The working folder belongs to the whole process. It is changed only around the lookup
        // and put back before the first comparison, because a failing QCOMPARE returns from the
        // slot at once and would leave later tests in the temporary folder.
        const QString before = QDir::currentPath();
        QDir::setCurrent(work.filePath("sub"));
        const QString file = linear_font_file(path);
        QDir::setCurrent(before);
        QCOMPARE(!file.isEmpty(), found);
        // The result may carry the base folder either as it was set or with symbolic links
        // resolved, so both prefixes are accepted.
        if (found) QVERIFY(file.startsWith(QDir(velmor::base_dir()).canonicalPath()) || file.startsWith(velmor::base_dir()));
        // The shipped font by its absolute path is a font the user chose.
        QCOMPARE(QFileInfo(linear_font_file(shipped)).canonicalFilePath(), QFileInfo(shipped).canonicalFilePath());
    }

    // A font the style carries inline is stored once in the data folder's fonts under its digest
    // and drawn with; one that holds no font falls back to Roboto with a log line.
    void inline_font_is_stored_and_used_data() {
        QTest::addColumn<bool>("a_font");
        QTest::addColumn<QString>("family");
        QTest::newRow("a font: stored and used") << true << "DejaVu Serif";
        QTest::newRow("bytes of no font: Roboto") << false << "Roboto";
    }
    void inline_font_is_stored_and_used() {
        QFETCH(bool, a_font);
        QFETCH(QString, family);
        // A font of another family than the application's (Debian's fonts-dejavu-core).
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        // Skips the row where the system lacks this font. The row without a font is skipped too,
        // though it only needs its own bytes.
        if (!font.open(QIODevice::ReadOnly)) QSKIP("no DejaVu Serif font here");
        const QByteArray bytes = a_font ? font.readAll() : QByteArray("no font in here, only words");
        velmor::testing::TempDir data;
        // The settings are declared before the gauge because the context holds a plain pointer to
        // them; locals are destroyed in reverse order, so the gauge goes first.
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        LinearProbe g;
        g.set_context({.settings = &settings});
        g.setSize({300, 100});
        LinearStyle style;
        // The inline font travels in the same style field that otherwise holds a font's path, with
        // the bytes as base64 text.
        style.label_markers_font_name = style_inline_font(bytes.toBase64().toStdString());
        // Capturing starts before the style is set, so the error line is caught whether it is
        // written by set_style or by the polish.
        velmor::testing::LogCapture log;
        g.set_style(style);
        g.updatePolish();
        QCOMPARE(g.font_family(), family);
        // The digest is taken over the raw font bytes, not their base64 text, and gives the stored
        // file its name. For the bytes that are no font the same name must not exist.
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QCOMPARE(QFile::exists(QDir(FontsManager(settings).fonts_dir()).filePath(md5 + ".ttf")), a_font);
        QCOMPARE(velmor::testing::LogCapture::matching("LinearGauge: Error setting stored font:").size(), a_font ? 0 : 1);
    }

    void sweep_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<double>("from");  // fractions of the bar
        QTest::addColumn<double>("to");
        QTest::newRow("0-100 at 40 fills 40% from the start") << 0.0 << 100.0 << 40.0 << "left-to-right" << 0.0 << 0.4;
        QTest::newRow("right-to-left fills 40% from the end") << 0.0 << 100.0 << 40.0 << "right-to-left" << 0.6 << 1.0;
        QTest::newRow("-50..50 at -25: the middle to the quarter") << -50.0 << 50.0 << -25.0 << "left-to-right" << 0.25 << 0.5;
        // Zero lies at (0 + 3) / 4 = 0.75 and the value at (-2 + 3) / 4 = 0.25. The sweep is given
        // with its lower end first, so the value is "from" here and zero is "to".
        QTest::newRow("-3..1 at -2: from zero towards the minimum") << -3.0 << 1.0 << -2.0 << "left-to-right" << 0.25 << 0.75;
        QTest::newRow("-3..1 at 0.5: from zero towards the maximum") << -3.0 << 1.0 << 0.5 << "left-to-right" << 0.75 << 0.875;
        // 250 would be 2.5 bar lengths and is held at 1. Bottom-to-top counts from the start like
        // left-to-right; of the vertical directions only top-to-bottom is mirrored.
        QTest::newRow("past the maximum stops at the end") << 0.0 << 100.0 << 250.0 << "bottom-to-top" << 0.0 << 1.0;
        // The plain sweep 0 to 0.25 turns into 1 - 0.25 = 0.75 to 1 - 0 = 1.
        QTest::newRow("top-to-bottom mirrors") << 0.0 << 100.0 << 25.0 << "top-to-bottom" << 0.75 << 1.0;
        // Zero lies below 10-20, so the sweep's anchor is held at fraction 0, and the value stands
        // at (15 - 10) / 10 = 0.5.
        QTest::newRow("a zero outside the scale starts at the bar's end") << 10.0 << 20.0 << 15.0 << "left-to-right" << 0.0 << 0.5;
    }
    void sweep() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, value);
        QFETCH(QString, direction);
        QFETCH(double, from);
        QFETCH(double, to);
        LinearStyle s;
        s.movement_direction = direction.toStdString();
        const LinearSweep sw = linear_sweep(s, {min, max, 0}, value, 400, 100);
        QVERIFY(sw.shown);
        // 400 is the bar's length, so 0.4 becomes 160. QCOMPARE on doubles is relative, which
        // means an expected 0 must be met exactly.
        QCOMPARE(sw.from, from * 400);
        QCOMPARE(sw.to, to * 400);
    }

    void empty_scale_draws_no_sweep() {
        LinearStyle s;
        // With min equal to max the fraction would divide by zero. The sweep is then not shown,
        // and the fraction is 0 even for a value beyond the scale.
        QVERIFY(!linear_sweep(s, {5, 5, 0}, 5, 400, 100).shown);
        QCOMPARE(linear_value_fraction(s, {5, 5, 0}, 7), 0.0);
    }

    void ticks_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("first_pos");  // fraction of the bar
        QTest::newRow("the empty gauge's scale") << -3.0 << 1.0 << 1.0 << "left-to-right"
                                                 << QStringList{"-3", "-2", "-1", "0", "1"} << 0.01;
        QTest::newRow("reversed: the first label at the end") << 0.0 << 100.0 << 25.0 << "right-to-left"
                                                              << QStringList{"0", "25", "50", "75", "100"} << 0.99;
        // 0-95 by 10: labels 0 to 90, and 90 sits where the needle points for 90.
        QTest::newRow("a scale off the interval") << 0.0 << 95.0 << 10.0 << "left-to-right"
                                                  << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90"}
                                                  << 0.01;
    }
    void ticks() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, interval);
        QFETCH(QString, direction);
        QFETCH(QStringList, labels);
        QFETCH(double, first_pos);
        LinearStyle s;
        s.major_ticks_value_interval = interval;
        s.movement_direction = direction.toStdString();
        const double w = 1000;
        const LinearTicks t = linear_ticks(s, {min, max, 0}, w);
        QCOMPARE(linear_label_texts(t), labels);
        QCOMPARE(t.majors.size(), size_t(labels.size()));
        QCOMPARE(t.labels.front().pos, first_pos * w);  // t = W * 0.05 / 5
        // Every labelled tick sits where the needle stands for its value.
        const double t0 = t.major_thickness;
        // The ticks are inset by one major thickness at both ends: 1000 * 0.05 / 5 = 10, leaving
        // 980 for the scale. On 0-95 the label 90 belongs at 10 + 980 * 90 / 95, about 938.4;
        // spreading the ten labels evenly would put it at 990.
        for (const LinearLabel& l : t.labels) {
            const double v = linear_value_fraction(s, {min, max, 0}, l.value);
            QVERIFY2(std::abs(l.pos - (t0 + (w - 2 * t0) * v)) < 1e-9, l.text.c_str());
        }
        // Minor ticks: four per gap, between their majors.
        QCOMPARE(t.minors.size(), size_t(4 * (labels.size() - 1)));
        // The extremes are searched for because a reversed scale has its first label at the far
        // end. On 0-95 by 10 this also shows that no minor tick follows 90.
        const auto [lo, hi] = std::minmax_element(t.majors.begin(), t.majors.end());
        for (double m : t.minors) QVERIFY(m > *lo && m < *hi);
    }

    void empty_gauge() {
        LinearProbe g;
        g.setSize({400, 100});
        g.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", LinearStyle{}.to_stored_json()}}}}));
        g.updatePolish();
        QCOMPARE(g.tile_list().size(), size_t(1));
        const LinearTile& t = g.tile(0);
        // The scale without data runs from -3 to 1 in steps of 1, which gives five major ticks.
        QCOMPARE(g.major_ticks_count(), 5);
        QCOMPARE(t.labels.size(), 5);
        QCOMPARE(t.value_text, QStringLiteral("No data"));
        QCOMPARE(t.value_offset, QPointF(1, 1));  // top right
        QCOMPARE(t.active_from, t.active_to);       // the sweep is empty
        QVERIFY(!t.needle_image.isEmpty());
    }

    void legacy_bar() {
        LinearProbe g;
        g.setSize({400, 100});
        // No visual_settings are stored here, unlike in the other tests, and that puts the gauge
        // in legacy mode. With autoselect_color off the bar takes base_color, given as red, green,
        // blue and alpha from 0 to 1.
        g.set_gauge_config(make_gauge_config({{"Channel", {{"overrides", {{"Throttle", {{"base_color", {0, 0, 1, 1}}, {"autoselect_color", false}}}}}}}}));
        QVERIFY(g.legacy_mode());
        const auto d = linear_channel(SourceRef(1, 1), {50.0}, 0, 100);
        g.add_results({"Throttle"}, {{"Throttle", d}});
        g.update_data_index(d->source, 0);
        g.updatePolish();
        const LinearTile& t = g.tile(0);
        QCOMPARE(t.active_color, QColor::fromRgbF(0, 0, 1, 1));
        QCOMPARE(t.sweep_thickness, 100.0);  // as thick as the tile
        QCOMPARE(t.sweep_y, 0.0);
        QCOMPARE(t.active_from, 0.0);
        // 50 on 0-100 is half of the tile's 400 pixels.
        QCOMPARE(t.active_to, 200.0);
        QCOMPARE(t.background_color.alphaF(), 0.0);
        QCOMPARE(t.value_offset, QPointF(0, 0.5));  // left middle
        QVERIFY(t.name_text.isEmpty());
        QVERIFY(t.needle_image.isEmpty());
        QVERIFY(t.majors.isEmpty() && t.labels.isEmpty());
    }

    void laps_and_tiles() {
        // Declared before the gauge so that it outlives the gauge's pointer to it.
        DashboardColorSequence colors;
        LinearProbe g;
        g.setSize({400, 200});
        g.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", LinearStyle{}.to_stored_json()}}}}));
        g.set_context({.color_sequence = &colors});
        const auto a = linear_channel(SourceRef(1, 1), {10.0}, 0, 100), b = linear_channel(SourceRef(2, 1), {90.0}, 0, 100);
        g.add_results({"Throttle"}, {{"Throttle", a}});
        g.add_results({"Throttle"}, {{"Throttle", b}});
        g.update_data_index(a->source, 0);
        g.update_data_index(b->source, 0);
        g.updatePolish();
        QCOMPARE(g.tile_list().size(), size_t(2));
        for (size_t i = 0; i < 2; ++i) {
            const LinearTile& t = g.tile(i);
            const auto& lap = i == 0 ? a : b;
            // The expected colour is asked of the same sequence by the lap's source, so the test
            // depends on no particular palette.
            const Rgba c = colors.get_color(lap->source);
            QCOMPARE(t.active_color, QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3])));
            // The position is measured against the tile's own width, so the check holds however
            // the two tiles share the gauge.
            QCOMPARE(t.needle_x, t.rect.width() * lap->values[0] / 100);
        }
        QVERIFY(g.tile(0).rect != g.tile(1).rect);
        // The last lap leaving leaves one fresh empty tile.
        g.remove_channel("Throttle", a->source);
        // Both laps go before a single polish, so the layout passes straight from two tiles to the
        // empty one.
        g.remove_channel("Throttle", b->source);
        g.updatePolish();
        QCOMPARE(g.tile_list().size(), size_t(1));
        QVERIFY(!g.tile(0).channel_values);
        QCOMPARE(g.tile(0).value_text, QStringLiteral("No data"));
    }

    // Cursor moves between frames: each frame shows every lap's newest value, whichever laps moved.
    void cursor_moves_between_frames() {
        LinearProbe g;
        g.setSize({400, 200});
        g.set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", LinearStyle{}.to_stored_json()}}}}));
        const auto a = linear_channel(SourceRef(1, 1), {10.0, 20.0, 30.0}, 0, 100);
        const auto b = linear_channel(SourceRef(2, 1), {50.0, 60.0, 70.0}, 0, 100);
        g.add_results({"Throttle"}, {{"Throttle", a}});
        g.add_results({"Throttle"}, {{"Throttle", b}});
        g.update_data_index(a->source, 0);
        g.update_data_index(b->source, 0);
        g.updatePolish();
        // Compares the tile's fields with the items that draw them, so a value that changes
        // without reaching its item is noticed. The scale starts at zero, so the sweep's right
        // edge must meet the needle. A failing QCOMPARE leaves only this lambda: the failure is
        // recorded and the test runs on.
        const auto shows = [&](size_t i, double v) {
            const LinearTile& t = g.tile(i);
            QCOMPARE(t.value_text, QString::number(v, 'f', 0));
            QCOMPARE(t.needle_x, t.rect.width() * v / 100);
            QCOMPARE(t.needle_feed()->x(), t.needle_x);
            QCOMPARE(t.active_feed()->x() + t.active_feed()->width(), t.needle_x);
        };
        shows(0, 10);
        shows(1, 50);
        // Only the second lap moves, and the first must keep its 10 through the polish.
        g.update_data_index(b->source, 1);
        g.updatePolish();
        shows(0, 10);
        shows(1, 60);
        // Both laps move before one polish, and the first skips its middle sample, so it must go
        // from 10 straight to 30.
        g.update_data_index(a->source, 2);
        g.update_data_index(b->source, 2);
        g.updatePolish();
        shows(0, 30);
        shows(1, 70);
        // A needle turned off while the cursor moves stands at the value when turned on again.
        g.set_show_needle(false);
        g.updatePolish();
        g.update_data_index(a->source, 0);
        g.updatePolish();
        // The cursor went back to sample 0 while the needle was off, so the needle must come back
        // at 10 and not at the 30 it last showed.
        g.set_show_needle(true);
        g.updatePolish();
        shows(0, 10);
    }

    void needle_switch_and_dictionary() {
        // Pins the size of the stored dictionary, so a key added or removed has to be matched
        // here.
        QCOMPARE(LinearStyle::keys().size(), size_t(40));
        LinearGauge g;
        // The switch has no flag of its own in the style: an empty needle image means off, and
        // turning it on puts the default picture back.
        g.set_show_needle(false);
        QVERIFY(g.style().needle_encoded_image.empty());
        g.set_show_needle(true);
        QCOMPARE(g.style().needle_encoded_image, default_needle_base64());
        LinearStyle s;
        // Vertical differs from the fallback horizontal, so an orientation lost on the way through
        // the stored form would break the equality below.
        s.orientation = "vertical";
        s.movement_direction = "top-to-bottom";
        s.mask_encoded_image = "MASK";
        QCOMPARE(LinearStyle::from_stored_json(s.to_stored_json()), s);
        // An unknown word is replaced by horizontal instead of being kept or failing the load.
        QCOMPARE(LinearStyle::from_json({{"orientation", "diagonal"}}).orientation, std::string("horizontal"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp rather
// than in a header.
VELMOR_TEST_MAIN(TestLinearGauge)
#include "tst_linear_gauge.moc"
