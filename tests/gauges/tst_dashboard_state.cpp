// The dashboard's alert state per channel (newest colour wins, identity not value) and its colour
// allocator (one green for every live lap, which takes no palette colour).
#include "core/color.h"
#include "gauges/framework/dashboard_state.h"

#include "support/test_main.h"

using namespace velmor;
using namespace velmor::gauges;

// Each slot builds its own state or allocator, so no colour or popup carries over from one test to
// the next.
class TestDashboardState : public QObject {
    Q_OBJECT
private slots:
    // Both actions hold the same red, so only a comparison by pointer can tell them apart.
    void newest_colour_wins_until_it_ends() {
        DashboardState s;
        auto first = std::make_shared<ColorAlertAction>(Rgba{1, 0, 0, 1});
        auto second = std::make_shared<ColorAlertAction>(Rgba{1, 0, 0, 1});  // equal value, other action
        QVERIFY(!s.get_gauge_color("Speed"));
        s.set_channel_color("Speed", first);
        s.set_channel_color("Speed", second);
        QCOMPARE(s.get_gauge_color("Speed"), second);
        // The newest colour ends first, and the earlier one, still held beneath it, shows again.
        s.clear_channel_color("Speed", second);
        QCOMPARE(s.get_gauge_color("Speed"), first);
        // Matching by value here would remove the equal first action and leave the channel without
        // a colour.
        s.clear_channel_color("Speed", second);  // not there any more: nothing happens
        QCOMPARE(s.get_gauge_color("Speed"), first);
        s.clear_channel_color("Speed", first);
        QVERIFY(!s.get_gauge_color("Speed"));
        QVERIFY(!s.get_gauge_color("RPM"));
    }

    // The replaced popup is cleared first. That late call must not take down the newer one
    // standing under the same channel.
    void popup_is_cleared_only_by_itself() {
        DashboardState s;
        auto older = std::make_shared<PopupAlertAction>();
        auto newer = std::make_shared<PopupAlertAction>();
        s.set_popupalert("Speed", older);
        s.set_popupalert("Speed", newer);
        s.clear_popupalert("Speed", older);
        QCOMPARE(s.get_popupalerts().at("Speed"), newer);
        s.clear_popupalert("Speed", newer);
        // Clearing removes the channel's entry altogether rather than leaving a null pointer in
        // the map.
        QVERIFY(s.get_popupalerts().empty());
    }

    // The test keeps its own pointers to both actions, so it can still read their flags after the
    // state has dropped them.
    void clear_channel_states_deactivates() {
        DashboardState s;
        auto c = std::make_shared<ColorAlertAction>();
        auto p = std::make_shared<PopupAlertAction>();
        c->is_active = p->is_active = true;
        s.set_channel_color("Speed", c);
        s.set_popupalert("Speed", p);
        s.clear_channel_states("Speed");
        QVERIFY(!c->is_active && !p->is_active);
        QVERIFY(!s.get_gauge_color("Speed"));
        QVERIFY(s.get_popupalerts().empty());
    }

    void live_laps_are_green_and_take_no_colour() {
        DashboardColorSequence colors;
        const Rgba green{0.0, 0.7529, 0.0, 1.0};
        // The green is written to four decimals, hence the tolerance. Asking three times would
        // show a palette colour being taken on a repeat.
        for (int i = 0; i < 3; ++i) {
            const Rgba c = colors.get_color(SourceRef::live(5));
            for (int k = 0; k < 4; ++k) QVERIFY(std::abs(c[k] - green[k]) < 1e-4);
        }
        QCOMPARE(colors.color_index(SourceRef::live(5)), -1);
        colors.get_color(SourceRef(1, 5));
        // Index 0 proves that the live requests before it used up nothing.
        QCOMPARE(colors.color_index(SourceRef(1, 5)), 0);
        colors.release_color(SourceRef::live(5));
        // Only a live lap is green: a channel whose name holds "live" draws from its pool.
        QVERIFY(colors.get_color(std::string("OliveTemp")) != DashboardColorSequence::LIVE_DATA_COLOR);
    }

    // Laps 1 to 3 take indexes 0, 1 and 2. Releasing lap 2 frees index 1, which lap 4 gets instead
    // of 3.
    void released_lap_colour_is_given_again() {
        DashboardColorSequence colors;
        colors.get_color(SourceRef(1, 5));
        colors.get_color(SourceRef(2, 5));
        colors.get_color(SourceRef(3, 5));
        colors.release_color(SourceRef(2, 5));
        colors.get_color(SourceRef(4, 5));
        QCOMPARE(colors.color_index(SourceRef(4, 5)), 1);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestDashboardState)
#include "tst_dashboard_state.moc"
