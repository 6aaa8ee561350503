// Screenshots of the service lists filled from the devservice, at desktop and phone sizes: the
// events (one row open on its edit and delete buttons), the user's devices, the live list, an
// event's competitors, the followed users and the tracks, and the event and device forms in
// their dialogs. Run under a real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <this test>.
#include "screens/lists/record_rows.h"
#include "screens/lists/device_list_views.h"
#include "screens/lists/editable_view_item_base.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/lists_owner_kit.h"
#include "screens/screen_services_kit.h"
#include "core/resources.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "support/service/service_shots.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/popup/responsive_dialog.h"

#include <QQuickStyle>
#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

namespace {

// The objectNames are how lists() finds the strip and its lists. The strip has no horizontal
// anchors, so its x can be set to slide it. Lists take their width from strip.column because the
// Row's own width follows from its children: a 1200 wide window gives 400 each, while a 400 wide
// one gives 400 each on a strip 1200 long.
const QByteArray kShotsListsBody = R"(
    // Three columns on a desktop; on a phone one list fills the window and the strip slides.
    Row {
        id: strip
        objectName: "strip"
        readonly property real column: parent.width < 600 ? parent.width : parent.width / 3
        height: parent.height
        EventListView { objectName: "events"; width: strip.column; height: parent.height }
        UserDeviceListView { objectName: "devices"; width: strip.column; height: parent.height }
        LiveEventListView { objectName: "live"; width: strip.column; height: parent.height }
    }
)";

// Filling the parent gives this Row a fixed width, so each list can take a third of it: 400 at the
// 1200 wide window more_lists() opens. There is no narrow layout here.
const QByteArray kShotsMoreBody = R"(
    Row {
        anchors.fill: parent
        EventdeviceListView { objectName: "competitors"; width: parent.width / 3; height: parent.height }
        UserListView { objectName: "following"; width: parent.width / 3; height: parent.height }
        TracksListView { objectName: "tracks"; width: parent.width / 3; height: parent.height }
    }
)";

// The rows below an item, by the visual tree (rows are the list's items, not its QObject children).
void shots_collect_rows(QQuickItem* item, QList<EditableViewItemBase*>& out) {
    // Depth first, with a parent added before its descendants. The walk also goes on below a
    // matching row, and item must not be null.
    for (QQuickItem* child : item->childItems()) {
        if (auto* row = qobject_cast<EditableViewItemBase*>(child)) out << row;
        shots_collect_rows(child, out);
    }
}

}  // namespace

