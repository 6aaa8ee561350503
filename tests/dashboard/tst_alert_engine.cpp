// The alert engine over one channel's rules: which colour the gauges show as rules start and end,
// the popup a channel shows while its popup rules overlap, and the guards on repeated answers.
#include "core/errors.h"
#include "core/json.h"
#include "dashboard/alerts/alertengine.h"

#include "support/test_main.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::dashboard;

namespace {

// Runs sample values through the alert engine and reads back what the dashboard state then shows.
// AlertEngineRun joins the two: feed passes each value to process_rules with a rising time and
// notes the channel's colour, and popup reads the message on show. The rules here start on the
// second matching sample in a row and end on the second one outside, which is why values mostly
// come in pairs. Other tests check how actions are stored, read back, compared and created, mostly
// without the engine.
const Rgba kAlertEngineYellow{1, 1, 0, 1};
const Rgba kAlertEngineRed{1, 0, 0, 1};

// Each call makes a new action as well as a new rule. The active flag lives on the action, so a
// shared one would carry state from one rule to another.
AlertRulePtr alertengine_color_rule(double low, const Rgba& color) {
    return std::make_shared<AlertRule>(true, ">=", low, std::nullopt, 0, 0,
                                       std::vector<AlertActionPtr>{std::make_shared<ColorAlertAction>(color)});
}

// The tests give only lo for ">=", only hi for "<=" and both for the "-" band, leaving the unused
// limit empty.
AlertRulePtr alertengine_popup_rule(const char* type, std::optional<double> lo, std::optional<double> hi,
                                    const std::string& message) {
    return std::make_shared<AlertRule>(true, type, lo, hi, 0, 0,
                                       std::vector<AlertActionPtr>{std::make_shared<PopupAlertAction>(message)});
}

// Feeds the values at 0.1 s steps and gives the channel's colour after each ("-" for none).
struct AlertEngineRun {
    // Must stay declared before engine: members are initialised in declaration order, and engine
    // is built from state.
    gauges::DashboardState state;
    AlertEngine engine{state};
    // Kept between calls of feed, so that several feeds form one continuous series and a rule
    // armed in one call can start in the next.
    double t = 0;

    // Gives one word per value, read right after that value is processed, so the position of a
    // word tells which sample changed the colour.
    QString feed(AlertRuleCollection& rules, std::initializer_list<double> values) {
        QStringList out;
        for (double v : values) {
            engine.process_rules(&rules, rules.channel_name, v, t += 0.1);
            const auto color = state.get_gauge_color(rules.channel_name);
            // A colour that is neither of the two prints "?", so it fails the comparison instead
            // of passing for no colour.
            out << (!color ? QStringLiteral("-")
                    : color->color_rgba == kAlertEngineRed ? QStringLiteral("red")
                    : color->color_rgba == kAlertEngineYellow ? QStringLiteral("yellow")
                    : QStringLiteral("?"));
        }
        return out.join(' ');
    }
    // A channel without an entry and one whose entry is null both read as "-", since either way
    // there is no popup to show.
    std::string popup(const std::string& channel) const {
        const auto& popups = state.get_popupalerts();
        const auto it = popups.find(channel);
        return it == popups.end() || !it->second ? std::string("-") : it->second->message;
    }
};

}  // namespace

