// The alert rule editor and the Customize Channel dialog's rule storage: new rules, ranges, the
// inputs it refuses, reordering, and the road from an edited copy through the preference file to
// the live alert check; a rule screen taller than its room scrolls.
#include "core/fileio.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "gauges/customization/gauge_customization_view.h"
#include "uix/popup/dialogs.h"
#include "uix/popup/popup_cache.h"
#include "dashboard/alerts/alertengine.h"
#include "dashboard/editors/alert_rules_view.h"
#include "dashboard/editors/channel_customize_dialog.h"
#include "gauges/analog/analog_gauge.h"

#include "support/channel_maker.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/testkit.h"
#include "support/test_main.h"

#include <memory>
#include <QPointingDevice>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::TempDir;

namespace {

AlertRulePtr ruleeditor_rule(const char* type, std::optional<double> lo, std::optional<double> hi,
                             std::vector<AlertActionPtr> actions = {}) {
    return std::make_shared<AlertRule>(true, type, lo, hi, 0, 0, std::move(actions));
}

// A view over a collection of the given rules, range 0 to 8000 at one decimal.
struct RuleEditorFixture {
    std::shared_ptr<AlertRuleCollection> rules = std::make_shared<AlertRuleCollection>("RPM");
    AlertRulesView view;
    explicit RuleEditorFixture(std::vector<AlertRulePtr> list = {}, double min = 0, double max = 8000) {
        rules->alert_rules = std::move(list);
        view.set_channel(QStringLiteral("RPM"));
        view.set_range(min, max, 1);
        view.set_alertrule_collection(rules);
    }
};

// The nth visible item of that name below root, in item order (delegates are items, not
// QObject children).
void ruleeditor_find_collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    if (item->objectName() == name && item->width() > 0) out.push_back(item);
    for (QQuickItem* child : item->childItems()) ruleeditor_find_collect(child, name, out);
}

QQuickItem* ruleeditor_find(QQuickItem* root, const QString& name, int nth = 0) {
    QList<QQuickItem*> shown;
    ruleeditor_find_collect(root, name, shown);
    return nth < shown.size() ? shown[nth] : nullptr;
}

QPoint ruleeditor_centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The rule editor's look in a window of that size over the rules of RPM, one rule "100 and up",
// range 0 to 8000 in whole numbers.
struct RuleEditorLook {
    testing::LookWindow w;
    AlertRulePtr rule = ruleeditor_rule(">=", 100.0, std::nullopt);
    std::shared_ptr<AlertRuleCollection> rules = std::make_shared<AlertRuleCollection>("RPM");
    AlertRulesView* view = nullptr;

    explicit RuleEditorLook(QSize size) : w(size) {
        view = w.add<AlertRulesView>(QStringLiteral("Velmor.Dashboard"), QStringLiteral("ChannelAlertsEditor"));
        if (!view) return;
        view->setSize(size);
        rules->append(rule);
        view->set_range(0, 8000, 0);
        view->set_alertrule_collection(rules);
    }
    // False when the look cannot be built or the window never shows.
    [[nodiscard]] bool shown() { return view && w.exposed(); }
};

// The Customize Channel dialog's surroundings: settings over a folder of their own with the rule
// store loaded (prefs null when the settings hold another kind), a window of that size, and once
// shown a channel picker of RPM in it with the request to customize RPM up to 9000.
struct CustomizeChannelRig {
    TempDir dir;
    SystemSettings settings{dir.path(), testing::build_base_dir(),
                            VelmorUserPrefs::factory(std::make_shared<AlertRuleCollectionCodec>())};
    VelmorUserPrefs* prefs = dynamic_cast<VelmorUserPrefs*>(settings.user_prefs());
    testing::LookWindow w;
    const gauges::EditorContext context{.gauge = {.settings = &settings}};
    std::unique_ptr<gauges::SingleChannelSelectionView> picker;
    gauges::GaugeConfigRef cfg = gauges::make_gauge_config(Json{{"Channel", {{"channel", "RPM"}}}});
    gauges::ChannelCustomizeRequest request;

    explicit CustomizeChannelRig(QSize size) : w(size) {
        if (prefs) prefs->wait_loaded();
    }
    // The window exposed and the picker in it; false when the window never shows.
    bool show() {
        if (!w.exposed()) return false;
        picker = std::make_unique<gauges::SingleChannelSelectionView>();
        picker->set_editor_context(context);
        picker->setParentItem(w.content());
        picker->set_gauge_config(cfg, "Channel");
        request.picker = picker.get();
        request.channel = "RPM";
        request.max_value = 9000;
        return true;
    }
};

std::unique_ptr<VelmorUserPrefs> ruleeditor_prefs(const TempDir& dir) {
    auto prefs = VelmorUserPrefs::create_instance(dir.path(), QStringLiteral("/u"), std::make_shared<AlertRuleCollectionCodec>());
    prefs->wait_loaded();
    return prefs;
}

}  // namespace

