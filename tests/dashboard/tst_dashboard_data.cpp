// The dashboard's data side against the devservice on both forms: laps listed and ticked in the
// laps list, loaded one at a time on the lap-selection worker, a fourth tick refused, a failed
// fetch unticked, a failed laps load that leaves later ticks working, the live lap's
// 6000-sample window and its fan-out, the channel list, shutting down during a load, and the
// live stream's server restarted mid-session.
#include "core/resources.h"
#include "core/viewutils.h"
#include "dashboard/data/dashboard_screen.h"
#include "dashboard/placeholders/user_images.h"
#include "devservice/eventbus.h"
#include "devservice/live_replay.h"
#include "devservice/socketio_server.h"
#include "service/live/velmor_livestream.h"

#include "dashdata_kit.h"
#include "support/log_capture.h"
#include "support/fake_clock.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::dashdata_lap_requests;
using velmor::testing::LogCapture;

namespace {

// Which threads logged "DashboardScreen: Selecting lap".
std::atomic<int> dashdata_selecting_on_worker{0}, dashdata_selecting_on_gui{0};
QtMessageHandler dashdata_previous_handler = nullptr;
void dashdata_handler(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
    if (text.contains(QLatin1String("DashboardScreen: Selecting lap"))) {
        const bool gui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        (gui ? dashdata_selecting_on_gui : dashdata_selecting_on_worker)++;
    }
    if (dashdata_previous_handler) dashdata_previous_handler(type, ctx, text);
}

// Runs fn when the case ends, whichever way.
struct OnExit {
    std::function<void()> fn;
    ~OnExit() { fn(); }
};

Json dashdata_sample(double speed, double rpm) {
    return Json{{"eventDeviceId", 7}, {"values", Json::array({{{"name", "Speed"}, {"value", speed}}, {{"name", "RPM"}, {"value", rpm}}})}};
}

}  // namespace

class TestDashboardData : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    using Rig = velmor::testing::DashdataRig;
    void use_form(const QString& form) { velmor::testing::dashdata_use_form(service(), base(), token_, form); }
    // The demo car's live replay plays lap (on the server's thread) until the guard goes, then
    // the demo's own lap again.
    [[nodiscard]] OnExit replay_lap(bool socketio, const dev::RecordedLap& lap) {
        const auto replay = [this, socketio](const dev::RecordedLap& played) {
            QObject* server = socketio ? static_cast<QObject*>(service().socketio()) : static_cast<QObject*>(service().eventbus());
            QMetaObject::invokeMethod(
                server,
                [&] {
                    if (socketio) service().socketio()->set_replay(played);
                    else service().eventbus()->start_replay(1, 1, played);
                },
                Qt::BlockingQueuedConnection);
        };
        replay(lap);
        return OnExit{[replay] { replay(dev::demo_recorded_lap()); }};
    }
    bool track_day(VelmorEvent& event, VelmorEventDevice& ed) { return velmor::testing::dashdata_track_day(token_, event, ed); }
    // A live stream of one form on the devservice, the rig's dashboard's, opened.
    std::unique_ptr<VelmorLivestream> open_live(Rig& rig, bool socketio) {
        auto live = std::make_unique<VelmorLivestream>(token_);
        live->set_backend_selector([socketio] { return socketio; });
        live->set_socketio_environment(SocketIoEnvironment{});
        rig.dash->set_livestream(live.get());
        live->open_connection(socketio ? service().socketio()->url().toString() : service().eventbus()->url().toString());
        return live;
    }
    // The rows of a case run on both live forms.
    static void both_live_forms() {
        QTest::addColumn<bool>("socketio");
        QTest::newRow("Socket.IO") << true;
        QTest::newRow("event bus") << false;
    }