// Tests that drive the engine build their own rules and AlertEngineRun, because active flags stay
// on the actions and colours in the state after a feed.
class TestAlertEngine : public QObject {
    Q_OBJECT

private slots:
    void colour_precedence_data() {
        QTest::addColumn<bool>("yellow_first");
        QTest::addColumn<QString>("colours");
        // values: 40, 65, 65, 55, 55, 40, 40
        QTest::newRow("yellow >=50 before red >=60") << true << "- red red red yellow yellow -";
        // Both rules start on the same sample, and the one later in the list shows. Here yellow
        // covers red from the start, red ends unseen at the second 55, and yellow goes at the
        // second 40.
        QTest::newRow("red >=60 before yellow >=50") << false << "- yellow yellow yellow yellow yellow -";
    }
    void colour_precedence() {
        QFETCH(bool, yellow_first);
        QFETCH(QString, colours);
        auto yellow = alertengine_color_rule(50, kAlertEngineYellow);
        auto red = alertengine_color_rule(60, kAlertEngineRed);
        // The order in this vector is the whole difference between the two rows; the rules and
        // values are the same.
        AlertRuleCollection rules("RPM", yellow_first ? std::vector<AlertRulePtr>{yellow, red}
                                                      : std::vector<AlertRulePtr>{red, yellow});
        AlertEngineRun run;
        // The first 65 only arms the rules; they start on the second.
        QCOMPARE(run.feed(rules, {40, 65}).split(' ').last(), QStringLiteral("-"));
        // Continues the series above, so the first 65 here is the second in a row. With yellow
        // first: 65 and 65 give red, the first 55 still red, the second 55 ends red and uncovers
        // yellow, the first 40 keeps it and the second clears it. section drops the leading "-",
        // which the check above has covered.
        QCOMPARE(run.feed(rules, {65, 65, 55, 55, 40, 40}), colours.section(' ', 1));
    }

    // An action already active is never pushed a second time, so one end clears it.
    void repeated_start_pushes_once() {
        AlertRuleCollection rules("RPM", {alertengine_color_rule(50, kAlertEngineRed)});
        AlertEngineRun run;
        QCOMPARE(run.feed(rules, {60, 60, 60, 60}), QStringLiteral("- red red red"));
        // Had the third and fourth 60 pushed the colour again, ending the rule once would leave a
        // copy behind and the second 10 would still read red.
        QCOMPARE(run.feed(rules, {10, 10}), QStringLiteral("red -"));
        QVERIFY(!rules.alert_rules[0]->alert_actions[0]->state().is_active);
    }

    void rule_without_actions_and_null_collection() {
        // The rule still starts and ends on these values, but has nothing to push, so the engine
        // must cope with an empty action list.
        AlertRuleCollection rules("RPM", {std::make_shared<AlertRule>(true, ">=", 50, std::nullopt)});
        AlertEngineRun run;
        QCOMPARE(run.feed(rules, {60, 60, 10, 10}), QStringLiteral("- - - -"));
        run.engine.process_rules(nullptr, "RPM", 60);
        QVERIFY(run.state.get_popupalerts().empty());
        // An empty optional is expected, which differs from one holding false: the call gives no
        // verdict at all.
        QCOMPARE(run.engine.send_api_msg(Json{{"alertmsgAck", {{"id", 0}}}}), std::optional<bool>());
    }

    // Two popup rules of one channel: the newer one shows; when it ends while the older is still
    // in alarm, the older one shows again.
    void overlapping_popups_fall_back() {
        auto high = alertengine_popup_rule(">=", 50, std::nullopt, "High");
        // 55 lies only in High, 65 in both, 80 only in High again, and 10 in neither, so each feed
        // below changes one thing at a time.
        auto band = alertengine_popup_rule("-", 60, 70, "Band");
        AlertRuleCollection rules("Oil", {high, band});
        AlertEngineRun run;
        run.feed(rules, {55, 55});
        QCOMPARE(run.popup("Oil"), std::string("High"));
        // High stays in alarm under Band: it is covered, not ended, and that is what lets it come
        // back later.
        run.feed(rules, {65, 65});
        QCOMPARE(run.popup("Oil"), std::string("Band"));
        run.feed(rules, {80});
        QCOMPARE(run.popup("Oil"), std::string("Band"));  // one sample outside does not end it
        run.feed(rules, {80});
        QCOMPARE(run.popup("Oil"), std::string("High"));
        // 10 is below High's limit too, and with nothing left underneath the channel shows no
        // popup.
        run.feed(rules, {10, 10});
        QCOMPARE(run.popup("Oil"), std::string("-"));
    }

