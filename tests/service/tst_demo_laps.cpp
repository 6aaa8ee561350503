// The devservice's laps carry the lap timer's channels: a demo lap's lap data on both forms
// (REST JSON lines, GraphQL MCAP) with its lap time, elapsed time, lap numbers and the
// predictive channels agreeing with each other; the live replay carries them lap after lap; and
// a log uploaded through the client's uploader becomes laps of its event device on both forms,
// while a log that gives no laps is stored with its reason and harms nothing.
#include "core/errors.h"
#include "devservice/lap_timing.h"
#include "devservice/live_replay.h"
#include "racecalc/converters/vbox_converter.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/upload/velmor_uploader.h"
#include "service/util/url_request.h"
#include "support/fake_clock.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <map>
#include "support/test_main.h"

using namespace velmor;

namespace {

std::string uuid_of(long long row) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(row, 12, 10, QLatin1Char('0')).toStdString();
}

// A lap's lines as channel -> values (numbers only), every line counted.
struct LapValues {
    std::map<std::string, std::vector<double>> channels;
    size_t lines = 0;
    const std::vector<double>& operator[](const std::string& name) const {
        static const std::vector<double> none;
        const auto it = channels.find(name);
        return it == channels.end() ? none : it->second;
    }
};

LapValues values_of(const JsonLines& lines) {
    LapValues out;
    for (std::string_view line : lines) {
        ++out.lines;
        const Json parsed = parse_json(line);
        for (const Json& v : parsed["values"])
            if (v.contains("value") && v["value"].is_number()) out.channels[v["name"].get<std::string>()].push_back(v["value"].get<double>());
    }
    return out;
}

// One recorded lap as a form lists it.
struct ListedLap {
    std::string id;  // row id (REST) or UUID (GraphQL)
    long long number = 0;
    double lap_time = 0;  // minutes
};

const char* const LAP_CHANNELS[] = {"ElapsedTime", "LapTime", "PredTime", "LapDelta", "CurrentLap", "LapCount"};

}  // namespace

class TestDemoLaps : public QObject, public testing::ServiceTest {
    Q_OBJECT

    QTemporaryDir dir_;

    std::string bearer() const { return "Bearer " + service().valid_token().toStdString(); }

