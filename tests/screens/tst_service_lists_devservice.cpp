// The service lists against the devservice, on the REST form and on the GraphQL form: pages and
// load-more, reload, the empty and error notices, and create, edit and delete through the lists'
// own flows.
#include "screens/lists/device_list_views.h"
#include "screens/lists/event_editor.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/record_rows.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/lists/record_images.h"
#include "screens/lists_owner_kit.h"
#include "screens/screen_services_kit.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"
#include "service/api/uri.h"
#include "service/util/url_request.h"
#include "support/log_capture.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

constexpr int kListsWaitMs = 15000;

// The value a row's look shows its record by.
DeviceRow lists_device(const QVariant& row) { return row.toMap().value("device").value<DeviceRow>(); }
EventDeviceRow lists_competitor(const QVariant& row) { return row.toMap().value("eventdevice").value<EventDeviceRow>(); }

QStringList lists_device_names(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << lists_device(r).name;
    return out;
}
QStringList lists_competitor_names(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << lists_competitor(r).name();
    return out;
}

}  // namespace

class TestServiceListsDevservice : public QObject, public velmor::testing::ScreenServiceTest {
    Q_OBJECT


    // The owner the event lists copy from: the case's services, the events' address on the row's
    // form and, for the user's own lists, the user.
    void fill_owner(velmor::testing::ListsOwner& owner, bool with_user) {
        owner.connection = &services_->connection;
        owner.track_manager = &services_->tracks;
        owner.events_uri = QString::fromStdString(at("events"));
        if (with_user) owner.user = me();
    }
    std::string at(const std::string& collection) const {
        return graphql_ ? make_collection_uri(collection) : url("/api/v1/" + collection);
    }
    VelmorUser me() {
        std::optional<VelmorUser> user;
        const std::string uri = graphql_ ? make_uri("users", "me") : url("/api/v1/users/me");
        make_user_get(token_, uri, {}, {.success_callback = [&](const VelmorUser& u) { user = u; }});
        if (!QTest::qWaitFor([&] { return user.has_value(); }, kListsWaitMs)) return {};
        return *user;
    }
    void force_error() {
        service().force_error(graphql_ ? QStringLiteral("/graphql") : QStringLiteral("/api/v1"), 500,
                              Json{{"error", "boom"}});
    }
    // The catalogue as the application has it after a login: the shipped tracks, then the
    // service's (on GraphQL the cache moves to the service's ids); null when the refresh hangs.
    std::unique_ptr<TrackManager> logged_in_catalogue() {
        auto catalogue = std::make_unique<TrackManager>(services_->dir.path(), velmor::testing::build_base_dir(), token_);
        catalogue->prepare_local_cache();
        catalogue->load_tracks();
        std::atomic<bool> refreshed{false};
        TrackManager* manager = catalogue.get();
        std::thread refresh([&] {
            manager->refresh();
            refreshed = true;
        });
        const bool done = QTest::qWaitFor([&] { return refreshed.load(); }, kListsWaitMs * 2);
        refresh.join();
        return done ? std::move(catalogue) : nullptr;
    }
    // The demo's track day at Harrowmere as the row's form lists it; none when the list never comes.
    std::optional<VelmorEvent> harrowmere_track_day() {
        return velmor::testing::listed_event(token_, at("events"), "Harrowmere Club Track Day", kListsWaitMs);
    }
    static bool settled(const ListViewBase& list) {
        return QTest::qWaitFor([&] { return list.loading_finished(); }, kListsWaitMs);
    }

private slots:
    void initTestCase() { start_service(); }
    void cleanupTestCase() { stop_screen_service(); }
    void initTestCase_data() { backend_rows(); }
    void init() { prepare_screen_services(); }

