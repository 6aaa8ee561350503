// The alert bar on a fake clock: grow, minimise and hide, screens by key, width, answers and
// acknowledgements sent back to the source, time-outs; the engine's popups reaching the bar; the
// shape mesh and colours; and a screenshot of the look.
#include "core/channels.h"
#include "core/prefs.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/framework/gauge_factory.h"
#include "dashboard/alerts/alertview.h"
#include "dashboard/dashboard_plugins.h"

#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "support/test_main.h"

#include <QQmlComponent>
#include <QtTest>
#include <cmath>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;
using velmor::testing::TempDir;

// Runs the alert bar through its life on a clock that moves only when a test advances it. Alerts
// go in by key and show after the next frame; advancing the clock then carries the height
// animation, the countdown to the small size and any time-out. Answers are given by call or by key
// press and land in a recording source, whose replies and acknowledgements are compared. Two tests
// feed samples through the alert engine, one into the bar and one into an analog gauge, and the
// last ones check colours, outline points and the finished look.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// Records what the bar sends and answers as told.
class AlertViewSource : public AlertSource {
public:
    // What a send reports back: true for sent, false for failed, no value for nothing sent. The
    // bar treats the three differently, as source_answers shows.
    std::optional<bool> answer = true;
    std::vector<Json> sent;
    std::optional<bool> send_api_msg(const Json& message) override {
        sent.push_back(message);
        return answer;
    }
    QStringList replies() const {
        QStringList out;
        for (const Json& m : sent)
            if (m.contains("alertmsgReply")) out << QString::fromStdString(m["alertmsgReply"]["message"].get<std::string>());
        return out;
    }
    QList<int> acks() const {
        QList<int> out;
        for (const Json& m : sent)
            if (m.contains("alertmsgAck")) out << m["alertmsgAck"]["id"].get<int>();
        return out;
    }
};

// Returns a shared action because tests keep their own pointer and later read is_squelched, which
// an answer sets on that same object.
gauges::PopupAlertActionPtr alertview_popup(const std::string& message, std::optional<std::string> shape = {}) {
    return std::make_shared<PopupAlertAction>(message, std::move(shape), Rgba{1, 0.5, 0, 1});
}

// A bar in a parent 1000 high, timed by prefs with the given minimise time.
struct AlertViewBar {
    // Declared first, the clock is in place before the preferences and the bar are made, and it
    // outlasts both.
    FakeClock clock;
    TempDir dir;
    std::unique_ptr<VelmorUserPrefs> prefs;
    QQuickItem parent;
    PopupAlertView* view;
    QStringList toasts;

    // The minimise time is stored as text before set_settings hands the store to the bar. A parent
    // 1000 high gives round figures: 800 when grown (0.8 of it) and 200 when minimised, a quarter
    // of that.
    explicit AlertViewBar(int minimize_time = 5) {
        prefs = VelmorUserPrefs::create_instance(dir.path(), QStringLiteral("/u"),
                                                 std::make_shared<AlertRuleCollectionCodec>());
        prefs->wait_loaded();
        prefs->set_pref("dashboard_preferences", "alerts_minimize_time", std::to_string(minimize_time));
        parent.setSize({1200, 1000});
        view = new PopupAlertView(&parent);
        view->toast_sink = [this](const QString& t) { toasts << t; };
        view->set_settings(prefs.get());
    }
    // Deletes the bar in the destructor body, while the clock, the preferences and the toast list
    // it uses still exist; the members go only afterwards.
    ~AlertViewBar() { delete view; }
    QStringList keys() const {
        QStringList out;
        for (AlertScreen* s : view->get_active_alerts()) out << s->key();
        return out;
    }
};

// Searches depth first through childItems and returns the first match or null. Visual children
// need not be QObject children, so findChild could miss them.
QQuickItem* alertview_find(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = alertview_find(child, name)) return found;
    return nullptr;
}

}  // namespace

