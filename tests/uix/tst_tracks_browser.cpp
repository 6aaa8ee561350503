// The track browser over the catalogue of the default archive: regions with and without
// "Nearby", the search (case and blanks), the selection by track id in single and multiple
// mode (pressed rows in the look, which follow the list layout), update_selected_tracks, and
// the update check that succeeds (the new track listed) or fails ("Error Updating", the
// catalogue as it was); the progress view of downloads.
#include "uix/track/selectable_track_view_item.h"
#include "uix/track/tracks_browser.h"

#include "tracks_browser_kit.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/testkit.h"

#include "core/resources.h"
#include "service/api/registration.h"
#include "uix/popup/responsive_dialog.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using velmor::testing::BrowserCatalogue;
using velmor::GeoPoint;
using velmor::Json;
using velmor::TrackManager;
using velmor::TrackPtr;
using velmor::uix::ResponsiveDialog;
using velmor::uix::SelectableTrackViewItem;
using velmor::uix::TrackRecord;
using velmor::uix::TracksBrowser;
using velmor::uix::TracksUpdateStatusView;

namespace {

const std::vector<std::string> kBrowserAllByName = {
    "Brackenfield Park", "Circuit de Mont-Aigu", "Col du Vergeron", "Glen Ardoch",
    "Kalmsund Ring",     "Passo Serravalle",     "Sierra Baja Raceway", "Tarrawong Motorsport Park"};

// Every dialog open in the window.
QList<ResponsiveDialog*> browser_open_dialogs(QQuickWindow* window) {
    QList<ResponsiveDialog*> open;
    for (ResponsiveDialog* d : window->contentItem()->findChildren<ResponsiveDialog*>()) {
        if (d->is_open()) open << d;
    }
    for (ResponsiveDialog* d : window->findChildren<ResponsiveDialog*>()) {
        if (d->is_open() && !open.contains(d)) open << d;
    }
    return open;
}

void browser_collect_rows(QQuickItem* item, QList<SelectableTrackViewItem*>& rows) {
    if (auto* row = qobject_cast<SelectableTrackViewItem*>(item)) rows << row;
    for (QQuickItem* child : item->childItems()) browser_collect_rows(child, rows);
}

QList<SelectableTrackViewItem*> browser_rows(QQuickItem* browser) {
    QList<SelectableTrackViewItem*> rows;
    browser_collect_rows(browser, rows);
    rows.removeIf([](SelectableTrackViewItem* r) { return !r->isVisible() || r->index() < 0; });
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return rows;
}

}  // namespace

class TestTracksBrowser : public QObject {
    Q_OBJECT

private slots:
    // The region values, the first text and the list it shows, with and without a position
    // near tracks.
    void regions_and_nearby_data() {
        QTest::addColumn<QString>("location");  // "none", "far" or the name of a track
        QTest::addColumn<bool>("nearby");
        QTest::newRow("no position") << "none" << false;
        QTest::newRow("no track near the position") << "far" << false;
        QTest::newRow("at a track") << "Kalmsund Ring" << true;
    }
    void regions_and_nearby() {
        QFETCH(QString, location);
        QFETCH(bool, nearby);
        BrowserCatalogue cat;
        TracksBrowser browser;
        QVERIFY(!browser.should_update_view());
        QVERIFY(!browser.controls_enabled());
        if (location == "far") browser.set_current_location(GeoPoint(-48.0, -123.0));
        else if (location != "none")
            browser.set_current_location(cat.tracks->get_track_by_id(cat.id_named(location.toStdString()))->centerpoint());
        QVERIFY(browser.records().isEmpty());
        browser.set_track_manager(cat.tracks.get());
        QVERIFY(browser.should_update_view());
        QVERIFY(browser.controls_enabled());
        QStringList expected;
        if (nearby) expected << "Nearby";
        for (const auto& r : cat.tracks->regions()) expected << QString::fromStdString(r.name);
        QCOMPARE(browser.region_values(), expected);
        QCOMPARE(browser.region_text(), expected.first());
        if (nearby) {
            QCOMPARE(browser.listed_track_ids(), cat.ids_named({location.toStdString()}));
        } else {
            QCOMPARE(browser.region_text(), QString("All Regions"));
            QCOMPARE(browser.listed_track_ids(), cat.ids_named(kBrowserAllByName));
        }
        // Every row points back at the browser and starts unselected.
        const QVariantMap first = browser.records().first().toMap();
        QCOMPARE(first.value("parent_manager").value<QObject*>(), &browser);
        QCOMPARE(first.value("index").toInt(), 0);
        QCOMPARE(first.value("selected").toBool(), false);
        QCOMPARE(first.value("selectable").toBool(), true);
    }