    void user_devices_add_edit_delete_and_pages() {
        UserDeviceListView list;
        list.set_velmor_connection(&services_->connection);
        QVERIFY(settled(list));
        QCOMPARE(lists_device_names(list.rows()), (QStringList{"Caterham #17", "Garage logger"}));
        QVERIFY(!list.more_content_to_load());
        // No row carries the streaming key: not the row's value, nor any other row property.
        for (int i = 0; i < list.rows().size(); ++i) {
            const QString key = qtext(list.user_devices_list().at(std::size_t(i)).serial);
            QVERIFY(!key.isEmpty());
            const DeviceRow device = lists_device(list.rows().at(i));
            QVERIFY(device.name != key && device.uri != key);
            for (const QVariant& value : list.rows().at(i).toMap()) QVERIFY(value.toString() != key);
        }
        QSignalSpy done(&list, &UserDeviceListView::action_done);

        list.open_add_device_dialog();
        list.editor()->set_device_name("<b>New</b> logger");
        list.answer(true);
        QVERIFY(done.wait(kListsWaitMs));
        QVERIFY(settled(list));
        QVERIFY(lists_device_names(list.rows()).contains("<b>New</b> logger"));

        list.open_edit_device_dialog(lists_device(list.rows().at(1)));
        QCOMPARE(list.editor()->device_name(), QStringLiteral("Garage logger"));
        QVERIFY(list.editor()->has_streaming_key());
        QVERIFY(!list.editor()->streaming_key_text().contains(list.editor()->streaming_key()));
        list.editor()->set_device_name("Garage logger 2");
        list.answer(true);
        QVERIFY(done.wait(kListsWaitMs));
        QVERIFY(settled(list));
        QVERIFY(lists_device_names(list.rows()).contains("Garage logger 2"));

        list.open_delete_device_dialog(lists_device(list.rows().at(0)));
        QCOMPARE(list.action(), QStringLiteral("deleting"));
        list.answer(true);
        QVERIFY(done.wait(kListsWaitMs));
        QVERIFY(settled(list));
        QCOMPARE(list.rows().size(), 2);

        // 26 devices: on REST a first page of 25, the last one by load-more; the GraphQL form
        // lists the user's devices whole, in one page.
        for (int i = 0; i < 24; ++i) {
            bool made = false;
            make_device_create(token_, "Spare " + std::to_string(i), false, {},
                               {.redirect_callback = [&](const VelmorRedirect&) { made = true; }});
            QVERIFY(QTest::qWaitFor([&] { return made; }, kListsWaitMs));
        }
        list.reload();
        QVERIFY(settled(list));
        if (!graphql_) {
            QCOMPARE(list.rows().size(), UserDeviceListView::PAGE_SIZE);
            QVERIFY(list.more_content_to_load());
            list.load_more_requested();
        }
        QVERIFY(settled(list));
        QCOMPARE(list.rows().size(), 26);
        QVERIFY(!list.more_content_to_load());
    }

    void user_devices_error_then_reload() {
        force_error();
        UserDeviceListView list;
        list.set_velmor_connection(&services_->connection);
        QVERIFY(settled(list));
        QVERIFY(list.loading_error());
        QCOMPARE(list.notice_text(), ListViewBase::LOADING_ERROR_MESSAGE);
        list.reload_requested();
        QVERIFY(!list.loading_error());
        QVERIFY(settled(list));
        QCOMPARE(list.rows().size(), 2);
        QVERIFY(!list.notice_visible());
    }

    void own_events_edit_and_delete() {
        velmor::testing::ListsOwner owner;
        fill_owner(owner, true);
        EventListView list;
        list.set_is_user_events(true);
        owner.adopt(list);
        QSignalSpy loaded(&list, &EventListView::on_loaded);
        QVERIFY(loaded.wait(kListsWaitMs));
        QVERIFY(list.rows().size() >= 3);
        QCOMPARE(list.rows().size(), int(list.event_list().size()));
        QVERIFY(list.create_button_shown());
        // Edit and delete only on the user's own events.
        QStringList editable;
        for (const QVariant& r : list.rows()) {
            if (r.toMap().value("editable").toBool()) editable << r.toMap().value("title").toString();
        }
        QVERIFY2(editable.contains("Harrowmere Club Track Day"), qPrintable(editable.join(", ")));
        QVERIFY(!editable.contains("Kestrel Ridge 6 Hours"));

        const int before = list.rows().size();
        EventRow own;
        for (const QVariant& r : list.rows()) {
            if (r.toMap().value("title") == "Harrowmere Club Track Day") own = r.toMap().value("event").value<EventRow>();
        }
        list.open_edit_event_dialog(own);
        list.editor()->set_title("Harrowmere Club Track Day (wet)");
        list.save_editor();
        QVERIFY(loaded.wait(kListsWaitMs));
        QVERIFY(settled(list));
        QStringList titles;
        for (const QVariant& r : list.rows()) titles << r.toMap().value("title").toString();
        QVERIFY2(titles.contains("Harrowmere Club Track Day (wet)"), qPrintable(titles.join(", ")));

        list.confirm_delete(own.uri());
        QVERIFY(loaded.wait(kListsWaitMs));
        QVERIFY(settled(list));
        QCOMPARE(list.rows().size(), before - 1);
    }

