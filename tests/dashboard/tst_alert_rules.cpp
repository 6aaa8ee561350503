// Alert rules: the range test, the two timed tests on a fake clock, a collection's check, the
// dictionary form and its errors, and the rules of prefs.json read and written by the store.
#include "core/errors.h"
#include "core/fileio.h"
#include "core/prefs.h"
#include "dashboard/alerts/alertrules.h"

#include "support/fake_clock.h"
#include "support/testkit.h"
#include "support/test_main.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::TempDir;

// Takes alert rules from a single threshold comparison up to a stored preference file. The
// data-driven slots hand each row to a rule or collection made by the helpers and compare the
// answers. Rules remember when their value went in or out of range, so samples have to be fed in
// time order; the time is an argument in most timed calls and comes from the fake clock in one
// test. The later tests turn rules into dictionaries and back, first directly and then through the
// preference store, which is flushed before its file is read.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Makes an enabled rule without actions. Delays left at 0 still need two samples in range before
// the rule starts, because the first one only records the time.
AlertRulePtr alertrules_rule(const char* type, std::optional<double> lo, std::optional<double> hi, double act = 0,
                             double deact = 0) {
    return std::make_shared<AlertRule>(true, type, lo, hi, act, deact);
}

// Stored form of a rule, with null for the bound that >= does not use and one colour action by
// default. Whole numbers such as 50 come back as doubles after a load, which matters wherever the
// text is compared.
Json alertrules_rule_json(const char* kind_json = R"([{"color_alertaction": {"color": [1, 1, 0, 1]}}])") {
    return Json{{"enabled", true},         {"range_type", ">="},     {"low_threshold", 50},
                {"high_threshold", nullptr}, {"activate_sec", 0},      {"deactivate_sec", 1.5},
                {"alert_actions", parse_json(kind_json)}};
}

}  // namespace

