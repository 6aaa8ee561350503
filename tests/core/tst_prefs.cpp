// The preference store: typed options and their text forms, the merge of the file into the
// defaults, the exact file text, the dictionary sections and alert rules, loading and saving on
// the writer thread, broken files, and the settings root.
#include "core/errors.h"
#include "core/fileio.h"
#include "core/json.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "support/testkit.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include "support/test_main.h"
#include <mutex>

using namespace velmor;
using velmor::testing::TempDir;

namespace {

// Alert rules as the dashboard keeps them, reduced to what the store needs.
struct FakeRules : AlertRuleCollectionBase {
    // The rules stay as raw JSON, so a test can compare them with the literal it stored; the
    // channel name goes to the base, where the store can read it.
    FakeRules(std::string channel, Json r) : AlertRuleCollectionBase(std::move(channel)), rules(std::move(r)) {}
    Json rules;
};

// Converts between the dictionary form in the file and FakeRules. Its exceptions matter as much as
// its results: bad_alert_entry_is_skipped_and_kept relies on from_dict throwing to make the store
// skip an entry.
class FakeCodec : public AlertRuleCodec {
public:
    // A missing channel gives KeyError, a channel that is not text gives ValueError. An entry
    // without alert_rules is accepted and gets an empty list.
    AlertRuleCollectionPtr from_dict(const Json& data) const override {
        if (!data.is_object() || !data.contains("channel")) throw KeyError("'channel'");
        if (!data["channel"].is_string()) throw ValueError("channel must be text");
        // The fallback applies to an absent key only. An entry such as {"channel": "D",
        // "alert_rules": 5} yields the 5 here and is refused by the next check.
        Json rules = data.value("alert_rules", Json::array());
        if (!rules.is_array()) throw ValueError("alert_rules must be a list");
        return std::make_shared<FakeRules>(data["channel"].get<std::string>(), rules);
    }
    Json to_dict(const AlertRuleCollectionBase& rules) const override {
        // The downcast is unchecked, so a collection handed to the store in these tests has to be
        // a FakeRules, made by this codec or by the test itself.
        return Json{{"channel", rules.channel_name}, {"alert_rules", static_cast<const FakeRules&>(rules).rules}};
    }
    AlertRuleCollectionPtr create_empty(const std::string& channel) const override {
        return std::make_shared<FakeRules>(channel, Json::array());
    }
};

std::shared_ptr<const AlertRuleCodec> codec() { return std::make_shared<FakeCodec>(); }

// The pointer must not be null, and the reference lasts as long as the collection does. A
// temporary pointer lives to the end of the full expression, which is enough inside a QCOMPARE.
const Json& rules_of(const AlertRuleCollectionPtr& p) { return static_cast<const FakeRules&>(*p).rules; }

// Returns before the file is merged, for tests that act or connect in between. A prefs.json the
// test needs must be written beforehand. "/u" is the user files folder, which shows up as the
// default of preset_file_dir and import_datalog_dir.
std::unique_ptr<VelmorUserPrefs> open_prefs(const TempDir& dir) {
    return VelmorUserPrefs::create_instance(dir.path(), QStringLiteral("/u"), codec());
}

// The merge is over on return, so events recorded afterwards come from the test's own calls and
// not from the load.
std::unique_ptr<VelmorUserPrefs> open_loaded(const TempDir& dir) {
    auto prefs = open_prefs(dir);
    prefs->wait_loaded();
    return prefs;
}

// Key order plays no part in these comparisons.
std::string canon(const Json& value) { return to_canonical_json(value); }

QString prefs_path(const TempDir& dir) { return dir.file("prefs.json"); }

// Reads what is on disk, not what the store holds. Saves happen on another thread, so callers
// flush or destroy the store first.
Json file_json(const TempDir& dir) {
    const QByteArray data = read_file(prefs_path(dir));
    // The view points into data, which therefore has to stay alive during the parse; the explicit
    // length makes a terminating zero unnecessary.
    return parse_json(std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

// The part after "broken-" varies, hence the pattern; callers check the count first and then take
// the name from the result.
QStringList broken_files(const TempDir& dir) {
    return QDir(dir.path()).entryList({"prefs.json.broken-*"}, QDir::Files);
}

// Every on_pref_change, with the thread it ran on.
struct Changes {
    struct Change {
        QString section;
        QString option;
        QVariant value;
        QThread* thread;
    };
    std::vector<Change> list;

    explicit Changes(UserPrefs& prefs) {
        // The store is sender and context in one, so the connection ends with it and the slot runs
        // in the thread the store lives in. The lambda holds this, so a recorder must stay at its
        // address.
        QObject::connect(&prefs, &UserPrefs::on_pref_change, &prefs,
                         [this](const QString& s, const QString& o, const QVariant& v) {
                             list.push_back({s, o, v, QThread::currentThread()});
                         });
    }
    // Returns int because QCOMPARE wants both sides of one type and the tests compare with plain
    // literals.
    int count(const QString& section, const QString& option) const {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const Change& c) {
            return c.section == section && c.option == option;
        }));
    }
};

// Messages are matched by their beginning, since what follows is the text of the particular error.
bool logged(const std::string& start) {
    for (const LogRecord& r : LogBuffer::instance().records()) {
        // Searching backwards from position 0 can match at position 0 alone, which makes this a
        // prefix test that does not scan the whole record.
        if (r.text.rfind(start, 0) == 0) return true;
    }
    return false;
}

}  // namespace