class TestAlertView : public QObject {
    Q_OBJECT

private slots:
    // Heights along the bar's life: grow to 0.8 of the parent in 0.5 s, minimise to a quarter after
    // alerts_minimize_time, hide in 0.5 s once the last screen goes.
    void grow_minimise_hide_data() {
        QTest::addColumn<int>("minimize_time");
        QTest::addColumn<QList<QPointF>>("steps");  // (advance by seconds, expected height; -1: strictly between)
        // The times are steps, not totals. After the first frame the checks fall at 0, 0.25, 0.6,
        // 4.9, 5.5, 6.1 and 16.1 s: nothing yet, growing, full at 800, still full just before the
        // 5 s are up, shrinking, small at 200, and still small ten seconds later.
        QTest::newRow("default 5 s") << 5
                                     << QList<QPointF>{{0.0, 0},  {0.25, -1}, {0.35, 800}, {4.3, 800},
                                                       {0.6, -1}, {0.6, 200},  {10, 200}};
        QTest::newRow("3 s") << 3 << QList<QPointF>{{0.6, 800}, {2.3, 800}, {0.6, -1}, {0.6, 200}};
    }
    void grow_minimise_hide() {
        QFETCH(int, minimize_time);
        QFETCH(QList<QPointF>, steps);
        AlertViewBar bar(minimize_time);
        QCOMPARE(bar.view->height(), 0.0);
        bar.view->add_alert("Oil", alertview_popup("Oil"), nullptr);
        bar.clock.advance_frame();
        double last = 0;
        for (const QPointF& step : steps) {
            bar.clock.advance(step.x());
            const double h = bar.view->height();
            if (step.y() < 0) {
                // Comparing with the previous step as well catches a bar that stands still
                // halfway.
                QVERIFY2(h != last && h > 200 && h < 800, qPrintable(QString::number(h)));
            } else {
                QCOMPARE(h, step.y());
            }
            last = h;
        }
        bar.view->remove_alert("Oil");
        bar.clock.advance_frame();
        QCOMPARE(bar.view->screen_stack().size(), size_t(1));  // leaves once the hide is done
        bar.clock.advance(0.25);
        // Half of the 0.5 s hide is over, so the height is about halfway from 200 to 0; the band
        // leaves room for the frame steps.
        QVERIFY2(bar.view->height() > 90 && bar.view->height() < 110, qPrintable(QString::number(bar.view->height())));
        bar.clock.advance(0.3);
        QCOMPARE(bar.view->height(), 0.0);
        QVERIFY(bar.view->screen_stack().empty());
        QVERIFY(!bar.view->current_screen());
    }

    // The countdown for A alone would end at 5 s. B arrives at 3 s and starts it anew, so the bar
    // is still full at 7.9 s and small by 9.1 s.
    void each_alert_restarts_the_countdown() {
        AlertViewBar bar;
        bar.view->add_alert("A", alertview_popup("A"), nullptr);
        bar.clock.advance(3);
        bar.view->add_alert("B", alertview_popup("B"), nullptr);
        bar.clock.advance(4.9);
        QCOMPARE(bar.view->height(), 800.0);
        bar.clock.advance(1.2);
        QCOMPARE(bar.view->height(), 200.0);
    }

    // The last answer hides the bar; the minimise still pending never shrinks it afterwards, and
    // the next alert grows it from nothing.
    void answering_the_last_screen_hides() {
        AlertViewBar bar;
        AlertViewSource source;
        auto action = alertview_popup("Oil");
        bar.view->add_alert("Oil", action, &source);
        bar.clock.advance(1);
        bar.view->current_screen()->on_ok_yes();
        QVERIFY(action->is_squelched);
        bar.clock.advance(0.6);
        QCOMPARE(bar.view->height(), 0.0);
        // Ten seconds run well past the 5 s countdown the alert had set off. If that still acted,
        // the hidden bar would come back at 200.
        bar.clock.advance(10);
        QCOMPARE(bar.view->height(), 0.0);
        QVERIFY(bar.view->get_active_alerts().empty());
        bar.view->add_alert("Fuel", alertview_popup("Fuel"), &source);
        bar.clock.advance(0.6);
        QCOMPARE(bar.view->height(), 800.0);
    }

