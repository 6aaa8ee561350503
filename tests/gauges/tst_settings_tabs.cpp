// The settings tabs of the gauge editor over the shipped panel descriptions: what opening a tab
// stores, each item's words and kind taken from its row (and a description naming no row
// refused), the overview's channel list, the map mode item before and after login, the bitmap
// tab's file checks and encoding, the track tab's choice, and the custom items' values, labels
// and editor answers.
#include "gauges/customization/setting_items.h"
#include "gauges/customization/settings_tabs.h"
#include "gauges/video/video_settings.h"
#include "gauges/bitmap/bitmap_customization_view.h"
#include "gauges/map/map_view_customization_view.h"
#include "gauges/map/track_customization_view.h"
#include "gauges/overview/overview_customization_view.h"
#include "gauges/thermal/thermal_image_customization_view.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/map/map_lap_data.h"
#include "gauges/overview/overview_gauge.h"
#include "gauges/overview/overview_prefs.h"
#include "gauges/thermal/thermal_frames.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>
#include <set>

using namespace velmor;
using namespace velmor::gauges;

namespace {

// A tab opened on configuration root, the way the editor opens it (on the "Settings" tab).
template <typename View>
std::unique_ptr<View> tabs_open(const GaugeConfigRef& root, const std::string& tab = "Settings") {
    // Opening the view is what fills root: the defaults and channels are written into the
    // configuration the caller still holds, so a test reads results from root and needs the view
    // only to change items or ask for its state.
    auto view = std::make_unique<View>();
    view->set_gauge_config(root, tab);
    return view;
}

// The "Settings" tab of a panel type as its type-table row makes it (without a look).
std::unique_ptr<PanelCustomizationView> tabs_open_panel(const GaugeConfigRef& root, const PanelSettings& settings) {
    // Uses the plain panel view rather than a panel type's own view class, so nothing that such a
    // class adds, such as the map view hiding its mode item, takes part here.
    auto view = std::make_unique<PanelCustomizationView>(settings);
    view->set_gauge_config(root, "Settings");
    return view;
}

// Each panel type's settings as its gauge takes them, in the rows' own form.
using TabsTaken = Json (*)(const Json& section);
// Goes from stored text to the gauge's typed settings and back to Json, so a test compares typed
// values: a stored "1" of a flag comes out as true. A value the gauge brings into range shows up
// here already changed.
template <typename S>
Json tabs_taken(const Json& section) {
    return S::table().to_json(panel_read(S::table(), section));
}
// Keyed by the panel's stored key. The walk over the type table fails when a panel type has no
// entry here and also when an entry belongs to no panel type, so a new panel type needs a reader
// in this map.
const std::map<std::string, TabsTaken>& tabs_gauge_readers() {
    static const std::map<std::string, TabsTaken> readers{
        {"video", tabs_taken<VideoSettings>},
        {"bitmap", tabs_taken<BitmapSettings>},
        {"mapview", tabs_taken<MapViewSettings>},
        {"thermalimage",
         [](const Json& section) {
             // A refused layout comes back as a plain string instead of an object. Callers tell
             // the two apart with is_object(), and the string then serves as the failure text.
             const ThermalSettings s = ThermalSettings::from_prefs(section);
             // What the gauge cannot unpack it does not take.
             if (s.layout.refusal()) return Json(*s.layout.refusal());
             // The keys are the rows' keys, so results can be looked up by row. The
             // "channel_overrides" option is not among them; the walk checks a default only when
             // the reader reports its key.
             return Json{{"thermalimage_prefix", s.layout.prefix},
                         {"rows", s.layout.rows},
                         {"cols", s.layout.cols},
                         {"pixels_per_channel", s.layout.pixels_per_channel},
                         {"thermal_scale_enabled", s.show_scale}};
         }},
        {"overview",
         [](const Json& section) {
             // Starts from the option rows with defaults filled in, then replaces the four zone
             // options by what the gauge's own count function makes of them. Without that step a
             // stored zone text would merely be echoed and the gauge's reading of it would go
             // untested.
             Json out = panel_json(overview_option_rows(), overview_prefs_with_defaults(section));
             for (const auto& c : OVERVIEW_CORNERS) {
                 const std::string key = std::string("tire_zones_") + c.option;
                 const int zones = overview_zone_count(overview_option(section, key));
                 // Turns the count back into the form of the choice: 4 becomes "4" and 0 becomes
                 // "None", so a text that reads as no zones also ends as "None".
                 out[key] = zones == 0 ? "None" : std::to_string(zones);
             }
             return out;
         }},
    };
    return readers;
}

// Every panel type's settings by stored key, walked from the type table.
const std::map<std::string, const PanelSettings*>& tabs_panels() {
    // Built once, on first use. The map holds the addresses of what tab.panel() returns, so
    // panel() has to return a reference to an object that lives on. A tab without a panel is
    // passed over before the call. Two types with the same stored key would share one entry, the
    // later one winning.
    static const std::map<std::string, const PanelSettings*> panels = [] {
        std::map<std::string, const PanelSettings*> out;
        for (const GaugeType& type : get_gauge_map())
            for (const GaugeTab& tab : type.tabs)
                if (tab.panel) out[tab.panel().stored_key] = &tab.panel();
        return out;
    }();
    return panels;
}

// Gives null when no row has the key. The pointer goes into rows, so it holds only as long as that
// list lives unchanged.
const StyleRow* tabs_row(const StyleRows& rows, const std::string& key) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const StyleRow& r) { return r.key == key; });
    return it == rows.end() ? nullptr : &*it;
}

// Returns a reference into the live configuration, not a copy: a value the tab writes later can be
// seen through it. A test that wants the value from before a change must copy it into a Json of
// its own.
const Json& tabs_prefs(const GaugeConfigRef& root, const char* key, const char* section) {
    return (*root)["Settings"][key][section];
}

// Keeps the order of the list, which the channel tests rely on. An entry that is not text makes
// get throw and fails the test.
std::vector<std::string> tabs_names(const Json& list) {
    std::vector<std::string> out;
    for (const Json& j : list) out.push_back(j.get<std::string>());
    return out;
}

