// The pieces of the service lists without the service: the frame's loading, notice and error
// states; the edit and delete buttons of editable rows on a fake clock; a row reaching its
// manager; a typed row read by its look; the ownership test; the live list's grouping; placeholders and the event form's dates.
#include "screens/lists/device_list_views.h"
#include "screens/lists/editable_view_item_base.h"
#include "screens/lists/event_editor.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/lists/record_fields.h"
#include "screens/lists/list_view_base.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/lists/record_images.h"
#include "screens/lists/record_rows.h"
#include "screens/lists/row_owner.h"
#include "core/errors.h"
#include "uix/list/view_class_registry.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/testkit.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// A list whose records are whatever the test says.
class PartsProbeList : public ListViewBase {
public:
    // The default row class lets a case build the list with no argument; passing another reaches
    // the base's own check of that name. "Nothing here" is the text the frame cases expect back
    // from notice_text() as long as no load has failed.
    explicit PartsProbeList(QString row_class = QStringLiteral("UserViewItem"))
        : ListViewBase({std::move(row_class), 60, QStringLiteral("Nothing here"), 5}, nullptr) {}
    // Handed to the base through records_empty(). It starts true, so a list that a case leaves
    // alone counts as having no records.
    bool empty = true;
    // Writing to empty is a plain assignment that the base cannot notice, so a case calls this
    // afterwards to have the notice worked out again.
    void recheck() { update_notice(); }

protected:
    bool records_empty() const override { return empty; }
};

// A manager with the members rows call, reached through its RowOwner.
class PartsProbeManager : public QObject {
    Q_OBJECT
public:
    PartsProbeManager() {
        // A lambda is needed because the manager's signal takes one argument more than the
        // owner's, and a connection by member pointer does not fill in default arguments. Emitting
        // it here with the address alone leaves from_creation at false.
        connect(&owner, &RowOwner::event_selected, this, [this](const QString& uri) { emit on_event_selected(uri); });
        connect(&owner, &RowOwner::edit_event_requested, this, &PartsProbeManager::open_edit_event_dialog);
    }
    // Rows are given the address of this member, not of the manager, so the manager must stay
    // alive while a row still uses it.
    RowOwner owner;
    QStringList calls;
signals:
    void on_event_selected(const QString& uri, bool from_creation = false);
public slots:
    // Keeps the request as text, for example "edit u1", so a case can compare the whole history of
    // calls and see that nothing was added.
    void open_edit_event_dialog(const EventRow& event) { calls << "edit " + event.uri(); }
};

// The id is stored as JSON text, even when it consists of digits. An empty permalink leaves the
// field unset instead of storing an empty text, so a user without one is built by dropping the
// last argument.
VelmorUser parts_user(const char* id, const char* username, const char* uri, const char* permalink = "") {
    VelmorUser u;
    u.user_id = Json(id);
    u.username = username;
    u.uri = uri;
    if (*permalink) u.permalink = permalink;
    return u;
}

// Fills in just the event's address, its title and the competitor's name. The grouping case relies
// on this: two records belong together when they are built with the same event letter, and the
// picture is missing, so a placeholder has to appear.
VelmorEventDevice parts_live(const char* event, const char* name) {
    VelmorEventDevice d;
    d.event_uri = std::string("velmor://events/") + event;
    d.event_title = std::string("Event ") + event;
    d.name = name;
    return d;
}


// Every operation a row may ask of its owner, as "operation address" lines.
struct PartsOwnerLog {
    // The connections capture this and have no context object, so they last as long as the owner
    // does. The log must therefore stay at its address, never be copied to take over the
    // recording, and be there for each signal the owner sends. The cases declare it right after
    // the owner.
    explicit PartsOwnerLog(RowOwner& owner) {
        // Makes one slot per operation word. The word is captured as a pointer, which is fine for
        // the string literals passed below, but a temporary text would be gone by the time the
        // signal arrives.
        const auto competitor = [this](const char* what) {
            return [this, what](const EventDeviceRow& row) { lines << QString::fromLatin1(what) + " " + row.uri(); };
        };
        const auto device = [this](const char* what) {
            // The same for the user's own devices, whose row type has its address as a field where
            // the competitor's row has a method.
            return [this, what](const DeviceRow& row) { lines << QString::fromLatin1(what) + " " + row.uri; };
        };
        const auto address = [this](const char* what) {
            return [this, what](const QString& uri) { lines << QString::fromLatin1(what) + " " + uri; };
        };
        QObject::connect(&owner, &RowOwner::eventdevice_selected, competitor("select"));
        QObject::connect(&owner, &RowOwner::upload_logfile_requested, competitor("upload"));
        QObject::connect(&owner, &RowOwner::edit_eventdevice_requested, competitor("edit_eventdevice"));
        QObject::connect(&owner, &RowOwner::delete_eventdevice_requested, competitor("delete_eventdevice"));
        QObject::connect(&owner, &RowOwner::edit_device_requested, device("edit_device"));
        QObject::connect(&owner, &RowOwner::delete_device_requested, device("delete_device"));
        QObject::connect(&owner, &RowOwner::event_selected, address("event"));
        QObject::connect(&owner, &RowOwner::user_selected, address("user"));
    }
    // Hands over the lines and leaves the log empty in one step, so the next click is compared
    // with its own requests and not with those of earlier clicks.
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;
};

