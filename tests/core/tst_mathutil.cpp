// The median, the positive remainder, the smoothing filter and the live histogram of the chart
// gauges.
#include "core/mathutil.h"

#include "support/test_main.h"
#include <cmath>
#include <deque>
#include <random>

using namespace velmor;

namespace {

// The rows are held as QList while the functions work on std::vector; these overloads bring
// results into the form of the rows.
QList<double> to_list(const std::vector<double>& v) { return QList<double>(v.begin(), v.end()); }
QList<int> to_list(const std::vector<int>& v) { return QList<int>(v.begin(), v.end()); }

// Gives the message of the refusal, or an empty text if the value has a bin, so a missing
// exception fails the comparison in the caller.
QString error_text(const Histogram& h, double value) {
    try {
        h.select_bin(value);
    } catch (const HistogramException& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// Most of the tests concern Histogram. generate_histogram() sets the bounds and the first counts;
// append_histogram() and remove_histogram() then find the bin for a value and move its count by
// one without touching the bounds.
class TestMathUtil : public QObject {
    Q_OBJECT
private slots:
    void median_and_pmod() {
        QCOMPARE(median({3, 1, 2}), 2.0);
        // With an even count the result is the mean of the two middle values, 2 and 3 once sorted.
        QCOMPARE(median({4, 1, 3, 2}), 2.5);
        QCOMPARE(median({7}), 7.0);
        // No values give NaN, which only isnan() can detect because it equals nothing.
        QVERIFY(std::isnan(median({})));
        QCOMPARE(pmod(7, 5), 2.0);
        // The plain C++ remainder would be -1; the result is moved into the range from 0 up to the
        // divisor.
        QCOMPARE(pmod(-1, 360), 359.0);
        QCOMPARE(pmod(-720, 360), 0.0);
    }

    void ema_filter_data() {
        QTest::addColumn<QList<double>>("y");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<QList<double>>("smoothed");
        QTest::newRow("alpha 1 passes through") << QList<double>{1, 2, 3, 4} << 1.0 << QList<double>{1, 2, 3, 4};
        // N is 1 / 0.5 = 2, so from the second value on each step covers half the distance: 1 + (2
        // - 1) / 2 = 1.5, then 1.5 + (3 - 1.5) / 2 = 2.25, then 2.25 + (4 - 2.25) / 2 = 3.125.
        QTest::newRow("alpha 0.5") << QList<double>{1, 2, 3, 4} << 0.5 << QList<double>{1, 1.5, 2.25, 3.125};
        QTest::newRow("alpha above 1 passes through") << QList<double>{3, -1, 7} << 2.0 << QList<double>{3, -1, 7};
        // N = 3.33: the count stops at 4, so the step after four values is (8 - 4) / 4.
        QTest::newRow("count stops at the whole number above N")
            << QList<double>{4, 4, 4, 4, 8} << 0.3 << QList<double>{4, 4, 4, 4, 5};
        // The count keeps growing with the values: 2, then (2 + 4) / 2 = 3, then (2 + 4 + 9) / 3 =
        // 5.
        QTest::newRow("plain mean while below N") << QList<double>{2, 4, 9} << 0.0 << QList<double>{2, 3, 5};
        QTest::newRow("empty") << QList<double>{} << 0.5 << QList<double>{};
    }
    void ema_filter() {
        QFETCH(QList<double>, y);
        QFETCH(double, alpha);
        QFETCH(QList<double>, smoothed);
        QCOMPARE(to_list(velmor::ema_filter(std::vector<double>(y.begin(), y.end()), alpha)), smoothed);
    }

    void ema_filter_memory_is_limited_by_min_alpha() {
        // With alpha 0 (or below) N is 1 / MIN_ALPHA: the plain mean runs over 10000 values and
        // the 10001st value moves it by (v - mean) / 10000.
        std::vector<double> y(10000, 1.0);
        // The step is (10001 - 1) / 10000 = 1, which takes the result from 1 to exactly 2.
        y.push_back(10001.0);
        // Zero, a negative value and one below the minimum must all act like MIN_ALPHA.
        for (double alpha : {0.0, -1.0, MIN_ALPHA / 2}) {
            const auto out = velmor::ema_filter(y, alpha);
            QCOMPARE(out.size(), y.size());
            QCOMPARE(out[9999], 1.0);
            QCOMPARE(out[10000], 2.0);
        }
    }

    void generate_histogram_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("bin_count");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<double>>("maxes");
        QTest::newRow("two values, two bins") << QList<double>{0, 10} << 2 << QList<int>{1, 1} << QList<double>{5, 10};
        // A value on a bound counts in the bin above it; the maximum in the last bin.
        QTest::newRow("values on the bounds")
            << QList<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 5 << QList<int>{2, 2, 2, 2, 3}
            << QList<double>{2, 4, 6, 8, 10};
        // The range has no width, so every bound is 5. The value lies below none of them and ends
        // up in the last bin.
        QTest::newRow("all equal: last bin") << QList<double>{5, 5, 5} << 4 << QList<int>{0, 0, 0, 3}
                                             << QList<double>{5, 5, 5, 5};
        QTest::newRow("one bin") << QList<double>{-3, 1, 7} << 1 << QList<int>{3} << QList<double>{7};
        // The bounds are -3, -2 and -1. Only -4 is below the first; -3 lies on it and moves up a
        // bin, and -2 and -1 share the last.
        QTest::newRow("unsorted, negative") << QList<double>{-1, -4, -2, -3} << 3 << QList<int>{1, 1, 2}
                                            << QList<double>{-3, -2, -1};
    }
    void generate_histogram() {
        QFETCH(QList<double>, values);
        QFETCH(int, bin_count);
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, maxes);
        Histogram h;
        const auto bins = h.generate_histogram(std::vector<double>(values.begin(), values.end()), bin_count);
        // A result is present because each row has values; an empty list gives none.
        QVERIFY(bins.has_value());
        QCOMPARE(to_list(bins->bin_counts), counts);
        QCOMPARE(to_list(bins->bin_maxes), maxes);
        QCOMPARE(h.min_value(), *std::min_element(values.begin(), values.end()));
        QCOMPARE(h.max_value(), *std::max_element(values.begin(), values.end()));
    }

    void select_bin_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("bin");  // -1: HistogramException
        QTest::newRow("minimum") << 0.0 << 0;
        // Five bins over 0 to 10 are 2 wide, so 1.999 is still in bin 0 and 2.0 already in bin 1.
        QTest::newRow("just below the first bound") << 1.999 << 0;
        QTest::newRow("on the first bound") << 2.0 << 1;
        QTest::newRow("middle") << 5.0 << 2;
        QTest::newRow("just below the maximum") << 9.999 << 4;
        QTest::newRow("maximum") << 10.0 << 4;
        // The last bin is open at the top: a live value above the old maximum is counted there.
        // Below the minimum there is no such bin.
        QTest::newRow("far above") << 1e9 << 4;
        QTest::newRow("just below the minimum") << -0.001 << -1;
        QTest::newRow("far below") << -1e9 << -1;
    }
    void select_bin() {
        QFETCH(double, value);
        QFETCH(int, bin);
        Histogram h;
        h.generate_histogram({0, 10}, 5);
        if (bin < 0) QVERIFY_THROWS_EXCEPTION(HistogramException, h.select_bin(value));
        else QCOMPARE(h.select_bin(value), bin);
    }

