// Atomic file replacement, broken files moved aside, resource lookup, and log redaction.
#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/resources.h"
#include "support/testkit.h"

#include <QDir>
#include <QFileInfo>
#include "support/qtest_lean.h"

using namespace velmor;
using velmor::testing::TempDir;

class TestFilesLogging : public QObject {
    Q_OBJECT
private slots:
    void atomic_write_replaces_whole_file() {
        TempDir dir;
        const QString path = dir.file("sub/prefs.json");
        write_file_atomic(path, "first");
        write_file_atomic(path, "second version");
        QCOMPARE(read_file(path), QByteArray("second version"));
        QVERIFY(!QFile::exists(path + ".tmp"));
    }

    void failed_rename_keeps_old_file() {
        TempDir dir;
        const QString path = dir.write("prefs.json", "old contents");
        set_before_rename_hook([](const QString&, const QString&) { throw std::runtime_error("disk gone"); });
        QVERIFY_THROWS_EXCEPTION(IOError, write_file_atomic(path, "new contents"));
        set_before_rename_hook({});
        QCOMPARE(read_file(path), QByteArray("old contents"));
        QVERIFY(!QFile::exists(path + ".tmp"));
    }

    // The rename itself fails (a folder stands where the file goes): IOError, the folder is
    // untouched and no temporary file stays behind.
    void real_rename_failure_raises_and_leaves_no_temporary() {
        TempDir dir;
        const QString path = dir.write("prefs.json/kept.txt", "kept").section('/', 0, -2);
        QVERIFY_THROWS_EXCEPTION(IOError, write_file_atomic(path, "new contents"));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(read_file(path + "/kept.txt"), QByteArray("kept"));
        QVERIFY(!QFile::exists(path + ".tmp"));
    }

    // The new bytes reach the disk before the rename makes them the file, and the rename itself
    // is made durable by syncing the folder after it.
    void contents_and_folder_are_synced_around_the_rename() {
        TempDir dir;
        const QString path = dir.write("prefs.json", "old contents");
        QStringList steps;
        set_sync_hook([&](const QString& synced, bool ok) {
            steps << QStringLiteral("sync %1 %2 %3")
                         .arg(QDir(dir.path()).relativeFilePath(synced), ok ? "ok" : "failed",
                              QString::fromUtf8(read_file(path)));
        });
        set_before_rename_hook([&](const QString& temp, const QString&) {
            steps << QStringLiteral("rename %1").arg(QDir(dir.path()).relativeFilePath(temp));
        });
        write_file_atomic(path, "new contents");
        set_sync_hook({});
        set_before_rename_hook({});
        QCOMPARE(steps, QStringList({"sync prefs.json.tmp ok old contents", "rename prefs.json.tmp",
                                     "sync . ok new contents"}));
        QCOMPARE(read_file(path), QByteArray("new contents"));
    }

    void write_into_unwritable_place_fails_loudly() {
        TempDir dir;
        const QString blocker = dir.write("file", "x");
        QVERIFY_THROWS_EXCEPTION(IOError, write_file_atomic(blocker + "/inside.json", "data"));
        QVERIFY_THROWS_EXCEPTION(IOError, read_file(dir.file("missing.json")));
    }

    void broken_file_is_moved_aside() {
        TempDir dir;
        const QString path = dir.write("prefs.json", "{broken");
        const QString moved = move_aside(path, "parse error");
        QVERIFY(!moved.isEmpty());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(read_file(moved), QByteArray("{broken"));
        dir.write("prefs.json", "{broken again");
        const QString second = move_aside(path, "parse error");
        QVERIFY(!second.isEmpty() && second != moved);  // never overwrites an earlier one
        QCOMPARE(move_aside(dir.file("none.json"), "x"), QString());
    }

    void resource_lookup_order() {
        TempDir dir;
        velmor::testing::ScopedBaseDir base(dir.path());
        dir.write("resource/theme/color_scheme.json", "r");
        QCOMPARE(resource_find("theme/color_scheme.json"), dir.file("resource/theme/color_scheme.json"));
        dir.write("theme/color_scheme.json", "b");
        QCOMPARE(resource_find("theme/color_scheme.json"), dir.file("theme/color_scheme.json"));
        QCOMPARE(resource_find("missing.json"), QString());
        QCOMPARE(resource_find("../outside.json"), QString());
        QCOMPARE(resource_find(dir.file("theme/color_scheme.json")), QString());
    }

    void redaction_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret");
        QTest::newRow("form field") << "POST /oauth/token grant_type=password&password=hunter2&username=a" << "hunter2";
        QTest::newRow("json") << R"(body {"email": "a@b.c", "password": "p4ss word"})" << "p4ss word";
        QTest::newRow("dict repr") << "data {'refresh_token': 'r3fr3sh'}" << "r3fr3sh";
        QTest::newRow("bearer") << "headers Authorization: Bearer abc.def.ghi" << "abc.def.ghi";
        QTest::newRow("jwt") << "Authorization=JWT eyJhbGciOi" << "eyJhbGciOi";
        QTest::newRow("client secret") << "client_secret=s3cr3t" << "s3cr3t";
        QTest::newRow("streaming key") << "stream_key: live_123" << "live_123";
    }
    void redaction() {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        const QString clean = redact_text(line);
        QVERIFY2(!clean.contains(secret), qPrintable(clean));
        QVERIFY(clean.contains("***"));
    }

    void redaction_keeps_ordinary_text() {
        const QString line = "SystemChannels: loading channels from /opt/velmor/channel_meta/system_channels.json";
        QCOMPARE(redact_text(line), line);
    }

    void redact_json_masks_nested_secrets() {
        Json data = {{"username", "ann"}, {"password", "pw"}, {"nested", {{"access_token", "t"}, {"keep", 1}}},
                     {"list", Json::array({Json{{"app_secret", "s"}}})}};
        const Json clean = redact_json(data);
        QCOMPARE(clean["username"], Json("ann"));
        QCOMPARE(clean["password"], Json("***"));
        QCOMPARE(clean["nested"]["access_token"], Json("***"));
        QCOMPARE(clean["nested"]["keep"], Json(1));
        QCOMPARE(clean["list"][0]["app_secret"], Json("***"));
        QCOMPARE(data["password"], Json("pw"));  // the original is untouched
    }

    void ring_buffer_keeps_recent_redacted_records() {
        install_log_handler();
        auto& buffer = LogBuffer::instance();
        const size_t old_capacity = buffer.capacity();
        buffer.clear();
        buffer.set_capacity(3);
        for (int i = 0; i < 5; ++i) log_info("Test: record {} token={}", i, "abc");
        const auto records = buffer.records();
        QCOMPARE(records.size(), size_t(3));
        QCOMPARE(records.front().text, std::string("Test: record 2 token=***"));
        QCOMPARE(records.back().level, LogLevel::Info);
        buffer.set_capacity(old_capacity);
    }
};

QTEST_GUILESS_MAIN(TestFilesLogging)
#include "tst_files_logging.moc"
