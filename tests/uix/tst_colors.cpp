// Heat, three-step and simple gradients; the colour sequence's stable colours per key.
#include "support/colors.h"
#include "core/color.h"
#include "core/errors.h"
#include "core/sourceref.h"
#include "core/text.h"
#include "uix/color/color_gradient.h"
#include "uix/color/color_sequence.h"

#include "support/test_main.h"
#include <cmath>
#include <limits>

using namespace velmor;
using velmor::testing::near;
using velmor::testing::show;
using namespace velmor::uix;

namespace {

// The default palette's colour n, counted from 1 as a person would.
Rgba palette(size_t n) { return get_color_from_hex(DEFAULT_COLOR_SEQUENCE.at(n - 1)); }

// Fixes the second part of the key at 7, so laps made here differ only by their number.
SourceRef lap(long long n) { return SourceRef(n, 7); }

// The dashboard's form: live keys answered before the pools.
class LiveColorSequence : public ColorSequence {
public:
    using ColorSequence::get_color;
    // A key with "live" in its text gets its fixed colour before the base class is asked, so it
    // takes no place in the pools. The using declaration above keeps the text overload of
    // get_color visible, which this override would otherwise hide from callers of this class.
    Rgba get_color(const SourceRef& key) override {
        if (key.text().find("live") != std::string::npos) return get_color_from_hex("00C000");
        return ColorSequence::get_color(key);
    }
};

}  // namespace

// Gradients turn a number into a colour, so their tests compare results for chosen inputs, mostly
// at and around the limits. A colour sequence remembers which key holds which colour, so there the
// order of calls within a test decides the expected colour, and every such test builds a new
// sequence.
class TestColors : public QObject {
    Q_OBJECT
private slots:
    // ---- heat ----