    void append_and_remove() {
        Histogram h;
        h.generate_histogram({0, 10}, 2);
        // 12 is above the maximum of 10 and goes into the last bin, which turns the first counts
        // {1, 1} into {1, 2}.
        QCOMPARE(to_list(h.append_histogram(12).bin_counts), (QList<int>{1, 2}));
        QCOMPARE(to_list(h.append_histogram(4.5).bin_counts), (QList<int>{2, 2}));
        QCOMPARE(to_list(h.remove_histogram(10).bin_counts), (QList<int>{2, 1}));
        // Removal does not guard against counts below 0.
        h.remove_histogram(0);
        h.remove_histogram(0);
        // The first bin held 2, so the third removal takes it to -1. Removing only what was added
        // before is up to the caller.
        QCOMPARE(to_list(h.remove_histogram(0).bin_counts), (QList<int>{-1, 1}));
    }

    void out_of_range_changes_nothing() {
        Histogram h;
        h.generate_histogram({0, 10}, 2);
        QVERIFY_THROWS_EXCEPTION(HistogramException, h.append_histogram(-1));
        QVERIFY_THROWS_EXCEPTION(HistogramException, h.remove_histogram(-1));
        // The bin is looked up before a count changes, so a refused value leaves both counts as
        // they were.
        QCOMPARE(to_list(h.bin_counts()), (QList<int>{1, 1}));
        // The text names the value and the bounds of the last bin examined.
        QCOMPARE(error_text(h, -1), "Histogram value out of range: -1.0 min, max: 0.0,5.0");
        try {
            h.append_histogram(-1);
        } catch (const Error& e) {
            // Caught as the base class Error, the exception still tells its own kind.
            QCOMPARE(e.kind(), "HistogramException");
        }
    }

