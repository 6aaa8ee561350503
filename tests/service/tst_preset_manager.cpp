// The preset catalogue: the record's dictionary form and local image path, the local load (one
// corrupt file skipped), the GraphQL start without a login, the login needed for an update, a
// failed forced refresh, and refreshes against the devservice with preview images.
#include "service/presets/preset_manager.h"
#include "service/api/registration.h"
#include "support/log_capture.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "catalogue_kit.h"

#include <QImage>
#include <atomic>
#include "support/test_main.h"

using namespace velmor;
using velmor::testing::CatalogueStubService;
using velmor::testing::CatalogueCallbackRecord;
using velmor::testing::TempDir;

namespace {

// An id in UUID form, the form the GraphQL tests need for files on disk: with those stub options a
// file named 1.json is cleared at the start, while one named by this id is kept and loaded.
const char* const kPresetUuid = "5b0c9d8e-7f6a-4b3c-8d2e-1f0a9b8c7d6e";

// Builds one catalogue entry with its eleven keys, used both as an item of the service's list and,
// through preset_file, as a file on disk. Because `updated` has a fixed default, an entry built
// twice with the same arguments carries the same time on both sides, so an incremental refresh has
// no newer version to fetch.
Json preset_entry(const std::string& id, const std::string& name, const std::string& type,
                  const std::string& updated = "2022-01-01T00:00:00Z") {
    // Both URLs are null, so a preset made from this entry has no picture to fetch unless a test
    // sets image_url itself. The id goes in as text here; tests that need another kind overwrite
    // it afterwards.
    return Json{{"id", id},           {"URI", "velmor://mappings/" + id},
                {"name", name},       {"notes", "n"},
                {"created", "2021-01-01T00:00:00Z"}, {"updated", updated},
                {"more_info_url", nullptr}, {"image_url", nullptr},
                {"mapping", Json{{"dash_name", name}}}, {"mapping_type_id", 10},
                {"mapping_type", type}};
}

// Dumps the same entry as preset_entry, so a file written from it and a listed entry with the same
// arguments agree in every field.
QByteArray preset_file(const std::string& id, const std::string& name, const std::string& type) {
    return QByteArray::fromStdString(preset_entry(id, name, type).dump());
}

}  // namespace

