// The user screen against the devservice on both forms: the profile read, the follow state kept
// by the home screen's follow list, follow and unfollow with the
// confirmation, users chosen inside the screen, and the start-up poll of the root frame.
#include "screens/lists/record_fields.h"
#include "core/resources.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/user/user_screen.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "service/api/uri.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/toast/toast.h"

#include <QSignalSpy>
#include <QTest>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

constexpr int kUserScreenWaitMs = 15000;

}  // namespace

class TestUserScreen : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::LookWindow> window_;
    // Made anew for each row in init(). The screens get it as a raw pointer and are locals of the
    // tests, so they are gone before it is replaced.
    std::unique_ptr<VelmorConnection> connection_;

    QString toast_text() const {
        uix::Toast* t = uix::window_toast(window_->get());
        return t && t->shown() ? t->text() : QString();
    }
    // GraphQL names a user by slug and REST by number. Callers give both, and the two must mean
    // the same user, as "kfarrow" and 2 do.
    QString user_address(const char* slug, int id) const {
        return QString::fromStdString(graphql_ ? make_uri("users", slug) : url("/api/v1/users/" + std::to_string(id)));
    }
    // The name to wait for is the display name, such as "Kit Farrow", not the slug, because that
    // is what username() returns on this screen.
    bool loaded(UserScreen& screen, const QString& name) {
        return QTest::qWaitFor([&] { return screen.username() == name; }, kUserScreenWaitMs);
    }
    // The users the login follows, as the service has them.
    QStringList followed_names() {
        // Two requests in a row: the login's own record gives the address of its follow list, and
        // that address gives the names.
        std::optional<VelmorUser> me;
        make_user_get(token_, graphql_ ? make_uri("users", "me") : url("/api/v1/users/me"), {},
                      {.success_callback = [&](const VelmorUser& u) { me = u; }});
        // A failed read returns "?" instead of an empty list, so it cannot be mistaken for a login
        // that follows nobody.
        if (!QTest::qWaitFor([&] { return me.has_value(); }, kUserScreenWaitMs) || !me->friendships_uri) return {"?"};
        std::optional<QStringList> names;
        make_friendships_get(token_, *me->friendships_uri, {},
                             {.success_callback = [&](const VelmorPagedResponse<VelmorUser>& page) {
                                 QStringList n;
                                 for (const auto& u : page.payload) n << qtext(u.name);
                                 // Assigned in one go after the loop. An empty page still gives
                                 // names a value, so the wait ends for it as well.
                                 names = n;
                             }});
        if (!QTest::qWaitFor([&] { return names.has_value(); }, kUserScreenWaitMs)) return {"?"};
        return *names;
    }

