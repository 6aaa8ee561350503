// Screenshots of the Events tab (live, recent, upcoming), an event with its competitors and its
// join, edit and upload dialogs, and the events browser with its event dialog, filled from the
// devservice at a desktop and a phone size. Run under a real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <this test> tst_event_screens_shots.
#include "core/channels.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "racecalc/track/track_map.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/seams/alert_rules.h"
#include "screens/login_flow.h"
#include "service/presets/preset_manager.h"
#include "screens/events/event_screen.h"
#include "screens/events/events_screen.h"
#include "screens/events/velmor_events_browser.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/login_state/login_state_services.h"
#include "service/api/registration.h"
#include "service/api/requests_account.h"
#include "service/api/requests_events.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "screens/screen_services_kit.h"
#include "screens/screen_shots_case.h"
#include "support/service/service_shots.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/tabs/tab_layout.h"

#include <QQuickStyle>
#include <cmath>
#include <QTest>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

namespace {

// Brings screens into a known state, waits until their lists hold rows from the service, and saves
// a picture under a name that ends in the size's suffix. One test places the screens straight into
// a window and hands them the catalogue and connection itself; the other lets the root frame build
// them and pass these on. Both run once for each size row. Within a run the steps build on each
// other: a screen is deleted before the next one is added to the same window, and a dialog is
// dismissed before the next one opens.
class ShotsQuietLogin : public LoginFlow {
public:
    void check_login(AppMainFrame&) override {}
    void logout(AppMainFrame&) override {}
};

}  // namespace

class TestEventScreensShots : public velmor::testing::ScreenShotsCase {
    Q_OBJECT

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        // A failed QVERIFY returns from this helper alone: the test is marked as failed, but the
        // caller goes on to its later pictures.
        QVERIFY(settle_and_save(w, driver, name));
    }
    // Events are processed while waiting, so replies from the service can arrive. Running out of
    // time gives false and fails nothing by itself, which is why callers wrap it in QVERIFY.
    static bool shots_wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, velmor::testing::wait_ms(15000)); }
    // Asks the service on every call and waits for the answer. The result is an empty string when
    // the event is not listed or carries no address.
    QString track_day_uri() {
        const std::optional<VelmorEvent> track_day = velmor::testing::listed_event(
            token_, url("/api/v1/events"), "Harrowmere Club Track Day", velmor::testing::wait_ms(15000));
        return track_day ? QString::fromStdString(track_day->uri.value_or("")) : QString();
    }