    void screens_by_key() {
        AlertViewBar bar;
        AlertViewSource source;
        bar.view->add_alert("Oil", alertview_popup("Oil"), &source, false, 7);
        bar.view->add_alert("Oil", alertview_popup("Other"), &source, false, 8);  // same frame: found, ignored
        QVERIFY(bar.view->get_active_alerts().empty());                              // not before the frame
        bar.clock.advance_frame();
        bar.view->add_alert("Fuel", alertview_popup("Fuel pressure low"), &source, false, 9);
        bar.clock.advance_frame();
        QCOMPARE(bar.keys(), (QStringList{"Oil", "Fuel"}));
        QCOMPARE(bar.view->current_screen()->key(), QStringLiteral("Fuel"));
        QCOMPARE(bar.view->get_active_alerts()[0]->message(), QStringLiteral("Oil"));
        // The second Oil alert was ignored, so its id 8 is not acknowledged.
        QCOMPARE(source.acks(), (QList<int>{7, 9}));
        // The bar takes 60 per character, 17 here, but at least 600, so it falls back to 600 once
        // only the three-letter message is left.
        QCOMPARE(bar.view->width(), 17 * 60.0);
        bar.view->remove_alert("Fuel");
        bar.clock.advance(1);
        QCOMPARE(bar.keys(), QStringList{"Oil"});
        QCOMPARE(bar.view->current_screen()->key(), QStringLiteral("Oil"));
        QCOMPARE(bar.view->width(), 600.0);
        // Removing one of two screens does not hide the bar; that happens only when the last one
        // goes.
        QCOMPARE(bar.view->height(), 800.0);
        bar.view->remove_alert("Nothing");  // only adjusts the width
        bar.clock.advance_frame();
        QCOMPARE(bar.keys(), QStringList{"Oil"});
    }