// The 24 channels of a new overview gauge.
std::vector<std::string> tabs_default_channels() {
    // Order counts, since the whole list is compared: four engine readings, four tyre pressures,
    // then 4 corners x 4 zones = 16 tyre temperatures, 24 together.
    std::vector<std::string> out{"EngineTemp", "OilTemp", "OilPress", "FuelLevel", "TirePressLF", "TirePressRF", "TirePressLR",
                                 "TirePressRR"};
    // Corner by corner, zones counted from 1: TireTmpLF1 comes first and TireTmpRR4 last. Four
    // zones match the "4" that opening the tab stores for a corner.
    for (const char* corner : {"LF", "RF", "LR", "RR"})
        for (int z = 1; z <= 4; ++z) out.push_back(std::string("TireTmp") + corner + std::to_string(z));
    return out;
}

// The format must be named because a buffer has no file extension to tell it from. A quality of -1
// is Qt's default. A failed save is not reported here; the caller would get empty or partial
// bytes.
QByteArray tabs_encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A picture of noise, which compresses badly: its PNG is about w * h * 4 bytes.
QImage tabs_noise(int w, int h) {
    // Four bytes a pixel, so a line can be filled as 32-bit words, alpha included. 640 x 600 gives
    // 1,536,000 bytes before PNG overhead. The noise differs from run to run, but its size hardly
    // does, so tests may depend on the size and not on the content.
    QImage image(w, h, QImage::Format_RGBA8888);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = rng->generate();
    }
    return image;
}

}  // namespace

// The tests share one pattern: open a tab on a configuration, change an item through the panel as
// a user would, then read the stored result from the same configuration. Where a gauge reads that
// option too, its own reader is run on the stored text, so that the editor and the gauge cannot
// drift apart unnoticed.
class TestSettingsTabs : public QObject {
    Q_OBJECT

private slots:
    void overview_opening_stores_the_defaults_and_24_channels() {
        auto root = make_gauge_config();
        auto tab = tabs_open<OverviewCustomizationView>(root);
        const Json& prefs = tabs_prefs(root, "overview", "overview_prefs");
        // 24 + 3 + 12 = 39 options. Adding or removing an overview option changes this count.
        QCOMPARE(prefs.size(), size_t(8 * 3 + 3 + 4 * 3));
        // Thresholds are stored as text that holds JSON, and the comparison is on that exact text.
        // The defaults have no blank after a colon, while an answer from the editor does, so the
        // spacing matters in both places.
        QCOMPARE(prefs["engine_temp_thresholds"], Json("{\"warn\":210, \"alert\":230, \"inverted\":false}"));
        QCOMPARE(prefs["coolant_press_thresholds"], Json("{\"warn\":10, \"alert\":5, \"inverted\":true}"));
        QCOMPARE(prefs["tire_zones_rr"], Json("4"));
        // What the gauge falls back to for a section it lacks is what the tab stored.
        const Json fallback = overview_prefs_with_defaults(Json::object());
        QCOMPARE(fallback.size(), prefs.size());
        // A key missing from the stored section reads as null and fails the comparison. Together
        // with the equal sizes this proves that both sides have the same keys and values.
        for (const auto& [key, value] : fallback.items()) QCOMPARE(prefs.value(key, Json()), value);
        QCOMPARE(tabs_names((*root)["Settings"]["channel"]), tabs_default_channels());
        // The panel was built from the shipped description, every item of it.
        QVERIFY(tab->panel());
        QVERIFY(tab->panel()->message().isEmpty());
        QVERIFY(tab->panel()->item("overview_prefs", "oil_temp_thresholds"));
        // The blank at the end is part of the label: it stands before the place where "(Inverted)"
        // follows for inverted thresholds.
        QCOMPARE(tab->panel()->item("overview_prefs", "oil_temp_thresholds")->label(), QStringLiteral("230,250 "));
        // The host asks for exactly these channels.
        (*root)["Gauge Type"] = {{"gauge", "Overview"}};
        QCOMPARE(gauge_channels(*root), tabs_default_channels());
    }

