// The event screen against the devservice on both forms: the header and competitors of an
// event, joining it with a device (refused without a device or with a bad number, a failure
// keeping the dialog open), changing a number, withdrawing, and the upload dialog, which needs
// both the event and the device.
#include "screens/events/event_screen.h"
#include "screens/screen_services_kit.h"
#include "screens/lists/editable_view_item_base.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/log_uploader.h"
#include "racecalc/track/track_map.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/uri.h"
#include "support/log_capture.h"
#include "support/dialog_kit.h"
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

// Each test puts a screen into a fresh window, drives it through its public methods as the look
// would, then reads back its lists, dialogs, toasts and signals. Tests that need data go through
// track_day_screen, which finds the event's address with a separate request and returns only once
// competitors and devices have arrived. Replies come through the event loop, so results are
// awaited with a condition or a signal spy before they are compared. The competitor tests change
// what the service holds and count rows from the two that loading demands. The title, upload
// target and upload status tests work without loading an event.
constexpr int kEventScreenWaitMs = 15000;

// Searches the rows currently in the list and returns the first record with exactly this name, or
// a default record whose is_null() the callers test. It doesn't wait, so a caller expecting a
// change must wait for the reload first or repeat the lookup.
EventDeviceRow event_screen_competitor(const EventScreen& screen, const QString& name) {
    for (const QVariant& r : screen.eventdevice_list()->rows()) {
        // Each row is a map; the competitor record sits under the "eventdevice" key.
        const auto record = r.toMap().value("eventdevice").value<EventDeviceRow>();
        if (record.name() == name) return record;
    }
    return {};
}

// A competitor record as the service lists it, with what the edit title reads.
EventDeviceRow event_screen_entry(const char* device_id, const char* name) {
    VelmorEventDevice record;
    // The id is stored as JSON text, so "7" here is a string, while edit_title_names_the_device
    // gives the user's device the integer 7.
    record.device_id = Json(device_id);
    record.name = name;
    return EventDeviceRow(std::move(record));
}

// Gives the position in user_devices(), which is the index select_device() takes. It returns -1
// for an unknown name, so check the result before using it as an index.
int event_screen_device_index(const EventScreen& screen, const std::string& name) {
    for (std::size_t i = 0; i < screen.user_devices().size(); ++i) {
        if (screen.user_devices()[i].name == name) return int(i);
    }
    return -1;
}

// The competitor rows in the look, by the visual tree (the list's items are not its children).
void event_screen_rows(QQuickItem* item, QList<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        // isVisible() is false when an ancestor is hidden too, so rows in a hidden part of the
        // tree are left out. The order of the result is tree order, which need not be the order on
        // screen.
        if (qobject_cast<EditableViewItemBase*>(child) && child->isVisible()) out << child;
        // The walk goes on below a match as well, and below hidden items.
        event_screen_rows(child, out);
    }
}

// Scene coordinates make items with different parents comparable, such as a row inside the
// scrolled list and the button outside it.
QRectF event_screen_scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

}  // namespace