private slots:
    void initTestCase() {
        start_service();
        dashdata_previous_handler = qInstallMessageHandler(dashdata_handler);
    }
    void init() { prepare_service(); }
    void cleanupTestCase() {
        qInstallMessageHandler(dashdata_previous_handler);
        stop_service();
    }

    void placeholder_images_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        const QString avatar = BLANK_AVATAR_IMAGE, profile = BLANK_PROFILE_IMAGE;
        QTest::newRow("user avatar: none") << 0 << "<none>" << avatar;
        QTest::newRow("user avatar: empty") << 0 << "" << avatar;
        QTest::newRow("user avatar: a URL stays") << 0 << "https://x.test/a.jpg" << "https://x.test/a.jpg";
        QTest::newRow("device avatar: empty") << 1 << "" << avatar;
        QTest::newRow("device avatar: a URL stays") << 1 << "https://x.test/d.png" << "https://x.test/d.png";
        QTest::newRow("profile image: empty") << 2 << "" << profile;
        QTest::newRow("profile image: none") << 2 << "<none>" << profile;
    }
    void placeholder_images() {
        QFETCH(int, which);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const std::optional<std::string> a = address == "<none>" ? std::nullopt : std::optional(address.toStdString());
        const std::string got = which == 0 ? user_avatar_url(a) : which == 1 ? device_avatar_url(a) : user_profile_image_url(a);
        QCOMPARE(QString::fromStdString(got), expected);
        if (!expected.startsWith("http")) QVERIFY(QFileInfo::exists(base_dir() + "/" + expected));
    }

    void ticked_laps_load_one_at_a_time_on_the_worker_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("REST") << "rest";
        QTest::newRow("GraphQL") << "graphql";
    }
    void ticked_laps_load_one_at_a_time_on_the_worker() {
        QFETCH(QString, form);
        use_form(form);
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(track_day(event, ed));
        Rig rig(token_);
        rig.dash->set_login(token_, ed.user_uri);
        std::vector<int> requests_at_add;
        rig.pages.on_add = [&](const SourceRef& l) {
            if (!l.is_live()) requests_at_add.push_back(dashdata_lap_requests(service().received()));
        };
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && rig.lap_rows().size() >= 4, velmor::testing::wait_ms(10000));
        // The newest lap first.
        const auto rows = rig.lap_rows();
        QVERIFY(rig.list.rows()[size_t(rows[0])].lap->lap_number > rig.list.rows()[size_t(rows[1])].lap->lap_number);

        service().clear_received();
        dashdata_selecting_on_worker = 0;
        dashdata_selecting_on_gui = 0;
        std::vector<std::string> ticked;
        for (int i = 0; i < 3; ++i) {
            rig.list.set_lap_ticked(rows[size_t(i)], true);
            const auto& r = rig.list.rows()[size_t(rows[size_t(i)])];
            ticked.push_back(SourceRef(*r.lap->lap_number, eventdevice_key(ed)).text());
        }
        rig.list.set_lap_ticked(rows[3], true);  // a fourth: refused
        QCOMPARE(rig.toasts, QStringList{"Max laps selected"});
        QCOMPARE(rig.list.selected_laps_count(), 3);
        QVERIFY(!rig.list.rows()[size_t(rows[3])].selected);

        QTRY_COMPARE_WITH_TIMEOUT(int(requests_at_add.size()), 3, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));
        std::vector<std::string> added;
        for (const Json& c : rig.pages.of("add"))
            if (!c[1].get<std::string>().starts_with("live_")) added.push_back(c[1]);
        QVERIFY2(added == ticked, qPrintable(QString::fromStdString(to_compact_json(Json(added)) + " vs " + to_compact_json(Json(ticked)))));
        // One at a time: each lap was shown before the next one was asked for.
        QCOMPARE(requests_at_add, (std::vector<int>{1, 2, 3}));
        QCOMPARE(dashdata_lap_requests(service().received()), 3);
        QCOMPARE(int(dashdata_selecting_on_worker), 3);
        QCOMPARE(int(dashdata_selecting_on_gui), 0);
        QVERIFY(!rig.pages.off_gui_thread);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.playback.elapsed.size()), 3, velmor::testing::wait_ms(5000));
        QVERIFY(rig.playback.sorted);
        // On the GraphQL form the service's live streams are asked for: the demo car streams,
        // so its live lap is shown too and the playback bar is blocked.
        QTRY_COMPARE(rig.playback.blocked, form == "graphql");

        // The data store answers on the next turn with the lap's own channel objects.
        const SourceRef first(*rig.list.rows()[size_t(rows[0])].lap->lap_number, eventdevice_key(ed));
        bool answered = false;
        ChannelAnswer answer;
        rig.dash->get_channel_data(first, {"Speed", "NoSuchChannel"}, [&](const ChannelAnswer& a) {
            answer = a;
            answered = true;
        });
        QVERIFY(!answered);
        QTRY_VERIFY_WITH_TIMEOUT(answered, velmor::testing::wait_ms(5000));
        QCOMPARE(int(answer.size()), 1);
        QCOMPARE(answer[0].second.get(), rig.dash->get_selected_lap_data(first)->channel("Speed").get());
        QVERIFY(!answer[0].second->values.empty());
        QCOMPARE(answer[0].second->env["has_third_party_sensitive_data"], Json(false));

        // Unticking shows the lap no more and frees its colour.
        rig.dash->color_sequence().get_color(first);
        rig.list.set_lap_ticked(rows[0], false);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("remove").size()), 1, velmor::testing::wait_ms(5000));
        QCOMPARE(rig.pages.of("remove")[0][1], Json(first.text()));
        QCOMPARE(rig.dash->color_sequence().color_index(first), -1);
        QCOMPARE(rig.playback.removed, std::vector<std::string>{first.text()});
    }

    void failed_fetch_unticks_the_row_and_frees_its_colour() {
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(track_day(event, ed));
        Rig rig(token_);
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && rig.lap_rows().size() >= 4, velmor::testing::wait_ms(10000));
        const auto rows = rig.lap_rows();
        const auto& row = rig.list.rows()[size_t(rows[0])];
        const SourceRef key(*row.lap->lap_number, eventdevice_key(ed));
        service().force_error("/api/v1/laps/", 500, Json{{"error", "boom"}});
        rig.list.set_lap_ticked(rows[0], true);
        rig.dash->color_sequence().get_color(key);  // the row paints itself in the lap's colour
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts, QStringList{"Error selecting lap"}, velmor::testing::wait_ms(5000));
        QCOMPARE(rig.list.selected_laps_count(), 0);
        QCOMPARE(rig.dash->color_sequence().color_index(key), -1);
        QVERIFY(rig.pages.of("add").empty());
        QVERIFY(rig.dash->selected_laps().empty());
        // All three ticks are free again.
        for (int i = 1; i <= 3; ++i) rig.list.set_lap_ticked(rows[size_t(i)], true);
        QCOMPARE(rig.list.selected_laps_count(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 3, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));
    }

    // A device whose laps fail to load keeps its row without laps; ticks made later are still
    // reported, choices made while a load runs are reported when it ends, and listing the device
    // again loads its laps under its own row.
    void failed_laps_load_leaves_the_list_working() {
        VelmorEvent event;
        VelmorEventDevice caterham;
        QVERIFY(track_day(event, caterham));
        const auto falcon = velmor::testing::dashdata_device_named(velmor::testing::dashdata_event_devices(token_, event),
                                                                   "Blue Falcon GT4");
        QVERIFY(falcon && falcon->laps_uri);
        Rig rig(token_);
        rig.list.add_eventdevice(event, caterham);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && rig.lap_rows().size() >= 2, velmor::testing::wait_ms(10000));
        const auto caterham_laps = rig.lap_rows();

        service().force_error(QUrl(QString::fromStdString(*falcon->laps_uri)).path(), 500, Json{{"error", "boom"}});
        rig.list.add_eventdevice(event, *falcon);
        QVERIFY(rig.list.laps_loading());
        // Ticked while the load runs: the box is ticked, the dashboard hears of it when the load ends.
        rig.list.set_lap_ticked(caterham_laps[0], true);
        QCOMPARE(rig.list.selected_laps_count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts, QStringList{"Error loading laps for selected Event"}, velmor::testing::wait_ms(5000));
        QVERIFY(!rig.list.laps_loading());
        QVERIFY(rig.list.loaded());
        QCOMPARE(rig.list.rows().back().kind, LapsListViewType::EVENTDEVICE);
        QCOMPARE(rig.list.rows().back().title, std::string("Blue Falcon GT4"));
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 1, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));

        // A later tick is reported at once.
        rig.list.set_lap_ticked(caterham_laps[1], true);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 2, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));

        // Listed again: its laps come under its one row.
        rig.list.add_eventdevice(event, *falcon);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && rig.list.rows().back().kind != LapsListViewType::EVENTDEVICE, velmor::testing::wait_ms(10000));
        const std::string falcon_id = eventdevice_key(*falcon);
        int falcon_rows = 0, first_below = -1;
        for (size_t i = 0; i < rig.list.rows().size(); ++i) {
            const auto& r = rig.list.rows()[i];
            if (r.kind == LapsListViewType::EVENTDEVICE && eventdevice_key(*r.eventdevice) == falcon_id) {
                ++falcon_rows;
                first_below = int(i) + 1;
            }
        }
        QCOMPARE(falcon_rows, 1);
        for (size_t i = size_t(first_below); i < rig.list.rows().size(); ++i) {
            const auto& r = rig.list.rows()[i];
            QVERIFY(r.kind == LapsListViewType::LAP || r.kind == LapsListViewType::NOTE);
            QCOMPARE(eventdevice_key(*r.eventdevice), falcon_id);
        }
        QCOMPARE(rig.toasts.size(), 1);
    }

    // Two devices listed one right after the other: each one's laps arrive under its own row.
    void devices_listed_at_once_get_their_own_laps() {
        VelmorEvent event;
        VelmorEventDevice caterham;
        QVERIFY(track_day(event, caterham));
        const auto falcon = velmor::testing::dashdata_device_named(velmor::testing::dashdata_event_devices(token_, event),
                                                                   "Blue Falcon GT4");
        QVERIFY(falcon);
        Rig rig(token_);
        rig.list.add_eventdevice(event, caterham);
        rig.list.add_eventdevice(event, *falcon);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded(), velmor::testing::wait_ms(10000));
        const auto& rows = rig.list.rows();
        QCOMPARE(rows[0].kind, LapsListViewType::EVENT);
        std::string under;
        int device_rows = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::string id = eventdevice_key(*rows[i].eventdevice);
            if (rows[i].kind == LapsListViewType::EVENTDEVICE) {
                under = id;
                ++device_rows;
                QVERIFY(i + 1 < rows.size() && rows[i + 1].kind != LapsListViewType::EVENTDEVICE);
            } else {
                QCOMPARE(id, under);
            }
        }
        QCOMPARE(device_rows, 2);
    }

    void laps_list_live_laps_and_the_one_live_rule() {
        LapsListView list;
        QStringList toasts;
        list.show_toast = [&](const QString& t) { toasts << t; };
        list.graphql_form = [] { return false; };
        std::vector<std::string> reports, listed;
        connect(&list, &LapsListView::on_lap_selected, this, [&](const LapSelection& s) {
            reports.push_back(eventdevice_key(s.eventdevice) + ":" +
                              (s.lap ? std::to_string(*s.lap->lap_number) : std::string("live")) + (s.selected ? "+" : "-"));
        });
        list.listed_eventdevices_callback = [&](const VelmorEventDevice& ed, const std::string& action) {
            listed.push_back(eventdevice_key(ed) + " " + action);
        };
        VelmorEvent a, b;
        a.event_id = 10;
        a.title = "Day A";
        b.event_id = 20;
        b.title = "Day B";
        VelmorEventDevice one, two;
        one.eventdevice_id = 1;
        one.device_id = 5;
        one.name = "Car 1";
        two.eventdevice_id = 2;
        two.name = "Car 2";
        list.add_eventdevice(a, one);
        list.add_eventdevice(b, two);
        QCOMPARE(listed, (std::vector<std::string>{"1 added", "2 added"}));

        // Laps completed live go right below their device, the newest first.
        const Json notice = Json::parse(R"({"eventDeviceId": 1, "newLap": {"duration": 1.5}, "timestamp": {"$date": "2024-05-01T10:00:00Z"}})");
        list.append_new_lap_event("1", 1.5, notice);
        list.append_new_lap_event("1", 0.0, notice);
        QCOMPARE(list.rows()[2].title, std::string("2 :: --:--.---"));
        QCOMPARE(list.rows()[3].title, std::string("1 :: ") + format_laptime(1.5));
        QCOMPARE(list.rows()[3].lap->end_time, std::optional<std::string>("2024-05-01T10:00:00Z"));
        QVERIFY(QString::fromStdString(*list.rows()[3].lap->raw_data_uri).endsWith("/event/10/device/5/lap/1"));
        list.set_lap_ticked(2, true);
        list.set_lap_ticked(3, true);

        // A second device going live: the one listed higher leaves with its laps.
        list.set_livestream_state("1", true);
        list.set_livestream_state("2", true);
        QCOMPARE(toasts, QStringList{"You can only watch one live stream at a time"});
        QCOMPARE(reports, (std::vector<std::string>{"1:2+", "1:1+", "1:live+", "2:live+", "1:2-", "1:1-", "1:live-"}));
        QCOMPARE(listed.back(), std::string("1 removed"));
        QCOMPARE(int(list.rows().size()), 2);
        QCOMPARE(list.rows()[0].title, std::string("Day B"));
        QVERIFY(list.rows()[1].live);
        QCOMPARE(list.selected_laps_count(), 0);
        list.set_livestream_state("1", true);  // no longer listed: ignored
        QCOMPARE(int(reports.size()), 7);
    }

    void live_lap_window_and_fan_out() {
        Rig rig(token_);
        VelmorEventDevice ed;
        ed.eventdevice_id = 7;
        ed.name = "Car 7";
        VelmorLap recorded;
        recorded.lap_number = 3;
        recorded.raw_data_uri = url("/api/v1/laps/1/data");
        rig.dash->_on_lap_selected(LapSelection{{}, ed, recorded, true});
        rig.dash->_on_lap_selected(LapSelection{{}, ed, std::nullopt, true});
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 2, velmor::testing::wait_ms(5000));
        QVERIFY(rig.playback.blocked);
        std::vector<std::vector<std::pair<std::string, double>>> checks;
        rig.alert_check = [&](const auto& newest) { checks.push_back(newest); };
        const SourceRef live = SourceRef::live(7);

        for (int i = 0; i < 6000; ++i) rig.dash->on_sensor_data(dashdata_sample(i, 1000 + i));
        QCOMPARE(rig.pages.calls.back(), Json({"mark", "live_7", 5999}));
        const auto data = rig.pages.of("data");
        QCOMPARE(data.back(), Json({"data", "live_7", 1, 0}));
        rig.pages.calls = Json::array();
        rig.dash->on_sensor_data(dashdata_sample(6000, 7000));
        // The 6001st: one appended, one dropped; every selected lap's cursor to the newest.
        QCOMPARE(rig.pages.calls, Json::parse(R"([["data","live_7",1,1],["mark","3_7",5999],["mark","live_7",5999]])"));
        const ChannelDataPtr speed = rig.dash->get_selected_lap_data(live)->channel("Speed");
        QCOMPARE(int(speed->values.size()), 6000);
        QCOMPARE(speed->values.front(), 1.0);
        QCOMPARE(speed->values.back(), 6000.0);

        // Nothing to append: no fan-out, no cursor at -1, no alert pass.
        rig.pages.calls = Json::array();
        const size_t passes = checks.size();
        rig.dash->on_sensor_data(Json{{"eventDeviceId", 7}, {"values", Json::array()}});
        rig.dash->on_sensor_data(Json{{"eventDeviceId", 7}});
        QCOMPARE(rig.pages.calls, Json::array());
        QCOMPARE(checks.size(), passes);
        // A value that is not a number is left out of the alert check.
        rig.dash->on_sensor_data(Json{{"eventDeviceId", 7}, {"values", Json::array({{{"name", "Speed"}, {"value", "fast"}}, {{"name", "RPM"}, {"value", 5}}})}});
        QCOMPARE(checks.back(), (std::vector<std::pair<std::string, double>>{{"RPM", 5.0}}));

        // A new lap empties the live lap on every page; the next sample moves cursors to 0.
        rig.pages.calls = Json::array();
        rig.dash->on_eventdevice(Json{{"eventDeviceId", 7}, {"newLap", {{"duration", 1.5}}}});
        QCOMPARE(rig.pages.calls, Json::parse(R"([["clear","live_7"]])"));
        rig.dash->on_sensor_data(dashdata_sample(1, 2));
        QCOMPARE(rig.pages.calls.back(), Json({"mark", "live_7", 0}));
    }

    // Samples of a car that is not shown: the stream is asked once to stop them (five frames on
    // the event bus, a connection ended on Socket.IO) and the log says so once; what still comes
    // is counted and logged once an interval, for a flood of new ids as for one; a reconnect
    // asks again.
    void samples_of_cars_not_shown_are_refused_once() {
        Rig rig(token_);
        const auto stream = open_live(rig, false);
        QTRY_VERIFY(stream->running());
        velmor::testing::FakeClock clock;
        auto unregistered = [this] {
            int n = 0;
            QMetaObject::invokeMethod(
                service().eventbus(),
                [&] {
                    for (const QString& text : service().eventbus()->frames()) {
                        const Json f = Json::parse(text.toStdString(), nullptr, false);
                        n += f.is_object() && f.value("type", "") == "unregister" && f.value("address", "") == "sensorData.7";
                    }
                },
                Qt::BlockingQueuedConnection);
            return n;
        };
        LogCapture log;
        auto refusals = [] { return LogCapture::warnings().filter("No lap data available for source ref").size(); };
        auto counts = [] { return LogCapture::warnings().filter("live samples of cars not shown refused"); };
        for (int i = 0; i < 1000; ++i) rig.dash->on_sensor_data(dashdata_sample(i, i));
        QCOMPARE(refusals(), 1);
        QCOMPARE(rig.dash->refused_live_ids(), std::vector<std::string>{"live_7"});
        QTRY_COMPARE(unregistered(), 1);
        QTest::qWait(100);
        QCOMPARE(unregistered(), 1);
        QCOMPARE(counts().size(), 1);  // the first sample refused again is logged at once
        clock.advance(DashboardScreen::REFUSED_SAMPLES_LOG_INTERVAL);
        rig.dash->on_sensor_data(dashdata_sample(0, 0));
        QCOMPARE(counts().size(), 2);
        QCOMPARE(counts().back(), QStringLiteral("DashboardScreen: 999 live samples of cars not shown refused"));

        // New ids every time: the set stays bounded, the lines too.
        for (int id = 1000; id < 6000; ++id)
            rig.dash->on_sensor_data(Json{{"eventDeviceId", id}, {"values", Json::array({{{"name", "Speed"}, {"value", 1}}})}});
        QCOMPARE(rig.dash->refused_live_ids().size(), DashboardScreen::MAX_REFUSED_LIVE_IDS);
        QCOMPARE(refusals(), int(DashboardScreen::MAX_REFUSED_LIVE_IDS));  // car 7 among them
        QCOMPARE(counts().size(), 2);

        // A new connection forgets them: the car is asked again.
        rig.dash->on_connection_open();
        QVERIFY(rig.dash->refused_live_ids().empty());
        rig.dash->on_sensor_data(dashdata_sample(1, 1));
        QCOMPARE(refusals(), int(DashboardScreen::MAX_REFUSED_LIVE_IDS) + 1);
        QTRY_COMPARE(unregistered(), 2);
        stream->close_connection();
    }

    void live_list_adds_when_selected_and_removes_when_not() {
        Rig rig(token_);
        VelmorEventDevice ed;
        ed.eventdevice_id = 9;
        int changes = 0;
        connect(rig.dash.get(), &DashboardScreen::listed_eventdevices_livestream_changed, this, [&] { ++changes; });
        auto live = [&](bool on) {
            const int done = int(rig.completions.size());
            rig.dash->_on_lap_selected(LapSelection{{}, ed, std::nullopt, on});
            QTRY_COMPARE_WITH_TIMEOUT(int(rig.completions.size()), done + 1, velmor::testing::wait_ms(5000));
        };
        live(true);
        live(true);
        QCOMPARE(int(rig.dash->listed_eventdevices_livestream().size()), 1);
        live(false);
        live(false);  // a second deselection must not bring the device back
        QVERIFY(rig.dash->listed_eventdevices_livestream().empty());
        QCOMPARE(changes, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.playback.blocked, velmor::testing::wait_ms(5000));
    }

    void channel_list_takes_the_widest_range() {
        DashboardScreen dash({.catalogue = SystemChannels::get_instance()});
        VelmorEventDevice a, b;
        a.eventdevice_id = 1;
        a.channels = Json::parse(R"([{"name": "Oil", "units": "bar", "min": 0, "max": 100, "precision": 1},
                                      {"name": "Speed", "units": "km/h", "min": null, "max": null, "precision": null}])");
        b.eventdevice_id = 2;
        b.channels = Json::parse(R"([{"name": "Oil", "units": "psi", "min": -10, "max": 80, "precision": 3}])");
        dash._update_listed_eventdevicess(a, "added");
        dash._update_listed_eventdevicess(b, "added");
        dash._update_listed_eventdevicess(b, "added");
        const auto list = dash.get_channel_list();
        QCOMPARE(int(list.size()), 2);
        QCOMPARE(list[0].name, std::string("Oil"));
        QCOMPARE(list[0].min, -10.0);
        QCOMPARE(list[0].max, 100.0);
        QCOMPARE(list[0].units, std::string("bar"));
        QCOMPARE(list[0].precision, 1);
        const ChannelMeta speed = SystemChannels::get_instance()->find_channel_meta("Speed");
        QCOMPARE(list[1].max, speed.max);
        dash._update_listed_eventdevicess(a, "removed");
        QCOMPARE(dash.get_channel_list()[0].units, std::string("psi"));
    }

    // One recorded lap fetched as the dashboard fetches it, on the REST form (its JSON lines) and
    // on the GraphQL form (its MCAP container, by the lap's data address and by its number):
    // the same channels in the same order, the same values sample for sample, the same
    // positions and extremes; and the GraphQL form's lap is read from the container itself,
    // never through lap-data lines.
    void recorded_lap_is_the_same_on_both_forms() {
        auto third_lap = [&](VelmorEventDevice& ed) {
            VelmorEvent event;
            std::optional<VelmorLap> found;
            if (!track_day(event, ed)) return found;
            PageCallbacks<VelmorLap> cb;
            cb.success_callback = [&](const VelmorPagedResponse<VelmorLap>& page) {
                for (const VelmorLap& l : page.payload)
                    if (l.lap_number == 3) found = l;
                if (!found) found = VelmorLap{};
            };
            make_laps_get(token_, *ed.laps_uri, {.per_page = 100}, cb);
            // Nothing found within the wait is an empty answer, which the caller refuses.
            (void)QTest::qWaitFor([&] { return found.has_value(); }, velmor::testing::wait_ms(10000));
            return found;
        };
        auto dump = [](const LapData& lap) {
            QStringList out;
            for (const auto& [name, d] : lap.channel_data()) {
                QString line = QString::fromStdString(name) + ":";
                for (double v : d->values) line += " " + QString::number(v, 'g', 17);
                if (!d->longitudes.empty()) line += " |";
                for (double v : d->longitudes) line += " " + QString::number(v, 'g', 17);
                out << line;
            }
            auto extreme = [](const std::optional<double>& v) { return v ? QString::number(*v, 'g', 17) : QString("none"); };
            out << "time " + extreme(lap.min_time) + " " + extreme(lap.max_time) << "distance " + extreme(lap.min_distance) + " " + extreme(lap.max_distance);
            return out;
        };
        const auto catalogue = SystemChannels::get_instance();
        VelmorEventDevice rest_ed;
        const auto rest_lap = third_lap(rest_ed);
        QVERIFY(rest_lap && rest_lap->raw_data_uri);
        std::unique_ptr<LapData> rest;
        {
            LogCapture log;
            rest = LapData::fetch({}, SourceRef(3, 1), *rest_lap->raw_data_uri, "Car", token_->get().token, catalogue);
            QCOMPARE(LogCapture::matching("LapData: _extract function took").size(), 1);
        }
        const QStringList wanted = dump(*rest);
        QVERIFY(rest->channel("Position") && rest->channel("Speed"));
        QVERIFY(rest->channel("Speed")->values.size() > 100);

        use_form("graphql");
        VelmorEventDevice ed;
        const auto lap = third_lap(ed);
        QVERIFY(lap && lap->raw_data_uri);
        QVERIFY(lap->raw_data_uri->starts_with("velmor://laps/"));
        const std::string by_number = format("velmor://eventdevices/{}/laps?lap_number=3&data=true", id_text(ed.eventdevice_id));
        for (const std::string& address : {*lap->raw_data_uri, by_number}) {
            LogCapture log;
            const auto graphql = LapData::fetch({}, SourceRef(3, 1), address, "Car", token_->get().token, catalogue);
            QCOMPARE(dump(*graphql), wanted);
            // The lines reader logs its time for every lap it reads (as the REST fetch showed).
            QVERIFY2(LogCapture::matching("LapData: _extract function took").isEmpty(), address.c_str());
        }
    }

    void shutting_down_during_a_load_joins_the_worker() {
        auto rig = std::make_unique<Rig>(token_);
        VelmorEventDevice ed;
        ed.eventdevice_id = 1;
        VelmorLap lap;
        lap.lap_number = 1;
        lap.raw_data_uri = url("/api/v1/laps/1/data");
        service().set_delay_ms(1500);
        service().clear_received();
        rig->dash->_on_lap_selected(LapSelection{{}, ed, lap, true});
        rig->dash->_on_lap_selected(LapSelection{{}, ed, lap, false});
        QTRY_COMPARE_WITH_TIMEOUT(dashdata_lap_requests(service().received()), 1, velmor::testing::wait_ms(5000));
        rig->dash.reset();  // waits for the fetch under way; the deselection never runs
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(rig->pages.calls.empty());
        service().set_delay_ms(0);
    }

    // A server that takes the connection and never answers holds the lap fetch open; destroying
    // the dashboard abandons it rather than waiting for the fetch's time-out: the fetch is logged
    // as abandoned, once, and nothing reports it as a failed lap.
    void shutting_down_abandons_a_fetch_the_server_never_answers() {
        const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(silent >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(::listen(silent, 4), 0);
        socklen_t len = sizeof addr;
        ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
        auto rig = std::make_unique<Rig>(token_);
        VelmorEventDevice ed;
        ed.eventdevice_id = 1;
        VelmorLap lap;
        lap.lap_number = 1;
        lap.raw_data_uri = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/api/v1/laps/1/data";
        LogCapture log;
        rig->dash->_on_lap_selected(LapSelection{{}, ed, lap, true});
        // The worker's connection waits, never accepted, until the fetch ends.
        auto connection_waits = [silent] {
            pollfd p{silent, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(connection_waits(), velmor::testing::wait_ms(5000));
        rig->dash.reset();
        QCoreApplication::processEvents();
        ::close(silent);
        auto lines_with = [](const char* text) {
            return int(LogCapture::captured().filter(QLatin1String(text)).size());
        };
        QCOMPARE(lines_with("lap fetch"), 1);
        QCOMPARE(lines_with("abandoned"), 1);
        QCOMPARE(lines_with("Error retrieving lap"), 0);
        QVERIFY(rig->toasts.isEmpty());
        QVERIFY(rig->completions.isEmpty());
        QVERIFY(rig->pages.calls.empty());
    }

    void live_bursts_reach_the_live_lap_whole_data() {
        QTest::addColumn<bool>("socketio");
        QTest::addColumn<int>("burst");  // samples sent at once; 0: 100 Hz, the GUI held 0.5 s of every second
        QTest::addColumn<int>("limit");  // samples that may wait for the GUI thread; 0: the shipped limit
        for (const bool socketio : {true, false}) {
            const char* form = socketio ? "Socket.IO" : "event bus";
            for (const int burst : {1, 32, 33, 1000, 10000, 0})
                QTest::addRow("%s, %s", form, burst ? qPrintable(QString::number(burst) + " at once") : "100 Hz, GUI held")
                    << socketio << burst << 0;
            // A burst far over the waiting limit: the socket holds the rest until the lap takes it.
            QTest::addRow("%s, 20000 at once over a limit of 500", form) << socketio << 20000 << 500;
        }
    }
    void live_bursts_reach_the_live_lap_whole() {
        QFETCH(bool, socketio);
        QFETCH(int, burst);
        QFETCH(int, limit);
        // A car of its own that no replay streams: every sample of its live lap is one sent here.
        QObject* server = socketio ? static_cast<QObject*>(service().socketio()) : static_cast<QObject*>(service().eventbus());
        auto on_server = [server](auto fn) { QMetaObject::invokeMethod(server, fn, Qt::BlockingQueuedConnection); };
        if (socketio) on_server([this] { service().socketio()->set_replay(std::nullopt); });
        const OnExit restore{[&] {
            if (socketio) on_server([this] { service().socketio()->set_replay(dev::demo_recorded_lap()); });
        }};
        Rig rig(token_);
        const auto stream = open_live(rig, socketio);
        VelmorLivestream& live = *stream;
        if (limit > 0) live.set_pending_sample_limit(limit);
        int closes = 0;
        QObject::connect(&live, &LivestreamEvents::on_connection_close, [&closes] { ++closes; });
        VelmorEventDevice ed;
        ed.eventdevice_id = 99;
        ed.name = "Car 99";
        const SourceRef key = SourceRef::live(99);
        if (!socketio) QTRY_VERIFY(live.running());
        rig.dash->_on_lap_selected(LapSelection{{}, ed, std::nullopt, true});
        auto listening = [&] {
            bool up = false;
            on_server([&] {
                up = socketio ? service().socketio()->connected_devices().contains("99")
                              : service().eventbus()->registered().contains("sensorData.99");
            });
            return up;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listening(), velmor::testing::wait_ms(10000));
        QTRY_VERIFY(rig.dash->get_selected_lap_data(key) != nullptr);

        std::atomic<int> sent{0};
        auto send = [&, socketio](int n) {
            const int at = sent.fetch_add(1);
            if (socketio)
                service().socketio()->send_topic("99", "telemetry", Json{{"Burst", at}});
            else
                service().eventbus()->publish("sensorData.99", Json{{"eventDeviceId", 99}, {"values", Json::array({{{"name", "Burst"}, {"value", at}}})}});
            (void)n;
        };
        if (burst > 0) {
            on_server([&] {
                for (int i = 0; i < burst; ++i) send(i);
            });
        } else {
            // 100 Hz from the server's thread while the GUI thread is held half of every second.
            QTimer* timer = nullptr;
            on_server([&] {
                timer = new QTimer;
                timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(timer, &QTimer::timeout, [&] { send(0); });
                timer->start(10);
            });
            for (int second = 0; second < 3; ++second) {
                QTest::qWait(500);
                QThread::msleep(500);
            }
            on_server([&] { delete timer; });
        }
        const int total = sent.load();
        auto values = [&]() -> std::vector<double> {
            const LapDataPtr lap = rig.dash->get_selected_lap_data(key);
            const ChannelDataPtr c = lap ? lap->channel("Burst") : nullptr;
            return c ? std::vector<double>(c->values.begin(), c->values.end()) : std::vector<double>{};
        };
        auto appended = [&] {
            int n = 0;
            for (const Json& c : rig.pages.of("data"))
                if (c[1] == key.text()) n += c[2].get<int>();
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(appended() >= total, velmor::testing::wait_ms(20000));
        QTest::qWait(100);  // nothing more, nothing doubled
        QCOMPARE(appended(), total);
        // The newest window of the lap holds the last samples sent, each once and in order.
        const std::vector<double> got = values();
        const int kept = std::min(total, int(MAX_DATA_SAMPLES));
        QCOMPARE(int(got.size()), kept);
        for (int i = 0; i < kept; ++i)
            if (got[i] != double(total - kept + i))
                QFAIL(qPrintable(QStringLiteral("sample %1 of the window is %2, expected %3").arg(i).arg(got[i]).arg(total - kept + i)));
        QVERIFY(live.most_waiting_samples() <= (limit > 0 ? limit : MAX_PENDING_LIVE_SAMPLES));
        QCOMPARE(closes, 0);
        live.close_connection();
    }

    void a_lap_that_ends_live_is_titled_with_its_time_data() { both_live_forms(); }
    void a_lap_that_ends_live_is_titled_with_its_time() {
        QFETCH(bool, socketio);
        if (socketio) use_form("graphql");
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(track_day(event, ed));
        // The demo car's replay made a lap of a few seconds, on the server's thread.
        const dev::RecordedLap short_lap = dev::demo_recorded_lap(3.0);
        const OnExit restore = replay_lap(socketio, short_lap);
        Rig rig(token_);
        const auto stream = open_live(rig, socketio);
        VelmorLivestream& live = *stream;
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded(), velmor::testing::wait_ms(10000));
        rig.dash->on_list_telemetry_sessions(Json{{"values", Json::array({eventdevice_key(ed)})}});
        // The lap time of a lap notice is in minutes, as every lap time of the service.
        auto ended_live = [&]() -> std::string {
            for (const auto& r : rig.list.rows())
                if (r.kind == LapsListViewType::LAP && r.lap && r.lap->raw_data_uri &&
                    QString::fromStdString(*r.lap->raw_data_uri).contains(socketio ? "velmor://eventdevices/" : "/device/"))
                    return r.title;
            return {};
        };
        if (!QTest::qWaitFor([&] { return !ended_live().empty(); }, velmor::testing::wait_ms(15000))) {
            std::string rows;
            for (const auto& r : rig.list.rows()) rows += r.title + " [" + (r.lap && r.lap->raw_data_uri ? *r.lap->raw_data_uri : "") + "]; ";
            QFAIL(("no lap ended live among " + rows).c_str());
        }
        const std::string title = ended_live();
        const std::string expected = format_laptime(short_lap.lap_time / 60.0);
        QVERIFY2(QString::fromStdString(title).endsWith(QString::fromStdString(" :: " + expected)),
                 (title + " should end in " + expected).c_str());
        live.close_connection();
    }

    // A lap that ends live opens like any recorded lap: the service keeps it as the car's next
    // lap and answers its data at the address the list builds for it. Listed again (the device
    // removed and added), the car still has it, and the next lap ending live numbers on from it.
    void a_lap_that_ends_live_opens_and_stays_data() { both_live_forms(); }
    void a_lap_that_ends_live_opens_and_stays() {
        QFETCH(bool, socketio);
        if (socketio) use_form("graphql");
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(track_day(event, ed));
        // The demo car's replay made a lap of a few seconds, on the server's thread.
        const dev::RecordedLap short_lap = dev::demo_recorded_lap(3.0);
        const OnExit restore = replay_lap(socketio, short_lap);
        Rig rig(token_);
        const auto stream = open_live(rig, socketio);
        VelmorLivestream& live = *stream;
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded(), velmor::testing::wait_ms(10000));
        const int recorded = int(rig.lap_rows().size());
        rig.dash->on_list_telemetry_sessions(Json{{"values", Json::array({eventdevice_key(ed)})}});
        // The first lap row that ended live, its row index (-1: none yet).
        auto ended_live = [&]() -> int {
            for (size_t i = 0; i < rig.list.rows().size(); ++i) {
                const auto& r = rig.list.rows()[i];
                if (r.kind == LapsListViewType::LAP && r.lap && r.lap->raw_data_uri &&
                    QString::fromStdString(*r.lap->raw_data_uri).contains(socketio ? "velmor://eventdevices/" : "/device/"))
                    return int(i);
            }
            return -1;
        };
        QVERIFY(QTest::qWaitFor([&] { return ended_live() >= 0; }, velmor::testing::wait_ms(15000)));
        const int row = ended_live();
        const long long number = *rig.list.rows()[size_t(row)].lap->lap_number;
        QCOMPARE(number, recorded + 1);
        live.close_connection();

        // Ticked: its samples are fetched and shown, no "Error selecting lap".
        const SourceRef key(number, eventdevice_key(ed));
        rig.list.set_lap_ticked(row, true);
        auto speed_samples = [&]() -> int {
            const LapDataPtr lap = rig.dash->get_selected_lap_data(key);
            const ChannelDataPtr speed = lap ? lap->channel("Speed") : nullptr;
            return speed ? int(speed->values.size()) : -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(speed_samples() > 0 || !rig.toasts.isEmpty(),
                                 velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));
        QCOMPARE(rig.toasts, QStringList{});
        QCOMPARE(speed_samples(), int(short_lap.samples.size()));

        // The device removed and added again: the service lists the lap under its number.
        rig.list.remove_eventdevice(event, ed);
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && int(rig.lap_rows().size()) >= recorded + 1, velmor::testing::wait_ms(10000));
        std::vector<long long> numbers;
        for (int i : rig.lap_rows()) numbers.push_back(*rig.list.rows()[size_t(i)].lap->lap_number);
        QVERIFY2(std::find(numbers.begin(), numbers.end(), number) != numbers.end(), "the lap that ended live is listed");
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), number);
    }

    // A car opened while it streams shows its live lap once its laps are listed: the dashboard
    // asks which cars stream (the event bus names them only when asked, which the root frame
    // otherwise does every 5 s; this rig never does).
    void a_streaming_car_shows_its_live_lap_when_listed() {
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(track_day(event, ed));
        Rig rig(token_);
        const auto stream = open_live(rig, false);
        QTRY_VERIFY(stream->running());
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded(), velmor::testing::wait_ms(10000));
        const SourceRef key = SourceRef::live(1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dash->get_selected_lap_data(key) != nullptr, velmor::testing::wait_ms(10000));
        QCOMPARE(rig.dash->live_streaming(), std::vector<std::string>{"1"});
        stream->close_connection();
    }

    void live_stream_resumes_after_its_server_restarts_data() { both_live_forms(); }
    void live_stream_resumes_after_its_server_restarts() {
        QFETCH(bool, socketio);
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(track_day(event, ed));
        QCOMPARE(eventdevice_key(ed), std::string("1"));
        Rig rig(token_);
        VelmorLivestream live(token_);
        live.set_backend_selector([socketio] { return socketio; });
        live.set_socketio_environment(SocketIoEnvironment{});
        rig.dash->set_livestream(&live);
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded(), velmor::testing::wait_ms(10000));
        QObject* server = socketio ? static_cast<QObject*>(service().socketio()) : static_cast<QObject*>(service().eventbus());
        live.open_connection(socketio ? service().socketio()->url().toString() : service().eventbus()->url().toString());
        // The service lists the car as streaming: its row turns live and its live lap is shown.
        rig.dash->on_list_telemetry_sessions(Json{{"values", Json::array({1})}});
        const SourceRef key = SourceRef::live(1);
        auto samples = [&]() -> int {
            const LapDataPtr lap = rig.dash->get_selected_lap_data(key);
            const ChannelDataPtr speed = lap ? lap->channel("Speed") : nullptr;
            return speed ? int(speed->values.size()) : -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(samples() > 0, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));
        const int before = samples();

        quint16 port = 0;
        QMetaObject::invokeMethod(
            server,
            [&] {
                if (socketio) {
                    port = service().socketio()->port();
                    service().socketio()->close();
                    service().socketio()->listen(port);
                } else {
                    port = service().eventbus()->port();
                    service().eventbus()->close();
                    service().eventbus()->listen(port);
                }
            },
            Qt::BlockingQueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(samples() > before + 5, velmor::testing::wait_ms(15000));

        // The same live lap, shown once, still registered once, and every sample counted once.
        QCOMPARE(rig.dash->selected_laps(), std::vector<SourceRef>{key});
        QCOMPARE(int(rig.pages.of("add").size()), 1);
        QVERIFY(rig.pages.of("remove").empty());
        QCOMPARE(rig.dash->live_streaming(), std::vector<std::string>{"1"});
        QCOMPARE(int(rig.pages.of("data").size()), samples());
        if (socketio) {
            QCOMPARE(live.registered_ids(), std::vector<std::string>{"1"});
            int connects = 0;
            QMetaObject::invokeMethod(server, [&] { connects = service().socketio()->connected_count(); },
                                      Qt::BlockingQueuedConnection);
            QCOMPARE(connects, 1);
        }
        live.close_connection();
    }
};

VELMOR_TEST_MAIN(TestDashboardData)
#include "tst_dashboard_data.moc"
