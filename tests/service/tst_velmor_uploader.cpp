// The log uploader against the devservice: the slot, the streamed PUT to the upload host
// (tokenless, 1 MiB chunks, each whole percentage once), the registration, and every way an
// upload ends (success, cancel at each stage, slot, PUT and registration failures, a stalled
// PUT), each with exactly one final report and the uploader ready for the next upload.
#include "core/errors.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/upload/velmor_uploader.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include "support/test_main.h"
#include <mutex>

using namespace velmor;

namespace {

// Every report of one upload, from whichever thread it came.
class UploadReportLog {
public:
    // The returned callback keeps a pointer to this log, so the log must outlive the upload. The
    // hook runs after the lock is released: it may cancel or start an upload, and a report that
    // this brings back into the same log would deadlock on the non-recursive mutex if it were
    // still held.
    UploadProgressCallback callback(std::function<void(const UploadProgress&)> also = {}) {
        return [this, also](const UploadProgress& p) {
            {
                std::lock_guard lock(mutex_);
                reports_.push_back(p);
            }
            if (also) also(p);
        };
    }
    // Returns a copy taken under the lock, so finals() and lines() can walk it while another
    // thread goes on adding reports.
    std::vector<UploadProgress> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // The final reports so far.
    int finals() const {
        int n = 0;
        for (const auto& p : reports()) n += is_final(p.upload_status) ? 1 : 0;
        return n;
    }
    // "uploading", "uploading 66", ..., "success" / "failure: <message>".
    QStringList lines() const {
        QStringList out;
        for (const auto& p : reports()) {
            QString line = QString::fromLatin1(upload_status_text(p.upload_status));
            // Tests whether a percentage is present, not its value, so a report of 0 would still
            // print as "uploading 0".
            if (p.pct) line += QStringLiteral(" %1").arg(*p.pct);
            if (p.exception_msg) line += QStringLiteral(": ") + QString::fromStdString(*p.exception_msg);
            out << line;
        }
        return out;
    }
    // Takes two snapshots, which is harmless because reports are only ever added: a list that was
    // not empty stays so.
    QString last() const { return lines().isEmpty() ? QString() : lines().last(); }
    static bool is_final(VelmorUploadStatus s) {
        return s == VelmorUploadStatus::SUCCESS || s == VelmorUploadStatus::CANCELED || s == VelmorUploadStatus::FAILURE;
    }

private:
    mutable std::mutex mutex_;
    std::vector<UploadProgress> reports_;
};

// Writes size bytes of a repeating alphabet and returns the path. An existing file of that name is
// truncated, so data rows can reuse names, and the QFile destructor closes the file before the
// caller uses it.
QString uploader_file(const QTemporaryDir& dir, const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(65536, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) block[i] = char('a' + i % 26);
    // The last write is cut to what is left: 3000 bytes take one short write, 1572864 bytes take
    // 24 full blocks, and size 0 skips the loop and leaves an empty file.
    for (qint64 left = size; left > 0; left -= block.size()) f.write(block.constData(), std::min<qint64>(left, block.size()));
    return path;
}

// Starts with the bare report that carries no percentage, so {66, 100} becomes "uploading",
// "uploading 66", "uploading 100".
QStringList uploading_pcts(std::initializer_list<int> pcts) {
    QStringList out{QStringLiteral("uploading")};
    for (int p : pcts) out << QStringLiteral("uploading %1").arg(p);
    return out;
}

}  // namespace

// Qt Test runs the private slots, once per row where a _data slot exists, with init() and
// cleanup() around each row. The uploader is driven through static functions, so a running upload
// and the time-outs carry over from one test to the next unless they are reset.
class TestVelmorUploader : public QObject, public testing::ServiceTest {
    Q_OBJECT

    std::unique_ptr<VelmorAPI> api_;
    QTemporaryDir dir_;

    // The registrations and PUTs the service saw.
    int registrations() const {
        // Only a POST to exactly this path counts. The tests compare this number as it stands,
        // whereas puts() is compared with a count taken before the upload.
        int n = 0;
        for (const Json& r : service().received())
            n += r["method"] == "POST" && r["path"] == "/api/v1/logfiles" ? 1 : 0;
        return n;
    }
    size_t puts() const { return service().received_uploads().size(); }