    void event_create_selects_the_new_event() {
        velmor::testing::ListsOwner owner;
        fill_owner(owner, true);
        EventListView list;
        list.set_is_user_events(true);
        owner.adopt(list);
        QSignalSpy loaded(&list, &EventListView::on_loaded);
        QVERIFY(loaded.wait(kListsWaitMs));
        QSignalSpy selected(&list, &EventListView::on_event_selected);
        list.open_create_event_dialog();
        EventEditor* form = list.editor();
        form->set_title("Sunday practice");
        // End equal to start: refused before anything is sent.
        form->set_dates("12/14/30", "09:00 AM", "12/14/30", "09:00 AM");
        service().clear_received();
        list.save_editor();
        QTest::qWait(50);
        QCOMPARE(selected.size(), 0);
        QVERIFY(paths_received().empty());
        form->set_dates("12/14/30", "09:00 AM", "12/14/30", "05:00 PM");
        list.save_editor();
        QVERIFY(selected.wait(kListsWaitMs));
        QVERIFY(!selected.at(0).at(0).toString().isEmpty());
        QCOMPARE(selected.at(0).at(1).toBool(), true);
    }

    // What is still to come reads nearest first, whatever order the service answers in.
    void upcoming_events_nearest_first() {
        const QString time_filter = QStringLiteral("UPCOMING");
        const QStringList expected{"Col de Vaux Hillclimb Open", "Harrowmere Summer Trophy", "Kestrel Ridge Night Practice"};
        velmor::testing::ListsOwner owner;
        fill_owner(owner, false);
        EventListView list;
        list.setProperty("is_public_events", true);
        list.setProperty("time_filter", time_filter);
        list.setProperty("filter_from_date", QDateTime::currentDateTimeUtc());
        owner.adopt(list);
        QSignalSpy loaded(&list, &EventListView::on_loaded);
        QVERIFY(loaded.wait(kListsWaitMs));
        QStringList titles, kept;
        for (const QVariant& r : list.rows()) titles << r.toMap().value("title").toString();
        for (const auto& e : list.event_list()) kept << QString::fromStdString(e.title.value_or(""));
        QCOMPARE(titles, expected);
        QCOMPARE(kept, expected);
    }

    // Every track the editor's picker offers takes an event, on both forms: the service's own
    // venues (whole-number ids on REST) and the catalogue's shipped tracks (24-hex-digit ids on
    // REST); on GraphQL both as the UUIDs of the downloaded catalogue. The created event names the
    // chosen track.
    void event_created_at_every_kind_of_track_data() {
        QTest::addColumn<QString>("track");
        QTest::newRow("a venue of the service") << "Harrowmere Circuit";
        QTest::newRow("a track of the shipped catalogue") << "Brackenfield Park";
        QTest::newRow("a shipped stage") << "Glen Ardoch";
    }
    void event_created_at_every_kind_of_track() {
        QFETCH(QString, track);
        auto catalogue = logged_in_catalogue();
        QVERIFY(catalogue);
        TrackPtr chosen;
        for (const TrackPtr& t : catalogue->tracks())
            if (t && QString::fromStdString(t->name).startsWith(track)) chosen = t;
        QVERIFY2(chosen, qPrintable(track));
        QVERIFY(chosen->track_id);
        const std::string id = *chosen->track_id;
        if (!graphql_) {
            // The REST ids of the two kinds.
            const bool shipped = track != "Harrowmere Circuit";
            QCOMPARE(id.size() == 24, shipped);
        }

        velmor::testing::ListsOwner owner;
        fill_owner(owner, true);
        owner.track_manager = catalogue.get();
        EventListView list;
        list.set_is_user_events(true);
        owner.adopt(list);
        QSignalSpy loaded(&list, &EventListView::on_loaded);
        QVERIFY(loaded.wait(kListsWaitMs));
        QSignalSpy selected(&list, &EventListView::on_event_selected);
        velmor::testing::LogCapture log;
        list.open_create_event_dialog();
        EventEditor* form = list.editor();
        form->set_title("Practice at " + track);
        form->set_dates("12/14/30", "09:00 AM", "12/14/30", "05:00 PM");
        form->apply_track_selection({QString::fromStdString(id)});
        QVERIFY(form->has_track());
        list.save_editor();
        QVERIFY2(selected.wait(kListsWaitMs), qPrintable(log.matching("EventListView").join('\n')));
        QVERIFY(log.matching("EventListView: Events failure").isEmpty());

        std::optional<VelmorEvent> created;
        make_event_get(token_, selected.at(0).at(0).toString().toStdString(), {},
                       {.success_callback = [&](const VelmorEvent& e) { created = e; }});
        QTRY_VERIFY_WITH_TIMEOUT(created.has_value(), kListsWaitMs);
        QCOMPARE(id_text(created->venue_id), id);
        QCOMPARE(created->title.value_or(""), ("Practice at " + track).toStdString());
        list.set_owner(nullptr);
    }

