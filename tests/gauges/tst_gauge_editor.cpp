// The gauge editor and its tabs: the configuration a new gauge gets, type changes and the tabs
// they leave, the hidden type, the channel metadata with overrides, and the channel pickers'
// choices (single and multi, with and without deselection).
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/editor/gauge_editor_view.h"
#include "gauges/framework/gauge_factory.h"

#include "support/fake_clock.h"
#include "support/test_main.h"
#include <QSet>
#include <QSignalSpy>
#include <algorithm>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;

namespace {

// Deliberately not in alphabetical order, because the pickers sort by name. The row numbers used
// in the tests are therefore Brake 0, Gear 1, RPM 2 and Speed 3, while the first entry of this
// list is Speed.
std::vector<ChannelMeta> editor_channels() {
    return {ChannelMeta{.name = "Speed", .min = 0, .max = 300, .precision = 0},
            ChannelMeta{.name = "Brake", .min = 0, .max = 100, .precision = 0},
            ChannelMeta{.name = "RPM", .min = 0, .max = 9000, .precision = 0},
            ChannelMeta{.name = "Gear", .min = 0, .max = 6, .precision = 0}};
}

// An editor driven by a fake clock. The clock is the first member, so it exists before the editor
// is built and outlives it; work the editor leaves for the next frame runs when a test advances
// the clock.
struct EditorKit {
    FakeClock clock;
    GaugeEditorView editor;
    explicit EditorKit(const Json& config, EditorContext context = {.channels = editor_channels}) {
        // The context goes in before the configuration, because setting the configuration makes
        // tabs and these read the context.
        editor.set_editor_context(std::move(context));
        editor.set_gauge_config(make_gauge_config(config));
    }
    // Relies on the type list being the first tab. The editor of a static gauge has no such tab,
    // so this cannot be used there.
    GaugeSelectionView* type_list() { return qobject_cast<GaugeSelectionView*>(editor.current_screens().front()->content()); }
    // Takes the shown name, such as "Linear", not the key "Bargraph". A name that is not listed
    // gives row -1, which is passed on as it is.
    void choose(const QString& name) {
        auto* list = type_list();
        list->gauge_selected(int(list->row_names().indexOf(name)));
    }
    QString current_title() { return editor.current_tab() ? editor.current_tab()->title() : QString(); }
};

// A picker on a sub-dictionary, filled with the channel list as the editor would.
template <typename Picker>
std::unique_ptr<Picker> editor_picker(const GaugeConfigRef& root, std::vector<ChannelMeta> channels, bool deselect = false) {
    auto p = std::make_unique<Picker>();
    p->set_tab_options(true, deselect);
    // The picker works on the "Channel" part of the shared configuration, so a test reads the
    // outcome of a tap from `root`. The configuration is set before the channels, so the stored
    // choice is known when the rows are filled.
    p->set_gauge_config(root, "Channel");
    p->set_available_channels(std::move(channels));
    return p;
}

}  // namespace

class TestGaugeEditor : public QObject {
    Q_OBJECT
private slots:
    // The hidden list is static and shared by all type lists. Qt Test runs this before every test
    // function and data row and cleanup after it, so a change in one test does not reach the next.
    void init() { GaugeSelectionView::hidden_gauges = {QStringLiteral("Video")}; }
    void cleanup() { GaugeSelectionView::hidden_gauges.clear(); }

