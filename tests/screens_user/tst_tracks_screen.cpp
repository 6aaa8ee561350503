// The tracks screen against the devservice on both forms: a track picked in the browser shows
// its venue's public events, the venue flow (lookups, the read that waits for a connection, the
// same venue read again), and the search that slides the panel away.
#include "screens/lists/record_fields.h"
#include "core/resources.h"
#include "screens/user/tracks_screen.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"
#include "service/api/uri.h"
#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "uix/tabs/fixed_md_tabs.h"
#include "uix/toast/toast.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

constexpr int kTracksScreenWaitMs = 15000;

struct TracksScreenVenue {
    QString uri;
    QString id;  // the address's last segment
    QString name;
};

}  // namespace

class TestTracksScreen : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::LookWindow> window_;
    std::unique_ptr<VelmorConnection> connection_;
    std::unique_ptr<velmor::testing::TempDir> data_;
    std::unique_ptr<TrackManager> tracks_;

    QString toast_text() const {
        uix::Toast* t = uix::window_toast(window_->get());
        return t && t->shown() ? t->text() : QString();
    }
    // The venues the login raced at, as the service lists them.
    std::vector<TracksScreenVenue> venues() {
        std::optional<VelmorUser> me;
        make_user_get(token_, graphql_ ? make_uri("users", "me") : url("/api/v1/users/me"), {},
                      {.success_callback = [&](const VelmorUser& u) { me = u; }});
        if (!QTest::qWaitFor([&] { return me.has_value(); }, kTracksScreenWaitMs) || !me->venues_uri) return {};
        std::vector<TracksScreenVenue> out;
        bool done = false;
        make_venues_get(token_, *me->venues_uri, {},
                        {.success_callback = [&](const VelmorPagedResponse<VelmorVenue>& page) {
                            for (const auto& v : page.payload) {
                                const QString uri = qtext(v.uri);
                                out.push_back({uri, uri.section('/', -1), QString()});
                            }
                            done = true;
                        }});
        (void)QTest::qWaitFor([&] { return done; }, kTracksScreenWaitMs);
        return out;
    }
    // The venue as a track of the catalogue.
    void add_track(const TracksScreenVenue& venue, const char* name) {
        TrackMap track;
        track.track_id = venue.id.toStdString();
        track.URI = venue.uri.toStdString();
        track.name = name;
        track.map_points = {{52.0, -1.0}, {52.001, -1.0}, {52.001, -1.001}};
        tracks_->add_track(track);
    }
    int venue_reads(const TracksScreenVenue& venue) const {
        int n = 0;
        for (const Json& r : service().received()) {
            const QString path = QString::fromStdString(r["path"].get<std::string>());
            const QString body = QString::fromStdString(r.value("body", std::string()));
            if (graphql_ ? body.contains("venueById") : path.endsWith("/venues/" + venue.id)) ++n;
        }
        return n;
    }

