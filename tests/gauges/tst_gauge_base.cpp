// What every gauge shares: overrides resolved from the configuration (0 is a value, precision a
// whole number, the allocator asked only when it should be), value formatting by channel type,
// the channel list without repeats, the coalescing refresh and the single-value path.
#include "core/channels.h"
#include "core/sourceref.h"
#include "gauges/framework/base_gauge.h"
#include "gauges/framework/gauge_overrides.h"
#include "uix/color/color_sequence.h"

#include "support/fake_clock.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;

#include "gauge_test_kit.h"

namespace {

// Records which keys were asked for a colour.
class RecordingColorSequence : public uix::ColorSequence {
public:
    using ColorSequence::get_color;
    // The key is noted before the base class is asked, so `asked` shows whether a colour was
    // requested at all, while the colour returned is the one the plain sequence gives.
    Rgba get_color(const std::string& key) override {
        asked.push_back(key);
        return ColorSequence::get_color(key);
    }
    std::vector<std::string> asked;
};

// The values 10, 9000 and 1 differ from the gauge's default range of 0 to 100 and from the
// overrides in the tables below, so a result shows where it came from. Callers get their own
// object and may change it.
ChannelData base_channel() {
    ChannelData d;
    d.channel = "RPM";
    d.min = 10;
    d.max = 9000;
    d.precision = 1;
    d.source = SourceRef(2, 4);
    return d;
}

// Replaces the view refresh with a counter, so a test can tell how many refreshes ran and whether
// one ran too early.
class CountingGauge : public BaseGauge {
public:
    void refresh_view() override { ++refreshes; }
    int refreshes = 0;
};

}  // namespace

class TestGaugeBase : public QObject {
    Q_OBJECT
private slots:
    void select_overrides_table_data() {
        QTest::addColumn<Json>("config");
        QTest::addColumn<bool>("allocate");
        QTest::addColumn<double>("minval");
        QTest::addColumn<double>("maxval");
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("autoselect");
        QTest::addColumn<bool>("allocator_asked");
        QTest::addColumn<QList<double>>("color");  // empty: the allocator's colour for RPM
        // Wraps an entry as the stored override of RPM under the "Channel" tab, the tab name that
        // the test passes to select_overrides.
        const auto entry = [](Json e) { return Json{{"Channel", {{"overrides", {{"RPM", e}}}}}}; };
        const QList<double> white{1, 1, 1, 1};
        QTest::newRow("no overrides at all") << Json::object() << true << 10.0 << 9000.0 << 1 << true << true << QList<double>{};
        QTest::newRow("another tab's entry is not read") << Json{{"X Axis", {{"overrides", {{"RPM", {{"min_value", 5}}}}}}}}
                                                         << true << 10.0 << 9000.0 << 1 << true << true << QList<double>{};
        // Both ends are overridden with 0 and must come back as 0. A check for truth instead of
        // presence would fall back to 10 and 9000.
        QTest::newRow("0 is a value") << entry({{"min_value", 0}, {"max_value", 0}}) << true << 0.0 << 0.0 << 1 << true << true
                                      << QList<double>{};
        QTest::newRow("null means the channel's own") << entry({{"min_value", nullptr}, {"precision", nullptr}}) << true << 10.0
                                                      << 9000.0 << 1 << true << true << QList<double>{};
        QTest::newRow("precision 2.0 is 2") << entry({{"precision", 2.0}}) << true << 10.0 << 9000.0 << 2 << true << true
                                            << QList<double>{};
        // The fraction is dropped, not rounded: 2.7 gives 2 where rounding would give 3.
        QTest::newRow("precision 2.7 is cut to 2") << entry({{"precision", 2.7}}) << true << 10.0 << 9000.0 << 2 << true
                                                   << true << QList<double>{};
        QTest::newRow("own colour") << entry({{"autoselect_color", false}, {"base_color", {0.5, 0.25, 0, 1}}}) << true << 10.0
                                    << 9000.0 << 1 << false << false << QList<double>{0.5, 0.25, 0, 1};
        QTest::newRow("own colour missing: white") << entry({{"autoselect_color", false}}) << true << 10.0 << 9000.0 << 1
                                                   << false << false << white;
        // The number 1 is not the boolean true, so autoselect comes out false and the stored green
        // is used without asking the allocator.
        QTest::newRow("autoselect 1 is not true") << entry({{"autoselect_color", 1}, {"base_color", {0, 1, 0, 1}}}) << true
                                                  << 10.0 << 9000.0 << 1 << false << false << QList<double>{0, 1, 0, 1};
        // With allocation off even a stored colour is passed over: the green entry is ignored and
        // white comes back.
        QTest::newRow("allocate off: white, nobody asked")
            << entry({{"autoselect_color", false}, {"base_color", {0, 1, 0, 1}}}) << false << 10.0 << 9000.0 << 1 << false
            << false << white;
        // The flag keeps its default of true, but with allocation off it does not lead to a
        // request for a colour.
        QTest::newRow("allocate off with autoselect: still white") << Json::object() << false << 10.0 << 9000.0 << 1 << true
                                                                   << false << white;
    }
    void select_overrides_table() {
        QFETCH(Json, config);
        QFETCH(bool, allocate);
        QFETCH(double, minval);
        QFETCH(double, maxval);
        QFETCH(int, precision);
        QFETCH(bool, autoselect);
        QFETCH(bool, allocator_asked);
        QFETCH(QList<double>, color);
        // A new sequence for every row: `asked` starts empty and RPM has no index yet, which the
        // checks on both depend on.
        RecordingColorSequence colors;
        const GaugeOverrides o = select_overrides(config, base_channel(), "Channel", &colors, allocate);
        QCOMPARE(o.minval, minval);
        QCOMPARE(o.maxval, maxval);
        QCOMPARE(o.precision, precision);
        QCOMPARE(o.autoselect_color, autoselect);
        // This must be read before the get_color call further down, because that call goes through
        // the same recorder and would add a key itself.
        QCOMPARE(!colors.asked.empty(), allocator_asked);
        QVERIFY(o.base_color);
        if (color.isEmpty()) {
            // Exactly one request, under the channel's name. Asking again on the next line returns
            // the colour already assigned to RPM, and index 0 shows it was the first one handed
            // out.
            QCOMPARE(colors.asked, std::vector<std::string>{"RPM"});
            QCOMPARE(*o.base_color, colors.get_color("RPM"));
            QCOMPARE(colors.color_index("RPM"), 0);
        } else {
            // Index -1 means RPM took no place in the sequence, so a channel with its own colour
            // or with white does not use up a colour.
            QCOMPARE(colors.color_index("RPM"), -1);
            for (int i = 0; i < 4; ++i) QCOMPARE((*o.base_color)[size_t(i)], color[i]);
        }
    }