class TestAlertRules : public QObject {
    Q_OBJECT

private slots:
    void range_bounds_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<double>>("lo");
        QTest::addColumn<std::optional<double>>("hi");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("inside");
        const std::optional<double> none;
        // Both ends belong to the range: 20.0 is inside 10 to 20 and 20.01 is not.
        QTest::newRow("between at low") << "-" << std::optional<double>(10) << std::optional<double>(20) << 10.0 << true;
        QTest::newRow("between at high") << "-" << std::optional<double>(10) << std::optional<double>(20) << 20.0 << true;
        QTest::newRow("between above") << "-" << std::optional<double>(10) << std::optional<double>(20) << 20.01 << false;
        QTest::newRow("between below") << "-" << std::optional<double>(10) << std::optional<double>(20) << 9.99 << false;
        QTest::newRow(">= at bound") << ">=" << std::optional<double>(50) << none << 50.0 << true;
        QTest::newRow(">= below") << ">=" << std::optional<double>(50) << none << 49.9 << false;
        QTest::newRow("<= at bound") << "<=" << none << std::optional<double>(5) << 5.0 << true;
        QTest::newRow("<= above") << "<=" << none << std::optional<double>(5) << 5.1 << false;
        // A range type the rule does not know answers false, even though 50 lies between both
        // bounds.
        QTest::newRow("unknown type") << "=" << std::optional<double>(0) << std::optional<double>(100) << 50.0 << false;
        // When the bound a type needs is missing, the other one must not stand in for it. In the
        // <= row, -50 against the low bound of 0 would be true, yet the answer is false.
        QTest::newRow("between without high") << "-" << std::optional<double>(0) << none << 50.0 << false;
        QTest::newRow(">= without low") << ">=" << none << std::optional<double>(0) << 50.0 << false;
        QTest::newRow("<= without high") << "<=" << std::optional<double>(0) << none << -50.0 << false;
        QTest::newRow("NaN is outside") << ">=" << std::optional<double>(0) << none << std::nan("") << false;
    }
    void range_bounds() {
        QFETCH(QString, type);
        QFETCH(std::optional<double>, lo);
        QFETCH(std::optional<double>, hi);
        QFETCH(double, value);
        QFETCH(bool, inside);
        QCOMPARE(alertrules_rule(type.toUtf8().constData(), lo, hi)->is_within_threshold(value), inside);
    }

    // Samples (time, value) against one ">= 50" rule; the expected start and end answers per sample.
    void timed_tests_data() {
        QTest::addColumn<double>("activate_sec");
        QTest::addColumn<double>("deactivate_sec");
        QTest::addColumn<QList<QPointF>>("samples");
        QTest::addColumn<QString>("starts");  // one letter per sample: s start, e end, - neither
        // The first sample in range only records the time. At 0.1 s the delay of 0 has passed and
        // the rule starts; at 0.2 s it is reported again, since check_rules lists a rule for as
        // long as it qualifies, not just once. Going out at 0.3 s is recorded in the same way and
        // ends the rule at 0.4 s.
        QTest::newRow("no delay: second sample inside starts, second outside ends")
            << 0.0 << 0.0 << QList<QPointF>{{0, 60}, {0.1, 60}, {0.2, 70}, {0.3, 10}, {0.4, 10}} << "-ss-e";
        QTest::newRow("2 s at 0.5 s steps: starts at 2.0 s, 1.9 counts as 1")
            << 2.0 << 0.0 << QList<QPointF>{{0, 60}, {0.5, 60}, {1.0, 60}, {1.5, 60}, {1.9, 60}, {2.0, 60}} << "-----s";
        // The sample at 0.5 s drops the start recorded at 0 s. Counting begins again at 0.8 s, so
        // 1.5 s is only 0.7 s in and 1.8 s completes the second. Had the first start been kept,
        // 1.5 s would already give an s.
        QTest::newRow("one sample outside restarts the delay")
            << 1.0 << 5.0 << QList<QPointF>{{0, 60}, {0.5, 10}, {0.8, 60}, {1.5, 60}, {1.8, 60}} << "----s";
        QTest::newRow("end delay counts whole seconds outside")
            << 0.0 << 1.0 << QList<QPointF>{{0, 60}, {0.1, 60}, {1, 10}, {1.9, 10}, {2.0, 10}} << "-s--e";
    }
    void timed_tests() {
        QFETCH(double, activate_sec);
        QFETCH(double, deactivate_sec);
        QFETCH(QList<QPointF>, samples);
        QFETCH(QString, starts);
        AlertRuleCollection rules("RPM", {alertrules_rule(">=", 50, std::nullopt, activate_sec, deactivate_sec)});
        QString got;
        for (const QPointF& s : samples) {
            // The points hold time in x and value in y, while check_rules takes the value first.
            const auto check = rules.check_rules(s.y(), s.x());
            // One rule cannot start and end on the same sample. The letter chosen below relies on
            // that, as an s would hide an e.
            QVERIFY(check.to_start.empty() || check.to_end.empty());
            got += !check.to_start.empty() ? 's' : !check.to_end.empty() ? 'e' : '-';
        }
        QCOMPARE(got, starts);
    }

    // Without a time argument check_rules reads the application clock, which the fake clock
    // replaces. After 0.9 s the 1 s delay is still running; the next 0.1 s completes it.
    void timed_tests_use_the_application_clock() {
        velmor::testing::FakeClock clock;
        AlertRuleCollection rules("RPM", {alertrules_rule(">=", 50, std::nullopt, 1.0)});
        QVERIFY(rules.check_rules(60).to_start.empty());
        clock.advance(0.9);
        QVERIFY(rules.check_rules(60).to_start.empty());
        clock.advance(0.1);
        QCOMPARE(rules.check_rules(60).to_start.size(), size_t(1));
    }

    // Disabling stops both timed tests before they change the recorded times. The start of 0.0
    // survives the sample outside the range at 1 s, so once the rule is enabled again the sample
    // at 2 s meets the 2 s delay at once.
    void disabled_rule_keeps_its_timers() {
        auto rule = alertrules_rule(">=", 50, std::nullopt, 2.0);
        QVERIFY(!rule->should_activate(60, 0.0));
        rule->enabled = false;
        QVERIFY(!rule->should_activate(10, 1.0));  // outside, but a disabled rule clears nothing
        QVERIFY(!rule->should_deactivate(10, 1.0));
        QCOMPARE(rule->activate_start, std::optional<double>(0.0));
        QVERIFY(!rule->deactivate_start);
        rule->enabled = true;
        QVERIFY(rule->should_activate(60, 2.0));  // counted from the old start
    }

    // The start list follows the order of the collection. The three ranges overlap, so 65 starts
    // all of them on its second sample. At 55 only the rule from 60 up is outside: 0.2 s records
    // that and 0.3 s ends it, while the other two are still listed as starting.
    void collection_keeps_rule_order() {
        AlertRuleCollection empty("RPM");
        const auto none = empty.check_rules(10, 0);
        QVERIFY(none.to_start.empty() && none.to_end.empty());

        auto a = alertrules_rule(">=", 50, std::nullopt);
        auto b = alertrules_rule("<=", std::nullopt, 100);
        auto c = alertrules_rule(">=", 60, std::nullopt);
        AlertRuleCollection rules("RPM", {a, b, c});
        rules.check_rules(65, 0);
        const auto started = rules.check_rules(65, 0.1);
        QCOMPARE(started.to_start, (std::vector<AlertRulePtr>{a, b, c}));
        rules.check_rules(55, 0.2);
        const auto ended = rules.check_rules(55, 0.3);
        QCOMPARE(ended.to_end, std::vector<AlertRulePtr>{c});
        QCOMPARE(ended.to_start, (std::vector<AlertRulePtr>{a, b}));
    }

    void round_trip_keeps_settings_and_resets_run_time() {
        auto popup = std::make_shared<PopupAlertAction>("Oil?", "octagon", Rgba{0, 0, 1, 0.5});
        auto color = std::make_shared<ColorAlertAction>(Rgba{1, 1, 0, 1});
        auto rule = std::make_shared<AlertRule>(false, "-", 10, 20, 3, 4, std::vector<AlertActionPtr>{popup, color});
        // Run-time state is set on the original so that the copy can be seen to drop it: a start
        // time on the rule, the active and squelched flags on the popup.
        rule->activate_start = 5;
        popup->is_active = true;
        popup->is_squelched = true;
        AlertRuleCollection rules("Oil", {rule, alertrules_rule("<=", std::nullopt, 5)});

        const auto copy = rules.copy();
        // The original still holds its run-time state here, so equal text also shows that none of
        // that state is written out.
        QCOMPARE(to_canonical_json(copy->to_dict()), to_canonical_json(rules.to_dict()));
        QCOMPARE(copy->alert_rules.size(), size_t(2));
        const auto& r = *copy->alert_rules[0];
        QVERIFY(!r.activate_start && !r.deactivate_start);
        QCOMPARE(r.alert_actions.size(), size_t(2));
        // The copy has action objects of its own; with shared ones, answering a popup in one
        // collection would change the other.
        QVERIFY(r.alert_actions[0] != popup);
        const auto back = std::dynamic_pointer_cast<PopupAlertAction>(r.alert_actions[0]);
        QVERIFY(back);
        QCOMPARE(back->message, std::string("Oil?"));
        QCOMPARE(back->shape, std::optional<std::string>("octagon"));
        QVERIFY(!back->is_active && !back->is_squelched);
        QVERIFY(std::dynamic_pointer_cast<ColorAlertAction>(r.alert_actions[1]));
        QVERIFY(!copy->alert_rules[1]->low_threshold);
        QVERIFY(copy->to_dict()["alert_rules"][1]["low_threshold"].is_null());
        QCOMPARE(rule->to_string(), std::string("AlertRule: (10.0-20.0) (3.0sec/4.0sec) (disabled)"));
        // The copy equals the rule by value (run-time starts and flags aside), and stops doing so
        // when one setting or one action's field differs.
        QVERIFY(r.value_equals(*rule));
        // Each change below is made on a new copy, so a single difference decides the answer.
        auto changed = rules.copy();
        changed->alert_rules[0]->deactivate_sec = 5;
        QVERIFY(!changed->alert_rules[0]->value_equals(*rule));
        changed = rules.copy();
        std::dynamic_pointer_cast<PopupAlertAction>(changed->alert_rules[0]->alert_actions.at(0))->message = "Oil!";
        QVERIFY(!changed->alert_rules[0]->value_equals(*rule));
        changed = rules.copy();
        // The order of the actions is part of the value: the same two actions swapped make a
        // different rule.
        std::swap(changed->alert_rules[0]->alert_actions[0], changed->alert_rules[0]->alert_actions[1]);
        QVERIFY(!changed->alert_rules[0]->value_equals(*rule));
        QVERIFY(!popup->value_equals(*color));
    }

    // Shows which keys may be absent: a popup's message, shape and colour, a collection's
    // alert_rules and a rule's alert_actions. A null colour falls back to the default just as a
    // missing one does.
    void reading_defaults() {
        const Json d = parse_json(R"({"channel": "Oil", "alert_rules": [{"enabled": true, "range_type": "<=",
            "low_threshold": null, "high_threshold": 3, "activate_sec": 0, "deactivate_sec": 0,
            "alert_actions": [{"popup_alertaction": {}}, {"color_alertaction": {"color": null}}]}]})");
        const auto rules = AlertRuleCollection::from_dict(d);
        const auto& actions = rules->alert_rules.at(0)->alert_actions;
        const auto popup = std::dynamic_pointer_cast<PopupAlertAction>(actions.at(0));
        QVERIFY(popup);
        QCOMPARE(popup->message, std::string());
        QVERIFY(!popup->shape);
        QCOMPARE(popup->color_rgba, BaseAlertAction::DEFAULT_COLOR);
        QCOMPARE(std::dynamic_pointer_cast<ColorAlertAction>(actions.at(1))->color_rgba, BaseAlertAction::DEFAULT_COLOR);
        QCOMPARE(AlertRuleCollection::from_dict(Json{{"channel", "X"}})->alert_rules.size(), size_t(0));
        Json no_actions = alertrules_rule_json();
        no_actions.erase("alert_actions");
        QCOMPARE(AlertRule::from_dict(no_actions)->alert_actions.size(), size_t(0));
    }

    // KeyError is the answer to a missing key or an action kind that cannot be read, ValueError to
    // a key that is there with unusable content.
    void bad_entries_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("no channel") << R"({"alert_rules": []})" << "KeyError";
        QTest::newRow("rule without activate_sec")
            << R"({"channel": "X", "alert_rules": [{"enabled": true, "range_type": ">=", "low_threshold": 1,
                  "high_threshold": null, "deactivate_sec": 0}]})" << "KeyError";
        QTest::newRow("empty action object")
            << R"({"channel": "X", "alert_rules": [{"enabled": true, "range_type": ">=", "low_threshold": 1,
                  "high_threshold": null, "activate_sec": 0, "deactivate_sec": 0, "alert_actions": [{}]}]})"
            << "ValueError";
        QTest::newRow("led kind is not readable")
            << R"({"channel": "X", "alert_rules": [{"enabled": true, "range_type": ">=", "low_threshold": 1,
                  "high_threshold": null, "activate_sec": 0, "deactivate_sec": 0,
                  "alert_actions": [{"led_alertaction": {"led_position": "left"}}]}]})" << "KeyError";
        QTest::newRow("threshold as text")
            << R"({"channel": "X", "alert_rules": [{"enabled": true, "range_type": ">=", "low_threshold": "1",
                  "high_threshold": null, "activate_sec": 0, "deactivate_sec": 0}]})" << "ValueError";
        QTest::newRow("colour of three")
            << R"({"channel": "X", "alert_rules": [{"enabled": true, "range_type": ">=", "low_threshold": 1,
                  "high_threshold": null, "activate_sec": 0, "deactivate_sec": 0,
                  "alert_actions": [{"color_alertaction": {"color": [1, 0, 0]}}]}]})" << "ValueError";
    }
    void bad_entries() {
        QFETCH(QString, json);
        QFETCH(QString, error);
        try {
            // Reads through the codec, the same object type the preference store is given, so
            // these errors are the kind that make the store skip an entry.
            AlertRuleCollectionCodec().from_dict(parse_json(json.toStdString()));
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(QString(e.kind()), error);
        }
    }

    // The store reads the section with the codec: a bad entry is skipped and the file kept aside,
    // the rest loads, and a save writes the rules back in their dictionary form.
    void prefs_file_round_trip() {
        TempDir dir;
        Json file = Json::object();
        // Oil has no channel key, which the codec rejects with a KeyError; RPM beside it must
        // still load.
        file["alerts"] = Json{{"RPM", Json{{"channel", "RPM"}, {"alert_rules", Json::array({alertrules_rule_json()})}}},
                              {"Oil", Json{{"alert_rules", Json::array()}}}};
        file["general_prefs"] = Json{{"dashboard_preferences", Json{{"alerts_minimize_time", "7"}}}};
        dir.write("prefs.json", QByteArray::fromStdString(to_canonical_json(file)));
        const auto codec = std::make_shared<AlertRuleCollectionCodec>();
        {
            auto prefs = VelmorUserPrefs::create_instance(dir.path(), QStringLiteral("/u"), codec);
            prefs->wait_loaded();
            QCOMPARE(prefs->get_pref_int("dashboard_preferences", "alerts_minimize_time"), std::optional<long long>(7));
            QVERIFY(!prefs->alert_rules().contains("Oil"));
            auto rpm = std::dynamic_pointer_cast<AlertRuleCollection>(prefs->get_alertrules("RPM"));
            QVERIFY(rpm);
            QCOMPARE(rpm->alert_rules.size(), size_t(1));
            QVERIFY(prefs->get_alertrules("RPM") == rpm);  // the live object, every time
            // A channel without rules gets a new empty collection that the store does not keep, so
            // merely asking for a channel adds nothing to the saved file.
            auto fresh = std::dynamic_pointer_cast<AlertRuleCollection>(prefs->get_alertrules("Speed"));
            QVERIFY(fresh && fresh->alert_rules.empty());
            QVERIFY(!prefs->alert_rules().contains("Speed"));
            // The live object is changed in place, then handed back and flushed, so that the
            // change is on disk before the file is read below.
            rpm->alert_rules[0]->enabled = false;
            prefs->set_alertrules("RPM", rpm);
            prefs->flush();
        }
        // The trailing dot leaves out prefs.json itself and keeps only the copy set aside under a
        // longer name. That copy still holds the Oil entry, which the rewritten file drops.
        const QStringList aside = QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("prefs.json."));
        QCOMPARE(aside.size(), 1);
        const QByteArray kept = read_file(dir.file(aside[0]));
        QVERIFY(kept.contains("\"Oil\""));
        const QByteArray written = read_file(dir.file("prefs.json"));
        const Json back = parse_json(std::string_view(written.constData(), size_t(written.size())));
        // Numbers come back as the doubles they are held as (50 is written 50.0).
        Json expected = AlertRule::from_dict(alertrules_rule_json())->to_dict();
        // Expected comes from the same reading and writing code, so apart from the number form it
        // differs from the input only in this flag.
        expected["enabled"] = false;
        QCOMPARE(to_canonical_json(back["alerts"]["RPM"]["alert_rules"][0]), to_canonical_json(expected));
        QVERIFY(written.contains("\"low_threshold\": 50.0"));
        QVERIFY(!back["alerts"].contains("Oil"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestAlertRules)
#include "tst_alert_rules.moc"