    void overview_channel_rule_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("added");    // with their neighbours: before, added, after
        QTest::addColumn<QStringList>("removed");
        // The first and last names of the added list pin the place: a brake temperature goes after
        // the last tyre pressure and before the first tyre temperature.
        QTest::newRow("brake LF on") << "brake_temp_lf_en" << "1" << QStringList{"TirePressRR", "BrakeTmpLF", "TireTmpLF1"}
                                     << QStringList{};
        QTest::newRow("RR zones None") << "tire_zones_rr" << "None" << QStringList{}
                                       << QStringList{"TireTmpRR1", "TireTmpRR2", "TireTmpRR3", "TireTmpRR4"};
        // In the default list FuelLevel is followed directly by TirePressLF, so DiffTemp has to
        // land exactly between the two.
        QTest::newRow("diff after fuel and heart") << "diff_temp_en" << "1" << QStringList{"FuelLevel", "DiffTemp", "TirePressLF"}
                                                   << QStringList{};
        QTest::newRow("pressure RF off") << "tire_press_rf_en" << "0" << QStringList{} << QStringList{"TirePressRF"};
        // A text that is no number counts as no zones, so the corner's channels leave the list.
        // Only the first and the last of the four are looked for.
        QTest::newRow("junk zones") << "tire_zones_lf" << "many" << QStringList{}
                                    << QStringList{"TireTmpLF1", "TireTmpLF4"};
    }
    void overview_channel_rule() {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        auto root = make_gauge_config();
        auto tab = tabs_open<OverviewCustomizationView>(root);
        // Through the panel's item, as the user changes it.
        uix::SettingItem* item = tab->panel()->item("overview_prefs", option);
        QVERIFY(item);
        // One call does both steps the checks below need: it stores the text under the option and
        // brings the channel list up to date.
        item->set_value(value);
        QCOMPARE(tabs_prefs(root, "overview", "overview_prefs")[option.toStdString()], Json(value.toStdString()));
        const std::vector<std::string> channels = tabs_names((*root)["Settings"]["channel"]);
        if (!added.isEmpty()) {
            const auto at = std::find(channels.begin(), channels.end(), added[1].toStdString());
            // Neighbours are read next, so the channel must be found and must be neither first nor
            // last; otherwise the iterators below would step outside the list.
            QVERIFY(at != channels.end() && at != channels.begin() && at + 1 != channels.end());
            QCOMPARE(*(at - 1), added[0].toStdString());
            QCOMPARE(*(at + 1), added[2].toStdString());
        }
        for (const QString& r : removed)
            QVERIFY(std::find(channels.begin(), channels.end(), r.toStdString()) == channels.end());
    }

    // A corner's zone count is read alike by the tab and the gauge: the zone channels the tab
    // lists are the zones the gauge draws.
    void zone_count_read_alike_data() {
        QTest::addColumn<QString>("zones");
        QTest::addColumn<int>("count");
        // The rows fix how a count is read: a sign and surrounding blanks are accepted, a negative
        // number gives 0, and 9 is brought down to 8. A fraction is not cut to a whole number:
        // "2.5" gives 0, not 2.
        QTest::newRow("a whole number") << "3" << 3;
        QTest::newRow("with a sign") << "+3" << 3;
        QTest::newRow("blanks around it") << " 2 " << 2;
        QTest::newRow("negative") << "-2" << 0;
        QTest::newRow("past the most") << "9" << 8;
        QTest::newRow("a fraction") << "2.5" << 0;
        QTest::newRow("None") << "None" << 0;
    }
    void zone_count_read_alike() {
        QFETCH(QString, zones);
        QFETCH(int, count);
        auto root = make_gauge_config();
        auto tab = tabs_open<OverviewCustomizationView>(root);
        // set_value stores the text as it comes, even when it is not one of the item's choices.
        // That is how a text like "+3" gets into the configuration here; take_text, by contrast,
        // refuses what is not offered.
        tab->panel()->item("overview_prefs", "tire_zones_lf")->set_value(zones);
        int listed = 0;
        // Counts names that begin with the prefix; rfind from position 0 can match only at the
        // start, and each match adds 1. TirePressLF does not match, so the corner's pressure is
        // not counted.
        for (const std::string& c : tabs_names((*root)["Settings"]["channel"])) listed += c.rfind("TireTmpLF", 0) == 0;
        QCOMPARE(listed, count);
        OverviewGauge gauge;
        // The gauge gets its configuration from what the tab stored, so it has to read the same
        // raw text, such as " 2 ", and not the tab's count.
        gauge.set_gauge_config(make_gauge_config(*root));
        QCOMPARE(gauge.panels().front()->lf()->tire_zones(), count);
    }

    void stored_values_win_over_defaults_and_others_are_kept() {
        // A stored map view keeps its view mode (written by the map's own toggle) through an
        // opening and a change of the tab.
        auto root = make_gauge_config(
            {{"Settings", {{"mapview", {{"mapview_prefs", {{"view_mode", "satellite"}, {"max_trace_length", "250"}}}}}}}});
        auto tab = tabs_open<MapViewCustomizationView>(root);
        // The parser is the store behind the items. It must hold the user's "250"; a default laid
        // over it here would be written back with the next change.
        QCOMPARE(tab->parser().get("mapview_prefs", "max_trace_length"), std::optional<std::string>("250"));
        // Changing one option writes the section again. This is where a key the change does not
        // concern, like view_mode, would be lost if the section were built only from the panel's
        // items.
        tab->panel()->item("mapview_prefs", "draw_trace")->set_value("0");
        const Json& prefs = tabs_prefs(root, "mapview", "mapview_prefs");
        QCOMPARE(prefs["view_mode"], Json("satellite"));
        QCOMPARE(prefs["draw_trace"], Json("0"));
        QCOMPARE(prefs["max_trace_length"], Json("250"));
        // Not in the stored section given above, so this one is filled in from the defaults at
        // opening.
        QCOMPARE(prefs["map_mode"], Json("Satellite"));
        QCOMPARE(get_map_view_mode(root.get()), std::string(VIEW_MODE_SATELLITE));
    }

    void map_mode_item_follows_the_satellite_source() {
        EditorContext context;
        // The context goes in before the configuration, because opening the tab builds its items
        // and the presence of "map_mode" depends on the context's tile source. The context is
        // shared by the calls, so each call replaces the source of the one before.
        const auto open_with = [&context](MapTileSourceRef tiles) {
            context.gauge.tile_source = std::move(tiles);
            auto view = std::make_unique<MapViewCustomizationView>();
            view->set_editor_context(context);
            view->set_gauge_config(make_gauge_config(), "Settings");
            return view;
        };
        auto tiles = std::make_shared<MapTileSource>();
        // Two ways of having no satellite source: no tile source object at all, and one that has
        // not been given its parameters. In both the mode item is left out, while the rest of the
        // panel is still built.
        for (const MapTileSourceRef& none : {MapTileSourceRef(), MapTileSourceRef(tiles)}) {
            auto before = open_with(none);
            QVERIFY(!before->panel()->item("mapview_prefs", "map_mode"));
            QVERIFY(before->panel()->item("mapview_prefs", "draw_trace"));
        }

        // The parameters go into the object that the earlier views were given, but the check uses
        // a newly opened tab. Nothing here says that a tab already open gains the item.
        add_gauge_parameters(*tiles, "Map View", {{"SATELLITE_SOURCE", {{"PROVIDER", "demo"}, {"URL", "https://tiles.test/{z}/{x}/{y}"}}}});
        auto after = open_with(tiles);
        uix::SettingItem* mode = after->panel()->item("mapview_prefs", "map_mode");
        QVERIFY(mode);
        QCOMPARE(mode->options(), (QStringList{"Standard", "Satellite"}));
        // take_text answers whether the text is one of the options. "Hybrid" is turned down and
        // must leave the value chosen just before, "Standard", in place.
        QVERIFY(mode->take_text("Standard"));
        QVERIFY(!mode->take_text("Hybrid"));
        QCOMPARE(mode->value(), QStringLiteral("Standard"));
    }

    void video_and_thermal_defaults() {
        auto root = make_gauge_config();
        auto video = tabs_open_panel(root, VideoSettings::panel());
        // Compares the whole section, so a stray extra key would fail as well as a wrong value.
        // Flags are stored as the texts "0" and "1", not as booleans.
        QCOMPARE(tabs_prefs(root, "video", "video_prefs"), (Json{{"current camera", "Camera 1"}, {"zoom_to_fill", "0"}}));
        QCOMPARE(video->panel()->title(), QStringLiteral("Camera video settings"));

        auto thermal_root = make_gauge_config();
        auto thermal = tabs_open<ThermalImageCustomizationView>(thermal_root);
        QCOMPARE(tabs_prefs(thermal_root, "thermalimage", "thermalimage_prefs")["channel_overrides"],
                 Json("{\"min_value\": 0, \"max_value\": 255}"));
        QCOMPARE(tabs_names((*thermal_root)["Settings"]["channel"]), std::vector<std::string>{"Therm1"});
        uix::SettingItem* rows = thermal->panel()->item("thermalimage_prefs", "rows");
        uix::SettingItem* cols = thermal->panel()->item("thermalimage_prefs", "cols");
        uix::SettingItem* per = thermal->panel()->item("thermalimage_prefs", "pixels_per_channel");
        QVERIFY(rows && cols && per);
        // The three options together decide the channel list. 8 x 8 = 64 pixels at 3 to a channel
        // need 22 channels: 21 full ones carry 63 pixels and the last carries one. The count is
        // rounded up, or that last pixel would have no channel.
        rows->set_value("8");
        cols->set_value("8");
        per->set_value("3");
        const auto channels = tabs_names((*thermal_root)["Settings"]["channel"]);
        QCOMPARE(channels.size(), size_t(22));
        QCOMPARE(channels.back(), std::string("Therm22"));
        // "None" means one pixel to a channel, so all 64 pixels ask for a channel of their own.
        per->set_value("None");
        QCOMPARE((*thermal_root)["Settings"]["channel"].size(), size_t(64));
        // The range editor resets to the range the option's row gives.
        auto* range = qobject_cast<ChannelOverrideSetting*>(thermal->panel()->item("thermalimage_prefs", "channel_overrides"));
        QVERIFY(range);
        QCOMPARE(range->default_min_value(), 0.0);
        QCOMPARE(range->default_max_value(), 255.0);
    }

    // Every option of every gauge type, walked from the type table. A style row's default is
    // inside its range. A panel type's description names only options that are rows and carries
    // no choices or limits of its own (the map view's has its "map_mode" item); the tab's item of
    // a row offers exactly the row's choices or range; the default is inside it and stored; and
    // the gauge takes every value the editor offers as it stands and brings one past the range
    // into it.
    void every_row_is_offered_as_the_gauge_takes_it() {
        // Collects the panel types met on the walk. At the end it must equal the keys of the
        // reader map, so a reader left behind for a type that is gone is noticed too.
        std::set<std::string> walked;
        for (const GaugeType& type : get_gauge_map()) {
            if (type.style)
                for (const StyleRow& row : type.style()) {
                    Json fitted;
                    // Fits is the outcome asked for because a default that first had to be changed
                    // to fit would not be the value the row states.
                    QVERIFY2(style_fit(row.spec, row.default_value, fitted) == StyleFit::Fits, (type.key + " " + row.key).c_str());
                }
            for (const GaugeTab& tab : type.tabs) {
                if (!tab.panel) continue;
                const PanelSettings& settings = tab.panel();
                const auto reader = tabs_gauge_readers().find(settings.stored_key);
                QVERIFY2(reader != tabs_gauge_readers().end(), settings.stored_key.c_str());
                walked.insert(settings.stored_key);
                const StyleRows& rows = settings.rows();
                // Gives rows.end() when no row has the key, which the check on the description
                // turns into a failure that names the key.
                const auto row_of = [&](const std::string& key) {
                    return std::find_if(rows.begin(), rows.end(), [&](const StyleRow& r) { return r.key == key; });
                };
                auto root = make_gauge_config();
                auto view = tabs_open_panel(root, settings);
                QVERIFY(view->panel()->message().isEmpty());
                const std::optional<Json> description = uix::SettingsPanel::read_description(view->description_path());
                QVERIFY(description && description->is_array());
                for (const Json& item : *description) {
                    // Entries without a key, such as headings, store nothing and have no row to
                    // match.
                    if (!item.contains("key")) continue;
                    const std::string key = item["key"].get<std::string>();
                    QVERIFY2(item.value("section", "") == settings.section && row_of(key) != rows.end(), key.c_str());
                    // Choices and limits come from the row alone. A second set in the description
                    // could differ from what the gauge accepts.
                    QVERIFY2(!item.contains("options") && !item.contains("min_value") && !item.contains("max_value"), key.c_str());
                    // Its item type is one the tab registers.
                    QVERIFY2(view->panel()->item(QString::fromStdString(settings.section), QString::fromStdString(key)), key.c_str());
                }
                // Checked by name because the loop over the rows skips a row that has no item;
                // without this line a missing mode item would pass there in silence. The plain
                // view shows it although no tile source is given.
                if (settings.stored_key == "mapview") QVERIFY(view->panel()->item("mapview_prefs", "map_mode"));
                const Json& stored = tabs_prefs(root, settings.stored_key.c_str(), settings.section.c_str());
                const Json defaults_taken = reader->second(stored);
                // The defaults must be accepted together, not just one by one. If the gauge
                // refuses them, the dumped value is its refusal text.
                QVERIFY2(defaults_taken.is_object(), defaults_taken.dump().c_str());
                for (const StyleRow& row : rows) {
                    const std::string where = type.key + " " + row.key;
                    Json fitted;
                    QVERIFY2(style_fit(row.spec, row.default_value, fitted) == StyleFit::Fits, where.c_str());
                    // The row holds a typed default, the configuration its text: false is stored
                    // as "0". Both forms go through panel_text, so the comparison follows the same
                    // conversion as storing.
                    QCOMPARE(stored.value(row.key, Json()), Json(panel_text(row.spec, row.default_value)));
                    if (defaults_taken.contains(row.key)) QCOMPARE(defaults_taken[row.key], row.default_value);
                    // Changes one option in a copy of the stored defaults and runs the gauge's
                    // reader over the result, so checks do not affect one another. A refusal comes
                    // back as its text and an option the reader does not report as null, so either
                    // fails the comparison with the expected value.
                    const auto taken = [&](const std::string& text) {
                        Json section = stored;
                        section[row.key] = text;
                        const Json got = reader->second(section);
                        return got.is_object() ? got.value(row.key, Json()) : got;
                    };
                    uix::SettingItem* item = view->panel()->item(QString::fromStdString(settings.section), QString::fromStdString(row.key));
                    if (!item) continue;  // edited otherwise (the bitmap's picture) or not at all
                    switch (row.spec.kind) {
                    case StyleKind::Flag:
                        QCOMPARE(item->kind(), QStringLiteral("bool"));
                        QCOMPARE(taken("1"), Json(true));
                        QCOMPARE(taken("0"), Json(false));
                        break;
                    case StyleKind::Choice: {
                        QStringList offered;
                        // Offered texts are gathered in row order and compared as a list, so the
                        // order of the choices in the item is checked as well. Each choice is also
                        // read back by the gauge, which must give the row's own value for it.
                        for (const StyleChoice& c : row.spec.choices) {
                            offered << QString::fromStdString(panel_text(row.spec, c.value));
                            QCOMPARE(taken(panel_text(row.spec, c.value)), c.value);
                        }
                        QCOMPARE(item->options(), offered);
                        break;
                    }
                    case StyleKind::Integer:
                    case StyleKind::Number: {
                        // The cast gives null if the row is shown by some other editor, and the
                        // bounds below exist only on the spin item.
                        auto* spin = qobject_cast<SpinValueSetting*>(item);
                        QVERIFY2(spin, where.c_str());
                        QCOMPARE(spin->min_value(), row.spec.min);
                        QCOMPARE(spin->max_value(), row.spec.max);
                        const auto text = [&](double v) { return panel_text(row.spec, Json(v)); };
                        QCOMPARE(taken(text(row.spec.min)), Json(row.spec.min));
                        QCOMPARE(taken(text(row.spec.max)), Json(row.spec.max));
                        // One step past either end must come back as that end. Reading such a
                        // value as the default or refusing it would fail here.
                        QCOMPARE(taken(text(row.spec.min - 1)), Json(row.spec.min));
                        QCOMPARE(taken(text(row.spec.max + 1)), Json(row.spec.max));
                        // A whole-number option cuts a stored fraction, never rounds it up.
                        if (row.spec.kind == StyleKind::Integer && row.spec.min + 1 <= row.spec.max)
                            QCOMPARE(taken(text(row.spec.min + 0.6)), Json(row.spec.min));
                        break;
                    }
                    default:
                        break;
                    }
                }
            }
        }
        std::set<std::string> every;
        for (const auto& [key, reader] : tabs_gauge_readers()) every.insert(key);
        QCOMPARE(walked, every);
    }

    void a_missing_description_shows_a_message() {
        // The temporary directory is declared before the object that makes it the base directory.
        // Destruction runs in reverse, so the base is restored before the directory goes.
        testing::TempDir empty;
        testing::ScopedBaseDir base(empty.path());
        testing::LogCapture log;
        auto root = make_gauge_config();
        auto tab = tabs_open_panel(root, VideoSettings::panel());
        QVERIFY(tab->panel()->message().startsWith(QStringLiteral("Settings description not found")));
        // Without a description the panel stays empty, but the defaults come from the rows and do
        // not need the file.
        QCOMPARE(tab->panel()->items()->rowCount(), 0);
        // The defaults are stored all the same.
        QCOMPARE(tabs_prefs(root, "video", "video_prefs")["zoom_to_fill"], Json("0"));
    }

    // Each panel type's shipped description names its rows only: an item that has a key states
    // no title or description, and a type only where an editor of its own shows the row. The
    // opened tab's items carry the row's title, description and kind; a key planted in the
    // description that names no row leaves the panel with a message and no items.
    void every_item_takes_its_words_and_kind_from_its_row_data() {
        // One data row for each panel type in the type table, so a new panel type is covered with
        // no change here. The stored key is also what the test uses to look its settings up again.
        QTest::addColumn<QString>("stored_key");
        for (const auto& [key, panel] : tabs_panels()) QTest::newRow(key.c_str()) << QString::fromStdString(key);
    }
    void every_item_takes_its_words_and_kind_from_its_row() {
        QFETCH(QString, stored_key);
        const PanelSettings& settings = *tabs_panels().at(stored_key.toStdString());
        const StyleRows& rows = settings.rows();
        const QString section = QString::fromStdString(settings.section);
        auto root = make_gauge_config();
        auto view = tabs_open_panel(root, settings);
        QVERIFY(view->panel()->message().isEmpty());
        const std::optional<Json> shipped = uix::SettingsPanel::read_description(view->description_path());
        QVERIFY(shipped && shipped->is_array());
        // Counts the items that were really checked. A description whose entries all lack a key
        // would otherwise run through the loop and pass.
        int named = 0;
        for (const Json& item : *shipped) {
            if (!item.contains("key")) continue;
            const std::string key = item["key"].get<std::string>();
            const StyleRow* row = tabs_row(rows, key);
            QVERIFY2(row, key.c_str());
            QVERIFY2(!item.contains("title") && !item.contains("desc"), key.c_str());
            // panel_item_type gives the item type that belongs to the row's kind, empty if there
            // is none. An entry that states a type must state a different one: repeating the usual
            // type is a fault. An absent type reads as "" and passes.
            const std::string own = panel_item_type(row->spec);
            QVERIFY2(!own.empty() && item.value("type", "") != own, key.c_str());
            uix::SettingItem* shown = view->panel()->item(section, QString::fromStdString(key));
            QVERIFY2(shown, key.c_str());
            QVERIFY2(!row->spec.label.empty(), key.c_str());
            QCOMPARE(shown->title(), QString::fromStdString(row->spec.label));
            QCOMPARE(shown->desc(), QString::fromStdString(row->spec.desc));
            // The type in the description wins where there is one; otherwise the row's kind
            // decides.
            QCOMPARE(shown->type(), QString::fromStdString(item.value("type", own)));
            ++named;
        }
        QVERIFY(named > 0);

        // The same description with a key that names no row, between its items.
        Json planted = *shipped;
        // The planted entry follows a valid one, so the empty panel checked below shows that one
        // wrong key discards the items before it as well. The insert position needs a description
        // with at least one entry.
        planted.insert(planted.begin() + 1, Json{{"section", settings.section}, {"key", "no_such_option"}});
        testing::TempDir base;
        // Written under the name the panel type looks for and before the tab opens, since the
        // description is read at opening. The new base directory then leads the view to this file
        // instead of the shipped one.
        base.write(settings.description_file, QByteArray::fromStdString(planted.dump(2)));
        testing::ScopedBaseDir scoped(base.path());
        testing::LogCapture log;
        auto faulty_root = make_gauge_config();
        auto faulty = tabs_open_panel(faulty_root, settings);
        QVERIFY2(faulty->panel()->message().contains(QStringLiteral("\"no_such_option\"")), qPrintable(faulty->panel()->message()));
        QCOMPARE(faulty->panel()->items()->rowCount(), 0);
        // The defaults are stored all the same.
        QCOMPARE(tabs_prefs(faulty_root, settings.stored_key.c_str(), settings.section.c_str()).size(), rows.size());
    }

    // What an item may not name: a key of no row or of another section, a row without a title, a
    // row of a kind no settings item shows.
    void a_faulty_item_is_refused_data() {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QString>("fault");
        // Builds an entry with the right section, so that the rows using it fail for their key or
        // their option row and not for the section.
        const auto at = [](const char* key) { return Json{{"section", "prefs"}, {"key", key}}; };
        QTest::newRow("unknown key") << at("nope") << "the item of \"nope\" names no option of section \"prefs\"";
        QTest::newRow("another section") << Json{{"section", "other"}, {"key", "shown"}}
                                         << "the item of \"shown\" names no option of section \"prefs\"";
        // The key exists in the table, but a missing section is not taken to mean the panel's own,
        // so the entry is refused like one of another section.
        QTest::newRow("no section") << Json{{"type", "bool"}, {"key", "shown"}}
                                    << "the item of \"shown\" names no option of section \"prefs\"";
        QTest::newRow("untitled row") << at("untitled") << "option \"untitled\" has no title";
        QTest::newRow("a colour") << at("tint") << "option \"tint\" is of a kind no settings item shows";
    }
    void a_faulty_item_is_refused() {
        QFETCH(Json, item);
        QFETCH(QString, fault);
        // Each row serves one case: "shown" is in order, "untitled" has a usable kind but no
        // title, and "tint" has a title but a kind without an item. Each faulty row has one fault,
        // so the expected text is unambiguous.
        const StyleRows rows{{"shown", style_flag().in("Panel", "Shown"), true},
                             {"untitled", style_flag(), false},
                             {"tint", style_colour().in("Panel", "Tint"), Json::array({1, 0, 0})}};
        const Json fine = Json::array({Json{{"type", "title"}, {"title", "Heading"}}, Json{{"section", "prefs"}, {"key", "shown"}}});
        std::string got;
        // First proves that the list passes, heading without a key included. The same list with
        // the one entry added must then fail, so the refusal can only come from that entry.
        QVERIFY(panel_items(rows, "prefs", fine, &got));
        Json items = fine;
        items.push_back(item);
        QVERIFY(!panel_items(rows, "prefs", items, &got));
        QCOMPARE(QString::fromStdString(got), fault);
    }

    // ---- bitmap ----

    void bitmap_opening_stores_the_blank_circle() {
        auto root = make_gauge_config();
        auto tab = tabs_open<BitmapCustomizationView>(root);
        const Json& prefs = tabs_prefs(root, "bitmap", "bitmap_prefs");
        const std::string encoded = prefs["encoded_gauge_image"].get<std::string>();
        QVERIFY(!encoded.empty());
        // The picture is stored as base64 text of a PNG. Decoding it again proves that the text
        // holds a whole picture and not just some non-empty value.
        const QImage circle = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(encoded)), "PNG");
        QCOMPARE(circle.size(), QSize(256, 256));
        QCOMPARE(prefs["keep_aspect_ratio"], Json("1"));
        // The preview is a data URL, so it shows the stored picture without a file on disk. That
        // is also why the file name can be empty while a picture is shown.
        QVERIFY(tab->preview_source().startsWith(QStringLiteral("data:image/png;base64,")));
        QVERIFY(tab->file_name().isEmpty());
    }

    void bitmap_file_checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");  // empty: taken
        QTest::addColumn<QSize>("stored");
        const QByteArray big_png = tabs_encode(tabs_noise(640, 600), "PNG");  // about 1.5 MB
        // Guards the row that depends on it: if the noise compressed below the 1 MB limit, the
        // file would be taken and the size check left untested.
        QVERIFY(big_png.size() > 1024 * 1024 * 1.4 && big_png.size() < 1024 * 1024 * 1.7);
        // One flat colour, so 12 megapixels make a small JPEG that passes the limit on file size.
        // It is stored at 960 x 720, both sides times 0.24, which keeps the 4:3 shape.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(40, 90, 200));
        const QByteArray jpeg = tabs_encode(photo, "JPEG", 80);
        QTest::newRow("1.5 MB PNG") << "big.png" << big_png << "Image size is too large, maximum should be 1MB" << QSize();
        QTest::newRow("4000x3000 JPEG") << "photo.jpeg" << jpeg << "" << QSize(960, 720);
        QTest::newRow("upper-case extension") << "photo.JPG" << jpeg << "" << QSize(960, 720);
        // The bytes are a good JPEG; the name alone gets it refused. The reverse case is
        // "notes.png", whose name passes and whose content does not.
        QTest::newRow("gif") << "anim.gif" << jpeg << "Please select a png/jpg/jpeg file" << QSize();
        QTest::newRow("no extension") << "picture" << jpeg << "Please select a png/jpg/jpeg file" << QSize();
        QTest::newRow("not a picture") << "notes.png" << QByteArray("plain text") << "The picture cannot be read (PNG or JPEG only)"
                                       << QSize();
        // A small file that would decode into a huge picture is refused before it is decoded.
        QImage wide(9000, 5000, QImage::Format_Grayscale8);
        // 9000 x 5000 = 45,000,000 pixels, over the limit of 40 megapixels. Being all black it
        // packs into a small PNG, so it gets past the 1 MB check and reaches the one on pixels.
        wide.fill(0);
        QTest::newRow("45 megapixels") << "wide.png" << tabs_encode(wide, "PNG")
                                       << "The picture is too large: 9000 x 5000 pixels, at most 40 megapixels" << QSize();
    }
    void bitmap_file_checks() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(QSize, stored);
        testing::TempDir dir;
        const QString path = dir.write(name, bytes);
        auto root = make_gauge_config();
        auto tab = tabs_open<BitmapCustomizationView>(root);
        // A copy, not a reference: a reference would follow the tab's writes, and the comparison
        // for a refused file would then compare the value with itself.
        const Json before = tabs_prefs(root, "bitmap", "bitmap_prefs")["encoded_gauge_image"];
        tab->on_files_chosen({path});
        QCOMPARE(tab->message(), message);
        const Json& after = tabs_prefs(root, "bitmap", "bitmap_prefs")["encoded_gauge_image"];
        if (!message.isEmpty()) {
            // A refused file must leave the earlier picture as it was, here the blank circle from
            // the opening.
            QCOMPARE(after, before);
            QVERIFY(tab->file_name().isEmpty());
            return;
        }
        QCOMPARE(tab->file_name(), name);
        // Decoded strictly as PNG although the files taken are JPEGs, so the picture must have
        // been encoded anew. It must also have gained an alpha channel, which JPEG does not have.
        const QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(after.get<std::string>())), "PNG");
        QCOMPARE(image.size(), stored);
        QVERIFY(image.hasAlphaChannel());
        // The same text has to be in the parser and in the configuration; if they differed, a
        // later change of another option could write the old picture back.
        QCOMPARE(tab->parser().get("bitmap_prefs", "encoded_gauge_image"), std::optional<std::string>(after.get<std::string>()));
    }

    // ---- track ----

    void track_choice_and_last_center_data() {
        QTest::addColumn<Json>("last_center");
        QTest::addColumn<bool>("has_center");
        // A centre counts only as two numbers within range. In the last row 145 is beyond the 90
        // degrees a latitude can reach. Unusable values leave the centre empty and do not stop the
        // tab from opening.
        QTest::newRow("point") << Json::array({45.5, -122.6}) << true;
        QTest::newRow("null") << Json() << false;
        QTest::newRow("one number") << Json::array({45.5}) << false;
        QTest::newRow("text") << Json::array({"45", "12"}) << false;
        QTest::newRow("out of range") << Json::array({145.0, 12.0}) << false;
    }
    void track_choice_and_last_center() {
        QFETCH(Json, last_center);
        QFETCH(bool, has_center);
        auto root = make_gauge_config({{"Track", {{"track_id", "old"}, {"last_center", last_center}}}});
        // This view keeps its values under "Track" instead of "Settings", so it is opened on that
        // tab.
        auto tab = tabs_open<TrackCustomizationView>(root, "Track");
        QCOMPARE(tab->last_center().has_value(), has_center);
        testing::LogCapture log;
        // An empty choice keeps the stored track and leaves one line in the log. Clearing the id
        // here would lose the user's track.
        tab->tracks_selected({});
        QCOMPARE((*root)["Track"]["track_id"], Json("old"));
        QCOMPARE(log.matching(QStringLiteral("TrackCustomizationView: no track selected")).size(), 1);
        // The configuration holds one track, so the first of several chosen ids is taken.
        tab->tracks_selected({"t-17", "t-3"});
        QCOMPARE((*root)["Track"]["track_id"], Json("t-17"));
    }

    // ---- items ----

    void threshold_label_and_text_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("default form") << "{\"warn\":210, \"alert\":230, \"inverted\":false}" << "210,230 ";
        QTest::newRow("inverted") << "{\"warn\": 30, \"alert\": 10, \"inverted\": true}" << "30,10 (Inverted)";
        // Whole numbers are shown without decimals and fractions keep theirs: 7 stays "7" next to
        // "2.5".
        QTest::newRow("fractions") << "{\"warn\": 2.5, \"alert\": 7, \"inverted\": false}" << "2.5,7 ";
        // Both limits are needed: with one missing, or with text that is not JSON, the label is
        // empty rather than half filled.
        QTest::newRow("no alert") << "{\"warn\": 30}" << "";
        QTest::newRow("junk") << "30,10" << "";
    }
    void threshold_label_and_text() {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QCOMPARE(thresholds_label(value), label);
    }

    void threshold_editor_answer_is_written_in_the_editor_form() {
        auto root = make_gauge_config();
        auto tab = tabs_open<OverviewCustomizationView>(root);
        auto* item = qobject_cast<SettingThresholds*>(tab->panel()->item("overview_prefs", "fuel_level_thresholds"));
        QVERIFY(item);
        QCOMPARE(item->label(), QStringLiteral("30,10 (Inverted)"));
        // The editor is filled in by hand and never shown; take_editor reads its three fields as
        // if the user had confirmed it.
        MidHighEditor editor;
        editor.warn = 40;
        editor.alert = 15;
        editor.inverted = false;
        item->take_editor(editor);
        // Compared as exact text: the order is warn, alert, inverted, with a blank after each
        // colon, and 40 is written without decimals.
        QCOMPARE(tabs_prefs(root, "overview", "overview_prefs")["fuel_level_thresholds"],
                 Json("{\"warn\": 40, \"alert\": 15, \"inverted\": false}"));
        QCOMPARE(item->label(), QStringLiteral("40,15 "));
    }

    void spin_item_bounds_and_answer_data() {
        QTest::addColumn<Json>("description");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("opens_at");
        // An entry without bounds gets 1 to 100. Bounds that are present but unreadable give 0 to
        // 100, so the lower end differs between the two cases.
        const Json base{{"type", "spin_editor"}, {"section", "s"}, {"key", "k"}};
        Json given = base;
        // Bounds written as text are accepted and read as numbers.
        given["min_value"] = "10";
        given["max_value"] = "500";
        Json junk = base;
        junk["min_value"] = "low";
        junk["max_value"] = "high";
        QTest::newRow("absent bounds") << base << "12" << 1.0 << 100.0 << 12.0;
        QTest::newRow("given bounds") << given << "250" << 10.0 << 500.0 << 250.0;
        QTest::newRow("junk bounds and value") << junk << "lots" << 0.0 << 100.0 << 0.0;
    }
    void spin_item_bounds_and_answer() {
        QFETCH(Json, description);
        QFETCH(QString, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, opens_at);
        EnhancedConfigParser parser;
        parser.add_section("s");
        parser.set("s", "k", value.toStdString());
        uix::SettingsPanel panel;
        // The editor type has to be registered before build(), which makes the items and must know
        // "spin_editor" by then.
        register_spin_editor(&panel);
        panel.build(&parser, Json::array({description}));
        auto* item = qobject_cast<SpinValueSetting*>(panel.item("s", "k"));
        QVERIFY(item);
        QCOMPARE(item->min_value(), min);
        QCOMPARE(item->max_value(), max);
        QCOMPARE(item->editor_value(), opens_at);
        // The answer is rounded to the nearest whole number and stored without decimals: 41.6
        // becomes "42". This differs from how a gauge reads a stored fraction of a whole-number
        // option, which is cut.
        item->take_editor(41.6);
        QCOMPARE(parser.get("s", "k"), std::optional<std::string>("42"));
    }

    void channel_override_item_data() {
        QTest::addColumn<bool>("color");
        QTest::addColumn<bool>("precision");
        QTest::addColumn<Json>("saved");
        QTest::addColumn<Json>("restored");
        const Json edited{{"min_value", 20.0}, {"max_value", 40.0}, {"precision", 1}, {"autoselect_color", false},
                          {"base_color", {1.0, 0.0, 0.0, 1.0}}};
        // Restoring sets the range back to 0 and 255 and the precision to 0. The colour entries
        // read the same after it as they were saved.
        QTest::newRow("all enabled") << true << true << edited
                                     << Json{{"min_value", 0.0}, {"max_value", 255.0}, {"precision", 0}, {"autoselect_color", false},
                                             {"base_color", {1.0, 0.0, 0.0, 1.0}}};
        // Parts that are not enabled are dropped on saving: the dialog's answer has precision and
        // colour, but only the range is stored.
        QTest::newRow("no colour, no precision") << false << false << Json{{"min_value", 20.0}, {"max_value", 40.0}}
                                                 << Json{{"min_value", 0.0}, {"max_value", 255.0}};
    }
    void channel_override_item() {
        QFETCH(bool, color);
        QFETCH(bool, precision);
        QFETCH(Json, saved);
        QFETCH(Json, restored);
        EnhancedConfigParser parser;
        parser.add_section("s");
        parser.set("s", "k", "{\"min_value\": 0, \"max_value\": 255}");
        uix::SettingsPanel panel;
        register_channel_override_editor(&panel);
        panel.build(&parser, Json::array({{{"type", "channel_override_editor"}, {"section", "s"}, {"key", "k"},
                                           {"enable_color", color}, {"enable_precision", precision},
                                           {"default_min_value", 0}, {"default_max_value", 255}}}));
        auto* item = qobject_cast<ChannelOverrideSetting*>(panel.item("s", "k"));
        QVERIFY(item);
        QCOMPARE(item->label(), QStringLiteral("0 - 255"));
        item->save(Json{{"min_value", 20.0}, {"max_value", 40.0}, {"precision", 1}, {"autoselect_color", false},
                        {"base_color", {1.0, 0.0, 0.0, 1.0}}});
        // Parsed before comparing, so the order of the keys and the spacing of the stored text do
        // not matter here, unlike for the thresholds.
        QCOMPARE(parse_json(*parser.get("s", "k")), saved);
        QCOMPARE(item->label(), QStringLiteral("20 - 40"));
        item->restore_defaults();
        QCOMPARE(parse_json(*parser.get("s", "k")), restored);
        // Set directly in the parser, past the item. The label must follow, so it is worked out
        // from the stored text when asked for and not remembered from the last save. Text that is
        // not JSON gives an empty label.
        parser.set("s", "k", "not json");
        QCOMPARE(item->label(), QString());
    }

    void note_item_shows_its_title() {
        auto tab = tabs_open<MapViewCustomizationView>(make_gauge_config());
        const auto& items = tab->panel()->items()->items();
        // Takes the first item of kind "note". The check for end() comes before the iterator is
        // used, since a description without a note would leave nothing to read.
        const auto note = std::find_if(items.begin(), items.end(), [](uix::SettingItem* i) { return i->kind() == "note"; });
        QVERIFY(note != items.end());
        QVERIFY(!(*note)->title().isEmpty());
        // A note has no value of its own to show, so its label repeats its title.
        QCOMPARE((*note)->label(), (*note)->title());
    }
};

VELMOR_TEST_MAIN(TestSettingsTabs)
#include "tst_settings_tabs.moc"
