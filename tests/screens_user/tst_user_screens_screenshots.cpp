// Screenshots of the user screen (not followed, then followed), the tracks screen (browser, then
// a venue's panel), the profile form and the application information, filled from the
// devservice, at desktop and phone sizes. Run under a real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <this test>.
#include "screens/lists/record_fields.h"
#include "core/resources.h"
#include "screens/user/tracks_screen.h"
#include "screens/home/user_profile_editor.h"
#include "screens/user/user_screen.h"
#include "screens/user/velmor_app_info.h"
#include "screens/screen_services_kit.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "screens/screen_shots_case.h"
#include "support/service/service_shots.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/fonts/fonts.h"

#include <QQuickStyle>
#include <QTest>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

namespace {

// Upper limit in milliseconds for each wait on the devservice; qWaitFor returns as soon as its
// condition holds, so a quick answer costs no more than it takes. Waits inside QVERIFY end the
// test when the limit passes. Those cast to void do not, so the picture is still taken and shows
// the state that was reached.
constexpr int kShotsUserWaitMs = 15000;

}  // namespace

// Each data row supplies a window size and a suffix for the picture names, and screens() runs once
// for it. Its blocks each build a window from a line of QML, find the screen by objectName, fill
// it, wait for the lists and hand the window to shot(). The scopes close one window before the
// next block begins.
class TestUserScreensScreenshots : public velmor::testing::ScreenShotsCase {
    Q_OBJECT

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        // QVERIFY returns from shot() alone. A picture that cannot be saved marks the test as
        // failed, but screens() goes on to the next one.
        QVERIFY(settle_and_save(w, driver, name, 6));
    }

    void begin() override { uix::load_app_fonts(); }