// Tests that need a store open their own in a fresh folder. What they share is the log buffer and
// the rename hook, both reset around every test function and data row. A slot ending in _data
// supplies the rows for the slot of the same name without that ending.
class TestPrefs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_log_handler(); }
    // Without this, logged() could be satisfied by a message from an earlier test or row.
    void init() { LogBuffer::instance().clear(); }
    // A failed check returns from the test at once and may skip its own reset. Qt Test still calls
    // cleanup, so the hook does not reach the next test.
    void cleanup() { set_before_rename_hook({}); }

    // --- Option values

    void typed_getters_data() {
        // A row holds one stored text and what the bool, int and float getters make of it. An
        // invalid QVariant means that the text does not parse as that type and the getter falls
        // back to its default.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("as_bool");  // invalid: the default
        QTest::addColumn<QVariant>("as_int");
        QTest::addColumn<QVariant>("as_float");
        const QVariant def;
        QTest::newRow("yes") << "yes" << QVariant(true) << def << def;
        QTest::newRow("YES any case") << "YES" << QVariant(true) << def << def;
        QTest::newRow("maybe") << "maybe" << def << def << def;
        QTest::newRow("on") << "on" << QVariant(true) << def << def;
        QTest::newRow("Off") << "Off" << QVariant(false) << def << def;
        QTest::newRow("True as stored") << "True" << QVariant(true) << def << def;
        QTest::newRow("False as stored") << "False" << QVariant(false) << def << def;
        QTest::newRow("1") << "1" << QVariant(true) << QVariant(1LL) << QVariant(1.0);
        QTest::newRow("0") << "0" << QVariant(false) << QVariant(0LL) << QVariant(0.0);
        // Of the numbers, just 1 and 0 count as booleans; 2 is not taken as true.
        QTest::newRow("2") << "2" << def << QVariant(2LL) << QVariant(2.0);
        QTest::newRow("2.5 is no whole number") << "2.5" << def << def << QVariant(2.5);
        // The int getter judges the text, not the value: a decimal point rules it out even where
        // the fraction is zero.
        QTest::newRow("2.0 is no whole number") << "2.0" << def << def << QVariant(2.0);
        QTest::newRow("empty") << "" << def << def << def;
        QTest::newRow("blanks around") << " 7 " << def << QVariant(7LL) << QVariant(7.0);
        // The number getters ignore blanks at the ends, as the row above shows with " 7 ", but a
        // boolean word has to match without them.
        QTest::newRow("blank inside bool") << " yes" << def << def << def;
        QTest::newRow("signs") << "-4" << def << QVariant(-4LL) << QVariant(-4.0);
        QTest::newRow("plus") << "+3" << def << QVariant(3LL) << QVariant(3.0);
        QTest::newRow("double sign") << "+-3" << def << def << def;
        // Exponent form is a float only, so 1e3 reads as 1000.0 and the int getter gives its
        // default although the value is whole.
        QTest::newRow("exponent") << "1e3" << def << def << QVariant(1000.0);
        QTest::newRow("fraction only") << ".5" << def << def << QVariant(0.5);
        QTest::newRow("hex") << "0x10" << def << def << def;
        QTest::newRow("trailing text") << "5 km" << def << def << def;
        // Twenty digits exceed the 64-bit maximum of 9223372036854775807. The int getter then
        // gives its default instead of wrapping or clamping, while the nearest double is 1e20.
        QTest::newRow("too large") << "99999999999999999999" << def << def << QVariant(1e20);
        QTest::newRow("inf") << "inf" << def << def << QVariant(std::numeric_limits<double>::infinity());
    }
    void typed_getters() {
        QFETCH(QString, text);
        QFETCH(QVariant, as_bool);
        QFETCH(QVariant, as_int);
        QFETCH(QVariant, as_float);
        TempDir dir;
        auto prefs = open_loaded(dir);
        // The section has to exist first, because set_pref throws KeyError for an unknown one.
        prefs->init_pref_section("s");
        prefs->set_pref("s", "o", text);
        // The placeholder keeps a missing option apart from one that holds empty text, which
        // matters for the "empty" row.
        QCOMPARE(prefs->get_pref("s", "o").value_or("<none>"), text.toStdString());

        const auto b = prefs->get_pref_bool("s", "o");
        // No default is passed here, so text that does not parse has to come back as an empty
        // optional.
        QCOMPARE(b.has_value(), as_bool.isValid());
        if (b) QCOMPARE(*b, as_bool.toBool());
        // No row contains -99, so getting it back can only mean that the default was used. With a
        // default given, the optional holds a value and may be dereferenced.
        const auto i = prefs->get_pref_int("s", "o", -99);
        QCOMPARE(*i, as_int.isValid() ? as_int.toLongLong() : -99LL);
        const auto f = prefs->get_pref_float("s", "o");
        QCOMPARE(f.has_value(), as_float.isValid());
        if (f) QCOMPARE(*f, as_float.toDouble());
    }

    // A missing option is ordinary and gives the passed default or an empty optional. A missing
    // section is an error and throws KeyError, even when a default is passed.
    void getters_of_missing_options_and_sections() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        prefs->init_pref_section("setup");
        QCOMPARE(prefs->get_pref_bool("setup", "setup_enabled", true), std::optional<bool>(true));
        QCOMPARE(prefs->get_pref("setup", "x"), std::optional<std::string>());
        QCOMPARE(prefs->get_pref_list("setup", "x", {"d"}), std::vector<std::string>{"d"});
        // user_prefs is not among the sections present from the start; text_forms and others
        // create it with init_pref_section before use.
        QVERIFY_THROWS_EXCEPTION(KeyError, prefs->get_pref("user_prefs", "region"));
        QVERIFY_THROWS_EXCEPTION(KeyError, prefs->get_pref_bool("nowhere", "x", true));
        QVERIFY_THROWS_EXCEPTION(KeyError, prefs->set_pref("nowhere", "x", 1));
        prefs->init_pref_section("setup");  // again: no effect
        // Three default sections (dashboard_preferences, help, preferences) plus setup. The count
        // also shows that the failed calls on "nowhere" and "user_prefs" created nothing and that
        // the second init added no duplicate.
        QCOMPARE(prefs->config().sections().size(), size_t(4));
    }

    // The text is split at every comma, with no trimming and no dropping of empty parts, so n
    // commas give n + 1 elements. That is why empty text gives one empty element and "a," gives
    // two.
    void lists_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty text gives one empty element") << "" << QStringList{""};
        QTest::newRow("two") << "12,14" << QStringList{"12", "14"};
        QTest::newRow("empty between") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("blanks kept") << "a, b" << QStringList{"a", " b"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    }
    void lists() {
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        TempDir dir;
        auto prefs = open_loaded(dir);
        prefs->init_pref_section("analysis_map");
        prefs->set_pref("analysis_map", "track_selections", text);
        QStringList got;
        for (const auto& s : prefs->get_pref_list("analysis_map", "track_selections")) got << QString::fromStdString(s);
        QCOMPARE(got, list);
        // Writing the list back gives the same text.
        std::vector<std::string> items;
        for (const QString& s : list) items.push_back(s.toStdString());
        // Joining with bare commas is the exact reverse of the split: {"a", ""} becomes "a,"
        // again.
        prefs->set_pref_list("analysis_map", "other", items);
        QCOMPARE(prefs->get_pref("analysis_map", "other").value_or("<none>"), text.toStdString());
    }

    void list_with_a_non_text_element_stores_nothing() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        prefs->init_pref_section("analysis_map");
        Changes changes(*prefs);
        // The list is stored as a whole or not at all. The element "12" is fine, but the number 14
        // makes the call fail, and the option stays missing rather than becoming "12".
        prefs->set_pref_list("analysis_map", "track_selections", QVariantList{QStringLiteral("12"), 14});
        QCOMPARE(prefs->get_pref("analysis_map", "track_selections"), std::optional<std::string>());
        QVERIFY(changes.list.empty());
        // The failure reaches the log and not the caller; the rejected list is shown as JSON, so
        // the quotes tell text from number.
        QVERIFY(logged("UserPrefs: failed to set preference list for analysis_map:track_selections - [\"12\",14] "));
        prefs->set_pref_list("analysis_map", "track_selections", QVariantList{});
        // An empty list does not survive the round trip: it is stored as "", which splits into one
        // empty element. Callers have to expect {""} here.
        QCOMPARE(prefs->get_pref_list("analysis_map", "track_selections"), std::vector<std::string>{""});
    }

    // The text each kind of value is stored as, and the event that carries the value as passed.
    void text_forms_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("true") << QVariant(true) << "True";
        QTest::newRow("false") << QVariant(false) << "False";
        QTest::newRow("int") << QVariant(2) << "2";
        QTest::newRow("negative long") << QVariant(-1234567890123LL) << "-1234567890123";
        // The ".0" keeps a double apart from the integer 12 in the file. It also means
        // get_pref_int will not read the value back, as the "2.0" row of typed_getters_data shows.
        QTest::newRow("whole double keeps .0") << QVariant(12.0) << "12.0";
        QTest::newRow("fraction") << QVariant(2.5) << "2.5";
        // In binary, 0.1 + 0.2 is not the double nearest to 0.3, so the shortest text that reads
        // back to the same value needs all these digits.
        QTest::newRow("shortest") << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("small") << QVariant(1e-05) << "1e-05";
        QTest::newRow("text") << QVariant(QStringLiteral("no conversion")) << "no conversion";
        QTest::newRow("non-ASCII text") << QVariant(QStringLiteral("Nürburgring")) << "Nürburgring";
    }
    void text_forms() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        TempDir dir;
        auto prefs = open_loaded(dir);
        prefs->init_pref_section("user_prefs");
        // Connected after the load, so the recorder sees the set calls below and nothing from the
        // merge.
        Changes changes(*prefs);
        prefs->set_pref("user_prefs", "x", PrefValue::from_variant(value));
        QCOMPARE(QString::fromStdString(prefs->get_pref("user_prefs", "x").value_or("<none>")), text);
        QCOMPARE(changes.list.size(), size_t(1));
        // Listeners get the original type: for the first row the event carries a boolean true
        // while the store holds "True".
        QCOMPARE(changes.list[0].value, value);  // as passed, not as text

        // Storing the same text again, in whatever form, changes nothing.
        prefs->set_pref("user_prefs", "x", PrefValue::from_variant(value));
        // Whether something changed is decided on the stored text. After 12.0 has been stored, the
        // text "12.0" counts as equal, so no second event follows.
        prefs->set_pref("user_prefs", "x", text);
        QCOMPARE(changes.list.size(), size_t(1));
    }

    void text_forms_of_cpp_values() {
        QCOMPARE(PrefValue(size_t(7)).text(), std::string("7"));
        // 2.5 is exact in a float, so widening it to double adds no stray digits.
        QCOMPARE(PrefValue(2.5f).text(), std::string("2.5"));
        QCOMPARE(PrefValue(std::string("a")).text(), std::string("a"));
        // A bare pointer converts to bool more readily than to a string class, so a literal needs
        // its own handling in PrefValue. If that were lost, this would give "True".
        QCOMPARE(PrefValue("lit").text(), std::string("lit"));
        QCOMPARE(PrefValue(false).text(), std::string("False"));
        // The int comes back as a 64-bit integer, so the variant's type is the widened one and not
        // the type passed in.
        QCOMPARE(PrefValue(-3).to_variant(), QVariant(qlonglong(-3)));
    }

    void unchanged_text_saves_nothing() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        Changes changes(*prefs);
        // The int 2 becomes "2", which equals the default, so this raises no event. The next call
        // is the real change that gets a file written.
        prefs->set_pref("dashboard_preferences", "alerts_dwell_time", 2);  // the default "2"
        prefs->set_pref("help", "import_normalization_help", false);
        prefs->flush();
        const QByteArray first = read_file(prefs_path(dir));
        QCOMPARE(changes.list.size(), size_t(1));
        prefs->set_pref("help", "import_normalization_help", false);  // holds "False" already
        prefs->set_pref("help", "import_normalization_help", "False");
        prefs->flush();
        QCOMPARE(changes.list.size(), size_t(1));
        // The bytes are compared, not the parsed content, so a difference in formatting would show
        // up as well.
        QCOMPARE(read_file(prefs_path(dir)), first);
    }

    // --- The file

    void first_start_without_a_file() {
        // A missing file is no failure for the caller: the store counts as loaded and holds its
        // defaults. It is still reported in the log with the message used for unreadable files.
        TempDir dir;
        auto prefs = open_loaded(dir);
        QVERIFY(prefs->is_loaded());
        QCOMPARE(prefs->get_pref_int("dashboard_preferences", "alerts_dwell_time"), std::optional<long long>(2));
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_minimize_time"), std::optional<std::string>("5"));
        QCOMPARE(prefs->get_pref("preferences", "preset_file_dir"), std::optional<std::string>("/u"));
        QCOMPARE(prefs->get_pref("preferences", "import_datalog_dir"), std::optional<std::string>("/u"));
        QVERIFY(logged("UserPrefs: Error loading preferences, using defaults. "));
        // Waits for the writer thread, so the missing file below is a settled result and not just
        // a save that has yet to happen.
        prefs->flush();
        QVERIFY(!QFile::exists(prefs_path(dir)));  // nothing changed, nothing written
    }

    void exact_file_text() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        // The keys are passed in reverse order at both levels, so the expected text proves the
        // sorting. Dictionary values keep their JSON types, 2.0 and true included, while options
        // are written as quoted text.
        prefs->set_pref_dict("analysis", "page_1",
                             Json{{"zeta", 1}, {"alpha", Json{{"b", 2.0}, {"a", Json::array({true, nullptr})}}}});
        prefs->set_alertrules("Speed", std::make_shared<FakeRules>(
                                           "Speed", Json::array({Json{{"value", 120.5}, {"type", "above"}}})));
        prefs->set_pref("help", "import_normalization_help", false);
        prefs->set_pref("preferences", "import_font_dir", "/home/jörg/fonts");
        prefs->flush();
        // Once anything is saved, untouched defaults such as alerts_dwell_time are written along
        // with it.
        const std::string expected =
            "{\n"
            "  \"alerts\": {\n"
            "    \"Speed\": {\n"
            "      \"alert_rules\": [\n"
            "        {\n"
            "          \"type\": \"above\",\n"
            "          \"value\": 120.5\n"
            "        }\n"
            "      ],\n"
            "      \"channel\": \"Speed\"\n"
            "    }\n"
            "  },\n"
            "  \"analysis\": {\n"
            "    \"page_1\": {\n"
            "      \"alpha\": {\n"
            "        \"a\": [\n"
            "          true,\n"
            "          null\n"
            "        ],\n"
            "        \"b\": 2.0\n"
            "      },\n"
            "      \"zeta\": 1\n"
            "    }\n"
            "  },\n"
            "  \"general_prefs\": {\n"
            "    \"dashboard_preferences\": {\n"
            "      \"alerts_dwell_time\": \"2\",\n"
            "      \"alerts_minimize_time\": \"5\"\n"
            "    },\n"
            "    \"help\": {\n"
            "      \"import_normalization_help\": \"False\"\n"
            "    },\n"
            "    \"preferences\": {\n"
            "      \"import_datalog_dir\": \"/u\",\n"
            "      \"import_font_dir\": \"/home/j\\u00f6rg/fonts\",\n"
            "      \"preset_file_dir\": \"/u\"\n"
            "    }\n"
            "  }\n"
            "}";
        QCOMPARE(read_file(prefs_path(dir)).toStdString(), expected);
        QCOMPARE(prefs->to_json(), expected);
        // The text goes to a ".tmp" file that is then renamed over the real one, so nothing may be
        // left under that name after a good save.
        QVERIFY(!QFile::exists(prefs_path(dir) + ".tmp"));
    }

    // The text is built section by section; it must be the canonical form of the dictionary.
    void file_text_is_the_canonical_dictionary() {
        TempDir dir;
        auto velmor_prefs = open_loaded(dir);
        // The base store gets a subfolder of its own; in one folder both stores would use the same
        // prefs.json.
        auto base = UserPrefs::create_instance(dir.file("base"), "/u");
        base->wait_loaded();
        // The loop borrows plain pointers to run the same steps on both kinds of store; the
        // unique_ptrs outside keep the ownership.
        for (UserPrefs* prefs : {static_cast<UserPrefs*>(velmor_prefs.get()), base.get()}) {
            QCOMPARE(prefs->to_json(), to_canonical_json(prefs->export_prefs()));  // nearly empty
            prefs->get_pref_section("analysis");
            prefs->set_pref_dict("analysis", "Zeta", Json{{"b", Json::array({1.5, "x\ny", Json::object()})}, {"a", {}}});
            prefs->set_pref_dict("analysis", "alpha", Json::array());
            // The three keys differ in case and go beyond ASCII, and the nesting is deeper than
            // elsewhere. The text built by section and the canonical form have to agree on order,
            // escapes and indentation for all of it.
            prefs->set_pref_dict("analysis", "\xc3\xa9t\xc3\xa9", Json{{"nested", {{"deep", {{"deeper", -1}}}}}});
            prefs->set_pref_dict("Another", "k", Json("v"));
            // Reading a section by name creates it, so the comparison also covers a section
            // without entries.
            prefs->get_pref_section("empty");
            prefs->init_pref_section("s");
            // The quote inside the value has to be escaped the same way on both routes.
            prefs->set_pref("s", "o", "t\"q");
        }
        velmor_prefs->set_alertrules("Speed", std::make_shared<FakeRules>("Speed", Json::array({Json{{"b", 1}, {"a", 2}}})));
        // Stored second but sorted first, so the order of insertion must not show in the text.
        velmor_prefs->set_alertrules("Brake", std::make_shared<FakeRules>("Brake", Json::array()));
        QCOMPARE(velmor_prefs->to_json(), to_canonical_json(velmor_prefs->export_prefs()));
        QCOMPARE(base->to_json(), to_canonical_json(base->export_prefs()));
        // The base store writes sections of any name, so "Another" has to be there.
        // VelmorUserPrefs keeps such sections for the run only, as dictionary_sections_are_live
        // checks.
        QVERIFY(base->to_json().find("\"Another\"") != std::string::npos);
    }

    // How a file's general_prefs merge into the defaults, and which options announce it.
    void merge_rules_data() {
        // An event is due when the merged text differs from the one held before, or when there was
        // none. A value that cannot be an option is dropped by itself and the options beside it
        // still load.
        QTest::addColumn<QByteArray>("general");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");  // null: missing
        QTest::addColumn<bool>("fires");
        QTest::newRow("equal to the default") << QByteArray(R"({"dashboard_preferences": {"alerts_dwell_time": "2"}})")
                                              << "dashboard_preferences" << "alerts_dwell_time" << "2" << false;
        QTest::newRow("differs from the default")
            << QByteArray(R"({"dashboard_preferences": {"alerts_dwell_time": "7"}})") << "dashboard_preferences"
            << "alerts_dwell_time" << "7" << true;
        QTest::newRow("default kept when the file lacks it") << QByteArray(R"({"dashboard_preferences": {}})")
                                                             << "dashboard_preferences" << "alerts_minimize_time"
                                                             << "5" << false;
        QTest::newRow("user files default replaced")
            << QByteArray(R"({"preferences": {"preset_file_dir": "/data/presets"}})") << "preferences"
            << "preset_file_dir" << "/data/presets" << true;
        QTest::newRow("section without defaults is created")
            << QByteArray(R"({"analysis_map": {"track_selections": "12,14"}})") << "analysis_map"
            << "track_selections" << "12,14" << true;
        QTest::newRow("boolean becomes its text") << QByteArray(R"({"setup": {"setup_enabled": false}})") << "setup"
                                                  << "setup_enabled" << "False" << true;
        // The comparison comes after the conversion to text: the JSON number 2 becomes "2", equals
        // the default and fires nothing.
        QTest::newRow("whole number becomes digits")
            << QByteArray(R"({"dashboard_preferences": {"alerts_dwell_time": 2}})") << "dashboard_preferences"
            << "alerts_dwell_time" << "2" << false;
        // The digits of the file are not kept. 2.50 is parsed to a number first and then written
        // in its shortest form, "2.5".
        QTest::newRow("fraction") << QByteArray(R"({"s": {"o": 2.50}})") << "s" << "o" << "2.5" << true;
        // The null QString stands for a missing option, which is different from one with empty
        // text.
        QTest::newRow("option of a bad kind is skipped") << QByteArray(R"({"s": {"o": [1], "p": "x"}})") << "s"
                                                         << "o" << QString() << false;
        QTest::newRow("its neighbours load") << QByteArray(R"({"s": {"o": [1], "p": "x"}})") << "s" << "p" << "x"
                                             << true;
        QTest::newRow("section of a bad kind is skipped") << QByteArray(R"({"s": "text", "t": {"o": "y"}})") << "t"
                                                          << "o" << "y" << true;
    }
    void merge_rules() {
        QFETCH(QByteArray, general);
        QFETCH(QString, section);
        QFETCH(QString, option);
        QFETCH(QString, text);
        QFETCH(bool, fires);
        TempDir dir;
        dir.write("prefs.json", R"({"general_prefs": )" + general + R"(, "unknown": {"k": 1}})");
        // Opened without waiting, so the recorder is connected before the merge raises its events.
        auto prefs = open_prefs(dir);
        Changes changes(*prefs);
        prefs->wait_loaded();
        const auto held = prefs->get_pref(section.toStdString(), option.toStdString());
        QCOMPARE(held.has_value(), !text.isNull());
        if (held) QCOMPARE(QString::fromStdString(*held), text);
        QCOMPARE(changes.count(section, option), fires ? 1 : 0);
        // Top-level keys other than the three are not kept.
        prefs->set_pref("help", "h", false);
        // The change just made is what causes a save. Without one, the file would stay as written
        // above and still contain "unknown".
        prefs->flush();
        // The three top-level keys are alerts, analysis and general_prefs.
        QCOMPARE(file_json(dir).size(), size_t(3));
        QVERIFY(!file_json(dir).contains("unknown"));
    }

    void dictionary_sections_are_live() {
        TempDir dir;
        {
            // The inner block destroys this store before the file is read and a second store is
            // opened on the same folder.
            auto prefs = open_loaded(dir);
            // The result is a reference into the store, and a missing entry is created as an empty
            // object first. What is assigned through it becomes part of the stored section.
            Json& page = prefs->get_pref_dict("analysis", "p1");
            QCOMPARE(page, Json::object());
            page["locked"] = true;
            // Fifty more entries in the same section would make the reference dangle if the
            // container moved its elements while growing. Callers rely on references staying valid
            // across insertions.
            for (int i = 0; i < 50; ++i) prefs->get_pref_dict("analysis", "more_" + std::to_string(i));
            page["dash_name"] = "Main";  // still the stored page
            prefs->get_pref_section("analysis")["p2"] = Json{{"gauges", Json::array()}};
            // A section of another name lives for the run only.
            prefs->set_pref_dict("dashboard", "k", Json{{"v", 1}});
            QCOMPARE(prefs->get_pref_dict("dashboard", "k"), (Json{{"v", 1}}));
            // Assigning through a reference cannot tell the store anything. This call goes through
            // the store after those edits, and the file has to contain them as well as the
            // removal.
            prefs->remove_pref("analysis", "more_0");
            prefs->flush();
        }
        const Json file = file_json(dir);
        // Compared in canonical form because locked and dash_name were added in an order that need
        // not match the literal.
        QCOMPARE(canon(file["analysis"]["p1"]), canon(Json{{"locked", true}, {"dash_name", "Main"}}));
        QCOMPARE(file["analysis"]["p2"], (Json{{"gauges", Json::array()}}));
        QVERIFY(!file["analysis"].contains("more_0"));
        QVERIFY(file["analysis"].contains("more_1"));
        QVERIFY(!file.contains("dashboard"));
        auto again = open_loaded(dir);
        // The section was never written, so the new run starts with an empty one; asking for it
        // does not throw.
        QVERIFY(again->get_pref_section("dashboard").empty());
        QCOMPARE(again->get_pref_dict("analysis", "p1")["dash_name"], Json("Main"));
        // Alert rules are held as collection objects and reached through get_alertrules and
        // set_alertrules, so "alerts" is refused as a dictionary section.
        QVERIFY_THROWS_EXCEPTION(ValueError, again->get_pref_section("alerts"));
    }

    void base_store_keeps_every_section() {
        TempDir dir;
        {
            // The base store takes no codec, since it has no alert rules.
            auto prefs = UserPrefs::create_instance(dir.path(), "/u");
            prefs->wait_loaded();
            prefs->set_pref_dict("dashboard", "k", Json{{"v", 1}});
            prefs->init_pref_section("s");
            prefs->set_pref("s", "o", 1.5);
            prefs->flush();
        }
        // The file holds what was set and nothing else: no empty alerts or analysis entries and no
        // default options, unlike a file from VelmorUserPrefs.
        QCOMPARE(canon(file_json(dir)), canon(Json{{"dashboard", {{"k", {{"v", 1}}}}}, {"general_prefs", {{"s", {{"o", "1.5"}}}}}}));
        auto again = UserPrefs::create_instance(dir.path(), "/u");
        again->wait_loaded();
        QCOMPARE(again->get_pref_dict("dashboard", "k"), (Json{{"v", 1}}));
        QCOMPARE(again->get_pref_float("s", "o"), std::optional<double>(1.5));
    }

    void alert_rules() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        // For an unknown channel the caller gets a new empty collection that the store does not
        // keep. Rules added to it are lost unless they are handed back through set_alertrules.
        const auto empty = prefs->get_alertrules("RPM");
        QCOMPARE(empty->channel_name, std::string("RPM"));
        QCOMPARE(rules_of(empty), Json::array());
        QVERIFY(prefs->alert_rules().empty());  // not stored
        prefs->flush();
        QVERIFY(!QFile::exists(prefs_path(dir)));  // and not saved

        auto rules = std::make_shared<FakeRules>("RPM", Json::array({Json{{"above", 9000}}}));
        prefs->set_alertrules("RPM", rules);
        // This compares the pointers, so the very same object comes back and not a copy. A caller
        // that changes it changes the stored rules.
        QCOMPARE(prefs->get_alertrules("RPM"), AlertRuleCollectionPtr(rules));
        // A null collection is refused, and the rules stored before stay in place, as the reopened
        // store confirms below.
        QVERIFY_THROWS_EXCEPTION(ValueError, prefs->set_alertrules("RPM", nullptr));
        prefs->flush();
        QCOMPARE(canon(file_json(dir)["alerts"]["RPM"]), canon(Json{{"channel", "RPM"}, {"alert_rules", rules->rules}}));
        // The first store is still open, but its flush has finished, so the second one reads a
        // complete file.
        auto again = open_loaded(dir);
        QCOMPARE(rules_of(again->get_alertrules("RPM")), rules->rules);
    }

    void import_and_export() {
        TempDir source_dir;
        TempDir target_dir;
        auto source = open_loaded(source_dir);
        source->set_pref_dict("analysis", "p", Json{{"x", 1}});
        source->set_alertrules("Speed", std::make_shared<FakeRules>("Speed", Json::array({1})));
        source->set_pref("help", "h", false);
        auto target = open_loaded(target_dir);
        Changes changes(*target);
        // Imported data passes between two stores with the same user files folder, so their
        // defaults agree and the whole texts can be compared.
        target->import_prefs(source->export_prefs());
        QCOMPARE(target->to_json(), source->to_json());
        // The target had no option h, so the import announces it once, just as a load would.
        QCOMPARE(changes.count("help", "h"), 1);
        target->flush();
        // The import counts as a change and is saved without any further set call.
        QCOMPARE(read_file(prefs_path(target_dir)).toStdString(), source->to_json());
    }

    // --- Loading on the writer thread

    void early_readers_see_defaults_until_loaded() {
        TempDir dir;
        dir.write("prefs.json",
                  R"({"general_prefs": {"setup": {"setup_enabled": "False"},
                      "dashboard_preferences": {"alerts_dwell_time": "9"}}})");
        auto prefs = open_prefs(dir);
        // Spy and recorder have to be connected before the merge, or its signals would be missed.
        QSignalSpy loaded(prefs.get(), &UserPrefs::loaded);
        Changes changes(*prefs);
        prefs->init_pref_section("setup");
        // The result of the read waits for the event loop, which does not run between here and
        // wait_loaded. However quickly the reader finishes, the defaults stay visible until then.
        QVERIFY(!prefs->is_loaded());
        // The section exists but is empty, so true is the passed default. After the merge the same
        // call returns the stored "False" instead.
        QCOMPARE(prefs->get_pref_bool("setup", "setup_enabled", true), std::optional<bool>(true));
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_dwell_time"), std::optional<std::string>("2"));
        prefs->wait_loaded();
        QVERIFY(prefs->is_loaded());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(prefs->get_pref_bool("setup", "setup_enabled", true), std::optional<bool>(false));
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_dwell_time"), std::optional<std::string>("9"));
        // Both events come from the merge: setup_enabled had no value before, and
        // alerts_dwell_time goes from "2" to "9".
        QCOMPARE(changes.count("setup", "setup_enabled"), 1);
        QCOMPARE(changes.count("dashboard_preferences", "alerts_dwell_time"), 1);
        prefs->wait_loaded();  // once merged, again is nothing
        QCOMPARE(loaded.count(), 1);
    }

    void events_arrive_on_the_gui_thread() {
        TempDir dir;
        dir.write("prefs.json", R"({"general_prefs": {"analysis_map": {"track_selections": "3"}}})");
        auto prefs = open_prefs(dir);
        QSignalSpy loaded(prefs.get(), &UserPrefs::loaded);
        Changes changes(*prefs);
        prefs->flush();  // the read is done and its result posted
        // Nothing was set early, so flush waits for the read but leaves the merge to the event
        // loop. With early changes it has to merge by itself, as
        // setters_before_the_load_win_and_keep_the_file shows.
        QVERIFY(!prefs->is_loaded());
        QCoreApplication::processEvents();
        QVERIFY(prefs->is_loaded());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(changes.count("analysis_map", "track_selections"), 1);
        prefs->set_pref("analysis_map", "track_selections", "4");
        // One event from the merge and one from set_pref, which raises it before returning; no
        // further event processing is needed.
        QCOMPARE(changes.list.size(), size_t(2));
        for (const auto& change : changes.list) QCOMPARE(change.thread, QThread::currentThread());
        // Ties the recorded thread to the application's thread; without this the loop above would
        // show only that the test and the events share one.
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
    }

    // Changes made before the merge take precedence over the file, entry by entry. Whatever was
    // not touched early still has to come from the file, both in memory and in the next save.
    void setters_before_the_load_win_and_keep_the_file() {
        TempDir dir;
        const QByteArray original = R"({"alerts": {"Speed": {"channel": "Speed", "alert_rules": [1]},
                                         "RPM": {"channel": "RPM", "alert_rules": [2]}},
            "analysis": {"p1": {"a": 1}, "p2": {"b": 2}, "p3": {"c": 3}},
            "general_prefs": {"dashboard_preferences": {"alerts_dwell_time": "9", "alerts_minimize_time": "8"}}})";
        dir.write("prefs.json", original);
        auto prefs = open_prefs(dir);
        Changes changes(*prefs);
        prefs->set_pref("dashboard_preferences", "alerts_dwell_time", 4);
        // The early page replaces the one in the file as a whole. The two are not combined, so the
        // key a of the file's p1 is gone afterwards.
        prefs->set_pref_dict("analysis", "p1", Json{{"new", true}});
        // p2 has not been loaded yet, so there is nothing to erase at this point. The removal has
        // to be remembered, or the merge would bring the page back.
        prefs->remove_pref("analysis", "p2");
        prefs->set_alertrules("RPM", std::make_shared<FakeRules>("RPM", Json::array({7})));
        QVERIFY(!prefs->is_loaded());
        QCOMPARE(read_file(prefs_path(dir)), original);  // the early changes did not replace the file

        prefs->flush();  // merges the file, then saves the merged state
        // The early changes have to be saved, and saving them without the file's content would
        // lose that content, so flush completes the merge first.
        QVERIFY(prefs->is_loaded());
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_dwell_time"), std::optional<std::string>("4"));
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_minimize_time"), std::optional<std::string>("8"));
        // The merge keeps "4" and so has nothing to announce for this option. The untouched
        // alerts_minimize_time goes from "5" to "8" and gets its own event.
        QCOMPARE(changes.count("dashboard_preferences", "alerts_dwell_time"), 1);  // the early set only
        QCOMPARE(changes.count("dashboard_preferences", "alerts_minimize_time"), 1);
        // The section is read through at() below, which throws for a missing page instead of
        // creating an empty one.
        const auto& analysis = prefs->get_pref_section("analysis");
        QCOMPARE(analysis.at("p1"), (Json{{"new", true}}));
        QVERIFY(!analysis.contains("p2"));
        QCOMPARE(analysis.at("p3"), (Json{{"c", 3}}));
        QCOMPARE(rules_of(prefs->get_alertrules("RPM")), Json::array({7}));
        QCOMPARE(rules_of(prefs->get_alertrules("Speed")), Json::array({1}));

        const Json file = file_json(dir);
        QCOMPARE(file["general_prefs"]["dashboard_preferences"]["alerts_dwell_time"], Json("4"));
        QCOMPARE(file["general_prefs"]["dashboard_preferences"]["alerts_minimize_time"], Json("8"));
        QCOMPARE(canon(file["analysis"]), canon(Json{{"p1", {{"new", true}}}, {"p3", {{"c", 3}}}}));
        QCOMPARE(file["alerts"]["Speed"]["alert_rules"], Json::array({1}));
        QCOMPARE(file["alerts"]["RPM"]["alert_rules"], Json::array({7}));
        // Early changes must not make a good file look broken and have it moved aside.
        QVERIFY(broken_files(dir).isEmpty());
    }

    void destroying_before_the_load_keeps_early_changes() {
        TempDir dir;
        dir.write("prefs.json", R"({"general_prefs": {"help": {"a": "False"}}})");
        // The temporary store dies at the end of this statement. Its destructor has to merge the
        // file and finish the save before returning, since the next line already reads the result.
        open_prefs(dir)->set_pref("help", "b", false);  // destroyed at once
        const Json file = file_json(dir);
        QCOMPARE(canon(file["general_prefs"]["help"]), canon(Json{{"a", "False"}, {"b", "False"}}));
    }

    // --- Saving

    void quick_changes_end_with_the_last_state() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        prefs->init_pref_section("user_prefs");
        // The hook runs during the save on the writer thread while this thread keeps setting
        // values, so the vector needs the lock.
        std::mutex mutex;
        std::vector<long long> written;  // the counter of every save, in write order
        set_before_rename_hook([&](const QString& temp, const QString&) {
            // At this point the temporary file is complete but not yet renamed, so it shows
            // exactly what this save is about to put in place.
            const QByteArray data = read_file(temp);
            const Json doc = parse_json(std::string_view(data.constData(), static_cast<size_t>(data.size())));
            const Json& user_prefs = doc.at("general_prefs").at("user_prefs");
            // The save caused by the first set may run before any counter exists, and at() would
            // throw there.
            if (!user_prefs.contains("counter")) return;  // the save of "region"
            std::lock_guard lock(mutex);
            written.push_back(std::stoll(user_prefs.at("counter").get<std::string>()));
        });
        prefs->set_pref("user_prefs", "region", "Europe");
        // Saves may be merged, so fewer than 300 can reach the disk. Which ones do depends on
        // timing; what is fixed is that the last state gets there.
        for (int i = 0; i < 300; ++i) prefs->set_pref("user_prefs", "counter", i);
        prefs->flush();
        // The hook refers to locals of this function, so it is removed as soon as the flush has
        // ended the writes.
        set_before_rename_hook({});
        const Json file = file_json(dir);
        QCOMPARE(file["general_prefs"]["user_prefs"]["counter"], Json("299"));
        QCOMPARE(file["general_prefs"]["user_prefs"]["region"], Json("Europe"));
        std::lock_guard lock(mutex);
        QVERIFY(!written.empty());
        QCOMPARE(written.back(), 299LL);
        QVERIFY(std::is_sorted(written.begin(), written.end()));  // never an older state after a newer one
        // With the check above this means strictly rising counters: 0, 57, 299 passes, 57, 57
        // would mean a state saved twice, and 57, 12 an older one written late.
        QVERIFY(std::adjacent_find(written.begin(), written.end()) == written.end());
    }

    void failed_rename_keeps_the_old_file() {
        TempDir dir;
        auto prefs = open_loaded(dir);
        prefs->set_pref("help", "a", false);
        prefs->flush();
        const QByteArray before = read_file(prefs_path(dir));
        // Throwing between the finished temporary file and the rename stands for an interruption
        // at the last moment before the old file is replaced.
        set_before_rename_hook([](const QString&, const QString&) { throw std::runtime_error("power cut"); });
        prefs->set_pref("help", "b", false);
        // The failed save must not make flush throw or wait forever; the error shows up in the log
        // alone.
        prefs->flush();
        QCOMPARE(read_file(prefs_path(dir)), before);
        // The temporary file is removed on failure too.
        QVERIFY(!QFile::exists(prefs_path(dir) + ".tmp"));
        QVERIFY(logged("UserPrefs: Error saving preferences. "));
        set_before_rename_hook({});
        prefs->set_pref("help", "c", false);  // the next change writes everything
        prefs->flush();
        // b was part of the failed save. It is here because the failure left the state in memory
        // intact and a save writes the whole state.
        QCOMPARE(canon(file_json(dir)["general_prefs"]["help"]), canon(Json{{"a", "False"}, {"b", "False"}, {"c", "False"}}));
    }

    // --- Broken files

    void broken_file_is_moved_aside_data() {
        // The second column tells whether the store has to set the file aside or leave it alone.
        // Text that is valid JSON but no object counts as broken as well.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("moved");
        QTest::newRow("not JSON") << QByteArray("{broken") << true;
        QTest::newRow("cut short") << QByteArray("{\"general_prefs\": {\"help\": {\"a\": \"Fal") << true;
        QTest::newRow("a list") << QByteArray("[1, 2]") << true;
        QTest::newRow("a text") << QByteArray("\"prefs\"") << true;
        // A file of zero bytes exists but holds no JSON value, so it is broken and not treated
        // like a missing file.
        QTest::newRow("empty") << QByteArray("") << true;
        // The depth would exhaust the stack of a parser that recurses without a limit; it has to
        // end as an ordinary load error.
        QTest::newRow("nested 100 000 deep")
            << "{\"general_prefs\": {\"help\": {\"a\": " + velmor::testing::nested_json(100000) + "}}}" << true;
        // null is valid JSON and says that there is nothing to merge, so the file stays where it
        // is.
        QTest::newRow("null merges nothing") << QByteArray("null") << false;
    }
    void broken_file_is_moved_aside() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, moved);
        TempDir dir;
        dir.write("prefs.json", contents);
        auto prefs = open_loaded(dir);
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_dwell_time"), std::optional<std::string>("2"));
        prefs->flush();
        if (!moved) {
            // The file is neither moved nor rewritten, since nothing was changed.
            QCOMPARE(read_file(prefs_path(dir)), contents);
            QVERIFY(broken_files(dir).isEmpty());
            return;
        }
        QVERIFY(logged("UserPrefs: Error loading preferences, using defaults. "));
        QVERIFY(!QFile::exists(prefs_path(dir)));  // the defaults are not written
        const QStringList broken = broken_files(dir);
        QCOMPARE(broken.size(), 1);
        // Moving aside keeps the bytes as they were, so the user's data can still be recovered
        // from that file.
        QCOMPARE(read_file(dir.file(broken[0])), contents);

        prefs->set_pref("help", "a", false);  // a real change writes a new file
        prefs->flush();
        QCOMPARE(file_json(dir)["general_prefs"]["help"]["a"], Json("False"));
        // The new save goes to prefs.json and leaves the file set aside untouched.
        QCOMPARE(read_file(dir.file(broken[0])), contents);
    }

    // One unusable alert entry costs that entry and nothing more. Since the next save would drop
    // it from the file, the original is set aside first.
    void bad_alert_entry_is_skipped_and_kept() {
        TempDir dir;
        // B and D fail in FakeCodec::from_dict in two ways, KeyError for the missing channel and
        // ValueError for the 5. They sit between and after good entries, so the load has to go on
        // past a failure.
        const Json original = {
            {"alerts",
             {{"A", {{"channel", "A"}, {"alert_rules", Json::array({1})}}},
              {"B", {{"alert_rules", Json::array()}}},  // no channel
              {"C", {{"channel", "C"}, {"alert_rules", Json::array({3})}}},
              {"D", {{"channel", "D"}, {"alert_rules", 5}}}}},  // rules not a list
            {"analysis", {{"p", {{"x", 1}}}}},
            {"general_prefs", {{"dashboard_preferences", {{"alerts_dwell_time", "6"}}}}}};
        dir.write("prefs.json", QByteArray::fromStdString(original.dump()));
        auto prefs = open_loaded(dir);
        QCOMPARE(prefs->alert_rules().size(), size_t(2));
        QCOMPARE(rules_of(prefs->get_alertrules("A")), Json::array({1}));
        QCOMPARE(rules_of(prefs->get_alertrules("C")), Json::array({3}));
        // The skipped channel behaves like one without rules: the caller gets a new empty
        // collection.
        QCOMPARE(rules_of(prefs->get_alertrules("B")), Json::array());
        QCOMPARE(prefs->get_pref("dashboard_preferences", "alerts_dwell_time"), std::optional<std::string>("6"));
        QCOMPARE(prefs->get_pref_dict("analysis", "p"), (Json{{"x", 1}}));
        QVERIFY(logged("UserPrefs: Error loading preferences, skipped the alert rules of channel B. "));
        QVERIFY(logged("UserPrefs: Error loading preferences, skipped the alert rules of channel D. "));
        // No option was set here, yet a new prefs.json is expected, because the load itself left a
        // usable state to write. With an unreadable file the defaults are not written.
        prefs->flush();

        // The whole original is kept aside, the loaded state is the new file.
        const QStringList broken = broken_files(dir);
        QCOMPARE(broken.size(), 1);
        const QByteArray kept = read_file(dir.file(broken[0]));
        QCOMPARE(canon(parse_json(kept.toStdString())), canon(original));
        const Json file = file_json(dir);
        // B and D now exist in the file set aside and no longer in prefs.json.
        QCOMPARE(file["alerts"].size(), size_t(2));
        QVERIFY(file["alerts"].contains("A") && file["alerts"].contains("C"));
        QCOMPARE(file["general_prefs"]["dashboard_preferences"]["alerts_dwell_time"], Json("6"));
        QCOMPARE(canon(file["analysis"]), canon(original["analysis"]));
    }

    // --- The settings root

    void system_settings() {
        TempDir dir;
        // The factory decides which kind of store the settings create; it carries the codec, so
        // SystemSettings itself needs no knowledge of alert rules.
        SystemSettings settings(dir.path(), velmor::testing::build_base_dir(), VelmorUserPrefs::factory(codec()));
        QCOMPARE(settings.data_dir, dir.path());
        QCOMPARE(settings.get_default_data_dir(), dir.path());
        QCOMPARE(settings.get_default_user_files_dir(), QDir::home().filePath("Documents"));
        // The channels are a shared instance, so the settings must hold that same one and not a
        // copy.
        QCOMPARE(settings.systemChannels, SystemChannels::get_instance());
        QVERIFY(!settings.runtimeChannels.channels().empty());
        // Checks the actual type behind the base pointer; the result is null if the factory was
        // not used.
        auto* prefs = dynamic_cast<VelmorUserPrefs*>(settings.userPrefs.get());
        QVERIFY(prefs);
        QCOMPARE(prefs->prefs_file(), dir.file("prefs.json"));
        QCOMPARE(prefs->user_files_dir(), settings.get_default_user_files_dir());
        prefs->wait_loaded();
        // The folder reaches the option's default through the store's user_files_dir, as "/u" does
        // in the other tests.
        QCOMPARE(prefs->get_pref("preferences", "preset_file_dir"),
                 std::optional<std::string>(settings.get_default_user_files_dir().toStdString()));

        SystemSettings plain(dir.path(), velmor::testing::build_base_dir());
        // Without a factory a base store is created. The pointer is checked first, because the
        // cast of a null pointer is null too and would pass the second half.
        QVERIFY(plain.userPrefs && !dynamic_cast<VelmorUserPrefs*>(plain.userPrefs.get()));
    }

    void windows_documents_folder() {
        TempDir dir;
        // The files matter only for the folders they create: one home with a Desktop folder inside
        // and one without.
        dir.write("with/Desktop/keep", "");
        dir.write("without/file", "");
        QCOMPARE(SystemSettings::windows_documents_dir(dir.file("with")), dir.file("with/Documents"));
        // If the given folder has no Desktop, the result is Documents beside it and not inside it:
        // "without" gives the Documents of its parent.
        QCOMPARE(SystemSettings::windows_documents_dir(dir.file("without")), dir.file("Documents"));
    }
};

// The tests need an application object, since they process events and compare with its thread, but
// no display. The .moc include has to follow because the Q_OBJECT class is defined in this source
// file and not in a header.
VELMOR_TEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"