class TestAlertRuleEditor : public QObject {
    Q_OBJECT

private slots:
    void init() { clock_ = std::make_unique<testing::FakeClock>(); }
    void cleanup() { clock_.reset(); }

    void new_rule_starts_above_the_others_data() {
        QTest::addColumn<QList<double>>("highs");  // NaN: no high bound
        QTest::addColumn<double>("low");
        const double none = std::nan("");
        QTest::newRow("no rules") << QList<double>{} << 0.0;
        QTest::newRow("4000 and none") << QList<double>{4000, none} << 4000.0;
        QTest::newRow("all below min") << QList<double>{-5, 0} << 0.0;
    }
    void new_rule_starts_above_the_others() {
        QFETCH(QList<double>, highs);
        QFETCH(double, low);
        std::vector<AlertRulePtr> list;
        for (double h : highs)
            list.push_back(ruleeditor_rule("-", 0.0, std::isnan(h) ? std::nullopt : std::optional<double>(h)));
        RuleEditorFixture f(list);
        f.view.add_rule();
        const AlertRulePtr added = f.rules->alert_rules.back();
        QCOMPARE(added->range_type, std::string(">="));
        QCOMPARE(added->low_threshold, std::optional<double>(low));
        QVERIFY(!added->high_threshold);
        QCOMPARE(f.view.screen(), QStringLiteral("group_list"));
        QVERIFY(f.view.current_alertrule() == added);
    }

    void at_most_ten_rules_and_one_action_of_each_kind() {
        RuleEditorFixture f;
        for (int i = 0; i < 12; ++i) f.view.add_rule();
        QCOMPARE(f.rules->alert_rules.size(), size_t(AlertRulesView::MAX_RULES));
        QVERIFY(!f.view.can_add_rule());
        f.view.select_rule(0);
        AlertRuleForm& form = *f.view.rule_form();
        QVERIFY(form.add_action_of_kind(QStringLiteral("color_alertaction")));
        QCOMPARE(f.view.screen(), QStringLiteral("action_editor"));
        QVERIFY(!form.add_action_of_kind(QStringLiteral("color_alertaction")));
        QVERIFY(form.add_action_of_kind(QStringLiteral("popup_alertaction")));
        QCOMPARE(form.action_count(), 2);
        QVERIFY(get_alertaction_default_collection(form.rule()->alert_actions).empty());
    }

    // A range type change takes the bounds the steppers show; showing a rule writes nothing.
    void range_type_changes() {
        RuleEditorFixture f({ruleeditor_rule(">=", 4000.0, std::nullopt)});
        f.view.select_rule(0);
        AlertRuleForm& form = *f.view.rule_form();
        QCOMPARE(form.high_text(), QStringLiteral("8000.0"));  // the channel's maximum is shown
        f.view.close_rule();
        QVERIFY(!f.rules->alert_rules[0]->high_threshold);  // opening and closing changed nothing
        f.view.select_rule(0);
        form.set_range_type(QStringLiteral("-"));
        QCOMPARE(f.rules->alert_rules[0]->low_threshold, std::optional<double>(4000));
        QCOMPARE(f.rules->alert_rules[0]->high_threshold, std::optional<double>(8000));
        form.set_range_type(QStringLiteral("<="));
        QVERIFY(!f.rules->alert_rules[0]->low_threshold);
        QCOMPARE(f.rules->alert_rules[0]->high_threshold, std::optional<double>(8000));
        QCOMPARE(form.threshold_step(), 80.0);
        QVERIFY(form.step_high(-1));
        QCOMPARE(f.rules->alert_rules[0]->high_threshold, std::optional<double>(7920));
        QVERIFY(f.view.title().startsWith(QStringLiteral("Customize RPM : ")));
    }