    // Every type the table offers but the hidden ones, once each, by display name.
    void type_list_order() {
        EditorKit k(Json::object());
        const QStringList names = k.type_list()->row_names();
        QStringList offered;
        for (const GaugeType& row : get_gauge_map())
            if (!row.display_name.empty() && row.display_name != "Video") offered << QString::fromStdString(row.display_name);
        // Compared as sets because the table's order is not the shown order. A set hides repeats,
        // so the sizes are compared as well: a name listed twice would pass here and fail there.
        QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>(offered.begin(), offered.end()));
        QCOMPARE(names.size(), offered.size());
        QVERIFY(!names.contains("Video"));
        QVERIFY(std::is_sorted(names.begin(), names.end()));
        // Sorted by the shown name, not the key: the bar ("Bargraph") is "Linear", after "Line Chart".
        QVERIFY(names.indexOf("Line Chart") + 1 == names.indexOf("Linear"));
        // The IMU gauge is no type a page may hold.
        QCOMPARE(names, (QStringList{"Analog", "Bitmap", "Digital", "Heat Chart", "Histogram", "Lap Time", "Line Chart",
                                     "Linear", "Map View", "Overview", "Raw Channels", "Scatter Plot", "Thermal Image",
                                     "Time Delta", "Time Gap"}));
        // The configuration is empty and names no type, so no row is marked.
        QVERIFY(!k.type_list()->selected_row());
    }

    void new_gauge_choose_analog() {
        EditorKit k(Json::object());
        QCOMPARE(k.editor.tab_titles(), QStringList{"Gauge Type"});
        k.choose("Analog");
        // Choosing a type writes its key and adds an empty object for each of its other tabs, so
        // those tabs have a place to store their settings.
        QCOMPARE(*k.editor.gauge_config(), (Json{{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", Json::object()}, {"Settings", Json::object()}}));
        QCOMPARE(k.editor.tab_titles(), (QStringList{"Gauge Type", "Channel", "Settings"}));
        // The choice also moves the editor on to the tab after the type list, in the same call and
        // without a frame passing.
        QCOMPARE(k.current_title(), QStringLiteral("Channel"));
    }

    void linear_twice_only_advances() {
        EditorKit k(Json::object());
        k.choose("Linear");
        QCOMPARE(config_gauge_type(*k.editor.gauge_config()), std::string("Bargraph"));
        // Kept to compare the address later: rebuilt tabs would be other objects.
        TabScreenContainer* channel_tab = k.editor.current_screens()[1];
        // Back to the type list, as the first choice has already moved on. The second choice can
        // then show that it advances again.
        k.editor.set_current_index(0);
        k.choose("Linear");
        QCOMPARE(k.editor.current_screens()[1], channel_tab);  // the same tabs
        QCOMPARE(k.current_title(), QStringLiteral("Channel"));
    }

    void digital_to_histogram() {
        EditorKit k({{"Gauge Type", {{"gauge", "Digital"}}},
                     {"Channel", {{"channel", "Speed"}}},
                     {"Text Values", {{"rules", Json::array()}}},
                     {"Settings", {{"visual_settings", {{"a", 1}}}}}});
        // A configuration that already has a type first shows the type list alone; the other tabs
        // follow with the next frame. Opening it this way does not leave the first tab, unlike a
        // choice made by the user.
        QCOMPARE(k.editor.tab_titles(), QStringList{"Gauge Type"});
        k.clock.advance_frame();
        QCOMPARE(k.editor.tab_titles(), (QStringList{"Gauge Type", "Channel", "Text Values", "Settings"}));
        QCOMPARE(k.current_title(), QStringLiteral("Gauge Type"));
        k.choose("Histogram");
        QCOMPARE(k.editor.tab_titles(), (QStringList{"Gauge Type", "Channel"}));
        const Json& cfg = *k.editor.gauge_config();
        // Changing the type removes tabs, not data: Histogram has neither a "Text Values" nor a
        // "Settings" tab, but both sections stay in the configuration.
        QVERIFY(cfg.contains("Text Values"));
        QVERIFY(cfg.contains("Settings"));
        QCOMPARE(cfg["Channel"]["channel"], Json("Speed"));
        // The rebuilt Channel tab shows the stored choice.
        k.clock.advance_frame();
        auto* picker = qobject_cast<SingleChannelSelectionView*>(k.editor.current_tab()->content());
        QVERIFY(picker);
        // The picker exists by now, but its rows and selection are read a frame later.
        k.clock.advance_frame();
        QCOMPARE(picker->current_channel(), std::optional<std::string>("Speed"));
        QVERIFY(picker->row_selected(3));  // Brake, Gear, RPM, Speed
    }

    void hidden_type_still_shows_its_tabs() {
        // Hiding a type takes it out of the list of choices only. An existing Video gauge has no
        // row to mark, yet its "Settings" tab is still made from the type table.
        EditorKit k(Json{{"Gauge Type", {{"gauge", "Video"}}}});
        k.clock.advance_frame();
        QVERIFY(!k.type_list()->selected_row());
        QCOMPARE(k.editor.tab_titles(), (QStringList{"Gauge Type", "Settings"}));
    }

    void channel_meta_with_overrides() {
        EditorKit k({{"Gauge Type", {{"gauge", "Analog"}}},
                     {"Channel", {{"channel", "Speed"}, {"overrides", {{"Speed", {{"min_value", 10}, {"max_value", 20}, {"precision", 1}}}}}}}});
        // The stored overrides replace the channel's own values: 0 to 300 with precision 0 becomes
        // 10 to 20 with precision 1.
        const auto meta = k.editor.get_channel_meta();
        QVERIFY(meta);
        QCOMPARE(meta->min, 10.0);
        QCOMPARE(meta->max, 20.0);
        QCOMPARE(meta->precision, 1);
        // The overrides go into the returned copy; the channel list still says 300 for Speed.
        QCOMPARE(k.editor.editor_context().channel_list().front().max, 300.0);
        (*k.editor.gauge_config())["Channel"]["channel"] = "Unknown";
        // The configuration was changed in place, so the answer is worked out from its present
        // content. A channel that is not in the list has no metadata, and the result is empty.
        QVERIFY(!k.editor.get_channel_meta());
    }

    // Every tab the editor makes reads the editor's one context: its channels fill the pickers,
    // the gauge it was opened on is the style tab's gauge until that gauge goes, and a static
    // gauge's editor offers no type list.
    void tabs_read_the_editors_context() {
        {
            // This context has no channel function either: the tabs are made all the same.
            EditorKit fixed({{"Gauge Type", {{"gauge", "Analog"}}}}, {.static_gauge = true});
            fixed.clock.advance_frame();
            QCOMPARE(fixed.editor.tab_titles(), (QStringList{"Channel", "Settings"}));
        }
        // Created before the editor because the context takes its address, and held by pointer so
        // that the test can destroy it while the editor is still open.
        auto gauge = std::make_unique<BaseGauge>();
        EditorKit k({{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}},
                    {.selected_gauge = gauge.get(), .channels = editor_channels});
        k.clock.advance_frame();
        QCOMPARE(k.editor.tab_titles(), (QStringList{"Gauge Type", "Channel", "Settings"}));
        // The contents are built by hand here, since not every tab has been opened and the checks
        // below need the content of all of them.
        for (TabScreenContainer* tab : k.editor.current_screens()) tab->build_content();
        for (TabScreenContainer* tab : k.editor.current_screens())
            QCOMPARE(&tab->content()->editor_context(), &k.editor.editor_context());
        k.clock.advance_frame();
        auto* picker = qobject_cast<SingleChannelSelectionView*>(k.editor.current_screens()[1]->content());
        // The null check comes first, so a failed cast ends in a failed check and not in a crash.
        QVERIFY(picker && picker->row_count() == 4 && picker->row_selected(2));  // Brake, Gear, RPM, Speed
        QCOMPARE(picker->channel_meta()->max, 9000.0);
        auto* style = qobject_cast<GaugeStyleCustomizationView*>(k.editor.current_screens()[2]->content());
        QVERIFY(style);
        QCOMPARE(style->selected_gauge(), gauge.get());
        // Destroying the gauge must clear the style tab's reference: it reads as null afterwards
        // and does not dangle.
        gauge.reset();
        QCOMPARE(style->selected_gauge(), nullptr);
    }

    void last_tab_stays() {
        EditorKit k({{"Gauge Type", {{"gauge", "Histogram"}}}, {"Channel", {{"channel", "Speed"}}}});
        k.clock.advance_frame();
        // "Channel" is the last tab of a Histogram. A choice normally moves on to the next tab;
        // here there is none, so the index stays 1 and the choice is still stored.
        k.editor.set_current_index(1);
        k.clock.advance_frame();
        auto* picker = qobject_cast<SingleChannelSelectionView*>(k.editor.current_tab()->content());
        QVERIFY(picker && picker->row_count() == 4);
        picker->channel_selected(0, false);
        QCOMPARE(k.editor.current_index(), 1);
        QCOMPARE((*k.editor.gauge_config())["Channel"]["channel"], Json("Brake"));
    }

    void single_picker_stored_list() {
        FakeClock clock;
        auto root = make_gauge_config({{"Channel", {{"channel", {"RPM", "Speed"}}}}});
        auto p = editor_picker<SingleChannelSelectionView>(root, editor_channels());
        // A single picker given a list keeps its first entry and writes it back as a plain string,
        // already while the picker is being filled.
        QCOMPARE((*root)["Channel"]["channel"], Json("RPM"));
        QVERIFY(p->row_selected(2));
        // Position 1.0 is the top and the value falls with the row: row 2 of 4 gives 1 - 2/4 =
        // 0.5, which brings the selected row into view.
        QCOMPARE(p->scroll_position(), 1.0 - 2.0 / 4.0);
    }

    void single_picker_deselect_data() {
        QTest::addColumn<bool>("allow");
        QTest::newRow("not allowed") << false;
        QTest::newRow("allowed") << true;
    }
    void single_picker_deselect() {
        QFETCH(bool, allow);
        FakeClock clock;
        auto root = make_gauge_config({{"Channel", {{"channel", "Speed"}}}});
        auto p = editor_picker<SingleChannelSelectionView>(root, editor_channels(), allow);
        // Attached after the picker is filled, so only signals caused by the tap are counted.
        QSignalSpy advances(p.get(), &BaseGaugeCustomizationView::on_config_updated);
        p->channel_deselected(3, true);
        QCOMPARE(advances.count(), allow ? 1 : 0);
        // An allowed deselection stores null under the key, and the key itself stays. When it is
        // not allowed the tap changes nothing: same channel, same selected row, no signal.
        QCOMPARE((*root)["Channel"]["channel"], allow ? Json() : Json("Speed"));
        QCOMPARE(p->row_selected(3), !allow);
    }

    // As the editor makes its tabs from the type table: a second tap clears the "Heat" channel
    // of the scatter plot and the map view (the gauge then draws without heat); every other
    // single picker keeps its channel.
    void only_the_heat_pickers_clear_on_a_second_tap() {
        FakeClock clock;
        int heat_tabs = 0;
        for (const GaugeType& row : get_gauge_map()) {
            for (const GaugeTab& tab : row.tabs) {
                if (tab.view != "SingleChannelSelectionView") continue;
                // The section carries the name of the tab under test, since the picker stores its
                // channel under that name.
                auto root = make_gauge_config({{tab.tab, {{"channel", "RPM"}}}});
                const EditorContext context;
                // Made through the container, so the picker gets its deselect option from the
                // table row and not from the test.
                TabScreenContainer container(ScreenBuilderEntry{.tab = tab}, root, context);
                container.build_content();
                auto* picker = qobject_cast<SingleChannelSelectionView*>(container.content());
                const std::string where = row.key + " / " + tab.tab;
                QVERIFY2(picker, where.c_str());
                // The default context lists no channels, so they are handed over directly. RPM is
                // then row 2, the row tapped next.
                picker->set_available_channels(editor_channels());
                picker->channel_deselected(2, true);
                const bool heat = tab.tab == "Heat";
                heat_tabs += heat;
                QVERIFY2((*root)[tab.tab]["channel"] == (heat ? Json() : Json("RPM")), where.c_str());
            }
        }
        // Guards against a hollow pass: without a "Heat" tab in the table the loop would have
        // checked only the pickers that keep their channel.
        QVERIFY(heat_tabs > 0);
    }

    void pickers_without_channels_and_gears() {
        FakeClock clock;
        auto root = make_gauge_config({{"Channel", {{"channel", "Gone"}}}});
        auto empty = editor_picker<SingleChannelSelectionView>(root, {});
        QCOMPARE(empty->row_count(), 0);
        QCOMPARE(empty->scroll_position(), 1.0);
        // Filling a picker does not drop a stored channel it cannot show. "Gone" survives an empty
        // list, and the second picker on the same configuration starts from it.
        QCOMPARE((*root)["Channel"]["channel"], Json("Gone"));
        auto p = editor_picker<SingleChannelSelectionView>(root, editor_channels());
        for (int i = 0; i < p->row_count(); ++i) QVERIFY(!p->row_selected(i));  // shown nowhere
        QCOMPARE(p->scroll_position(), 1.0);
        QSignalSpy customise(p.get(), &BaseChannelGaugeCustomizationView::on_customize_channel);
        // Row 0 is not the selected channel, so asking to customise it sends nothing. Once it has
        // been selected the same call sends the signal once.
        p->channel_customize(0);
        QCOMPARE(customise.count(), 0);
        p->channel_selected(0, false);
        p->channel_customize(0);
        QCOMPARE(customise.count(), 1);
    }

    void multi_picker() {
        FakeClock clock;
        auto root = make_gauge_config({{"Channel", {{"channel", {"Gone"}}}}});
        auto p = editor_picker<MultiChannelSelectionView>(root, editor_channels());
        QSignalSpy advances(p.get(), &BaseGaugeCustomizationView::on_config_updated);
        p->channel_selected(3, false);  // Speed
        p->channel_selected(0, false);  // Brake
        // The stored list is in name order, not in the order of the taps: Speed was tapped first
        // and comes last. "Gone" has no row but keeps its place, and it is still there after both
        // others are removed.
        QCOMPARE((*root)["Channel"]["channel"], (Json{"Brake", "Gone", "Speed"}));
        p->channel_deselected(3, true);
        p->channel_deselected(0, true);
        QCOMPARE((*root)["Channel"]["channel"], (Json{"Gone"}));
        // Two selections and two deselections, one signal for each.
        QCOMPARE(advances.count(), 4);

        // Without a stored "channel" key the first selection creates the list.
        auto fresh_root = make_gauge_config({{"Channel", Json::object()}});
        auto q = editor_picker<MultiChannelSelectionView>(fresh_root, editor_channels());
        q->channel_selected(3, false);
        q->channel_selected(0, false);
        QCOMPARE((*fresh_root)["Channel"]["channel"], (Json{"Brake", "Speed"}));
        q->channel_deselected(0, true);
        q->channel_deselected(3, true);
        // Removing the last channel leaves an empty list, where the single picker stores null.
        QCOMPARE((*fresh_root)["Channel"]["channel"], Json::array());
    }
};

VELMOR_TEST_MAIN(TestGaugeEditor)
#include "tst_gauge_editor.moc"
