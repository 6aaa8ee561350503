// Colour conversions, size tests, file names, text trimming and case, time-based identifiers,
// number lists, OrderedSet and AspectRatio.
#include "support/colors.h"
#include "core/color.h"
#include "core/errors.h"
#include "core/general_helpers.h"
#include "core/text.h"
#include "core/utils.h"
#include "core/uuid.h"
#include "support/log_capture.h"
#include "support/testkit.h"

#include <QDir>
#include "support/test_main.h"
#include <cmath>
#include <set>

using namespace velmor;
using velmor::testing::near;
using velmor::testing::show;

// Checks the helper functions and small classes of the velmor library by running them on fixed
// inputs and comparing the results with known answers. Qt Test calls each private slot on its own;
// where a slot has a partner ending in _data, the partner runs first to fill a table, and the slot
// then runs once per row. QFETCH reads a cell by column name, so that name and its type have to
// agree in both slots. The metatype declaration lets std::vector<double> be such a column type.
// The slots share no fields, so none depends on what another has done.
Q_DECLARE_METATYPE(std::vector<double>)

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    // ---- general helpers ----

    void general_helpers() {
        // The arguments are value, lower limit, upper limit. The three calls cover a value above,
        // below and inside the range, with integers and with doubles.
        QCOMPARE(boundary(12, 0, 10), 10);
        QCOMPARE(boundary(-3.5, -1.0, 1.0), -1.0);
        QCOMPARE(boundary(0.25, 0.0, 1.0), 0.25);
        // In the first list's order, duplicates kept.
        const std::vector<int> a{5, 1, 3, 1, 4}, b{1, 4, 9};
        // The expected vector stands in extra parentheses because the preprocessor does not treat
        // braces as grouping: the commas inside would otherwise split it into several macro
        // arguments. Both 1s of the first list survive, since each element of a is looked up in b
        // on its own; the 9, found only in b, does not appear.
        QCOMPARE(intersection(a, b), (std::vector<int>{1, 1, 4}));
        QCOMPARE(difference(a, b), (std::vector<int>{5, 3}));
        // curry fixes the leading arguments, x = 10 and y = 3, so the later call supplies z: 10 -
        // 3 - 2 = 5. Subtraction is used because a wrong argument order would change the result.
        const auto minus = curry([](int x, int y, int z) { return x - y - z; }, 10, 3);
        QCOMPARE(minus(2), 5);
        // One step from the first value towards the second, the step being the distance divided by
        // the third argument. The default acts as 10 here: 0 + 100 / 10 = 10. With 4 parts, going
        // down, 100 + (0 - 100) / 4 = 75.
        QCOMPARE(interpolate(0, 100), 10.0);
        QCOMPARE(interpolate(100, 0, 4), 75.0);
        // Vectors are handled element by element: 0 + 10 / 2 = 5 and 10 - 10 / 2 = 5.
        QCOMPARE(interpolate(std::vector<double>{0, 10}, std::vector<double>{10, 0}, 2), (std::vector<double>{5, 5}));
        // The second argument is the scale. At 1 it applies in full, while 2 gives 10 * 2 * 0.9 =
        // 18. QCOMPARE allows a tiny relative difference between doubles, so rounding in the
        // product does no harm.
        QCOMPARE(spct(10, 1), 10.0);
        QCOMPARE(spct(10, 2), 18.0);  // above 1: 90 % of the scale
        SafeList<int> list{1, 2};
        list.clear();
        QVERIFY(list.empty());
        // "arm64" alone does not decide the answer, as phones report it too; it counts as a
        // Raspberry Pi only when the platform is not a mobile one.
        QVERIFY(is_raspberry_pi("arm64") == !is_mobile_platform());
        QVERIFY(!is_raspberry_pi("x86_64"));
    }

    // A deprecated function logs its first call from each place, once.
    void deprecated_logs_each_place_once() {
        velmor::testing::LogCapture log;
        DeprecatedFunction mark("old_sum", "use sum instead");
        // The call site is a default argument, so it is evaluated where the lambda is called, not
        // where it is written. Calling CallSite::current() inside the body would give one and the
        // same place for every call, and the count below would be 1.
        const auto call = [&](CallSite where = CallSite::current()) {
            return mark.note_call(where);
        };
        int logged = 0;
        // The result of note_call is added as a number: the loop contributes 1 + 0 + 0 and the
        // separate call after it 1 more, 2 in all.
        for (int i = 0; i < 3; ++i) logged += call();  // one place
        logged += call();                              // another
        QCOMPARE(logged, 2);
        const QStringList lines = log.matching("Call to deprecated function old_sum in ");
        // A failed QCOMPARE leaves the slot, so this size check also protects the access to
        // lines[0] below.
        QCOMPARE(lines.size(), 2);
        // The line number itself is left out of the comparison, so that edits higher up in this
        // source do not break the test.
        QVERIFY2(lines[0].contains(".Called from ") && lines[0].contains("tst_utils.cpp line ") && lines[0].endsWith("()."),
                 qPrintable(lines[0]));
        QCOMPARE(log.matching("use sum instead").size(), 2);
    }

    // ---- colours ----

    void color_from_hex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rgba>("expected");
        // Each pair of digits becomes a channel from 0 to 1 by division by 255: 80 is 128, hence
        // an alpha of 128 / 255, about 0.502. Without a fourth pair alpha is 1.
        QTest::newRow("eight digits with #") << "#FF000080" << Rgba{1, 0, 0, 128 / 255.0};
        QTest::newRow("six digits, alpha 1") << "00E000" << Rgba{0, 224 / 255.0, 0, 1};
        QTest::newRow("lower case") << "001e23" << Rgba{0, 30 / 255.0, 35 / 255.0, 1};
        QTest::newRow("mixed case with #") << "#aBcDeF" << Rgba{0xab / 255.0, 0xcd / 255.0, 0xef / 255.0, 1};
        QTest::newRow("transparent") << "FFFFFF00" << Rgba{1, 1, 1, 0};
        QTest::newRow("black") << "#000000" << Rgba{0, 0, 0, 1};
    }
    void color_from_hex() {
        QFETCH(QString, text);
        QFETCH(Rgba, expected);
        const Rgba got = get_color_from_hex(text.toStdString());
        // Channels are quotients, so they are compared with a tolerance; show puts the colour
        // actually obtained into the failure message.
        QVERIFY2(near(got, expected), show(got));
        QVERIFY(is_hex_color(text.toStdString()));
    }

    // Valid text is one optional # followed by exactly six or eight hex digits. Blanks, a sign and
    // a 0x prefix have their own rows because the standard number parsers, such as strtoul, accept
    // them in front of a hex number. "0x00FF00" even has a permitted length of eight and fails
    // only because of the x.
    void color_from_hex_rejects_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("only #") << "#";
        QTest::newRow("three digits") << "FFF";
        QTest::newRow("five digits") << "12345";
        QTest::newRow("seven digits") << "#FF00000";
        QTest::newRow("nine digits") << "FF00000000";
        QTest::newRow("not hex") << "GG0000";
        QTest::newRow("0x prefix") << "0x00FF00";
        QTest::newRow("two #") << "##FF0000";
        QTest::newRow("leading blank") << " FF0000";
        QTest::newRow("trailing blank") << "FF0000 ";
        QTest::newRow("sign") << "+FF0000";
    }
    void color_from_hex_rejects() {
        QFETCH(QString, text);
        QVERIFY(!is_hex_color(text.toStdString()));
        // A plain try block is used instead of QVERIFY_THROWS_EXCEPTION because the message has to
        // be examined as well. Reaching QFAIL means that the call returned normally.
        try {
            get_color_from_hex(text.toStdString());
            QFAIL("no ValueError");
        } catch (const ValueError& e) {
            // The message names the rejected text.
            QVERIFY2(QString::fromUtf8(e.what()).contains("'" + text + "'"), e.what());
        }
        // The brightness function must refuse the same texts as the parser, whatever the
        // percentage.
        QVERIFY_THROWS_EXCEPTION(ValueError, adjust_brightness_hex(text.toStdString(), 10));
    }

    // Channels are multiplied by 1 + percentage / 100 and then limited to 0..1. For +30, 0.5
    // becomes 0.65, while 0.9 would be 1.17 and stops at 1. For +125 the factor is 2.25, so 0.2
    // gives 0.45, and a channel of 0 stays 0. The input alpha is dropped and the result is opaque.
    void adjust_brightness_decimal_data() {
        QTest::addColumn<Rgba>("color");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<Rgba>("expected");
        QTest::newRow("grey +30, alpha becomes 1") << Rgba{0.5, 0.5, 0.5, 0.3} << 30.0 << Rgba{0.65, 0.65, 0.65, 1.0};
        QTest::newRow("+30 clamps at 1") << Rgba{0.9, 0.2, 0.0, 1} << 30.0 << Rgba{1, 0.26, 0, 1.0};
        QTest::newRow("-100 gives black") << Rgba{0.9, 0.2, 0.4, 0.5} << -100.0 << Rgba{0, 0, 0, 1.0};
        QTest::newRow("-150 clamps at 0") << Rgba{0.9, 0.2, 0.4, 0.5} << -150.0 << Rgba{0, 0, 0, 1.0};
        QTest::newRow("0 keeps channels") << Rgba{0.1, 0.2, 0.3, 0.0} << 0.0 << Rgba{0.1, 0.2, 0.3, 1.0};
        QTest::newRow("+125 background") << Rgba{0.2, 0.4, 0.0, 1} << 125.0 << Rgba{0.45, 0.9, 0.0, 1.0};
    }
    void adjust_brightness_decimal() {
        QFETCH(Rgba, color);
        QFETCH(double, percentage);
        QFETCH(Rgba, expected);
        const Rgba got = adjust_brightness(color, percentage);
        QVERIFY2(near(got, expected), show(got));
    }

    // The same scaling on channels of 0 to 255, with the fraction cut off: 0x80 is 128, and 128 *
    // 1.3 = 166.4 gives 166, or a6. In the truncation row 3 * 1.3 = 3.9 stays 3, where rounding
    // would give 4. The output has a leading #, lower-case digits and the alpha pair ff, whatever
    // form the input had.
    void brightness_hex_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grey +30") << "#808080" << 30.0 << "#a6a6a6ff";
        QTest::newRow("-150 gives 00") << "#808080" << -150.0 << "#000000ff";
        QTest::newRow("-100 gives 00") << "#FFFFFF" << -100.0 << "#000000ff";
        QTest::newRow("clamps at 255") << "#FF8000" << 100.0 << "#ffff00ff";
        QTest::newRow("truncates, not rounds") << "#030303" << 30.0 << "#030303ff";
        QTest::newRow("lower-case output, two digits") << "#0A0B0C" << 0.0 << "#0a0b0cff";
        QTest::newRow("alpha pair ignored") << "#10203040" << 0.0 << "#102030ff";
        QTest::newRow("without #") << "808080" << 30.0 << "#a6a6a6ff";
    }
    void brightness_hex() {
        QFETCH(QString, color);
        QFETCH(double, percentage);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(adjust_brightness_hex(color.toStdString(), percentage)), expected);
    }

    void transparency() {
        QVERIFY(is_color_transparent({1, 1, 1, 0}));
        // Only an alpha of exactly 0 counts as transparent; a barely visible colour does not.
        QVERIFY(!is_color_transparent({0, 0, 0, 0.01}));
        // The other three channels are random, so only the alpha passed in can be compared.
        QCOMPARE(get_random_color(0.25)[3], 0.25);
    }

    // ---- screen and window ----

    void small_screen_data() {
        // The decision rests on the area, not on the single sides: below 1024 * 576 = 589824
        // pixels a screen is small. 1023 * 576 = 589248 falls short, whereas 768 * 768 is exactly
        // 589824 and does not. The last row has 10,000,000,000 pixels, more than a 32-bit int can
        // hold, so the product has to be formed in a wider type.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("small");
        QTest::newRow("1024x576 is not small") << 1024 << 576 << false;
        QTest::newRow("1023x576 is small") << 1023 << 576 << true;
        QTest::newRow("1024x575 is small") << 1024 << 575 << true;
        QTest::newRow("portrait 576x1024") << 576 << 1024 << false;
        QTest::newRow("same area, other shape") << 768 << 768 << false;
        QTest::newRow("empty") << 0 << 0 << true;
        QTest::newRow("huge area does not overflow") << 100000 << 100000 << false;
    }
    void small_screen() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, small);
        QCOMPARE(is_small_screen(width, height), small);
    }

    void form_factor() {
        // The limit itself is included: a density of 2.0 already counts as small, 1.99 does not.
        QVERIFY(is_small_form_factor(2.0));
        QVERIFY(is_small_form_factor(3.5));
        QVERIFY(!is_small_form_factor(1.99));
        // On a desktop build no density makes a phone.
        QCOMPARE(is_on_a_phone(3.0), is_mobile_platform());
        // This ties the test to a Linux build; on another platform the expected name has to
        // change.
        QCOMPARE(QString::fromStdString(platform_name()), QStringLiteral("linux"));
    }

    // Horizontal needs a width strictly greater than the height, so a square counts as vertical.
    // The reverse flag turns the answer round rather than swapping the sides: swapping 600 and 600
    // would still give vertical, but the reversed square is expected to be horizontal.
    void orientation_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wide") << 800 << 600 << false << "horizontal";
        QTest::newRow("tall") << 600 << 800 << false << "vertical";
        QTest::newRow("square is vertical") << 600 << 600 << false << "vertical";
        QTest::newRow("square reversed") << 600 << 600 << true << "horizontal";
        QTest::newRow("wide reversed") << 800 << 600 << true << "vertical";
    }
    void orientation() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, reverse);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(get_window_orientation(width, height, reverse)), expected);
    }

    // ---- files and sizes ----

    void size_units() {
        // Units step by 1024, not 1000: 1536 / 1024 = 1.5.
        QCOMPARE(convert_size_unit(1536, SizeUnit::BYTES), 1536.0);
        QCOMPARE(convert_size_unit(1536, SizeUnit::KB), 1.5);
        // The LL suffixes keep the arithmetic in 64 bits. Five GB is 5368709120 bytes, which would
        // overflow a 32-bit int.
        QCOMPARE(convert_size_unit(3 * 1048576LL / 2, SizeUnit::MB), 1.5);
        QCOMPARE(convert_size_unit(5LL * 1073741824LL, SizeUnit::GB), 5.0);
    }

    void file_names() {
        testing::TempDir dir;
        // The file has to exist on disk, because both functions give empty text for a missing one.
        // Writing it also creates the folder "sub" that the loop below uses as a path which is no
        // file.
        const QString file = dir.write("sub/track map.png", "x");
        QCOMPARE(extract_base_file_name(file), QStringLiteral("track map.png"));
        QCOMPARE(extract_path(file), QDir(dir.path()).absoluteFilePath("sub"));
        QVERIFY(QDir::isAbsolutePath(extract_path(file)));
        // Empty, missing and folder paths give empty text.
        for (const QString& path : {QString(), dir.file("sub/missing.png"), dir.file("sub")}) {
            QCOMPARE(extract_base_file_name(path), QString());
            QCOMPARE(extract_path(path), QString());
        }
    }

    // The name is split at its last dot, and in the part before it each character other than an
    // ASCII letter, a digit, - or _ becomes one underscore. "my file (1)" thus turns into
    // "my_file__1_", with two underscores for the blank and the bracket next to each other. A dot
    // at the very start does not begin an extension and is replaced too. The emoji takes two
    // UTF-16 units in a QString but must yield a single underscore.
    void sanitize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks and brackets") << "my file (1).txt" << "my_file__1_.txt";
        QTest::newRow("only last extension kept") << "a.tar.gz" << "a_tar.gz";
        QTest::newRow("leading dot is no extension") << ".bashrc" << "_bashrc";
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("r\u00e9sum\u00e9.pdf") << "r_sum_.pdf";
        QTest::newRow("one _ per character beyond BMP") << QString::fromUtf8("lap\U0001F600.csv") << "lap_.csv";
        QTest::newRow("allowed characters kept") << "Lap-07_x.csv" << "Lap-07_x.csv";
        QTest::newRow("no extension") << "a b" << "a_b";
    }
    void sanitize() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sanitize_filename(name), expected);
    }

    void strip() {
        // The newline between "ab" and "cd" is removed although it is not at an end, while the
        // second line shows that an inner blank stays.
        QCOMPARE(strip_whitespace(" \tab\ncd \r\n"), QStringLiteral("abcd"));
        QCOMPARE(strip_whitespace("  a b  "), QStringLiteral("a b"));
    }

    // The input is held as bytes so that the UTF-8 row can be written and compared exactly. Its
    // closing bytes c2 a0 encode a no-break space, which trim must leave in place because only
    // ASCII blanks count.
    void trim_and_lower_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("trimmed");
        QTest::addColumn<QByteArray>("lower");
        QTest::newRow("blanks of every kind") << QByteArray(" \t\n\v\f\rAb C\r\n") << QByteArray("Ab C")
                                              << QByteArray(" \t\n\v\f\rab c\r\n");
        QTest::newRow("only blanks") << QByteArray(" \t ") << QByteArray("") << QByteArray(" \t ");
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << QByteArray("");
        QTest::newRow("inner blanks kept") << QByteArray("a  b") << QByteArray("a  b") << QByteArray("a  b");
        // UTF-8 bytes are neither blanks nor letters to change ("\xc3\x84" is an upper-case A umlaut).
        QTest::newRow("utf-8 untouched") << QByteArray("\xc3\x84X\xc2\xa0") << QByteArray("\xc3\x84X\xc2\xa0")
                                         << QByteArray("\xc3\x84x\xc2\xa0");
    }
    void trim_and_lower() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, trimmed);
        QFETCH(QByteArray, lower);
        const std::string s = text.toStdString();
        QCOMPARE(QByteArray::fromStdString(std::string(trim(s))), trimmed);
        // The qualified name is needed because the local variable trimmed, made by QFETCH, hides
        // the function of the same name.
        QCOMPARE(QByteArray::fromStdString(velmor::trimmed(s)), trimmed);
        QCOMPARE(QByteArray::fromStdString(lower_ascii(s)), lower);
    }

    // Identifiers from one burst of calls: all different, version 1, RFC variant, and their
    // timestamps strictly rising even when the clock does not move between calls.
    void uuid1_never_repeats() {
        std::set<std::string> seen;
        unsigned long long previous = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::string id = uuid1_hex();
            // Checked first, since the fixed positions read below need all 32 digits. The
            // identifier carries no dashes.
            QCOMPARE(id.size(), size_t(32));
            QVERIFY(id.find_first_not_of("0123456789abcdef") == std::string::npos);
            // Digit 12 holds the version. Digit 16 starts with the variant bits 10, which leaves
            // 8, 9, a or b as its possible values.
            QCOMPARE(id[12], '1');
            QVERIFY(std::string("89ab").find(id[16]) != std::string::npos);
            QVERIFY(seen.insert(id).second);
            // A version 1 identifier stores its 60-bit timestamp with the low part first, so
            // comparing the texts would not follow time. The number is put together again from
            // digits 13 to 15 (top 12 bits, without the version digit), 8 to 11 (middle 16) and 0
            // to 7 (low 32).
            const unsigned long long stamp = (std::stoull(id.substr(13, 3), nullptr, 16) << 48) |
                                             (std::stoull(id.substr(8, 4), nullptr, 16) << 32) |
                                             std::stoull(id.substr(0, 8), nullptr, 16);
            // Strictly greater, so two calls within one clock tick must still get different
            // stamps.
            QVERIFY(stamp > previous);
            previous = stamp;
        }
    }

    // ---- numbers ----

    void decreasing_numbers_data() {
        QTest::addColumn<std::vector<double>>("data");
        QTest::addColumn<std::vector<double>>("expected");
        using V = std::vector<double>;
        // An element is dropped when it is smaller than the last one kept: 2 goes because of 3,
        // and 0 because of 4.
        QTest::newRow("mixed") << V{1, 3, 2, 4, 0, 5} << V{1, 3, 4, 5};
        // Here 2 and 3 rise above their left neighbours but stay below the kept 5, so they go as
        // well. Comparing neighbours in the input would wrongly keep them.
        QTest::newRow("compares with the kept element") << V{5, 1, 2, 3, 6} << V{5, 6};
        QTest::newRow("equal values stay") << V{2, 2, 1, 2} << V{2, 2, 2};
        QTest::newRow("all decreasing") << V{3, 2, 1} << V{3};
        QTest::newRow("single") << V{7} << V{7};
        QTest::newRow("empty") << V{} << V{};
    }
    void decreasing_numbers() {
        QFETCH(std::vector<double>, data);
        QFETCH(std::vector<double>, expected);
        std::vector<double>& result = remove_decreasing_numbers(data);
        // The addresses are compared: the function changes its argument in place and returns a
        // reference to that same vector, not to a copy.
        QCOMPARE(&result, &data);
        QCOMPARE(data, expected);
    }

    void round_to_even_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("down");
        QTest::addColumn<double>("up");
        // Both directions go to a multiple of 2, and an even value stays put. 4.5 lies between 4
        // and 6, so rounding up skips 5. Down means towards minus infinity, not towards zero: -3
        // gives -4 down and -2 up.
        QTest::newRow("odd") << 5.0 << 4.0 << 6.0;
        QTest::newRow("even") << 4.0 << 4.0 << 4.0;
        QTest::newRow("fraction") << 4.5 << 4.0 << 6.0;
        QTest::newRow("negative") << -3.0 << -4.0 << -2.0;
    }
    void round_to_even() {
        QFETCH(double, value);
        QFETCH(double, down);
        QFETCH(double, up);
        QCOMPARE(round_down_to_even(value), down);
        QCOMPARE(round_up_to_even(value), up);
    }

    // ---- OrderedSet ----

    void ordered_set_order_and_sort() {
        // The second "b" is ignored and the first keeps its position, so insertion order, not
        // alphabetical order, comes out.
        OrderedSet<std::string> set(std::vector<std::string>{"b", "a", "b"});
        QCOMPARE(set.items(), (std::vector<std::string>{"b", "a"}));
        QCOMPARE(set.size(), size_t(2));
        QCOMPARE(QString::fromStdString(set.text()), QStringLiteral("OrderedSet([b, a])"));
        QVERIFY(!set.add("b"));  // already there: keeps its place
        QVERIFY(set.add("c"));
        QCOMPARE(set.items(), (std::vector<std::string>{"b", "a", "c"}));
        set.sort();
        QCOMPARE(set.items(), (std::vector<std::string>{"a", "b", "c"}));
        // The key replaces direct comparison for this call. The negated character codes are -99
        // for c, -98 for b and -97 for a, so ascending keys give descending letters.
        set.sort([](const std::string& s) { return -static_cast<int>(s[0]); });
        QCOMPARE(set.items(), (std::vector<std::string>{"c", "b", "a"}));
    }

    void ordered_set_key_func_at_construction() {
        // Sort by length; equal lengths keep their order (stable).
        OrderedSet<std::string> set(std::vector<std::string>{"ccc", "bb", "dd", "a"},
                                    [](const std::string& s) { return s.size(); });
        // With no argument, sort falls back on the key given at construction. Plain text order
        // would put "ccc" before "dd", so the expected list also proves that the key was used.
        set.sort();
        QCOMPARE(set.items(), (std::vector<std::string>{"a", "bb", "dd", "ccc"}));
    }

    void ordered_set_remove_and_discard() {
        OrderedSet<int> set{3, 1, 2};
        set.remove(1);
        QVERIFY(!set.contains(1));
        // remove insists that the element is present and throws otherwise; discard reports its
        // absence by returning false.
        QVERIFY_THROWS_EXCEPTION(KeyError, set.remove(1));
        QVERIFY(!set.discard(1));
        QVERIFY(set.discard(3));
        set.add(1);  // a returning element goes to the end
        // The 3 has been discarded, which leaves 2, and the 1 added again comes after it rather
        // than at its old place.
        QCOMPARE(set.items(), (std::vector<int>{2, 1}));
        set.clear();
        QVERIFY(set.empty());
        QCOMPARE(QString::fromStdString(set.text()), QStringLiteral("OrderedSet([])"));
        // Adding after clear shows that the list and the lookup were both reset and still work
        // together.
        set.add(5);
        QCOMPARE(set.items(), std::vector<int>{5});
    }

    void ordered_set_copies_are_independent() {
        OrderedSet<QString> original{QStringLiteral("x"), QStringLiteral("y")};
        // Both sets are changed after the copy, each in its own way, so a shared list or a lookup
        // still leading into the other set would show up in one of the comparisons below.
        OrderedSet<QString> copy = original;
        copy.remove(QStringLiteral("x"));
        copy.add(QStringLiteral("z"));
        QCOMPARE(original.items(), (std::vector<QString>{"x", "y"}));
        QCOMPARE(copy.items(), (std::vector<QString>{"y", "z"}));
        QVERIFY(original.contains(QStringLiteral("x")));
        original.remove(QStringLiteral("y"));  // the original's index still points into its own list
        QCOMPARE(original.items(), std::vector<QString>{"x"});
        QVERIFY(copy.contains(QStringLiteral("y")));
        // The moved set must be fully usable: finding and removing "y" needs a lookup that fits
        // the list it took over. The source is not touched again.
        OrderedSet<QString> moved = std::move(copy);
        moved.remove(QStringLiteral("y"));
        QCOMPARE(moved.items(), std::vector<QString>{"z"});
    }

    // ---- AspectRatio ----

    void aspect_ratio_members_data() {
        // The member travels through the table as an int, a type Qt can store without a metatype
        // declaration, and is cast back in the test. A width and height of 0 mark the member that
        // has no ratio.
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("display");
        QTest::newRow("unconstrained") << int(AspectRatio::UNCONSTRAINED) << "unconstrained" << 0 << 0 << "unconstrained";
        QTest::newRow("16:9") << int(AspectRatio::LANDSCAPE_16_9) << "16:9" << 16 << 9 << "16:9 (horizontal)";
        QTest::newRow("4:3") << int(AspectRatio::LANDSCAPE_4_3) << "4:3" << 4 << 3 << "4:3 (horizontal)";
        QTest::newRow("9:16") << int(AspectRatio::PORTRAIT_9_16) << "9:16" << 9 << 16 << "9:16 (vertical)";
        QTest::newRow("3:4") << int(AspectRatio::PORTRAIT_3_4) << "3:4" << 3 << 4 << "3:4 (vertical)";
    }
    void aspect_ratio_members() {
        QFETCH(int, member);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, display);
        const AspectRatio ratio(static_cast<AspectRatio::Member>(member));
        QCOMPARE(QString::fromStdString(ratio.string()), text);
        QCOMPARE(QString::fromStdString(ratio.display_name()), display);
        // The unconstrained member has an empty optional instead of a pair of zeros, so callers
        // have to test it before use.
        if (width == 0) QVERIFY(!ratio.tuple());
        else QCOMPARE(ratio.tuple(), (std::optional<std::pair<int, int>>{{width, height}}));
        // Parsing the text form must lead back to the same member, which makes string() suitable
        // for storing a choice.
        QVERIFY(AspectRatio::from_string(text.toStdString()) == ratio);
        // The numeric value of a member serves as its index in members(), so the order of that
        // list has to follow the enumeration.
        QVERIFY(AspectRatio::members()[size_t(member)] == ratio);
    }

    void aspect_ratio_no_match_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("21:9") << "21:9";
        QTest::newRow("empty") << "";
        // Only the short form made by string() is accepted, not the longer text meant for display.
        QTest::newRow("display name") << "16:9 (horizontal)";
    }
    void aspect_ratio_no_match() {
        QFETCH(QString, value);
        try {
            AspectRatio::from_string(value.toStdString());
            QFAIL("no ValueError");
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "No AspectRatio matches the value: '" + value + "'");
        }
    }

    void aspect_ratio_closest_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("expected");
        // The nearest quotient of width by height wins, measured by plain difference. A square has
        // 1.0, which is 0.25 from 3:4 (0.75) but 0.333 from 4:3 (1.333), so it ends up portrait.
        // The ultra-wide screen, at about 2.39, lies beyond every member and takes the largest,
        // 16:9.
        QTest::newRow("square") << 1000.0 << 1000.0 << int(AspectRatio::PORTRAIT_3_4);
        QTest::newRow("full HD") << 1920.0 << 1080.0 << int(AspectRatio::LANDSCAPE_16_9);
        QTest::newRow("XGA") << 1024.0 << 768.0 << int(AspectRatio::LANDSCAPE_4_3);
        QTest::newRow("phone portrait") << 1080.0 << 1920.0 << int(AspectRatio::PORTRAIT_9_16);
        QTest::newRow("ultra wide") << 3440.0 << 1440.0 << int(AspectRatio::LANDSCAPE_16_9);
        // 21/32 lies exactly between 9/16 and 3/4: the earlier member wins.
        QTest::newRow("tie") << 21.0 << 32.0 << int(AspectRatio::PORTRAIT_9_16);
    }
    void aspect_ratio_closest() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, expected);
        QCOMPARE(int(AspectRatio::find_closest_by_dimensions(width, height).member()), expected);
    }

    void aspect_ratio_zero_height() {
        // A zero height has no quotient, so the function must report it with an exception instead
        // of returning some member.
        QVERIFY_THROWS_EXCEPTION(ValueError, AspectRatio::find_closest_by_dimensions(100, 0));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file rather than a header; without it the class's meta-object code would be missing at link
// time.
VELMOR_TEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
