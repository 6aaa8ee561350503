// Atomic file replacement, broken files moved aside, resource lookup, and log redaction.
#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/resources.h"
#include "support/testkit.h"

#include <QDir>
#include <QFileInfo>
#include "support/test_main.h"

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
        QTest::addColumn<QString>("secrets");  // separated by "|"
        QTest::newRow("form field") << "POST /oauth/token grant_type=password&password=hunter2&username=a" << "hunter2";
        QTest::newRow("json") << R"(body {"email": "a@b.c", "password": "p4ss word"})" << "p4ss word";
        QTest::newRow("dict repr") << "data {'refresh_token': 'r3fr3sh'}" << "r3fr3sh";
        QTest::newRow("bearer") << "headers Authorization: Bearer abc.def.ghi" << "abc.def.ghi";
        QTest::newRow("jwt") << "Authorization=JWT eyJhbGciOi" << "eyJhbGciOi";
        QTest::newRow("client secret") << "client_secret=s3cr3t" << "s3cr3t";
        QTest::newRow("streaming key") << "stream_key: live_123" << "live_123";
        QTest::newRow("streaming key, long form") << "device streaming_key=SK-1234 streamingKey: SK-5678" << "SK-1234|SK-5678";
        QTest::newRow("basic id and secret") << "sent Basic app-id:app-s3cret to the service" << "app-s3cret|app-id";
        QTest::newRow("bearer with punctuation") << "Bearer ab!c$d%e*f(g)h:i,j and more" << "c$d%e|h:i,j";
        QTest::newRow("percent-encoded name") << "body user%5Bpassword%5D=pw-in-form&x=1" << "pw-in-form";
        QTest::newRow("name with brackets") << "user[current_password]=old-pw-9 sent" << "old-pw-9";
        QTest::newRow("text after an escaped quote") << "{\"password\": \"abc\\\"after-quote rest\", \"x\": 1}"
                                                     << "after-quote|rest";
        QTest::newRow("json inside a json text") << "{\"body\": \"{\\\"password\\\": \\\"inner pw\\\"}\"}"
                                                 << "inner pw|inner";
        QTest::newRow("dsn user information") << "DSN https://pubkey123:seckey456@o1.ingest.example.com/42"
                                              << "pubkey123|seckey456";
        QTest::newRow("sentry key") << "X-Sentry-Auth: Sentry sentry_version=7, sentry_key=abcdef0123" << "abcdef0123";
        QTest::newRow("pass") << "db_pass=hunter3 user[pass]=hunter4" << "hunter3|hunter4";
        QTest::newRow("pwd") << "connect pwd: letmein9" << "letmein9";
        QTest::newRow("percent-encoded equals sign") << "body password%3Dhunter5%26user%3Da" << "hunter5";
        QTest::newRow("api key header") << "headers x-api-key: k-42-secret" << "k-42-secret";
        QTest::newRow("passphrase") << "unlock passphrase=correct-horse" << "correct-horse";
        QTest::newRow("one-time password") << "verify otp=913552" << "913552";
        QTest::newRow("cookie header, every cookie") << "Cookie: session=s-1; csrf=c-2" << "s-1|c-2";
        QTest::newRow("set-cookie header") << "Set-Cookie: sid=abc123; Path=/; HttpOnly" << "abc123";
        // Long runs (a frame's payload logged whole) before and inside a secret.
        const QString run(40000, 'x');
        QTest::newRow("after a long run") << run + " password=hunter6" << "hunter6";
        QTest::newRow("glued to a long run") << run + "_token=hunter7" << "hunter7";
        QTest::newRow("long quoted value") << "password=\"" + run + "-hunter8\" token=hunter9" << "hunter8|hunter9";
    }
    void redaction() {
        QFETCH(QString, line);
        QFETCH(QString, secrets);
        const QString clean = redact_text(line);
        for (const QString& secret : secrets.split('|')) QVERIFY2(!clean.contains(secret), qPrintable(clean));
        QVERIFY(clean.contains("***"));
    }

    void redaction_keeps_ordinary_text_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("a path") << "SystemChannels: loading channels from /opt/velmor/channel_meta/system_channels.json";
        QTest::newRow("words that only hold pass") << "passengers=4 bypass=on compass: 270";
        QTest::newRow("an @ in a query") << "GET https://h.example/users?email=a@b.example";
    }
    void redaction_keeps_ordinary_text() {
        QFETCH(QString, line);
        QCOMPARE(redact_text(line), line);
    }

    void redact_json_masks_nested_secrets() {
        Json data = {{"username", "ann"}, {"password", "pw"}, {"nested", {{"access_token", "t"}, {"keep", 1}}},
                     {"list", Json::array({Json{{"app_secret", "s"}}})}, {"pwd", "p"}, {"passengers", 4}};
        const Json clean = redact_json(data);
        QCOMPARE(clean["username"], Json("ann"));
        QCOMPARE(clean["password"], Json("***"));
        QCOMPARE(clean["nested"]["access_token"], Json("***"));
        QCOMPARE(clean["nested"]["keep"], Json(1));
        QCOMPARE(clean["list"][0]["app_secret"], Json("***"));
        QCOMPARE(clean["pwd"], Json("***"));
        QCOMPARE(clean["passengers"], Json(4));
        QCOMPARE(data["password"], Json("pw"));  // the original is untouched
    }

    // Nesting far deeper than the stack could follow: the walk stops at its bound and masks
    // what lies below it whole.
    void redact_json_of_deep_nesting() {
        Json deep = Json{{"password", "pw"}};
        for (int i = 0; i < 200000; ++i) {
            Json outer = (i % 2) ? Json::array() : Json::object();
            if (i % 2) outer.push_back(std::move(deep));
            else outer["k"] = std::move(deep);
            deep = std::move(outer);
        }
        const Json clean = redact_json(deep, true);
        const Json* at = &clean;
        int depth = 0;
        while (at->is_array() || at->is_object()) {
            at = at->is_array() ? &(*at)[0] : &(*at)["k"];
            ++depth;
        }
        QCOMPARE(*at, Json("***"));
        QCOMPARE(depth, 64);
        // Within the bound secrets are masked as ever.
        const Json shallow = {{"a", {{"b", {{"token", "t0k"}}}}}};
        QCOMPARE(redact_json(shallow)["a"]["b"]["token"], Json("***"));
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

    void payloads_are_logged_cut_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("short, as it is") << QByteArray("{\"a\":1}") << QByteArray("{\"a\":1}");
        QTest::newRow("exactly the limit") << QByteArray(300, 'x') << QByteArray(300, 'x');
        QTest::newRow("32 MiB frame") << QByteArray(32 << 20, 'x')
                                      << QByteArray(300, 'x') + "... (33554432 characters)";
        // 299 letters, then two-byte characters: the cut never splits one.
        QTest::newRow("never half a character") << QByteArray(299, 'a') + QByteArray("\xc3\xbc\xc3\xbc\xc3\xbc")
                                                << QByteArray(299, 'a') + "\xc3\xbc... (302 characters)";
    }
    void payloads_are_logged_cut() {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, shown);
        const std::string_view text(payload.constData(), static_cast<size_t>(payload.size()));
        QCOMPARE(QByteArray::fromStdString(log_payload(text)), shown);
        QCOMPARE(QByteArray::fromStdString(log_payload(QString::fromUtf8(payload))), shown);
        QCOMPARE(QByteArray::fromStdString(log_json_payload(Json(std::string(text)))), shown);
    }

    void long_records_and_the_buffer_stay_within_their_bytes() {
        install_log_handler();
        auto& buffer = LogBuffer::instance();
        const size_t old_max = buffer.max_bytes();
        buffer.clear();
        // A record of 32 MiB (a frame logged whole) is kept cut, with its length.
        log_warning("Test: {}", std::string(32 << 20, 'x'));
        auto records = buffer.records();
        QCOMPARE(records.size(), size_t(1));
        QVERIFY(records[0].text.size() <= MAX_LOG_RECORD_BYTES);
        QVERIFY(records[0].text.starts_with("Test: xxx"));
        QVERIFY(records[0].text.ends_with("... (record of 33554438 bytes cut)"));
        // A long record's secrets are masked: one in its head, and one the cut runs through.
        buffer.clear();
        const std::string head_secret = "password=hunter2 ";
        const std::string filler(MAX_LOG_RECORD_BYTES - head_secret.size() - 40, 'x');
        log_warning("Test: {}{} token={} {}", head_secret, filler, std::string(200, 'S'), std::string(32 << 20, 'x'));
        records = buffer.records();
        QCOMPARE(records.size(), size_t(1));
        QVERIFY(records[0].text.size() <= MAX_LOG_RECORD_BYTES);
        QVERIFY(records[0].text.starts_with("Test: password=***"));
        QVERIFY(!QString::fromStdString(records[0].text).contains("hunter2"));
        QVERIFY(!QString::fromStdString(records[0].text).contains(QStringLiteral("SSS")));

        // Many long records: the oldest go until the text fits the byte bound.
        buffer.set_max_bytes(100 * 1000);
        for (int i = 0; i < 50; ++i) log_info("Test: record {} {}", i, std::string(9000, 'y'));
        records = buffer.records();
        size_t bytes = 0;
        for (const auto& r : records) bytes += r.text.size();
        QVERIFY(bytes <= 100 * 1000);
        QCOMPARE(records.size(), size_t(11));  // 11 records of 9016 bytes fit in 100 000
        QVERIFY(records.back().text.starts_with("Test: record 49 "));
        buffer.set_max_bytes(old_max);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestFilesLogging)
#include "tst_files_logging.moc"