    // A region narrows the list, the search narrows the region (any case, blanks around it);
    // nothing found shows the notice and asks for the search field's focus.
    void region_and_search_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a region") << "United Kingdom and Ireland" << "" << QStringList{"Brackenfield Park", "Glen Ardoch"};
        QTest::newRow("search, other case, blanks") << "All Regions" << "  glen ARDOCH " << QStringList{"Glen Ardoch"};
        QTest::newRow("search inside a region") << "Europe" << "col" << QStringList{"Col du Vergeron"};
        QTest::newRow("search outside the region") << "Oceania" << "glen" << QStringList{};
        QTest::newRow("nothing") << "All Regions" << "zzz" << QStringList{};
    }
    void region_and_search() {
        QFETCH(QString, region);
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        BrowserCatalogue cat;
        TracksBrowser browser;
        browser.set_track_manager(cat.tracks.get());
        QSignalSpy focus(&browser, &TracksBrowser::search_focus_requested);
        browser.set_search_text(search);
        browser.set_region_text(region);  // a change of the dropdown refreshes
        browser.refresh_track_list();     // as Enter or the magnifier does
        std::vector<std::string> wanted;
        for (const QString& n : names) wanted.push_back(n.toStdString());
        QCOMPARE(browser.listed_track_ids(), cat.ids_named(wanted));
        QCOMPARE(browser.notice(), names.isEmpty() ? QString("No tracks found - try checking for updates") : QString());
        QCOMPARE(focus.count() > 0, names.isEmpty());
        QVERIFY(browser.controls_enabled());
    }

    // Presses (as rows dispatch them): single mode keeps one id, a second press on it keeps it;
    // multiple mode adds and removes.
    void selection_by_press_data() {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QList<QStringList>>("announced");
        QTest::newRow("single, the same twice")
            << false << QStringList{"Glen Ardoch", "Glen Ardoch"}
            << QList<QStringList>{{"Glen Ardoch"}, {"Glen Ardoch"}};
        QTest::newRow("single, another") << false << QStringList{"Glen Ardoch", "Kalmsund Ring"}
                                         << QList<QStringList>{{"Glen Ardoch"}, {"Kalmsund Ring"}};
        QTest::newRow("multiple, a second press removes")
            << true << QStringList{"Glen Ardoch", "Kalmsund Ring", "Glen Ardoch"}
            << QList<QStringList>{{"Glen Ardoch"}, {"Glen Ardoch", "Kalmsund Ring"}, {"Kalmsund Ring"}};
    }
    void selection_by_press() {
        QFETCH(bool, multi);
        QFETCH(QStringList, presses);
        QFETCH(QList<QStringList>, announced);
        BrowserCatalogue cat;
        TracksBrowser browser;
        browser.set_multi_select(multi);
        browser.set_track_manager(cat.tracks.get());
        QSignalSpy updates(&browser, &TracksBrowser::on_selected_tracks_updated);
        for (const QString& name : presses)
            QVERIFY(QMetaObject::invokeMethod(&browser, "on_track_selected", Q_ARG(QString, cat.uri_of(name.toStdString()))));
        QCOMPARE(updates.count(), announced.size());
        for (int i = 0; i < announced.size(); ++i) {
            std::vector<std::string> wanted;
            for (const QString& n : announced[i]) wanted.push_back(n.toStdString());
            QCOMPARE(updates.at(i).at(0).toStringList(), cat.ids_named(wanted));
        }
        QCOMPARE(browser.selected_tracks_ids(), updates.last().at(0).toStringList());
    }

    // The rows in the look: a click selects the row in the list layout, the row shows it and the
    // browser holds its id; in multiple mode a second click gives the row and the id up.
    void rows_follow_the_layout() {
        velmor::testing::FakeClock clock;
        BrowserCatalogue cat;
        velmor::testing::LookWindow window({520, 700});
        auto* browser = window.add<TracksBrowser>("Velmor.Uix", "TracksBrowser");
        QVERIFY(browser);
        browser->setSize({520, 700});
        browser->set_multi_select(true);
        browser->set_track_manager(cat.tracks.get());
        QVERIFY(window.exposed());
        QTRY_VERIFY(browser_rows(browser).size() >= 3);
        auto rows = browser_rows(browser);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, velmor::testing::centre_of(rows[0]));
        clock.advance(0.5);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, velmor::testing::centre_of(rows[2]));
        clock.advance(0.5);
        QCOMPARE(browser->layout()->selected_nodes(), (QList<int>{0, 2}));
        QVERIFY(rows[0]->selected() && !rows[1]->selected() && rows[2]->selected());
        QCOMPARE(browser->selected_tracks_ids(), cat.ids_named({kBrowserAllByName[0], kBrowserAllByName[2]}));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, velmor::testing::centre_of(rows[0]));
        clock.advance(0.5);
        QCOMPARE(browser->layout()->selected_nodes(), (QList<int>{2}));
        QVERIFY(!rows[0]->selected());
        QCOMPARE(browser->selected_tracks_ids(), cat.ids_named({kBrowserAllByName[2]}));
        // A refill keeps the layout's rows (by position) and the rows show them again.
        browser->refresh_track_list();
        QTRY_VERIFY(browser_rows(browser).size() >= 3);
        QVERIFY(browser_rows(browser)[2]->selected());
    }

    // update_selected_tracks: listed tracks are pressed in list order; a track not listed only
    // joins the set; an empty list clears the set.
    void update_selected_tracks_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("dispatched");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("two listed, given out of order")
            << "All Regions" << QStringList{"Kalmsund Ring", "Col du Vergeron"}
            << QStringList{"Col du Vergeron", "Kalmsund Ring"} << QList<int>{2, 4};
        QTest::newRow("one not listed") << "Oceania" << QStringList{"Glen Ardoch"} << QStringList{} << QList<int>{};
        QTest::newRow("none") << "All Regions" << QStringList{} << QStringList{} << QList<int>{};
    }
    void update_selected_tracks() {
        QFETCH(QString, region);
        QFETCH(QStringList, given);
        QFETCH(QStringList, dispatched);
        QFETCH(QList<int>, rows);
        BrowserCatalogue cat;
        TracksBrowser browser;
        browser.set_multi_select(true);
        browser.set_track_manager(cat.tracks.get());
        browser.set_region_text(region);
        QMetaObject::invokeMethod(&browser, "on_track_selected", Q_ARG(QString, cat.uri_of("Passo Serravalle")));
        QSignalSpy pressed(&browser, &TracksBrowser::on_track_selected);
        QSignalSpy updates(&browser, &TracksBrowser::on_selected_tracks_updated);
        QVariantList records;
        for (const QString& n : given)
            records << QVariant::fromValue(TrackRecord(cat.tracks->get_track_by_id(cat.id_named(n.toStdString()))));
        browser.update_selected_tracks(records);
        QStringList pressed_uris;
        for (const auto& call : pressed) pressed_uris << call.at(0).toString();
        QStringList wanted_uris;
        for (const QString& n : dispatched) wanted_uris << cat.uri_of(n.toStdString());
        QCOMPARE(pressed_uris, wanted_uris);
        QCOMPARE(browser.layout()->selected_nodes(), rows);
        std::vector<std::string> names;
        for (const QString& n : given) names.push_back(n.toStdString());
        const QStringList ids = cat.ids_named(names);
        const QStringList held = browser.selected_tracks_ids();
        QCOMPARE(QSet<QString>(held.begin(), held.end()),
                 QSet<QString>(ids.begin(), ids.end()));
        QVERIFY(updates.count() >= 1);
        QCOMPARE(updates.last().at(0).toStringList(), browser.selected_tracks_ids());
    }

    // "Update": the popup shows the catalogue's progress; success lists the new track, failure
    // shows "Error Updating" and lists what the catalogue still holds.
    void update_check_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void update_check() {
        QFETCH(bool, fails);
        BrowserCatalogue cat;
        velmor::register_velmor_application("app-id", "app-secret", "http://127.0.0.1:9", velmor::BACKEND_REST);
        const auto unregister = qScopeGuard([] { velmor::unregister_velmor_application(); });
        const std::string list = TrackManager::VXP_VENUE_URL() + "?start=0&per_page=100";
        const std::string fresh_id = "5f3a9c21b7e84d0a12c6e9aa";
        if (fails) {
            cat.stub.fail(list);
        } else {
            cat.stub.answer(list, velmor::testing::catalogue_page(
                                      "venues", Json::array({Json{{"id", fresh_id}, {"updated", "2024-02-01T00:00:00Z"}}})));
            Json venue = velmor::testing::catalogue_venue(fresh_id, "Aardvark Loop", 57.2, -3.8);
            cat.stub.answer(TrackManager::VXP_VENUE_URL() + "/" + fresh_id, Json{{"venue", venue}});
        }
        cat.stub.close_gate();
        velmor::testing::LookWindow window({520, 700});
        auto* browser = window.add<TracksBrowser>("Velmor.Uix", "TracksBrowser");
        QVERIFY(browser);
        browser->set_track_manager(cat.tracks.get());
        QVERIFY(window.exposed());
        browser->on_update_check();
        QVERIFY(!browser->controls_enabled());
        auto* popup = browser->update_popup();
        QVERIFY(popup);
        QCOMPARE(popup->title(), QString("Checking for updates"));
        auto* view = popup->findChild<TracksUpdateStatusView*>();
        QVERIFY(view);
        QTRY_COMPARE(view->message(), QString("Fetching list of Tracks..."));
        cat.stub.open_gate();
        QTRY_VERIFY(browser->controls_enabled());
        QVERIFY(!browser->update_popup());
        if (fails) {
            QTRY_COMPARE(browser_open_dialogs(window.get()).size(), 1);
            QCOMPARE(browser_open_dialogs(window.get()).first()->title(), QString("Error Updating"));
            QCOMPARE(browser->listed_track_ids(), cat.ids_named(kBrowserAllByName));
        } else {
            QVERIFY(browser_open_dialogs(window.get()).isEmpty());
            QCOMPARE(browser->listed_track_ids().first(), QString::fromStdString(fresh_id));
            QCOMPARE(browser->listed_track_ids().size(), 9);
        }
    }

    // The progress view: the bar moves only with both counts, the text only with a message;
    // reports from a worker thread land on the GUI thread.
    void status_view_progress() {
        TracksUpdateStatusView view;
        view.on_progress(std::nullopt, std::nullopt, "Fetching list of Tracks...");
        QThread* worker = QThread::create([&view] {
            view.on_progress(3, 12, {});
            view.on_progress(0, 12, "Fetched 0 of 12 tracks...");
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(view.message(), QString("Fetched 0 of 12 tracks..."));
        QCOMPARE(view.progress(), 25.0);
        view.on_message("Processing...");
        QCOMPARE(view.message(), QString("Processing..."));
    }
};

VELMOR_TEST_MAIN(TestTracksBrowser)
#include "tst_tracks_browser.moc"
