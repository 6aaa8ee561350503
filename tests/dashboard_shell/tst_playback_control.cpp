// The playback bar on a fake clock: playing to the end and restarting at each speed, the
// reference lap and the index past a shorter lap's end, laps without elapsed times, the speed
// buttons, seeking, blocking, gauge cursor moves, and a removed lap's index dropped with it.
#include "screens/dashboard/data_playback_control.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace velmor;
using velmor::screens::DataPlaybackControl;
using velmor::testing::FakeClock;

// Drives a DataPlaybackControl through its public calls while a FakeClock stands in for real time,
// so a 90-second lap plays out without waiting. Tests that play create the clock before the bar,
// load laps as lists of elapsed minutes, press a control, advance the clock by seconds, then read
// back state, time, progress and per-lap sample indexes. No bar is shared between tests. The
// metatype declaration lets a vector of doubles travel through a QTest data column.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Elapsed times from first to last (minutes) every step minutes.
std::vector<double> playback_minutes(double first, double last, double step = 0.01) {
    std::vector<double> out;
    // Each value is computed from i instead of by repeated addition, so rounding errors don't
    // build up, and the 1e-9 slack keeps the last sample when it rounds slightly high. From 0.0 to
    // 1.5 this gives 151 samples, so index n lies at n hundredths of a minute.
    for (int i = 0; first + i * step <= last + 1e-9; ++i) out.push_back(first + i * step);
    return out;
}

// Keeps three outcomes apart: a number is the lap's current sample, nullopt means the lap is
// listed but has no sample at this time, and -1 means the lap isn't listed at all.
std::optional<long long> playback_index_of(const DataPlaybackControl& bar, const SourceRef& lap) {
    for (const auto& [key, index] : bar.current_laps_indexes())
        if (key == lap) return index;
    return -1;  // no entry
}