    // The older popup ending while replaced leaves the newer one in place.
    void older_popup_ending_keeps_newer() {
        // The two ranges overlap from 60 to 70. Going 50, 65, 80 starts Low, adds High, then ends
        // Low while High covers it.
        auto low = alertengine_popup_rule("<=", std::nullopt, 70, "Low");
        auto high = alertengine_popup_rule(">=", 60, std::nullopt, "High");
        AlertRuleCollection rules("Oil", {low, high});
        AlertEngineRun run;
        run.feed(rules, {50, 50, 65, 65});
        QCOMPARE(run.popup("Oil"), std::string("High"));
        // Low has to be taken out from beneath High. Removing whichever popup is on top would
        // wrongly take High away.
        run.feed(rules, {80, 80});
        QCOMPARE(run.popup("Oil"), std::string("High"));
        run.feed(rules, {50, 50});  // high ends, low starts again
        // On the second 50 Low starts and High ends within the same sample, so the end of High
        // must not take the new Low popup with it.
        QCOMPARE(run.popup("Oil"), std::string("Low"));
    }

    void start_clears_squelch() {
        auto rule = alertengine_popup_rule(">=", 50, std::nullopt, "Oil");
        // Shares the object held by the rule, so a flag set through this pointer is the one the
        // engine works on. The cast is needed because the rule holds its actions by their base
        // type.
        auto popup = std::dynamic_pointer_cast<PopupAlertAction>(rule->alert_actions[0]);
        AlertRuleCollection rules("Oil", {rule});
        AlertEngineRun run;
        run.feed(rules, {60, 60});
        popup->is_squelched = true;
        run.feed(rules, {60});
        QVERIFY(popup->is_squelched);  // still active: not started again
        // 10, 10 ends the alarm and 60, 60 starts a new one; it is this new start that clears the
        // flag.
        run.feed(rules, {10, 10, 60, 60});
        QVERIFY(!popup->is_squelched);
        QVERIFY(popup->is_active);
    }

    void factories() {
        const auto defaults = get_alertaction_default_collection();
        QCOMPARE(defaults.size(), size_t(2));
        QCOMPARE(defaults[0]->title(), std::string("Popup: \"Alert\""));
        QCOMPARE(defaults[1]->title(), std::string("Set Gauge Color"));
        // The popup is left out although its message "x" differs from the default "Alert": kinds
        // already present are matched by kind, not by content.
        const auto without_popup = get_alertaction_default_collection({std::make_shared<PopupAlertAction>("x")});
        QCOMPARE(without_popup.size(), size_t(1));
        QCOMPARE(without_popup[0]->name(), std::string("color_alertaction"));
        // The two errors differ: KeyError for a kind the factory does not create, ValueError for a
        // known kind whose data is stored under another kind's key.
        QVERIFY_THROWS_EXCEPTION(KeyError,
                                 AlertActionFactory::create_alertaction_from_dict("led_alertaction", Json::object()));
        QVERIFY_THROWS_EXCEPTION(ValueError, AlertActionFactory::create_alertaction_from_dict(
                                                 "color_alertaction", Json{{"popup_alertaction", Json::object()}}));
    }

