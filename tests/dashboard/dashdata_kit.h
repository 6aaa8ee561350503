#pragma once
// The dashboard's data side wired as the shell wires it, with recording stand-ins for the page
// collection and the playback bar, for the tests that run it against the devservice.
#include "core/channels.h"
#include "dashboard/data/dashboard_screen.h"
#include "dashboard/data/laps_list_view.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"

#include "support/service/service_test.h"
#include "support/qtest_lean.h"
#include "support/testkit.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <memory>

namespace velmor::testing {

using namespace velmor::dashboard;

// Every call of the dashboard's fan-out, in order.
struct DashdataPages : PageCollectionCalls {
    Json calls = Json::array();
    std::function<void(const SourceRef&)> on_add;
    bool off_gui_thread = false;
    void note(Json c) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_gui_thread = true;
        calls.push_back(std::move(c));
    }
    void lap_event(const gauges::LapEvent& e) override {
        switch (e.kind) {
            case gauges::LapEventKind::lap_added:
                note({"add", e.lap.text()});
                if (on_add) on_add(e.lap);
                break;
            case gauges::LapEventKind::lap_removed: note({"remove", e.lap.text()}); break;
            case gauges::LapEventKind::data_cleared: note({"clear", e.lap.text()}); break;
            case gauges::LapEventKind::data_appended: note({"data", e.lap.text(), e.appended, e.dropped}); break;
            case gauges::LapEventKind::index_moved: note({"mark", e.lap.text(), e.index.value_or(-1)}); break;
            default: note({"other", e.lap.text()}); break;
        }
    }
    std::vector<Json> of(const char* kind) const {
        std::vector<Json> out;
        for (const Json& c : calls)
            if (c[0] == kind) out.push_back(c);
        return out;
    }
};

struct DashdataPlayback : PlaybackBarCalls {
    std::vector<std::pair<std::string, size_t>> elapsed;
    std::vector<std::string> removed;
    bool blocked = false;
    bool sorted = true;
    void set_lap_elapsed_times(const SourceRef& l, std::vector<double> e) override {
        sorted = sorted && std::is_sorted(e.begin(), e.end());
        elapsed.emplace_back(l.text(), e.size());
    }
    void remove_lap_elapsed_times(const SourceRef& l) override { removed.push_back(l.text()); }
    void set_blocked(bool b) override { blocked = b; }
};

// The longest wait, in the ordinary build, for a few full laps of the demo car (its every sensor)
// to load: on the GraphQL form each is MCAP made per request, seconds a lap on a busy machine.
inline constexpr int dashdata_laps_wait_ms = 30000;

// The lap-data requests among the requests received (REST: GET .../data; GraphQL: LapData).
inline int dashdata_lap_requests(const Json& received) {
    static const QRegularExpression lap_data_op(QStringLiteral("^\\s*query\\s+LapData\\b"));
    int n = 0;
    for (const Json& r : received) {
        const std::string path = r["path"].get<std::string>();
        if (path.ends_with("/data")) ++n;
        if (path != "/graphql/" || !r["body"].is_string()) continue;
        try {
            const Json body = parse_json(r["body"].get<std::string>());
            n += lap_data_op.match(QString::fromStdString(body["query"].get<std::string>())).hasMatch() ? 1 : 0;
        } catch (const std::exception&) {
        }
    }
    return n;
}
// The dashboard and its laps list, wired as the shell wires them.
struct DashdataRig {
    DashdataPages pages;
    DashdataPlayback playback;
    LapsListView list;
    // The alert check the dashboard runs after each live sample (a test sets it).
    AlertCheckHook alert_check;
    QStringList toasts;
    QStringList completions;
    std::unique_ptr<DashboardScreen> dash;
    DashdataRig(const TokenHolderPtr& token) {
        DashboardScreenContext context;
        context.catalogue = SystemChannels::get_instance();
        context.show_toast = [this](const QString& t) { toasts << t; };
        context.alert_check = [this](const std::vector<std::pair<std::string, double>>& newest) {
            if (alert_check) alert_check(newest);
        };
        context.page_collection = &pages;
        context.playback = &playback;
        dash = std::make_unique<DashboardScreen>(std::move(context));
        QObject::connect(dash.get(), &DashboardScreen::selection_complete, &list,
                         [this](const QString& t) { completions << t; });
        dash->set_login(token, std::nullopt);
        list.show_toast = [this](const QString& t) { toasts << t; };
        dash->set_laps_list(&list);
        list.set_connection(token);
    }
    std::vector<int> lap_rows() const {
        std::vector<int> out;
        for (size_t i = 0; i < list.rows().size(); ++i)
            if (list.rows()[i].kind == LapsListViewType::LAP) out.push_back(int(i));
        return out;
    }
};

// The GraphQL form of the devservice for "graphql" (the REST form stays otherwise).
inline void dashdata_use_form(dev::DevService& service, const std::string& base, const TokenHolderPtr& token,
                              const QString& form) {
    if (form != "graphql") return;
    service.set_status_mode(dev::StatusMode::GraphqlLive);
    register_velmor_application("app", "", base, BACKEND_GRAPHQL, base + "/graphql/");
    VelmorToken t = token->get();
    t.token_type = "JWT";
    token->set(t);
}