    // A "-" rule's thresholds: a low one set past the high one raises it, a high one set below the
    // low one is put back to it; the channel's range bounds both (a bound of 0 is none).
    void thresholds_keep_order_and_range_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<std::optional<double>>("low");
        QTest::addColumn<std::optional<double>>("high");
        using O = std::optional<double>;
        QTest::newRow("low past high raises it") << "-" << "low" << 5000.0 << 100.0 << 8000.0 << O(5000) << O(5000);
        QTest::newRow("high below low goes back to it") << "-" << "high" << 10.0 << 0.0 << 8000.0 << O(100) << O(100);
        QTest::newRow("inside") << "-" << "high" << 7000.0 << 0.0 << 8000.0 << O(100) << O(7000);
        QTest::newRow("high past the channel's max") << "-" << "high" << 9000.0 << 0.0 << 8000.0 << O(100) << O(8000);
        QTest::newRow("low below the channel's min") << "-" << "low" << -50.0 << 20.0 << 8000.0 << O(20) << O(4000);
        QTest::newRow("no lower bound at 0") << "-" << "low" << -50.0 << 0.0 << 8000.0 << O(-50) << O(4000);
        QTest::newRow("a range of 0 to 0 bounds neither side") << ">=" << "low" << 5000.0 << 0.0 << 0.0 << O(5000) << O();
        QTest::newRow("and up: nothing to push") << ">=" << "low" << 6000.0 << 0.0 << 8000.0 << O(6000) << O();
    }
    void thresholds_keep_order_and_range() {
        QFETCH(QString, type);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(std::optional<double>, low);
        QFETCH(std::optional<double>, high);
        const std::optional<double> high_before = type == "-" ? std::optional<double>(4000) : std::nullopt;
        RuleEditorFixture f({ruleeditor_rule(type.toLatin1().constData(), 100.0, high_before)}, min, max);
        f.view.select_rule(0);
        AlertRuleForm& form = *f.view.rule_form();
        QSignalSpy updated(&f.view, &AlertRulesView::on_rule_updated);
        const QString text = QString::number(value);
        QVERIFY(field == "low" ? form.set_low_text(text) : form.set_high_text(text));
        QCOMPARE(f.rules->alert_rules[0]->low_threshold, low);
        QCOMPARE(f.rules->alert_rules[0]->high_threshold, high);
        QCOMPARE(updated.count(), 1);
        QVERIFY(form.message().isEmpty());
    }

    // What cannot be taken is refused with a message, and the rule stays as it was.
    void bad_input_changes_nothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("low not a number") << "low" << "12a" << "\"12a\" is not a number";
        QTest::newRow("high empty") << "high" << "" << "\"\" is not a number";
        QTest::newRow("high comma") << "high" << "1,5" << "\"1,5\" is not a number";
        QTest::newRow("low infinite") << "low" << "inf" << "\"inf\" is not a number";
        QTest::newRow("delay below zero") << "activate" << "-1" << "A delay cannot be below zero";
        QTest::newRow("delay fraction") << "deactivate" << "1.5" << "A delay is a whole number of seconds";
        QTest::newRow("delay not a number") << "deactivate" << "soon" << "\"soon\" is not a number";
        QTest::newRow("colour not hex") << "color" << "#12345" << "\"#12345\" is not a colour";
        QTest::newRow("colour no name") << "color" << "reddish" << "\"reddish\" is not a colour";
    }
    void bad_input_changes_nothing() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        RuleEditorFixture f({ruleeditor_rule("-", 100.0, 4000.0, {std::make_shared<ColorAlertAction>()})});
        const Json before = f.rules->to_dict();
        f.view.select_rule(0);
        AlertRuleForm& form = *f.view.rule_form();
        QSignalSpy updated(&f.view, &AlertRulesView::on_rule_updated);
        bool taken = true;
        QString shown;
        if (field == "low") taken = form.set_low_text(text), shown = form.message();
        else if (field == "high") taken = form.set_high_text(text), shown = form.message();
        else if (field == "activate") taken = form.set_activate_text(text), shown = form.message();
        else if (field == "deactivate") taken = form.set_deactivate_text(text), shown = form.message();
        else {
            form.edit_action(0);
            taken = f.view.action_form()->set_color_text(text);
            shown = f.view.action_form()->message();
        }
        QVERIFY(!taken);
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        QCOMPARE(to_canonical_json(f.rules->to_dict()), to_canonical_json(before));
        QCOMPARE(updated.count(), 0);
        // The next good input clears the message.
        QVERIFY(form.set_low_text(QStringLiteral("200")));
        QVERIFY(form.message().isEmpty());
    }

    void good_input_is_taken() {
        RuleEditorFixture f({ruleeditor_rule("-", 100.0, 4000.0, {std::make_shared<PopupAlertAction>("Alert")})});
        f.view.select_rule(0);
        AlertRuleForm& form = *f.view.rule_form();
        QVERIFY(form.set_low_text(QStringLiteral(" 4000 ")));  // equal bounds are a range
        QVERIFY(form.set_activate_text(QStringLiteral("3")));
        form.edit_action(0);
        AlertActionForm& action = *f.view.action_form();
        action.set_popup_message(QStringLiteral("   Oil pressure dropping fast  "));
        QVERIFY(action.set_color_text(QStringLiteral("#00FF0080")));
        action.set_shape(QStringLiteral("triangle"));
        const AlertRule& r = *f.rules->alert_rules[0];
        QCOMPARE(r.low_threshold, std::optional<double>(4000));
        QCOMPARE(r.activate_sec, 3.0);
        const auto& popup = dynamic_cast<const PopupAlertAction&>(*r.alert_actions[0]);
        QCOMPARE(popup.message, std::string("Oil pressure dro"));
        QCOMPARE(popup.shape, std::optional<std::string>("triangle"));
        QCOMPARE(popup.color_rgba[1], 1.0);
        QCOMPARE(popup.color_rgba[3], 128 / 255.0);
    }

    // Moving a rule moves the rule itself: its actions go with it and the list model reports a
    // move, not a change of contents.
    void reordering_keeps_rule_identity() {
        auto yellow = std::make_shared<ColorAlertAction>(Rgba{1, 1, 0, 1});
        auto popup = std::make_shared<PopupAlertAction>("Hot");
        const AlertRulePtr first = ruleeditor_rule(">=", 50.0, std::nullopt, {yellow});
        const AlertRulePtr second = ruleeditor_rule(">=", 60.0, std::nullopt, {popup});
        RuleEditorFixture f({first, second});
        QSignalSpy moved(f.view.rules(), &QAbstractItemModel::rowsMoved);
        f.view.move_rule_down(0);
        QCOMPARE(moved.count(), 1);
        QVERIFY(f.rules->alert_rules[0] == second);
        QVERIFY(f.rules->alert_rules[0]->alert_actions[0] == popup);
        QVERIFY(f.rules->alert_rules[1]->alert_actions[0] == yellow);
        f.view.move_rule_down(1);  // the last stays last
        f.view.move_rule_up(0);    // the first stays first
        QCOMPARE(moved.count(), 1);
        f.view.move_rule_up(1);
        QVERIFY(f.rules->alert_rules[0] == first);
        const QModelIndex top = f.view.rules()->index(0);
        QCOMPARE(top.data(AlertRuleListModel::RangeTextRole).toString(), QStringLiteral("50.0 -> "));
        QCOMPARE(top.data(AlertRuleListModel::PreviewTitleRole).toString(), QStringLiteral("Set Gauge Color"));
        QVERIFY(top.data(AlertRuleListModel::IsFirstRole).toBool());
        QVERIFY(!top.data(AlertRuleListModel::IsLastRole).toBool());
        QCOMPARE(AlertRulesView::delete_question(*first), QStringLiteral("Delete Group 50.0 -> ?"));
    }

    // An edited copy reaches the live check on SAVE: the gauges of the channel take the new rule's
    // colour, a replaced rule's colour goes, and the channel's entry goes with its last rule.
    void saved_rules_reach_the_live_check() {
        TempDir dir;
        auto prefs = ruleeditor_prefs(dir);
        gauges::DashboardState state;
        AlertEngine engine(state);
        const auto check = live_alert_check(*prefs, engine);
        const auto feed = [&](double v) { check({{"RPM", v}, {"Speed", 1.0}}); };

        // A live analog gauge of the channel, pulling its alert colour at every cursor move.
        gauges::AnalogGauge gauge;
        gauges::DashboardColorSequence colors;
        gauge.set_context({.dashboard_state = &state, .color_sequence = &colors});
        gauge.set_gauge_config(gauges::make_gauge_config(Json::object()));
        const SourceRef live(1, 1);
        const auto data = velmor::testing::test_channel("RPM", live, {7000, 7000}, {.min = 0, .max = 9000});
        gauge.add_results({"RPM"}, {{"RPM", data}});
        const auto gauge_colour = [&] {
            gauge.update_data_index(live, 1);
            return gauge.alert_color();
        };

        RuleEditorFixture f;
        f.view.add_rule();
        AlertRuleForm& form = *f.view.rule_form();
        QVERIFY(form.set_low_text(QStringLiteral("6000")));
        QVERIFY(form.add_action_of_kind(QStringLiteral("color_alertaction")));
        QVERIFY(f.view.action_form()->set_color_text(QStringLiteral("#0000FF")));
        feed(7000);
        feed(7000);
        QVERIFY(!state.get_gauge_color("RPM"));  // not saved yet: nothing runs
        store_alertrules(*prefs, "RPM", *f.rules);
        feed(7000);
        QVERIFY(!state.get_gauge_color("RPM"));  // the first sample inside never starts a rule
        feed(7000);
        QVERIFY(state.get_gauge_color("RPM"));
        QCOMPARE(state.get_gauge_color("RPM")->color_rgba, (Rgba{0, 0, 1, 1}));
        QCOMPARE(gauge_colour(), std::optional<Rgba>(Rgba{0, 0, 1, 1}));

        // Another colour saved while the old one is shown: the old one goes at the next sample.
        QVERIFY(f.view.action_form()->set_color_text(QStringLiteral("#00FF00")));
        store_alertrules(*prefs, "RPM", *f.rules);
        feed(7000);
        QVERIFY(!state.get_gauge_color("RPM"));
        feed(7000);
        QCOMPARE(state.get_gauge_color("RPM")->color_rgba, (Rgba{0, 1, 0, 1}));
        QCOMPARE(gauge_colour(), std::optional<Rgba>(Rgba{0, 1, 0, 1}));

        // The last rule deleted: no entry is left, and its colour goes.
        f.view.remove_rule(0);
        store_alertrules(*prefs, "RPM", *f.rules);
        QVERIFY(!prefs->alert_rules().contains("RPM"));
        feed(7000);
        QVERIFY(!state.get_gauge_color("RPM"));
        QVERIFY(!gauge_colour());
        prefs->flush();
        const QByteArray written = read_file(dir.file("prefs.json"));
        QVERIFY(!written.contains("\"RPM\""));
    }

    // Rules saved unchanged leave the stored objects (and their timers) and the file as they were;
    // a change to one channel leaves the other channel's text as it was.
    void unchanged_rules_survive_byte_for_byte() {
        TempDir dir;
        {
            auto prefs = ruleeditor_prefs(dir);
            auto rpm = std::make_shared<AlertRuleCollection>("RPM");
            rpm->append(ruleeditor_rule("-", 6000.5, 7000.0, {std::make_shared<PopupAlertAction>("Shift", "octagon")}));
            auto oil = std::make_shared<AlertRuleCollection>("Oil");
            oil->append(ruleeditor_rule("<=", std::nullopt, 1.25, {std::make_shared<ColorAlertAction>()}));
            prefs->set_alertrules("RPM", rpm);
            prefs->set_alertrules("Oil", oil);
            prefs->flush();
        }
        const QByteArray before = read_file(dir.file("prefs.json"));
        {
            auto prefs = ruleeditor_prefs(dir);  // a restart
            const auto live = prefs->get_alertrules("RPM");
            auto edited = std::dynamic_pointer_cast<AlertRuleCollection>(live)->copy();
            store_alertrules(*prefs, "RPM", *edited);
            QVERIFY(prefs->get_alertrules("RPM") == live);
            prefs->flush();
        }
        QCOMPARE(read_file(dir.file("prefs.json")), before);
        {
            auto prefs = ruleeditor_prefs(dir);
            auto edited = std::dynamic_pointer_cast<AlertRuleCollection>(prefs->get_alertrules("RPM"))->copy();
            edited->alert_rules[0]->enabled = false;
            store_alertrules(*prefs, "RPM", *edited);
            prefs->flush();
        }
        const QByteArray after = read_file(dir.file("prefs.json"));
        QVERIFY(after != before);
        const auto section = [](const QByteArray& file, const char* channel) {
            const Json j = parse_json(std::string_view(file.constData(), size_t(file.size())));
            return to_canonical_json(j["alerts"][channel]);
        };
        QCOMPARE(section(after, "Oil"), section(before, "Oil"));
        QVERIFY(after.contains("\"enabled\": false"));
    }

    // The look: the add item by mouse opens the new rule, the back arrow by touch returns to the
    // list, and a row's up arrow moves its own rule.
    void look_by_mouse_and_touch() {
        clock_.reset();  // the look's animations run on real time
        RuleEditorLook look({700, 500});
        auto& [w, first, rules, view] = look;
        QVERIFY(look.shown());
        QQuickItem* add = nullptr;
        QTRY_VERIFY((add = ruleeditor_find(view, "add_button")));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, ruleeditor_centre(add));
        QTRY_COMPARE(view->screen(), QStringLiteral("group_list"));
        QCOMPARE(rules->alert_rules.size(), size_t(2));
        QCOMPARE(rules->alert_rules[1]->low_threshold, std::optional<double>(0));

        // QtTest hands the device over: it goes with the case, not at exit.
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        QQuickItem* back = nullptr;
        QTRY_VERIFY((back = ruleeditor_find(view, "back_button")));
        QTRY_COMPARE(back->mapToScene({0, 0}).x(), 0.0);  // the rule screen has slid in
        QTest::touchEvent(w.get(), touch.get()).press(0, ruleeditor_centre(back));
        QTest::touchEvent(w.get(), touch.get()).release(0, ruleeditor_centre(back));
        QTRY_COMPARE(view->screen(), QStringLiteral("rule_list"));

        QQuickItem* up = nullptr;
        QTRY_VERIFY((up = ruleeditor_find(view, "move_up", 1)));
        QTRY_VERIFY(up->mapToScene({0, 0}).x() >= 0 && up->mapToScene({0, 0}).x() < 700);  // the list has slid back in
        QTest::qWait(300);
        QTest::touchEvent(w.get(), touch.get()).press(1, ruleeditor_centre(up));
        QTest::touchEvent(w.get(), touch.get()).release(1, ruleeditor_centre(up));
        QTRY_VERIFY(rules->alert_rules[1] == first);
    }

    // A rule screen taller than its room: the scroll bar shows that more lies below, and the
    // bar brings the rule's last action into view.
    void rule_screen_scrolls_to_its_actions() {
        clock_.reset();  // the look's animations run on real time
        RuleEditorLook look({700, 320});
        auto& [w, rule, rules, view] = look;
        QVERIFY(look.shown());
        view->select_rule(0);
        QVERIFY(view->rule_form()->add_action_of_kind(QStringLiteral("color_alertaction")));
        view->close_action();
        QVERIFY(view->rule_form()->add_action_of_kind(QStringLiteral("popup_alertaction")));
        view->close_action();
        QTRY_COMPARE(view->screen(), QStringLiteral("group_list"));
        QQuickItem* screen = nullptr;
        QTRY_VERIFY((screen = ruleeditor_find(view, "group_list")));
        QTRY_COMPARE(screen->mapToScene({0, 0}).x(), 0.0);  // slid in
        auto* flick = screen->findChild<QQuickItem*>("rule_screen_rows");
        auto* bar = screen->findChild<QQuickItem*>("rule_screen_scroll_bar");
        QVERIFY(flick && bar);
        QQuickItem* last = nullptr;
        QTRY_VERIFY((last = ruleeditor_find(screen, "action_row", 1)));
        const auto last_bottom_in_view = [&] {
            return last->mapToItem(flick, QPointF(0, last->height())).y() <= flick->height() + 0.5;
        };
        QVERIFY(!last_bottom_in_view());
        // Its handle shows before any scroll.
        QTest::qWait(500);
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        QVERIFY(bar->isVisible() && handle);
        QVERIFY(handle->opacity() > 0.5);

        // The bar dragged down from its top to its bottom.
        const auto on_bar = [bar](double y) { return bar->mapToScene(QPointF(bar->width() / 2, y)).toPoint(); };
        QTest::mousePress(w.get(), Qt::LeftButton, {}, on_bar(5));
        for (double y = 15; y < bar->height(); y += 20) QTest::mouseMove(w.get(), on_bar(y));
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, on_bar(bar->height() - 1));
        QTRY_VERIFY(last_bottom_in_view());
    }

    // The light actions' editors: each choice shows the action's value, and picking another by
    // mouse sets it on the action and reports the change.
    void light_editors_by_mouse_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("stored");
        QTest::newRow("led position") << "LedAlertActionEditorView" << "led_choice" << "Left" << "Right"
                                      << R"({"led_position":"right","flash_rate":5,"color":[0.0,1.0,0.0,1.0]})";
        QTest::newRow("led flash") << "LedAlertActionEditorView" << "flash_choice" << "5Hz" << "10Hz"
                                   << R"({"led_position":"left","flash_rate":10,"color":[0.0,1.0,0.0,1.0]})";
        QTest::newRow("shift solid") << "ShiftLightAlertActionEditorView" << "flash_choice" << "5Hz" << "Solid"
                                     << R"({"flash_rate":0,"color":[0.0,1.0,0.0,1.0]})";
        QTest::newRow("shift 1Hz") << "ShiftLightAlertActionEditorView" << "flash_choice" << "5Hz" << "1Hz"
                                   << R"({"flash_rate":1,"color":[0.0,1.0,0.0,1.0]})";
    }

    void light_editors_by_mouse() {
        QFETCH(QString, editor);
        QFETCH(QString, choice);
        QFETCH(QString, shown);
        QFETCH(QString, pick);
        QFETCH(QString, stored);
        clock_.reset();  // the popups' animations run on real time
        const Rgba green{0, 1, 0, 1};
        const AlertActionPtr action = editor == "LedAlertActionEditorView"
                                          ? AlertActionPtr(std::make_shared<LedAlertAction>(LedAlertAction::LEFT, 5, green))
                                          : AlertActionPtr(std::make_shared<ShiftLightAlertAction>(5, green));
        AlertRulesView owner;
        AlertActionForm* form = owner.action_form();
        form->set_action(action);
        QSignalSpy updated(form, &AlertActionForm::on_alert_updated);
        testing::LookWindow w({700, 400});
        QQuickItem* look = w.add(QStringLiteral("Velmor.Dashboard"), editor);
        QVERIFY(look);
        look->setSize({700, 400});
        look->setProperty("form", QVariant::fromValue(form));
        QVERIFY(w.exposed());
        QQuickItem* combo = nullptr;
        QTRY_VERIFY((combo = ruleeditor_find(look, choice)));
        QCOMPARE(combo->property("displayText").toString(), shown);
        QVERIFY(ruleeditor_find(look, "color_block"));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, ruleeditor_centre(combo));
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = testing::find_button(w.get()->contentItem(), pick)));
        QTest::qWait(300);  // the list has opened
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, ruleeditor_centre(row));
        QTRY_COMPARE(QString::fromStdString(action->to_dict()[action->name()].dump()), stored);
        QCOMPARE(updated.count(), 1);
        QTRY_COMPARE(combo->property("displayText").toString(), pick);

        // A rate the editor does not offer changes nothing.
        form->set_flash_rate(3);
        QCOMPARE(QString::fromStdString(action->to_dict()[action->name()].dump()), stored);
        QVERIFY(!form->message().isEmpty());
    }

    // "Select Action": one picture tile per kind the rule lacks, each with its title and its
    // preview; SAVE with a tile chosen adds that kind and opens it, CANCEL adds nothing.
    void select_action_by_picture_tiles() {
        clock_.reset();  // the look's animations run on real time
        RuleEditorLook look({800, 600});
        auto& [w, rule, rules, view] = look;
        QVERIFY(look.shown());
        view->select_rule(0);
        QQuickItem* root = w.get()->contentItem();
        const auto tiles_shown = [&](const QStringList& titles) {
            QQuickItem* chooser = nullptr;
            QTRY_VERIFY((chooser = ruleeditor_find(root, "alert_action_chooser")));
            for (int i = 0; i < titles.size(); ++i) {
                QQuickItem* tile = nullptr;
                QTRY_VERIFY((tile = ruleeditor_find(chooser, QStringLiteral("item_tile_%1").arg(i))));
                QCOMPARE(testing::find_named(tile, "tile_title")->property("text").toString(), titles[i]);
                QQuickItem* image = testing::find_named(tile, "tile_image");
                QVERIFY(image);
                QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready: the picture is shipped
                QVERIFY(image->property("source").toUrl().toString().endsWith(
                    titles[i].startsWith("Popup") ? "/popup_alertaction_preview.jpg" : "/color_alertaction_preview.jpg"));
            }
            QVERIFY(!ruleeditor_find(chooser, QStringLiteral("item_tile_%1").arg(titles.size())));
        };

        view->rule_form()->add_action();
        tiles_shown({QStringLiteral("Popup: \"Alert\""), QStringLiteral("Set Gauge Color")});
        if (QTest::currentTestFailed()) return;
        QTest::qWait(300);
        testing::render_frame(w.get());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, ruleeditor_centre(ruleeditor_find(root, "item_tile_1")));
        QVERIFY(testing::click_button(w.get(), QStringLiteral("SAVE")));
        QTRY_COMPARE(rule->alert_actions.size(), size_t(1));
        QCOMPARE(rule->alert_actions[0]->name(), std::string("color_alertaction"));
        QCOMPARE(view->screen(), QStringLiteral("action_editor"));
        QTRY_VERIFY(!ruleeditor_find(root, "alert_action_chooser"));
        view->close_action();

        // The colour kind is held: only the popup is offered; CANCEL keeps the rule as it was,
        // and so does SAVE without a tile chosen.
        for (const QString& button : {QStringLiteral("CANCEL"), QStringLiteral("SAVE")}) {
            view->rule_form()->add_action();
            tiles_shown({QStringLiteral("Popup: \"Alert\"")});
            if (QTest::currentTestFailed()) return;
            QTest::qWait(300);
            QVERIFY(testing::click_button(w.get(), button));
            QTRY_VERIFY(!ruleeditor_find(root, "alert_action_chooser"));
            QCOMPARE(rule->alert_actions.size(), size_t(1));
            QCOMPARE(view->screen(), QStringLiteral("group_list"));
        }
    }

    // The wheel scrolls the rule list and the rule screen inside the Customize Channel dialog
    // opened over another dialog (the gauge editor), over their rows and fields too.
    void wheel_scrolls_the_editor_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QSize>("window");
        QTest::newRow("rule list, desktop") << "rule_list" << "rule_rows" << QSize(1280, 800);
        QTest::newRow("rule screen, desktop") << "group_list" << "rule_screen_rows" << QSize(1280, 800);
        QTest::newRow("rule list, phone") << "rule_list" << "rule_rows" << QSize(400, 800);
        QTest::newRow("rule screen, short phone") << "group_list" << "rule_screen_rows" << QSize(400, 640);
    }

    void wheel_scrolls_the_editor() {
        QFETCH(QString, screen);
        QFETCH(QString, rows);
        QFETCH(QSize, window);
        clock_.reset();
        uix::PopupCache::instance().remove(ChannelAlertsPopup::CACHE_KEY);
        CustomizeChannelRig rig(window);
        QVERIFY(rig.prefs);
        auto stored = std::make_shared<AlertRuleCollection>("RPM");
        for (int i = 0; i < 8; ++i)
            stored->append(ruleeditor_rule("-", 100.0 * i, 100.0 * i + 50,
                                           {std::make_shared<ColorAlertAction>(), std::make_shared<PopupAlertAction>("Up")}));
        rig.prefs->set_alertrules("RPM", stored);
        QVERIFY(rig.show());
        testing::LookWindow& w = rig.w;
        const gauges::ChannelCustomizeRequest& request = rig.request;
        // Over another dialog, as over the gauge editor it is opened from.
        QPointer<uix::ResponsiveDialog> under = uix::confirm_popup(
            QStringLiteral("Customize Gauge"), uix::DialogText(QStringLiteral("under")), [](uix::ResponsiveDialog*, bool) {}, {},
            w.get());
        QVERIFY(under);
        AlertsChannelCustomizer::instance().customize(request);
        auto* popup = uix::PopupCache::instance().get<ChannelAlertsPopup>(ChannelAlertsPopup::CACHE_KEY);
        QVERIFY(popup && popup->dialog && popup->dialog->is_open());
        popup->content->set_current_index(1);
        if (screen == "group_list") popup->alerts->select_rule(0);
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = ruleeditor_find(w.get()->contentItem(), screen)));
        QQuickItem* flick = testing::find_named(page, rows);
        QVERIFY(flick);
        QTRY_VERIFY(flick->property("contentHeight").toDouble() > flick->height() + 50);  // there is more below
        QTest::qWait(500);  // the dialog and the screen have slid in
        testing::render_frame(w.get());
        const double top = flick->property("contentY").toDouble();
        // Over a row's text field, or the range text of the first rule.
        const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, std::min(150.0, flick->height() / 2)));
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(window)).contains(at));
        for (int notch = 0; notch < 2; ++notch) {
            QWheelEvent wheel(at, w.get()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w.get(), &wheel);
        }
        QTRY_VERIFY2(flick->property("contentY").toDouble() > top + 50,
                     qPrintable(QString::number(flick->property("contentY").toDouble())));
        popup->dialog->dismiss();
        if (under) under->dismiss();
        uix::PopupCache::instance().remove(ChannelAlertsPopup::CACHE_KEY);
    }

    // The dialog opened from a picker's cog: CANCEL keeps nothing of the rules, SAVE stores the
    // overrides in the gauge's configuration and the rules in the store, Restore defaults drops
    // the overrides and keeps the rules even when CANCEL follows; every opening starts on the
    // first tab and the rule list.
    void dialog_from_the_cog() {
        clock_.reset();
        CustomizeChannelRig rig({1200, 675});
        QVERIFY(rig.prefs);
        QVERIFY(rig.show());
        VelmorUserPrefs* prefs = rig.prefs;
        const gauges::GaugeConfigRef& cfg = rig.cfg;
        QSignalSpy advanced(rig.picker.get(), &gauges::BaseGaugeCustomizationView::on_config_updated);
        gauges::ChannelCustomizeRequest& request = rig.request;
        request.min_value = 0;
        request.precision = 0;
        const auto open = [&]() -> ChannelAlertsPopup* {
            AlertsChannelCustomizer::instance().customize(request);
            auto* popup = uix::PopupCache::instance().get<ChannelAlertsPopup>(ChannelAlertsPopup::CACHE_KEY);
            return popup && popup->dialog && popup->dialog->is_open() ? popup : nullptr;
        };
        const auto close = [](ChannelAlertsPopup* popup) {
            popup->dialog->dismiss();
            QTest::qWait(int(ChannelAlertsPopup::RESET_DELAY * 1000) + 300);
        };

        ChannelAlertsPopup* popup = open();
        QVERIFY(popup);
        QCOMPARE((*cfg)["Channel"]["overrides"]["RPM"], Json::object());  // made empty on opening
        popup->content->set_current_index(1);
        popup->alerts->add_rule();
        close(popup);  // CANCEL
        QVERIFY(!prefs->alert_rules().contains("RPM"));
        QCOMPARE((*cfg)["Channel"]["overrides"]["RPM"], Json::object());
        QCOMPARE(popup->content->current_index(), 0);
        QCOMPARE(popup->alerts->screen(), QStringLiteral("rule_list"));

        QVERIFY(open() == popup);  // the cached dialog, its rule list empty again
        QCOMPARE(popup->alerts->rule_count(), 0);
        QVERIFY(popup->overrides->set_max_text(QStringLiteral("8000")));
        QCOMPARE(popup->alerts->max_value(), 8000.0);  // the rule editor follows the overrides
        popup->alerts->add_rule();
        popup->content->do_save_callback();  // SAVE
        QVERIFY(!popup->dialog->is_open());
        QCOMPARE(advanced.count(), 1);
        QCOMPARE((*cfg)["Channel"]["overrides"]["RPM"]["max_value"], Json(8000.0));
        QVERIFY(prefs->alert_rules().contains("RPM"));
        QTest::qWait(int(ChannelAlertsPopup::RESET_DELAY * 1000) + 300);

        QVERIFY(open());
        QCOMPARE(popup->alerts->rule_count(), 1);
        QCOMPARE(popup->overrides->max_value(), 8000.0);
        QCOMPARE(popup->alerts->max_value(), 8000.0);  // the Alerts tab takes the stored range too
        popup->alerts->add_rule();
        popup->overrides->restore_defaults();
        QVERIFY(!(*cfg)["Channel"]["overrides"].contains("RPM"));
        QCOMPARE(popup->overrides->max_value(), 9000.0);
        close(popup);  // CANCEL after Restore defaults
        QVERIFY(!(*cfg)["Channel"]["overrides"].contains("RPM"));
        const auto stored = std::dynamic_pointer_cast<AlertRuleCollection>(prefs->get_alertrules("RPM"));
        QVERIFY(stored);
        QCOMPARE(stored->alert_rules.size(), size_t(2));
        uix::PopupCache::instance().remove(ChannelAlertsPopup::CACHE_KEY);
    }

private:
    std::unique_ptr<testing::FakeClock> clock_;
};

VELMOR_TEST_MAIN(TestAlertRuleEditor)
#include "tst_alert_rule_editor.moc"