    // The log's one final report; with then_idle, no upload runs after it (a final report may
    // itself start the next upload, which then runs on).
    static bool wait_final(const UploadReportLog& log, bool then_idle = true) {
        // Waits with the event loop running and gives false if no final report comes in time. The
        // later check for exactly one also catches a second final report that arrives within the
        // extra 50 ms.
        if (!QTest::qWaitFor([&] { return log.finals() >= 1; }, velmor::testing::wait_ms(20000))) return false;
        QTest::qWait(50);  // nothing comes after the final report
        return log.finals() == 1 && (!then_idle || !VelmorUploader::upload_active());
    }

private slots:
    void initTestCase() { start_service(); }
    void init() {
        prepare_service();
        api_ = std::make_unique<VelmorAPI>(token_);
        // A test that fails halfway returns before its own reset, so short time-outs left by it
        // are cleared here.
        VelmorUploader::set_upload_timeouts_ms(0, 0);
    }
    void cleanup() {
        // A failed test can leave its upload running. The upload was given a reference to *api_,
        // so it has to be over before api_ is destroyed.
        VelmorUploader::cancel_velmor_upload();
        QTRY_VERIFY(!VelmorUploader::upload_active());
        api_.reset();
    }
    void cleanupTestCase() { stop_service(); }

    void uploads_and_registers_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("progress");
        QTest::newRow("10 MiB: every tenth once") << qint64(10 * 1048576)
                                                  << uploading_pcts({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
        // The first 1 MiB chunk is 1048576 of 1572864 bytes, or 66.67 percent, cut down to 66; the
        // remaining half chunk brings it to 100.
        QTest::newRow("1.5 MiB: 66 then 100") << qint64(1572864) << uploading_pcts({66, 100});
        QTest::newRow("one byte") << qint64(1) << uploading_pcts({100});
    }
    void uploads_and_registers() {
        QFETCH(qint64, size);
        QFETCH(QStringList, progress);
        const QString path = uploader_file(dir_, QStringLiteral("log.log"), size);
        const size_t before = puts();
        UploadReportLog log;
        VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", path, log.callback());
        QVERIFY(wait_final(log));
        // Compares the whole sequence, so a repeated, missing or misplaced report fails as well as
        // a wrong ending.
        QCOMPARE(log.lines(), progress + QStringList({"registering", "success"}));

        // One tokenless PUT of exactly the file, then one registration naming its source.
        const Json uploads = service().received_uploads();
        // Exactly one new entry also guarantees that back() is the PUT of this upload and not an
        // earlier one.
        QCOMPARE(uploads.size(), before + 1);
        const Json& put = uploads.back();
        QCOMPARE(put["authorization"], Json(false));
        QCOMPARE(put["content_type"], Json("application/octet-stream"));
        QCOMPARE(put["content_length"], Json(size));
        QCOMPARE(put["status"], Json(200));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(put["sha256"].get<std::string>(),
                 QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString());
        QCOMPARE(registrations(), 1);
        const Json last = last_received();
        // The body is form-encoded: %5B and %5D are the square brackets in logfile[source] and
        // logfile[source_ver].
        QVERIFY(last["body"].get<std::string>().find("logfile%5Bsource%5D=VBox&logfile%5Bsource_ver%5D=1.0.0") !=
                std::string::npos);
    }

    void failures_end_once_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("expected_puts");
        QTest::addColumn<int>("expected_registrations");
        QTest::newRow("empty file") << "empty" << "failure: Cannot upload, file is empty" << 0 << 0;
        // The endings are matched as prefixes. This one stops before the path, which changes with
        // the temporary directory; the check for a trailing ": " then proves that something
        // follows.
        QTest::newRow("missing file") << "missing" << "failure: No such file: " << 0 << 0;
        QTest::newRow("PUT answered 403") << "403" << "failure: Upload failed with status code 403: AccessDenied" << 1 << 0;
        // A slot request that is answered with a refusal ends in "failure", one that gets no
        // answer ends in "error"; in both cases no PUT may follow.
        QTest::newRow("slot refused") << "slot" << "failure: failure" << 0 << 0;
        QTest::newRow("slot without connection") << "no service" << "failure: error" << 0 << 0;
        QTest::newRow("registration refused") << "register 422" << "failure: failure" << 1 << 1;
        QTest::newRow("registration answered 200 without a redirect") << "register 200" << "failure: failure" << 1 << 1;
        QTest::newRow("PUT stalls") << "stall" << "failure: The upload timed out: no data moved for 0.3 s" << 1 << 0;
    }
    void failures_end_once() {
        QFETCH(QString, scenario);
        QFETCH(QString, ending);
        QFETCH(int, expected_puts);
        QFETCH(int, expected_registrations);
        // The stall row needs a body larger than the 1048576 handed to stall_next_upload(); for
        // the others 3000 bytes, a single chunk, are enough.
        QString path = uploader_file(dir_, QStringLiteral("f.log"), scenario == "stall" ? 4 * 1048576 : 3000);
        Json device = 1;
        std::function<void(const UploadProgress&)> hook;
        if (scenario == "empty") path = uploader_file(dir_, QStringLiteral("empty.log"), 0);
        if (scenario == "missing") path = dir_.filePath(QStringLiteral("nothing-here.log"));
        if (scenario == "403") service().fail_next_upload(403, "AccessDenied");
        if (scenario == "slot") device = 999;
        // Points the application at a local port where no service is expected, so the slot request
        // cannot connect. The address stays in force until prepare_service() is called again
        // further down.
        if (scenario == "no service") register_velmor_application("app", "", "http://127.0.0.1:1", BACKEND_REST);
        if (scenario.startsWith("register")) {
            // Once the body is in, the registration is answered otherwise.
            const int status = scenario.endsWith("200") ? 200 : 422;
            // Relies on REGISTERING being reported after the PUT and before the registration
            // request goes out. The status is captured by value because the hook is called after
            // this block has ended.
            hook = [this, status](const UploadProgress& p) {
                if (p.upload_status == VelmorUploadStatus::REGISTERING)
                    service().force_error(QStringLiteral("/api/v1/logfiles"), status, Json{{"ok", status == 200}});
            };
        }
        if (scenario == "stall") {
            // 300 ms is the 0.3 s named in the expected message.
            VelmorUploader::set_upload_timeouts_ms(0, 300);
            service().stall_next_upload(1048576);
        }
        const size_t puts_before = puts();
        UploadReportLog log;
        VelmorUploader::upload_logfile(*api_, 3, device, "VBox", "1.0.0", path, log.callback(hook));
        QVERIFY(wait_final(log));
        QVERIFY2(log.last().startsWith(ending), qPrintable(log.last()));
        QVERIFY(!log.last().endsWith(": "));
        QCOMPARE(int(puts() - puts_before), expected_puts);
        QCOMPARE(registrations(), expected_registrations);
        // The empty file is found only after the first "uploading" report, so exactly two reports
        // are expected.
        if (scenario == "empty") QCOMPARE(log.lines(), (QStringList{"uploading", ending}));

        // The uploader takes the next upload.
        if (scenario == "no service") prepare_service();
        // Without this the follow-up upload of the stall row would still run under the 300 ms
        // limit.
        VelmorUploader::set_upload_timeouts_ms(0, 0);
        UploadReportLog next;
        VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", uploader_file(dir_, "next.log", 10), next.callback());
        QVERIFY(wait_final(next));
        QCOMPARE(next.last(), QStringLiteral("success"));
    }

