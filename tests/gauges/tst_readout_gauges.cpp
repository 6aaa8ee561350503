// The lap time, time delta and raw channel read-outs: which time the lap time shows and its
// flash on a new lap, the elements as laps come and go and the "No Data" warning, the time
// delta's text, colour and bar, and the raw channels' values per channel.
#include "core/channels.h"
#include "gauges/readouts/readout_gauges.h"

#include "gauge_test_kit.h"
#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;

namespace {

ChannelDataPtr readout_channel(const std::string& name, const SourceRef& lap, std::vector<double> values, int precision = 0) {
    return velmor::testing::test_channel(name, lap, std::move(values), {.precision = precision, .car = "Car " + lap.lap});
}

// The five lap time channels of one lap, one sample per row.
struct ReadoutLapRows {
    std::vector<double> elapsed, predicted, lap_time, current, count;
};

GaugeResults readout_lap_results(const SourceRef& lap, const ReadoutLapRows& r) {
    return {{"ElapsedTime", readout_channel("ElapsedTime", lap, r.elapsed)},
            {"PredTime", readout_channel("PredTime", lap, r.predicted)},
            {"LapTime", readout_channel("LapTime", lap, r.lap_time)},
            {"CurrentLap", readout_channel("CurrentLap", lap, r.current)},
            {"LapCount", readout_channel("LapCount", lap, r.count)}};
}

const std::vector<std::string> READOUT_LAP_NAMES{"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"};

LapTimeGaugeElement* readout_lap_element(LapTimeGauge& g, const SourceRef& lap) {
    return qobject_cast<LapTimeGaugeElement*>(g.element_of(lap));
}

}  // namespace