// A competitor as the service lists it: its number as the service gives it (JSON text).
VelmorEventDevice parts_competitor(const QString& name, const char* number_json) {
    // The fixed addresses here are the ones the row cases expect back: ed7 for the competitor, e1
    // for the event and u2 for the owner. Changing one means changing those tables too.
    VelmorEventDevice d;
    d.uri = "velmor://eventdevices/ed7";
    d.event_uri = "velmor://events/e1";
    d.event_title = "Harrowmere Day";
    d.user_uri = "velmor://users/u2";
    d.device_id = Json("d3");
    d.event_id = Json("e1");
    // An empty name leaves the field unset, which is how the nameless competitor comes about.
    if (!name.isEmpty()) d.name = name.toStdString();
    // Parsing keeps the kind of the value: 17 becomes a number, "G7" in quotes a text, and null
    // stays null. number_json must be valid JSON, so a text needs its own quotes inside the C++
    // literal.
    d.comp_number = Json::parse(number_json);
    return d;
}

// Clicks the middle of item in its window.
void parts_click(QQuickWindow* window, QQuickItem* item) {
    // Rendering a frame first lets the layout settle; without it the item's size and place could
    // still be the ones from before the last change, and the click would land elsewhere.
    velmor::testing::render_frame(window);
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

}  // namespace

// The cases run from parts that need no window (the frame, the reveal of the buttons, grouping,
// the forms) to rows rendered in a LookWindow and clicked. Qt Test runs the slots in turn within
// one process, so whatever a case changes for the whole process, such as the mobile override, the
// default locale or the upgrade dialog, has to be put back before the next one starts.
class TestServiceListParts : public QObject {
    Q_OBJECT

private slots:
    void frame_notice_follows_loading_and_records_data() {
        // A QVariant because there are three states: invalid means that no load has begun, true
        // that one is running, and false that one has ended. A plain bool could not tell the first
        // from the last.
        QTest::addColumn<QVariant>("loading");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spinning");
        const QString none = "Nothing here";
        // An empty list alone shows no notice. Compare the third row, where the value false, a
        // finished load, is what brings the text up.
        QTest::newRow("before the first load") << QVariant() << true << false << false << none << false;
        QTest::newRow("loading") << QVariant(true) << true << false << false << none << true;
        QTest::newRow("loaded, nothing") << QVariant(false) << true << false << true << none << false;
        QTest::newRow("loaded, records") << QVariant(false) << false << false << false << none << false;
        QTest::newRow("failed") << QVariant(false) << true << true << true << ListViewBase::LOADING_ERROR_MESSAGE << false;
        // The error outranks the records: the notice shows although the list is not empty, and its
        // text is the error message.
        QTest::newRow("failed with records") << QVariant(false) << false << true << true
                                             << ListViewBase::LOADING_ERROR_MESSAGE << false;
    }
    void frame_notice_follows_loading_and_records() {
        QFETCH(QVariant, loading);
        QFETCH(bool, empty);
        QFETCH(bool, error);
        QFETCH(bool, notice);
        QFETCH(QString, text);
        QFETCH(bool, spinning);
        PartsProbeList list;
        list.empty = empty;
        list.set_loading(loading);
        list.set_loading_error(error);
        // The records were set by a plain write, so the notice is worked out once more after all
        // three inputs are in place; the checks then do not depend on the order of the setters.
        list.recheck();
        QCOMPARE(list.notice_visible(), notice);
        // The text is compared for hidden notices too, so a list that is loading must already hold
        // its empty text and not a leftover error.
        QCOMPARE(list.notice_text(), text);
        QCOMPARE(list.spinning(), spinning);
    }

    void frame_retry_clears_the_error() {
        PartsProbeList list;
        list.set_loading(false);
        list.set_loading_error(true);
        QVERIFY(list.notice_visible());
        // Starting the next load has to drop the old error and hide the notice by itself:
        // recheck() is deliberately not called here, and the list is still empty.
        list.set_loading(true);
        QVERIFY(!list.loading_error());
        QVERIFY(!list.notice_visible());
    }

    void frame_without_row_class_fails() {
        QVERIFY_THROWS_EXCEPTION(ValueError, (void)PartsProbeList(QString()));
    }

    // Every list's row class is a row of a layer's table; a name in none has no module.
    void row_classes_are_in_a_layer_table() {
        EventListView events;
        LiveEventListView live;
        EventdeviceListView competitors;
        UserDeviceListView devices;
        TracksListView tracks;
        UserListView users;
        // The lists are of different classes, so they are walked through pointers to their common
        // base. A new list class is checked once it is built above and added here.
        for (const ListViewBase* list : std::initializer_list<const ListViewBase*>{&events, &live, &competitors, &devices, &tracks, &users})
            QVERIFY2(!uix::view_class_module(list->row_class()).isEmpty(), qPrintable(list->row_class()));
        // Fixed points for the lookup itself: one name from each of two layers, and below them a
        // screen, which is not a row and so must give an empty module.
        QCOMPARE(uix::view_class_module(QStringLiteral("EventViewItem")), QStringLiteral("Velmor.Screens"));
        QCOMPARE(uix::view_class_module(QStringLiteral("SelectableTrackViewItem")), QStringLiteral("Velmor.Uix"));
        QVERIFY(uix::view_class_module(QStringLiteral("EventScreen")).isEmpty());
    }