const SourceRef kPlaybackLapA(3, 12);
const SourceRef kPlaybackLapB(4, 12);

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name, which reads them with QFETCH.
class TestPlaybackControl : public QObject {
    Q_OBJECT
private slots:
    void plays_to_the_end_and_restarts_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("seconds");
        // The lap lasts 1.5 minutes, so a full run takes 90 s divided by the speed.
        QTest::newRow("1x") << "1x" << 90.0;
        QTest::newRow("2x") << "2x" << 45.0;
        QTest::newRow("3x") << "3x" << 30.0;
    }
    void plays_to_the_end_and_restarts() {
        QFETCH(QString, speed);
        QFETCH(double, seconds);
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 1.5));
        QVERIFY(bar.ready());
        QSignalSpy ends(&bar, &DataPlaybackControl::on_end_of_data_playback);
        if (speed == "1x") bar.start();
        else if (speed == "2x") bar.fast_forward_2x();
        else bar.fast_forward_3x();
        QCOMPARE(bar.state(), QString("play"));
        QCOMPARE(bar.playback_speed(), speed);
        // Stops half a real second short of the end; at 3x that still leaves 1.5 s of the lap.
        clock.advance(seconds - 0.5);
        QVERIFY(bar.playback_progress() < 1);
        QCOMPARE(ends.count(), 0);
        // Past the end: the end is announced and the next tick starts again from the
        // beginning at the same speed.
        QStringList shown;
        // The zero reading may be gone by the time advance returns, so every display change is
        // recorded. Connecting only now keeps the earlier part of the run out of the list.
        connect(&bar, &DataPlaybackControl::elapsed_time_displayChanged, this, [&] { shown << bar.elapsed_time_display(); });
        clock.advance(0.6);
        QVERIFY(ends.count() >= 1);
        QVERIFY(shown.contains("0:00.00"));
        QCOMPARE(bar.state(), QString("play"));
        QCOMPARE(bar.playback_speed(), speed);
        // Only about 0.1 s has passed since the end, so progress must be below what 0.6 s of
        // playing covers: 0.6 / 90, about 0.0067, at 1x. A bar stuck at the end would fail here.
        QVERIFY(bar.playback_progress() < 0.6 / seconds);
    }

    void stops_at_the_end_without_auto_restart() {
        FakeClock clock;
        DataPlaybackControl bar;
        bar.setProperty("auto_restart", false);
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 0.5));
        bar.fast_forward_2x();
        // Half a minute at 2x takes 15 s, so 16 s is past the end.
        clock.advance(16);
        QCOMPARE(bar.state(), QString("pause"));
        // Stopping at the end also drops the chosen speed and rewinds the display, so the next
        // start begins afresh.
        QCOMPARE(bar.playback_speed(), QString("1x"));
        QCOMPARE(bar.elapsed_time_display(), QString("0:00.00"));
    }

    void longest_lap_leads_and_shorter_lap_ends() {
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 1.5));
        bar.set_lap_elapsed_times(kPlaybackLapB, playback_minutes(0.0, 1.6));
        QCOMPARE(bar.reference_lap()->text(), kPlaybackLapB.text());
        bar.seek(1.395);
        // 1.395 falls between samples 139 (1.39) and 140 (1.40); the later one is taken.
        QCOMPARE(playback_index_of(bar, kPlaybackLapA), std::optional<long long>(140));
        QCOMPARE(playback_index_of(bar, kPlaybackLapB), std::optional<long long>(140));
        bar.seek(1.555);
        // Lap A's last sample is at 1.5, so at 1.555 it has no index instead of being held at its
        // last one, while lap B moves on to sample 156 (1.56).
        QCOMPARE(playback_index_of(bar, kPlaybackLapA), std::nullopt);
        QCOMPARE(playback_index_of(bar, kPlaybackLapB), std::optional<long long>(156));
        // A tie keeps the first lap as the reference.
        DataPlaybackControl tie;
        tie.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 1.0));
        tie.set_lap_elapsed_times(kPlaybackLapB, playback_minutes(0.0, 1.0));
        QCOMPARE(tie.reference_lap()->text(), kPlaybackLapA.text());
    }

    void laps_without_elapsed_times_do_nothing_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::newRow("no ElapsedTime channel") << std::vector<double>{};
        QTest::newRow("all at or below 0") << std::vector<double>{-0.5, -0.2, 0.0};
        // One sample gives no span to play, even though its time is above 0.
        QTest::newRow("a single sample") << std::vector<double>{0.7};
    }
    void laps_without_elapsed_times_do_nothing() {
        QFETCH(std::vector<double>, values);
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, values);
        QVERIFY(!bar.ready());
        bar.start();
        bar.fast_forward_2x();
        bar.fast_forward_3x();
        QCOMPARE(bar.state(), QString("pause"));
        QCOMPARE(bar.playback_speed(), QString("1x"));
        // Time passing must move nothing, which shows that none of the three presses started
        // playback.
        clock.advance(2);
        QCOMPARE(bar.playback_progress(), 0.0);
    }

    void speed_buttons() {
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 2.0));
        bar.fast_forward_2x();
        QCOMPARE(bar.state(), QString("play"));
        QCOMPARE(bar.playback_speed(), QString("2x"));
        clock.advance(3);
        const double at_2x = bar.playback_time();
        QVERIFY(std::abs(at_2x - 0.1) < 0.005);  // 3 s at twice the speed: 6 s of the lap
        // Pressing the active speed again falls back to 1x and keeps playing.
        bar.fast_forward_2x();
        QCOMPARE(bar.state(), QString("play"));
        QCOMPARE(bar.playback_speed(), QString("1x"));
        bar.fast_forward_3x();
        QCOMPARE(bar.playback_speed(), QString("3x"));
        bar.pause();
        QCOMPARE(bar.state(), QString("pause"));
        QCOMPARE(bar.playback_speed(), QString("1x"));
        const double paused_at = bar.playback_time();
        clock.advance(2);
        QCOMPARE(bar.playback_time(), paused_at);
        // Reset goes back to the start of every lap.
        bar.reset();
        QCOMPARE(bar.elapsed_time_display(), QString("0:00.00"));
        QCOMPARE(bar.playback_progress(), 0.0);
        QCOMPARE(playback_index_of(bar, kPlaybackLapA), std::optional<long long>(0));
    }

    void seeking_snaps_to_the_reference_samples() {
        FakeClock clock;
        velmor::testing::LogCapture log;
        DataPlaybackControl bar;
        // A 2.0-minute lap whose first sample at or after 1.0 minute is at 1.1.
        bar.set_lap_elapsed_times(kPlaybackLapA, {0.0, 0.3, 0.7, 1.1, 1.6, 2.0});
        bar.start();
        bar.seek_progress(0.5);
        QCOMPARE(bar.state(), QString("pause"));
        // Progress keeps the requested half, while the time snaps to the sample at 1.1 minutes,
        // shown as 1:06.00; 1.1 of 2.0 would have been 0.55.
        QCOMPARE(bar.playback_progress(), 0.5);
        QCOMPARE(bar.elapsed_time_display(), QString("1:06.00"));
        QCOMPARE(playback_index_of(bar, kPlaybackLapA), std::optional<long long>(3));
        // With neither a time nor a progress the call logs an error and leaves the position alone.
        bar.seek(std::nullopt, std::nullopt);
        QVERIFY(log.captured().join('\n').contains(DataPlaybackControl::NO_ARGUMENT_ERROR));
        QCOMPARE(bar.playback_progress(), 0.5);
    }

    void blocked_while_live() {
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 1.0));
        bar.start();
        bar.set_expanded(false);
        bar.set_blocked(true);
        QCOMPARE(bar.state(), QString("pause"));
        QVERIFY(!bar.expanded());
        const double t = bar.playback_time();
        clock.advance(1);
        QCOMPARE(bar.playback_time(), t);
        bar.set_blocked(false);
        // Unblocking expands the bar even though it was collapsed before the block, but playback
        // stays paused until someone starts it.
        QVERIFY(bar.expanded());
        QCOMPARE(bar.state(), QString("pause"));
    }

    void gauge_cursor_moves_the_bar() {
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 1.0));
        bar.set_lap_elapsed_times(kPlaybackLapB, playback_minutes(0.0, 2.0));
        bar.start();
        // Within a second of pressing play the cursor is ignored.
        clock.advance(0.5);
        bar.update_playback_progress(kPlaybackLapB, 50);
        QCOMPARE(bar.state(), QString("play"));
        // Now 1.1 s after play, so cursor moves count again.
        clock.advance(0.6);
        // Another lap only pauses the bar.
        const double before = bar.playback_time();
        bar.update_playback_progress(kPlaybackLapA, 50);
        QCOMPARE(bar.state(), QString("pause"));
        QCOMPARE(bar.playback_time(), before);
        // The reference lap moves the time and the slider to its sample.
        bar.update_playback_progress(kPlaybackLapB, 50);
        // Sample 50 lies at 0.5 minutes, a quarter of the 2.0-minute reference lap.
        QVERIFY(std::abs(bar.playback_time() - 0.5) < 1e-9);
        QVERIFY(std::abs(bar.playback_progress() - 0.25) < 1e-9);
        QCOMPARE(bar.elapsed_time_display(), QString("0:30.00"));
        // Index 0 and no index change nothing; playing goes on from the cursor.
        bar.update_playback_progress(kPlaybackLapB, 0);
        bar.update_playback_progress(kPlaybackLapB, std::nullopt);
        QVERIFY(std::abs(bar.playback_progress() - 0.25) < 1e-9);
        bar.start();
        clock.advance(0.5);
        QVERIFY(bar.playback_time() > 0.5);
    }

    void removed_lap_drops_its_index() {
        FakeClock clock;
        DataPlaybackControl bar;
        bar.set_lap_elapsed_times(kPlaybackLapA, playback_minutes(0.0, 1.0));
        bar.set_lap_elapsed_times(kPlaybackLapB, playback_minutes(0.0, 2.0));
        bar.seek(0.5);
        QCOMPARE(bar.current_laps_indexes().size(), size_t(2));
        bar.remove_lap_elapsed_times(kPlaybackLapA);
        // The entry itself must be gone; a lap merely past its end would give nullopt.
        QCOMPARE(playback_index_of(bar, kPlaybackLapA), std::optional<long long>(-1));
        // Later changes announce only the laps still shown.
        std::vector<std::string> announced;
        connect(&bar, &DataPlaybackControl::current_laps_indexesChanged, this, [&] {
            for (const auto& [key, index] : bar.current_laps_indexes()) announced.push_back(key.text());
        });
        bar.start();
        clock.advance(0.5);
        // Without this check the next one would pass even if nothing had been announced.
        QVERIFY(!announced.empty());
        QVERIFY(std::find(announced.begin(), announced.end(), kPlaybackLapA.text()) == announced.end());
        // Removing the last lap leaves the bar idle.
        bar.remove_lap_elapsed_times(kPlaybackLapB);
        QVERIFY(!bar.ready());
        QVERIFY(bar.current_laps_indexes().empty());
        clock.advance(0.5);
        // The bar was playing when its last lap went, so the removal itself must have paused it.
        QCOMPARE(bar.state(), QString("pause"));
    }

    void layout_mode_follows_the_window() {
        DataPlaybackControl bar;
        // Only one width on each side is checked, 1280 for mode 0 and 499 for mode 1; the exact
        // changeover between them is not pinned here.
        bar.set_window_width(1280);
        QCOMPARE(bar.layout_mode(), 0);
        bar.set_window_width(499);
        QCOMPARE(bar.layout_mode(), 1);
    }
};

VELMOR_TEST_MAIN(TestPlaybackControl)
#include "tst_playback_control.moc"