private slots:
    void screens_data() { add_shot_sizes(); }
    void screens() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        velmor::testing::TempDir data;
        TrackManager tracks(data.path(), velmor::testing::build_base_dir(), token_);
        // The catalogue from the service, so that the event shows its track.
        bool catalogue = false;
        // Both callbacks set the flag, so the wait ends whichever of them is called; it shows that
        // loading is over, not that it succeeded.
        tracks.init({}, [&] { catalogue = true; }, [&](const QString&) { catalogue = true; });
        QVERIFY(shots_wait([&] { return catalogue; }));
        // Declared before the connections that hold a pointer to it, so it outlives them.
        VelmorLivestreamConnection stream(token_);
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, &stream);
        ManualAnimationDriver driver;
        auto w = velmor::testing::LookWindow::material(size);
        QVERIFY(w->get());
        QVERIFY(w->exposed());

        // The Events tab.
        auto* events = w->add<EventsScreen>("Velmor.Screens", "EventsScreen");
        QVERIFY(events);
        events->setSize(size);
        events->set_track_manager(&tracks);
        events->set_velmor_connection(&connection);
        // Plays the part of the stream by announcing sessions 1 and 2. It has to come after the
        // connection is set, because the screen listens to the stream of its current connection.
        emit stream.velmor_livestream()->on_list_telemetry_sessions(Json{{"values", Json::array({1, 2})}});
        QVERIFY(shots_wait([&] { return events->live_list()->loading_finished() && !events->live_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "events_live-" + suffix);
        events->switch_to("recent");
        QVERIFY(shots_wait([&] { return !events->recent_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "events_recent-" + suffix);
        events->switch_to("upcoming");
        QVERIFY(shots_wait([&] { return !events->upcoming_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "events_upcoming-" + suffix);
        // Removed so that the window is free for the event screen and the next pictures show that
        // screen alone.
        delete events;

        // An event and its dialogs.
        auto* screen = w->add<EventScreen>("Velmor.Screens", "EventScreen");
        QVERIFY(screen);
        screen->setSize(size);
        screen->set_track_manager(&tracks);
        screen->set_velmor_connection(&connection);
        screen->set_event_uri(track_day_uri());
        // The user's devices are waited for along with the two competitors, because the join
        // dialog further down picks a device by index.
        QVERIFY(shots_wait([&] {
            return screen->eventdevice_list()->loading_finished() && screen->eventdevice_list()->rows().size() == 2 &&
                   screen->user_devices().size() == 2;
        }));
        // The event's venue as a small oval in the catalogue, so that the header shows its outline.
        TrackMap venue;
        // The id is taken from the loaded event and used again in the address below, so the map
        // and the event's venue agree. The event must have a venue id, as the optional is
        // dereferenced without a check.
        venue.track_id = id_text(screen->event()->venue_id);
        venue.URI = url("/api/v1/venues/" + *venue.track_id);
        venue.name = "Harrowmere GP";
        // The 73 points lie 5 degrees apart, and the last (i = 72, a full turn) falls on the
        // first, which closes the outline. The sin(2a) factor makes the oval lopsided: at i = 9
        // the longitude offset is 0.009 * 0.707 * 1.3, about 0.0083, while at i = 27 it is 0.009 *
        // -0.707 * 0.7, about -0.0045.
        for (int i = 0; i <= 72; ++i) {
            const double a = i * 3.14159265358979 / 36;
            venue.map_points.emplace_back(52.0 + 0.004 * std::sin(a), -1.0 + 0.009 * std::cos(a) * (1 + 0.3 * std::sin(2 * a)));
        }
        tracks.add_track(venue);
        // The event was first set when the catalogue did not yet hold this track, so it is set
        // again to have the header look it up. The competitors are waited for once more in case
        // this reloads them.
        screen->set_event(*screen->event());
        QVERIFY(shots_wait([&] { return screen->eventdevice_list()->loading_finished() && screen->eventdevice_list()->rows().size() == 2; }));
        shot(w->get(), driver, "event_screen-" + suffix);
        screen->open_add_device_dialog();
        screen->join_editor()->select_device(1);
        shot(w->get(), driver, "event_join_dialog-" + suffix);
        screen->join_dialog()->dismiss();
        // Taken as a value of its own, so the edit and upload dialogs can use it whatever happens
        // to the list's rows. The wait for two rows guarantees that front() exists.
        const auto first = screen->eventdevice_list()->rows().front().toMap().value("eventdevice").value<EventDeviceRow>();
        screen->open_edit_device_dialog(first);
        shot(w->get(), driver, "event_edit_dialog-" + suffix);
        screen->edit_dialog()->dismiss();
        QVERIFY(screen->open_upload_logfile_dialog(first));
        shot(w->get(), driver, "event_upload_dialog-" + suffix);
        screen->upload_dialog()->dismiss();
        // Taken with the three dialogs dismissed, so anything they left behind on the screen would
        // show here.
        shot(w->get(), driver, "event_after_dialogs-" + suffix);
        delete screen;

        // The events browser, as the home screen's dialog content fills the window.
        std::optional<VelmorAccount> account;
        // The connection used so far carries a default account. The browser finds the user's
        // events through an address in the account, so the real one is fetched and a second
        // connection is made with it.
        make_account_get(token_, {}, {.success_callback = [&](const VelmorAccount& a) { account = a; }});
        QVERIFY(shots_wait([&] { return account.has_value(); }));
        VelmorConnection signed_in(token_, nullptr, *account, &stream);
        auto* browser = w->add<VelmorEventsBrowser>("Velmor.Screens", "VelmorEventsBrowser");
        QVERIFY(browser);
        browser->setSize(size);
        browser->set_track_manager(&tracks);
        browser->set_velmor_connection(&signed_in);
        // Comes after the connection is set, since the user's data is read from that connection's
        // account.
        browser->update_user_data();
        QVERIFY(shots_wait([&] { return !browser->my_events_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "events_browser_mine-" + suffix);
        auto* tabs = browser->findChild<uix::TabLayout*>("events_browser_tabs");
        QVERIFY(tabs);
        tabs->switch_to_index(1);
        QVERIFY(shots_wait([&] { return !browser->other_events_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "events_browser_other-" + suffix);
        // The false says that the event was not just created, so its join dialog does not open by
        // itself and the picture shows the event.
        browser->event_chosen(track_day_uri(), false);
        // The event screen is tested for null first; the later conditions dereference it and are
        // skipped until it exists.
        QVERIFY(shots_wait([&] { return browser->event_screen() && browser->event_screen()->eventdevice_list()->loading_finished() &&
                                        !browser->event_screen()->eventdevice_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "events_browser_event_dialog-" + suffix);
        browser->event_dialog()->dismiss();
        delete browser;
    }

    // The two screens as the application builds them, inside the root frame.
    void in_the_frame_data() { screens_data(); }
    void in_the_frame() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        // The channels are one instance for the whole process, so it is reset to keep an earlier
        // run, such as the previous size, from carrying over.
        SystemChannels::reset_instance();
        ManualAnimationDriver driver;
        // Here the frame is created from QML inside the window instead of in C++, so it has to be
        // found again by its object name.
        auto w = velmor::testing::LookWindow::material(
            size, "    AppMainFrame { objectName: 'main_frame'; anchors.fill: parent }", "import Velmor.Screens");
        QVERIFY(w->get());
        auto* frame = w->get()->findChild<AppMainFrame*>("main_frame");
        QVERIFY(frame);
        velmor::testing::TempDir data;
        data.write("prefs.json", R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        SystemSettings settings(data.path(), velmor::testing::build_base_dir(),
                                VelmorUserPrefs::factory(std::make_shared<RawAlertRuleCodec>()));
        settings.user_prefs()->wait_loaded();
        TrackManager tracks(data.path(), velmor::testing::build_base_dir(), token_);
        PresetManager presets(data.path(), velmor::testing::build_base_dir());
        FrameParams p;
        p.settings = &settings;
        p.track_manager = &tracks;
        p.preset_manager = &presets;
        ShellServices services;
        services.screens = std::make_shared<AppScreenFactory>();
        services.login = std::make_shared<ShotsQuietLogin>();
        frame->init(p, services);
        // Checked after init(), so the frame already has its managers and screen factory when the
        // window must be showing.
        QVERIFY(w->exposed());
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        frame->set_velmor_connection(&connection);

        frame->_view_events("recent");
        auto* events = qobject_cast<EventsScreen*>(frame->built_screen("EVENTS"));
        QVERIFY(events);
        QVERIFY(events->recent_list());
        // No fake clock is used here, so this wait also covers the time until the screen's
        // start-up poll has taken the frame's connection.
        QVERIFY(shots_wait([&] { return !events->recent_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "frame_events_recent-" + suffix);

        // Goes through the frame as a choice in a list would; the frame then builds the event
        // screen, which is fetched by its key below.
        frame->_event_selected(track_day_uri());
        auto* event = qobject_cast<EventScreen*>(frame->built_screen("EVENT"));
        QVERIFY(event);
        QVERIFY(event->eventdevice_list());
        QVERIFY(shots_wait([&] { return !event->eventdevice_list()->rows().isEmpty(); }));
        shot(w->get(), driver, "frame_event-" + suffix);
    }
};

VELMOR_TEST_MAIN(TestEventScreensShots)
#include "tst_event_screens_shots.moc"
