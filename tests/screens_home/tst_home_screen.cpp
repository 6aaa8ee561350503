// The home screen and its feed against the devservice, on the REST and the GraphQL form: the
// sign-in cascade (profile header, follow list, feed sections), the bottom entries built on
// first entry, the "More" links, logout and a login as another user; and, without the service,
// the follow list operations, the picture reload rule, the header and the feed's live stream
// listener across connections.
#include "screens/home/home_screen.h"
#include "screens/lists/device_list_views.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/record_images.h"
#include "screens/lists/record_rows.h"
#include "screens/lists/row_owner.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/login_state/login_state_services.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "service/api/transport.h"
#include "service/api/uri.h"
#include "support/log_capture.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QSignalSpy>
#include <functional>
#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

constexpr int kHomeWaitMs = 15000;

VelmorUser home_user(Json account_id, Json user_id, const std::string& uri, const std::string& friendship_uri = {}) {
    VelmorUser user;
    user.account_id = std::move(account_id);
    user.user_id = std::move(user_id);
    user.uri = uri;
    if (!friendship_uri.empty()) user.friendship_uri = friendship_uri;
    return user;
}

QStringList home_follow_uris(const HomeScreen& screen) {
    QStringList out;
    if (!screen.friendship_list()) return {"null"};
    for (const auto& user : *screen.friendship_list()) out << QString::fromStdString(user.uri.value_or(""));
    return out;
}

// The feed's rows in one line: the row look and, for links, their text.
QStringList home_feed_kinds(const HomeFeedListView* list) {
    QStringList out;
    if (!list) return out;
    for (const QVariant& r : list->rows()) {
        const QVariantMap row = r.toMap();
        const QString kind = row.value("viewclass").toString();
        out << (kind == QLatin1String("MoreSelectableItem") ? row.value("text").toString() : kind);
    }
    return out;
}

}  // namespace

class TestHomeScreen : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::TempDir> dir_;
    std::unique_ptr<TrackManager> tracks_;

    void use_form(bool graphql) {
        graphql_ = graphql;
        register_velmor_application("app", "", base(), graphql ? BACKEND_GRAPHQL : BACKEND_REST, url("/graphql/"));
        dir_ = std::make_unique<velmor::testing::TempDir>();
        tracks_ = std::make_unique<TrackManager>(dir_->path(), QString(), token_);
    }
    QString user_address(const std::string& id) const {
        return QString::fromStdString(graphql_ ? make_uri("users", id) : url("/api/v1/users/" + id));
    }
    static bool home_wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, velmor::testing::wait_ms(kHomeWaitMs)); }