    // The Tracks tab lists one catalogue on both forms: the tracks that ship with the application
    // and the service's own venues, each once.
    void catalogue_is_the_same_on_both_forms() {
        auto catalogue = logged_in_catalogue();
        QVERIFY(catalogue);
        QStringList names;
        for (const TrackPtr& t : catalogue->tracks())
            if (t) names << QString::fromStdString(t->name + " / " + t->configuration);
        names.sort();
        const QStringList expected{"Brackenfield Park / Club",
                                   "Circuit de Mont-Aigu / Grand Prix",
                                   "Circuito de Valdemora / Nacional",
                                   "Col de Vaux Hillclimb / Hillclimb",
                                   "Col du Vergeron / Hillclimb",
                                   "Glen Ardoch / Forest Stage",
                                   "Harrowmere Circuit / Club",
                                   "Harrowmere Circuit / Grand Prix",
                                   "Kalmsund Ring / ",
                                   "Kestrel Ridge Raceway / Full Course",
                                   "Lakeside Motorpark / Club Circuit",
                                   "Passo Serravalle / Salita",
                                   "Sierra Baja Raceway / Full Course",
                                   "Tarrawong Motorsport Park / National"};
        QCOMPARE(names, expected);
    }

    void events_error_shows_the_error_text() {
        velmor::testing::ListsOwner owner;
        fill_owner(owner, false);
        force_error();
        EventListView list;
        owner.adopt(list);
        QSignalSpy loaded(&list, &EventListView::on_loaded);
        QVERIFY(loaded.wait(kListsWaitMs));
        QVERIFY(list.loading_error());
        QVERIFY(list.notice_visible());
        list.reload_requested();
        QVERIFY(loaded.wait(kListsWaitMs));
        QVERIFY(!list.loading_error());
        QVERIFY(!list.rows().isEmpty());
    }

    // A failed live refresh ends: the error text shows and pulling the list refreshes again.
    void live_refresh_failure_ends_loading() {
        LiveEventListView list;
        list.setProperty("velmor_connection", QVariant::fromValue(&services_->connection));
        list.setProperty("track_manager", QVariant::fromValue(&services_->tracks));
        force_error();
        list.refresh_livestreams(true);
        QVERIFY(settled(list));
        QVERIFY(list.loading_error());
        QCOMPARE(list.notice_text(), ListViewBase::LOADING_ERROR_MESSAGE);
        list.reload_requested();
        QVERIFY(!list.loading_error());
        QVERIFY(settled(list));
        QVERIFY(!list.loading_error());
        QCOMPARE(list.rows().isEmpty(), list.live_eventdevices_list().empty());
    }

    // The Live list's pictures: a device row shows the device's own picture on both forms; the
    // event's header shows its owner's avatar on REST, and the blank avatar on GraphQL, whose
    // event-device records carry no owner's picture.
    void live_rows_show_their_pictures() {
        LiveEventListView list;
        list.setProperty("velmor_connection", QVariant::fromValue(&services_->connection));
        list.setProperty("track_manager", QVariant::fromValue(&services_->tracks));
        list.refresh_livestreams(true);
        QVERIFY(settled(list));
        QString header, device;
        for (const QVariant& r : list.rows()) {
            const QVariantMap row = r.toMap();
            if (row.value("is_event").toBool() && row.value("title").toString() == "Harrowmere Club Track Day")
                header = row.value("avatar_url").toString();
            if (!row.value("is_event").toBool() && row.value("title").toString() == "Caterham #17")
                device = row.value("avatar_url").toString();
        }
        QVERIFY2(device.startsWith(QString::fromStdString(base())) && device.endsWith("/caterham.png"), qPrintable(device));
        if (graphql_) QCOMPARE(header, QStringLiteral("resource/images/blank_avatar_image.jpg"));
        else QVERIFY2(header.startsWith(QString::fromStdString(base())) && header.endsWith("/avatar.png"), qPrintable(header));
    }

