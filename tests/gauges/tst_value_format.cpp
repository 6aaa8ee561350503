// A channel value as its gauges write it at a precision: rounded to nearest (a tie of the binary
// value to even), a value that rounds to zero without a sign, anything not finite as "---".
#include "gauges/framework/gauge_overrides.h"

#include "support/test_main.h"

#include <limits>

using velmor::gauges::format_fixed;

class TestValueFormat : public QObject {
    Q_OBJECT
private slots:
    void fixed_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 5234.0 << 0 << "5234";
        QTest::newRow("rounded up") << 1234.5678 << 3 << "1234.568";
        QTest::newRow("tie to even, down") << 2.5 << 0 << "2";
        QTest::newRow("tie to even, up") << 3.5 << 0 << "4";
        QTest::newRow("binary tie") << 0.125 << 2 << "0.12";
        QTest::newRow("below the tie in binary") << 2.675 << 2 << "2.67";
        QTest::newRow("negative") << -3.75 << 1 << "-3.8";
        QTest::newRow("negative rounding to zero") << -0.004 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        QTest::newRow("large") << 1e20 << 0 << "100000000000000000000";
        QTest::newRow("precision capped at 15") << 0.1 << 20 << "0.100000000000000";
        QTest::newRow("negative precision is none") << 7.6 << -2 << "8";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2 << "---";
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << 2 << "---";
    }
    void fixed() {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(format_fixed(value, precision)), text);
    }

    // The largest double still writes in full.
    void fixed_largest() {
        const std::string s = format_fixed(std::numeric_limits<double>::max(), 15);
        QCOMPARE(s.size(), size_t(309 + 1 + 15));
        QVERIFY(s.starts_with("17976931348623157"));
    }
};

VELMOR_TEST_MAIN(TestValueFormat)
#include "tst_value_format.moc"
