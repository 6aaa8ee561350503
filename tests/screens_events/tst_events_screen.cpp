// The Events tab against the devservice on both forms: the start-up poll from the root frame,
// the Recent and Upcoming lists split at the moment the screen was built, the pages by name,
// the Live list driven by the session lists of the current connection's stream only.
#include "screens/events/events_screen.h"
#include "screens/login_state/login_state_services.h"
#include "screens/base/velmor_connection.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "support/log_capture.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

constexpr int kEventsScreenWaitMs = 15000;

QStringList events_screen_titles(const EventListView& list) {
    QStringList out;
    for (const QVariant& r : list.rows()) out << r.toMap().value("title").toString();
    return out;
}

Json events_screen_sessions(std::initializer_list<int> ids) {
    Json values = Json::array();
    for (int id : ids) values.push_back(id);
    return Json{{"values", values}};
}

}  // namespace

class TestEventsScreen : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::TempDir> dir_;
    std::unique_ptr<TrackManager> tracks_;

    struct Login {
        std::unique_ptr<VelmorLivestreamConnection> stream;
        std::unique_ptr<VelmorConnection> connection;
        void sessions(const Json& payload) const { emit stream->velmor_livestream()->on_list_telemetry_sessions(payload); }
    };
    Login login() const {
        Login l;
        l.stream = std::make_unique<VelmorLivestreamConnection>(token_);
        l.connection = std::make_unique<VelmorConnection>(token_, nullptr, VelmorAccount{}, l.stream.get());
        return l;
    }
    static bool live_settled(const LiveEventListView& live) {
        return QTest::qWaitFor([&] { return live.gathering().isValid() && !live.gathering().toBool(); },
                               kEventsScreenWaitMs);
    }
    static bool refreshing(const LiveEventListView& live) { return live.gathering().toBool(); }

