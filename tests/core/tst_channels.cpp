// Channel metadata, the built-in channel catalogue, runtime channels and channel data.
#include "core/channels.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "support/testkit.h"

#include <QRegularExpression>
#include <QSet>
#include "support/test_main.h"
#include <cmath>
#include <limits>
#include <thread>

using namespace velmor;
using velmor::testing::ScopedBaseDir;
using velmor::testing::TempDir;

// Lets a ChannelMeta be stored in a QVariant, which the ChannelMeta columns of the data tables and
// their QFETCH calls rely on. It stands outside every namespace because the macro specialises a Qt
// template, and ahead of the first use.
Q_DECLARE_METATYPE(velmor::ChannelMeta)

namespace {

// Every field differs from its ChannelMeta default (max is 9.5 instead of 100, sampleRate 5
// instead of 1), so a field that from_json wrongly puts back to its default shows up as a
// difference.
const ChannelMeta kBase{.name = "Base", .units = "u", .min = -1.0, .max = 9.5, .precision = 2, .sampleRate = 5, .type = 1};

// Uses the dictionary form rather than text() for failure messages, since text() leaves out the
// type and two metas that differ only there would print alike.
std::string describe(const ChannelMeta& m) { return to_compact_json(m.to_dict()); }

// A macro and not a function, because QVERIFY2 returns from the function it is written in: inside
// a helper it would leave only the helper, and the test would go on. Both arguments are expanded
// twice, so keep them free of side effects. An initialiser with commas between its fields needs
// its own parentheses, or the preprocessor splits it into several arguments.
#define VERIFY_META(actual, expected)                                                                  \
    QVERIFY2((actual) == (expected),                                                                   \
             qPrintable(QString::fromStdString(describe(actual) + " != " + describe(expected))))

// Relative to the base folder. The message for a missing catalogue quotes this same path, so the
// row that expects that message has to change along with it.
const char* const kCatalogueFile = "channel_meta/system_channels.json";

// A small catalogue: a full entry, "sr" as text, an entry with only a name.
const QByteArray kSmallCatalogue = R"({"channels": [
  {"nm": "Speed", "ut": "km/h", "min": 0, "max": 300, "prec": 1, "sr": 10, "type": 7},
  {"nm": "LapTime", "ut": "min", "min": 0, "max": 5.5, "prec": 3, "sr": "10", "type": "4"},
  {"nm": "Gear"}
]})";

// Keeps order and repeats, so a comparison also catches a reordered or doubled name.
QStringList names_of(const std::vector<std::string>& names) {
    QStringList out;
    for (const auto& n : names) out << QString::fromStdString(n);
    return out;
}

// Lists the names in the map's own iteration order. The tests expect that to be the order of
// insertion (Speed, LapTime, Gear) and not the alphabetical one.
QStringList names_of(const ChannelMetaMap& map) {
    QStringList out;
    for (const auto& [name, meta] : map) out << QString::fromStdString(name);
    return out;
}

}  // namespace

