// The tile grid of the digital and linear gauges: which tile each lap lands in as laps come and
// go (one to four recorded laps, the live lap first, last or delivered again), and where the
// tiles sit in each layout.
#include "gauges/tiles/tile_grid.h"

#include "support/test_main.h"

using namespace velmor;
using namespace velmor::gauges;

namespace {

// The laps of the grid's tiles in order, "-" for an empty tile.
QStringList tile_grid_laps(const TileGrid& g) {
    QStringList out;
    // An empty tile yields a null lap, so it is tested before the dereference and written as "-".
    // That keeps one entry per tile, so the list also checks the tile count.
    for (size_t i = 0; i < g.size(); ++i) out << (g.lap_of(i) ? QString::fromStdString(g.lap_of(i)->lap) : QStringLiteral("-"));
    return out;
}

// Takes a step without its sign: "live" becomes the live lap, other text the lap of that name.
// Both get 1 as second argument, so the steps of a script differ by lap alone.
SourceRef tile_grid_ref(const QString& step) {
    return step == "live" ? SourceRef::live(1) : SourceRef(step.toStdString(), 1);
}

}  // namespace

// Qt Test pairs each slot with its _data slot and runs it once per row. Every run builds its own
// TileGrid, so rows share no state and their order is free.
class TestTileGrid : public QObject {
    Q_OBJECT
private slots:
    // A script of steps: "+lap" fills, "-lap" removes; after it, the tiles' laps.
    void lifecycle_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("remove_last");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("no laps: one empty tile") << QStringList{} << false << QStringList{"-"};
        QTest::newRow("the first lap takes the empty tile") << QStringList{"+1"} << false << QStringList{"1"};
        QTest::newRow("four laps, four tiles") << QStringList{"+1", "+2", "+3", "+4"} << false
                                               << QStringList{"1", "2", "3", "4"};
        QTest::newRow("a fifth lap gets none") << QStringList{"+1", "+2", "+3", "+4", "+5"} << false
                                               << QStringList{"1", "2", "3", "4"};
        QTest::newRow("a lap delivered again keeps its tile") << QStringList{"+1", "+2", "+1", "+2"} << false
                                                              << QStringList{"1", "2"};
        QTest::newRow("the live lap first takes the empty tile, again and again")
            << QStringList{"+live", "+live", "+live"} << false << QStringList{"L"};
        QTest::newRow("the live lap after recorded laps gets a tile of its own once")
            << QStringList{"+1", "+2", "+live", "+live"} << false << QStringList{"1", "2", "L"};
        // The first "+live" replaces lap 4. The second must find the live lap already placed;
        // taking another tile would push out lap 3.
        QTest::newRow("the live lap on a full grid takes the newest tile")
            << QStringList{"+1", "+2", "+3", "+4", "+live", "+live"} << false << QStringList{"1", "2", "3", "L"};
        QTest::newRow("removing one of two removes its tile") << QStringList{"+1", "+2", "-1"} << false << QStringList{"2"};
        QTest::newRow("removing the only lap empties its tile") << QStringList{"+1", "-1"} << false << QStringList{"-"};
        QTest::newRow("an emptied tile is taken by the next lap") << QStringList{"+1", "-1", "+2"} << false
                                                                  << QStringList{"2"};
        QTest::newRow("an unknown lap changes nothing") << QStringList{"+1", "-7"} << false << QStringList{"1"};
        QTest::newRow("removing every lap with remove_last leaves a fresh tile")
            << QStringList{"+1", "+2", "-2", "-1"} << true << QStringList{"-"};
        // Traced: 1,2,3; without 2: 1,3; with 4: 1,3,4; without 1: 3,4; with live: 3,4,L; without
        // 3: 4,L. Later tiles close up in order after each removal.
        QTest::newRow("removing and re-adding in turn leaves no tile behind")
            << QStringList{"+1", "+2", "+3", "-2", "+4", "-1", "+live", "-3"} << false << QStringList{"4", "L"};
    }
    void lifecycle() {
        QFETCH(QStringList, steps);
        QFETCH(bool, remove_last);
        QFETCH(QStringList, tiles);
        TileGrid g;
        for (const QString& s : steps) {
            const SourceRef ref = tile_grid_ref(s.mid(1));
            // Any step that doesn't start with "+" counts as a removal, so a mistyped sign would
            // remove a lap.
            if (s.startsWith('+')) g.fill(ref);
            else g.remove(ref, remove_last);
        }
        QStringList got = tile_grid_laps(g);
        // Puts "L" for the live lap's own text so the table needn't know it. The replacement works
        // on substrings, so that text must not occur inside a lap name used above.
        got.replaceInStrings(QString::fromStdString(SourceRef::live(1).lap), QStringLiteral("L"));
        QCOMPARE(got, tiles);
    }

    void rects_data() {
        QTest::addColumn<int>("laps");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QRectF>("last");
        // 200 x 200 with 10 apart.
        QTest::newRow("one tile fills the gauge") << 1 << 2 << 2 << QRectF(0, 0, 200, 200);
        // Each side is (200 - 10) / 2 = 95, so the second column and row start at 95 + 10 = 105.
        QTest::newRow("2x2, the fourth at the bottom right") << 4 << 2 << 2 << QRectF(105, 105, 95, 95);
        // Tiles run along the row first. The empty second row keeps its space, so the height stays
        // 95.
        QTest::newRow("2x2, the second at the top right") << 2 << 2 << 2 << QRectF(105, 0, 95, 95);
        // Height is (200 - 3 * 10) / 4 = 42.5 and the third tile starts at 2 * 52.5 = 105. The
        // unused fourth row stays blank.
        QTest::newRow("1x4, a column") << 3 << 1 << 4 << QRectF(0, 105, 200, 42.5);
        QTest::newRow("4x1, a row") << 2 << 4 << 1 << QRectF(52.5, 0, 42.5, 200);
    }
    void rects() {
        QFETCH(int, laps);
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QRectF, last);
        TileGrid g;
        // Distinct lap numbers, at most four, give each lap a tile of its own.
        for (int i = 1; i <= laps; ++i) g.fill(SourceRef(i, 1));
        const auto r = g.rects({200, 200}, {cols, rows});
        // One rectangle per tile, not per cell of the layout. A mismatch ends the test here,
        // before back() is read.
        QCOMPARE(r.size(), size_t(laps));
        QCOMPARE(r.back(), last);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestTileGrid)
#include "tst_tile_grid.moc"
