// The sample ring's contiguous pieces: a range of samples as at most two runs of its block,
// the second only when the range runs across the block's end.
#include "core/sample_buffer.h"

#include "support/qtest_lean.h"
#include "support/test_main.h"

using velmor::SampleBuffer;

class TestSampleBuffer : public QObject {
    Q_OBJECT
private slots:
    void spans_data() {
        QTest::addColumn<int>("wrap");   // samples pushed and popped first: where the ring starts
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("first_piece");
        QTest::addColumn<QList<double>>("second_piece");
        // The ring holds 0..7 in a block of 8.
        QTest::newRow("one block") << 0 << 2 << 3 << QList<double>{2, 3, 4} << QList<double>{};
        QTest::newRow("across the block's end") << 5 << 1 << 5 << QList<double>{1, 2} << QList<double>{3, 4, 5};
        QTest::newRow("up to the block's end exactly") << 5 << 0 << 3 << QList<double>{0, 1, 2} << QList<double>{};
        QTest::newRow("cut at the last sample") << 1 << 6 << 10 << QList<double>{6} << QList<double>{7};
        QTest::newRow("past the last sample") << 0 << 8 << 2 << QList<double>{} << QList<double>{};
    }
    void spans() {
        QFETCH(int, wrap);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QList<double>, first_piece);
        QFETCH(QList<double>, second_piece);
        SampleBuffer<double> b;
        b.reserve(8);
        for (int i = 0; i < wrap; ++i) b.push_back(-1);
        for (int i = 0; i < wrap; ++i) b.pop_front();
        for (int i = 0; i < 8; ++i) b.push_back(i);
        QCOMPARE(b.capacity(), size_t(8));
        const auto pieces = b.spans(size_t(first), size_t(count));
        QCOMPARE(QList<double>(pieces[0].begin(), pieces[0].end()), first_piece);
        QCOMPARE(QList<double>(pieces[1].begin(), pieces[1].end()), second_piece);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestSampleBuffer)
#include "tst_sample_buffer.moc"