private slots:
    void initTestCase() {
        set_base_dir(velmor::testing::build_base_dir());
        window_ = std::make_unique<velmor::testing::LookWindow>(QSize(400, 300));
        start_service();
    }
    void cleanupTestCase() {
        connection_.reset();
        tracks_.reset();
        data_.reset();
        stop_service();
        window_.reset();
    }
    void initTestCase_data() { backend_rows(); }
    void init() {
        prepare_service_on_row();
        connection_ = std::make_unique<VelmorConnection>(token_, nullptr, VelmorAccount{}, nullptr);
        data_ = std::make_unique<velmor::testing::TempDir>();
        tracks_ = std::make_unique<TrackManager>(data_->path(), QString(), token_);
    }

    void a_picked_track_shows_its_venue_events() {
        const auto all = venues();
        QVERIFY(!all.empty());
        add_track(all.front(), "Picked Circuit");
        uix::FixedMDTabsBase tab;
        tab.set_title(QStringLiteral("Tracks"));
        TracksScreen screen(&tab);
        uix::TracksBrowser browser;
        EventListView events;
        screen.set_browser(&browser);
        screen.set_event_list(&events);
        screen.set_track_manager(tracks_.get());
        screen.set_velmor_connection(connection_.get());
        QVERIFY(screen.search_shown());
        QVERIFY(!events.is_user_events());

        emit browser.on_selected_tracks_updated({all.front().id});
        QCOMPARE(screen.venue_uri(), all.front().uri);
        QVERIFY(!screen.search_shown());
        QCOMPARE(screen.venue_track().name(), QStringLiteral("Picked Circuit"));
        QCOMPARE(tab.title(), QStringLiteral("Picked Circuit"));
        QVERIFY(QTest::qWaitFor([&] { return !events.events_uri().isEmpty() && events.loading_finished(); },
                                kTracksScreenWaitMs));
        QVERIFY(!events.event_list().empty());
        for (const VelmorEvent& e : events.event_list()) QCOMPARE(qtext(e.venue_uri).section('/', -1), all.front().id);

        // Searching clears the selection and slides the panel away; an empty selection keeps it.
        browser.set_selected_tracks_ids({all.front().id});
        emit browser.on_searching();
        QVERIFY(screen.search_shown());
        QVERIFY(browser.selected_tracks_ids().isEmpty());
        // Back at the browser the tab is named as before; the next track names it again.
        QCOMPARE(tab.title(), QStringLiteral("Tracks"));
        emit browser.on_selected_tracks_updated({all.front().id});
        QCOMPARE(tab.title(), QStringLiteral("Picked Circuit"));
        emit browser.on_searching();
        QCOMPARE(tab.title(), QStringLiteral("Tracks"));
        emit browser.on_selected_tracks_updated({});
        QVERIFY(screen.search_shown());
        screen.hide_search();
        QVERIFY(!screen.search_shown());
        screen.set_venue_uri(QString());
        QVERIFY(screen.search_shown());
    }

    void the_same_venue_is_read_again() {
        const auto all = venues();
        QVERIFY(!all.empty());
        add_track(all.front(), "Again Circuit");
        TracksScreen screen;
        EventListView events;
        screen.set_event_list(&events);
        screen.set_track_manager(tracks_.get());
        screen.set_velmor_connection(connection_.get());
        service().clear_received();
        screen.set_venue_uri(all.front().uri);
        QVERIFY(QTest::qWaitFor([&] { return venue_reads(all.front()) == 1; }, kTracksScreenWaitMs));
        screen.set_venue_uri(all.front().uri);
        QVERIFY(QTest::qWaitFor([&] { return venue_reads(all.front()) == 2; }, kTracksScreenWaitMs));
    }

    // A venue the catalogue lacks: the toast, then the venue's own id from the service. Without
    // a connection the read waits for the next one and runs once.
    void an_unknown_venue_without_a_connection() {
        const auto all = venues();
        QVERIFY(!all.empty());
        velmor::testing::LogCapture log;
        TracksScreen screen;
        EventListView events;
        screen.set_event_list(&events);
        screen.set_track_manager(tracks_.get());
        service().clear_received();
        screen.set_venue_uri(all.front().uri);
        QCOMPARE(toast_text(), QStringLiteral("Error loading track info"));
        QVERIFY(screen.venue_track().is_null());
        QVERIFY(events.events_uri().isEmpty());
        QVERIFY(!events.loading_finished());
        QTest::qWait(50);
        QCOMPARE(venue_reads(all.front()), 0);
        // The track arrives in the catalogue meanwhile; the venue read finds it by the venue's id.
        add_track(all.front(), "Late Circuit");
        screen.set_velmor_connection(connection_.get());
        QVERIFY(QTest::qWaitFor([&] { return !screen.venue_track().is_null(); }, kTracksScreenWaitMs));
        QCOMPARE(screen.venue_track().name(), QStringLiteral("Late Circuit"));
        QVERIFY(!events.events_uri().isEmpty());
        QVERIFY(!log.matching("TracksScreen: loading track from make_venue_get").isEmpty());
        // A later connection does not read it again.
        VelmorConnection another(token_, nullptr, VelmorAccount{}, nullptr);
        screen.set_velmor_connection(&another);
        QTest::qWait(50);
        QCOMPARE(venue_reads(all.front()), 1);
    }

    // Every track of the shipped catalogue opens on either form (the catalogue carries one form's
    // venue addresses): its venue is read and its events listed.
    void every_shipped_track_opens() {
        tracks_ = std::make_unique<TrackManager>(data_->path(), velmor::testing::build_base_dir(), token_);
        tracks_->prepare_local_cache();
        tracks_->load_tracks();
        // Refreshed from the service as at a login (the refresh waits on the GUI thread's transport).
        std::atomic<bool> refreshed{false};
        TrackManager* tracks = tracks_.get();
        std::thread refresh([&] {
            tracks->refresh();
            refreshed = true;
        });
        const bool done = QTest::qWaitFor([&] { return refreshed.load(); }, kTracksScreenWaitMs);
        refresh.join();
        QVERIFY(done);
        const std::vector<std::string> ids = tracks_->track_ids();
        QVERIFY(!ids.empty());
        velmor::testing::LogCapture log;
        TracksScreen screen;
        EventListView events;
        screen.set_event_list(&events);
        screen.set_track_manager(tracks_.get());
        screen.set_velmor_connection(connection_.get());
        for (const std::string& id : ids) {
            const TrackPtr track = tracks_->get_track_by_id(id);
            QVERIFY(track && track->URI);
            const QString what = QString::fromStdString(track->name + " at " + *track->URI);
            screen.set_venue_uri(QString::fromStdString(*track->URI));
            QVERIFY2(QTest::qWaitFor([&] { return !events.events_uri().isEmpty() || events.loading_error(); },
                                     kTracksScreenWaitMs),
                     qPrintable(what));
            QVERIFY2(!events.loading_error(), qPrintable(what + ": " + log.matching("TracksScreen: Venue failure").join("; ")));
            QCOMPARE(screen.venue_track().name(), QString::fromStdString(track->name));
        }
    }

    // A venue that cannot be read: the list stops spinning and says it could not load.
    void a_failed_venue_read_says_so() {
        const auto all = venues();
        QVERIFY(!all.empty());
        add_track(all.front(), "Failed Circuit");
        velmor::testing::LogCapture log;
        TracksScreen screen;
        EventListView events;
        screen.set_event_list(&events);
        screen.set_track_manager(tracks_.get());
        screen.set_velmor_connection(connection_.get());
        service().force_error(graphql_ ? QStringLiteral("/graphql") : QStringLiteral("/api/v1/venues"), 500, Json{{"error", "boom"}});
        screen.set_venue_uri(all.front().uri);
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("TracksScreen: Venue failure").isEmpty(); }, kTracksScreenWaitMs));
        QVERIFY(events.events_uri().isEmpty());
        QVERIFY(!events.spinning());
        QVERIFY(events.loading_error());
        QVERIFY(events.notice_visible());
        QCOMPARE(events.notice_text(), ListViewBase::LOADING_ERROR_MESSAGE);
        QCOMPARE(screen.venue_track().name(), QStringLiteral("Failed Circuit"));
        // The error was the once: the next read of the venue clears the notice.
        screen.set_venue_uri(all.front().uri);
        QVERIFY(QTest::qWaitFor([&] { return !events.events_uri().isEmpty(); }, kTracksScreenWaitMs));
        QVERIFY(!events.loading_error());
    }

    // The way back from a venue's events to the list, as the window shows it: the panel leaves
    // the browser's search bar in view, and a click into its field brings the list back.
    void the_search_bar_leads_back_from_a_venue() {
        const auto all = venues();
        QVERIFY(!all.empty());
        // A catalogue with the shipped regions, whose first ("All Regions") lists every track.
        tracks_ = std::make_unique<TrackManager>(data_->path(), velmor::testing::build_base_dir(), token_);
        tracks_->load_regions();
        add_track(all.front(), "Picked Circuit");
        auto w = velmor::testing::LookWindow::material(
            QSize(400, 700), "TracksScreen { objectName: 'tracks_screen'; anchors.fill: parent }", "import Velmor.Screens");
        QVERIFY(w->get());
        QVERIFY(w->exposed());
        w->get()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w->get()));
        auto* screen = w->get()->findChild<TracksScreen*>("tracks_screen");
        QVERIFY(screen && screen->browser());
        screen->set_track_manager(tracks_.get());
        screen->set_velmor_connection(connection_.get());
        auto* panel = screen->findChild<QQuickItem*>("venue_panel");
        auto* search = screen->browser()->findChild<QQuickItem*>("search");
        auto* list = screen->browser()->findChild<QQuickItem*>("list");
        QVERIFY(panel && search && list);
        // A track picked in the browser; the keyboard focus elsewhere, as after a press on its row.
        QTRY_VERIFY(!screen->browser()->records().isEmpty());
        QVERIFY(screen->search_shown());
        emit screen->browser()->on_selected_tracks_updated({all.front().id});
        w->get()->contentItem()->forceActiveFocus();
        QVERIFY(!search->hasActiveFocus());
        QVERIFY(!screen->search_shown());
        QCOMPARE(screen->venue_uri(), all.front().uri);
        const QRectF field = search->mapRectToScene(QRectF(0, 0, search->width(), search->height()));
        QTRY_COMPARE(panel->mapToScene(QPointF(0, 0)).y(), screen->mapToScene(QPointF(0, screen->height() - panel->height())).y());
        QVERIFY2(panel->mapToScene(QPointF(0, 0)).y() > field.center().y() + 10,
                 qPrintable(QString("the panel's top %1, the search field's middle %2").arg(panel->mapToScene(QPointF(0, 0)).y()).arg(field.center().y())));
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, field.center().toPoint());
        QTRY_VERIFY(screen->search_shown());
        QTRY_VERIFY(!panel->isVisible());
    }
};

VELMOR_TEST_MAIN(TestTracksScreen)
#include "tst_tracks_screen.moc"