    void width_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("window_width");
        QTest::addColumn<double>("width");
        QTest::newRow("short") << "Oil" << 0 << 600.0;
        QTest::newRow("16 characters") << "Check oil level!" << 0 << 960.0;
        // 16 characters ask for 16 * 60 = 960. A narrower window wins over that, and in the last
        // row even over the minimum of 600, so the window limit has the final say.
        QTest::newRow("16 characters, narrow window") << "Check oil level!" << 800 << 800.0;
        QTest::newRow("window narrower than the minimum") << "Oil" << 500 << 500.0;
    }
    void width() {
        QFETCH(QString, message);
        QFETCH(int, window_width);
        QFETCH(double, width);
        AlertViewBar bar;
        QQuickWindow window;
        if (window_width > 0) {
            window.resize(window_width, 600);
            bar.parent.setParentItem(window.contentItem());
        }
        bar.view->add_alert("K", alertview_popup(message.toStdString()), nullptr);
        bar.clock.advance_frame();
        QCOMPARE(bar.view->width(), width);
        // The window is declared after the bar and so is destroyed first; the parent item leaves
        // it beforehand.
        bar.parent.setParentItem(nullptr);
    }

    void answers_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("say_no");
        QTest::addColumn<QString>("answer_text");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("question, yes") << "Pit now?" << false << "YES" << QStringList{"YES"};
        QTest::newRow("question, no") << "Pit now?" << true << "YES" << QStringList{"NO"};
        QTest::newRow("statement, ok") << "Pit now" << false << "OK" << QStringList{"OK"};
        // No on a statement does nothing: no reply goes out, the action is not squelched and the
        // screen stays.
        QTest::newRow("statement has no no") << "Pit now" << true << "OK" << QStringList{};
    }
    void answers() {
        QFETCH(QString, message);
        QFETCH(bool, say_no);
        QFETCH(QString, answer_text);
        QFETCH(QStringList, replies);
        AlertViewBar bar;
        AlertViewSource source;
        auto action = alertview_popup(message.toStdString());
        bar.view->add_alert("K", action, &source);
        bar.clock.advance_frame();
        bar.clock.advance_frame();
        AlertScreen* screen = bar.view->current_screen();
        QVERIFY(screen->is_set_up());
        QCOMPARE(screen->answer_text(), answer_text);
        if (say_no) bar.view->no_current_alert();
        else bar.view->ok_yes_current_alert();
        QCOMPARE(source.replies(), replies);
        QCOMPARE(action->is_squelched, !replies.isEmpty());
        bar.clock.advance_frame();
        // An answered screen is gone from get_active_alerts after a single frame, without waiting
        // for the hide animation.
        QCOMPARE(bar.view->get_active_alerts().size(), size_t(replies.isEmpty() ? 1 : 0));
    }

    // While the bar is entered, K answers the current screen as its ok button and N as its no
    // button; before on_enter and after on_leave the keys do nothing. Entered or not, every key
    // goes on to the window's focused item (a field being typed into keeps its letters).
    void keys_answer_while_entered_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("K on a question") << int(Qt::Key_K) << "Pit now?" << QStringList{"YES"};
        QTest::newRow("N on a question") << int(Qt::Key_N) << "Pit now?" << QStringList{"NO"};
        QTest::newRow("K on a statement") << int(Qt::Key_K) << "Pit now" << QStringList{"OK"};
        QTest::newRow("N on a statement") << int(Qt::Key_N) << "Pit now" << QStringList{};
        QTest::newRow("another key") << int(Qt::Key_Y) << "Pit now?" << QStringList{};
    }
    void keys_answer_while_entered() {
        QFETCH(int, key);
        QFETCH(QString, message);
        QFETCH(QStringList, replies);
        AlertViewBar bar;
        // Only the clock and the preferences of this bar are used. The view under test is created
        // inside a real window, because the key presses are sent to a window.
        LookWindow w({1200, 675});
        auto* view = w.add<PopupAlertView>(QStringLiteral("Velmor.Dashboard"), QStringLiteral("PopupAlertView"));
        QVERIFY(view);
        QVERIFY(w.exposed());
        view->set_settings(bar.prefs.get());
        AlertViewSource source;
        view->add_alert("Oil", alertview_popup(message.toStdString()), &source);
        bar.clock.advance_frame();
        bar.clock.advance_frame();
        QVERIFY(view->current_screen() && view->current_screen()->is_set_up());
        QQmlComponent field_component(&w.engine);
        QQuickItem* field = w.add_uix_body(field_component, QStringLiteral("TextInput { width: 200; height: 30 }"));
        QVERIFY2(field, qPrintable(field_component.errorString()));
        field->forceActiveFocus();
        QVERIFY(field->hasActiveFocus());
        // Pressed before on_enter, the key reaches only the field. The same press after on_enter
        // can also answer, and the field then holds the letter twice, "kk" for K, which shows that
        // the bar does not swallow the key.
        QTest::keyClick(w.window.get(), Qt::Key(key));
        QCOMPARE(source.replies(), QStringList{});  // not entered: no answer
        view->on_enter();
        QVERIFY(view->keys_bound());
        QTest::keyClick(w.window.get(), Qt::Key(key));
        QCOMPARE(source.replies(), replies);
        const QString letter = QKeySequence(key).toString().toLower();
        QCOMPARE(field->property("text").toString(), letter + letter);
        view->on_leave();
        QVERIFY(!view->keys_bound());
    }

    void source_answers_data() {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("logged");
        QTest::newRow("sent") << std::optional<bool>(true) << QStringList{} << true;
        QTest::newRow("nothing sent") << std::optional<bool>() << QStringList{} << false;
        // A failed send raises one toast for the acknowledgement and another for the reply. A send
        // that did not happen raises none, and only a successful reply is logged.
        QTest::newRow("failed") << std::optional<bool>(false)
                                << QStringList{"Error sending alert ack", "Error sending alert reply"} << false;
    }
    void source_answers() {
        QFETCH(std::optional<bool>, answer);
        QFETCH(QStringList, toasts);
        QFETCH(bool, logged);
        velmor::testing::LogCapture log;
        AlertViewBar bar;
        AlertViewSource source;
        source.answer = answer;
        bar.view->add_alert("K", alertview_popup("Box"), &source, false, 3);
        bar.clock.advance(0.1);
        bar.view->current_screen()->on_ok_yes();
        QCOMPARE(bar.toasts, toasts);
        QCOMPARE(velmor::testing::LogCapture::captured().filter("PopupAlertView: Sent Alertmessage OK").size(),
                 logged ? 1 : 0);
        bar.clock.advance_frame();
        QVERIFY(bar.view->get_active_alerts().empty());  // hidden all the same
    }

    void timeout_and_blinking() {
        AlertViewBar bar;
        AlertViewSource source;
        auto action = alertview_popup("Box?");
        // Blinks and times out after 3 s. At 2.9 s nothing has been sent; at 3.1 s the bar answers
        // NO REPLY by itself, squelches the action and stops the blinking. The ten seconds after
        // that must not add a second reply.
        bar.view->add_alert("K", action, &source, true, 0, 3.0);
        bar.clock.advance(0.1);
        AlertScreen* screen = bar.view->current_screen();
        QVERIFY(screen->blinking());
        bar.clock.advance(2.8);
        QVERIFY(source.replies().isEmpty());
        bar.clock.advance(0.2);
        QCOMPARE(source.replies(), QStringList{"NO REPLY"});
        QVERIFY(action->is_squelched);
        QVERIFY(!screen->blinking());
        bar.clock.advance(10);
        QCOMPARE(source.replies(), QStringList{"NO REPLY"});
    }

    // The dashboard's step after its live check: engine popups in, ended ones out, answered ones
    // not shown again while their rule stays in alarm.
    void engine_popups_reach_the_bar() {
        AlertViewBar bar;
        gauges::DashboardState state;
        AlertEngine engine(state);
        auto rule = std::make_shared<AlertRule>(
            true, ">=", 100, std::nullopt, 0, 0, std::vector<AlertActionPtr>{std::make_shared<PopupAlertAction>("Hot")});
        AlertRuleCollection rules("Water", {rule});
        AlertViewSource other;
        bar.view->add_alert("Pit", alertview_popup("Pit"), &other);  // not the engine's: never removed
        // The engine is given this running time while the bar follows the fake clock; both move
        // 0.5 s per sample.
        double t = 0;
        auto sample = [&](double v) {
            engine.process_rules(&rules, "Water", v, t += 0.5);
            // Comes after process_rules because it brings the bar in line with what the engine has
            // just worked out; the clock step that follows lets the bar act on it.
            update_alert_bar(*bar.view, state, engine);
            bar.clock.advance(0.5);
        };
        sample(105);
        QCOMPARE(bar.keys(), QStringList{"Pit"});
        // Even with no delay the rule needs this second sample, since the first one only recorded
        // the time.
        sample(105);
        QCOMPARE(bar.keys(), (QStringList{"Pit", "Water"}));
        // The answer holds for as long as the value stays at 105. Two samples at 20 end the rule,
        // and with it the effect of the answer, so the next two at 105 show the popup again.
        bar.view->current_screen()->on_ok_yes();
        sample(105);
        sample(105);
        QCOMPARE(bar.keys(), QStringList{"Pit"});
        sample(20);
        sample(20);
        sample(105);
        sample(105);
        QCOMPARE(bar.keys(), (QStringList{"Pit", "Water"}));
        // This time the popup is unanswered when its rule ends, so the bar step itself takes it
        // out.
        sample(20);
        sample(20);
        QCOMPARE(bar.keys(), QStringList{"Pit"});
    }

    // Rules stored in prefs.json recolour a live analog gauge: the newest started colour shows and
    // the colour falls back through the stack as rules end.
    void stored_rules_recolour_a_gauge() {
        FakeClock clock;
        TempDir dir;
        const auto color_rule = [](double low, Json color) {
            return Json{{"enabled", true}, {"range_type", ">="}, {"low_threshold", low}, {"high_threshold", nullptr},
                        {"activate_sec", 0}, {"deactivate_sec", 0},
                        {"alert_actions", Json::array({Json{{"color_alertaction", {{"color", color}}}}})}};
        };
        Json file = Json::object();
        // Yellow applies from 5000 and red from 6000. At 6500 both start on the same sample, and
        // red, later in the list, ends up on top.
        file["alerts"] = Json{{"RPM", Json{{"channel", "RPM"},
                                           {"alert_rules", Json::array({color_rule(5000, Json::array({1, 1, 0, 1})),
                                                                        color_rule(6000, Json::array({1, 0, 0, 1}))})}}}};
        dir.write("prefs.json", QByteArray::fromStdString(to_canonical_json(file)));
        auto prefs = VelmorUserPrefs::create_instance(dir.path(), QStringLiteral("/u"),
                                                      std::make_shared<AlertRuleCollectionCodec>());
        prefs->wait_loaded();

        LookWindow w({300, 300});
        gauges::DashboardState state;
        AlertEngine engine(state);
        gauges::BaseGauge* g = gauges::gauge_factory_create(
            "Analog", {.engine = &w.engine, .catalogue = SystemChannels::get_instance(), .dashboard_state = &state}, w.content());
        QVERIFY(g);
        g->set_gauge_config(gauges::make_gauge_config({{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}}));
        const auto live = velmor::testing::test_channel("RPM", SourceRef::live(1), {}, {.max = 10000});
        g->add_results({"RPM"}, {{"RPM", live}});
        auto* analog = qobject_cast<gauges::AnalogGauge*>(g);
        QVERIFY(analog);

        // The samples reach the rules through the dashboard's live check, as the live ingest calls it.
        QVERIFY(dynamic_cast<AlertRuleCollection*>(prefs->get_alertrules("RPM").get()));
        int bar_updates = 0;
        const LiveAlertCheck check = live_alert_check(*prefs, engine, [&bar_updates] { ++bar_updates; });
        QStringList seen;
        // 4000 is outside both rules. The first 6500 only records the time, the second starts both
        // and red shows. The first 5500 changes nothing, the second ends red and yellow shows
        // through. The first 3000 keeps yellow and the second clears it.
        for (double v : {4000, 6500, 6500, 5500, 5500, 3000, 3000}) {
            live->values.push_back(v);
            // Speed has no stored rules and must not disturb the gauge. The callback runs once per
            // check, not once per channel, hence 7 updates for 7 samples.
            check({{"RPM", v}, {"Speed", v}});
            clock.advance(0.1);
            g->update_data_index(live->source, int(live->values.size()) - 1);
            const auto c = analog->alert_color();
            seen << (!c ? "-" : *c == Rgba{1, 0, 0, 1} ? "red" : *c == Rgba{1, 1, 0, 1} ? "yellow" : "?");
        }
        QCOMPARE(seen.join(' '), QStringLiteral("- - red red yellow yellow -"));
        QCOMPARE(bar_updates, 7);
        // The gauge holds a pointer to state, and its parent belongs to the window, which was
        // declared before state and so outlives it. Deleting the gauge here keeps it from living
        // on with a pointer to a destroyed object.
        delete g;
    }

    void colours_data() {
        QTest::addColumn<std::optional<std::string>>("shape");
        QTest::addColumn<bool>("background_is_colour");
        QTest::newRow("no shape") << std::optional<std::string>() << true;
        // A missing shape and the shape "none" differ here: without a shape the background takes
        // the action's colour, while "none" behaves like a triangle and leaves the background
        // dark.
        QTest::newRow("none") << std::optional<std::string>("none") << false;
        QTest::newRow("triangle") << std::optional<std::string>("triangle") << false;
    }
    void colours() {
        QFETCH(std::optional<std::string>, shape);
        QFETCH(bool, background_is_colour);
        gauges::PopupAlertAction a;
        a.shape = shape;
        a.color_rgba = {0.8, 0.4, 0.2, 0.5};
        // The dark colour is half of each colour channel at full opacity: 0.8, 0.4, 0.2 become
        // 0.4, 0.2, 0.1, and the alpha of 0.5 becomes 1.
        const Rgba dark{0.4, 0.2, 0.1, 1.0};
        const auto c = alert_screen_colors(a);
        QCOMPARE(c.background, background_is_colour ? a.color_rgba : dark);
        QCOMPARE(c.shape, background_is_colour ? dark : a.color_rgba);
    }

    void shape_fan_data() {
        QTest::addColumn<std::optional<std::string>>("shape");
        QTest::addColumn<QList<QPointF>>("points");
        // The octagon fills a square of 0.9 of the height, s = 90, centred in the area, so x0 =
        // (400 - 90) / 2 = 155 and y0 = 5. Its corners are cut at a third of the side, t = 30.
        const double s = 90, t = 30, x0 = 155, y0 = 5;  // 400 x 100 area
        // The triangle is equilateral with its side equal to the height of the area: it runs from
        // 150 to 250, is about 86.6 high and has its tip at the larger y.
        const double th = 100 * std::sqrt(3.0) / 2;
        QTest::newRow("triangle") << std::optional<std::string>("triangle")
                                  << QList<QPointF>{{150, (100 - th) / 2}, {200, (100 + th) / 2}, {250, (100 - th) / 2}};
        // The points follow the outline in order, down the left side first: (185, 5), (155, 35)
        // and so on round to (215, 5). A fan needs neighbouring points next to each other, or its
        // triangles would not fill the shape.
        QTest::newRow("octagon") << std::optional<std::string>("octagon")
                                 << QList<QPointF>{{x0 + t, y0},     {x0, y0 + t},     {x0, y0 + 2 * t},
                                                   {x0 + t, y0 + s}, {x0 + 2 * t, y0 + s}, {x0 + s, y0 + 2 * t},
                                                   {x0 + s, y0 + t}, {x0 + 2 * t, y0}};
        // Unlike the colours, the outline makes no difference between "none" and a missing shape:
        // both give no points.
        QTest::newRow("none") << std::optional<std::string>("none") << QList<QPointF>{};
        QTest::newRow("null") << std::optional<std::string>() << QList<QPointF>{};
    }
    void shape_fan() {
        QFETCH(std::optional<std::string>, shape);
        QFETCH(QList<QPointF>, points);
        const auto fan = alert_shape_fan(shape, 400, 100);
        QCOMPARE(int(fan.size()), int(points.size()));
        for (int i = 0; i < points.size(); ++i) {
            QVERIFY2(std::abs(fan[size_t(i)].x() - points[i].x()) < 1e-9 &&
                         std::abs(fan[size_t(i)].y() - points[i].y()) < 1e-9,
                     qPrintable(QString::number(i)));
        }
    }

    // The look: builds without warnings, shows outside text as plain text, and is saved as a
    // screenshot when VELMOR_SHOTS_DIR is set.
    void look() {
        // Capturing starts before any item is created, so warnings from loading the view reach the
        // check below.
        velmor::testing::LogCapture log;
        AlertViewBar bar;
        LookWindow w({1200, 675});
        auto* view = w.add<PopupAlertView>(QStringLiteral("Velmor.Dashboard"), QStringLiteral("PopupAlertView"));
        QVERIFY(view);
        QVERIFY(w.exposed());
        view->set_settings(bar.prefs.get());
        // The tags have to appear as typed; a label that read them as markup would show a bold
        // word instead.
        view->add_alert("Oil", alertview_popup("<b>Oil</b> low?", "triangle"), nullptr, true);
        view->add_alert("Water", alertview_popup("Water hot", "octagon"), nullptr);
        // Goes past the 0.5 s of growth, so the height is final: 0.8 * 675 = 540.
        bar.clock.advance(0.6);
        view->setX((w.window->width() - view->width()) / 2);
        QCOMPARE(view->height(), 0.8 * 675);
        QTest::qWait(50);
        QQuickItem* label = alertview_find(view, QStringLiteral("alert_message"));
        QVERIFY(label);
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY2(velmor::testing::LogCapture::warnings().isEmpty(),
                 qPrintable(velmor::testing::LogCapture::warnings().join('\n')));
        const QString dir = velmor::testing::shots_dir();
        // Without a directory the test ends here; minimising and answering below are only done for
        // the pictures.
        if (!dir.isEmpty()) {
            QVERIFY(velmor::testing::save_shot(w.window.get(), dir, "alert_bar_grown"));
            // Together with the 0.6 s already passed this exceeds the 5 s countdown, so the second
            // picture shows the small bar.
            bar.clock.advance(6);
            QTest::qWait(50);
            QVERIFY(velmor::testing::save_shot(w.window.get(), dir, "alert_bar_minimised"));
            view->current_screen()->on_ok_yes();
            bar.clock.advance(1);
            QTest::qWait(50);
            QVERIFY(velmor::testing::save_shot(w.window.get(), dir, "alert_bar_other_screen"));
        }
    }
};

VELMOR_TEST_MAIN(TestAlertView)
#include "tst_alert_view.moc"