    // The reveal of edit and delete on a fake clock.
    void reveal_on_hover_one_row_at_a_time() {
        testing::FakeClock clock;
        // The override is shared by all rows, so it is set before the first row is made, and it
        // selects the behaviour with a pointer and hover.
        ServiceRowBase::set_mobile_for_tests(false);
        EditableViewItemBase a, b;
        a.hover_enter();
        // At 0.05 s the row must still be closed and at 0.11 s open. Together with the 0.1 s given
        // to b below, this puts the delay above 0.05 s and at no more than 0.1 s.
        clock.advance(0.05);
        QVERIFY(!a.is_open());
        clock.advance(0.06);
        QVERIFY(a.is_open());
        // Open means that the content has moved 80 to the left, which uncovers the buttons at the
        // right edge.
        QCOMPARE(a.content_x(), -80.0);
        // The pointer moves to b without leaving a first: opening b closes a at once.
        b.hover_enter();
        clock.advance(0.1);
        QVERIFY(b.is_open());
        QVERIFY(!a.is_open());
        // The clock is not moved between leaving and the check, so the row must close at once,
        // without the delay that opening has.
        b.hover_leave();
        QVERIFY(!b.is_open());
        // Takes the override away again. It is static, so without this line later cases would run
        // as if on a desktop whatever the platform is.
        ServiceRowBase::set_mobile_for_tests(std::nullopt);
    }

    void reveal_by_touch_data() {
        QTest::addColumn<double>("hold");       // seconds before the first move
        QTest::addColumn<double>("swipe");      // dp, negative to the left
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("tap_passes");
        QTest::newRow("quick tap") << 0.05 << 0.0 << false << true;
        // Let go before the press counts as a hold: nothing opens, and the tap goes on to the row.
        QTest::newRow("still press") << 0.15 << 0.0 << true << false;
        // A press held without moving opens the buttons, and the tap that ends it must not also
        // open the record.
        QTest::newRow("swipe 25 dp") << 0.0 << -25.0 << true << false;
        QTest::newRow("swipe 15 dp") << 0.0 << -15.0 << false << false;
        // Read with the row above, this gives two limits. Between 5 and 15 dp a move stops being a
        // tap, and between 15 and 25 dp it becomes long enough to open. The 15 dp swipe falls
        // between the limits, so it neither opens the buttons nor lets the tap through.
        QTest::newRow("tiny move") << 0.0 << -5.0 << false << true;
    }
    void reveal_by_touch() {
        QFETCH(double, hold);
        QFETCH(double, swipe);
        QFETCH(bool, open);
        QFETCH(bool, tap_passes);
        testing::FakeClock clock;
        ServiceRowBase::set_mobile_for_tests(true);
        EditableViewItemBase row;
        row.touch_down(true);
        clock.advance(hold);
        // With no swipe, no move is sent at all, not even one of zero length, so the hold time
        // alone decides the first two rows.
        if (swipe != 0) row.touch_move(swipe);
        row.touch_up();
        QCOMPARE(row.is_open(), open);
        // Asked after the finger has lifted, when the click is about to be judged, so the row must
        // remember what kind of touch it was.
        QCOMPARE(!row._is_interaction_blocked(), tap_passes);
        // Every lift starts the hide timer: an open row closes itself after 3 s.
        if (open && !tap_passes) {
            // Reached for the still press and the 25 dp swipe. The buttons are shown and the row
            // touched again, so that the timer measured below starts from this last lift.
            row.show_manage_buttons();
            row.touch_down(false);
            row.touch_up();
            clock.advance(2.9);
            QVERIFY(row.is_open());
            // 2.9 and 0.2 make 3.1 s, so the two checks lie just before and just after the 3 s
            // limit.
            clock.advance(0.2);
            QVERIFY(!row.is_open());
        }
        ServiceRowBase::set_mobile_for_tests(std::nullopt);
    }

    void reveal_never_on_a_row_that_cannot_edit() {
        testing::FakeClock clock;
        ServiceRowBase::set_mobile_for_tests(false);
        EditableViewItemBase row;
        row.set_editable(false);
        row.hover_enter();
        // Ten times the longest delay the hover case allows, so a reveal that was merely late
        // would be seen.
        clock.advance(1);
        // Hovering is not the only way in: the direct call must be refused as well, and the row
        // must keep letting clicks through.
        row.show_manage_buttons();
        QVERIFY(!row.is_open());
        QVERIFY(!row._is_interaction_blocked());
        ServiceRowBase::set_mobile_for_tests(std::nullopt);
    }

    void reused_row_shows_closed() {
        testing::FakeClock clock;
        EditableViewItemBase row;
        row.show_manage_buttons();
        QVERIFY(row.is_open());
        // A list view gives its row items to other records as it scrolls. If the open state
        // survived that, the edit and delete buttons would stand beside a record the user never
        // opened them for. The clock is not moved, so closing has to happen at once.
        row.refresh_view_layout();
        QVERIFY(!row.is_open());
    }

