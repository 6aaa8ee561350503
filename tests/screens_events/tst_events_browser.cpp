// The events browser against the devservice on both forms: the user's events and the other
// public events, searching, and the two roads from a chosen event to the upload dialog (an own
// competitor chosen; an event just created, joined in its join dialog), each ending with both
// the event and the device as the upload target.
#include "screens/events/event_screen.h"
#include "screens/events/velmor_events_browser.h"
#include "screens/screen_services_kit.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/lists/record_rows.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/log_uploader.h"
#include "service/api/registration.h"
#include "service/api/requests_account.h"
#include "service/api/requests_events.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "uix/popup/responsive_dialog.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// Puts a fresh browser in a window for every test, signed in with the account fetched from the
// service, and follows an event from the lists to the upload dialog. Emitting a list's
// on_event_selected opens the event dialog around an event screen; its flag tells whether the
// event was just created and must be joined first. Choosing or adding a competitor on that screen
// closes the event dialog and opens the upload dialog, whose uploader holds the target that the
// tests compare. Loading is asynchronous, so rows and devices are read after a wait.
constexpr int kBrowserWaitMs = 15000;

// Keeps the order of the rows; a row without a title adds an empty string, so the count equals the
// number of rows.
QStringList browser_titles(const EventListView& list) {
    QStringList out;
    for (const QVariant& r : list.rows()) out << r.toMap().value("title").toString();
    return out;
}

// Compares whole titles and takes the first match: "Harrowmere" alone would not find "Harrowmere
// Club Track Day". Without a match the address is empty, which callers must check.
QString browser_event_uri(const EventListView& list, const QString& title) {
    for (const QVariant& r : list.rows()) {
        if (r.toMap().value("title").toString() == title) return r.toMap().value("event").value<EventRow>().uri();
    }
    return {};
}

}  // namespace

class TestEventsBrowser : public QObject, public velmor::testing::ScreenServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::LookWindow> window_;
    // A plain pointer to an item inside window_, valid from init() to cleanup().
    VelmorEventsBrowser* browser_ = nullptr;

    // Rows are required as well as the end of loading, so a list that rightly ends up empty uses
    // up the whole time limit and gives false.
    static bool loaded(const EventListView* list) {
        return QTest::qWaitFor([&] { return list->loading_finished() && !list->rows().isEmpty(); }, kBrowserWaitMs);
    }
    // The name shows that the event itself has arrived, and the user's devices are needed before
    // one can be picked in the join dialog.
    bool screen_loaded(EventScreen* screen, const QString& title) {
        return QTest::qWaitFor(
            [&] {
                return screen->event_name() == title && screen->eventdevice_list()->loading_finished() &&
                       !screen->user_devices().empty();
            },
            kBrowserWaitMs);
    }