    // A host behind a slow link reads steadily, far slower than the body comes: the upload is
    // judged by the bytes it hands over, so it goes on as long as they keep moving, however
    // much longer than the time-out the whole body takes.
    void a_slow_but_moving_upload_succeeds() {
        const qint64 size = 3 * 1048576;
        const QString path = uploader_file(dir_, QStringLiteral("slow.log"), size);
        // If the throttle below counts bytes per second, 3 MiB take about 3 s, five times this
        // limit; a time-out measured over the whole body would therefore fail the upload.
        VelmorUploader::set_upload_timeouts_ms(0, 600);
        service().throttle_next_upload(1024 * 1024);
        UploadReportLog log;
        VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", path, log.callback());
        QVERIFY(wait_final(log));
        VelmorUploader::set_upload_timeouts_ms(0, 0);
        QCOMPARE(log.last(), QStringLiteral("success"));
        const Json put = service().received_uploads().back();
        QCOMPARE(put["size"].get<qint64>(), size);
        QCOMPARE(put["status"], Json(200));
    }

    void cancels_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("expected_puts");
        QTest::addColumn<int>("expected_registrations");
        QTest::newRow("before the slot answer: the worker ends at once") << "start" << 0 << 0;
        QTest::newRow("while the body is sent") << "body" << 1 << 0;
        // A cancel at this stage comes too late to hold back the request: one registration is
        // still expected, although the upload ends as canceled.
        QTest::newRow("while registering: registered, reported cancelled") << "registering" << 1 << 1;
        QTest::newRow("while the host has stopped reading") << "stalled" << 1 << 0;
    }
    void cancels() {
        QFETCH(QString, when);
        QFETCH(int, expected_puts);
        QFETCH(int, expected_registrations);
        // Each 1 MiB chunk of 8 MiB is 12.5 percent, so the first reports 12 and the second 25.
        // The "body" row cancels on the first and checks that the second never shows.
        const QString path = uploader_file(dir_, QStringLiteral("c.log"), 8 * 1048576);
        const size_t puts_before = puts();
        UploadReportLog log;
        auto hook = [when](const UploadProgress& p) {
            // A report without a percentage compares unequal to 12. The cancel is made from inside
            // the progress callback, so the uploader must accept being called back there.
            if ((when == "body" && p.pct == 12) || (when == "registering" && p.upload_status == VelmorUploadStatus::REGISTERING))
                VelmorUploader::cancel_velmor_upload();
        };
        // The host is told to stall before the upload starts, so the PUT cannot get ahead of it.
        if (when == "stalled") service().stall_next_upload(1048576);
        VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", path, log.callback(hook));
        if (when == "start") VelmorUploader::cancel_velmor_upload();
        if (when == "stalled") {
            // No chunk is read while the host reads nothing; the cancel still ends the PUT.
            QTRY_VERIFY(puts() > puts_before && service().received_uploads().back()["stalled"] == Json(true));
            VelmorUploader::cancel_velmor_upload();
        }
        QVERIFY(wait_final(log));
        QCOMPARE(log.last(), QStringLiteral("canceled"));
        QCOMPARE(int(puts() - puts_before), expected_puts);
        QCOMPARE(registrations(), expected_registrations);
        if (when == "body") {
            // Stopped before the next chunk: the host got less than the file.
            QVERIFY(log.lines().contains("uploading 12"));
            QVERIFY(!log.lines().contains("uploading 25"));
            // "size" is what the host received, unlike "content_length", which is what the request
            // announced.
            QVERIFY(service().received_uploads().back()["size"].get<qint64>() < 8 * 1048576);
        }
    }

    void a_second_upload_is_refused_while_one_runs() {
        const QString path = uploader_file(dir_, QStringLiteral("a.log"), 2000);
        UploadReportLog first, second;
        VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", path, first.callback());
        VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", path, second.callback());
        // Checked without waiting: the refusal must reach the second callback before
        // upload_logfile() returns, and it comes as a failure report, not as an exception.
        QCOMPARE(second.lines(), QStringList{"failure: A Velmor upload is already in progress"});
        QVERIFY(wait_final(first));
        QCOMPARE(first.last(), QStringLiteral("success"));
        // Looks again after the first upload has ended, so that none of its reports can have
        // strayed into the refused one's log.
        QCOMPARE(second.lines().size(), 1);
    }

    void the_final_report_may_start_the_next_upload() {
        const QString path = uploader_file(dir_, QStringLiteral("b.log"), 2000);
        UploadReportLog first, second;
        // Passes nullptr where the other tests pass 3; the upload must succeed just the same.
        VelmorUploader::upload_logfile(*api_, nullptr, 1, "VBox", "1.0.0", path,
                                       first.callback([&](const UploadProgress& p) {
                                           // The uploader must already be free when it delivers
                                           // SUCCESS, or the nested call would be refused as
                                           // already in progress.
                                           if (p.upload_status == VelmorUploadStatus::SUCCESS)
                                               VelmorUploader::upload_logfile(*api_, 3, 1, "VBox", "1.0.0", path,
                                                                              second.callback());
                                       }));
        // Does not ask for an idle uploader, because the second upload may be running by now; the
        // next wait does.
        QVERIFY(wait_final(first, false));
        QVERIFY(wait_final(second));
        QCOMPARE(second.last(), QStringLiteral("success"));
        QCOMPARE(registrations(), 2);
    }

    void arguments_are_checked_first_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("with_callback");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("source_ver");
        QTest::addColumn<QString>("error");
        // The rows fix the order of the checks: this one lacks all four arguments, yet only the
        // path is named. The next lacks callback and source, and the callback is named.
        QTest::newRow("no path") << "" << false << "" << "" << "logfile_path is required";
        QTest::newRow("no callback") << "x.log" << false << "" << "" << "upload_progress_cb is required";
        QTest::newRow("no source") << "x.log" << true << "" << "1.0" << "source is required";
        QTest::newRow("no version") << "x.log" << true << "VBox" << "" << "source_ver is required";
    }
    void arguments_are_checked_first() {
        QFETCH(QString, path);
        QFETCH(bool, with_callback);
        QFETCH(QString, source);
        QFETCH(QString, source_ver);
        QFETCH(QString, error);
        UploadReportLog log;
        try {
            // Bad arguments are thrown to the caller as ValueError, unlike a missing or empty
            // file, which is reported through the callback. "x.log" is never created here, so
            // these checks must also come before any look at the file.
            VelmorUploader::upload_logfile(*api_, 3, 1, source.toStdString(), source_ver.toStdString(), path,
                                           with_callback ? log.callback() : UploadProgressCallback());
            QFAIL("no error");
        } catch (const ValueError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // A rejected call must leave no trace: no upload marked as running, no report and no
        // request to the service.
        QVERIFY(!VelmorUploader::upload_active());
        QVERIFY(log.lines().isEmpty());
        QVERIFY(service().received().empty());
    }
};

// The moc file has to be included below because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
VELMOR_TEST_GUILESS_MAIN(TestVelmorUploader)
#include "tst_velmor_uploader.moc"
