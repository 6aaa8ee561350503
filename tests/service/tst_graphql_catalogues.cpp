// Both catalogues against the devservice on the GraphQL form: the first start clears the REST
// form's files and downloads everything under UUID file names; an incremental refresh of the
// tracks removes the files of tracks the service no longer lists; presets arrive with their
// preview images, also when the service adds one.
#include "service/api/registration.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "catalogue_kit.h"

#include <QRegularExpression>
#include <atomic>
#include <set>
#include "support/test_main.h"

using namespace velmor;
using velmor::testing::CatalogueCallbackRecord;
using velmor::testing::TempDir;

namespace {

const QRegularExpression& gql_uuid_json_re() {
    static const QRegularExpression re(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\.json$");
    return re;
}

// The record ids named by the folder's .json files.
std::set<std::string> gql_file_ids(const QString& dir) {
    std::set<std::string> ids;
    for (const QString& name : velmor::testing::catalogue_files(dir)) {
        if (name.endsWith(".json")) ids.insert(name.chopped(5).toStdString());
    }
    return ids;
}

const char* const kGqlStaleUuid = "00000000-0000-4000-8000-0000000000ff";

}  // namespace

class TestGraphqlCatalogues : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() { start_service(); }
    void init() {
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        QVERIFY(use_graphql_backend());
    }
    void cleanupTestCase() { stop_service(); }

    void tracks_by_uuid() {
        TempDir data;
        // A REST-form file from an earlier run of the application.
        data.write("venues/12.json", QByteArray::fromStdString(
                                         velmor::testing::catalogue_venue("12", "Old Track", 50.1, 8.6).dump()));
        TrackManager tracks(data.path(), velmor::testing::build_base_dir(), token_);
        QVERIFY(tracks.needs_graphql_full_download());
        CatalogueCallbackRecord start;
        tracks.init({}, start.success(), start.fail());
        QTRY_VERIFY_WITH_TIMEOUT(start.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(start.failure, QString());
        const std::vector<std::string> ids = tracks.track_ids();
        QVERIFY(ids.size() >= 6);
        const QStringList files = velmor::testing::catalogue_files(tracks.tracks_user_dir());
        for (const QString& f : files) QVERIFY2(gql_uuid_json_re().match(f).hasMatch(), qPrintable(f));
        QCOMPARE(gql_file_ids(tracks.tracks_user_dir()), std::set<std::string>(ids.begin(), ids.end()));
        // Every record's address names its file.
        for (const TrackPtr& t : tracks.tracks()) QCOMPARE(t->URI.value_or("").substr(t->URI.value_or("").rfind('/') + 1), *t->track_id);

        // A file the service does not list goes with the next refresh; the others stay.
        data.write(QString("venues/") + kGqlStaleUuid + ".json",
                   QByteArray::fromStdString(velmor::testing::catalogue_venue(kGqlStaleUuid, "Gone", 51.0, 7.0).dump()));
        QVERIFY(service().advance_catalogues());
        CatalogueCallbackRecord step;
        tracks.refresh({}, step.success(), step.fail());
        QTRY_VERIFY_WITH_TIMEOUT(step.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(step.failure, QString());
        QVERIFY(!QFile::exists(data.file(QString("venues/") + kGqlStaleUuid + ".json")));
        const std::vector<std::string> after = tracks.track_ids();
        QCOMPARE(gql_file_ids(tracks.tracks_user_dir()), std::set<std::string>(after.begin(), after.end()));
        QVERIFY(!tracks.get_track_by_id(kGqlStaleUuid));
        QCOMPARE(after.size(), ids.size() + 1);  // the service added one venue
    }

    void presets_with_images() {
        TempDir data;
        data.write("presets/3.json", "{}");
        PresetManager presets(data.path(), velmor::testing::build_base_dir(), token_);
        CatalogueCallbackRecord full;
        presets.refresh({}, full.success(), full.fail(), true);
        QTRY_VERIFY_WITH_TIMEOUT(full.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(full.failure, QString());
        QVERIFY(presets.presets().size() >= 4);
        const QString dir = presets.presets_user_dir();
        int images = 0;
        for (const PresetPtr& p : presets.presets()) {
            const std::string id = p->mapping_id.value_or("");
            QVERIFY2(gql_uuid_json_re().match(QString::fromStdString(id) + ".json").hasMatch(), id.c_str());
            QVERIFY(QFile::exists(QDir(dir).filePath(QString::fromStdString(id) + ".json")));
            if (!p->local_image_path) continue;
            ++images;
            QVERIFY(velmor::testing::catalogue_file_text(QString::fromStdString(*p->local_image_path)).startsWith("\x89PNG"));
            QCOMPARE(QFileInfo(QString::fromStdString(*p->local_image_path)).dir().absolutePath(), QDir(dir).absolutePath());
        }
        QCOMPARE(images, int(presets.presets().size()));

        // The forced download cleared the REST form's file.
        QVERIFY(!QFile::exists(data.file("presets/3.json")));
        std::set<std::string> held;
        for (const PresetPtr& p : presets.presets()) held.insert(p->mapping_id.value_or(""));
        QCOMPARE(gql_file_ids(dir), held);

        // A preset the service changes comes again with its image.
        QVERIFY(service().advance_catalogues());
        CatalogueCallbackRecord step;
        presets.refresh({}, step.success(), step.fail());
        QTRY_VERIFY_WITH_TIMEOUT(step.ends() == 1, velmor::testing::wait_ms(20000));
        QCOMPARE(step.failure, QString());
        QVERIFY(presets.presets().size() > held.size());
        for (const PresetPtr& p : presets.presets()) {
            QVERIFY(QFile::exists(QDir(dir).filePath(QString::fromStdString(p->mapping_id.value_or("")) + ".json")));
            QVERIFY(p->local_image_path && QFile::exists(QString::fromStdString(*p->local_image_path)));
        }
    }
};

VELMOR_TEST_MAIN(TestGraphqlCatalogues)
#include "tst_graphql_catalogues.moc"