    // The LED and shift-light kinds: their stored form read back, the readers' defaults, and
    // what the readers refuse.
    void light_kinds_read_their_form_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");  // the form written after reading, keys in the written order; empty: refused
        // Whole numbers in the colour come back as 0.0 and 1.0, while the rate stays 5. The rows
        // compare the dumped text, so this difference counts.
        QTest::newRow("led full") << "led_alertaction"
                                  << R"({"led_alertaction":{"led_position":"right","flash_rate":5,"color":[0,1,0,1]}})"
                                  << R"({"led_alertaction":{"led_position":"right","flash_rate":5,"color":[0.0,1.0,0.0,1.0]}})";
        QTest::newRow("led defaults") << "led_alertaction" << R"({"led_alertaction":{}})"
                                      << R"({"led_alertaction":{"led_position":"left","flash_rate":0,"color":[1.0,0.0,0.0,1.0]}})";
        // A number is accepted when reading, but the position is written back as a word.
        QTest::newRow("led position as a number") << "led_alertaction" << R"({"led_alertaction":{"led_position":1}})"
                                                  << R"({"led_alertaction":{"led_position":"right","flash_rate":0,"color":[1.0,0.0,0.0,1.0]}})";
        QTest::newRow("led fractional rate") << "led_alertaction" << R"({"led_alertaction":{"flash_rate":2.5}})"
                                             << R"({"led_alertaction":{"led_position":"left","flash_rate":2.5,"color":[1.0,0.0,0.0,1.0]}})";
        // A value of the wrong type or out of range is refused; the defaults stand in only for
        // missing ones.
        QTest::newRow("led rate as text") << "led_alertaction" << R"({"led_alertaction":{"flash_rate":"fast"}})" << "";
        QTest::newRow("led negative rate") << "led_alertaction" << R"({"led_alertaction":{"flash_rate":-1}})" << "";
        QTest::newRow("led position 2") << "led_alertaction" << R"({"led_alertaction":{"led_position":2}})" << "";
        // Two components are refused, not filled up to the four a colour needs.
        QTest::newRow("led short colour") << "led_alertaction" << R"({"led_alertaction":{"color":[1,0]}})" << "";
        QTest::newRow("shift full") << "shiftlight_alertaction"
                                    << R"({"shiftlight_alertaction":{"flash_rate":10,"color":[0,0,1,0.5]}})"
                                    << R"({"shiftlight_alertaction":{"flash_rate":10,"color":[0.0,0.0,1.0,0.5]}})";
        // A null colour counts as missing and gives the default, unlike a malformed one.
        QTest::newRow("shift defaults") << "shiftlight_alertaction" << R"({"shiftlight_alertaction":{"color":null}})"
                                        << R"({"shiftlight_alertaction":{"flash_rate":0,"color":[1.0,0.0,0.0,1.0]}})";
        QTest::newRow("shift rate as text") << "shiftlight_alertaction"
                                            << R"({"shiftlight_alertaction":{"flash_rate":"1Hz"}})" << "";
    }

    void light_kinds_read_their_form() {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const Json d = parse_json(stored.toStdString());
        // The stated return type lets both readers return through the common base pointer, and the
        // lambda lets the refused rows make the call inside the exception check.
        const auto read = [&]() -> AlertActionPtr {
            if (kind == "led_alertaction") return LedAlertAction::from_dict(d);
            return ShiftLightAlertAction::from_dict(d);
        };
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ValueError, read());
            return;
        }
        const AlertActionPtr action = read();
        // A reader gives null when the data holds another kind, so this must come before the first
        // use of the pointer.
        QVERIFY(action);
        QCOMPARE(action->name(), kind.toStdString());
        QCOMPARE(QString::fromStdString(action->to_dict().dump()), expected);
        // Written and read again: the same action, with its run-time flag fresh.
        action->state().is_active = true;
        // Written while the flag is set, so a flag that leaked into the stored form would show up
        // in the copy read back.
        const Json again = action->to_dict();
        const AlertActionPtr back = kind == "led_alertaction" ? AlertActionPtr(LedAlertAction::from_dict(again))
                                                              : AlertActionPtr(ShiftLightAlertAction::from_dict(again));
        // action is active and back is not, yet they must be equal: value_equals compares the
        // settings and leaves the run-time flag out.
        QVERIFY(back && back->value_equals(*action));
        QVERIFY(!back->state().is_active);
    }

    void light_kinds_stand_apart() {
        const LedAlertAction led(LedAlertAction::RIGHT, 5, Rgba{0, 1, 0, 1});
        QCOMPARE(led.title(), std::string("Set Alert LED"));
        QCOMPARE(led.preview_image(), std::string("led_alertaction_preview.jpg"));
        const ShiftLightAlertAction shift(10);
        QCOMPARE(shift.title(), std::string("Set Shift Light"));
        QCOMPARE(shift.preview_image(), std::string("shiftlight_alertaction_preview.jpg"));
        QCOMPARE(shift.color_rgba, BaseAlertAction::DEFAULT_COLOR);
        // A reader finds only its own kind.
        QVERIFY(!LedAlertAction::from_dict(shift.to_dict()));
        // Another kind's data gives null here and no exception; the readers throw only for bad
        // values under their own key.
        QVERIFY(!ShiftLightAlertAction::from_dict(led.to_dict()));
        QVERIFY(!ColorAlertAction::from_dict(led.to_dict()));
        // A colour action equals a subkind of its colour; the subkind asks for its own fields.
        const ColorAlertAction green(Rgba{0, 1, 0, 1});
        // The comparison is not symmetric, so the side it is called on matters: the colour action
        // looks at the colour alone, while the LED action also needs position and rate.
        QVERIFY(green.value_equals(led));
        QVERIFY(!led.value_equals(green));
        // This line changes only the position and the next only the rate, so each field is shown
        // to count by itself.
        QVERIFY(!led.value_equals(LedAlertAction(LedAlertAction::LEFT, 5, Rgba{0, 1, 0, 1})));
        QVERIFY(!led.value_equals(LedAlertAction(LedAlertAction::RIGHT, 1, Rgba{0, 1, 0, 1})));
        QVERIFY(!shift.value_equals(led));
        // Not offered, and not read into a rule.
        for (const auto& prototype : get_alertaction_default_collection()) {
            QVERIFY(prototype->name() != LedAlertAction::kind);
            QVERIFY(prototype->name() != ShiftLightAlertAction::kind);
        }
        // The data is valid for its kind, so the refusal comes from the kind alone.
        QVERIFY_THROWS_EXCEPTION(KeyError, AlertActionFactory::create_alertaction_from_dict("shiftlight_alertaction",
                                                                                           shift.to_dict()));
    }

    // Their controllers do nothing: a started LED or shift-light action is active and leaves
    // the channel without an alert colour or popup.
    void light_controllers_do_nothing() {
        gauges::DashboardState state;
        // The controller is a temporary that lives until the end of the statement, so the cast
        // pointer is only tested for null and never kept.
        QVERIFY(dynamic_cast<LedAlertActionController*>(
            AlertActionControllerFactory::create_controller(LedAlertAction(), state).get()));
        QVERIFY(dynamic_cast<ShiftLightAlertActionController*>(
            AlertActionControllerFactory::create_controller(ShiftLightAlertAction(), state).get()));
        auto led = std::make_shared<LedAlertAction>();
        auto shift = std::make_shared<ShiftLightAlertAction>(1);
        // One rule carries both actions, so a single start and a single end must reach each of
        // them.
        AlertRuleCollection rules("RPM", {std::make_shared<AlertRule>(true, ">=", 6000.0, std::nullopt, 0, 0,
                                                                      std::vector<AlertActionPtr>{led, shift})});
        AlertEngineRun run;
        // The rule starts on the second 6500. The LED action has a colour of its own, so treating
        // it as a plain colour action would turn this "-" into "red".
        QCOMPARE(run.feed(rules, {6500, 6500}), QStringLiteral("- -"));
        QVERIFY(led->is_active && shift->is_active);
        QCOMPARE(run.popup("RPM"), std::string("-"));
        // The flags follow the rule's start and end even though the controllers show nothing, so
        // an action can start again after the alarm has ended.
        run.feed(rules, {100, 100});
        QVERIFY(!led->is_active && !shift->is_active);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestAlertEngine)
#include "tst_alert_engine.moc"