class TestEventScreen : public QObject, public velmor::testing::ScreenServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::LookWindow> window_;

    // The address of the event of that title, as the form gives it.
    QString event_address(const std::string& title) const {
        std::optional<std::string> uri;
        EventsListOptions options;
        // The two forms address the collection differently: GraphQL takes a collection URI, REST
        // the full URL on the running service.
        options.endpoint = graphql_ ? make_collection_uri("events") : url("/api/v1/events");
        bool done = false;
        // Only a success callback is given, so after a failed request done stays false and the
        // wait below runs its full 15 seconds. If several events on the page share the title, the
        // last one wins.
        make_events_get(token_, options, {.success_callback = [&](const VelmorPagedResponse<VelmorEvent>& page) {
                                              for (const auto& e : page.payload)
                                                  if (e.title == title) uri = e.uri;
                                              done = true;
                                          }});
        (void)QTest::qWaitFor([&] { return done; }, kEventScreenWaitMs);
        // An empty string stands for both a timeout and an unknown title; track_day_screen turns
        // it into a null screen.
        return QString::fromStdString(uri.value_or(""));
    }
    // Returns the text only while the toast is shown, so a comparison with a message also proves
    // that it is on display.
    QString toast() const {
        uix::Toast* t = uix::window_toast(window_->get());
        return t && t->shown() ? t->text() : QString();
    }
    // The screen with its look showing the club track day, loaded with its competitors and
    // the user's devices.
    EventScreen* track_day_screen() {
        auto* screen = window_->add<EventScreen>("Velmor.Screens", "EventScreen");
        if (!screen) return nullptr;
        screen->setSize(window_->content()->size());
        // The catalogue and the connection are handed over before the URI, so they are in place
        // when the screen starts loading the event.
        screen->set_track_manager(&services_->tracks);
        screen->set_velmor_connection(&services_->connection);
        const QString uri = event_address("Harrowmere Club Track Day");
        if (uri.isEmpty()) return nullptr;
        screen->set_event_uri(uri);
        // The list, the user's devices and the first page of competitors are filled separately, so
        // all three are awaited. Tests rely on this: two devices make index 0 valid, and two
        // competitors are the base for the later counts of 3 and 1.
        const bool loaded = QTest::qWaitFor(
            [&] {
                return screen->eventdevice_list()->loading_finished() && screen->eventdevice_list()->rows().size() == 2 &&
                       screen->user_devices().size() == 2 && screen->competitors_first_page().size() == 2;
            },
            kEventScreenWaitMs);
        return loaded ? screen : nullptr;
    }
    // Waits until the list has finished loading with exactly this many rows. It proves a reload
    // only when the expected count differs from the one before, as in 2 to 3 after joining or 2 to
    // 1 after withdrawing.
    bool competitors_reloaded(EventScreen* screen, int rows) {
        return QTest::qWaitFor(
            [&] {
                return screen->eventdevice_list()->loading_finished() && screen->eventdevice_list()->rows().size() == rows;
            },
            kEventScreenWaitMs);
    }