// Works upwards from the JSON of one channel to whole catalogues, their merge with channels
// reported at run time, and the samples of a channel. Tests that load through a base folder write
// a catalogue into a TempDir and hold a ScopedBaseDir on it while they load; those that use
// load_file need just the file. Qt Test runs a test once per row of the function with the same
// name plus "_data". The shared SystemChannels instance outlives a test, so it is dropped after
// each one.
class TestChannels : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SystemChannels::reset_instance(); }

    // ---- ChannelMeta ------------------------------------------------------------------------

    void meta_defaults() {
        const ChannelMeta m;
        QCOMPARE(m.name, std::string());
        QCOMPARE(m.units, std::string());
        QCOMPARE(m.min, 0.0);
        QCOMPARE(m.max, 100.0);
        QCOMPARE(m.precision, 0);
        QCOMPARE(m.sampleRate, 1);
        QCOMPARE(m.type, 0);
        // The unknown channel is a default meta in everything but its name.
        ChannelMeta unknown = m;
        unknown.name = "Unknown";
        VERIFY_META(UNKNOWN_CHANNEL, unknown);
    }

    void from_json_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<ChannelMeta>("expected");
        // Copies kBase and changes what the row is about. The comparison covers all fields, so
        // each row also proves that the others were left alone.
        auto with = [](auto change) {
            ChannelMeta m = kBase;
            change(m);
            return m;
        };
        // Keys that are absent keep the value the object already had; they do not go back to the
        // defaults.
        QTest::newRow("empty object keeps every field") << QByteArray("{}") << kBase;
        QTest::newRow("one key keeps the others")
            << QByteArray(R"({"nm": "Speed"})") << with([](ChannelMeta& m) { m.name = "Speed"; });
        QTest::newRow("all keys")
            << QByteArray(R"({"nm": "Speed", "ut": "km/h", "min": -5, "max": 320.5, "prec": 1, "sr": 10, "type": 7})")
            << ChannelMeta{.name = "Speed", .units = "km/h", .min = -5, .max = 320.5, .precision = 1, .sampleRate = 10, .type = 7};
        QTest::newRow("sr as text") << QByteArray(R"({"sr": "10"})") << with([](ChannelMeta& m) { m.sampleRate = 10; });
        // Numeric text may have blanks around it and one leading plus sign: " +25 " reads as 25.
        QTest::newRow("sr as signed padded text")
            << QByteArray(R"({"sr": " +25 "})") << with([](ChannelMeta& m) { m.sampleRate = 25; });
        QTest::newRow("type as text") << QByteArray(R"({"type": "6"})") << with([](ChannelMeta& m) { m.type = 6; });
        // A JSON number loses its fraction, so 10.9 becomes 10 and is not rounded to 11. The same
        // kind of value as text, "10.5", is refused by the rejection rows below.
        QTest::newRow("sr as float truncates")
            << QByteArray(R"({"sr": 10.9})") << with([](ChannelMeta& m) { m.sampleRate = 10; });
        QTest::newRow("prec as whole float") << QByteArray(R"({"prec": 3.0})") << with([](ChannelMeta& m) { m.precision = 3; });
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"colour": "red", "max": 50})") << with([](ChannelMeta& m) { m.max = 50; });
        // The literal is split before the C because a hex escape takes every hex digit that
        // follows, and C is one: "\xb0C" would be read as a single oversized character.
        QTest::newRow("non-ASCII units")
            << QByteArray("{\"ut\": \"\xc2\xb0" "C\"}") << with([](ChannelMeta& m) { m.units = "\xc2\xb0" "C"; });
    }
    void from_json() {
        QFETCH(QByteArray, input);
        QFETCH(ChannelMeta, expected);
        ChannelMeta m = kBase;
        m.from_json(parse_json(input.toStdString()));
        VERIFY_META(m, expected);
    }

    void from_json_rejects_data() {
        QTest::addColumn<QByteArray>("input");
        // The part of the error message that must appear. For a bad value this is the key in its
        // quotes, so the error has to name the field at fault.
        QTest::addColumn<QString>("fragment");
        QTest::newRow("sr not a number") << QByteArray(R"({"sr": "fast"})") << R"("sr")";
        QTest::newRow("sr decimal text") << QByteArray(R"({"sr": "10.5"})") << R"("sr")";
        QTest::newRow("sr empty text") << QByteArray(R"({"sr": ""})") << R"("sr")";
        // Only one sign is accepted, so text with two does not slip through as 3 or -3.
        QTest::newRow("sr sign only") << QByteArray(R"({"sr": "+-3"})") << R"("sr")";
        QTest::newRow("sr bool") << QByteArray(R"({"sr": true})") << R"("sr")";
        QTest::newRow("sr null") << QByteArray(R"({"sr": null})") << R"("sr")";
        // 1e20 is a valid JSON number but far beyond an int, so it has to be refused before any
        // conversion; casting an out-of-range double to an int is undefined behaviour.
        QTest::newRow("sr too large") << QByteArray(R"({"sr": 1e20})") << R"("sr")";
        // 99999999999 has digits only, yet it is above 2147483647, the largest 32-bit int, so the
        // text path needs its own range check.
        QTest::newRow("sr text too large") << QByteArray(R"({"sr": "99999999999"})") << R"("sr")";
        QTest::newRow("type list") << QByteArray(R"({"type": [1]})") << R"("type")";
        QTest::newRow("prec text") << QByteArray(R"({"prec": "two"})") << R"("prec")";
        QTest::newRow("min text") << QByteArray(R"({"min": "0"})") << R"("min")";
        QTest::newRow("max null") << QByteArray(R"({"max": null})") << R"("max")";
        QTest::newRow("nm number") << QByteArray(R"({"nm": 5})") << R"("nm")";
        QTest::newRow("ut object") << QByteArray(R"({"ut": {}})") << R"("ut")";
        // The good keys before the bad one are not applied either.
        QTest::newRow("one bad key among good ones") << QByteArray(R"({"nm": "New", "max": 1, "sr": "x"})") << R"("sr")";
        QTest::newRow("not an object") << QByteArray("5") << "JSON object";
        QTest::newRow("a list") << QByteArray(R"([{"nm": "Speed"}])") << "JSON object";
    }
    void from_json_rejects() {
        QFETCH(QByteArray, input);
        QFETCH(QString, fragment);
        ChannelMeta m = kBase;
        try {
            m.from_json(parse_json(input.toStdString()));
            // QFAIL records the failure and returns; it does not throw, so the handler below never
            // sees it.
            QFAIL("no error raised");
        } catch (const ValueError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(fragment), e.what());
        }
        // Runs for every rejected input: from_json applies all of an object or nothing. With "nm"
        // and "max" valid and "sr" bad, the name is still "Base" and max is still 9.5.
        VERIFY_META(m, kBase);
    }

    void to_dict_round_trip() {
        const ChannelMeta m{.name = "Lambda", .units = "\xce\xbb", .min = 0.6, .max = 1.4, .precision = 2, .sampleRate = 20, .type = 1};
        const Json d = m.to_dict();
        QStringList keys;
        // Walks the keys as the Json object holds them, so the comparison below fixes their order
        // as well as their names.
        for (auto it = d.begin(); it != d.end(); ++it) keys << QString::fromStdString(it.key());
        QCOMPARE(keys, QStringList({"nm", "ut", "min", "max", "prec", "sr", "type"}));
        // Starts from defaults, and every field of m differs from its default, so a field lost in
        // writing or reading would make the final comparison fail.
        ChannelMeta back;
        back.from_json(parse_json(to_canonical_json(d)));
        VERIFY_META(back, m);
    }

    void equality_data() {
        QTest::addColumn<ChannelMeta>("other");
        QTest::addColumn<bool>("equal");
        auto with = [](auto change) {
            ChannelMeta m = kBase;
            change(m);
            return m;
        };
        QTest::newRow("same") << kBase << true;
        // From here each row changes a single field, so a field left out of operator== fails the
        // row that bears its name.
        QTest::newRow("name") << with([](ChannelMeta& m) { m.name = "Other"; }) << false;
        QTest::newRow("units") << with([](ChannelMeta& m) { m.units = "v"; }) << false;
        QTest::newRow("min") << with([](ChannelMeta& m) { m.min = -2; }) << false;
        QTest::newRow("max") << with([](ChannelMeta& m) { m.max = 10; }) << false;
        QTest::newRow("precision") << with([](ChannelMeta& m) { m.precision = 3; }) << false;
        QTest::newRow("sample rate") << with([](ChannelMeta& m) { m.sampleRate = 6; }) << false;
        QTest::newRow("type") << with([](ChannelMeta& m) { m.type = 2; }) << false;
    }
    void equality() {
        QFETCH(ChannelMeta, other);
        QFETCH(bool, equal);
        QCOMPARE(kBase == other, equal);
        // Checked separately so that the two operators cannot drift apart: != has to be the exact
        // opposite of ==.
        QCOMPARE(kBase != other, !equal);
    }

    void meta_text_form() {
        const ChannelMeta m{.name = "Speed", .units = "km/h", .min = 0, .max = 300, .precision = 1, .sampleRate = 10, .type = 7};
        // Whole numbers are printed with a decimal, 300 as 300.0. The type is set to 7 here but
        // has no place in the text.
        QCOMPARE(m.text(), std::string("ChannelMeta - Speed(km/h) min/max (0.0/300.0) prec: 1 sr: 10"));
        // Goes through format() to show that it gives the same form as text(). Empty units still
        // leave their brackets.
        QCOMPARE(format("{}", UNKNOWN_CHANNEL), std::string("ChannelMeta - Unknown() min/max (0.0/100.0) prec: 0 sr: 1"));
    }

    void filter_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filtered");
        QTest::newRow("kept as is") << "Tire_Temp FL 2" << "Tire_Temp FL 2";
        // Brackets and the slash go while letters and spaces stay, so "[km/h]" becomes "kmh". The
        // row above shows that underscores and digits are kept too.
        QTest::newRow("punctuation dropped") << "Speed (GPS) [km/h]" << "Speed GPS kmh";
        QTest::newRow("non-ASCII letters kept") << QString::fromUtf8("\xc3\x96l-Temp") << QString::fromUtf8("\xc3\x96lTemp");
        QTest::newRow("tab and newline dropped") << "a\tb\nc" << "abc";
        QTest::newRow("empty") << "" << "";
    }
    void filter_name() {
        QFETCH(QString, name);
        QFETCH(QString, filtered);
        QCOMPARE(QString::fromStdString(ChannelMeta::filter_name(name.toStdString())), filtered);
    }

    // ---- SystemChannels ---------------------------------------------------------------------

    void catalogue_loads_in_file_order() {
        TempDir dir;
        const QString path = dir.write(kCatalogueFile, kSmallCatalogue);
        ScopedBaseDir base(dir.path());
        // Both messages are announced before the constructor runs, because Qt Test matches them as
        // they are logged. It also fails the test if an announced message never comes, so these
        // lines check the logging as well as silence it.
        QTest::ignoreMessage(QtInfoMsg, qPrintable("SystemChannels: base dir " + dir.path()));
        QTest::ignoreMessage(QtInfoMsg, qPrintable("SystemChannels: loading channels from " + path));
        const SystemChannels sc(dir.path());

        QCOMPARE(sc.base_dir(), dir.path());
        QCOMPARE(names_of(sc.channel_names()), QStringList({"Speed", "LapTime", "Gear"}));
        QCOMPARE(names_of(sc.channels()), QStringList({"Speed", "LapTime", "Gear"}));
        VERIFY_META(sc.find_channel_meta("Speed"),
                    (ChannelMeta{.name = "Speed", .units = "km/h", .min = 0, .max = 300, .precision = 1, .sampleRate = 10, .type = 7}));
        // In the file this entry has "sr" and "type" as the texts "10" and "4"; they must arrive
        // as the int 10 and as CHANNEL_TYPE_TIME.
        VERIFY_META(sc.find_channel_meta("LapTime"),
                    (ChannelMeta{.name = "LapTime", .units = "min", .min = 0, .max = 5.5, .precision = 3, .sampleRate = 10,
                                 .type = SystemChannels::CHANNEL_TYPE_TIME}));
        // An entry with only a name gets the defaults for the rest, such as max 100. Nothing
        // carries over from LapTime before it, whose max is 5.5.
        VERIFY_META(sc.find_channel_meta("Gear"), ChannelMeta{.name = "Gear"});
    }

    void catalogue_duplicate_name() {
        TempDir dir;
        dir.write(kCatalogueFile, R"({"channels": [
            {"nm": "Speed", "max": 200},
            {"nm": "RPM", "max": 9000},
            {"nm": "Speed", "max": 320, "ut": "km/h"}
        ]})");
        ScopedBaseDir base(dir.path());
        const SystemChannels sc(dir.path());
        // The name list keeps both; the map keeps the later entry at the first one's place.
        QCOMPARE(names_of(sc.channel_names()), QStringList({"Speed", "RPM", "Speed"}));
        QCOMPARE(names_of(sc.channels()), QStringList({"Speed", "RPM"}));
        // The repeated name ends up with max 320 from the last entry, not 200 from the first.
        QCOMPARE(sc.find_channel_meta("Speed").max, 320.0);
        QCOMPARE(sc.find_channel_meta("Speed").units, std::string("km/h"));
    }

    void find_channel_meta_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("custom_default");
        QTest::addColumn<ChannelMeta>("expected");
        const ChannelMeta custom{.name = "Fallback", .units = "bar", .min = 1, .max = 7, .precision = 2, .sampleRate = 20, .type = 1};
        // A default given by the caller comes back under the name that was asked for: "OilPress"
        // with the bar units and the 1 to 7 range of "Fallback".
        ChannelMeta custom_renamed = custom;
        custom_renamed.name = "OilPress";
        const ChannelMeta speed{.name = "Speed", .units = "km/h", .min = 0, .max = 300, .precision = 1, .sampleRate = 10, .type = 7};
        QTest::newRow("unlisted: defaults under its own name") << "Boost" << false << ChannelMeta{.name = "Boost"};
        QTest::newRow("unlisted: given default renamed") << "OilPress" << true << custom_renamed;
        QTest::newRow("listed: catalogue entry") << "Speed" << false << speed;
        QTest::newRow("listed: default ignored") << "Speed" << true << speed;
        // "speed" does not find "Speed", so it is treated as unlisted and gets max 100 instead of
        // the catalogue's 300.
        QTest::newRow("names are case-sensitive") << "speed" << false << ChannelMeta{.name = "speed"};
        QTest::newRow("empty name") << "" << false << ChannelMeta{};
    }
    void find_channel_meta() {
        QFETCH(QString, name);
        QFETCH(bool, custom_default);
        QFETCH(ChannelMeta, expected);
        TempDir dir;
        dir.write(kCatalogueFile, kSmallCatalogue);
        ScopedBaseDir base(dir.path());
        const SystemChannels sc(dir.path());
        // Must hold the same values as the custom default in the data function, which builds the
        // expected result of the "OilPress" row from its own copy.
        const ChannelMeta custom{.name = "Fallback", .units = "bar", .min = 1, .max = 7, .precision = 2, .sampleRate = 20, .type = 1};
        const std::string n = name.toStdString();
        const ChannelMeta found = custom_default ? sc.find_channel_meta(n, custom) : sc.find_channel_meta(n);
        VERIFY_META(found, expected);
        // The renaming must happen on a copy. If a lookup wrote the requested name into this
        // shared constant, every later user of it would see that name.
        QCOMPARE(UNKNOWN_CHANNEL.name, std::string("Unknown"));
    }

    void catalogue_load_failures_data() {
        // Tells a missing file from an empty one. Contents alone could not, and the two must fail
        // with different kinds of error.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("missing file") << false << QByteArray() << "RuntimeError"
                                      << "Could not find system channels metadata: channel_meta/system_channels.json";
        QTest::newRow("malformed JSON") << true << QByteArray(R"({"channels": [{"nm": "Speed"},)") << "ValueError" << "";
        QTest::newRow("empty file") << true << QByteArray() << "ValueError" << "";
        QTest::newRow("not an object") << true << QByteArray(R"([{"nm": "Speed"}])") << "ValueError" << R"("channels")";
        QTest::newRow("no channels key") << true << QByteArray(R"({"chans": []})") << "ValueError" << R"("channels")";
        QTest::newRow("channels not a list") << true << QByteArray(R"({"channels": {"nm": "Speed"}})") << "ValueError"
                                             << R"("channels")";
        // Entries are counted from 0, so "channel 1" is the second one, the bare "RPM" text.
        QTest::newRow("entry of the wrong type") << true << QByteArray(R"({"channels": [{"nm": "Speed"}, "RPM"]})")
                                                 << "ValueError" << "channel 1";
        // The message joins the position in the list with the complaint about the field, so that a
        // user can find the bad entry in a long file.
        QTest::newRow("wrong-typed value") << true << QByteArray(R"({"channels": [{"nm": "Speed"}, {"nm": "RPM", "sr": "fast"}]})")
                                           << "ValueError" << R"(channel 1: Invalid "sr")";
    }
    void catalogue_load_failures() {
        QFETCH(bool, present);
        QFETCH(QByteArray, contents);
        QFETCH(QString, kind);
        QFETCH(QString, fragment);
        TempDir dir;
        if (present) dir.write(kCatalogueFile, contents);
        ScopedBaseDir base(dir.path());
        // The loader logs the error as well as throwing it, so the message is announced first. The
        // fragment is escaped because it is plain text and its dots would otherwise match any
        // character.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^SystemChannels: Error loading system channels: .*" +
                                                               QRegularExpression::escape(fragment)));
        try {
            SystemChannels sc(dir.path());
            QFAIL("no error raised");
        } catch (const Error& e) {
            // One handler for the base class serves all rows; kind() then tells a RuntimeError
            // from a ValueError.
            QCOMPARE(QString::fromUtf8(e.kind()), kind);
            QVERIFY2(QString::fromUtf8(e.what()).contains(fragment), e.what());
        }
    }

    void catalogue_from_explicit_file() {
        TempDir dir;
        const QString path = dir.write("elsewhere/channels.json", kSmallCatalogue);
        // No ScopedBaseDir is held here: an explicit path loads without the base folder being set.
        const SystemChannels sc = SystemChannels::load_file(path);
        QCOMPARE(names_of(sc.channel_names()), QStringList({"Speed", "LapTime", "Gear"}));

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^SystemChannels: Error loading system channels: "));
        // A missing file is an IOError when the caller names it, whereas the lookup in a base
        // folder reports a RuntimeError.
        QVERIFY_THROWS_EXCEPTION(IOError, SystemChannels::load_file(dir.file("nothing.json")));
    }

    void get_instance_is_created_once() {
        TempDir first;
        first.write(kCatalogueFile, R"({"channels": [{"nm": "First"}]})");
        TempDir second;
        second.write(kCatalogueFile, R"({"channels": [{"nm": "Second"}]})");
        TempDir empty;

        {
            // A failed creation leaves nothing behind: the next call tries again.
            ScopedBaseDir base(empty.path());
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^SystemChannels: Error loading system channels: "));
            QVERIFY_THROWS_EXCEPTION(RuntimeError, SystemChannels::get_instance(empty.path()));
        }
        // Declared outside the blocks so that it holds the first catalogue past the reset below.
        std::shared_ptr<const SystemChannels> one;
        {
            ScopedBaseDir base(first.path());
            one = SystemChannels::get_instance(first.path());
        }
        QCOMPARE(names_of(one->channel_names()), QStringList({"First"}));
        {
            ScopedBaseDir base(second.path());
            const auto again = SystemChannels::get_instance(second.path());
            // While an instance exists the path argument has no effect: asking with the second
            // folder returns the catalogue of the first.
            QCOMPARE(again.get(), one.get());
            QCOMPARE(again->base_dir(), first.path());
            QVERIFY(again->contains("First"));

            SystemChannels::reset_instance();
            // Without an argument the application's base folder is used.
            const auto fresh = SystemChannels::get_instance();
            // Comparing addresses is sound here because "one" still holds the old catalogue, so
            // the new object cannot have been given the same memory.
            QVERIFY(fresh.get() != one.get());
            QCOMPARE(fresh->base_dir(), second.path());
            QCOMPARE(names_of(fresh->channel_names()), QStringList({"Second"}));
        }
        // The catalogue handed out before the reset is still whole.
        QVERIFY(one->contains("First"));
    }

    void get_instance_from_many_threads() {
        TempDir dir;
        dir.write(kCatalogueFile, kSmallCatalogue);
        ScopedBaseDir base(dir.path());
        constexpr int kThreads = 8;
        // Sized before any thread starts and never resized after, so each thread can write its own
        // element without a lock.
        std::vector<std::shared_ptr<const SystemChannels>> got(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // The index and the path are copied into the thread, since the loop variable changes
            // while it runs. The vector is taken by reference, which is why all threads are joined
            // before the function ends.
            threads.emplace_back([&got, i, path = dir.path()] {
                got[size_t(i)] = SystemChannels::get_instance(path);
                for (int k = 0; k < 200; ++k) {
                    // Odd rounds find "Speed" with max 300, even rounds fall back to the default
                    // max of 100, so both paths run in parallel and neither may give 0 or less. It
                    // aborts because a QVERIFY here would return only from the lambda and the
                    // thread would end quietly.
                    if (got[size_t(i)]->find_channel_meta(k % 2 ? "Speed" : "Boost").max <= 0) std::abort();
                }
            });
        }
        // All joins come before the first check. A failing QCOMPARE returns at once, and
        // destroying a thread that is still joinable terminates the program.
        for (auto& t : threads) t.join();
        for (const auto& p : got) QCOMPARE(p.get(), got.front().get());
    }

    void shipped_catalogue_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("Utc") << "Utc" << SystemChannels::CHANNEL_TYPE_UTC;
        QTest::newRow("Speed") << "Speed" << SystemChannels::CHANNEL_TYPE_SENSOR;
        QTest::newRow("Latitude") << "Latitude" << SystemChannels::CHANNEL_TYPE_GPS;
        QTest::newRow("Longitude") << "Longitude" << SystemChannels::CHANNEL_TYPE_GPS;
        QTest::newRow("GPSQual") << "GPSQual" << SystemChannels::CHANNEL_TYPE_SENSOR;
        QTest::newRow("LapTime") << "LapTime" << SystemChannels::CHANNEL_TYPE_TIME;
        QTest::newRow("SectorTime") << "SectorTime" << SystemChannels::CHANNEL_TYPE_TIME;
        QTest::newRow("ElapsedTime") << "ElapsedTime" << SystemChannels::CHANNEL_TYPE_TIME;
        QTest::newRow("SessionTime") << "SessionTime" << SystemChannels::CHANNEL_TYPE_TIME;
        QTest::newRow("Sector") << "Sector" << SystemChannels::CHANNEL_TYPE_STATS;
        QTest::newRow("Distance") << "Distance" << SystemChannels::CHANNEL_TYPE_STATS;
        QTest::newRow("LapCount") << "LapCount" << SystemChannels::CHANNEL_TYPE_STATS;
        QTest::newRow("CurrentLap") << "CurrentLap" << SystemChannels::CHANNEL_TYPE_STATS;
        QTest::newRow("Interval") << "Interval" << SystemChannels::CHANNEL_TYPE_STATS;
    }
    void shipped_catalogue() {
        QFETCH(QString, name);
        QFETCH(int, type);
        ScopedBaseDir base(velmor::testing::build_base_dir());
        const SystemChannels sc(velmor::testing::build_base_dir());
        QVERIFY2(sc.contains(name.toStdString()), qPrintable(name));
        QCOMPARE(sc.find_channel_meta(name.toStdString()).type, type);

        const QStringList names = names_of(sc.channel_names());
        // A set drops repeats, so equal sizes mean that no name occurs twice. Loading accepts
        // duplicates, as catalogue_duplicate_name shows, so it is this check that keeps them out
        // of the shipped file.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        const QSet<int> codes{0, 1, 2, 4, 5, 6, 7};
        // These rules do not depend on the row; they are applied to the whole catalogue each time.
        for (const auto& [n, meta] : sc.channels()) {
            const QByteArray what = QByteArray::fromStdString(meta.text());
            // Spaces need their own test because filter_name keeps them: "Tire_Temp FL 2" passes
            // the filter unchanged but is not allowed as a shipped name.
            QVERIFY2(!n.empty() && ChannelMeta::filter_name(n) == n && n.find(' ') == std::string::npos, what);
            QVERIFY2(meta.min < meta.max, what);
            QVERIFY2(meta.precision >= 0 && meta.precision <= 9, what);
            QVERIFY2(meta.sampleRate >= 1, what);
            QVERIFY2(codes.contains(meta.type), what);
            if (meta.type == SystemChannels::CHANNEL_TYPE_TIME) QVERIFY2(meta.units == "min", what);
            if (meta.type == SystemChannels::CHANNEL_TYPE_UTC) QVERIFY2(meta.units == "ms", what);
        }
    }

    // ---- RuntimeChannels and ChannelMetaCollection ------------------------------------------

    void runtime_channels_merge() {
        TempDir dir;
        const auto sc = std::make_shared<const SystemChannels>(SystemChannels::load_file(dir.write("c.json", kSmallCatalogue)));
        RuntimeChannels rc(sc);
        QCOMPARE(names_of(rc.channel_names()), QStringList({"Speed", "LapTime", "Gear"}));
        // Until a first report arrives, the active channels are those of the catalogue.
        QVERIFY(rc.get_active_channels() == sc->channels());
        const ChannelMeta fallback{.name = "Fallback", .max = 5};
        VERIFY_META(rc.findChannelMeta("Boost", fallback), fallback);  // unchanged, not renamed
        VERIFY_META(rc.findChannelMeta("Speed", fallback), sc->find_channel_meta("Speed"));

        ChannelMetaMap runtime;
        // The rate 50 and type 1 differ on purpose from the catalogue's 10 and 7, so the merge
        // check below can tell which side each value came from.
        runtime.insert_or_assign("Speed", {.name = "Speed", .units = "mph", .min = 10, .max = 200, .precision = 0, .sampleRate = 50, .type = 1});
        runtime.insert_or_assign("Boost", {.name = "Boost", .units = "bar", .max = 2.5, .precision = 2});
        runtime.insert_or_assign("Knock", {.name = "Knock"});
        rc.on_runtime_channel_meta(runtime);

        // A known name takes the runtime name, units, range and precision, keeping rate and kind.
        VERIFY_META(rc.findChannelMeta("Speed"),
                    (ChannelMeta{.name = "Speed", .units = "mph", .min = 10, .max = 200, .precision = 0, .sampleRate = 10, .type = 7}));
        VERIFY_META(rc.findChannelMeta("Boost"), *runtime.find("Boost"));
        // New names go to the front one by one, so the last one reported leads: Boost, then Knock
        // before it. Speed is already listed and keeps its place.
        QCOMPARE(names_of(rc.channel_names()), QStringList({"Knock", "Boost", "Speed", "LapTime", "Gear"}));
        // The active channels equal the report as it came in; the merged metas are reached through
        // findChannelMeta.
        QVERIFY(rc.get_active_channels() == runtime);
        // The catalogue itself is untouched.
        QCOMPARE(sc->find_channel_meta("Speed").units, std::string("km/h"));
        QVERIFY(!sc->contains("Boost"));

        // The next report starts again from the catalogue.
        ChannelMetaMap next;
        next.insert_or_assign("Oil", {.name = "Oil"});
        rc.on_runtime_channel_meta(next);
        QCOMPARE(names_of(rc.channel_names()), QStringList({"Oil", "Speed", "LapTime", "Gear"}));
        QCOMPARE(rc.findChannelMeta("Speed").units, std::string("km/h"));
        // Boost came only from the earlier report, so it must go with it; merging onto the
        // previous result would have kept it.
        QVERIFY(!rc.channels().contains("Boost"));
    }

    void collection_from_json() {
        ChannelMetaCollection c;
        c.fromJson(parse_json(R"([{"nm": "Speed", "sr": "10"}, {"nm": "RPM", "max": 9000}])"));
        QCOMPARE(c.channel_metas.size(), size_t(2));
        QCOMPARE(c.channel_metas[0].sampleRate, 10);
        QCOMPARE(c.channel_metas[1].max, 9000.0);

        // A second call replaces the list and does not add to it: one entry is left, not three.
        c.fromJson(parse_json(R"([{"nm": "Gear"}])"));
        QCOMPARE(c.channel_metas.size(), size_t(1));
        QCOMPARE(c.channel_metas[0].name, std::string("Gear"));

        // A bad list leaves the previous contents.
        QVERIFY_THROWS_EXCEPTION(ValueError, c.fromJson(parse_json(R"({"nm": "Speed"})")));
        // The first entry is valid and the second is not, so the new list may take the old one's
        // place only after all entries have been read.
        QVERIFY_THROWS_EXCEPTION(ValueError, c.fromJson(parse_json(R"([{"nm": "A"}, {"nm": "B", "type": "x"}])")));
        QCOMPARE(c.channel_metas.size(), size_t(1));
        QCOMPARE(c.channel_metas[0].name, std::string("Gear"));
    }

    // ---- ChannelData ------------------------------------------------------------------------

    void first_last_values_data() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<bool>("has_values");
        // An empty channel gives 0 for both ends, the same as a real sample of 0, so has_values()
        // is what tells the two apart.
        QTest::newRow("empty") << QList<double>{} << 0.0 << 0.0 << false;
        QTest::newRow("one sample") << QList<double>{5.5} << 5.5 << 5.5 << true;
        QTest::newRow("several") << QList<double>{1, 2, 3} << 1.0 << 3.0 << true;
        QTest::newRow("zero is a sample") << QList<double>{0.0} << 0.0 << 0.0 << true;
        // has_values() follows the first sample alone: NaN there gives false even though a 2
        // follows, while a NaN at the end, in the next row, still gives true.
        QTest::newRow("first sample missing") << QList<double>{nan, 2} << nan << 2.0 << false;
        QTest::newRow("last sample missing") << QList<double>{1, nan} << 1.0 << nan << true;
    }
    void first_last_values() {
        QFETCH(QList<double>, values);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(bool, has_values);
        ChannelData d;
        d.values.assign(values.begin(), values.end());
        // QCOMPARE counts two NaN doubles as equal, which the rows with a missing sample depend
        // on; a plain == would be false for them.
        QCOMPARE(d.get_first_value(), first);
        QCOMPARE(d.get_last_value(), last);
        QCOMPARE(d.has_values(), has_values);
    }

    void value_at_percent_data() {
        const double inf = std::numeric_limits<double>::infinity();
        const QList<double> five{10, 20, 30, 40, 50};
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("pct");
        QTest::addColumn<double>("expected");
        QTest::newRow("start") << five << 0.0 << 10.0;
        QTest::newRow("fifth") << five << 0.2 << 20.0;
        // The position is pct times the count with the fraction dropped: 0.5 * 5 = 2.5 gives index
        // 2, the value 30.
        QTest::newRow("half gives the third") << five << 0.5 << 30.0;
        // 0.99 * 5 = 4.95 gives index 4, the last sample. At 1.0 the index would be 5, one past
        // the end, so the next row expects 0.
        QTest::newRow("just below the end") << five << 0.99 << 50.0;
        QTest::newRow("end gives 0") << five << 1.0 << 0.0;
        QTest::newRow("past the end") << five << 1.5 << 0.0;
        QTest::newRow("infinite") << five << inf << 0.0;
        // -0.1 * 5 = -0.5 would be cut to index 0 and return 10, so the sign has to be tested
        // before the fraction is dropped.
        QTest::newRow("negative") << five << -0.1 << 0.0;
        QTest::newRow("minus one") << five << -1.0 << 0.0;
        // NaN is neither below 0 nor above the end in a comparison, so simple range checks let it
        // through, and converting it to an index would be undefined.
        QTest::newRow("nan") << five << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("empty") << QList<double>{} << 0.5 << 0.0;
        QTest::newRow("empty at start") << QList<double>{} << 0.0 << 0.0;
    }
    void value_at_percent() {
        QFETCH(QList<double>, values);
        QFETCH(double, pct);
        QFETCH(double, expected);
        ChannelData d;
        d.values.assign(values.begin(), values.end());
        QCOMPARE(d.get_value_at_percent(pct), expected);
    }

    void channel_data_defaults_and_text() {
        const ChannelData empty;
        // A fresh env is an empty object and not null.
        QVERIFY(empty.env.is_object() && empty.env.empty());
        QCOMPARE(empty.min, 0.0);
        // Unlike ChannelMeta, whose max starts at 100, the range here starts as 0 to 0.
        QCOMPARE(empty.max, 0.0);

        ChannelData d{.values = {1, 2}, .channel = "Speed", .units = "km/h", .min = 0, .max = 300, .precision = 1,
                      .source = SourceRef(3, 12), .name = "Lap 3"};
        // The source 3 and 12 prints as "3_12". The name "Lap 3" is set but does not appear in the
        // text.
        QCOMPARE(d.text(), std::string("ChannelData (3_12): Speed(km/h): min/max:0.0/300.0 prec:1"));
        d.source = SourceRef::live(12);
        // For a live source the word "live" stands where the first number was, and the rest of the
        // text stays the same.
        QCOMPARE(format("{}", d), std::string("ChannelData (live_12): Speed(km/h): min/max:0.0/300.0 prec:1"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"