    void rows_reach_their_manager_through_its_owner() {
        PartsProbeManager manager;
        QSignalSpy selected(&manager, &PartsProbeManager::on_event_selected);
        ServiceRowBase row;
        row.set_parent_manager(&manager.owner);
        QCOMPARE(row.parent_manager(), &manager.owner);
        // The whole path of a request: the row knows its RowOwner, the owner sends a signal, and
        // the manager's connection turns that into its own signal. The row never sees the manager.
        row.parent_manager()->select_event(QStringLiteral("velmor://events/7"));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("velmor://events/7"));
        // The row passes an address alone, so a selection from a row arrives as one that does not
        // come from creation.
        QCOMPARE(selected.at(0).at(1).toBool(), false);
        VelmorEvent edited;
        edited.uri = "u1";
        row.parent_manager()->edit_event(EventRow(edited));
        QCOMPARE(manager.calls, QStringList{"edit u1"});
        // An operation the manager does not handle leaves it alone.
        row.parent_manager()->delete_device(DeviceRow{});
        QCOMPARE(manager.calls, QStringList{"edit u1"});
        QCOMPARE(selected.size(), 1);
        // A row must also accept having no owner, and then report none instead of the last one.
        row.set_parent_manager(nullptr);
        QVERIFY(!row.parent_manager());
    }

    void ownership_compares_like_with_like_data() {
        QTest::addColumn<QString>("owner_uri");
        QTest::addColumn<bool>("owns");
        // The user: id 42 on REST, username "racer7", permalink "fast-one".
        QTest::newRow("REST id") << "http://h/api/v1/users/42" << true;
        QTest::newRow("REST other id") << "http://h/api/v1/users/43" << false;
        // Names in a velmor address are compared without regard to case: Racer7 matches the
        // username racer7.
        QTest::newRow("slug by username, other case") << "velmor://users/Racer7" << true;
        QTest::newRow("slug by permalink") << "velmor://users/fast-one" << true;
        // The last part of a velmor address may be a name or the id, so it is tried against the id
        // as well. On a REST address it is the id alone, as the next case shows.
        QTest::newRow("velmor id") << "velmor://users/42" << true;
        QTest::newRow("no owner") << "" << false;
    }
    void ownership_compares_like_with_like() {
        QFETCH(QString, owner_uri);
        QFETCH(bool, owns);
        const VelmorUser user = parts_user("42", "racer7", "http://h/api/v1/users/42", "fast-one");
        // An empty cell in the table stands for a record without an owner and is passed on as an
        // unset optional, not as an empty address.
        const auto uri = owner_uri.isEmpty() ? std::nullopt : std::optional<std::string>(owner_uri.toStdString());
        QCOMPARE(user_owns(user, uri), owns);
    }

    // A username that looks like a number is not the REST id of another user.
    void ownership_username_is_not_an_id() {
        // Id 7, username 42. The address ends in 42, so a test that also tried the username on
        // REST addresses would make this user the owner of user 42's records.
        const VelmorUser user = parts_user("7", "42", "http://h/api/v1/users/7");
        QVERIFY(!user_owns(user, std::string("http://h/api/v1/users/42")));
    }

    void live_rows_group_by_event() {
        RowOwner manager;
        // The two records of event A are deliberately apart, so comparing each record with its
        // neighbour would not be enough to group them.
        const std::vector<VelmorEventDevice> records{parts_live("A", "A1"), parts_live("B", "B1"), parts_live("A", "A2")};
        const QVariantList rows = LiveEventListView::build_rows(records, &manager);
        QStringList titles;
        QList<bool> last;
        for (const QVariant& r : rows) {
            const QVariantMap m = r.toMap();
            titles << (m.value("is_event").toBool() ? "header " : "") + m.value("title").toString();
            last << m.value("_last_eventdevice_in_list").toBool();
        }
        // Events come in the order in which they first appear and competitors keep their order
        // within the event. A2, third in the input, moves up behind A1, ahead of the header of B.
        QCOMPARE(titles, (QStringList{"header Event A", "A1", "A2", "header Event B", "B1"}));
        // The mark is on the last competitor of each event, here A2 and B1, and not just on the
        // last row of the list. Headers do not carry it.
        QCOMPARE(last, (QList<bool>{false, false, true, false, true}));
        QCOMPARE(rows[0].toMap().value("height").toDouble(), LiveEventListView::EVENT_VIEW_HEIGHT);
        QCOMPARE(rows[1].toMap().value("height").toDouble(), LiveEventListView::EVENTDEVICE_VIEW_HEIGHT);
        QCOMPARE(rows[1].toMap().value("avatar_url").toString(), QString(BLANK_AVATAR_IMAGE));
    }

    void live_list_without_streaming_devices_empties_at_once() {
        testing::FakeClock clock;
        LiveEventListView list;
        // The list spins from the moment it is built, before it has a connection, so an empty
        // notice cannot flash up ahead of the first answer.
        QVERIFY(list.spinning());
        // Declared before the track manager, so the folder is still there when the manager is
        // destroyed.
        testing::TempDir dir;
        TrackManager tracks(dir.path());
        VelmorConnection connection(nullptr, nullptr, {}, nullptr);
        list.setProperty("velmor_connection", QVariant::fromValue(&connection));
        list.setProperty("track_manager", QVariant::fromValue(&tracks));
        // The first refresh is still running: a pull does nothing.
        list.refresh_livestreams();
        QVERIFY(list.spinning());
        // With these arguments the refresh goes ahead although one is already running. The clock
        // is not moved before the checks, so with nothing to fetch it has to finish within the
        // call and not leave the spinner turning.
        list.refresh_livestreams(true, false);
        QVERIFY(!list.spinning());
        QVERIFY(list.show_empty_list_notice());
        QCOMPARE(list.notice_text(), QStringLiteral("No live events"));
    }

    void track_list_notice_by_account_data() {
        QTest::addColumn<QVariant>("is_user_account");
        QTest::addColumn<QString>("notice");
        // An invalid value means that nobody has yet said whose list this is. The notice is then
        // empty, since either of the other texts could be wrong.
        QTest::newRow("not said") << QVariant() << QString();
        QTest::newRow("own") << QVariant(true)
                             << "As you participate in race events, your list of tracks will appear here";
        QTest::newRow("another racer") << QVariant(false) << "This racer has not participated at any race tracks";
    }
    void track_list_notice_by_account() {
        QFETCH(QVariant, is_user_account);
        QFETCH(QString, notice);
        TracksListView list;
        list.set_is_user_account(is_user_account);
        QCOMPARE(list.empty_notice(), notice);
        // No user: a reload does nothing, so nothing shows before the first load.
        list.reload();
        QVERIFY(!list.notice_visible());
    }

    void join_form_chooses_one_device_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("chosen");   // -1: none
        QTest::addColumn<QString>("notice");
        // With a single device there is nothing to choose, so it is taken at once. With two, the
        // form must not guess, and it shows the same notice as with none.
        QTest::newRow("one device") << 1 << 0 << QString();
        QTest::newRow("two devices") << 2 << -1 << "No device selected";
        QTest::newRow("none") << 0 << -1 << "No device selected";
    }
    void join_form_chooses_one_device() {
        QFETCH(int, devices);
        QFETCH(int, chosen);
        QFETCH(QString, notice);
        std::vector<VelmorDevice> list;
        for (int i = 0; i < devices; ++i) {
            VelmorDevice d;
            d.uri = "velmor://devices/" + std::to_string(i);
            d.name = "Logger " + std::to_string(i);
            list.push_back(d);
        }
        EventdeviceEditor form;
        form.set_user_devices_list(list);
        QCOMPARE(form.selected_index(), chosen);
        QCOMPARE(form.selection_notice(), notice);
        if (devices == 2) {
            // The choice must show in two places: in the index, and in the "selected" entry of the
            // row data that the form hands out.
            form.select_device(1);
            QCOMPARE(form.selected_index(), 1);
            QVERIFY(form.device_rows().at(1).toMap().value("selected").toBool());
            // Never deselects.
            form.select_device(-1);
            QCOMPARE(form.selected_index(), 1);
        }
    }

    void join_form_competitor_number_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "12" << false << "12";
        QTest::newRow("letters and digits") << "12A" << false << "12A";
        // On an error the kept number is empty: the form does not hold on to the rejected text,
        // nor to the part of it before the blank.
        QTest::newRow("blank inside") << "12 A" << true << "";
        // An empty field is no error, so a competitor can join without a number.
        QTest::newRow("empty") << "" << false << "";
    }
    void join_form_competitor_number() {
        QFETCH(QString, text);
        QFETCH(bool, error);
        QFETCH(QString, kept);
        EventdeviceEditor form;
        form.comp_number_edited(text);
        QCOMPARE(form.comp_number_error(), error);
        // The helper line swaps with the error flag, so the two must change together on each edit.
        QCOMPARE(form.comp_number_helper(), error ? EventdeviceEditor::HELPER_ERROR : EventdeviceEditor::HELPER);
        QCOMPARE(form.eventdevice_comp_number(), kept);
    }

    void device_picture_pick_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");   // "png" (2000 x 1000), "junk", "big"
        QTest::addColumn<bool>("taken");
        QTest::newRow("png") << "car.png" << "png" << true;
        // The extension is everything after the first dot, here "final.jpg", which is not an
        // accepted one. The bytes in this row and the two after it are a valid picture, so the
        // name alone causes the refusal.
        QTest::newRow("first dot decides") << "photo.final.jpg" << "png" << false;
        QTest::newRow("upper-case extension") << "PHOTO.JPG" << "png" << false;
        QTest::newRow("no dot") << "photo" << "png" << false;
        // The name is acceptable here, so it is the size that decides. The file made below has 26
        // x 1048576 = 27262976 bytes, above 25 MB whether a megabyte is counted in powers of two
        // or of ten.
        QTest::newRow("over 25 MB") << "huge.png" << "big" << false;
        QTest::newRow("not a picture") << "broken.png" << "junk" << false;
    }
    void device_picture_pick() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, taken);
        testing::TempDir dir;
        QByteArray bytes;
        if (kind == "png") {
            // Twice as wide as high and larger than what is sent, so that both the scaling and the
            // kept proportions can be checked at the end.
            QImage image(2000, 1000, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "PNG"));
        } else if (kind == "big") {
            bytes = QByteArray(26 * 1048576, '\0');
        } else {
            bytes = "not an image at all";
        }
        const QString path = dir.write(name, bytes);
        UserDeviceEditor form;
        QCOMPARE(form.pick_image(path), taken);
        // The name shown and the picture sent stay a pair.
        QCOMPARE(form.avatar_name().isEmpty(), !taken);
        QCOMPARE(form.avatar_image_encoded().has_value(), taken);
        if (taken) {
            // What is sent is Base64 text of a JPEG, although the file picked was a PNG. The 2000
            // x 1000 picture comes down by a factor of four to 500 x 250.
            const QImage sent = QImage::fromData(QByteArray::fromBase64(form.avatar_image_encoded()->toLatin1()), "JPEG");
            QCOMPARE(sent.size(), QSize(500, 250));
        }
    }

    void placeholders_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("profile");
        // Null and empty are separate rows because a QString tells them apart with isNull(); both
        // must lead to the placeholder.
        QTest::newRow("null") << QString() << BLANK_AVATAR_IMAGE << BLANK_PROFILE_IMAGE;
        QTest::newRow("empty") << "" << BLANK_AVATAR_IMAGE << BLANK_PROFILE_IMAGE;
        QTest::newRow("url") << "https://x/a.jpg" << "https://x/a.jpg" << "https://x/a.jpg";
    }
    void placeholders() {
        QFETCH(QString, address);
        QFETCH(QString, avatar);
        QFETCH(QString, profile);
        QCOMPARE(user_avatar_url(address), avatar);
        QCOMPARE(device_avatar_url(address), avatar);
        QCOMPARE(user_profile_image_url(address), profile);
    }

    // The form's dates in the short form of the locale in use, read back in the same locale (a
    // two-digit year lies in 1969-2068); its times on a 12-hour clock in every locale.
    void event_form_dates_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("written");  // date_text gives the text back
        QTest::newRow("C: two-digit year") << "C" << "12/14/26" << QDate(2026, 12, 14) << true;
        // Four digits are accepted when reading, but the form writes two, so 2031 would come back
        // as 31 and the text is not compared.
        QTest::newRow("C: four-digit year") << "C" << "01/02/2031" << QDate(2031, 1, 2) << false;
        // 99 falls into the window from 1969 to 2068 as 1999. Read as 2099 it would lie outside
        // it.
        QTest::newRow("C: late century") << "C" << "07/04/99" << QDate(1999, 7, 4) << true;
        // Reading takes 3/4/26, while writing in this locale pads with zeros, as the first row
        // shows, so the text would come back as 03/04/26.
        QTest::newRow("C: no leading zeros") << "C" << "3/4/26" << QDate(2026, 3, 4) << false;
        // A text that does not fit the locale gives an invalid date. It must not be read by some
        // other locale's pattern.
        QTest::newRow("C: another locale's date") << "C" << "14.12.26" << QDate() << false;
        QTest::newRow("en_US") << "en_US" << "3/4/26" << QDate(2026, 3, 4) << true;
        QTest::newRow("de_DE") << "de_DE" << "14.12.26" << QDate(2026, 12, 14) << true;
        QTest::newRow("de_DE: late century") << "de_DE" << "04.07.99" << QDate(1999, 7, 4) << true;
        // The same day as in the en_US row, with day and month changing places. Reading it month
        // first would give April 3.
        QTest::newRow("en_GB: day first") << "en_GB" << "04/03/2026" << QDate(2026, 3, 4) << true;
        QTest::newRow("ja_JP: year first") << "ja_JP" << "2026/03/04" << QDate(2026, 3, 4) << true;
        QTest::newRow("de_DE: a C date") << "de_DE" << "12/14/26" << QDate() << false;
    }
    void event_form_dates() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(bool, written);
        // A QLocale built without arguments is the current default, so this line has to come
        // before setDefault().
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // A failing QCOMPARE returns from the function at once. The guard restores the locale on
        // that way out too, so one failed row does not disturb the cases after it.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QCOMPARE(EventEditor::parse_date(text), date);
        if (written) QCOMPARE(EventEditor::date_text(date), text);
        // A new form's dates are written so, and read back.
        EventEditor form;
        QCOMPARE(EventEditor::parse_date(form.property("start_date").toString()), QDate::currentDate());
    }

    void event_form_times_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("written");
        QTest::newRow("C: afternoon") << "C" << "03:45 PM" << QTime(15, 45) << true;
        // Twelve in the morning is hour zero: 12:05 AM is 00:05, five minutes past midnight.
        QTest::newRow("C: midnight") << "C" << "12:05 AM" << QTime(0, 5) << true;
        // Reading is lenient about case and a missing zero, but writing gives "03:45 PM", so this
        // row does not compare the text.
        QTest::newRow("C: lower case, one-digit hour") << "C" << "3:45 pm" << QTime(15, 45) << false;
        QTest::newRow("C: no hour 25") << "C" << "25:00 PM" << QTime() << false;
        // Unlike the dates, the times do not follow the locale, so this row must give the same
        // text and the same time as the first.
        QTest::newRow("ja_JP: a 12-hour clock still") << "ja_JP" << "03:45 PM" << QTime(15, 45) << true;
    }
    void event_form_times() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QFETCH(bool, written);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QCOMPARE(EventEditor::parse_time(text), time);
        if (written) QCOMPARE(EventEditor::time_text(time), text);
    }

    void event_form_defaults_and_record() {
        EventEditor form;
        const QDate today = QDate::currentDate();
        QCOMPARE(form.property("start_date").toString(), EventEditor::date_text(today));
        // A new event runs from today to tomorrow by default, so the end lies after the start
        // whatever the times are.
        QCOMPARE(form.property("end_date").toString(), EventEditor::date_text(today.addDays(1)));
        QVERIFY(!form.is_private());
        VelmorEvent club;
        club.title = "Club day";
        club.start_time = "2026-12-14T15:45:00Z";
        club.end_time = "2026-12-14T18:00:00Z";
        club.private_ = false;
        // The record goes into the form and its start and end are read back below. They must
        // return as the same UTC texts, or saving an unchanged event would shift it.
        form.set_event(EventRow(club));
        QCOMPARE(form.title(), QStringLiteral("Club day"));
        QCOMPARE(form.start_datetime(), QStringLiteral("2026-12-14T15:45:00Z"));
        QCOMPARE(form.end_datetime(), QStringLiteral("2026-12-14T18:00:00Z"));
        // Setting no event must clear what the last one left behind, or a new event would begin
        // with the old title.
        form.set_event({});
        QCOMPARE(form.title(), QString());
    }

    void event_form_private_needs_the_feature() {
        QStringList shown;
        // Puts a recorder in place of the dialog, so the message can be compared and no window has
        // to be closed by hand.
        EventEditor::set_upgrade_dialog_for_tests([&](const QString& m) { shown << m; });
        VelmorAccount basic;
        VelmorConnection connection(nullptr, nullptr, basic, nullptr);
        EventEditor form;
        form.setProperty("velmor_connection", QVariant::fromValue(&connection));
        QVERIFY(!form.request_private(true));
        // A refused request must leave the form public as well as return false, since the form's
        // state is read separately from the answer.
        QVERIFY(!form.is_private());
        QCOMPARE(shown, QStringList{EventEditor::UPGRADE_MESSAGE});
        VelmorAccount pro;
        pro.features = "{\"private_data\": true}";
        // The features arrive as JSON text and have to be parsed before the account is given to
        // the connection; setting the text alone is not enough for the request below.
        pro.parse_features();
        VelmorConnection pro_connection(nullptr, nullptr, pro, nullptr);
        // The same form gets another connection, so the feature has to be looked up when the
        // request is made and not remembered from the refusal.
        form.setProperty("velmor_connection", QVariant::fromValue(&pro_connection));
        QVERIFY(form.request_private(true));
        QVERIFY(form.is_private());
        // The recorder refers to the local list shown, so it must be removed before this function
        // ends.
        EventEditor::set_upgrade_dialog_for_tests({});
    }

    // A device row (DeviceViewItem) shows a competitor (an EventDeviceRow) or a device of the
    // user's (a DeviceRow): the name and competitor number the rendered look shows, what a
    // click on the row asks, and what its revealed edit and delete buttons ask of the owner,
    // each with the record's address.
    void device_row_shown_and_asked_data() {
        QTest::addColumn<bool>("competitor");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number_json");  // the competitor's number as the service gives it
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("number");       // "" when no number shows
        QTest::addColumn<QStringList>("asked");    // the click, then edit, then delete
        const QString ed = "velmor://eventdevices/ed7";
        const QStringList of_competitor{"select " + ed, "edit_eventdevice " + ed, "delete_eventdevice " + ed};
        QTest::newRow("competitor, number") << true << "Caterham" << "17" << "Caterham" << "#17" << of_competitor;
        QTest::newRow("competitor, number as text") << true << "Caterham" << "\"G7\"" << "Caterham" << "#G7" << of_competitor;
        QTest::newRow("competitor, no number") << true << "Caterham" << "null" << "Caterham" << "" << of_competitor;
        // A JSON object is neither a number nor a text, so the row shows no badge, just as it does
        // for null.
        QTest::newRow("competitor, number of another kind") << true << "Caterham" << "{\"n\": 1}" << "Caterham" << ""
                                                            << of_competitor;
        QTest::newRow("competitor, nameless") << true << "" << "5" << "" << "#5" << of_competitor;
        const QString dev = "velmor://devices/d3";
        // Two entries instead of three: clicking the row of one's own device asks nothing, so its
        // list starts with the edit request.
        QTest::newRow("device of the user's") << false << "Garage logger" << "null" << "Garage logger" << ""
                                              << QStringList{"edit_device " + dev, "delete_device " + dev};
    }
    void device_row_shown_and_asked() {
        QFETCH(bool, competitor);
        QFETCH(QString, name);
        QFETCH(QString, number_json);
        QFETCH(QString, shown);
        QFETCH(QString, number);
        QFETCH(QStringList, asked);
        ServiceRowBase::set_mobile_for_tests(false);
        // Set up right after the override, so that a check that fails below still takes it away
        // again.
        const auto restore = qScopeGuard([] { ServiceRowBase::set_mobile_for_tests(std::nullopt); });
        velmor::testing::LookWindow window({400, 50});
        RowOwner owner;
        PartsOwnerLog log(owner);
        auto* row = qobject_cast<EditableViewItemBase*>(window.add("Velmor.Screens", "DeviceViewItem"));
        QVERIFY(row);
        row->setWidth(400);
        row->set_parent_manager(&owner);
        row->set_editable(true);
        // As the lists set them: a competitor's row opens it, the user's device rows do not.
        row->setProperty("interactive", competitor);
        if (competitor) {
            // The temporary bytes live until the end of this statement, so the pointer into them
            // is good for the call.
            const EventDeviceRow value(parts_competitor(name, number_json.toUtf8().constData()));
            // The record holds the number without the sign, "17" for the expected "#17"; the look
            // adds the "#". For an empty cell mid(1) is empty too, so rows without a number go
            // through the same check.
            QCOMPARE(value.comp_number(), number.mid(1));
            // setProperty() returns false for a property the class does not declare, so a renamed
            // one fails here and not later as an empty row.
            QVERIFY(row->setProperty("eventdevice", QVariant::fromValue(value)));
        } else {
            VelmorDevice device;
            device.uri = "velmor://devices/d3";
            device.name = name.toStdString();
            QVERIFY(row->setProperty("device", QVariant::fromValue(DeviceRow::of(device))));
        }
        QVERIFY(window.exposed());
        QQuickItem* text = velmor::testing::find_named(row, "name");
        QQuickItem* badge = velmor::testing::find_named(row, "comp_number");
        QVERIFY(text && badge);
        QCOMPARE(text->property("text").toString(), shown);
        QCOMPARE(badge->isVisible(), !number.isEmpty());
        // The text is the badge's first child. If there were none, value(0) would give a null
        // pointer, so the badge's structure is part of what this line relies on.
        if (!number.isEmpty()) QCOMPARE(badge->childItems().value(0)->property("text").toString(), number);

        QStringList seen;
        parts_click(window.get(), text);
        // Taken without waiting, because a device's row must give nothing here and there would be
        // no signal to wait for. An empty list then adds no entry to seen.
        seen << log.take();
        for (const char* button : {"edit_button", "delete_button"}) {
            row->show_manage_buttons();
            QQuickItem* layer = velmor::testing::find_named(row, "primary_display_layer");
            // The layer slides aside to uncover the buttons. Clicking before it has reached its
            // final place could hit the layer instead of the button under it.
            QTRY_COMPARE(layer->x(), -row->property("buttons_width").toReal());
            parts_click(window.get(), velmor::testing::find_named(row, button));
            QTRY_VERIFY(!log.lines.isEmpty());
            seen << log.take();
            // Closes the row so that the delete button is revealed afresh in the second pass, from
            // the same starting state as the edit button.
            row->close_manage_buttons(false);
        }
        QCOMPARE(seen, asked);
    }

    // A live list row: an event's header opens the event, its owner's picture the owner; a
    // streaming competitor's row opens the competitor. Each address is the competitor record's.
    void live_row_opens_what_it_shows_data() {
        QTest::addColumn<bool>("is_event");
        QTest::addColumn<QString>("target");  // "title" or "avatar"
        QTest::addColumn<QString>("asked");
        QTest::newRow("header") << true << "title" << "event velmor://events/e1";
        QTest::newRow("header's picture") << true << "avatar" << "user velmor://users/u2";
        QTest::newRow("competitor") << false << "title" << "select velmor://eventdevices/ed7";
        // On a competitor's row the picture is no separate target: it opens the competitor, while
        // on a header it leads to the user.
        QTest::newRow("competitor's picture") << false << "avatar" << "select velmor://eventdevices/ed7";
    }
    void live_row_opens_what_it_shows() {
        QFETCH(bool, is_event);
        QFETCH(QString, target);
        QFETCH(QString, asked);
        const VelmorEventDevice record = parts_competitor("Caterham", "17");
        // One record gives two rows, the event's header at 0 and the competitor at 1, and both
        // carry the same record. The owner can be null here because the case sets its own further
        // down.
        const QVariantList rows = LiveEventListView::build_rows({record}, nullptr);
        QCOMPARE(rows.size(), 2);
        const QVariantMap made = rows.at(is_event ? 0 : 1).toMap();
        QCOMPARE(made.value("eventdevice").value<EventDeviceRow>().uri(), QStringLiteral("velmor://eventdevices/ed7"));

        ServiceRowBase::set_mobile_for_tests(false);
        const auto restore = qScopeGuard([] { ServiceRowBase::set_mobile_for_tests(std::nullopt); });
        velmor::testing::LookWindow window({400, 85});
        RowOwner owner;
        PartsOwnerLog log(owner);
        QQuickItem* row = window.add("Velmor.Screens", "LiveEventViewItem");
        QVERIFY(row);
        row->setWidth(400);
        // Sets each entry of the row's data on the item by its name, as a view would, so an entry
        // without a matching property fails with its name. The owner and the height are left out
        // of the loop and set separately below.
        for (auto it = made.begin(); it != made.end(); ++it)
            if (it.key() != "parent_manager" && it.key() != "height") QVERIFY2(row->setProperty(it.key().toUtf8(), it.value()), qPrintable(it.key()));
        row->setProperty("parent_manager", QVariant::fromValue(&owner));
        row->setHeight(made.value("height").toReal());
        QVERIFY(window.exposed());
        QQuickItem* title = velmor::testing::find_named(row, "title");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), is_event ? QStringLiteral("Harrowmere Day") : QStringLiteral("Caterham"));
        QQuickItem* clicked = title;
        if (target == "avatar") {
            // The picture is found by its type. Qt adds a suffix to the class name of a type
            // written in QML, so the name is searched for a part and not compared as a whole.
            const auto images = row->findChildren<QQuickItem*>();
            clicked = nullptr;
            for (QQuickItem* item : images)
                if (QString::fromLatin1(item->metaObject()->className()).contains("PulseButtonAsyncImage")) clicked = item;
            QVERIFY(clicked);
        }
        parts_click(window.get(), clicked);
        // A picture's release comes after its pulse.
        QTRY_VERIFY(!log.lines.isEmpty());
        QCOMPARE(log.take(), QStringList{asked});
    }

    // A followed user's row: the record read through its typed row by the rendered look, and a
    // click on it handing the user's address to the row's owner.
    void user_row_shown_and_opened_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << "Kit Farrow" << "kfarrow" << "https://x.test/a.png" << "Kit Farrow";
        // The shown name falls back to the username; with neither, it is empty and the row must
        // still open the user, since the address does not depend on the name.
        QTest::newRow("no name: the username") << "" << "kfarrow" << "" << "kfarrow";
        QTest::newRow("neither") << "" << "" << "" << "";
    }
    void user_row_shown_and_opened() {
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QString, avatar);
        QFETCH(QString, shown);
        VelmorUser user = parts_user("2", username.toUtf8().constData(), "velmor://users/kfarrow");
        if (!name.isEmpty()) user.name = name.toStdString();
        // parts_user() has stored an empty username by now. Resetting it turns that into a missing
        // one, which is what this row is about.
        if (username.isEmpty()) user.username.reset();
        if (!avatar.isEmpty()) user.avatar_url = avatar.toStdString();
        const UserRow typed = UserRow::of(user);
        QCOMPARE(typed.name, shown);
        QCOMPARE(typed.uri, QStringLiteral("velmor://users/kfarrow"));
        // Compared through the function that picks the placeholder, so the rows without a picture
        // expect the blank one and not an empty address.
        QCOMPARE(typed.avatar_url, user_avatar_url(avatar));

        velmor::testing::LookWindow window({400, 60});
        RowOwner owner;
        QSignalSpy opened(&owner, &RowOwner::user_selected);
        QQuickItem* row = window.add("Velmor.Screens", "UserViewItem");
        QVERIFY(row);
        row->setWidth(400);
        row->setProperty("parent_manager", QVariant::fromValue(&owner));
        QVERIFY(row->setProperty("user", QVariant::fromValue(typed)));
        QVERIFY(window.exposed());
        auto* text = row->findChild<QQuickItem*>("name");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), shown);
        velmor::testing::render_frame(window.get());
        // The middle of the 400 x 60 window, and so a point on the row, clear of its edges.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(200, 30));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.front().front().toString(), QStringLiteral("velmor://users/kfarrow"));
    }
};

// Two classes in this source use Q_OBJECT, so the moc output has to be included here, after both
// have been declared.
VELMOR_TEST_MAIN(TestServiceListParts)
#include "tst_service_list_parts.moc"