    void overrides_range() {
        GaugeOverrides o;
        // Equal ends give a span of 1e-09 instead of 0, so a division by the range stays defined.
        // The range 5 to 5 does not cross zero and is no plus-minus range; -1 to 1 does and spans
        // 2.
        o.minval = o.maxval = 5;
        QCOMPARE(o.minmax_range(), 1e-09);
        QVERIFY(!o.is_plus_minus_gauge());
        o.minval = -1;
        o.maxval = 1;
        QCOMPARE(o.minmax_range(), 2.0);
        QVERIFY(o.is_plus_minus_gauge());
    }

    void formatter_by_type_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("unclassified, precision 0 rounds") << "Unlisted" << 0 << 12.6 << "13";
        QTest::newRow("sensor with decimals") << "RPM" << 2 << 12.0 << "12.00";
        // At one decimal -0.04 rounds to minus zero, which would print as "-0.0"; the sign is
        // dropped.
        QTest::newRow("negative zero has no sign") << "RPM" << 1 << -0.04 << "0.0";
        QTest::newRow("GPS is never shown") << "Latitude" << 6 << 47.1 << "---";
        // The value is in minutes: 1.5 is one minute and 30 seconds. The text has two decimals
        // although the precision asked for is 3.
        QTest::newRow("time as a lap time") << "LapTime" << 3 << 1.5 << "1:30.00";
        QTest::newRow("UTC without a time") << "Utc" << 0 << 0.0 << "--:--:--";
    }
    void formatter_by_type() {
        QFETCH(QString, channel);
        QFETCH(int, precision);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The shared catalogue is held in a local because the formatter is made from its raw
        // pointer.
        const auto catalogue = SystemChannels::get_instance();
        const ValueFormatter f = get_value_formatter(catalogue.get(), channel.toStdString(), precision);
        QCOMPARE(QString::fromStdString(f(value)), text);
    }

    // Repeats are recognised by object, not by content: `b` has the same channel, range and source
    // as `a` and is still added as a second entry.
    void append_channel_data_keeps_objects_once() {
        std::vector<ChannelDataPtr> list;
        const auto a = std::make_shared<ChannelData>(base_channel());
        const auto b = std::make_shared<ChannelData>(base_channel());
        append_channel_data(list, a);
        append_channel_data(list, a);
        QCOMPARE(list.size(), size_t(1));
        append_channel_data(list, b);
        QCOMPARE(list.size(), size_t(2));
    }

    void refresh_is_coalesced() {
        // Declared before the gauge, so the fake time is in place when the gauge is made and is
        // destroyed after it.
        FakeClock clock;
        CountingGauge g;
        g.schedule_refresh_view();
        clock.advance(0.1);
        g.schedule_refresh_view();
        clock.advance(0.2);
        // The clock now stands at 0.3 with two requests made, at 0 and 0.1, and nothing has run.
        // At 0.35 one refresh has served both, and at 1.35 there is still one, so no second
        // refresh was left waiting.
        QCOMPARE(g.refreshes, 0);
        clock.advance(0.05);
        QCOMPARE(g.refreshes, 1);
        clock.advance(1);
        QCOMPARE(g.refreshes, 1);
    }

    void base_add_results_keeps_shared_samples() {
        CountingGauge g;
        const auto d = std::make_shared<ChannelData>(base_channel());
        g.add_results({"RPM"}, {{"RPM", d}});
        g.add_results({"RPM"}, {{"RPM", d}});  // the same again: one entry
        QCOMPARE(g.channel_values().size(), size_t(1));
        // Compares pointers: the gauge holds the very object it was given, so the samples are
        // shared and not copied.
        QCOMPARE(g.channel_values().front().second, d);
        // Adding results refreshes once per call, without waiting for a clock, even when the list
        // of channels did not change.
        QCOMPARE(g.refreshes, 2);
        g.remove_channel("Never", SourceRef(1, 1));  // harmless
    }

    void value_label_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("percent");
        // Formatted to three decimals this is "2.500", and the zeros at the end are cut.
        QTest::newRow("trailing zeros go") << QVariant(2.5) << 3 << "2.5" << 2.5;
        QTest::newRow("then the point") << QVariant(20.0) << 2 << "20" << 20.0;
        // Zeros are cut only after a decimal point; otherwise "120" would become "12". The value
        // lies above the default range of 0 to 100, so the percentage stops at 100 while the text
        // keeps the real number.
        QTest::newRow("precision 0 keeps the number") << QVariant(120.0) << 0 << "120" << 100.0;
        QTest::newRow("below the range clamps") << QVariant(-5.0) << 0 << "-5" << 0.0;
        QTest::newRow("null shows nothing") << QVariant() << 1 << "" << 0.0;
    }
    void value_label() {
        QFETCH(QVariant, value);
        QFETCH(int, precision);
        QFETCH(QString, text);
        QFETCH(double, percent);
        CountingGauge g;
        g.set_precision(precision);
        g.set_value(value);
        QCOMPARE(g.formatted_value(), text);
        QCOMPARE(g.value_to_percent(), percent);
    }

    void range_widening_data() {
        QTest::addColumn<QList<double>>("mins");
        QTest::addColumn<QList<double>>("maxes");
        QTest::addColumn<double>("minval");
        QTest::addColumn<double>("maxval");
        QTest::newRow("inside the default range: unchanged") << QList<double>{10} << QList<double>{90} << 0.0 << 100.0;
        QTest::newRow("wider channel widens") << QList<double>{-40} << QList<double>{9000} << -40.0 << 9000.0;
        QTest::newRow("the widest of several") << QList<double>{5, -3} << QList<double>{120, 80} << -3.0 << 120.0;
        QTest::newRow("no results") << QList<double>{} << QList<double>{} << 0.0 << 100.0;
    }
    void range_widening() {
        QFETCH(QList<double>, mins);
        QFETCH(QList<double>, maxes);
        QFETCH(double, minval);
        QFETCH(double, maxval);
        CountingGauge g;
        GaugeResults results;
        // The two lists are read in pairs by index, so a row must give as many maxima as minima.
        for (qsizetype i = 0; i < mins.size(); ++i) {
            auto d = std::make_shared<ChannelData>(base_channel());
            d->min = mins[i];
            d->max = maxes[i];
            results.emplace_back("RPM", d);
        }
        // Starts from the default 0 to 100 and moves each end outwards only: with minima 5 and -3
        // and maxima 120 and 80 the range becomes -3 to 120.
        g.widen_range(results);
        QCOMPARE(g.minval(), minval);
        QCOMPARE(g.maxval(), maxval);
        // Widening never narrows again.
        g.widen_range({{"RPM", std::make_shared<ChannelData>()}});
        // No row expects a minimum above 0, so std::min yields the row's own minimum: -40 stays
        // -40 after a default channel is added.
        QCOMPARE(g.minval(), std::min(minval, 0.0));
        QCOMPARE(g.maxval(), maxval);
    }

    void value_to_percent_of_an_empty_span() {
        CountingGauge g;
        g.set_range(5, 5);
        g.set_value(5.0);
        // With both ends at 5 the plain formula would be 0 divided by 0; an empty span counts as 0
        // percent instead.
        QCOMPARE(g.value_to_percent(), 0.0);
    }
};

VELMOR_TEST_MAIN(TestGaugeBase)
#include "tst_gauge_base.moc"
