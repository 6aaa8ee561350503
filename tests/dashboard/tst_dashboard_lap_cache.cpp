// The lap cache of the dashboard against the devservice on both forms: 101 distinct laps fetched
// on the lap-selection worker, the first-fetched dropped at 100 (by insertion, not by use), a
// cached lap re-selected without a request and a dropped one fetched again. The GraphQL form's
// lap data comes as an MCAP container in base64 text.
#include "dashdata_kit.h"
#include "support/test_main.h"

class TestDashboardLapCache : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void cache_evicts_by_insertion_at_100_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("rest") << QStringLiteral("rest");
        QTest::newRow("graphql") << QStringLiteral("graphql");
    }
    void cache_evicts_by_insertion_at_100() {
        QFETCH(QString, backend);
        velmor::testing::dashdata_cache_eviction(service(), base(), token_, backend);
    }
};

VELMOR_TEST_MAIN(TestDashboardLapCache)
#include "tst_dashboard_lap_cache.moc"
