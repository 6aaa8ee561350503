// The dashboard's video source against the devservice: the demo car's session answers a clip
// kept in the cache folder under a hashed name, which opens and shows the numbered frame asked
// for; a session without video answers nothing; an answer naming an address the client may not
// fetch from, or a clip larger than the limit, is refused with a log line and answers nothing.
#include "dashboard/data/service_video_source.h"
#include "core/input_limits.h"
#include "dashdata_kit.h"
#include "devservice/lap_video.h"
#include "devservice/video_clip.h"
#include "service/api/registration.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include "uix/video/video_decoder.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using namespace velmor;
using velmor::dashboard::ServiceVideoSource;

namespace {

// The demo user's Caterham in the first event: laps, and a video.
constexpr const char* WITH_VIDEO = "1";
// Another user's car: laps, no video.
constexpr const char* WITHOUT_VIDEO = "2";

// Asks until the look-up has ended (the change signal, or a short wait for an empty answer).
gauges::VideoData ask(ServiceVideoSource& source, const std::string& session, bool expect_video) {
    QSignalSpy changed(&source, &gauges::VideoDataSource::video_data_changed);
    gauges::VideoData first = source.get_video_data(session, "0", 400);
    if (!first.url.empty()) return first;
    if (expect_video)
        changed.wait(velmor::testing::wait_ms(20000));
    else
        QTest::qWait(1500);
    return source.get_video_data(session, "0", 400);
}

}  // namespace