class TestReadoutGauges : public QObject {
    Q_OBJECT
private slots:
    void lap_time_choice_data() {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("predicted");
        QTest::addColumn<double>("lap_time");
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no lap yet: the elapsed time") << 0.5 << 0.0 << 1.0 << 0.0 << "ElapsedTime" << "0:30.00";
        QTest::newRow("a prediction wins") << 0.5 << 1.25 << 1.0 << 3.0 << "PredTime" << "1:15.00";
        QTest::newRow("no prediction after laps: the lap time") << 0.5 << 0.0 << 1.5 << 3.0 << "LapTime" << "1:30.00";
        QTest::newRow("a lap time of 0") << 0.5 << 0.0 << 0.0 << 3.0 << "LapTime" << "--:--.---";
        QTest::newRow("just short of two minutes carries") << 0.5 << 1.99999 << 1.0 << 3.0 << "PredTime" << "2:00.00";
        QTest::newRow("a negative lap time") << 0.5 << 0.0 << -0.5 << 3.0 << "LapTime" << "-0:30.00";
        QTest::newRow("over a hundred minutes") << 0.5 << 123.456 << 1.0 << 3.0 << "PredTime" << "123:27.36";
        QTest::newRow("past an integer's exact range") << 0.5 << 1e16 << 1.0 << 3.0 << "PredTime" << "10000000000000000:00.00";
    }
    void lap_time_choice() {
        QFETCH(double, elapsed);
        QFETCH(double, predicted);
        QFETCH(double, lap_time);
        QFETCH(double, count);
        QFETCH(QString, channel);
        QFETCH(QString, shown);
        FakeClock clock;
        LapTimeGauge g;
        const SourceRef lap(1, 1);
        // Current lap 0: no flash on the first reading.
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(lap, {{elapsed}, {predicted}, {lap_time}, {0}, {count}}));
        clock.advance(0.25);
        LapTimeGaugeElement* e = readout_lap_element(g, lap);
        QVERIFY(e);
        g.update_data_index(lap, 0);
        QCOMPARE(e->active_channel, channel);
        QCOMPARE(e->formatted_value, shown);
        QCOMPARE(g.property("title").toString(), channel);  // the single-lap view titles the gauge
        g.update_data_index(lap, 9);                          // past the end: ignored
        QCOMPARE(e->formatted_value, shown);
    }

    void lap_time_flash() {
        FakeClock clock;
        LapTimeGauge g;
        const SourceRef lap(1, 1);
        // Row 0: lap count 4 (the element's first reading, no new lap), row 1: lap count 5 and
        // current lap 6, row 2: the same count again.
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(lap, {{0.2, 0.3, 0.4}, {1.1, 1.2, 0.0}, {1.5, 1.6, 1.7}, {5, 6, 6}, {4, 5, 5}}));
        clock.advance(0.25);
        LapTimeGaugeElement* e = readout_lap_element(g, lap);
        QVERIFY(e);
        const auto run_flash = [&](long long row) {
            int blank = 0;
            for (int step = 0; step < LapTimeGaugeElement::FLASH_STEPS; ++step) {
                QVERIFY(e->flashing());
                QCOMPARE(e->active_channel, QStringLiteral("LapTime"));
                if (e->formatted_value.isEmpty()) ++blank;
                g.update_data_index(lap, row);  // readings during the flash change nothing
                clock.advance(LapTimeGaugeElement::FLASH_INTERVAL);
            }
            QCOMPARE(blank, 10);
            QVERIFY(!e->flashing());
        };
        // The first reading shows the chosen time at once: a page shown builds its elements
        // anew, and a flash then would blank the time for its whole length.
        g.update_data_index(lap, 0);
        QVERIFY(!e->flashing());
        QCOMPARE(e->active_channel, QStringLiteral("PredTime"));
        QCOMPARE(e->formatted_value, QStringLiteral("1:06.00"));
        g.update_data_index(lap, 1);  // a new lap
        QCOMPARE(e->formatted_value, QStringLiteral("1:36.00"));
        run_flash(1);
        g.update_data_index(lap, 1);
        QCOMPARE(e->formatted_value, QStringLiteral("1:12.00"));
        g.update_data_index(lap, 2);  // the same lap count: no flash, the choice again
        QVERIFY(!e->flashing());
        QCOMPARE(e->active_channel, QStringLiteral("LapTime"));
        QCOMPARE(e->formatted_value, QStringLiteral("1:42.00"));
    }

    // Paused: the cursor came before the elements were built (a page shown), and no other
    // comes; the elements read the dashboard's cursor and show the time at once.
    void lap_time_without_further_cursor_moves() {
        FakeClock clock;
        velmor::testing::TestLapCursors cursors;
        LapTimeGauge g;
        GaugeContext context;
        context.cursors = &cursors;
        g.set_context(context);
        const auto move = [&](const SourceRef& lap, long long index) {
            cursors.move(lap, index);
            g.update_data_index(lap, index);
        };
        const SourceRef lap(1, 1);
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(lap, {{0.2}, {1.1}, {1.5}, {5}, {4}}));
        move(lap, 0);
        clock.advance(0.25);
        LapTimeGaugeElement* e = readout_lap_element(g, lap);
        QVERIFY(e);
        QVERIFY(!e->flashing());
        QCOMPARE(e->active_channel, QStringLiteral("PredTime"));
        QCOMPARE(e->formatted_value, QStringLiteral("1:06.00"));
        // Rebuilt for another lap joining, both read at their laps' last cursors.
        const SourceRef other(2, 1);
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(other, {{0.3}, {0.0}, {1.25}, {0}, {0}}));
        move(other, 0);
        clock.advance(0.25);
        QCOMPARE(readout_lap_element(g, other)->formatted_value, QStringLiteral("0:18.00"));
        QCOMPARE(readout_lap_element(g, lap)->formatted_value, QStringLiteral("1:06.00"));
    }

    // The cursor moved while the gauge was not told (its page hidden): the elements its next
    // refresh builds show the dashboard's cursor, not the last move the gauge heard.
    void rebuilt_elements_read_the_dashboards_cursor() {
        FakeClock clock;
        velmor::testing::TestLapCursors cursors;
        LapTimeGauge g;
        GaugeContext context;
        context.cursors = &cursors;
        g.set_context(context);
        const SourceRef lap(1, 1);
        const ReadoutLapRows rows{{0.2, 0.3}, {1.1, 1.2}, {1.5, 1.5}, {5, 5}, {4, 4}};
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(lap, rows));
        cursors.move(lap, 0);
        g.update_data_index(lap, 0);
        clock.advance(0.25);
        QCOMPARE(readout_lap_element(g, lap)->formatted_value, QStringLiteral("1:06.00"));
        cursors.move(lap, 1);
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(SourceRef(2, 1), rows));  // a refresh rebuilds
        clock.advance(0.25);
        QCOMPARE(readout_lap_element(g, lap)->formatted_value, QStringLiteral("1:12.00"));
    }

    void lap_time_elements() {
        FakeClock clock;
        LapTimeGauge g;
        clock.advance(0.25);
        QCOMPARE(g.element_objects().size(), 1);  // the empty element at the start
        auto* empty = qobject_cast<LapTimeGaugeElement*>(g.element_objects().front().value<QObject*>());
        QCOMPARE(empty->formatted_value, QStringLiteral("--:--.---"));
        QCOMPARE(empty->title, QStringLiteral("LapTime"));

        const SourceRef a(12, 1), b(13, 1);
        const ReadoutLapRows rows{{0.2}, {1.1}, {1.5}, {5}, {4}};
        const GaugeResults lap_b = readout_lap_results(b, rows);
        g.add_results(READOUT_LAP_NAMES, readout_lap_results(a, rows));
        g.add_results(READOUT_LAP_NAMES, lap_b);
        clock.advance(0.25);
        QCOMPARE(g.element_objects().size(), 2);
        QVERIFY(!g.simple_view());
        clock.advance(10);  // past the first readings' flashes
        g.update_data_index(a, 0);
        clock.advance(10);
        g.update_data_index(a, 0);
        QCOMPARE(readout_lap_element(g, a)->title, QStringLiteral("12 : PredTime"));
        QVERIFY(g.property("title").toString().isEmpty());

        // A missing channel warns and keeps the elements; a complete result clears it.
        GaugeResults partial = readout_lap_results(SourceRef(14, 1), rows);
        partial.erase(partial.begin() + 2);
        g.add_results(READOUT_LAP_NAMES, partial);
        QCOMPARE(g.warning_message(), QStringLiteral("No Data"));
        g.add_results(READOUT_LAP_NAMES, lap_b);  // delivered again: held once
        QVERIFY(g.warning_message().isEmpty());

        // Deselecting one of two laps leaves one element in the single-lap view.
        for (const std::string& name : READOUT_LAP_NAMES) g.remove_channel(name, b);
        for (const std::string& name : READOUT_LAP_NAMES) g.remove_channel(name, SourceRef(14, 1));
        clock.advance(0.25);
        QCOMPARE(g.element_objects().size(), 1);
        QVERIFY(g.simple_view());
        QVERIFY(readout_lap_element(g, a));
        QVERIFY(readout_lap_element(g, a)->simple_view());
    }

    void time_delta_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        // An element 400 wide under a label 60 wide: the label offset is 25.
        QTest::newRow("-0.4: green, right of the label") << -0.4 << QString::fromUtf8("-0.4∆") << true << 225.0 << (0.4 / 6 * 340);
        QTest::newRow("0: orange, no bar") << 0.0 << QString::fromUtf8("+0.0∆") << false << 225.0 << 0.0;
        QTest::newRow("5.0 is drawn as 3.0, left of the label") << 5.0 << QString::fromUtf8("+5.0∆") << false << 5.0 << 170.0;
        QTest::newRow("1.2 behind") << 1.2 << QString::fromUtf8("+1.2∆") << false << (175 - 1.2 / 6 * 340) << (1.2 / 6 * 340);
    }
    void time_delta() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(bool, ahead);
        QFETCH(double, left);
        QFETCH(double, width);
        TimeDeltaElement e;
        e.set_value(value);
        QCOMPARE(e.formatted_delta(), text);
        QCOMPARE(e.color(), ahead ? QColor::fromRgbF(0, 1, 0, 1) : QColor::fromRgbF(1, 0.65f, 0, 1));
        const auto bar = TimeDeltaElement::bar_geometry(value, 400, 60);
        QVERIFY2(std::abs(bar.left - left) < 1e-9, qPrintable(QString::number(bar.left)));
        QVERIFY2(std::abs(bar.width - width) < 1e-9, qPrintable(QString::number(bar.width)));
    }

    void time_delta_gauge() {
        FakeClock clock;
        TimeDeltaGauge g;
        clock.advance(0.25);
        QCOMPARE(g.element_objects().size(), 1);
        auto* empty = qobject_cast<TimeDeltaElement*>(g.element_objects().front().value<QObject*>());
        QCOMPARE(empty->formatted_delta(), QString::fromUtf8("+0.0∆"));
        const SourceRef a(1, 1), b(2, 1);
        g.add_results({"LapDelta"}, {{"LapDelta", readout_channel("LapDelta", a, {-0.4, 0.3})}});
        g.add_results({"LapDelta"}, {{"LapDelta", readout_channel("LapDelta", b, {1.0})}});
        clock.advance(0.25);
        QCOMPARE(g.element_objects().size(), 2);
        g.update_data_index(a, 1);
        g.update_data_index(b, 4);  // past the end: ignored
        QCOMPARE(qobject_cast<TimeDeltaElement*>(g.element_of(a))->value(), 0.3);
        QCOMPARE(qobject_cast<TimeDeltaElement*>(g.element_of(b))->value(), 0.0);
    }

    // A tile's text from the formatter's UTF-8: one changed signal per different text, an
    // empty text on a fresh tile no change.
    void raw_channel_item_value() {
        RawChannelItem item;
        int changes = 0;
        connect(&item, &RawChannelItem::changed, [&] { ++changes; });
        const struct {
            const char* text;
            int changes;
        } steps[] = {{"", 0}, {"12.5", 1}, {"12.5", 1}, {"12.50", 2}, {"7", 3}, {"98 \xc2\xb0" "C", 4}, {"98 \xc2\xb0" "C", 4}, {"", 5}};
        for (const auto& step : steps) {
            item.set_value_utf8(step.text);
            QCOMPARE(item.value, QString::fromUtf8(step.text));
            QCOMPARE(item.value_feed()->text(), QString::fromUtf8(step.text));
            QCOMPARE(changes, step.changes);
        }
    }

    void raw_channels() {
        FakeClock clock;
        RawChannelsGauge g;
        const SourceRef a(3, 1), b(4, 1);
        const auto speed = readout_channel("Speed", a, {101.256, 99.5}, 2);
        const auto gear = readout_channel("Gear", a, {3});
        g.add_results({"Speed", "Gear"}, {{"Speed", speed}, {"Gear", gear}});
        g.add_results({"Speed"}, {{"Speed", readout_channel("Speed", b, {88})}});
        clock.advance(0.25);
        QCOMPARE(g.element_objects().size(), 2);
        auto* e = qobject_cast<RawChannelsElement*>(g.element_of(a));
        QVERIFY(e);
        QVERIFY(!e->simple_view);
        QCOMPARE(e->title, QStringLiteral("3:Car 3"));
        clock.advance(0.25);  // the tiles are built
        QCOMPARE(e->raw_items().size(), size_t(2));
        g.update_data_index(a, 0);
        QCOMPARE(e->raw_items()[0]->title, QStringLiteral("Speed"));
        QCOMPARE(e->raw_items()[0]->value, QStringLiteral("101.26"));
        QCOMPARE(e->raw_items()[1]->value, QStringLiteral("3"));
        g.update_data_index(a, 1);  // past Gear's end only
        QCOMPARE(e->raw_items()[0]->value, QStringLiteral("99.50"));
        QCOMPARE(e->raw_items()[1]->value, QStringLiteral("No data"));
        g.update_data_index(a, 0);  // back: both shown again
        QCOMPARE(e->raw_items()[0]->value, QStringLiteral("101.26"));
        QCOMPARE(e->raw_items()[1]->value, QStringLiteral("3"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestReadoutGauges)
#include "tst_readout_gauges.moc"
