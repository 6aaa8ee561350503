// The lap cache of the dashboard against the devservice on the GraphQL form: 101 distinct laps
// fetched on the lap-selection worker, the first-fetched dropped at 100 (by insertion, not by
// use), a cached lap re-selected without a request and a dropped one fetched again. Each form is
// a test of its own: the GraphQL form's lap data comes as an MCAP container in base64 text.
#include "dashdata_kit.h"
#include "support/test_main.h"

class TestDashboardLapCacheGraphql : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void cache_evicts_by_insertion_at_100() {
        velmor::testing::dashdata_cache_eviction(service(), base(), token_, "graphql");
    }
};

VELMOR_TEST_MAIN(TestDashboardLapCacheGraphql)
#include "tst_dashboard_lap_cache_graphql.moc"