private slots:
    void screens_data() { add_shot_sizes(); }
    void screens() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        // Declared ahead of the blocks because the screens are given plain addresses of its tracks
        // and connection, which must outlive every window below.
        velmor::testing::ScreenServices services(token_);
        ManualAnimationDriver driver;

        // The user screen.
        {
            auto w = velmor::testing::LookWindow::material(
                size, "UserScreen { objectName: 'user_screen'; anchors.fill: parent }", "import Velmor.Screens");
            QVERIFY(w->get());
            QVERIFY(w->exposed());
            auto* screen = w->get()->findChild<UserScreen*>("user_screen");
            QVERIFY(screen);
            HomeScreen home;
            screen->set_user_home_screen(&home);
            screen->set_track_manager(&services.tracks);
            screen->set_velmor_connection(&services.connection);
            screen->set_user_uri(QString::fromStdString(url("/api/v1/users/3")));
            // Both pointers can be null until the screen has been filled. This check is what
            // allows the list to be dereferenced in the next wait and the record to be copied
            // after the shot.
            QVERIFY(QTest::qWaitFor([&] { return screen->following_list() && screen->user_record(); }, kShotsUserWaitMs));
            (void)QTest::qWaitFor([&] { return screen->following_list()->loading_finished(); }, kShotsUserWaitMs);
            shot(w->get(), driver, "user_screen_about-" + suffix);
            VelmorUser followed = *screen->user_record();
            // The followed state is made locally: a copy of the record gets a friendship address
            // and joins the home screen's list. That is enough for is_friend() to turn true, with
            // no follow request made here.
            followed.friendship_uri = "follow-1";
            home.add_user_to_friendship_list(followed);
            QVERIFY(screen->is_friend());
            screen->show_page("events");
            (void)QTest::qWaitFor([&] { return screen->events_list()->loading_finished(); }, kShotsUserWaitMs);
            shot(w->get(), driver, "user_screen_followed_events-" + suffix);
            screen->show_page("tracks");
            (void)QTest::qWaitFor([&] { return screen->tracks_list()->loading_finished(); }, kShotsUserWaitMs);
            shot(w->get(), driver, "user_screen_tracks-" + suffix);
            // For a user who is already followed this leads to the unfollow question, which has to
            // be open while the picture is taken. The answer false afterwards declines it.
            screen->toggle_follow();
            shot(w->get(), driver, "user_screen_unfollow_confirm-" + suffix);
            screen->answer_unfollow(false);
        }

        // The tracks screen: the browser, then a venue.
        {
            std::optional<VelmorUser> me;
            // No failure callback is given, so a refused request leaves the optional empty and
            // shows up as the wait below running out.
            make_user_get(token_, url("/api/v1/users/me"), {}, {.success_callback = [&](const VelmorUser& u) { me = u; }});
            QVERIFY(QTest::qWaitFor([&] { return me.has_value(); }, kShotsUserWaitMs));
            std::vector<VelmorVenue> venues;
            // A separate flag, since an empty page would leave the vector just as it was before
            // the answer. With it, "no answer" and "no venues" fail on different lines.
            bool done = false;
            make_venues_get(token_, *me->venues_uri, {},
                            {.success_callback = [&](const VelmorPagedResponse<VelmorVenue>& page) {
                                venues = page.payload;
                                done = true;
                            }});
            QVERIFY(QTest::qWaitFor([&] { return done; }, kShotsUserWaitMs));
            QVERIFY(!venues.empty());
            // Tracks are fetched into the shared manager before the window exists, so the browser
            // has something to list. The callback holds a reference to this iteration's flag,
            // hence the wait before the next venue is asked for.
            for (const VelmorVenue& v : venues) {
                bool in = false;
                services.tracks.fetch_track_by_venue_uri(*v.uri, [&in](TrackPtr) { in = true; });
                QVERIFY(QTest::qWaitFor([&] { return in; }, kShotsUserWaitMs));
            }
            auto w = velmor::testing::LookWindow::material(
                size, "TracksScreen { objectName: 'tracks_screen'; anchors.fill: parent }", "import Velmor.Screens");
            QVERIFY(w->get());
            QVERIFY(w->exposed());
            auto* screen = w->get()->findChild<TracksScreen*>("tracks_screen");
            QVERIFY(screen);
            screen->set_track_manager(&services.tracks);
            screen->set_velmor_connection(&services.connection);
            if (screen->browser()) screen->browser()->refresh_track_list();
            shot(w->get(), driver, "tracks_screen_browser-" + suffix);
            screen->set_venue_uri(QString::fromStdString(*venues.front().uri));
            (void)QTest::qWaitFor([&] {
                // A finished state alone is not enough: the list must exist and must have been
                // given an events address, otherwise an idle list could pass for a loaded one.
                return screen->event_list() && !screen->event_list()->events_uri().isEmpty() &&
                       screen->event_list()->loading_finished();
            }, kShotsUserWaitMs);
            shot(w->get(), driver, "tracks_screen_venue-" + suffix);
            // A shipped track, whose address is the GraphQL form's: its venue opens here too.
            screen->set_venue_uri(QStringLiteral("velmor://venues/5f3a9c21b7e84d0a12c6e901"));
            (void)QTest::qWaitFor([&] {
                return screen->event_list() && !screen->event_list()->events_uri().isEmpty() &&
                       screen->event_list()->loading_finished();
            }, kShotsUserWaitMs);
            shot(w->get(), driver, "tracks_screen_shipped_venue-" + suffix);
            // A venue that cannot be read: the list says so instead of spinning.
            service().force_error(QStringLiteral("/api/v1/venues"), 500, Json{{"error", "boom"}});
            // Returning to the first venue is a change of address after the shipped one, and the
            // forced 500 is already in place when the screen asks.
            screen->set_venue_uri(QString::fromStdString(*venues.front().uri));
            (void)QTest::qWaitFor([&] { return screen->event_list() && screen->event_list()->loading_error(); },
                                  kShotsUserWaitMs);
            shot(w->get(), driver, "tracks_screen_venue_failed-" + suffix);
        }

        // The profile form and the application information.
        {
            // Under 600 wide the form takes the whole window. From 600 on, both items stand side
            // by side and need 500 + 40 + 300 = 840 across. The same limit decides on the extra
            // phone pictures further down.
            const QByteArray body = size.width() < 600
                ? "UserProfileEditor { objectName: 'editor'; anchors.fill: parent }"
                : "Row { anchors.centerIn: parent; spacing: 40\n"
                  "  UserProfileEditor { objectName: 'editor'; width: 500; height: 600 }\n"
                  "  VelmorAppInfo { width: 300; height: 400 } }";
            auto w = velmor::testing::LookWindow::material(size, body, "import Velmor.Screens");
            QVERIFY(w->get());
            QVERIFY(w->exposed());
            auto* editor = w->get()->findChild<UserProfileEditor*>("editor");
            QVERIFY(editor);
            std::optional<VelmorUser> me;
            make_user_get(token_, url("/api/v1/users/me"), {}, {.success_callback = [&](const VelmorUser& u) { me = u; }});
            QVERIFY(QTest::qWaitFor([&] { return me.has_value(); }, kShotsUserWaitMs));
            editor->set_user_record(*me);
            editor->reset_popup_data();
            editor->add_link();
            // The text is a scheme with no host. It is checked before the shot so that the picture
            // includes the outcome.
            editor->check_link(1, "http://");
            shot(w->get(), driver, "profile_editor-" + suffix);
            if (size.width() < 600) {
                // The links at the end of the form.
                auto* scroll = w->get()->findChild<QQuickItem*>("profile_scroll");
                QVERIFY(scroll);
                auto* flick = scroll->property("contentItem").value<QQuickItem*>();
                QVERIFY(flick);
                // Scrolls to the very end: content 1000 high in a view of 700 gives contentY 300,
                // which puts the last link at the bottom edge.
                flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
                shot(w->get(), driver, "profile_editor_links-" + suffix);
                // At phone width the form has filled the first window, so the information gets one
                // of its own. Wider sizes already show it in the profile picture and write no
                // app_info file.
                auto info = velmor::testing::LookWindow::material(size, "VelmorAppInfo { anchors.fill: parent }",
                                                                  "import Velmor.Screens");
                QVERIFY(info->get());
                QVERIFY(info->exposed());
                shot(info->get(), driver, "app_info-" + suffix);
            }
        }
    }
};

VELMOR_TEST_MAIN(TestUserScreensScreenshots)
#include "tst_user_screens_screenshots.moc"