private slots:
    void initTestCase() {
        start_service();
    }
    void cleanupTestCase() {
        tracks_.reset();
        stop_service();
    }
    void initTestCase_data() { backend_rows(); }
    void init() {
        prepare_service_on_row();
        dir_ = std::make_unique<velmor::testing::TempDir>();
        tracks_ = std::make_unique<TrackManager>(dir_->path(), QString(), token_);
    }

    // The lists wait for the root frame's connection and catalogue; Recent and Upcoming split
    // the public events at the moment the screen was built, so an event starting one second
    // later is upcoming only (REST, where the list alone splits them).
    void startup_poll_and_time_split() {
        velmor::testing::LookWindow window({800, 600});
        auto* screen = window.add<EventsScreen>("Velmor.Screens", "EventsScreen");
        QVERIFY(screen);
        QVERIFY(screen->recent_list() && screen->upcoming_list() && screen->live_list());
        // The GraphQL form also filters by time on the service, at the time of the request: there
        // the event starts an hour later, so that it is still to come when the list asks.
        const QDateTime start = screen->built_at().addSecs(graphql_ ? 3600 : 1);
        bool made = false;
        make_event_create(token_, "One second later", start.toString(Qt::ISODate).toStdString(),
                          start.addSecs(3600).toString(Qt::ISODate).toStdString(), {},
                          {.redirect_callback = [&](const VelmorRedirect&) { made = true; }});
        QVERIFY(QTest::qWaitFor([&] { return made; }, kEventsScreenWaitMs));

        Login l = login();
        ScreenServices services;
        screen->set_services(&services);
        screen->enter();
        QVERIFY(screen->startup_poll_active());
        QVERIFY(!screen->velmor_connection());
        services.set_track_manager(tracks_.get());
        services.set_connection(l.connection.get());
        QTRY_VERIFY_WITH_TIMEOUT(screen->velmor_connection() == l.connection.get(), kEventsScreenWaitMs);
        QCOMPARE(screen->track_manager(), tracks_.get());
        QVERIFY(!screen->startup_poll_active());
        QCOMPARE(screen->live_list()->property("velmor_connection").value<QObject*>(), l.connection.get());

        EventListView& recent = *screen->recent_list();
        EventListView& upcoming = *screen->upcoming_list();
        QTRY_VERIFY_WITH_TIMEOUT(recent.loading_finished() && !recent.rows().isEmpty(), kEventsScreenWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(upcoming.loading_finished() && !upcoming.rows().isEmpty(), kEventsScreenWaitMs);
        const QStringList past = events_screen_titles(recent);
        const QStringList coming = events_screen_titles(upcoming);
        QVERIFY2(coming.contains("One second later"), qPrintable(coming.join(", ")));
        QVERIFY2(!past.contains("One second later"), qPrintable(past.join(", ")));
        QVERIFY(past.contains("Valdemora Spring Sprint Round 2"));
        QVERIFY(coming.contains("Harrowmere Summer Trophy"));
        for (const QString& t : past) QVERIFY2(!coming.contains(t), qPrintable(t));
    }

    void pages_by_name_data() {
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("logged");
        QTest::newRow("recent") << QStringList{"recent"} << "recent" << false;
        QTest::newRow("upcoming then live") << QStringList{"upcoming", "live"} << "live" << false;
        QTest::newRow("unknown kept out") << QStringList{"upcoming", "past"} << "upcoming" << true;
    }
    void pages_by_name() {
        QFETCH(QStringList, asked);
        QFETCH(QString, shown);
        QFETCH(bool, logged);
        velmor::testing::LogCapture log;
        EventsScreen screen;
        QCOMPARE(screen.current_screen(), QStringLiteral("live"));
        for (const QString& a : asked) screen.switch_to(a);
        QCOMPARE(screen.current_screen(), shown);
        bool found = false;
        for (const QString& line : log.captured()) found |= line.contains("EventsScreen: unknown events type past");
        QCOMPARE(found, logged);
    }

    // The bar's buttons of the lists not shown stay readable on the dark bar: inside each
    // button's square, enough pixels stand out from the bar's own colour, for every page shown.
    void inactive_buttons_stand_out_from_the_bar_data() {
        QTest::addColumn<QString>("shown");
        QTest::newRow("live") << "live";
        QTest::newRow("recent") << "recent";
        QTest::newRow("upcoming") << "upcoming";
    }
    void inactive_buttons_stand_out_from_the_bar() {
        QFETCH(QString, shown);
        velmor::testing::LookWindow window({800, 600});
        auto* screen = window.add<EventsScreen>("Velmor.Screens", "EventsScreen");
        QVERIFY(screen);
        QVERIFY(window.exposed());
        screen->setSize(QSizeF(800, 600));
        screen->switch_to(shown);
        QTest::qWait(400);  // the page slide
        const QImage image = window.get()->grabWindow();
        const qreal dpr = image.devicePixelRatio();
        for (const QString& name : {QStringLiteral("live"), QStringLiteral("recent"), QStringLiteral("upcoming")}) {
            QQuickItem* button = velmor::testing::find_named(screen, "events_button_" + name);
            QVERIFY2(button, qPrintable(name));
            const qreal side = std::min(button->width(), button->height());
            QVERIFY2(side > 20, qPrintable(QString::number(side)));
            const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
            const QRect square = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toRect();
            // The bar's colour: just left of the square.
            const QColor bar = image.pixelColor(QPoint(int((square.left() - 4) * dpr), int(centre.y() * dpr)));
            int standing_out = 0;
            for (int y = square.top(); y < square.bottom(); ++y)
                for (int x = square.left(); x < square.right(); ++x) {
                    const QColor c = image.pixelColor(QPoint(int(x * dpr), int(y * dpr)));
                    const int diff = std::abs(c.red() - bar.red()) + std::abs(c.green() - bar.green()) + std::abs(c.blue() - bar.blue());
                    standing_out += diff >= 90 ? 1 : 0;
                }
            QVERIFY2(standing_out >= side * 2, qPrintable(QStringLiteral("%1 (%2 shown): %3 pixels stand out").arg(name, shown).arg(standing_out)));
        }
    }

    // REST refreshes the Live list only when the streaming ids change or none are left, and
    // lights the Live button while any stream; GraphQL refreshes on every list, never lit.
    void session_lists_drive_the_live_list() {
        velmor::testing::LookWindow window({800, 600});
        auto* screen = window.add<EventsScreen>("Velmor.Screens", "EventsScreen");
        QVERIFY(screen);
        screen->set_track_manager(tracks_.get());
        Login l = login();
        screen->set_velmor_connection(l.connection.get());
        LiveEventListView& live = *screen->live_list();
        if (graphql_) QVERIFY(refreshing(live));
        if (live.gathering().isValid()) QVERIFY(live_settled(live));

        struct Step {
            Json sessions;
            bool rest_refresh;
            bool rest_lit;
        };
        const Step steps[] = {
            {events_screen_sessions({3, 1}), true, true},
            {events_screen_sessions({1, 3}), false, true},
            {events_screen_sessions({}), true, false},
        };
        for (const Step& step : steps) {
            const QString what = QString::fromStdString(step.sessions.dump());
            l.sessions(step.sessions);
            const bool expect_fetch = graphql_ || (step.rest_refresh && !step.sessions["values"].empty());
            QVERIFY2(refreshing(live) == expect_fetch, qPrintable(what));
            QVERIFY2(live_settled(live), qPrintable(what));
            QVERIFY2(screen->live() == (!graphql_ && step.rest_lit), qPrintable(what));
        }
        if (!graphql_) {
            // The empty list emptied the Live list and shows its notice.
            QVERIFY(live.rows().isEmpty());
            QVERIFY(live.show_empty_list_notice());
            QCOMPARE(live.notice_text(), QStringLiteral("No live events"));
        }
    }

    // After a new connection the old connection's stream no longer drives the Live list.
    void a_new_connection_releases_the_old_stream() {
        velmor::testing::LookWindow window({800, 600});
        auto* screen = window.add<EventsScreen>("Velmor.Screens", "EventsScreen");
        QVERIFY(screen);
        screen->set_track_manager(tracks_.get());
        Login first = login();
        Login second = login();
        screen->set_velmor_connection(first.connection.get());
        LiveEventListView& live = *screen->live_list();
        if (live.gathering().isValid()) QVERIFY(live_settled(live));
        screen->set_velmor_connection(second.connection.get());
        if (live.gathering().isValid()) QVERIFY(live_settled(live));

        first.sessions(events_screen_sessions({5}));
        QVERIFY(!refreshing(live));
        QVERIFY(screen->live_eventdevices_list().isEmpty());

        second.sessions(events_screen_sessions({5}));
        QVERIFY(refreshing(live));
        QCOMPARE(screen->live_eventdevices_list(), graphql_ ? QStringList{} : QStringList{"5"});
        QVERIFY(live_settled(live));
    }

    // The lists' choices reach the root frame with the event's address alone.
    void list_events_are_passed_on() {
        EventsScreen screen;
        EventListView recent;
        LiveEventListView live;
        screen.set_recent_list(&recent);
        screen.set_live_list(&live);
        QCOMPARE(recent.property("time_filter").toString(), QStringLiteral("PAST"));
        QCOMPARE(recent.property("filter_to_date").toDateTime(), screen.built_at());
        QVERIFY(recent.property("is_public_events").toBool());
        QSignalSpy events(&screen, &ScreenBehavior::on_event_selected);
        QSignalSpy devices(&screen, &ScreenBehavior::on_eventdevice_selected);
        QSignalSpy venues(&screen, &ScreenBehavior::on_venue_selected);
        emit recent.on_event_selected("e/1", true);
        emit recent.on_venue_selected("v/2");
        VelmorEventDevice car;
        car.uri = "ed/3";
        emit live.on_eventdevice_selected(EventDeviceRow(car));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("e/1"));
        QCOMPARE(venues.at(0).at(0).toString(), QStringLiteral("v/2"));
        QCOMPARE(devices.at(0).at(0).value<EventDeviceRow>().uri(), QStringLiteral("ed/3"));
    }
};

VELMOR_TEST_MAIN(TestEventsScreen)
#include "tst_events_screen.moc"