// QObject has to stay the first base, as moc requires. Both tests follow one order: build the
// window from a QML body, find the lists by objectName, hand them their connection and data, wait
// for loading, then shoot.
class TestServiceListScreenshots : public QObject, public velmor::testing::ServiceShotsTest {
    Q_OBJECT

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        // A failed QVERIFY returns from this helper only; the failure is recorded and the calling
        // test goes on to its next step.
        QVERIFY(settle_and_save(w, driver, name));
    }
    // Spins the event loop while polling, so replies can arrive during the wait. Returns false on
    // timeout, which callers turn into a failure with QVERIFY.
    static bool shots_settled(ListViewBase* list) {
        return QTest::qWaitFor([&] { return list->loading_finished(); }, velmor::testing::wait_ms(15000));
    }
    VelmorUser shots_me() {
        // Turns the callback request into a blocking call: the optional stays empty until the
        // success callback fills it. On an error or a timeout the result is a default-constructed
        // user.
        std::optional<VelmorUser> user;
        make_user_get(token_, url("/api/v1/users/me"), {}, {.success_callback = [&](const VelmorUser& u) { user = u; }});
        (void)QTest::qWaitFor([&] { return user.has_value(); }, velmor::testing::wait_ms(15000));
        return user.value_or(VelmorUser{});
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase makes Qt Test skip the test functions as well, so a run without
        // the variable takes no screenshots.
        if (!begin_shots()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }
    void cleanupTestCase() { end_shots(); }

    void lists_data() {
        // Supplies the size and suffix that lists() fetches. The suffix ends the screenshot names
        // and also selects the phone-only and desktop-only steps.
        add_shot_sizes({1200, 675}, {400, 780});
    }
    void lists() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        prepare_rest_shots();
        velmor::testing::ScreenShots s(token_, size, kShotsListsBody);
        QVERIFY(s.shown());
        auto* events = s.find<EventListView>("events");
        auto* devices = s.find<UserDeviceListView>("devices");
        auto* live = s.find<LiveEventListView>("live");
        QVERIFY(events && devices && live);
        // Declared after s and so destroyed before it, while the connection and track manager it
        // points to still exist.
        velmor::testing::ListsOwner owner;
        owner.connection = &s.services.connection;
        owner.track_manager = &s.services.tracks;
        owner.events_uri = QString::fromStdString(url("/api/v1/events"));
        owner.user = shots_me();
        events->set_is_user_events(true);
        owner.adopt(*events);
        devices->set_velmor_connection(&s.services.connection);
        // These properties are set by name, so the strings must match the declared ones: for an
        // unknown name setProperty only adds a dynamic property and the list would get nothing.
        live->setProperty("velmor_connection", QVariant::fromValue(&s.services.connection));
        live->setProperty("track_manager", QVariant::fromValue(&s.services.tracks));
        live->refresh_livestreams(true);
        // Waits for actual rows, not just the end of loading, because the steps below search the
        // event rows and take the first one.
        QVERIFY(QTest::qWaitFor([&] { return !events->rows().isEmpty(); }, velmor::testing::wait_ms(15000)));
        QVERIFY(shots_settled(devices));
        QVERIFY(shots_settled(live));
        shot(s.w->get(), s.driver, "lists_events_devices_live-" + suffix);
        QQuickItem* strip = s.w->get()->findChild<QQuickItem*>("strip");
        QVERIFY(strip);
        if (suffix == "phone") {
            // One column is as wide as the phone window, so at 400 an x of -400 shows the devices
            // and -800 the live list. Going back to 0 puts the events in view for the open row
            // shot.
            strip->setX(-size.width());
            shot(s.w->get(), s.driver, "lists_devices-" + suffix);
            strip->setX(-2 * size.width());
            shot(s.w->get(), s.driver, "lists_live-" + suffix);
            strip->setX(0);
        }

        // The first editable event row opens on its buttons.
        bool opened = false;
        QList<EditableViewItemBase*> rows;
        shots_collect_rows(events, rows);
        for (auto* row : rows) {
            if (row->editable() && row->isVisible() && row->property("title").toString().startsWith("Harrowmere")) {
                row->show_manage_buttons();
                opened = true;
                break;
            }
        }
        // The message gives the number of rows collected, which tells an empty item tree (0) from
        // rows that all failed the conditions.
        QVERIFY2(opened, qPrintable(QString::number(rows.size())));
        shot(s.w->get(), s.driver, "lists_event_row_open-" + suffix);

        if (suffix == "desktop") {
            // Each row is a variant map holding its record under a key, here "event" and below
            // "device". Every dialog is dismissed before the next one opens, so that it stays out
            // of later shots.
            events->open_edit_event_dialog(events->rows().front().toMap().value("event").value<EventRow>());
            shot(s.w->get(), s.driver, "lists_event_editor-" + suffix);
            if (events->editor_dialog()) events->editor_dialog()->dismiss();
            shot(s.w->get(), s.driver, "lists_after_editor-" + suffix);
            devices->open_edit_device_dialog(devices->rows().front().toMap().value("device").value<DeviceRow>());
            shot(s.w->get(), s.driver, "lists_device_editor-" + suffix);
            if (devices->device_dialog()) devices->device_dialog()->dismiss();
            // The dialog is only photographed and then dismissed, never confirmed.
            devices->open_delete_device_dialog(devices->rows().front().toMap().value("device").value<DeviceRow>());
            shot(s.w->get(), s.driver, "lists_device_delete-" + suffix);
            if (devices->confirm_dialog()) devices->confirm_dialog()->dismiss();
        }

        // The error notice.
        if (suffix == "phone") strip->setX(-size.width());
        // The error has to be in place before reload() sends its request. This step comes last
        // because the earlier shots need the device list filled.
        service().force_error("/api/v1/devices", 500, Json{{"error", "boom"}});
        devices->reload();
        QVERIFY(shots_settled(devices));
        shot(s.w->get(), s.driver, "lists_devices_error-" + suffix);
    }

    void more_lists() {
        prepare_rest_shots();
        velmor::testing::ScreenShots s(token_, {1200, 675}, kShotsMoreBody);
        QVERIFY(s.shown());
        auto* competitors = s.find<EventdeviceListView>("competitors");
        auto* following = s.find<UserListView>("following");
        auto* track_list = s.find<TracksListView>("tracks");
        QVERIFY(competitors && following && track_list);
        const std::optional<VelmorEvent> track_day =
            velmor::testing::listed_event(token_, url("/api/v1/events"), "Harrowmere Club Track Day", velmor::testing::wait_ms(15000));
        QVERIFY(track_day.has_value());
        competitors->set_velmor_connection(&s.services.connection);
        // The event must be fetched and checked first, since the optional is dereferenced here to
        // tell the list whose competitors to load.
        competitors->set_event(EventRow(*track_day));
        const VelmorUser me = shots_me();
        following->set_velmor_connection(&s.services.connection);
        following->set_friendships_uri(qtext(me.friendships_uri));
        track_list->set_is_user_account(true);
        track_list->set_velmor_connection(&s.services.connection);
        track_list->set_track_manager(&s.services.tracks);
        track_list->set_user(me);
        QVERIFY(shots_settled(competitors));
        QVERIFY(shots_settled(following));
        QVERIFY(shots_settled(track_list));
        shot(s.w->get(), s.driver, "lists_competitors_following_tracks-desktop");
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included below, after the
// class.
VELMOR_TEST_MAIN(TestServiceListScreenshots)
#include "tst_service_list_screenshots.moc"
