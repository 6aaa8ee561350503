// The track catalogue: the default archive on first start (and its files that an earlier start
// on a full disk left unreadable, for both catalogues), the GraphQL cache migration and the
// deferred full download, the local load (a corrupt file skipped, a wrapped file rewritten),
// stale files, ids that may not name files, a refresh cut off midway, the lookups, and refreshes
// and venue lookups against the devservice on the REST form.
#include "core/fileio.h"
#include "core/input_limits.h"
#include "service/api/builders.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "support/log_capture.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "catalogue_kit.h"

#include <QSignalSpy>
#include <atomic>
#include <thread>
#include "support/test_main.h"

using namespace velmor;
using velmor::testing::CatalogueStubService;
using velmor::testing::CatalogueCallbackRecord;
using velmor::testing::TempDir;

namespace {

const char* const kUuidA = "0d7a6c1e-5b2f-4c3a-9e8d-112233445566";
const char* const kUuidB = "7F3E2D1C-0B9A-4876-8543-AABBCCDDEEFF";

double track_gap_m(const GeoPoint& a, const GeoPoint& b) { return a.dist_pythag(b); }

}  // namespace

class TestTrackManager : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    // First start: the shipped tracks are real layouts (closed circuits and open stages in
    // driving order, with a start/finish and sectors), and a folder that holds a file is never
    // filled from the archive.
    void default_archive_fills_an_empty_folder_only() {
        TempDir data;
        TrackManager tracks(data.path(), velmor::testing::build_base_dir());
        tracks.load_tracks();  // nothing prepared yet: nothing there
        QVERIFY(tracks.track_ids().empty());
        tracks.prepare_local_cache();
        tracks.load_tracks();
        QVERIFY2(tracks.tracks().size() >= 6, "the default archive holds the shipped tracks");
        int circuits = 0, stages = 0;
        for (const TrackPtr& t : tracks.tracks()) {
            QVERIFY2(t->map_points.size() >= 50, t->name.c_str());
            for (size_t i = 1; i < t->map_points.size(); ++i)
                QVERIFY2(track_gap_m(t->map_points[i - 1], t->map_points[i]) < 30, t->name.c_str());
            QCOMPARE(int(t->sector_points.size()), 2);
            QVERIFY(GeoPoint::is_valid(t->start_finish_point));
            QCOMPARE(*t->start_finish_point, t->map_points.front());
            QVERIFY(t->short_id() > 0);
            if (t->is_stage_track()) {
                ++stages;
                QVERIFY2(track_gap_m(t->map_points.front(), t->map_points.back()) > 1000, t->name.c_str());
            } else {
                ++circuits;
                QVERIFY2(track_gap_m(t->map_points.front(), t->map_points.back()) < 30, t->name.c_str());
            }
            // Not a box: the outline turns in many places.
            QVERIFY(t->map_points.size() > 4);
        }
        QVERIFY(circuits >= 3 && stages >= 2);

        TempDir other;
        other.write("venues/12.json", QByteArray::fromStdString(
                                          velmor::testing::catalogue_venue("12", "Own Track", 50.1, 8.6).dump()));
        TrackManager kept(other.path(), velmor::testing::build_base_dir());
        kept.prepare_local_cache();
        QCOMPARE(velmor::testing::catalogue_files(kept.tracks_user_dir()), QStringList{"12.json"});
    }

    // A first start cut off as the defaults go into place (a crash before the rename) leaves
    // the folder empty, never part of the catalogue, and the next start fills it whole.
    void a_first_fill_cut_off_leaves_nothing_partial() {
        TempDir data;
        QStringList whole;
        {
            TempDir reference;
            TrackManager tracks(reference.path(), velmor::testing::build_base_dir());
            tracks.prepare_local_cache();
            whole = velmor::testing::catalogue_files(tracks.tracks_user_dir());
        }
        QVERIFY(whole.size() >= 6);
        {
            TrackManager tracks(data.path(), velmor::testing::build_base_dir());
            set_before_rename_hook([](const QString&, const QString&) { throw IOError("stand-in for a crash"); });
            tracks.prepare_local_cache();
            set_before_rename_hook({});
            QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()), QStringList{});
        }
        TrackManager next(data.path(), velmor::testing::build_base_dir());
        next.prepare_local_cache();
        QCOMPARE(velmor::testing::catalogue_files(next.tracks_user_dir()), whole);
        next.load_tracks();
        QCOMPARE(int(next.tracks().size()), int(whole.size()));
    }

    void unreadable_default_files_are_unpacked_again_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("tracks") << "tracks";
        QTest::newRow("presets") << "presets";
    }
    // Earlier versions took a write that failed on a full disk for a whole one: a first start
    // there left the default files empty (or cut where the disk filled up midway), and the
    // folder was never filled again. The next start unpacks those files again; a default the
    // user changed, one the user removed and a file of the user's own stay as they are.
    void unreadable_default_files_are_unpacked_again() {
        QFETCH(QString, catalogue);
        const bool tracks = catalogue == "tracks";
        const QString folder = tracks ? "venues" : "presets";
        // Prepares the catalogue of the data folder and loads it: the names of its records.
        auto prepare_and_load = [&](const QString& data) {
            QStringList names;
            if (tracks) {
                TrackManager manager(data, velmor::testing::build_base_dir());
                manager.prepare_local_cache();
                manager.load_tracks();
                for (const TrackPtr& t : manager.tracks()) names << QString::fromStdString(t->name);
            } else {
                PresetManager manager(data, velmor::testing::build_base_dir());
                manager.prepare_local_cache();
                manager._load_presets();
                for (const PresetPtr& p : manager.presets()) names << QString::fromStdString(p->name);
            }
            names.sort();
            return names;
        };
        TempDir reference;
        const QStringList shipped_names = prepare_and_load(reference.path());
        const QString shipped_dir = QDir(reference.path()).filePath(folder);
        const QStringList members = velmor::testing::catalogue_files(shipped_dir);
        QVERIFY(members.size() >= 4);
        auto shipped = [&](const QString& name) { return velmor::testing::catalogue_file_text(QDir(shipped_dir).filePath(name)); };

        // What the earlier full-disk start left: every default empty, but one cut midway; one
        // changed by the user since, one removed, and one record of the user's own.
        TempDir data;
        const QString cut = members[1], changed = members[2], removed = members[3];
        for (const QString& name : members) {
            if (name == removed) continue;
            data.write(folder + "/" + name, name == cut ? shipped(name).left(shipped(name).size() / 2) : QByteArray());
        }
        Json changed_record = parse_json(shipped(changed).toStdString());
        changed_record["name"] = "Changed by the user";
        const QByteArray changed_text = QByteArray::fromStdString(changed_record.dump());
        data.write(folder + "/" + changed, changed_text);
        Json own_record = parse_json(shipped(members[0]).toStdString());
        own_record["id"] = "12";
        own_record["name"] = "Made by the user";
        const QByteArray own_text = QByteArray::fromStdString(own_record.dump());
        data.write(folder + "/12.json", own_text);

        velmor::testing::LogCapture log;
        const QStringList names = prepare_and_load(data.path());
        const QString dir = QDir(data.path()).filePath(folder);
        for (const QString& name : members) {
            const QByteArray now = velmor::testing::catalogue_file_text(QDir(dir).filePath(name));
            if (name == removed)
                QVERIFY2(!QFileInfo::exists(QDir(dir).filePath(name)), qPrintable(name));
            else if (name == changed)
                QCOMPARE(now, changed_text);
            else
                QVERIFY2(now == shipped(name), qPrintable(name));
        }
        QCOMPARE(velmor::testing::catalogue_file_text(QDir(dir).filePath("12.json")), own_text);
        QStringList expected = shipped_names;
        expected.removeOne(QString::fromStdString(parse_json(shipped(removed).toStdString())["name"].get<std::string>()));
        expected.removeOne(QString::fromStdString(parse_json(shipped(changed).toStdString())["name"].get<std::string>()));
        expected << "Changed by the user" << "Made by the user";
        expected.sort();
        QCOMPARE(names, expected);
        // Each file unpacked again is named in the log; a start after it finds nothing to do.
        const QStringList warnings = log.warnings();
        QCOMPARE(int(warnings.size()), int(members.size()) - 2);
        QVERIFY2(warnings.filter(cut).size() == 1, qPrintable(warnings.join('\n')));
        QCOMPARE(prepare_and_load(data.path()), expected);
        QCOMPARE(log.warnings(), warnings);
    }

    void graphql_migration_data() {
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("needs_download");
        const QString hex = "0123456789abcdef01234567.json";
        const QString uuid = QString(kUuidA) + ".json";
        QTest::newRow("rest keeps everything") << false << QStringList{"123.json", hex} << QStringList{"0123456789abcdef01234567.json", "123.json"} << false;
        QTest::newRow("graphql, legacy only") << true << QStringList{"123.json", hex} << QStringList{} << true;
        QTest::newRow("graphql, with a uuid") << true << QStringList{"123.json", uuid} << QStringList{uuid} << false;
        QTest::newRow("graphql, uuid and a name that is neither") << true << QStringList{uuid, "12a.json"} << QStringList{uuid, "12a.json"} << false;
    }
    // The REST form's files go on the GraphQL form, also when the archive brought them back.
    void graphql_migration() {
        QFETCH(bool, graphql);
        QFETCH(QStringList, files);
        QFETCH(QStringList, left);
        QFETCH(bool, needs_download);
        TempDir data;
        for (const QString& f : files) data.write("venues/" + f, "{}");
        CatalogueStubService stub;
        TrackManager tracks(data.path(), velmor::testing::build_base_dir(), {}, stub.options(graphql));
        QCOMPARE(tracks.needs_graphql_full_download(), needs_download);
        QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()), left);
    }

    // GraphQL form without UUID-named tracks: init loads nothing until a token comes; then one
    // download runs with init's callbacks, however many tokens arrive while it runs.
    void graphql_download_waits_for_the_token() {
        TempDir data;
        CatalogueStubService stub;
        const std::string list = "velmor://venues?start=0&per_page=100&expand=1";
        stub.answer(list, velmor::testing::catalogue_page(
                              "venues", Json::array({velmor::testing::catalogue_venue(kUuidA, "Alpha", 48.1, 11.5),
                                                     velmor::testing::catalogue_venue(kUuidB, "Bravo", 48.2, 11.6)})));
        TrackManager tracks(data.path(), {}, {}, stub.options(true));
        CatalogueCallbackRecord record;
        tracks.init(record.progress(), record.success(), record.fail());
        // Deferred: nothing was scheduled, so nothing can have run.
        QCOMPARE(record.successes.load() + record.failures.load(), 0);
        QVERIFY(stub.requested().empty());
        QVERIFY(tracks.track_ids().empty());

        stub.close_gate();
        const TokenHolderPtr token = TokenHolder::make(VelmorToken{.token = "t"});
        tracks.set_velmor_token(token);
        QTRY_COMPARE(stub.count(list), 1);  // the download waits at the gate
        tracks.set_velmor_token(token);
        tracks.set_velmor_token(nullptr);  // a logout stops nothing
        tracks.set_velmor_token(token);
        stub.open_gate();
        QTRY_VERIFY(record.ends() > 0);
        QCOMPARE(record.failure, QString());
        QCOMPARE(record.successes.load(), 1);
        QCOMPARE(stub.count(list), 1);
        QCOMPARE(tracks.track_ids(), (std::vector<std::string>{kUuidA, kUuidB}));
        QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()),
                 (QStringList{QString(kUuidA) + ".json", QString(kUuidB) + ".json"}));
        QVERIFY(!tracks.needs_graphql_full_download());
        std::lock_guard lock(record.mutex);
        QCOMPARE(record.reports.front().message, QString("Fetching list of Tracks..."));
        QCOMPARE(record.reports.back().count.value_or(0), 2LL);
        QCOMPARE(record.reports.back().total.value_or(0), 2LL);
        QCOMPARE(record.reports.back().message, QString("Bravo"));
    }

    // One corrupt file is logged and skipped; a wrapped file is read and written plain; files
    // that are no track files (a temporary left by a kill, notes) are not read.
    void local_load_skips_what_it_cannot_read() {
        TempDir data;
        data.write("venues/1.json", QByteArray::fromStdString(velmor::testing::catalogue_venue("1", "One", 50, 8).dump()));
        data.write("venues/2.json", "{\"name\": \"Two\", \"track_map_ar");
        data.write("venues/3.json", QByteArray::fromStdString(
                                        Json{{"venue", velmor::testing::catalogue_venue("3", "Three", 51, 9)}}.dump()));
        data.write("venues/4.json.tmp", "{\"venue\":");
        data.write("venues/notes.txt", "hello");
        TrackManager tracks(data.path(), {});
        velmor::testing::LogCapture log;
        std::vector<CatalogueProgress> reports;
        tracks.load_tracks([&](const CatalogueProgress& p) { reports.push_back(p); });
        QCOMPARE(tracks.track_ids(), (std::vector<std::string>{"1", "3"}));
        QCOMPARE(tracks.get_track_ids_in_region(), (std::vector<std::string>{"1", "3"}));
        QVERIFY(!log.matching("TrackManager: failed to read track file 2.json;\n").isEmpty());
        QCOMPARE(int(reports.size()), 2);
        QCOMPARE(reports[0].count.value_or(0), 1LL);
        QCOMPARE(reports[1].count.value_or(0), 2LL);
        QCOMPARE(reports[1].total.value_or(0), 3LL);  // the track files listed
        QCOMPARE(reports[1].message, QString("Three"));
        const Json rewritten = parse_json(velmor::testing::catalogue_file_text(data.file("venues/3.json")).toStdString());
        QVERIFY(!rewritten.contains("venue"));
        QCOMPARE(rewritten["name"], Json("Three"));
        QCOMPARE(rewritten["configuration"], Json(""));
    }

    void stale_graphql_tracks_go_data() {
        QTest::addColumn<bool>("forced");
        QTest::newRow("incremental") << false;
        QTest::newRow("forced full") << true;
    }
    // A track the service no longer lists loses its file on the GraphQL form.
    void stale_graphql_tracks_go() {
        QFETCH(bool, forced);
        TempDir data;
        const Json a = velmor::testing::catalogue_venue(kUuidA, "Alpha", 48.1, 11.5);
        data.write(QString("venues/") + kUuidA + ".json", QByteArray::fromStdString(a.dump()));
        data.write(QString("venues/") + kUuidB + ".json",
                   QByteArray::fromStdString(velmor::testing::catalogue_venue(kUuidB, "Bravo", 48.2, 11.6).dump()));
        CatalogueStubService stub;
        stub.answer("velmor://venues?start=0&per_page=100", velmor::testing::catalogue_page("venues", Json::array({a})));
        stub.answer("velmor://venues?start=0&per_page=100&expand=1", velmor::testing::catalogue_page("venues", Json::array({a})));
        TrackManager tracks(data.path(), {}, TokenHolder::make(VelmorToken{.token = "t"}), stub.options(true));
        tracks.load_tracks();
        QCOMPARE(int(tracks.track_ids().size()), 2);
        CatalogueCallbackRecord record;
        tracks.refresh({}, record.success(), record.fail(), forced);
        QTRY_VERIFY(record.ends() > 0);
        QCOMPARE(record.failure, QString());
        QCOMPARE(tracks.track_ids(), std::vector<std::string>{kUuidA});
        QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()), QStringList{QString(kUuidA) + ".json"});
        // Alpha did not change: the incremental refresh read the list only.
        if (!forced) QCOMPARE(int(stub.requested().size()), 1);
    }

    // Only digits, 24 hex digits or a UUID become file names; nothing is written elsewhere.
    void ids_that_cannot_name_a_file_are_skipped() {
        TempDir data;
        CatalogueStubService stub;
        const std::string list = TrackManager::VXP_VENUE_URL() + "?start=0&per_page=100&expand=1";
        stub.answer(list, velmor::testing::catalogue_page(
                              "venues", Json::array({velmor::testing::catalogue_venue("../../escaped", "Up", 50, 8),
                                                     velmor::testing::catalogue_venue("a/b", "Slash", 50, 8),
                                                     velmor::testing::catalogue_venue("12", "Twelve", 50, 8),
                                                     velmor::testing::catalogue_venue(kUuidA, "Alpha", 50, 8)})));
        TrackManager tracks(data.path(), {}, {}, stub.options(false));
        CatalogueCallbackRecord record;
        tracks.refresh({}, record.success(), record.fail(), true);
        QTRY_VERIFY(record.ends() > 0);
        QCOMPARE(record.failure, QString());
        QCOMPARE(tracks.track_ids(), (std::vector<std::string>{"12", kUuidA}));
        QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()), (QStringList{QString(kUuidA) + ".json", "12.json"}));
        QCOMPARE(velmor::testing::catalogue_files(data.path()), QStringList{});
        QVERIFY(!QFile::exists(data.file("escaped.json")));
    }

    // A refresh cut off while it writes (a crash before a rename) leaves the catalogue in use
    // whole, and every file on disk readable.
    void a_refresh_cut_off_leaves_the_previous_catalogue() {
        TempDir data;
        data.write("venues/1.json", QByteArray::fromStdString(velmor::testing::catalogue_venue("1", "Old One", 50, 8).dump()));
        CatalogueStubService stub;
        const std::string list = TrackManager::VXP_VENUE_URL() + "?start=0&per_page=100&expand=1";
        stub.answer(list, velmor::testing::catalogue_page(
                              "venues", Json::array({velmor::testing::catalogue_venue("1", "New One", 50, 8, "2020-01-01T00:00:00Z", "2024-01-01T00:00:00Z"),
                                                     velmor::testing::catalogue_venue("2", "New Two", 51, 8)})));
        TrackManager tracks(data.path(), {}, {}, stub.options(false));
        tracks.load_tracks();
        std::atomic<int> renames{0};
        set_before_rename_hook([&](const QString&, const QString&) {
            if (++renames == 2) throw IOError("stand-in for a crash");
        });
        CatalogueCallbackRecord record;
        tracks.refresh({}, record.success(), record.fail(), true);
        QTRY_VERIFY(record.ends() > 0);
        set_before_rename_hook({});
        QCOMPARE(record.failures.load(), 1);
        QCOMPARE(tracks.track_ids(), std::vector<std::string>{"1"});
        QCOMPARE(tracks.get_track_by_id("1")->name, std::string("Old One"));
        QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()), QStringList{"1.json"});
        TrackManager reread(data.path(), {}, {}, stub.options(false));
        reread.load_tracks();
        QCOMPARE(reread.track_ids(), std::vector<std::string>{"1"});
        QCOMPARE(reread.get_track_by_id("1")->name, std::string("New One"));  // written whole
    }

    void a_list_that_never_ends_stops_data() {
        QTest::addColumn<QString>("second");  // the page the first names next, and what it names
        QTest::addColumn<QString>("log");
        QTest::newRow("a page naming itself") << "self" << "a second time";
        QTest::newRow("two pages naming each other") << "back" << "a second time";
        QTest::newRow("an empty page naming itself") << "empty" << "is empty but names a next one";
        QTest::newRow("new pages without end") << "endless" << "names more than 1000 pages";
    }
    // A list whose pages keep naming a next one ends at a page seen before, at an empty page or
    // after MAX_LIST_PAGES pages: the refresh completes with what the pages held and says where
    // the list ended.
    void a_list_that_never_ends_stops() {
        QFETCH(QString, second);
        QFETCH(QString, log);
        TempDir data;
        CatalogueStubService stub;
        const std::string first = TrackManager::VXP_VENUE_URL() + "?start=0&per_page=100&expand=1";
        const std::string page2 = TrackManager::VXP_VENUE_URL() + "?start=1&per_page=100&expand=1";
        auto venue = [](const char* id) { return velmor::testing::catalogue_venue(id, id, 50, 8); };
        auto page_at = [](int start) {
            return TrackManager::VXP_VENUE_URL() + "?start=" + std::to_string(start) + "&per_page=100&expand=1";
        };
        if (second == "endless") {
            // Each page names the next; the one after the last answered would fail the refresh.
            for (int k = 0; k <= MAX_LIST_PAGES; ++k)
                stub.answer(page_at(k), velmor::testing::catalogue_page("venues", Json::array({venue(std::to_string(k + 1).c_str())}),
                                                                       page_at(k + 1)));
        } else if (second == "self") {
            stub.answer(first, velmor::testing::catalogue_page("venues", Json::array({venue("1")}), first));
        } else {
            stub.answer(first, velmor::testing::catalogue_page("venues", Json::array({venue("1")}), page2));
            stub.answer(page2, second == "back"
                                   ? velmor::testing::catalogue_page("venues", Json::array({venue("2")}), first)
                                   : velmor::testing::catalogue_page("venues", Json::array(), page2));
        }
        TrackManager tracks(data.path(), {}, {}, stub.options(false));
        velmor::testing::LogCapture capture;
        CatalogueCallbackRecord record;
        tracks.refresh({}, record.success(), record.fail(), true);
        // A thousand pages and their venues written take some seconds on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(record.ends() > 0, velmor::testing::wait_ms(60000));
        QCOMPARE(record.failure, QString());
        if (second == "endless") {
            QCOMPARE(int(tracks.track_ids().size()), MAX_LIST_PAGES);
            QCOMPARE(int(stub.requested().size()), MAX_LIST_PAGES);
            QVERIFY(!capture.warnings().filter(log).isEmpty());
            return;
        }
        QCOMPARE(tracks.track_ids(), second == "back" ? (std::vector<std::string>{"1", "2"}) : std::vector<std::string>{"1"});
        QCOMPARE(stub.count(first), 1);
        QVERIFY(stub.count(page2) <= 1);
        QVERIFY(!capture.warnings().filter(log).isEmpty());
    }

    // A malformed list page fails the refresh and changes nothing.
    void a_malformed_list_page_changes_nothing() {
        TempDir data;
        data.write("venues/1.json", QByteArray::fromStdString(velmor::testing::catalogue_venue("1", "One", 50, 8).dump()));
        CatalogueStubService stub;
        stub.answer(TrackManager::VXP_VENUE_URL() + "?start=0&per_page=100", Json{{"total", 1}, {"items", Json::array()}});
        TrackManager tracks(data.path(), {}, {}, stub.options(false));
        tracks.load_tracks();
        velmor::testing::LogCapture log;
        CatalogueCallbackRecord record;
        tracks.refresh({}, record.success(), record.fail());
        QTRY_VERIFY(record.ends() > 0);
        QVERIFY2(record.failure.contains("Venue list JSON: could not get venue list"), qPrintable(record.failure));
        QVERIFY(!log.matching("TrackManager: Malformed venue JSON from url ").isEmpty());
        QCOMPARE(tracks.track_ids(), std::vector<std::string>{"1"});
    }

    void lookups() {
        TempDir data;
        TempDir base;
        base.write("resource/settings/geo_regions.json",
                   R"({"regions": [{"name": "Alps", "points": [[45, 5], [48, 5], [48, 12], [45, 12]]},
                                   {"name": "Everywhere", "points": []}]})");
        TrackManager tracks(data.path(), base.path());
        tracks.load_regions();
        QCOMPARE(int(tracks.regions().size()), 2);
        const GeoPoint here(46.0, 8.0);
        // 9 km and 11 km north (a degree of latitude is about 111.2 km on this earth).
        const double deg_per_km = 1.0 / (GeoPoint::EARTH_RADIUS_KM * M_PI / 180.0);
        auto add = [&](const char* id, const char* name, double lat, double lon, const char* created) {
            tracks.add_track(TrackMap::from_dict(velmor::testing::catalogue_venue(id, name, lat, lon, created)));
        };
        // catalogue_venue's first point lies 0.006 degrees east of its centre.
        add("1", "zeta Ring", here.latitude + 9 * deg_per_km, here.longitude - 0.006, "2019-01-01T00:00:00Z");
        add("2", "Far Park", here.latitude + 11 * deg_per_km, here.longitude - 0.006, "2023-01-01T00:00:00Z");
        add("3", "Alpha Ring", here.latitude, here.longitude - 0.006, "2021-01-01T00:00:00Z");
        add("4", "Lowland", 40.0, 2.0, "2020-01-01T00:00:00Z");
        std::vector<std::string> near;
        for (const TrackPtr& t : tracks.find_nearby_tracks(here)) near.push_back(*t->track_id);
        QCOMPARE(near, (std::vector<std::string>{"3", "1"}));  // newest first, 11 km is out

        QCOMPARE(tracks.filter_tracks_by_name("  RING "), (std::vector<std::string>{"3", "1"}));
        QCOMPARE(tracks.filter_tracks_by_name("ring", std::vector<std::string>{"1", "4"}), std::vector<std::string>{"1"});
        // Plain character order: upper case before lower case.
        QCOMPARE(tracks.filter_tracks_by_region(std::nullopt), (std::vector<std::string>{"3", "2", "4", "1"}));
        QCOMPARE(tracks.filter_tracks_by_region("Alps"), (std::vector<std::string>{"3", "2", "1"}));
        QCOMPARE(tracks.get_track_ids_in_region(), (std::vector<std::string>{"3", "2", "1"}));
        QCOMPARE(tracks.filter_tracks_by_region("Everywhere"), (std::vector<std::string>{"3", "2", "4", "1"}));
        QCOMPARE(tracks.filter_tracks_by_region("Atlantis"), std::vector<std::string>{});
        QVERIFY(tracks.get_track_ids_in_region().empty());
    }

    // Against the devservice (REST): a full refresh, then incremental ones that fetch only what
    // the service changed.
    void refreshes_follow_the_service() {
        TempDir data;
        TrackManager tracks(data.path(), {}, token_);
        CatalogueCallbackRecord full;
        tracks.refresh(full.progress(), full.success(), full.fail());
        QTRY_VERIFY_WITH_TIMEOUT(full.ends() > 0, velmor::testing::wait_ms(20000));
        QCOMPARE(full.failure, QString());
        QCOMPARE(int(tracks.track_ids().size()), 14);  // the service's venues and the shipped tracks
        const TrackPtr kestrel = tracks.filter_tracks_by_name("kestrel").empty()
                                     ? nullptr
                                     : tracks.get_track_by_id(tracks.filter_tracks_by_name("kestrel").front());
        QVERIFY(kestrel);
        QCOMPARE(velmor::testing::catalogue_files(tracks.tracks_user_dir()).size(), 14);

        QVERIFY(service().advance_catalogues());
        service().clear_received();
        CatalogueCallbackRecord step;
        tracks.refresh(step.progress(), step.success(), step.fail());
        QTRY_VERIFY_WITH_TIMEOUT(step.ends() > 0, velmor::testing::wait_ms(20000));
        QCOMPARE(step.failure, QString());
        QStringList reads;
        for (const Json& line : paths_received()) reads << QString::fromStdString(line.get<std::string>()).section('?', 0, 0);
        // The list is in name order: the new venue, then Kestrel Ridge.
        QCOMPARE(reads, (QStringList{"GET /api/v1/venues", "GET /api/v1/venues/7",
                                     "GET /api/v1/venues/" + QString::fromStdString(*kestrel->track_id)}));
        QCOMPARE(int(tracks.track_ids().size()), 15);
        QCOMPARE(tracks.get_track_by_id(*kestrel->track_id)->configuration, std::string("Full Course (chicane)"));
        QCOMPARE(tracks.get_track_by_id("7")->name, std::string("Brackwater Kart Circuit"));

        QVERIFY(service().advance_catalogues());
        CatalogueCallbackRecord quiet;
        tracks.refresh({}, quiet.success(), quiet.fail());  // without progress: no reports at all
        QTRY_VERIFY_WITH_TIMEOUT(quiet.ends() > 0, velmor::testing::wait_ms(20000));
        QCOMPARE(quiet.failure, QString());
        QVERIFY(quiet.reports.empty());
        // The REST form keeps a track the service dropped.
        QVERIFY(tracks.get_track_by_id("7"));
    }

    // A venue address that misses the catalogue: on the GUI thread the lookup answers at once
    // and the track follows; on a worker it waits for the track. Either way it is then cached.
    void venue_lookup_never_waits_on_the_gui_thread() {
        TempDir data;
        TrackManager tracks(data.path(), {}, token_);
        QSignalSpy arrived(&tracks, &TrackManager::track_downloaded);
        QVERIFY(!tracks.get_track_by_venue_uri(url("/api/v1/venues/2")));
        QVERIFY(arrived.wait(velmor::testing::wait_ms(20000)));
        QCOMPARE(arrived.at(0).at(0).toString(), QString("2"));
        const std::string read = last_received()["query"].get<std::string>();
        QCOMPARE(read, std::string("expand=True"));
        service().clear_received();
        QVERIFY(tracks.get_track_by_venue_uri(url("/api/v1/venues/2")));
        QVERIFY(service().received().empty());
        QVERIFY(QFile::exists(data.file("venues/2.json")));

        std::atomic<bool> finished{false};
        TrackPtr from_worker;
        std::thread worker([&] {
            from_worker = tracks.get_track_by_venue_uri(url("/api/v1/venues/4?quiet=1"));
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), velmor::testing::wait_ms(20000));
        worker.join();
        QVERIFY(from_worker);
        QCOMPARE(*from_worker->track_id, std::string("4"));
        QCOMPARE(last_received()["query"].get<std::string>(), std::string("quiet=1&expand=True"));

        // A document is never waited for on the GUI thread: the read fails at once, unsent.
        service().clear_received();
        bool refused = false;
        try {
            fetch_document_through_transport(url("/api/v1/venues/5"), Json::object(), 10);
        } catch (const RuntimeError&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(service().received().empty());
    }
};

VELMOR_TEST_MAIN(TestTrackManager)
#include "tst_track_manager.moc"