    void competitors_with_ownership() {
        const std::optional<VelmorEvent> track_day = harrowmere_track_day();
        QVERIFY(track_day.has_value());
        EventdeviceListView list;
        list.set_velmor_connection(&services_->connection);
        list.set_event(EventRow(*track_day));
        QVERIFY(settled(list));
        QStringList owned;
        for (const QVariant& r : list.rows()) {
            const QVariantMap m = r.toMap();
            owned << lists_competitor(r).name() + (m.value("editable").toBool() ? " (own)" : "");
        }
        QCOMPARE(owned, (QStringList{"Caterham #17 (own)", "Blue Falcon GT4"}));
        // Live flags follow the session list once loaded.
        const Json sessions{{"values", Json::array({list.eventdevices_list().back().eventdevice_id})}};
        list.telemetry_sessions(sessions);
        const auto live_flags = [&list] {
            QList<bool> flags;
            for (const QVariant& r : list.rows()) flags << r.toMap().value("is_livestreaming").toBool();
            return flags;
        };
        QCOMPARE(live_flags(), (QList<bool>{false, true}));
        // A reload (after a join, an edit or a withdrawal) keeps them while the same cars stream,
        // and a session list that comes while the list loads shows once it has loaded.
        list.reload();
        QVERIFY(settled(list));
        QCOMPARE(live_flags(), (QList<bool>{false, true}));
        list.telemetry_sessions(Json{{"values", Json::array()}});
        list.reload();
        QVERIFY(list.is_loading());
        list.telemetry_sessions(sessions);
        QVERIFY(settled(list));
        QCOMPARE(live_flags(), (QList<bool>{false, true}));
    }

    // A competitors answer with a next page: that page is asked for and its rows follow the
    // first page's.
    void competitors_follow_the_next_pages() {
        if (graphql_) QSKIP("the REST form's pages");
        const std::optional<VelmorEvent> track_day = harrowmere_track_day();
        QVERIFY(track_day.has_value());
        QVERIFY(track_day->devices_uri);
        // The service's own page of the event's two competitors, and a first page in front of
        // it holding only the second of them and naming the real page as the next one.
        const std::string devices = *track_day->devices_uri;
        const auto real = std::get<Json>(synchronous_url_request(
            devices, Json{{"Authorization", "Bearer " + service().valid_token().toStdString()}}));
        Json first = real;
        for (auto& [key, value] : first.items())
            if (value.is_array() && value.size() == 2) value = Json::array({value[1]});
        first["nextURI"] = devices + "?start=0";
        service().force_error(QUrl(QString::fromStdString(devices)).path(), 200, first);
        EventdeviceListView list;
        list.set_velmor_connection(&services_->connection);
        list.set_event(EventRow(*track_day));
        QVERIFY(settled(list));
        QCOMPARE(lists_competitor_names(list.rows()),
                 (QStringList{"Blue Falcon GT4", "Caterham #17", "Blue Falcon GT4"}));
        QVERIFY(!list.loading_error());
    }

    void tracks_and_following() {
        const VelmorUser user = me();
        TracksListView tracks;
        tracks.set_is_user_account(true);
        tracks.set_velmor_connection(&services_->connection);
        tracks.set_track_manager(&services_->tracks);
        QSignalSpy loaded(&tracks, &TracksListView::on_loaded);
        tracks.set_user(user);
        QVERIFY(loaded.wait(kListsWaitMs));
        QVERIFY(settled(tracks));
        QVERIFY(!tracks.rows().isEmpty());
        QCOMPARE(tracks.rows().size(), int(tracks.venue_list().size()));

        UserListView following;
        following.set_velmor_connection(&services_->connection);
        following.set_friendships_uri(qtext(user.friendships_uri));
        QVERIFY(settled(following));
        for (const QVariant& r : following.rows()) QVERIFY(!r.toMap().value("user").value<UserRow>().name.isEmpty());
        // Without a following address the list ends loading at once with its notice.
        UserListView none;
        none.set_velmor_connection(&services_->connection);
        none.reload();
        QVERIFY(none.loading_finished());
        QVERIFY(none.show_empty_list_notice());
        QCOMPARE(none.notice_text(), QStringLiteral("Not following anyone"));
    }

    // The last device deleted: the reload shows the empty notice.
    void user_devices_empty_after_the_last_delete() {
        UserDeviceListView list;
        list.set_velmor_connection(&services_->connection);
        QVERIFY(settled(list));
        QSignalSpy done(&list, &UserDeviceListView::action_done);
        while (!list.rows().isEmpty()) {
            list.open_delete_device_dialog(lists_device(list.rows().front()));
            list.answer(true);
            QVERIFY(done.wait(kListsWaitMs));
            QVERIFY(settled(list));
        }
        QVERIFY(list.show_empty_list_notice());
        QCOMPARE(list.notice_text(), QStringLiteral("Create your first device by pressing \"Add device\""));
    }
};

VELMOR_TEST_MAIN(TestServiceListsDevservice)
#include "tst_service_lists_devservice.moc"