private slots:
    void initTestCase() {
        set_base_dir(velmor::testing::build_base_dir());
        window_ = std::make_unique<velmor::testing::LookWindow>(QSize(400, 300));
        start_service();
    }
    // The connection is dropped before the service it talks to is stopped.
    void cleanupTestCase() {
        connection_.reset();
        stop_service();
        window_.reset();
    }
    // Rows given for initTestCase apply to the whole class: Qt Test runs every test function once
    // for each backend row.
    void initTestCase_data() { backend_rows(); }
    // The row's form has to be in force first, because the addresses the tests ask for depend on
    // graphql_.
    void init() {
        prepare_service_on_row();
        connection_ = std::make_unique<VelmorConnection>(token_, nullptr, VelmorAccount{}, nullptr);
    }

    void follow_and_unfollow_through_the_home_list() {
        HomeScreen home;
        UserScreen screen(window_->content());
        QCOMPARE(screen.title(), QStringLiteral("Profile"));
        screen.set_user_home_screen(&home);
        screen.set_velmor_connection(connection_.get());
        // The demo login follows Kit and Lina, not Rory.
        const QStringList before = followed_names();
        QVERIFY(!before.contains("Rory MacAllan"));
        screen.set_user_uri(user_address("rmacallan", 4));
        QVERIFY(loaded(screen, "Rory MacAllan"));
        QCOMPARE(screen.title(), QStringLiteral("Rory MacAllan"));
        QVERIFY(!screen.is_friend());

        // For a user not yet followed the request goes out at once. For a followed one the same
        // call only opens the confirmation, and answer_unfollow() decides.
        screen.toggle_follow();
        QVERIFY(QTest::qWaitFor([&] { return screen.is_friend(); }, kUserScreenWaitMs));
        QCOMPARE(toast_text(), QStringLiteral("Followed"));
        QVERIFY(home.friendship_list());
        // The home list was never filled from the service in this test, so it holds just the user
        // added now, while the service already counts others.
        QCOMPARE(home.friendship_list()->size(), size_t(1));
        QVERIFY(!screen.friendship_uri().isEmpty());
        // The screen takes the address of the follow from the entry in the home list, the one
        // place where the follow state is kept.
        QCOMPARE(screen.friendship_uri(), qtext(home.friendship_list()->front().friendship_uri));
        QCOMPARE(followed_names().size(), before.size() + 1);
        QVERIFY(followed_names().contains("Rory MacAllan"));

        // Cancelling the confirmation changes nothing.
        screen.toggle_follow();
        QVERIFY(screen.unfollow_dialog());
        screen.answer_unfollow(false);
        // That nothing happens cannot be waited for, so the event loop runs for a moment to let a
        // request sent by mistake show its effect.
        QTest::qWait(50);
        QVERIFY(screen.is_friend());
        QVERIFY(followed_names().contains("Rory MacAllan"));

        screen.toggle_follow();
        screen.answer_unfollow(true);
        QVERIFY(QTest::qWaitFor([&] { return !screen.is_friend(); }, kUserScreenWaitMs));
        QCOMPARE(toast_text(), QStringLiteral("Unfollowed"));
        QVERIFY(home.friendship_list()->empty());
        QCOMPARE(followed_names(), before);
    }

    // The follow state is read from whichever home screen is set, and only from it.
    void the_follow_state_follows_the_home_list() {
        // Declared before the screen, which is given pointers to them, so both outlive it.
        HomeScreen first, second;
        UserScreen screen;
        screen.set_user_home_screen(&first);
        screen.set_velmor_connection(connection_.get());
        screen.set_user_uri(user_address("lostberg", 3));
        QVERIFY(loaded(screen, "Lina \xc3\x96stberg"));
        // A copy of the loaded record with an invented follow address. It goes straight into the
        // list, so the service's own follow state plays no part.
        VelmorUser lina = *screen.user_record();
        lina.friendship_uri = "follow-1";
        first.add_user_to_friendship_list(lina);
        // Checked without waiting: the screen answers from the list as it stands at that moment.
        QVERIFY(screen.is_friend());
        QCOMPARE(screen.friendship_uri(), QStringLiteral("follow-1"));
        screen.set_user_home_screen(&second);
        QVERIFY(!screen.is_friend());
        // Taken out of the first list before being added to the second, so that a true answer can
        // come from the second alone.
        first.remove_user_from_friendship_list(lina);
        second.add_user_to_friendship_list(lina);
        QVERIFY(screen.is_friend());
    }

    // A user chosen on the about page or on an event row is shown in this screen, on its about
    // page; the root frame is not asked.
    void users_chosen_inside_are_shown_here() {
        UserScreen screen;
        UserListView following;
        screen.set_following_list(&following);
        // Watches the signal that would pass the choice to the root frame. The count has to stay
        // at zero to the end.
        QSignalSpy to_frame(&screen, &ScreenBehavior::on_user_selected);
        screen.set_velmor_connection(connection_.get());
        screen.set_user_uri(user_address("kfarrow", 2));
        QVERIFY(loaded(screen, "Kit Farrow"));
        // The list was handed over before any user was loaded, so it received this address from
        // the loaded profile.
        QCOMPARE(following.friendships_uri(), screen.friendships_uri());
        // Leaves the about page first, so that coming back to it is a change the test can see.
        screen.show_page("events");
        emit following.on_user_selected(user_address("rmacallan", 4));
        QCOMPARE(screen.current_page(), QStringLiteral("about"));
        QVERIFY(loaded(screen, "Rory MacAllan"));
        QCOMPARE(to_frame.count(), 0);
    }

    // The pages take the loaded user: the events page its events address, the tracks page the
    // record; the tracks page's choice goes to the frame as a venue.
    void the_pages_take_the_user() {
        velmor::testing::TempDir data;
        TrackManager tracks(data.path(), QString(), token_);
        UserScreen screen;
        EventListView events;
        TracksListView venues;
        screen.set_events_list(&events);
        screen.set_tracks_list(&venues);
        screen.set_track_manager(&tracks);
        screen.set_velmor_connection(connection_.get());
        screen.set_user_uri(user_address("kfarrow", 2));
        QVERIFY(loaded(screen, "Kit Farrow"));
        QVERIFY(!screen.events_uri().isEmpty());
        QCOMPARE(events.events_uri(), screen.events_uri());
        QVERIFY(venues.user().has_value());
        QCOMPARE(qtext(venues.user()->username), QStringLiteral("kfarrow"));
        QSignalSpy venue(&screen, &ScreenBehavior::on_venue_selected);
        // Called on the list itself, in place of a click. The screen has to pass it on as
        // on_venue_selected.
        venues.select_track("velmor://venues/v1");
        QCOMPARE(venue.count(), 1);
    }

    void the_start_up_poll_copies_from_the_frame() {
        // Replaces real time, so the poll advances only when the test says so. It is in place
        // before enter() starts the poll.
        testing::FakeClock clock;
        velmor::testing::TempDir data;
        TrackManager tracks(data.path(), QString(), token_);
        ScreenServices services;
        UserScreen screen;
        screen.set_services(&services);
        // The address is set while there is no connection yet. It has to be remembered, as nothing
        // sets it again before the profile is expected.
        screen.set_user_uri(user_address("kfarrow", 2));
        screen.enter();
        clock.advance(0.5);
        // The services are still empty after the first half second. The poll must find nothing and
        // keep running, or the second step would not pick up the connection and the tracks.
        QVERIFY(!screen.velmor_connection());
        services.set_connection(connection_.get());
        services.set_track_manager(&tracks);
        clock.advance(0.5);
        QCOMPARE(screen.velmor_connection(), connection_.get());
        QCOMPARE(screen.track_manager(), &tracks);
        QVERIFY(loaded(screen, "Kit Farrow"));
    }
};

VELMOR_TEST_MAIN(TestUserScreen)
#include "tst_user_screen.moc"