private slots:
    void initTestCase() { start_service(); }
    // The screens of a case are gone at its end, their last reads maybe not yet answered: those
    // end here, so that none is still running when the application object goes.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(requests_in_flight(), std::size_t(0), velmor::testing::wait_ms(10000)); }
    void cleanupTestCase() {
        tracks_.reset();
        stop_service();
    }

    // ---- Without the service ------------------------------------------------------------

    void follow_operations() {
        velmor::testing::LogCapture log;
        HomeScreen screen;
        QSignalSpy changed(&screen, &HomeScreen::friendship_listChanged);
        QVERIFY(!screen.friendship_list());
        QCOMPARE(screen.check_user_is_friend("7"), QVariant());

        // A null list becomes a list; new users go to the front.
        screen.add_user_to_friendship_list(home_user(7, 70, "u/kit", "f/1"));
        screen.add_user_to_friendship_list(home_user(nullptr, 80, "u/lina", "f/2"));
        QCOMPARE(home_follow_uris(screen), (QStringList{"u/lina", "u/kit"}));
        QCOMPARE(changed.count(), 2);

        // The same account id is the same user, whatever its user id.
        screen.add_user_to_friendship_list(home_user(7, 71, "u/kit-again"));
        QCOMPARE(home_follow_uris(screen), (QStringList{"u/lina", "u/kit"}));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!log.matching("HomeScreen: Friend already present for u/kit-again").isEmpty());

        // The follow id is the account id as text, else the user id.
        QCOMPARE(screen.check_user_is_friend("7"), QVariant(QStringLiteral("f/1")));
        QCOMPARE(screen.check_user_is_friend("70"), QVariant());
        QCOMPARE(screen.check_user_is_friend("80"), QVariant(QStringLiteral("f/2")));

        screen.remove_user_from_friendship_list(home_user(nullptr, 99, "u/stranger"));
        QCOMPARE(home_follow_uris(screen).size(), 2);
        QVERIFY(!log.matching("HomeScreen: could not remove friendship, not in friendship list: u/stranger").isEmpty());
        screen.remove_user_from_friendship_list(home_user(7, 0, "u/kit"));
        QCOMPARE(home_follow_uris(screen), (QStringList{"u/lina"}));
        QCOMPARE(changed.count(), 3);
    }

    void image_keys_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("signed address") << "https://cdn.test/a/avatar.png?sig=1&exp=2#top" << "https://cdn.test/a/avatar.png";
        QTest::newRow("host only") << "//cdn.test/p.png?x=1" << "//cdn.test/p.png";
        QTest::newRow("relative path keeps its query") << "images/p.png?x=1" << "images/p.png?x=1";
        QTest::newRow("empty") << "" << "";
    }
    void image_keys() {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(HomeScreen::image_key(address), key);
    }

    void pictures_reload_only_on_a_new_key() {
        HomeScreen screen;
        VelmorUser user;
        user.name = "";
        user.username = "demo";
        user.avatar_url = "https://cdn.test/avatar.png?sig=1";
        user.profile_image_url = "https://cdn.test/cover.jpg?sig=1";
        screen.set_user(user);
        QCOMPARE(screen.username(), QStringLiteral("demo"));
        QCOMPARE(screen.avatar_url(), QStringLiteral("https://cdn.test/avatar.png?sig=1"));
        // A new signature only: the pictures stay.
        user.avatar_url = "https://cdn.test/avatar.png?sig=2";
        user.profile_image_url = "https://cdn.test/cover.jpg?sig=2";
        user.name = "Demo Driver";
        screen.set_user(user);
        QCOMPARE(screen.username(), QStringLiteral("Demo Driver"));
        QCOMPARE(screen.avatar_url(), QStringLiteral("https://cdn.test/avatar.png?sig=1"));
        QCOMPARE(screen.profile_image_url(), QStringLiteral("https://cdn.test/cover.jpg?sig=1"));
        // After a profile save the next record reloads them.
        screen.profile_updated();
        screen.set_user(user);
        QCOMPARE(screen.avatar_url(), QStringLiteral("https://cdn.test/avatar.png?sig=2"));
        QCOMPARE(screen.profile_image_url(), QStringLiteral("https://cdn.test/cover.jpg?sig=2"));
        // A new picture reloads without being forced; none gives the placeholder.
        user.avatar_url = "https://cdn.test/new.png?sig=2";
        user.profile_image_url = std::nullopt;
        screen.set_user(user);
        QCOMPARE(screen.avatar_url(), QStringLiteral("https://cdn.test/new.png?sig=2"));
        QCOMPARE(screen.profile_image_url(), user_profile_image_url({}));
    }

    void header_follows_scrolling_unless_held() {
        HomeScreen screen;
        HomeFeedListView* list = screen.feed()->list();
        QVERIFY(list);
        list->set_scroll_position(0.5);
        QVERIFY(screen.header_collapsed());
        QSignalSpy cancelled(&screen, &HomeScreen::header_animation_cancelled);
        screen.touch_down();
        QCOMPARE(cancelled.count(), 1);
        list->set_scroll_position(1.0);
        QVERIFY(screen.header_collapsed());
        screen.touch_up();
        QVERIFY(!screen.header_collapsed());
        list->set_scroll_position(0.95);
        QVERIFY(!screen.header_collapsed());
    }

    void more_links_without_lists_open_the_events_screen() {
        HomeScreen screen;
        QSignalSpy view_events(&screen, &ScreenBehavior::on_view_events);
        screen.more_tracks();
        screen.more_events();
        screen.more_live();
        QCOMPARE(view_events.count(), 3);
        QCOMPARE(view_events.at(0).at(0).toString(), QStringLiteral("recent"));
        QCOMPARE(view_events.at(1).at(0).toString(), QStringLiteral("recent"));
        QCOMPARE(view_events.at(2).at(0).toString(), QStringLiteral("live"));
        QCOMPARE(screen.current_entry(), HomeScreen::FEED);
    }

    // The rows dispatch on the feed list; the wrapper and the screen pass every choice on under
    // the screen's names.
    void feed_choices_reach_the_screen() {
        HomeScreen screen;
        HomeFeedListView* list = screen.feed()->list();
        QSignalSpy venue(&screen, &ScreenBehavior::on_venue_selected);
        QSignalSpy event(&screen, &ScreenBehavior::on_event_selected);
        QSignalSpy user(&screen, &ScreenBehavior::on_user_selected);
        QSignalSpy device(&screen, &ScreenBehavior::on_eventdevice_selected);
        emit list->on_track_selected("venues/4");
        list->row_owner()->select_venue("venues/5");
        list->row_owner()->select_event("events/1");
        list->row_owner()->select_user("users/2");
        VelmorEventDevice chosen;
        chosen.uri = "eventdevices/3";
        list->row_owner()->select_eventdevice(EventDeviceRow(chosen));
        QCOMPARE(venue.count(), 2);
        QCOMPARE(venue.at(0).at(0).toString(), QStringLiteral("venues/4"));
        QCOMPARE(venue.at(1).at(0).toString(), QStringLiteral("venues/5"));
        QCOMPARE(event.at(0).at(0).toString(), QStringLiteral("events/1"));
        QCOMPARE(user.at(0).at(0).toString(), QStringLiteral("users/2"));
        QCOMPARE(device.at(0).at(0).value<EventDeviceRow>().uri(), QStringLiteral("eventdevices/3"));
    }

    // ---- Against the service ------------------------------------------------------------

    void feed_waits_for_both_lists_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("rest") << false;
        QTest::newRow("graphql") << true;
    }
    void feed_waits_for_both_lists() {
        QFETCH(bool, graphql);
        prepare_service();
        use_form(graphql);
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        HomeFeedListView list;
        list.set_track_manager(tracks_.get());
        list.set_velmor_connection(&connection);
        list.set_event_list(std::vector<VelmorEvent>{});
        // The public events arrive, yet without the venues the feed stays empty and busy.
        QVERIFY(home_wait([&] { return !list.suggested_event_list().empty(); }));
        QVERIFY(list.rows().isEmpty());
        QVERIFY(list.spinning());
        list.set_venue_list(std::vector<VelmorVenue>{});
        QVERIFY(!list.spinning());
        const QStringList kinds = home_feed_kinds(&list);
        QVERIFY2(kinds.contains("EventViewItem") && kinds.contains("More Events"), qPrintable(kinds.join(", ")));
        QVERIFY(!kinds.contains("More Tracks") || kinds.contains("SelectableTrackViewItem"));
    }

    // Each connection's stream is the only one listened to: a session list from a former
    // login's stream changes nothing.
    void live_listener_follows_the_connection() {
        prepare_service();
        use_form(false);
        VelmorLivestreamConnection first_stream(token_);
        VelmorLivestreamConnection second_stream(token_);
        VelmorConnection first(token_, nullptr, VelmorAccount{}, &first_stream);
        VelmorConnection second(token_, nullptr, VelmorAccount{}, &second_stream);
        QVERIFY(first.livestream() && second.livestream());
        HomeFeedListView list;
        list.set_velmor_connection(&first);
        emit first.livestream()->on_list_telemetry_sessions(Json{{"values", Json::array({"5", "3"})}});
        QCOMPARE(list.session_ids(), (QStringList{"3", "5"}));

        list.set_velmor_connection(&second);
        service().clear_received();
        emit first.livestream()->on_list_telemetry_sessions(Json{{"values", Json::array({"9"})}});
        QCOMPARE(list.session_ids(), (QStringList{"3", "5"}));
        // A changed list on the current stream reads the live streams again.
        emit second.livestream()->on_list_telemetry_sessions(Json{{"values", Json::array({"9"})}});
        QCOMPARE(list.session_ids(), QStringList{"9"});
        QVERIFY(home_wait([&] { return paths_received().dump().find("/api/v1/livestreams") != std::string::npos; }));
    }

    void journey_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("rest") << false;
        QTest::newRow("graphql") << true;
    }
    // Sign in, the header and the feed fill, the bottom entries build on first entry, log out,
    // and the next login (another user) builds its own entries.
    void journey() {
        QFETCH(bool, graphql);
        prepare_service();
        use_form(graphql);
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        HomeScreen screen;
        QSignalSpy logout(&screen, &ScreenBehavior::on_logout);
        screen.set_track_manager(tracks_.get());
        screen.set_velmor_connection(&connection);
        screen.set_user_uri(user_address("me"));

        QVERIFY(home_wait([&] { return screen.username() == QLatin1String("Demo Driver"); }));
        QVERIFY(!screen.avatar_url().isEmpty());
        QVERIFY(home_wait([&] { return screen.friendship_list().has_value(); }));
        // The demo user follows Kit Farrow and Lina Östberg.
        QStringList followed;
        for (const auto& user : *screen.friendship_list()) followed << QString::fromStdString(user.username.value_or(""));
        followed.sort();
        QCOMPARE(followed, (QStringList{"kfarrow", "lostberg"}));
        QVERIFY(!screen.events_uri().isEmpty());
        HomeFeedListView* feed = screen.feed()->list();
        QVERIFY(home_wait([&] {
            const QStringList kinds = home_feed_kinds(feed);
            return kinds.contains("More Events") && kinds.contains("More Tracks");
        }));
        const QStringList kinds = home_feed_kinds(feed);
        QVERIFY2(kinds.contains("SelectableTrackViewItem") && kinds.contains("EventViewItem"), qPrintable(kinds.join(", ")));
        QVERIFY(screen.events_list() && !screen.events_list()->empty());
        QVERIFY(screen.tracks_list() && !screen.tracks_list()->empty());

        // The bottom entries: each built on its first entry, kept for later ones.
        screen.enter_entry(HomeScreen::FOLLOWING);
        auto* following = qobject_cast<UserListView*>(screen.tab_content(HomeScreen::FOLLOWING));
        QVERIFY(following);
        QCOMPARE(screen.current_entry(), HomeScreen::FOLLOWING);
        QVERIFY(home_wait([&] { return following->rows().size() == 2; }));
        screen.enter_entry(HomeScreen::MY_EVENTS);
        auto* events = qobject_cast<EventListView*>(screen.tab_content(HomeScreen::MY_EVENTS));
        QVERIFY(events);
        QVERIFY(home_wait([&] { return !events->rows().isEmpty(); }));
        QVERIFY(events->create_button_shown());
        screen.enter_entry(HomeScreen::MY_TRACKS);
        auto* tracks = qobject_cast<TracksListView*>(screen.tab_content(HomeScreen::MY_TRACKS));
        QVERIFY(tracks);
        QVERIFY(home_wait([&] { return !tracks->rows().isEmpty(); }));
        screen.enter_entry(HomeScreen::MY_DEVICES);
        auto* devices = qobject_cast<UserDeviceListView*>(screen.tab_content(HomeScreen::MY_DEVICES));
        QVERIFY(devices);
        QVERIFY(home_wait([&] { return !devices->rows().isEmpty(); }));

        // A row chosen in an entry's own list reaches the screen, as a row of the feed does.
        {
            QSignalSpy venue(&screen, &ScreenBehavior::on_venue_selected);
            QSignalSpy event(&screen, &ScreenBehavior::on_event_selected);
            QSignalSpy user(&screen, &ScreenBehavior::on_user_selected);
            const struct {
                const char* entry;
                std::function<void()> choose;
                QSignalSpy* spy;
                const char* uri;
            } picks[] = {
                {"FOLLOWING", [&] { following->row_owner()->select_user("users/71"); }, &user, "users/71"},
                {"MY EVENTS", [&] { events->row_owner()->select_event("events/72"); }, &event, "events/72"},
                {"MY EVENTS, its track", [&] { events->row_owner()->select_venue("venues/73"); }, &venue, "venues/73"},
                {"MY TRACKS", [&] { tracks->select_track("venues/74"); }, &venue, "venues/74"},
            };
            for (const auto& pick : picks) {
                const qsizetype before = pick.spy->count();
                pick.choose();
                QVERIFY2(pick.spy->count() == before + 1, pick.entry);
                QCOMPARE(pick.spy->last().at(0).toString(), QString::fromLatin1(pick.uri));
            }
        }
        screen.enter_entry("HOME");
        QCOMPARE(screen.current_entry(), HomeScreen::FEED);
        screen.enter_entry(HomeScreen::FOLLOWING);
        QCOMPARE(screen.tab_content(HomeScreen::FOLLOWING), following);

        // "More" opens the user's own lists once they hold something.
        screen.more_tracks();
        QCOMPARE(screen.current_entry(), HomeScreen::MY_TRACKS);
        screen.more_events();
        QCOMPARE(screen.current_entry(), HomeScreen::MY_EVENTS);

        // A change of the follow list in place reloads the FOLLOWING list.
        QSignalSpy following_loading(following, &ListViewBase::loadingChanged);
        screen.remove_user_from_friendship_list(screen.friendship_list()->front());
        QCOMPARE(screen.friendship_list()->size(), std::size_t(1));
        QVERIFY(!following_loading.isEmpty());
        QVERIFY(home_wait([&] { return following->loading_finished(); }));

        // Log out: everything of the login goes.
        QPointer<QQuickItem> old_following = following;
        screen.choose_menu_item("Log out");
        QCOMPARE(logout.count(), 1);
        QVERIFY(!screen.velmor_connection());
        QVERIFY(screen.user_uri().isEmpty());
        QVERIFY(!screen.friendship_list());
        QVERIFY(screen.username().isEmpty());
        QVERIFY(screen.events_uri().isEmpty() && screen.venues_uri().isEmpty());
        QVERIFY(!screen.tab_content(HomeScreen::FOLLOWING) && !screen.tab_content(HomeScreen::MY_DEVICES));
        QCOMPARE(screen.current_entry(), HomeScreen::FEED);
        QVERIFY(home_wait([&] { return old_following.isNull(); }));
        QVERIFY(screen.preferred_region().isEmpty());

        // The next login, as Kit Farrow: the header and a new FOLLOWING list of Kit's one follow.
        VelmorConnection next(token_, nullptr, VelmorAccount{}, nullptr);
        screen.set_velmor_connection(&next);
        screen.set_user_uri(user_address(graphql ? "kfarrow" : "2"));
        QVERIFY(home_wait([&] { return screen.username() == QLatin1String("Kit Farrow"); }));
        QVERIFY(home_wait([&] { return screen.friendship_list().has_value(); }));
        QCOMPARE(screen.friendship_list()->size(), std::size_t(1));
        screen.enter_entry(HomeScreen::FOLLOWING);
        auto* next_following = qobject_cast<UserListView*>(screen.tab_content(HomeScreen::FOLLOWING));
        QVERIFY(next_following);
        QVERIFY(home_wait([&] { return next_following->friendships_uri() == screen.friendships_uri(); }));
        QVERIFY(home_wait([&] { return next_following->loading_finished(); }));
        QCOMPARE(next_following->rows().size(), 1);
        QCOMPARE(next_following->rows().front().toMap().value("user").value<UserRow>().name, QStringLiteral("Demo Driver"));

        // A logout by another road (the login state drops the connection) empties the screen too.
        screen.set_velmor_connection(nullptr);
        QCOMPARE(logout.count(), 1);
        QVERIFY(screen.username().isEmpty() && !screen.friendship_list());
        QVERIFY(!screen.tab_content(HomeScreen::FOLLOWING));
    }

    // The start-time filters of the feed's events read the service's times (both forms).
    void feed_events_filter_by_start_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("rest") << false;
        QTest::newRow("graphql") << true;
    }
    void feed_events_filter_by_start() {
        QFETCH(bool, graphql);
        prepare_service();
        use_form(graphql);
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        HomeScreen screen;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        screen.setProperty("filter_to_date", now);
        screen.set_track_manager(tracks_.get());
        screen.set_velmor_connection(&connection);
        screen.set_user_uri(user_address("me"));
        QVERIFY(home_wait([&] { return screen.events_list().has_value(); }));
        QStringList titles;
        for (const auto& event : *screen.events_list()) {
            titles << QString::fromStdString(event.title.value_or(""));
            const QDateTime start = QDateTime::fromString(QString::fromStdString(event.start_time.value_or("")), Qt::ISODate);
            QVERIFY2(start.isValid() && start < now, event.start_time.value_or("").c_str());
        }
        // The demo user's events: two have begun, the Summer Trophy is still to come.
        titles.sort();
        QCOMPARE(titles, (QStringList{"Harrowmere Club Track Day", "Harrowmere Private Test"}));
    }

    void profile_failure_toasts_and_logs() {
        prepare_service();
        use_form(false);
        velmor::testing::LogCapture log;
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        HomeScreen screen;
        screen.set_user_uri(user_address("me"));
        service().force_error(QStringLiteral("/api/v1/users"), 500, Json{{"error", "boom"}});
        screen.set_velmor_connection(&connection);
        QVERIFY(home_wait([&] { return !log.matching("HomeScreen: User failure").isEmpty(); }));
        QVERIFY(!screen.user().isValid());
        QVERIFY(screen.username().isEmpty());
    }
};

VELMOR_TEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