    // POST /graphql/ with the service's token; the answer's "data".
    Json graphql(const std::string& operation, const std::string& query, const Json& variables) const {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(QString::fromStdString(url("/graphql/"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("Authorization", service().valid_token().toUtf8());
        const Json body{{"query", operation + " " + query}, {"variables", variables}};
        QNetworkReply* reply = net.post(request, QByteArray::fromStdString(to_compact_json(body)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(testing::wait_ms(20000), &loop, &QEventLoop::quit);
        loop.exec();
        const Json answer = parse_json(reply->readAll().toStdString());
        reply->deleteLater();
        return answer.value("data", Json(nullptr));
    }

    // The laps of an event device on one form, in lap order.
    std::vector<ListedLap> laps_of(bool on_graphql, long long eventdevice) const {
        std::vector<ListedLap> laps;
        if (on_graphql) {
            const Json data = graphql("query Laps", "($eventDeviceId: ID!) { laps { id lapNumber lapTime } }",
                                      Json{{"eventDeviceId", uuid_of(eventdevice)}});
            for (const Json& l : data["laps"])
                laps.push_back({l["id"].get<std::string>(), l["lapNumber"].get<long long>(), l["lapTime"].get<double>()});
        } else {
            const Json page = std::get<Json>(synchronous_url_request(
                url("/api/v1/eventdevices/" + std::to_string(eventdevice) + "/laps?per_page=100"), Json{{"Authorization", bearer()}}));
            for (const Json& l : page["laps"])
                laps.push_back({std::to_string(l["id"].get<long long>()), l["lap_number"].get<long long>(), l["lap_time"].get<double>()});
        }
        std::sort(laps.begin(), laps.end(), [](const ListedLap& a, const ListedLap& b) { return a.number < b.number; });
        return laps;
    }

    // A lap's data on one form: REST JSON lines, or the GraphQL MCAP read back into lines.
    LapValues lap_data(bool on_graphql, const ListedLap& lap) const {
        if (on_graphql) {
            const Json data = graphql("query LapData", "($id: ID!) { lapById { lapData } }", Json{{"id", lap.id}});
            return values_of(mcap_base64_to_legacy_lap_stream(data["lapById"]["lapData"]));
        }
        return values_of(std::get<JsonLines>(
            synchronous_url_request(url("/api/v1/laps/" + lap.id + "/data"), Json{{"Authorization", bearer()}},
                                    testing::wait_ms(DEFAULT_TIMEOUT * 1000) / 1000.0)));
    }

    // Uploads a file with the client's uploader (on the form registered) and waits for its end.
    QString upload(const QString& path, bool on_graphql, long long event_id, long long device_id) {
        VelmorAPI api(token_);
        const Json event = on_graphql ? Json(uuid_of(event_id)) : Json(event_id);
        const Json device = on_graphql ? Json(uuid_of(device_id)) : Json(device_id);
        std::atomic<int> finals{0};
        std::string outcome;
        std::mutex mutex;
        VelmorUploader::upload_logfile(api, event, device, "Vexacord", "1.0.0", path, [&](const UploadProgress& p) {
            if (p.upload_status != VelmorUploadStatus::SUCCESS && p.upload_status != VelmorUploadStatus::FAILURE &&
                p.upload_status != VelmorUploadStatus::CANCELED)
                return;
            std::lock_guard lock(mutex);
            outcome = upload_status_text(p.upload_status) + (p.exception_msg ? ": " + *p.exception_msg : std::string());
            ++finals;
        });
        if (!QTest::qWaitFor([&] { return finals.load() > 0; }, velmor::testing::wait_ms(60000))) return QStringLiteral("no final report");
        std::lock_guard lock(mutex);
        return QString::fromStdString(outcome);
    }

    void use_form(bool on_graphql) {
        register_velmor_application("app", "", base(), on_graphql ? BACKEND_GRAPHQL : BACKEND_REST, url("/graphql/"));
    }

    // A drive of the demo's Harrowmere Grand Prix circuit as an own CSV log: three planned laps
    // between an out-lap and part of an in-lap, timed in the client first when `timed`.
    QString drive_log(const QString& name, bool timed) {
        dev::SessionPlan plan;
        plan.venue = dev::live_replay_venue();
        plan.lap_seconds = {101.0, 99.5, 100.2};
        IntermediateTelemetryObject log = dev::time_session(plan).log;
        // The drive as a logger writes it: its clock, speed, engine and positions only.
        for (int i = int(log.channels.size()) - 1; i >= 0; --i)
            if (BaseTelemetryConverter::is_reserved_channel_name(log.channels[size_t(i)].name) &&
                log.channels[size_t(i)].name != "Interval" && log.channels[size_t(i)].name != "Speed" &&
                log.channels[size_t(i)].name != "Latitude" && log.channels[size_t(i)].name != "Longitude")
                log.remove_channel(size_t(i));
        for (const char* extra : {"PredTime", "LapDelta"})
            if (const int i = log.get_channel_index(extra); i >= 0) log.remove_channel(size_t(i));
        for (auto& c : log.channels)
            if (c.name == "Latitude" || c.name == "Longitude") c.precision = 7;
        log.widen_ranges();
        BaseTelemetryConverter::ensure_utc_channel(log, 1765000000000);
        if (timed) {
            const auto track = dev::venue_track(plan.venue);
            BaseTelemetryConverter::apply_laptiming(log, &*track);
        }
        const QString path = dir_.filePath(name);
        BaseTelemetryConverter::haphazard_QVN_export(log, path, no_callback, UPLOAD_TARGET_SAMPLE_RATE_HZ);
        return path;
    }

private slots:
    void initTestCase() { start_service(); }
    void init() {
        prepare_service();
        VelmorUploader::set_upload_timeouts_ms(0, 0);
    }
    void cleanup() {
        VelmorUploader::cancel_velmor_upload();
        QTRY_VERIFY(!VelmorUploader::upload_active());
        set_compat_sync_executor({});
        unregister_velmor_application();
    }
    void cleanupTestCase() { stop_service(); }

    void demo_laps_carry_the_lap_timers_channels_data() {
        QTest::addColumn<bool>("on_graphql");
        QTest::newRow("REST JSON lines") << false;
        QTest::newRow("GraphQL MCAP") << true;
    }
    // The first laps of the car in the track day that runs now.
    void demo_laps_carry_the_lap_timers_channels() {
        QFETCH(bool, on_graphql);
        const std::vector<ListedLap> laps = laps_of(on_graphql, 1);
        QVERIFY(laps.size() >= 4);
        std::vector<LapValues> data;
        for (size_t i = 0; i < 4; ++i) data.push_back(lap_data(on_graphql, laps[i]));
        for (size_t i = 0; i < 3; ++i) {
            const ListedLap& lap = laps[i];
            const LapValues& v = data[i];
            const QByteArray where = QByteArray("lap ") + QByteArray::number(lap.number);
            QVERIFY2(v.lines > 500, where);
            for (const char* channel : LAP_CHANNELS) QVERIFY2(v[channel].size() == v.lines, where + " " + channel);
            // Lap numbers: the lap in progress is this one, the laps before it are counted.
            for (size_t k = 0; k < v.lines; ++k) {
                QCOMPARE(v["CurrentLap"][k], double(lap.number));
                QCOMPARE(v["LapCount"][k], double(lap.number - 1));
            }
            // Elapsed time (minutes) grows from the lap's start to its end, which the lap time is.
            const auto& elapsed = v["ElapsedTime"];
            QVERIFY2(std::is_sorted(elapsed.begin(), elapsed.end()), where);
            QVERIFY2(elapsed.front() * 60.0 < (lap.number == 1 ? 1.0 : 0.1), where);  // the first lap starts at the launch
            QVERIFY2(elapsed.back() <= lap.lap_time && (lap.lap_time - elapsed.back()) * 60.0 < 0.15, where);
            // The lap's time is the one the next lap shows as the last lap time.
            QCOMPARE(data[i + 1]["LapTime"].front(), lap.lap_time);
            QCOMPARE(v["LapTime"].back(), i == 0 ? 0.0 : laps[i - 1].lap_time);
            // Predicted time and delta against the fastest lap before: none on the first lap;
            // at the line the prediction is the lap's own time.
            const auto& predicted = v["PredTime"];
            const auto& delta = v["LapDelta"];
            if (i == 0) {
                QVERIFY(std::all_of(predicted.begin(), predicted.end(), [](double p) { return p == 0; }));
                continue;
            }
            double best = laps[0].lap_time;
            for (size_t k = 1; k < i; ++k) best = std::min(best, laps[k].lap_time);
            QVERIFY2(std::all_of(predicted.begin(), predicted.end(), [](double p) { return p > 0; }), where);
            QVERIFY2(std::abs(predicted.back() - lap.lap_time) * 60.0 < 0.3, where);
            QVERIFY2(std::abs(delta.back() - (lap.lap_time - best) * 60.0) < 0.3, where);
            QVERIFY2(std::abs(predicted[v.lines / 2] - best - delta[v.lines / 2] / 60.0) < 1e-5, where);
        }
    }

    // Both forms list the same lap times.
    void both_forms_list_the_timers_lap_times() {
        const auto rest = laps_of(false, 1);
        const auto gql = laps_of(true, 1);
        QCOMPARE(gql.size(), rest.size());
        for (size_t i = 0; i < rest.size(); ++i) {
            QCOMPARE(gql[i].number, rest[i].number);
            QCOMPARE(gql[i].lap_time, rest[i].lap_time);
        }
    }

    // The live replay lap after lap: the counts go on, the lap time is the replayed lap's once
    // it was driven, and the prediction runs against the reference lap.
    void live_replay_carries_the_lap_timing() {
        const dev::RecordedLap recorded = dev::demo_recorded_lap();
        QVERIFY(std::abs(recorded.lap_time - 96.4) < 0.2);
        FakeClock clock;
        dev::LapReplay replay(recorded, &clock);
        std::vector<Json> samples;
        std::vector<double> lap_notices;
        replay.on_sample = [&](const Json& s) { samples.push_back(s); };
        replay.on_lap = [&](const Json& l) { lap_notices.push_back(l["lap_time"].get<double>()); };
        replay.start();
        for (int i = 0; i < 2 * 970; ++i) clock.advance(0.1);
        replay.stop();
        QCOMPARE(lap_notices.size(), size_t(2));
        QCOMPARE(lap_notices.front(), dev::lap_minutes_answered(recorded.lap_time / 60.0));  // minutes, as every lap time
        QVERIFY(samples.size() > 1900);
        double last_elapsed = -1;
        long long last_count = -1;
        for (const Json& s : samples) {
            for (const char* channel : LAP_CHANNELS) QVERIFY2(s.contains(channel), channel);
            const long long count = s["LapCount"].get<long long>();
            QCOMPARE(s["CurrentLap"].get<long long>(), count + 1);
            const double elapsed = s["ElapsedTime"].get<double>();
            if (count == last_count) QVERIFY(elapsed >= last_elapsed);
            if (count > 1) QCOMPARE(s["LapTime"].get<double>(), dev::lap_minutes_answered(recorded.lap_time / 60.0));
            QVERIFY(s["PredTime"].get<double>() > 0);
            last_elapsed = elapsed;
            last_count = count;
        }
        QCOMPARE(last_count, samples.front()["LapCount"].get<long long>() + 2);
    }

    // A held replay sends nothing, and on release goes on with the sample after the last one
    // sent, at the lap's rate: none is owed for the time held.
    void live_replay_holds_where_it_is() {
        const dev::RecordedLap recorded = dev::demo_recorded_lap();
        FakeClock clock;
        dev::LapReplay replay(recorded, &clock);
        std::vector<double> intervals;
        replay.on_sample = [&](const Json& s) { intervals.push_back(s["Interval"].get<double>()); };
        replay.start();
        for (int i = 0; i < 20; ++i) clock.advance(0.1);
        const size_t before = intervals.size();
        QVERIFY(before >= 19);
        replay.hold(true);
        QVERIFY(replay.held());
        for (int i = 0; i < 50; ++i) clock.advance(0.1);
        QCOMPARE(intervals.size(), before);
        replay.hold(false);
        for (int i = 0; i < 20; ++i) clock.advance(0.1);
        QVERIFY(intervals.size() >= before + 19 && intervals.size() <= before + 21);
        QCOMPARE(intervals[before], recorded.samples[before]["Interval"].get<double>());
        replay.stop();
    }

    void uploaded_log_becomes_laps_data() {
        QTest::addColumn<bool>("on_graphql");
        QTest::addColumn<bool>("timed");
        QTest::newRow("REST, untimed drive: timed by the service") << false << false;
        QTest::newRow("REST, laps timed in the client") << false << true;
        QTest::newRow("GraphQL, untimed drive: timed by the service") << true << false;
        QTest::newRow("GraphQL, laps timed in the client") << true << true;
    }
    // The car's track day: the log's three laps follow its laps, with the lap timer's channels.
    void uploaded_log_becomes_laps() {
        QFETCH(bool, on_graphql);
        QFETCH(bool, timed);
        const QString path = drive_log(QStringLiteral("drive.log"), timed);
        use_form(on_graphql);
        const auto before = laps_of(on_graphql, 1);
        QCOMPARE(upload(path, on_graphql, 1, 1), QStringLiteral("success"));
        const Json import = service().received_uploads().back()["import"];
        QVERIFY2(import.value("laps", 0) == 3, to_compact_json(import).c_str());
        QCOMPARE(import["timed"].get<bool>(), !timed);

        const auto after = laps_of(on_graphql, 1);
        QCOMPARE(after.size(), before.size() + 3);
        const std::vector<double> planned{101.0, 99.5, 100.2};
        for (size_t i = 0; i < 3; ++i) {
            const ListedLap& lap = after[before.size() + i];
            QCOMPARE(lap.number, before.back().number + 1 + (long long)i);
            QVERIFY2(std::abs(lap.lap_time * 60.0 - planned[i]) < 0.2, qPrintable(QString::number(lap.lap_time * 60.0)));
            const LapValues v = lap_data(on_graphql, lap);
            QVERIFY(v.lines > 900);
            for (const char* channel : LAP_CHANNELS) QVERIFY2(v[channel].size() == v.lines, channel);
            QVERIFY(v["Latitude"].size() == v.lines);
        }
        // The other form lists them too.
        QCOMPARE(laps_of(!on_graphql, 1).size(), after.size());
    }

    void log_without_laps_is_stored_with_its_reason_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("real VBOX log of another writer, a car standing") << "vbox" << "no finished lap";
        QTest::newRow("not a log") << "junk" << "no reader reads the log";
        QTest::newRow("larger than the service reads") << "large" << "more than the";
    }
    // The upload succeeds (the body was stored), the reason is kept, no lap appears, and the
    // service goes on answering.
    void log_without_laps_is_stored_with_its_reason() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = dir_.filePath(kind + QStringLiteral(".log"));
        if (kind == QLatin1String("vbox")) {
            const QString real = testing::shared_fixture_path(QStringLiteral("vbox/sample-new-format.vbo"));
            VELMOR_SKIP_WITHOUT_FIXTURE(real);
            auto log = VBoxTelemetryConverter().convert(real, no_callback, std::nullopt, CancellationToken::never());
            QVERIFY(log);
            BaseTelemetryConverter::haphazard_QVN_export(*log, path, no_callback, UPLOAD_TARGET_SAMPLE_RATE_HZ);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("junk")) {
                static constexpr char junk[] = "\x00\x01 not|a|log\n\xff\xfe";
                f.write(junk, sizeof junk - 1);
            } else {
                const QByteArray block(1 << 20, 'a');
                for (int i = 0; i < 17; ++i) f.write(block);
            }
        }
        use_form(false);
        const size_t laps_before = laps_of(false, 1).size();
        QCOMPARE(upload(path, false, 1, 1), QStringLiteral("success"));
        const Json import = service().received_uploads().back()["import"];
        QVERIFY2(QString::fromStdString(import.value("error", std::string())).contains(reason), to_compact_json(import).c_str());
        QCOMPARE(laps_of(false, 1).size(), laps_before);
    }
};

VELMOR_TEST_MAIN(TestDemoLaps)
#include "tst_demo_laps.moc"
