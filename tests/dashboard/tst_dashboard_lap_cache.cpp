// The lap cache of the dashboard against the devservice on both forms: 101 distinct laps fetched
// on the lap-selection worker, the first-fetched dropped at 100 (by insertion, not by use), a
// cached lap re-selected without a request and a dropped one fetched again.
#include "dashboard/data/dashboard_screen.h"

#include "dashdata_kit.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::dashdata_lap_requests;

class TestDashboardLapCache : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    using Rig = velmor::testing::DashdataRig;

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void cache_evicts_by_insertion_at_100_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("REST") << "rest";
        QTest::newRow("GraphQL") << "graphql";
    }
    void cache_evicts_by_insertion_at_100() {
        QFETCH(QString, form);
        velmor::testing::dashdata_use_form(service(), base(), token_, form);
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(velmor::testing::dashdata_track_day(token_, event, ed));
        std::optional<VelmorLap> lap;
        PageCallbacks<VelmorLap> cb;
        cb.success_callback = [&](const VelmorPagedResponse<VelmorLap>& page) {
            if (!page.payload.empty()) lap = page.payload.front();
        };
        make_laps_get(token_, *ed.laps_uri, {}, cb);
        QTRY_VERIFY(lap.has_value());
        Rig rig(token_);
        // 101 distinct laps (the same samples under 101 lap numbers), each fetched once.
        auto select = [&](long long n) {
            VelmorLap l = *lap;
            l.lap_number = n;
            rig.dash->_on_lap_selected(LapSelection{event, ed, l, true});
        };
        service().clear_received();
        for (long long n = 1; n <= 101; ++n) select(n);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 101, 60000);
        QCOMPARE(dashdata_lap_requests(service().received()), 101);
        const auto cached = rig.dash->cached_laps();
        QCOMPARE(int(cached.size()), 100);
        QCOMPARE(cached.front(), SourceRef(2, eventdevice_key(ed)));
        QCOMPARE(cached.back(), SourceRef(101, eventdevice_key(ed)));
        // A dropped lap still selected stays selected.
        QCOMPARE(int(rig.dash->selected_laps().size()), 101);
        const int done = int(rig.completions.size());
        select(2);  // cached: no request
        select(1);  // dropped: fetched again
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.completions.size()), done + 2, 10000);
        QCOMPARE(dashdata_lap_requests(service().received()), 102);
        QCOMPARE(rig.dash->cached_laps().back(), SourceRef(1, eventdevice_key(ed)));
        QCOMPARE(rig.dash->cached_laps().front(), SourceRef(3, eventdevice_key(ed)));
    }

};

VELMOR_TEST_MAIN(TestDashboardLapCache)
#include "tst_dashboard_lap_cache.moc"