    void no_bins_before_generate() {
        Histogram h;
        QVERIFY(h.bin_counts().empty());
        QCOMPARE(h.min_value(), 0.0);
        QCOMPARE(h.max_value(), 0.0);
        // Minimum and maximum read 0 before the first build, yet even 0.0 is refused, because
        // there is no bin to put it in.
        for (double v : {0.0, 1.0, -1.0}) {
            QVERIFY_THROWS_EXCEPTION(HistogramException, h.append_histogram(v));
        }
        // No bin was examined, so None stands in place of both bounds.
        QCOMPARE(error_text(h, 0.0), "Histogram value out of range: 0.0 min, max: None,None");
    }

    void empty_values_keep_the_bins() {
        Histogram h;
        h.generate_histogram({0, 10}, 2);
        // An empty list is no error: the call returns nothing and the bins of the last build stay
        // in use.
        QVERIFY(!h.generate_histogram({}, 4).has_value());
        QCOMPARE(to_list(h.bin_counts()), (QList<int>{1, 1}));
        QCOMPARE(to_list(h.bin_maxes()), (QList<double>{5, 10}));
        QCOMPARE(h.max_value(), 10.0);
    }

    void bin_count_below_one_is_an_error() {
        Histogram h;
        h.generate_histogram({0, 10}, 2);
        // A bin count below one does throw, and it does so before anything is replaced: the
        // maximum stays 10 and does not become 3.
        QVERIFY_THROWS_EXCEPTION(ValueError, h.generate_histogram({1, 2, 3}, 0));
        QVERIFY_THROWS_EXCEPTION(ValueError, h.generate_histogram({1, 2, 3}, -3));
        QCOMPARE(to_list(h.bin_counts()), (QList<int>{1, 1}));
        QCOMPARE(h.max_value(), 10.0);
    }

    void bins_keep_their_identity() {
        Histogram h;
        // Taken before the first build on purpose: the references have to stay good through
        // everything that follows.
        const std::vector<int>& counts = h.bin_counts();
        const std::vector<double>& maxes = h.bin_maxes();
        const auto first = h.generate_histogram({0, 10}, 2);
        // The addresses are compared, not the contents: the result refers to the histogram's own
        // vectors and is no copy. A caller that holds it sees later changes.
        QCOMPARE(&first->bin_counts, &counts);
        QCOMPARE(&first->bin_maxes, &maxes);
        QCOMPARE(&h.append_histogram(3).bin_counts, &counts);
        QCOMPARE(&h.remove_histogram(3).bin_maxes, &maxes);
        // A rebuild with another number of bins changes the same vectors.
        h.generate_histogram({1, 2, 3, 4}, 3);
        // The vectors are resized in place. A reference to the vector stays good, but one to an
        // element might not.
        QCOMPARE(counts.size(), std::size_t(3));
        // The bounds are 2, 3 and 4, so 1 and 2 get a bin each while 3 and 4 share the last.
        QCOMPARE(to_list(counts), (QList<int>{1, 1, 2}));
        QCOMPARE(maxes.back(), 4.0);
    }

    void live_window_matches_a_recount() {
        // A gauge's use: a sliding window of samples, each new one appended and each dropped one
        // removed; the counts stay those of counting the window into the same bins.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> sample(-50.0, 50.0);
        // The two extremes come first and fix the bins at 20 steps of 5, whatever the random
        // samples are.
        std::deque<double> window = {-50.0, 50.0};
        while (window.size() < 500) window.push_back(sample(rng));
        Histogram h;
        h.generate_histogram(std::vector<double>(window.begin(), window.end()), 20);
        // Keep the extremes inside the window so that every later sample is inside the bins.
        std::deque<double> sliding(window.begin() + 2, window.end());
        for (int step = 0; step < 2000; ++step) {
            // One value goes and one comes in each step, so the total stays at 500.
            h.remove_histogram(sliding.front());
            sliding.pop_front();
            const double v = sample(rng);
            h.append_histogram(v);
            sliding.push_back(v);
        }
        std::vector<int> recount(h.bin_maxes().size(), 0);
        // Counts independently of select_bin() with the same rule: the first bin whose upper bound
        // is above the value, or the last bin. It uses the histogram's own bounds, so rounding
        // cannot make the two disagree.
        const auto place = [&](double v) {
            std::size_t i = 0;
            while (i + 1 < h.bin_maxes().size() && v >= h.bin_maxes()[i]) ++i;
            ++recount[i];
        };
        // The extremes are not in the sliding window but still in the histogram, so they are
        // counted by hand.
        place(-50.0);
        place(50.0);
        for (double v : sliding) place(v);
        QCOMPARE(to_list(h.bin_counts()), to_list(recount));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestMathUtil)
#include "tst_mathutil.moc"