    void heat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<Rgba>("expected");
        // The path has three equal parts with corners at 1/3 and 2/3. In the first, blue turns
        // into green; in the second, red rises beside full green, so 0.5 gives red 0.5; in the
        // third, green falls beside full red, so 5/6 gives green 0.5.
        QTest::newRow("0 blue") << 0.0 << Rgba{0, 0, 1, 1};
        QTest::newRow("1/6 blue-green") << 1.0 / 6 << Rgba{0, 0.5, 0.5, 1};
        QTest::newRow("1/3 green") << 1.0 / 3 << Rgba{0, 1, 0, 1};
        QTest::newRow("0.5 green-yellow") << 0.5 << Rgba{0.5, 1, 0, 1};
        QTest::newRow("2/3 yellow") << 2.0 / 3 << Rgba{1, 1, 0, 1};
        QTest::newRow("5/6 yellow-red") << 5.0 / 6 << Rgba{1, 0.5, 0, 1};
        QTest::newRow("1 red") << 1.0 << Rgba{1, 0, 0, 1};
        QTest::newRow("1.5 clamps to red") << 1.5 << Rgba{1, 0, 0, 1};
        QTest::newRow("-2 clamps to blue") << -2.0 << Rgba{0, 0, 1, 1};
        // Infinity counts as above the range and clamps like 1.5; only NaN is an error, tested
        // separately below.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << Rgba{1, 0, 0, 1};
    }
    void heat() {
        QFETCH(double, value);
        QFETCH(Rgba, expected);
        const Rgba got = HeatColorGradient().get_color_value(value);
        // Compared with a tolerance, because inputs such as 1.0 / 6 have no exact double.
        QVERIFY2(near(got, expected), show(got));
    }

    void heat_just_below_one() {
        // The largest double below 1 is still inside the range, so it must reach red without a
        // jump to the clamped value.
        const Rgba got = HeatColorGradient().get_color_value(std::nextafter(1.0, 0.0));
        QVERIFY2(near(got, {1, 0, 0, 1}), show(got));
    }

    void heat_whole_numbers_and_alpha() {
        const HeatColorGradient opaque;
        // At 0.5 the red channel is 0.5, and 0.5 * 255 = 127.5 is cut to 127. Alpha follows the
        // same rule further down, where 0.5 also becomes 127.
        QCOMPARE(opaque.get_color_value_rgb(0.5), (Rgb8{127, 255, 0}));
        QCOMPARE(opaque.get_color_value_rgba(0.5), (Rgba8{127, 255, 0, 255}));
        HeatColorGradient faded(0.5);
        QCOMPARE(faded.get_color_value(0.0)[3], 0.5);
        QCOMPARE(faded.get_color_value_rgba(2.0), (Rgba8{255, 0, 0, 127}));
        // Changed on an existing gradient: the next call has to use the new alpha rather than one
        // stored at construction.
        faded.alpha = 0.25;
        QCOMPARE(faded.get_color_value(0.7)[3], 0.25);
    }

    void heat_nan() {
        // NaN compares false with both ends of the range, so it would slip through a clamp made of
        // comparisons; it has to be refused with an error in both the fractional and the
        // whole-number form.
        QVERIFY_THROWS_EXCEPTION(ValueError, HeatColorGradient().get_color_value(std::nan("")));
        QVERIFY_THROWS_EXCEPTION(ValueError, HeatColorGradient().get_color_value_rgb(std::nan("")));
    }

    // ---- three steps ----

    void three_step_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("step");
        QTest::newRow("below range") << -1.0 << "low";
        QTest::newRow("0.3329") << 0.3329 << "low";
        // A limit belongs to the step above it: 0.333 is already mid and 0.666 already high.
        QTest::newRow("0.333 is mid") << 0.333 << "mid";
        QTest::newRow("0.6659") << 0.6659 << "mid";
        QTest::newRow("0.666 is high") << 0.666 << "high";
        QTest::newRow("above range") << 5.0 << "high";
    }
    void three_step() {
        QFETCH(double, value);
        QFETCH(QString, step);
        const ThreeStepColorGradient gradient;
        const Rgba expected = step == "low" ? Rgba{0.0, 0.9, 0.0, 1.0} : step == "mid" ? Rgba{0.9, 0.9, 0.0, 1.0}
                                                                                       : Rgba{0.9, 0.0, 0.0, 1.0};
        // An exact comparison works here because a step returns its colour as given, with no
        // mixing.
        QCOMPARE(gradient.get_color_value(value), expected);
    }

    void alert_level_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("step");
        QTest::newRow("0") << 0.0 << "low";
        QTest::newRow("1") << 1.0 << "low";
        // Alert levels put the limit on the other side from the value steps: 1 is still low and 2
        // still mid, and the next step starts just above.
        QTest::newRow("1.5") << 1.5 << "mid";
        QTest::newRow("2") << 2.0 << "mid";
        QTest::newRow("2.01") << 2.01 << "high";
        QTest::newRow("3") << 3.0 << "high";
    }
    void alert_level() {
        QFETCH(double, level);
        QFETCH(QString, step);
        ThreeStepColorGradient::Options options;
        // These colours differ from the defaults used in the previous test, so the result shows
        // that alert levels take their colours from the options.
        options.low_color = {0, 0, 1, 1};
        options.mid_color = {0, 1, 1, 1};
        options.high_color = {1, 0, 1, 1};
        const ThreeStepColorGradient gradient(options);
        const Rgba expected = step == "low" ? options.low_color : step == "mid" ? options.mid_color : options.high_color;
        QCOMPARE(gradient.get_color_for_alert_level(level), expected);
    }

    void three_step_thresholds_replaceable() {
        ThreeStepColorGradient::Options options;
        // Chosen so that the default limits would give other answers: by them 0.49 would be mid
        // and 0.89 high, while here they must be low and mid.
        options.step_mid = 0.5;
        options.step_high = 0.9;
        const ThreeStepColorGradient gradient(options);
        QCOMPARE(gradient.get_color_value(0.49), (Rgba{0.0, 0.9, 0.0, 1.0}));
        QCOMPARE(gradient.get_color_value(0.89), (Rgba{0.9, 0.9, 0.0, 1.0}));
        QCOMPARE(gradient.get_color_value(0.9), (Rgba{0.9, 0.0, 0.0, 1.0}));
    }

    // ---- simple ----

    void simple_gradient() {
        SimpleColorGradient gradient;  // black to white
        QVERIFY(near(gradient.get_color_value(0.0), {0, 0, 0, 1}));
        QVERIFY(near(gradient.get_color_value(0.25), {0.25, 0.25, 0.25, 1}));
        QVERIFY(near(gradient.get_color_value(-1.0), {0, 0, 0, 1}));
        QVERIFY(near(gradient.get_color_value(2.0), {1, 1, 1, 1}));
        QCOMPARE(gradient.get_color_value_rgb(0.5), (Rgb8{127, 127, 127}));

        // The arguments are maximum, minimum and alpha. Without a minimum, each channel becomes
        // one minus the maximum's: 1.0 gives 0.0, 0.5 stays 0.5 and 0.0 gives 1.0.
        gradient.set_colors({1.0, 0.5, 0.0}, std::nullopt, 0.5);
        QCOMPARE(gradient.min_color(), (Rgb{0.0, 0.5, 1.0}));  // the inverse of the maximum
        QVERIFY(near(gradient.get_color_value(1.0), {1.0, 0.5, 0.0, 0.5}));
        QVERIFY(near(gradient.get_color_value(0.0), {0.0, 0.5, 1.0, 0.5}));

        gradient.set_colors({0.0, 1.0, 0.0}, Rgb{0.0, 0.0, 0.0});
        QCOMPARE(gradient.alpha(), 0.5);  // kept when not given
        // Green is 127 because the value is halfway from black; alpha is 127 because the 0.5 set
        // earlier still holds.
        QCOMPARE(gradient.get_color_value_rgba(0.5), (Rgba8{0, 127, 0, 127}));
        QVERIFY_THROWS_EXCEPTION(ValueError, gradient.get_color_value(std::nan("")));
    }

    // ---- colour sequence ----

    void laps_take_palette_in_order_despite_channels() {
        ColorSequence sequence;
        QCOMPARE(sequence.get_color(lap(1)), palette(1));
        // Lap 1 already holds colour 1, yet a text key gets it too: laps and texts are counted in
        // separate pools that start from the same palette.
        QCOMPARE(sequence.get_color("Speed"), palette(1));
        QCOMPARE(sequence.get_color(std::string("RPM")), palette(2));
        QCOMPARE(sequence.get_color(lap(2)), palette(2));
        QCOMPARE(sequence.get_color("Position"), palette(3));
        QCOMPARE(sequence.get_color(lap(3)), palette(3));
        // The text form of a lap key is a different key in the other pool.
        QCOMPARE(sequence.get_color(lap(1).text()), palette(4));
        // The index counts from 0, while palette() counts from 1, so colour 1 has index 0.
        QCOMPARE(sequence.color_index(lap(1)), 0);
    }

    void colors_are_stable() {
        ColorSequence sequence;
        const Rgba first = sequence.get_color(lap(5));
        // Lap 6 takes colour 2. The repeated requests for lap 5 below take nothing new, which is
        // why the lap with 8 as its second part then gets colour 3.
        sequence.get_color(lap(6));
        QCOMPARE(sequence.get_color(lap(5)), first);
        // Equality of lap keys ignores the hints.
        QCOMPARE(sequence.get_color(SourceRef(5, 7, Json{{"track", 12}})), first);
        QCOMPARE(sequence.get_color(SourceRef("5", "7")), first);
        // Another session is another lap.
        QCOMPARE(sequence.get_color(SourceRef(5, 8)), palette(3));
        // Alpha is 1 whatever the palette holds.
        ColorSequence translucent({"FF000080"});
        QCOMPARE(translucent.get_color("x"), (Rgba{1, 0, 0, 1}));
    }

    void twelve_laps_release_and_reuse() {
        ColorSequence sequence;
        for (long long n = 1; n <= 10; ++n) QCOMPARE(sequence.get_color(lap(n)), palette(size_t(n)));
        // Ten laps hold the ten colours once each. With no unused colour left, the lowest of the
        // equally used ones is shared first.
        QCOMPARE(sequence.get_color(lap(11)), palette(1));
        QCOMPARE(sequence.get_color(lap(12)), palette(2));
        // Colour 2 drops to one holder, lap 12, while colour 1 keeps two. Colours 2 to 10 are now
        // equal with one each, so lap 13 gets the lowest of them, colour 2.
        sequence.release_color(lap(2));
        QCOMPARE(sequence.color_index(lap(2)), -1);
        QCOMPARE(sequence.get_color(lap(13)), palette(2));
        // Everyone else kept their colour.
        QCOMPARE(sequence.get_color(lap(12)), palette(2));
        QCOMPARE(sequence.get_color(lap(11)), palette(1));
        QCOMPARE(sequence.get_color(lap(10)), palette(10));
        // Now every colour is held by at least one key and 1 and 2 by two: the next is colour 3.
        QCOMPARE(sequence.get_color(lap(14)), palette(3));
    }

    void release_of_unheld_key_changes_nothing() {
        ColorSequence sequence;
        sequence.get_color(lap(1));
        sequence.release_color(lap(9));      // never held
        sequence.release_color("Speed");     // never held
        sequence.release_color(lap(1));
        // If this second release were counted, colour 1 would fall to -1 and still look unused
        // after lap 2 took it, and lap 3 would get it again instead of colour 2.
        sequence.release_color(lap(1));      // already released
        sequence.get_color(lap(2));
        // Counts are intact: lap 2 took colour 1; the next laps take 2 and 3.
        QCOMPARE(sequence.color_index(lap(2)), 0);
        QCOMPARE(sequence.get_color(lap(3)), palette(2));
        QCOMPARE(sequence.get_color(lap(4)), palette(3));
    }

    void releasing_one_pool_leaves_the_other() {
        ColorSequence sequence;
        sequence.get_color("Speed");
        sequence.get_color(lap(1));
        sequence.release_color("Speed");
        QCOMPARE(sequence.color_index(lap(1)), 0);
        // The text pool is empty again after the release, so RPM starts at colour 1, whereas lap 2
        // still finds colour 1 taken by lap 1.
        QCOMPARE(sequence.get_color("RPM"), palette(1));
        QCOMPARE(sequence.get_color(lap(2)), palette(2));
    }

    void subclass_answers_live_keys() {
        LiveColorSequence live;
        // Called through the base type, as code that knows only ColorSequence would, so the
        // override must be reached by virtual dispatch.
        ColorSequence& sequence = live;
        QCOMPARE(sequence.get_color(SourceRef::live(7)), get_color_from_hex("00C000"));
        QCOMPARE(sequence.color_index(SourceRef::live(7)), -1);  // took no pool colour
        QCOMPARE(sequence.get_color(lap(1)), palette(1));
        QCOMPARE(sequence.get_color("Speed"), palette(1));
    }

    void bad_palette() {
        // The vector type is written out because bare braces could also be read as a default-built
        // ColorSequence.
        QVERIFY_THROWS_EXCEPTION(ValueError, ColorSequence(std::vector<std::string>{}));
        QVERIFY_THROWS_EXCEPTION(ValueError, ColorSequence({"5AB4F0", "nope"}));
        // The sharing test above counts on exactly ten colours.
        QCOMPARE(DEFAULT_COLOR_SEQUENCE.size(), size_t(10));
        QCOMPARE(ColorSequence().colors(), DEFAULT_COLOR_SEQUENCE);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestColors)
#include "tst_colors.moc"