// The demo user's track day and its first car, as the service lists them.
inline bool dashdata_track_day(const TokenHolderPtr& token, VelmorEvent& event, VelmorEventDevice& ed) {
    std::optional<VelmorEvent> found;
    bool done = false;
    PageCallbacks<VelmorEvent> cb;
    cb.success_callback = [&](const VelmorPagedResponse<VelmorEvent>& page) {
        for (const auto& e : page.payload)
            if (e.title == "Harrowmere Club Track Day") found = e;
        done = true;
    };
    cb.failure_callback = [&](const std::string&, const Json&, RequestData&) { done = true; };
    make_events_get(token, {.per_page = 100}, cb);
    if (!QTest::qWaitFor([&] { return done; }, wait_ms(10000)) || !found) return false;
    event = *found;
    std::optional<VelmorEventDevice> device;
    done = false;
    PageCallbacks<VelmorEventDevice> dcb;
    dcb.success_callback = [&](const VelmorPagedResponse<VelmorEventDevice>& page) {
        for (const auto& d : page.payload)
            if (d.name == "Caterham #17") device = d;
        done = true;
    };
    dcb.failure_callback = [&](const std::string&, const Json&, RequestData&) { done = true; };
    make_eventdevices_get(token, {.endpoint = event.devices_uri}, dcb);
    if (!QTest::qWaitFor([&] { return done; }, wait_ms(10000)) || !device) return false;
    ed = *device;
    return true;
}

// The event devices of an event, as the service lists them (empty when the request fails).
inline std::vector<VelmorEventDevice> dashdata_event_devices(const TokenHolderPtr& token, const VelmorEvent& event) {
    std::vector<VelmorEventDevice> out;
    bool done = false;
    PageCallbacks<VelmorEventDevice> cb;
    cb.success_callback = [&](const VelmorPagedResponse<VelmorEventDevice>& page) {
        out = page.payload;
        done = true;
    };
    cb.failure_callback = [&](const std::string&, const Json&, RequestData&) { done = true; };
    make_eventdevices_get(token, {.endpoint = event.devices_uri}, cb);
    if (!QTest::qWaitFor([&] { return done; }, wait_ms(10000))) return {};
    return out;
}

// The device of that name among devices (none when missing).
inline std::optional<VelmorEventDevice> dashdata_device_named(const std::vector<VelmorEventDevice>& devices,
                                                              const std::string& name) {
    for (const auto& d : devices)
        if (d.name == name) return d;
    return std::nullopt;
}

// 101 distinct laps (the same samples under 101 lap numbers) selected on the given form: each
// fetched once, the first-fetched dropped at 100, a cached one re-selected without a request and
// the dropped one fetched again.
inline void dashdata_cache_eviction(dev::DevService& service, const std::string& base, const TokenHolderPtr& token,
                                const QString& form) {
    dashdata_use_form(service, base, token, form);
    VelmorEvent event;
    VelmorEventDevice ed;
    QVERIFY(dashdata_track_day(token, event, ed));
    std::optional<VelmorLap> lap;
    PageCallbacks<VelmorLap> cb;
    cb.success_callback = [&](const VelmorPagedResponse<VelmorLap>& page) {
        if (!page.payload.empty()) lap = page.payload.front();
    };
    make_laps_get(token, *ed.laps_uri, {}, cb);
    QTRY_VERIFY(lap.has_value());
    DashdataRig rig(token);
    // The car reported as listed, as the laps list reports it before any of its laps can be
    // ticked: the metadata of its channels comes from there.
    rig.list.listed_eventdevices_callback(ed, "added");
    // 101 distinct laps (the same samples under 101 lap numbers), each fetched once.
    auto select = [&](long long n) {
        VelmorLap l = *lap;
        l.lap_number = n;
        rig.dash->_on_lap_selected(LapSelection{event, ed, l, true});
    };
    service.clear_received();
    for (long long n = 1; n <= 101; ++n) select(n);
    // Every lap carries the demo car's every sensor: on a small or busy machine this takes minutes.
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 101, wait_ms(280000));
    QCOMPARE(dashdata_lap_requests(service.received()), 101);
    const auto cached = rig.dash->cached_laps();
    QCOMPARE(int(cached.size()), 100);
    QCOMPARE(cached.front(), SourceRef(2, eventdevice_key(ed)));
    QCOMPARE(cached.back(), SourceRef(101, eventdevice_key(ed)));
    // A dropped lap still selected stays selected.
    QCOMPARE(int(rig.dash->selected_laps().size()), 101);
    const int done = int(rig.completions.size());
    select(2);  // cached: no request
    select(1);  // dropped: fetched again
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.completions.size()), done + 2, wait_ms(dashdata_laps_wait_ms));
    QCOMPARE(dashdata_lap_requests(service.received()), 102);
    QCOMPARE(rig.dash->cached_laps().back(), SourceRef(1, eventdevice_key(ed)));
    QCOMPARE(rig.dash->cached_laps().front(), SourceRef(3, eventdevice_key(ed)));
}

}  // namespace velmor::testing