class TestServiceVideoSource : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void a_session_with_video_answers_a_local_clip_that_plays() {
        velmor::testing::TempDir cache;
        ServiceVideoSource source(cache.file("videos"));
        source.set_token(token_);
        const gauges::VideoData v = ask(source, WITH_VIDEO, true);
        QVERIFY(!v.url.empty());
        QCOMPARE(v.time_offset, dev::LAP_VIDEO_LEAD_MINUTES);
        const QFileInfo file(QString::fromStdString(v.url));
        QVERIFY(file.isAbsolute());
        QCOMPARE(file.absolutePath(), QDir(cache.file("videos")).absolutePath());
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}\\.mp4$").match(file.fileName()).hasMatch(), qPrintable(file.fileName()));

        uix::VideoDecoder decoder;
        QCOMPARE(decoder.open(file.absoluteFilePath()), QString());
        QVERIFY(decoder.duration() > 60);
        QVERIFY(decoder.seek(30.0, true).valid);
        const QImage picture = decoder.convert();
        const int grey = qGray(picture.pixel(8, 8));
        const int expected = std::clamp(int((devservice::clip_frame_level(30 * dev::LAP_VIDEO_FPS) - 16) * 255.0 / 219.0 + 0.5), 0, 255);
        QVERIFY2(std::abs(grey - expected) <= 4, qPrintable(QStringLiteral("%1 %2").arg(grey).arg(expected)));

        // Asked again (another gauge, a refresh): the same file, no second download.
        service().clear_received();
        QCOMPARE(source.get_video_data(WITH_VIDEO, "0", 200).url, v.url);
        QCOMPARE(service().received().size(), size_t(0));
        // A new source over the same folder finds the clip on disk and fetches only the record.
        ServiceVideoSource again(cache.file("videos"));
        again.set_token(token_);
        QCOMPARE(ask(again, WITH_VIDEO, true).url, v.url);
        for (const Json& r : service().received())
            QVERIFY2(!QString::fromStdString(r["path"].get<std::string>()).startsWith("/media/"), r.dump().c_str());
    }

    void the_cache_keeps_the_newest_clips() {
        velmor::testing::TempDir cache;
        // Clips of earlier runs, oldest first.
        QStringList old;
        for (int i = 0; i < dashboard::MAX_CACHED_VIDEO_CLIPS; ++i) {
            old << cache.write(QStringLiteral("videos/%1.mp4").arg(i, 32, 10, QLatin1Char('0')), "old");
            QFile f(old.back());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-1000 + i), QFileDevice::FileModificationTime));
        }
        ServiceVideoSource source(cache.file("videos"));
        source.set_token(token_);
        const gauges::VideoData v = ask(source, WITH_VIDEO, true);
        QVERIFY(QFileInfo::exists(QString::fromStdString(v.url)));
        QVERIFY(!QFileInfo::exists(old.front()));
        for (qsizetype i = 1; i < old.size(); ++i) QVERIFY(QFileInfo::exists(old[i]));
    }

    void sessions_without_video_answer_none_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("camera");
        QTest::newRow("another user's car") << WITHOUT_VIDEO << "0";
        QTest::newRow("no such event device") << "999999" << "0";
        QTest::newRow("the second camera") << WITH_VIDEO << "1";
        QTest::newRow("not a record id") << "../1" << "0";
    }
    void sessions_without_video_answer_none() {
        QFETCH(QString, session);
        QFETCH(QString, camera);
        velmor::testing::TempDir cache;
        ServiceVideoSource source(cache.file("videos"));
        source.set_token(token_);
        QSignalSpy changed(&source, &gauges::VideoDataSource::video_data_changed);
        QVERIFY(source.get_video_data(session.toStdString(), camera.toStdString(), 400).url.empty());
        QTest::qWait(1500);
        QVERIFY(source.get_video_data(session.toStdString(), camera.toStdString(), 400).url.empty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(QDir(cache.file("videos")).entryList(QDir::Files).isEmpty());
    }

    // The GraphQL form's route table has no operation for a lap's video: the source asks the
    // service nothing there, and the Video page's laps get no clip (on REST the same car plays,
    // above).
    void the_graphql_form_asks_for_no_video() {
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        const auto back = qScopeGuard([this] { register_velmor_application("app", "", base(), BACKEND_REST); });
        velmor::testing::TempDir cache;
        ServiceVideoSource source(cache.file("videos"));
        source.set_token(token_);
        service().clear_received();
        for (const char* session : {WITH_VIDEO, "00000000-0000-4000-8000-000000000001"})
            QVERIFY(ask(source, session, false).url.empty());
        QCOMPARE(service().received().size(), size_t(0));
        QVERIFY(QDir(cache.file("videos")).entryList(QDir::Files).isEmpty());
    }

    void hostile_answers_are_refused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("max_bytes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("clear text to another host") << "http://video.example.com/lap.mp4" << qint64(0) << "is refused";
        QTest::newRow("a local file") << "file:///etc/passwd" << qint64(0) << "is refused";
        QTest::newRow("a relative address") << "../../etc/passwd" << qint64(0) << "no usable address";
        QTest::newRow("a clip over the limit") << "" << qint64(4096) << "could not be fetched";
        // Read as every answer is, with the depth limit: the address beside it is not used.
        QTest::newRow("nested past the depth limit") << "deep" << qint64(0) << "is malformed";
    }
    void hostile_answers_are_refused() {
        QFETCH(QString, url);
        QFETCH(qint64, max_bytes);
        QFETCH(QString, logged);
        velmor::testing::TempDir cache;
        ServiceVideoSource source(cache.file("videos"));
        source.set_token(token_);
        if (max_bytes > 0) source.set_max_clip_bytes(max_bytes);
        if (url == "deep") {
            Json deep = Json::array();
            for (int i = 0; i <= MAX_JSON_DEPTH; ++i) deep = Json::array({deep});
            service().force_error(QStringLiteral("/api/v1/eventdevices/%1/video").arg(WITH_VIDEO), 200,
                                  Json{{"url", this->url("/media/none.mp4")}, {"time_offset", 0.5}, {"extra", deep}});
        } else if (!url.isEmpty()) {
            service().force_error(QStringLiteral("/api/v1/eventdevices/%1/video").arg(WITH_VIDEO), 200,
                                  Json{{"url", url.toStdString()}, {"time_offset", 0.5}});
        }
        velmor::testing::LogCapture log;
        QVERIFY(ask(source, WITH_VIDEO, false).url.empty());
        const QStringList lines = log.matching(QStringLiteral("ServiceVideoSource:"));
        QVERIFY2(lines.size() == 1 && lines[0].contains(logged), qPrintable(lines.join('\n')));
        QVERIFY(QDir(cache.file("videos")).entryList(QDir::Files).isEmpty());
        for (const Json& r : service().received())
            QVERIFY2(!QString::fromStdString(r["path"].get<std::string>()).contains("etc"), r.dump().c_str());
    }
};

VELMOR_TEST_MAIN(TestServiceVideoSource)
#include "tst_service_video_source.moc"