private slots:
    void initTestCase() { start_service(); }
    void cleanupTestCase() { stop_screen_service(); }
    // Rows added in initTestCase_data are global data in Qt Test: each test function runs once per
    // global row, combined with the rows of its own _data function.
    void initTestCase_data() { backend_rows(); }
    // Qt Test calls init() before and cleanup() after every data row, so no screen or open dialog
    // carries over from one row to the next.
    void init() {
        prepare_screen_services();
        window_ = velmor::testing::LookWindow::material({1000, 800});
        QVERIFY(window_->get());
        QVERIFY(window_->exposed());
    }
    void cleanup() { window_.reset(); }

    // The header from the record and its owner; without the venue in the catalogue the
    // outline is empty and inert.
    void header_and_competitors() {
        EventScreen* screen = track_day_screen();
        QVERIFY(screen);
        QCOMPARE(screen->event_name(), QStringLiteral("Harrowmere Club Track Day"));
        QCOMPARE(screen->title(), QStringLiteral("Harrowmere Club Track Day"));
        QVERIFY(!screen->event_date().isEmpty());
        QVERIFY(!screen->event_user_uri().isEmpty());
        // The image address is not among the things track_day_screen waits for, so it gets its own
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->event_image_url().isEmpty(), kEventScreenWaitMs);
        QCOMPARE(screen->eventdevice_list()->parent_manager(), screen->row_owner());
        QVERIFY(!screen->has_track());
        QCOMPARE(screen->venue_name(), QString());
        // Without a track, releasing on the outline must emit nothing; the same spy later has to
        // count exactly one signal.
        QSignalSpy venues(screen, &ScreenBehavior::on_venue_selected);
        screen->track_released();
        QCOMPARE(venues.size(), 0);
        // With the venue in the catalogue: its name and outline; a tap on the outline opens it.
        TrackMap venue;
        // The id is taken from the loaded event, so the catalogue entry is the one the screen
        // looks up for this event.
        venue.track_id = id_text(screen->event_row().get()->venue_id);
        venue.URI = "https://tracks.example/venues/" + *venue.track_id;
        venue.name = "Harrowmere GP";
        // The last point repeats the first, which closes the outline.
        venue.map_points = {{52.0, -1.0}, {52.001, -1.0}, {52.001, -1.001}, {52.0, -1.0}};
        services_->tracks.add_track(venue);
        // Adding the venue comes after the event was loaded, so the event is set once more to make
        // the screen look the venue up again.
        screen->set_event(*screen->event());
        QVERIFY(competitors_reloaded(screen, 2));
        QVERIFY(screen->has_track());
        QCOMPARE(screen->venue_name(), QStringLiteral("Harrowmere GP"));
        screen->track_released();
        QCOMPARE(venues.size(), 1);
        QCOMPARE(venues.at(0).at(0).toString(), QString::fromStdString(*venue.URI));
        // A competitor row's choice goes on to the root frame.
        QSignalSpy chosen(screen, &ScreenBehavior::on_eventdevice_selected);
        const EventDeviceRow falcon = event_screen_competitor(*screen, "Blue Falcon GT4");
        QVERIFY(!falcon.is_null());
        screen->row_owner()->select_eventdevice(falcon);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<EventDeviceRow>(), falcon);
    }

    void join_with_a_device() {
        EventScreen* screen = track_day_screen();
        QVERIFY(screen);
        screen->open_add_device_dialog();
        QVERIFY(screen->join_dialog() && screen->join_dialog()->is_open());
        EventdeviceEditor* form = screen->join_editor();
        QVERIFY(!form->selected_user_device());
        QSignalSpy added(screen, &EventScreen::on_eventdevice_added);

        // No device has been chosen yet, so this call must stop at the first check.
        screen->add_device();
        QCOMPARE(toast(), QStringLiteral("You need to choose a device"));
        const int garage = event_screen_device_index(*screen, "Garage logger");
        QVERIFY(garage >= 0);
        form->select_device(garage);
        // The space makes "A 1" invalid. With a device now chosen, the number check is the one
        // that answers.
        form->comp_number_edited("A 1");
        screen->add_device();
        QCOMPARE(toast(), QStringLiteral("Only alphanumerics without spaces are accepted for the competitor number"));
        // Neither refused attempt may have announced a competitor.
        QCOMPARE(added.size(), 0);

        form->comp_number_edited("G7");
        screen->add_device();
        // QSignalSpy::wait() only counts signals emitted after it starts, so this relies on
        // add_device() returning before the service's answer is handled.
        QVERIFY(added.wait(kEventScreenWaitMs));
        // The signal carries the event id first and the device id second, both as text.
        QCOMPARE(added.at(0).at(0).toString(), QString::fromStdString(id_text(screen->event()->event_id)));
        QCOMPARE(added.at(0).at(1).toString(), QString::fromStdString(id_text(screen->user_devices()[std::size_t(garage)].device_id)));
        QVERIFY(competitors_reloaded(screen, 3));
        QCOMPARE(event_screen_competitor(*screen, "Garage logger").comp_number(), QStringLiteral("G7"));
        // The closing is awaited on its own, because the list can be reloaded while the dialog is
        // still on its way out.
        QTRY_VERIFY(!screen->join_dialog()->is_open());
    }

    // The competitors in the look at a desktop and a phone size, with three of them: scrolled
    // to its end, the list shows its last row above the Join Event button over it; each row
    // shows its competitor number; a row slid open on its buttons keeps its name where it was,
    // inside the row.
    void competitor_rows_in_the_look_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1000, 600);
        QTest::newRow("phone") << QSize(400, 700);
    }
    void competitor_rows_in_the_look() {
        QFETCH(QSize, size);
        // The window is resized before the screen is made, since track_day_screen takes its size
        // from the window's content; the later setSize() sets the exact size of this row.
        window_->get()->resize(size);
        EventScreen* screen = track_day_screen();
        QVERIFY(screen);
        screen->setSize(size);
        screen->open_add_device_dialog();
        screen->join_editor()->select_device(event_screen_device_index(*screen, "Garage logger"));
        screen->join_editor()->comp_number_edited("G7");
        screen->add_device();
        QVERIFY(competitors_reloaded(screen, 3));
        QTRY_VERIFY(!screen->join_dialog()->is_open());

        auto* list = qobject_cast<QQuickItem*>(velmor::testing::find_named(screen->eventdevice_list(), "recycle_list"));
        QQuickItem* join = velmor::testing::find_named(screen, "join_button");
        QVERIFY(list && join);
        // Computes the contentY at which the end of the list, bottom margin included, meets the
        // bottom of the view. With originY 0, margins 0 and 80, content 500 and height 400, span
        // is 580 and the result 180. A list shorter than its view gives the start position,
        // because the difference is held at 0.
        const auto at_end = [list] {
            const qreal span = list->property("contentHeight").toReal() + list->property("topMargin").toReal() +
                               list->property("bottomMargin").toReal();
            return list->property("originY").toReal() - list->property("topMargin").toReal() + std::max(0.0, span - list->height());
        };
        // The content height stays 0 until the list has laid out its rows, and at_end() would then
        // give a wrong position.
        QTRY_VERIFY(list->property("contentHeight").toReal() > 0);
        list->setProperty("contentY", at_end());
        // A frame is rendered after the jump so that the rows are in their new places before their
        // geometry is read.
        velmor::testing::render_frame(window_->get());
        QList<QQuickItem*> rows;
        event_screen_rows(list, rows);
        QVERIFY(!rows.isEmpty());
        QQuickItem* last = rows.front();
        // The last row is the one reaching lowest in the scene, because the order in which the
        // tree is walked says nothing about position.
        for (QQuickItem* row : rows)
            if (event_screen_scene_rect(row).bottom() > event_screen_scene_rect(last).bottom()) last = row;
        const QRectF button = event_screen_scene_rect(join);
        QVERIFY2(event_screen_scene_rect(last).bottom() <= button.top(),
                 qPrintable(QStringLiteral("last row ends at %1, the button starts at %2")
                                .arg(event_screen_scene_rect(last).bottom())
                                .arg(button.top())));

        // The numbers: "#17", "#42" and the new "#G7".
        QStringList numbers;
        for (QQuickItem* row : rows) {
            QQuickItem* number = velmor::testing::find_named(row, "comp_number");
            if (number && number->isVisible()) numbers << number->childItems().value(0)->property("text").toString();
        }
        // Sorting removes the dependence on tree order; digits sort before letters, so "#G7" comes
        // last.
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"#17", "#42", "#G7"}));

        // An own competitor's row slid open on its buttons.
        EditableViewItemBase* own = nullptr;
        for (QQuickItem* row : rows) {
            // The cast can't fail here: event_screen_rows only collects items for which the same
            // cast succeeded.
            auto* r = qobject_cast<EditableViewItemBase*>(row);
            if (r->editable()) own = r;
        }
        QVERIFY(own);
        QQuickItem* name = velmor::testing::find_named(own, "name");
        QVERIFY(name);
        // Taken before the slide, as the reference for the position afterwards.
        const qreal name_x = name->mapToScene({0, 0}).x();
        own->show_manage_buttons();
        QTRY_VERIFY(own->is_open());
        // The state is_open() is awaited first and then the movement itself; 500 ms leaves 100 ms
        // to spare over the slide.
        QTest::qWait(500);  // the slide's 0.4 s
        velmor::testing::render_frame(window_->get());
        // Both positions are rounded, so a fraction of a pixel doesn't count as movement.
        QCOMPARE(qRound(name->mapToScene({0, 0}).x()), qRound(name_x));
        QVERIFY(own->clip());
        QVERIFY(name->width() > 20);
        // The name must end where the buttons begin, that is at the row's right edge less the
        // buttons' width, with one pixel of tolerance.
        QVERIFY(event_screen_scene_rect(name).right() <= event_screen_scene_rect(own).right() - own->property("buttons_width").toReal() + 1);
    }

    void a_failed_join_keeps_the_dialog_open() {
        EventScreen* screen = track_day_screen();
        QVERIFY(screen);
        screen->open_add_device_dialog();
        screen->join_editor()->select_device(0);
        // The error is set only now, since loading the screen uses the same service paths and
        // would fail with it. GraphQL has a single path, REST a common prefix.
        service().force_error(graphql_ ? QStringLiteral("/graphql") : QStringLiteral("/api/v1"), 422,
                              Json{{"error", "entry closed"}});
        screen->add_device();
        // The "Error: " prefix tells the service's refusal from the screen's own messages about
        // the device and the number, which begin differently.
        QTRY_VERIFY_WITH_TIMEOUT(toast().startsWith("Error: "), kEventScreenWaitMs);
        QVERIFY(screen->join_dialog()->is_open());
    }

    void change_a_number_and_withdraw() {
        EventScreen* screen = track_day_screen();
        QVERIFY(screen);
        // This record is read once and keeps the state before the change; the withdrawal further
        // down needs only its URI.
        const EventDeviceRow own = event_screen_competitor(*screen, "Caterham #17");
        screen->open_edit_device_dialog(own);
        QVERIFY(screen->edit_dialog()->is_open());
        QCOMPARE(screen->edit_dialog()->title(), QStringLiteral("Edit device \"Caterham #17\" for this event"));
        QCOMPARE(screen->edit_editor()->eventdevice_comp_number(), QStringLiteral("17"));
        QVERIFY(!screen->edit_editor()->allow_device_selection());
        // "1 7" is refused by the screen's own check, with the same message as when joining, and
        // the dialog stays usable for the next attempt.
        screen->edit_editor()->comp_number_edited("1 7");
        screen->save_device();
        QCOMPARE(toast(), QStringLiteral("Only alphanumerics without spaces are accepted for the competitor number"));
        screen->edit_editor()->comp_number_edited("71");
        screen->save_device();
        if (graphql_) {
            // The GraphQL service keeps the number: the refusal shows and the dialog stays.
            QTRY_VERIFY_WITH_TIMEOUT(toast().startsWith("Error: "), kEventScreenWaitMs);
            QVERIFY(screen->edit_dialog()->is_open());
            // Closed by hand, so that both forms go on to the withdrawal without the edit dialog
            // open.
            screen->edit_dialog()->dismiss();
        } else {
            // The lookup is repeated on each try, so it sees the rows of the reloaded list and not
            // a record read earlier.
            QTRY_VERIFY_WITH_TIMEOUT(event_screen_competitor(*screen, "Caterham #17").comp_number() == "71",
                                     kEventScreenWaitMs);
            QTRY_VERIFY(!screen->edit_dialog()->is_open());
        }

        screen->open_delete_device_dialog(own);
        QVERIFY(screen->withdraw_dialog());
        QCOMPARE(screen->withdraw_dialog()->title(), QStringLiteral("Are you sure you want to delete??"));
        // The withdrawal is called directly, not through the dialog's buttons; the checks above
        // cover only the question.
        screen->withdraw_device(own.uri());
        QVERIFY(competitors_reloaded(screen, 1));
        QVERIFY(event_screen_competitor(*screen, "Caterham #17").is_null());
    }

    void edit_title_names_the_device_data() {
        QTest::addColumn<EventDeviceRow>("record");
        QTest::addColumn<QString>("title");
        // The user owns device 7, so that device's name wins over the entry's. The match must hold
        // between the text "7" in the record and the number 7 in the device.
        QTest::newRow("own device's name") << event_screen_entry("7", "Entry name")
                                           << "Edit device \"My logger\" for this event";
        // Device 8 is not among the user's devices, so the title falls back to the name in the
        // entry.
        QTest::newRow("no longer owned") << event_screen_entry("8", "Entry name")
                                         << "Edit device \"Entry name\" for this event";
        // With neither an owned device nor a name, the id itself is the last resort.
        QTest::newRow("nameless") << event_screen_entry("8", "") << "Edit device \"8\" for this event";
    }
    void edit_title_names_the_device() {
        QFETCH(EventDeviceRow, record);
        QFETCH(QString, title);
        VelmorDevice mine;
        mine.device_id = 7;
        mine.name = "My logger";
        // edit_title() is static and gets the user's devices as an argument, so no loaded event is
        // needed.
        QCOMPARE(EventScreen::edit_title(record, {mine}), title);
    }

    // A log goes to one event device: both ids or nothing.
    void upload_target_needs_both_ids_data() {
        QTest::addColumn<QString>("event_id");
        QTest::addColumn<QString>("device_id");
        QTest::addColumn<bool>("opens");
        QTest::newRow("both") << "1" << "2" << true;
        QTest::newRow("no device") << "1" << QString() << false;
        QTest::newRow("no event") << "" << "2" << false;
        // Spaces alone count as a missing id, just like an empty or null string.
        QTest::newRow("blank device") << "1" << "  " << false;
        QTest::newRow("neither") << QString() << QString() << false;
    }
    void upload_target_needs_both_ids() {
        QFETCH(QString, event_id);
        QFETCH(QString, device_id);
        QFETCH(bool, opens);
        // The capture has to exist before the call below, or the refusal's log line would be
        // missed.
        velmor::testing::LogCapture log;
        auto* screen = window_->add<EventScreen>("Velmor.Screens", "EventScreen");
        QVERIFY(screen);
        QCOMPARE(screen->open_upload_logfile_dialog(event_id, device_id), opens);
        // A refused call may leave no dialog at all, so the pointer is tested before is_open().
        QCOMPARE(screen->upload_dialog() != nullptr && screen->upload_dialog()->is_open(), opens);
        bool refused = false;
        for (const QString& line : log.captured()) refused |= line.contains("EventScreen: Missing parameters");
        QCOMPARE(refused, !opens);
        // The remaining checks need the uploader's target, which only an accepted call has to set.
        if (!opens) return;
        const auto target = screen->uploader()->property("upload_target").value<UploadTarget>();
        QCOMPARE(target.event_id, event_id);
        QCOMPARE(target.device_id, device_id);
        // A row's record without its device is refused too.
        VelmorEventDevice deviceless;
        deviceless.event_id = Json("1");
        deviceless.uri = "x";
        // This overload takes the ids from the record. The event id and a URI are set, but the
        // device id is not, so it must refuse.
        QVERIFY(!screen->open_upload_logfile_dialog(EventDeviceRow(deviceless)));
    }

    // The button row follows the upload; closed while preparing, the dialog opens again on the
    // wizard's first step with CANCEL.
    void upload_dialog_buttons_follow_the_status() {
        auto* screen = window_->add<EventScreen>("Velmor.Screens", "EventScreen");
        QVERIFY(screen);
        QVERIFY(screen->open_upload_logfile_dialog(QStringLiteral("1"), QStringLiteral("2")));
        uix::ResponsiveDialog* dialog = screen->upload_dialog();
        QCOMPARE(dialog->title(), QStringLiteral("Upload race data"));
        QCOMPARE(dialog->button_texts(), QStringList{"CANCEL"});
        QVERIFY(dialog->buttons_visible());
        struct Step {
            const char* status;
            bool visible;
            const char* button;
        };
        // The statuses run on one dialog in this order, so each step must replace what the last
        // one left. "preparing" after "failure" checks that the buttons are hidden again when an
        // upload is retried.
        for (const Step& step : {Step{"preparing", false, "DISMISS"}, Step{"uploading", false, "DISMISS"},
                                 Step{"failure", true, "DISMISS"}, Step{"preparing", false, "DISMISS"},
                                 Step{"success", true, "DISMISS"}, Step{"canceled", true, "DISMISS"}}) {
            screen->apply_upload_status(step.status);
            QVERIFY2(dialog->buttons_visible() == step.visible, step.status);
            QVERIFY2(dialog->button_texts() == QStringList{step.button}, step.status);
        }
        // Leaves the dialog in its least convenient state, buttons hidden and reading DISMISS,
        // before it is closed.
        screen->apply_upload_status("preparing");
        dialog->dismiss();
        QTRY_VERIFY(!dialog->is_open());
        QVERIFY(screen->open_upload_logfile_dialog(QStringLiteral("1"), QStringLiteral("2")));
        // The same dialog object is used again, so whatever opening doesn't reset would still show
        // from the previous upload.
        QCOMPARE(screen->upload_dialog(), dialog);
        QCOMPARE(dialog->button_texts(), QStringList{"CANCEL"});
        QVERIFY(dialog->buttons_visible());
        QCOMPARE(screen->uploader()->current_step(), 1);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated .moc has to be included in this
// same source, after the class.
VELMOR_TEST_MAIN(TestEventScreen)
#include "tst_event_screen.moc"