// Holds two kinds of tests. Those with a CatalogueStubService give canned answers and count the
// requests made, while the last two run whole refreshes against the shared service started below.
// QObject has to stay the first base class, because moc requires it.
class TestPresetManager : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, init before each test function and each of its data rows,
    // and cleanupTestCase at the end. The service is therefore started once and prepared anew for
    // each row, which matters after the row that registers a GraphQL application.
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    // The local name is the preset's id plus the extension found in the address; the name within
    // the address plays no part. The first row has a query behind the extension, which must not
    // hide it: "1.png?v=2" still gives "7.png".
    void local_image_path_data() {
        QTest::addColumn<QString>("image_url");
        QTest::addColumn<QString>("expected");  // below the cache folder; empty: none
        QTest::newRow("png") << "https://cdn.example/p/1.png?v=2" << "7.png";
        QTest::newRow("jpg") << "https://cdn.example/p/1.jpg" << "7.jpg";
        // This address holds both extensions, .jpg in a folder name and .png at its end.
        QTest::newRow("both: png wins") << "https://cdn.example/a.jpg/b.png" << "7.png";
        QTest::newRow("neither") << "https://cdn.example/p/1.webp" << "";
        QTest::newRow("none") << QString() << "";
    }
    void local_image_path() {
        QFETCH(QString, image_url);
        QFETCH(QString, expected);
        TempDir data;
        CatalogueStubService stub;
        PresetManager presets(data.path(), {}, {}, stub.options(false));
        Preset p = Preset::from_json(preset_entry("7", "Seven", "velmor_dash"));
        // Keeps "no address" apart from an address: the null QString of the last row becomes
        // nullopt, the others are passed on as text.
        p.image_url = image_url.isNull() ? std::nullopt : std::optional<std::string>(image_url.toStdString());
        const auto path = presets.local_image_path_of(p);
        QCOMPARE(path ? QString::fromStdString(*path) : QString(),
                 expected.isEmpty() ? QString() : presets.presets_user_dir() + "/" + expected);
        if (expected.isEmpty()) {
            presets._download_preset_image(p);  // an address without a known extension downloads nothing
            // The stub lists the requests it got, so an empty list shows that the call returned
            // without going to the network at all.
            QVERIFY(stub.requested().empty());
        }
    }

    void dictionary_round_trip() {
        Json dict = preset_entry("12", "Twelve", "analog_gauge");
        // preset_entry wrote the text "12"; the number replaces it to check that mapping_id still
        // comes out as "12".
        dict["id"] = 12;  // a number is kept in its text form
        dict["more_info_url"] = "https://velmor.example/presets/12";
        dict["image_url"] = "https://velmor.example/12.png";
        const Preset p = Preset::from_json(dict);
        QCOMPARE(p.mapping_id.value_or(""), std::string("12"));
        // The second trip starts from to_dict's own output, so the id is already text there and
        // both records must be equal in full.
        const Preset back = Preset::from_json(p.to_dict());
        QVERIFY(back == p);
        QCOMPARE(back.to_dict(), p.to_dict());
        // Eleven is the number of keys preset_entry writes. The comparisons above would still hold
        // if a key were dropped on both ways, so the count is checked separately.
        QCOMPARE(int(p.to_dict().size()), 11);
        Preset named = back;
        // from_dict works on an existing record and treats absent keys differently: the name stays
        // "Twelve", while the notes, "n" before, are reset.
        named.from_dict(Json{{"id", "12"}});  // an absent name keeps the value
        QCOMPARE(named.name, std::string("Twelve"));
        QVERIFY(!named.notes);
    }

    // One corrupt file does not hide the presets after it.
    void a_corrupt_file_is_skipped() {
        TempDir data;
        data.write("presets/1.json", preset_file("1", "One", "velmor_dash"));
        // Valid JSON up to the colon and then cut off, so the parser fails at the end of the file.
        data.write("presets/2.json", "{\"id\": 2, \"name\":");
        data.write("presets/3.json", preset_file("3", "Three", "analog_gauge"));
        // These three letters are no real image, yet preset 3 must still load with this file
        // beside it.
        data.write("presets/3.png", "PNG");
        PresetManager presets(data.path(), {});
        // The capture has to exist before the load starts, or the message about 2.json would be
        // lost.
        velmor::testing::LogCapture log;
        CatalogueCallbackRecord record;
        presets._load_presets({}, record.success(), record.fail());
        // The end may be reported from the event loop, so it is waited for rather than checked at
        // once. One end together with one success means that the corrupt file did not turn the
        // load into a failure.
        QTRY_COMPARE(record.ends(), 1);
        QCOMPARE(record.successes.load(), 1);
        QVERIFY(!log.matching("PresetManager: failed to read preset file 2.json;\n").isEmpty());
        // Lookup goes by the id's text form: the file holds the text "1" and is found by the
        // number 1, and preset 3 is found by text.
        QVERIFY(presets.get_preset_by_id(Json(1)));
        QVERIFY(!presets.get_preset_by_id(Json(2)));
        QVERIFY(presets.get_preset_by_id(Json("3")));
        const auto dashes = presets.get_presets_by_type("velmor_dash");
        QCOMPARE(int(dashes.size()), 1);
        QCOMPARE(dashes[0].first, std::string("1"));
    }

    // GraphQL form without UUID-named presets and without a login: what is on disk is there at
    // once; the login brings the full download, reported to the same callbacks.
    void graphql_start_loads_the_disk_then_downloads() {
        TempDir data;
        data.write("presets/1.json", preset_file("1", "Old", "velmor_dash"));
        CatalogueStubService stub;
        // Only this address gets an answer: the first page of up to 100 entries in expanded form,
        // so one request brings the complete preset.
        stub.answer("velmor://mappings?start=0&per_page=100&expand=1",
                    velmor::testing::catalogue_page("mappings", Json::array({preset_entry(kPresetUuid, "New", "velmor_dash")})));
        PresetManager presets(data.path(), {}, {}, stub.options(true));
        QVERIFY(presets.requires_login_for_update());
        CatalogueCallbackRecord record;
        presets.init({}, record.success(), record.fail());
        // The first end reports the disk load alone. It counts as a success even though nothing
        // was there to load.
        QTRY_COMPARE(record.ends(), 1);
        // The REST form's file was cleared by the migration, so the disk held nothing to load.
        QVERIFY(presets.presets().empty());
        QVERIFY(stub.requested().empty());
        // Setting the token starts the download that init left pending. It reports through the
        // callbacks given to init, which is why the same record goes from one end to two.
        presets.set_velmor_token(TokenHolder::make(VelmorToken{.token = "t"}));
        QTRY_COMPARE(record.ends(), 2);
        QCOMPARE(record.successes.load(), 2);
        QVERIFY(presets.get_preset_by_id(Json(kPresetUuid)));
        // The folder holds just the file named by the UUID; the old 1.json did not come back.
        QCOMPARE(velmor::testing::catalogue_files(presets.presets_user_dir()), QStringList{QString(kPresetUuid) + ".json"});
        presets.set_velmor_token(TokenHolder::make(VelmorToken{.token = "t"}));  // nothing pending any more
        // Still the single list request of the first login: the second token started no further
        // download.
        QCOMPARE(stub.requested().size(), size_t(1));
    }

    void graphql_disk_presets_are_there_before_the_login() {
        TempDir data;
        // The file is named by a UUID, so the start keeps it, unlike 1.json in the test above.
        data.write(QString("presets/") + kPresetUuid + ".json", preset_file(kPresetUuid, "Kept", "digital_gauge"));
        CatalogueStubService stub;
        PresetManager presets(data.path(), {}, {}, stub.options(true));
        CatalogueCallbackRecord record;
        presets.init({}, record.success(), record.fail());
        QTRY_COMPARE(record.ends(), 1);
        QCOMPARE(presets.get_preset_by_id(Json(kPresetUuid))->name, std::string("Kept"));
    }

    // After logout on the GraphQL form an update asks for a login before anything happens.
    void an_update_without_login_is_refused_first() {
        TempDir data;
        CatalogueStubService stub;
        // The manager starts with a token and loses it on the next line, so this covers the state
        // after a logout and not only a manager that never had a login.
        PresetManager presets(data.path(), {}, TokenHolder::make(VelmorToken{.token = "t"}), stub.options(true));
        presets.set_velmor_token(nullptr);
        int reports = 0;
        bool raised = false;
        try {
            // The refusal must come as an exception out of refresh itself. The fail callback does
            // nothing, so an error reported that way would leave `raised` false and fail the test.
            presets.refresh([&](const CatalogueProgress&) { ++reports; }, [] {}, [](const QString&) {});
        } catch (const PresetAuthenticationRequired& e) {
            raised = true;
            QCOMPARE(QString(e.what()), QString("Please log in to update system presets"));
        }
        // Without this flag the test would also pass when refresh returned normally and the catch
        // block was never entered.
        QVERIFY(raised);
        QCOMPARE(reports, 0);
        QVERIFY(stub.requested().empty());
    }

    // A forced refresh whose download fails leaves the catalogue and its folder as they were.
    void a_failed_forced_refresh_changes_nothing() {
        TempDir data;
        data.write("presets/1.json", preset_file("1", "One", "velmor_dash"));
        CatalogueStubService stub;
        // The address must match the forced form of the list request, the one with "expand=1"; the
        // incremental form leaves that part out.
        stub.fail(PresetManager::PRESET_URL() + "?start=0&per_page=100&expand=1");
        PresetManager presets(data.path(), {}, {}, stub.options(false));
        presets._load_presets();
        // The bytes are taken before the refresh, so the last comparison also notices a file that
        // was rewritten with equal but differently formatted content.
        const QByteArray before = velmor::testing::catalogue_file_text(data.file("presets/1.json"));
        CatalogueCallbackRecord record;
        presets.refresh({}, record.success(), record.fail(), true);
        QTRY_COMPARE(record.ends(), 1);
        QVERIFY2(record.failure.contains("Error reading json doc from: "), qPrintable(record.failure));
        // The same request is made READ_RETRIES times before the refresh gives up, and all those
        // tries together lead to one reported end.
        QCOMPARE(stub.requested().size(), size_t(PresetManager::READ_RETRIES));
        QVERIFY(presets.get_preset_by_id(Json(1)));
        QCOMPARE(velmor::testing::catalogue_files(presets.presets_user_dir()), QStringList{"1.json"});
        QCOMPARE(velmor::testing::catalogue_file_text(data.file("presets/1.json")), before);
    }

    void entries_with_bad_ids_are_skipped_data() {
        // The two rows take different paths: a forced refresh reads complete entries from the
        // expanded list, an incremental one reads a plain list and then fetches the presets it
        // needs one by one.
        QTest::addColumn<bool>("forced");
        QTest::newRow("full refresh") << true;
        QTest::newRow("incremental refresh") << false;
    }
    // Ids that are no text or number, or too long to name a file, cost their own entry only;
    // the good entries around them are installed and the refresh succeeds.
    void entries_with_bad_ids_are_skipped() {
        QFETCH(bool, forced);
        TempDir data;
        // Preset 2 is on disk with the same `updated` as in the list. The incremental row thus has
        // nothing to fetch for it, which is why only preset 7 gets an answer of its own below.
        data.write("presets/2.json", preset_file("2", "Two", "velmor_dash"));
        CatalogueStubService stub;
        Json entries = Json::array({preset_entry("2", "Two", "velmor_dash")});
        // Five bad ids: a boolean, an object, a list, a text of 300 characters and a number of 300
        // digits. Common file systems allow 255 bytes for a name. The number exceeds the integer
        // types but stays below the largest double, about 1.8e308, so it still parses as a number.
        for (const Json& id : {Json(true), Json::object(), Json::array(), Json(std::string(300, '7')),
                               parse_json(std::string(300, '9'))}) {
            Json entry = preset_entry("1", "Bad", "velmor_dash");
            entry["id"] = id;
            entries.push_back(entry);
        }
        // A good entry after the bad ones shows that the loop goes on and does not stop at the
        // first skip.
        entries.push_back(preset_entry("7", "Seven", "velmor_dash"));
        const std::string list = PresetManager::PRESET_URL() + "?start=0&per_page=100" + (forced ? "&expand=1" : "");
        stub.answer(list, velmor::testing::catalogue_page("mappings", entries));
        // Answers the incremental row's request for preset 7; a single preset comes wrapped in a
        // "mapping" object.
        stub.answer(PresetManager::PRESET_URL() + "/7", Json{{"mapping", preset_entry("7", "Seven", "velmor_dash")}});
        PresetManager presets(data.path(), {}, {}, stub.options(false));
        presets._load_presets();
        velmor::testing::LogCapture capture;
        CatalogueCallbackRecord record;
        presets.refresh({}, record.success(), record.fail(), forced);
        QTRY_COMPARE(record.ends(), 1);
        QCOMPARE(record.failure, QString());
        QVERIFY(presets.get_preset_by_id(Json(7)));
        QVERIFY(presets.get_preset_by_id(Json(2)));
        QStringList files = velmor::testing::catalogue_files(presets.presets_user_dir());
        // Sorted so that the comparison doesn't depend on the order of the listing.
        files.sort();
        QCOMPARE(files, (QStringList{"2.json", "7.json"}));
        // One warning for each of the five bad ids, so none is dropped silently and no good entry
        // is reported.
        QCOMPARE(capture.warnings().filter("PresetManager: skipping a preset").size(), 5);
    }

    // Each system preset's picture is its own, on both forms of the service: a picture of its gauge
    // in its style's colours (the pit board's yellow digits, the throttle strip's green bar, the
    // chrome dial's orange needle), not one picture shared by all.
    void system_presets_have_pictures_of_their_own_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("rest") << false;
        QTest::newRow("graphql") << true;
    }
    void system_presets_have_pictures_of_their_own() {
        QFETCH(bool, graphql);
        // The registration has to come before the manager is made and refreshed. The REST row
        // keeps what init prepared.
        if (graphql) register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        TempDir data;
        PresetManager presets(data.path(), {}, token_);
        CatalogueCallbackRecord full;
        presets.refresh(full.progress(), full.success(), full.fail());
        QTRY_VERIFY_WITH_TIMEOUT(full.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(full.failure, QString());
        // Gives a null image when the preset is absent, has no local path or its file can't be
        // decoded, so the isNull checks below cover all three.
        const auto picture = [&](const std::string& name) {
            for (const auto& p : presets.presets())
                if (p->name == name && p->local_image_path) return QImage(QString::fromStdString(*p->local_image_path));
            return QImage();
        };
        // How many pixels are near that colour.
        const auto pixels_of = [](const QImage& img, QColor c) {
            // The differences of the three channels are added up and must stay below 30, which
            // allows for smoothed edges. Against (255, 217, 0), a pixel (250, 210, 10) differs by
            // 5+7+10 = 22 and counts; (240, 200, 0) differs by 15+17 = 32 and doesn't.
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor p = img.pixelColor(x, y);
                    n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 30;
                }
            return n;
        };
        const struct {
            std::string name;
            QColor colour;
        } cases[] = {{"Pit Board", QColor(255, 217, 0)}, {"Throttle Strip", QColor(51, 204, 77)},
                     {"Classic Chrome", QColor(255, 140, 0)}};
        // The fourth preset has no colour to check; it only opens the list that the other pictures
        // must differ from.
        std::vector<QImage> seen{picture("Endurance Stint")};
        QVERIFY(!seen[0].isNull());
        for (const auto& c : cases) {
            const QImage img = picture(c.name);
            QVERIFY2(!img.isNull(), c.name.c_str());
            // Checks the 16:9 shape without division, so nothing is rounded: at 160x90 both sides
            // are 1440.
            QCOMPARE(img.width() * 9, img.height() * 16);
            QVERIFY2(img.height() >= 90, c.name.c_str());
            QVERIFY2(pixels_of(img, c.colour) > 100, c.name.c_str());
            // Both images are brought to one pixel format first, so that a mere difference in
            // storage format doesn't pass as a different picture. Each image is held against all
            // earlier ones, which covers all six pairs of the four.
            for (const QImage& other : seen) QVERIFY2(img.convertToFormat(QImage::Format_RGB32) != other.convertToFormat(QImage::Format_RGB32), c.name.c_str());
            seen.push_back(img);
        }
    }

    // Against the devservice (REST): every preset with its preview image, then only what the
    // service changed.
    void refreshes_follow_the_service() {
        TempDir data;
        PresetManager presets(data.path(), {}, token_);
        CatalogueCallbackRecord full;
        // Not forced, but the folder is empty, so everything the service lists is new and gets
        // downloaded with its picture.
        presets.refresh(full.progress(), full.success(), full.fail());
        QTRY_VERIFY_WITH_TIMEOUT(full.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(full.failure, QString());
        QCOMPARE(int(presets.presets().size()), 4);
        QCOMPARE(velmor::testing::catalogue_files(presets.presets_user_dir()),
                 (QStringList{"1.json", "1.png", "2.json", "2.png", "3.json", "3.png", "4.json", "4.png"}));
        // The first four bytes of the PNG signature show that image data was stored and not, say,
        // the text of an error page.
        QVERIFY(velmor::testing::catalogue_file_text(data.file("presets/2.png")).startsWith("\x89PNG"));
        QCOMPARE(QString::fromStdString(presets.get_preset_by_id(Json(2))->local_image_path.value_or("")),
                 data.file("presets/2.png"));
        for (const Json& r : service().received()) {
            // rfind with position 0 is a "starts with" test, so only the requests for pictures are
            // looked at. They carry the fixed User-Agent and must not carry the login token,
            // although the manager has one.
            if (r["path"].get<std::string>().rfind("/media/", 0) != 0) continue;
            QCOMPARE(r["headers"].value("User-Agent", std::string()), std::string("QVN mapping builder"));
            QVERIFY(!r["headers"].contains("Authorization"));
        }

        QVERIFY(service().advance_catalogues());
        // Forgets the requests of the first refresh; the list of reads below must hold those of
        // the second alone.
        service().clear_received();
        CatalogueCallbackRecord step;
        presets.refresh({}, step.success(), step.fail());
        QTRY_VERIFY_WITH_TIMEOUT(step.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(step.failure, QString());
        QStringList reads;
        for (const Json& line : paths_received()) reads << QString::fromStdString(line.get<std::string>()).section('?', 0, 0);
        // The order is part of the check: the list first, then each preset to update followed at
        // once by its picture. Preset 1 was changed and preset 5 is new; 2, 3 and 4 are unchanged
        // and cause no request.
        QCOMPARE(reads, (QStringList{"GET /api/v1/mappings", "GET /api/v1/mappings/1", "GET /media/mappings/1/endurance-stint.png",
                                     "GET /api/v1/mappings/5", "GET /media/mappings/5/wet-race.png"}));
        QVERIFY(presets.get_preset_by_id(Json(1))->notes.value_or("").find("bigger lap timer") != std::string::npos);
        // Preset 3 was there before and 5 came with the second refresh; they are expected in the
        // order of their ids.
        const auto digital = presets.get_presets_by_type("digital_gauge");
        QCOMPARE(int(digital.size()), 2);
        QCOMPARE(digital[0].first, std::string("3"));
        QCOMPARE(digital[1].first, std::string("5"));
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included here, below the
// class, or its meta-object would be undefined at link time.
VELMOR_TEST_MAIN(TestPresetManager)
#include "tst_preset_manager.moc"