private slots:
    void initTestCase() { start_service(); }
    void cleanupTestCase() { stop_screen_service(); }
    // Rows added here are global: every test in the class runs once per backend row, and init()
    // prepares the service for the current one.
    void initTestCase_data() { backend_rows(); }
    void init() {
        prepare_service_on_row();
        std::optional<VelmorAccount> account;
        make_account_get(token_, {}, {.success_callback = [&](const VelmorAccount& a) { account = a; }});
        // The account must be there before the services are built from it, and its events address
        // is checked here because the end of init() dereferences it.
        QVERIFY(QTest::qWaitFor([&] { return account.has_value(); }, kBrowserWaitMs));
        QVERIFY(account->events_uri);
        // The last test's window went in cleanup(), so no browser still points at the services
        // that are replaced here.
        services_ = std::make_unique<velmor::testing::ScreenServices>(token_, *account);
        window_ = velmor::testing::LookWindow::material({1000, 900});
        QVERIFY(window_->get());
        QVERIFY(window_->exposed());
        browser_ = window_->add<VelmorEventsBrowser>("Velmor.Screens", "VelmorEventsBrowser");
        QVERIFY(browser_);
        browser_->setSize({600, 700});
        browser_->set_track_manager(&services_->tracks);
        browser_->set_velmor_connection(&services_->connection);
        browser_->update_user_data();
        // Shows that update_user_data() took the address from the account of the connection set
        // just before.
        QCOMPARE(browser_->events_uri(), QString::fromStdString(*account->events_uri));
    }
    // The pointer is cleared first, as the browser goes together with its window.
    void cleanup() {
        browser_ = nullptr;
        window_.reset();
    }

    void own_and_other_events_searchable() {
        EventListView* mine = browser_->my_events_list();
        EventListView* others = browser_->other_events_list();
        QVERIFY(mine && others);
        QVERIFY(loaded(mine));
        QVERIFY(loaded(others));
        const QStringList own = browser_titles(*mine);
        QVERIFY2(own.contains("Harrowmere Club Track Day"), qPrintable(own.join(", ")));
        // An event of someone else must be missing from the user's list and, by the next check,
        // present in the other one; together they show that the lists are split.
        QVERIFY2(!own.contains("Kestrel Ridge 6 Hours"), qPrintable(own.join(", ")));
        QVERIFY(browser_titles(*others).contains("Kestrel Ridge 6 Hours"));
        // Rows of both lists are upload choices, never editable.
        for (const EventListView* list : {mine, others}) {
            for (const QVariant& r : list->rows()) {
                QCOMPARE(r.toMap().value("view_mode").toString(), QStringLiteral("UPLOAD"));
                QVERIFY(!r.toMap().value("editable").toBool());
            }
        }
        QVERIFY(mine->create_button_shown());

        browser_->search("other_events", "Kestrel");
        QVERIFY(loaded(others));
        const QStringList found = browser_titles(*others);
        // Without this check the loop below would pass on an empty result.
        QVERIFY(!found.isEmpty());
        for (const QString& t : found) QVERIFY2(t.contains("Kestrel"), qPrintable(t));
        // Each field filters its own list.
        browser_->search("my_events", "Summer");
        // The second search must leave the other list alone: its filter is still "Kestrel" and its
        // titles equal those saved in found.
        QVERIFY(loaded(mine));
        QCOMPARE(mine->property("title_filter").toString(), QStringLiteral("Summer"));
        QCOMPARE(others->property("title_filter").toString(), QStringLiteral("Kestrel"));
        QCOMPARE(browser_titles(*others), found);
    }

    // In a phone's dialog the events' names, which often begin alike ("Harrowmere ..."), are
    // drawn whole: each row can be told from the others.
    void names_read_whole_in_a_phone_dialog() {
        browser_->setSize({370, 700});
        EventListView* mine = browser_->my_events_list();
        QVERIFY(loaded(mine));
        QTRY_VERIFY(velmor::testing::find_named(mine, "title"));
        // Text is laid out when a frame is rendered, so widths and the truncated property are read
        // after one.
        velmor::testing::render_frame(window_->get());
        int titles = 0;
        // The lambda calls itself, which needs a named std::function captured by reference. A
        // failed check inside returns from that one call, so the walk goes on with the item's
        // siblings.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == "title" && item->isVisible() && !item->property("text").toString().isEmpty()) {
                ++titles;
                QVERIFY2(!item->property("truncated").toBool(),
                         qPrintable(item->property("text").toString() + " in " + QString::number(item->width())));
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(mine);
        // Guards against a walk that found nothing to check; telling names apart also takes at
        // least two of them.
        QVERIFY(titles >= 2);
    }

    // An own competitor tapped in the event dialog: the dialog closes and the upload dialog
    // opens for that event device.
    void own_competitor_leads_to_the_upload() {
        QVERIFY(loaded(browser_->my_events_list()));
        const QString uri = browser_event_uri(*browser_->my_events_list(), "Harrowmere Club Track Day");
        QVERIFY(!uri.isEmpty());
        // Stands for a tap on the row. The false marks an event that already existed, so no join
        // is pending.
        emit browser_->my_events_list()->on_event_selected(uri, false);
        QVERIFY(browser_->event_dialog() && browser_->event_dialog()->is_open());
        QCOMPARE(browser_->event_dialog()->title(), QStringLiteral("Join this event or upload to your existing device"));
        EventScreen* screen = browser_->event_screen();
        QCOMPARE(screen->view_mode(), QStringLiteral("UPLOAD"));
        QVERIFY(!browser_->join_pending());
        QVERIFY(screen_loaded(screen, "Harrowmere Club Track Day"));
        // Checked after the screen has loaded, because a join dialog may open late and its absence
        // would prove nothing earlier.
        QVERIFY(!screen->join_dialog() || !screen->join_dialog()->is_open());

        // The user's own competitor is the interactive row; if several were, the last would win.
        // With none, own stays empty and the name check below fails.
        EventDeviceRow own;
        for (const QVariant& r : screen->eventdevice_list()->rows()) {
            if (r.toMap().value("interactive").toBool()) own = r.toMap().value("eventdevice").value<EventDeviceRow>();
        }
        QCOMPARE(own.name(), QStringLiteral("Caterham #17"));
        screen->row_owner()->select_eventdevice(own);
        QTRY_VERIFY(!browser_->event_dialog()->is_open());
        // The upload dialog belongs to the event screen, which must therefore live on after the
        // event dialog has closed.
        QVERIFY(screen->upload_dialog() && screen->upload_dialog()->is_open());
        const auto target = screen->uploader()->property("upload_target").value<UploadTarget>();
        // Two empty ids would also compare equal, so both are checked for content first.
        QVERIFY(!own.event_id().isEmpty() && !own.device_id().isEmpty());
        QCOMPARE(target.event_id, own.event_id());
        QCOMPARE(target.device_id, own.device_id());
    }

    // A just-created event opens with its join dialog; the join leads to the upload dialog of
    // the new entry.
    void created_event_joins_then_uploads() {
        // Starts two days ahead and lasts 3600 seconds, one hour, with both times in UTC.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(2);
        std::string created;
        make_event_create(token_, "Browser Test Day", start.toString(Qt::ISODate).toStdString(),
                          start.addSecs(3600).toString(Qt::ISODate).toStdString(), {},
                          {.redirect_callback = [&](const VelmorRedirect& r) { created = r.location; }});
        QVERIFY(QTest::qWaitFor([&] { return !created.empty(); }, kBrowserWaitMs));
        emit browser_->my_events_list()->on_event_selected(QString::fromStdString(created), true);
        QVERIFY(browser_->event_dialog()->is_open());
        EventScreen* screen = browser_->event_screen();
        // The join dialog may open some time after the event dialog, hence the long limit; once it
        // is open the browser no longer counts the join as pending.
        QTRY_VERIFY_WITH_TIMEOUT(screen->join_dialog() && screen->join_dialog()->is_open(), kBrowserWaitMs);
        QVERIFY(!browser_->join_pending());
        QVERIFY(screen_loaded(screen, "Browser Test Day"));

        // Must exist before add_device() to record the signal, whose arguments are the new entry's
        // event id and device id.
        QSignalSpy added(screen, &EventScreen::on_eventdevice_added);
        // Index 0 is valid because screen_loaded() waited for at least one device of the user.
        screen->join_editor()->select_device(0);
        screen->add_device();
        QVERIFY(added.wait(kBrowserWaitMs));
        QTRY_VERIFY(!browser_->event_dialog()->is_open());
        QVERIFY(screen->upload_dialog() && screen->upload_dialog()->is_open());
        const auto target = screen->uploader()->property("upload_target").value<UploadTarget>();
        // The ids come from the signal rather than from the screen, so the upload target is tied
        // to the entry that was just added.
        QCOMPARE(target.event_id, added.at(0).at(0).toString());
        QCOMPARE(target.device_id, added.at(0).at(1).toString());
        QVERIFY(!target.event_id.isEmpty());
        QVERIFY(!target.device_id.isEmpty());
    }
};

VELMOR_TEST_MAIN(TestEventsBrowser)
#include "tst_events_browser.moc"
