// The map view's two renderers: the view mode that chooses between them and its toggle, the
// laps' paths and centre, the track choice with the preference list, the vector renderer's zoom,
// live path and cursor following, and the tile renderer's hiding of another user's car, its
// live trace and its reload request.
#include "core/channels.h"
#include "core/prefs.h"
#include "core/sourceref.h"
#include "core/system_settings.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/map/map_lap_data.h"
#include "gauges/map/map_view_gauge.h"
#include "gauges/map/trackmap_gauge.h"
#include "racecalc/track/track_map.h"
#include "service/tracks/track_manager.h"
#include "uix/color/color_sequence.h"
#include "uix/track/track_map_view.h"

#include "support/channel_maker.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QQmlEngine>
#include <QSignalSpy>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;

namespace {

// A lap's "Position" channel: n points on a small circle around (lat, lon), or given points.
ChannelDataPtr position_lap(const SourceRef& lap, std::vector<GeoPoint> points, bool sensitive = false,
                            Json track_hint = Json()) {
    auto d = std::make_shared<ChannelData>();
    d->channel = "Position";
    d->source = lap;
    std::vector<double> lats, lons;
    for (const GeoPoint& p : points) {
        lats.push_back(p.latitude);
        lons.push_back(p.longitude);
    }
    d->values = SampleBuffer<double>(lats);
    d->longitudes = SampleBuffer<double>(lons);
    d->env["has_third_party_sensitive_data"] = sensitive;
    if (!track_hint.is_null()) d->env["track_id"] = track_hint;
    return d;
}

ChannelDataPtr number_lap(const std::string& channel, const SourceRef& lap, std::vector<double> values) {
    return velmor::testing::test_channel(channel, lap, std::move(values));
}

std::vector<GeoPoint> loop_at(double lat, double lon, int n = 40) {
    std::vector<GeoPoint> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(lat + 0.002 * std::sin(i * 6.283 / n), lon + 0.003 * std::cos(i * 6.283 / n));
    return out;
}

TrackMap track_at(const std::string& id, double lat, double lon, const std::string& created) {
    TrackMap t;
    t.track_id = id;
    t.name = "Track " + id;
    t.created = created;
    t.map_points = loop_at(lat, lon, 60);
    return t;
}

const Json& last_center(const BaseGauge& g) { return config_at(g.config(), {"Track", "last_center"}); }

}  // namespace

class TestMapView : public QObject {
    Q_OBJECT

    std::unique_ptr<velmor::testing::TempDir> data_;
    std::unique_ptr<SystemSettings> settings_;
    std::unique_ptr<TrackManager> tracks_;
    DashboardColorSequence colors_;
    // The login's satellite source, shared with every gauge the test makes.
    std::shared_ptr<MapTileSource> tiles_ = std::make_shared<MapTileSource>();

    GaugeContext context() {
        return {.settings = settings_.get(), .track_manager = tracks_.get(), .color_sequence = &colors_, .tile_source = tiles_};
    }

    template <typename G>
    std::unique_ptr<G> make(Json config = Json::object(), RebuildCallback rebuild = {}) {
        auto g = std::make_unique<G>();
        GaugeContext c = context();
        c.request_rebuild_cb = std::move(rebuild);
        g->set_context(c);
        g->setSize({400, 300});
        g->set_gauge_config(make_gauge_config(std::move(config)));
        return g;
    }

    void feed(BaseGauge& g, const ChannelDataPtr& d) {
        const std::vector<std::string> channels{"Position", "Latitude", "Longitude"};
        g.add_results(channels, GaugeResults{{"Position", d}});
    }

private slots:
    void init() {
        data_ = std::make_unique<velmor::testing::TempDir>();
        settings_ = std::make_unique<SystemSettings>(data_->path(), velmor::testing::build_base_dir());
        settings_->user_prefs()->wait_loaded();
        tracks_ = std::make_unique<TrackManager>(data_->path() + "/tracks", QString());
        tracks_->add_track(track_at("101", 47.30, 8.50, "2021-01-01T00:00:00Z"));
        tracks_->add_track(track_at("102", 47.301, 8.501, "2022-01-01T00:00:00Z"));  // a neighbour, newer
        tracks_->add_track(track_at("201", 45.00, 7.00, "2020-01-01T00:00:00Z"));
    }
    void cleanup() {
        tracks_.reset();
        settings_.reset();
        data_.reset();
    }

    // Only the word satellite (any case, blanks around) chooses the tile renderer.
    void view_mode_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("look");
        QTest::newRow("satellite, any case") << R"({"Settings": {"mapview": {"mapview_prefs": {"view_mode": "  SaTeLLite "}}}})"
                                             << "satellite" << "MapViewGauge";
        QTest::newRow("trackmap") << R"({"Settings": {"mapview": {"mapview_prefs": {"view_mode": "trackmap"}}}})"
                                  << "trackmap" << "TrackmapGauge";
        QTest::newRow("another word") << R"({"Settings": {"mapview": {"mapview_prefs": {"view_mode": "foo"}}}})"
                                      << "trackmap" << "TrackmapGauge";
        QTest::newRow("no Settings") << R"({"Gauge Type": {"gauge": "Map View"}})" << "trackmap" << "TrackmapGauge";
        QTest::newRow("no configuration") << "" << "trackmap" << "TrackmapGauge";
    }
    void view_mode() {
        QFETCH(QString, config);
        QFETCH(QString, mode);
        QFETCH(QString, look);
        const Json cfg = config.isEmpty() ? Json() : parse_json(config.toStdString());
        QCOMPARE(QString::fromStdString(get_map_view_mode(config.isEmpty() ? nullptr : &cfg)), mode);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickItem parent;
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Map View", {.engine = &engine}, &parent, config.isEmpty() ? nullptr : &cfg));
        QVERIFY(g);
        QVERIFY(QString::fromLatin1(g->metaObject()->className()).contains(look));
    }

    // The toggle writes the other mode in place, keeps the siblings and rebuilds on the next
    // frame; without a rebuild callback there is no toggle button.
    void toggle_rebuilds_with_the_other_mode() {
        FakeClock clock;
        Json rebuilt;
        int rebuilds = 0;
        const Json config = parse_json(R"({"Gauge Type": {"gauge": "Map View"}, "Settings": {"mapview": {"mapview_prefs":
            {"draw_trace": "0", "map_mode": "Standard", "max_trace_length": "50"}}}})");
        auto g = make<TrackmapGauge>(config, [&](const Json& c) {
            rebuilt = c;
            ++rebuilds;
        });
        auto buttons = g->create_option_buttons();
        QCOMPARE(buttons.back().icon, QStringLiteral("layer-group"));
        buttons.back().on_press();
        QCOMPARE(rebuilds, 0);
        clock.advance_frame();
        QCOMPARE(rebuilds, 1);
        QCOMPARE(QString::fromStdString(get_map_view_mode(&rebuilt)), QStringLiteral("satellite"));
        const Json& prefs = config_at(rebuilt, {"Settings", "mapview", "mapview_prefs"});
        QCOMPARE(prefs["draw_trace"], Json("0"));
        QCOMPARE(prefs["map_mode"], Json("Standard"));
        QCOMPARE(prefs["max_trace_length"], Json("50"));
        // The gauge's own configuration changed in place (the page saves that one).
        QCOMPARE(QString::fromStdString(get_map_view_mode(&g->config())), QStringLiteral("satellite"));

        auto lone = make<MapViewGauge>();
        for (const auto& b : lone->create_option_buttons()) QVERIFY(b.icon != QStringLiteral("layer-group"));
    }

    // The upper median of the latitudes and of the longitudes, each on its own.
    void centre_is_the_upper_median_data() {
        QTest::addColumn<QList<double>>("lats");
        QTest::addColumn<double>("centre");
        QTest::newRow("odd") << QList<double>{1, 5, 3, 2, 4} << 3.0;
        QTest::newRow("even") << QList<double>{1, 2, 3, 4} << 3.0;
    }
    void centre_is_the_upper_median() {
        QFETCH(QList<double>, lats);
        QFETCH(double, centre);
        PositionPaths paths;
        LapPath p;
        for (double l : lats) p.points.emplace_back(l, 10 - l);
        paths.paths.push_back(p);
        const auto c = map_centre(paths);
        QVERIFY(c);
        QCOMPARE(c->latitude, centre);
        QCOMPARE(c->longitude, 10 - (lats.size() % 2 ? centre : 2.0));
    }

    // Latitude and longitude lists of different laps fail the rebuild; neither form fails it.
    void paths_need_matching_laps() {
        MapLapData data;
        data.append("Latitude", number_lap("Latitude", SourceRef(1, 7), {1, 2}));
        data.append("Longitude", number_lap("Longitude", SourceRef(2, 7), {3, 4}));
        QVERIFY(!data.position_paths("Test"));
        MapLapData speed_only;
        speed_only.append("Speed", number_lap("Speed", SourceRef(1, 7), {1}));
        QVERIFY(!speed_only.position_paths("Test"));
        MapLapData pair;
        pair.append("Latitude", number_lap("Latitude", SourceRef(1, 7), {1, 2, 5}));
        pair.append("Longitude", number_lap("Longitude", SourceRef(1, 7), {3, 4}));
        const auto paths = pair.position_paths("Test");
        QVERIFY(paths && paths->layout == PositionLayout::lat_lon);
        QCOMPARE(int(paths->paths.front().points.size()), 2);  // the shorter list
        // Each point is (latitude, longitude), in the samples' order.
        const std::vector<GeoPoint>& points = paths->paths.front().points;
        QCOMPARE(points[0].latitude, 1.0);
        QCOMPARE(points[0].longitude, 3.0);
        QCOMPARE(points[1].latitude, 2.0);
        QCOMPARE(points[1].longitude, 4.0);
    }

    // The preference list keeps one track per neighbourhood: the last one configured there.
    void each_neighbourhood_keeps_its_last_track() {
        UserPrefs* prefs = settings_->user_prefs();
        set_pref_track_selections(prefs, {"101", "201"});
        std::vector<std::string> saved;
        const Json config = parse_json(R"({"Track": {"track_id": "102"}})");
        const MapTrackPtr t = previously_selected_track(tracks_.get(), prefs, config, saved);
        QVERIFY(t && *t->track_id == "102");
        QCOMPARE(get_pref_track_selections(prefs), (std::vector<std::string>{"201", "102"}));
        // The nearby match prefers a saved track, else the newest nearby one; none at latitude 0.
        QCOMPARE(*nearby_match(tracks_.get(), {"101"}, GeoPoint(47.3, 8.5))->track_id, std::string("101"));
        QCOMPARE(*nearby_match(tracks_.get(), {}, GeoPoint(47.3, 8.5))->track_id, std::string("102"));
        QVERIFY(!nearby_match(tracks_.get(), {"101"}, GeoPoint(0, 8.5)));
    }

    // Two laps hinting at two tracks: the hint is ignored and the laps' place decides.
    void two_hints_are_ignored() {
        auto g = make<TrackmapGauge>();
        feed(*g, position_lap(SourceRef(1, 7), loop_at(45.0, 7.0), false, "101"));
        feed(*g, position_lap(SourceRef(2, 7), loop_at(45.0, 7.0), false, "102"));
        g->refresh_view();
        QVERIFY(g->current_track());
        QCOMPARE(*g->current_track()->track_id, std::string("201"));
        QCOMPARE(g->title(), QStringLiteral("Track 201"));
    }

    // Zoom in then out is the unzoomed drawing again; the zoom stays within 1 .. 10.
    void vector_zoom() {
        auto g = make<TrackmapGauge>();
        const QRectF unzoomed(g->track_view()->position(), g->track_view()->size());
        g->zoom_in();
        QCOMPARE(g->track_view()->width(), 400 * 1.1);
        g->zoom_out();
        QCOMPARE(QRectF(g->track_view()->position(), g->track_view()->size()), unzoomed);
        g->zoom_out();
        QCOMPARE(g->zoom_scale(), 1.0);
        g->set_zoom_scale(25);
        QCOMPARE(g->zoom_scale(), TrackmapGauge::MAX_ZOOM);
    }

    // The zoom buttons (desktop) are disabled at their limits and come back when the zoom leaves
    // them; a press on a disabled one does nothing, and each change of their states is told.
    void zoom_buttons_follow_the_limits() {
        const auto states = [](BaseGauge& g) {
            const auto buttons = g.create_option_buttons();
            return std::pair<bool, bool>{buttons.at(1).enabled, buttons.at(2).enabled};
        };
        auto vector = make<TrackmapGauge>();
        QSignalSpy told(vector.get(), &BaseGauge::option_buttons_changed);
        QCOMPARE(states(*vector), (std::pair<bool, bool>{true, false}));  // zoom out at 1.0 from the start
        vector->zoom_in();
        QCOMPARE(states(*vector), (std::pair<bool, bool>{true, true}));
        vector->zoom_in();  // no change of the states: not told again
        QCOMPARE(told.count(), 1);
        vector->set_zoom_scale(TrackmapGauge::MAX_ZOOM);
        QCOMPARE(states(*vector), (std::pair<bool, bool>{false, true}));
        QCOMPARE(told.count(), 2);

        auto tiles = make<MapViewGauge>();
        QSignalSpy tiles_told(tiles.get(), &BaseGauge::option_buttons_changed);
        QCOMPARE(states(*tiles), (std::pair<bool, bool>{true, false}));  // at the bounds' limit
        tiles->create_option_buttons().at(2).on_press();
        QCOMPARE(tiles->map()->zoom(), MapViewGauge::MIN_ZOOM);
        tiles->map()->set_zoom(MapViewGauge::MAX_ZOOM);
        QCOMPARE(states(*tiles), (std::pair<bool, bool>{false, true}));
        QCOMPARE(tiles_told.count(), 1);  // both at once: one notice
        tiles->create_option_buttons().at(1).on_press();
        QCOMPARE(tiles->map()->zoom(), MapViewGauge::MAX_ZOOM);
        tiles->map()->zoom_by(-1);
        QCOMPARE(states(*tiles), (std::pair<bool, bool>{true, true}));
    }

    // A live sample extends the lap's drawn path by exactly its newest position, in both forms;
    // a lap never drawn stays as it is.
    void live_update_extends_the_path_data() {
        QTest::addColumn<bool>("pair");
        QTest::newRow("Position") << false;
        QTest::newRow("Latitude/Longitude") << true;
    }
    void live_update_extends_the_path() {
        QFETCH(bool, pair);
        auto g = make<TrackmapGauge>();
        const SourceRef live = SourceRef::live(7);
        const auto points = loop_at(47.3, 8.5);
        ChannelDataPtr pos, lat, lon;
        if (pair) {
            std::vector<double> la, lo;
            for (const auto& p : points) la.push_back(p.latitude), lo.push_back(p.longitude);
            lat = number_lap("Latitude", live, la);
            lon = number_lap("Longitude", live, lo);
            g->add_results({"Position", "Latitude", "Longitude"}, GaugeResults{{"Latitude", lat}, {"Longitude", lon}});
        } else {
            pos = position_lap(live, points);
            feed(*g, pos);
        }
        g->refresh_view();
        const QString key = QString::fromStdString(live.text());
        const long long before = g->track_view()->get_path(key)->sample_count;
        if (pair) {
            lat->values.push_back(47.31);
            lon->values.push_back(8.51);
        } else {
            pos->values.push_back(47.31);
            pos->longitudes.push_back(8.51);
        }
        g->update_data(live, 1, 0);
        QCOMPARE(g->track_view()->get_path(key)->sample_count, before + 1);
        g->update_data(SourceRef(9, 9), 1, 0);
        QVERIFY(!g->track_view()->get_path(QStringLiteral("9_9")));
    }

    // Heat: the chosen channel colours every lap's path over one range, from the smallest to
    // the largest (overridden) bound of its laps, and the legend shows that range under the
    // channel's name. A chosen channel without data draws plain paths and leaves the legend as
    // it was; with none chosen the paths are plain and there is no legend.
    void heat_colours_the_paths_data() {
        QTest::addColumn<QString>("heat");  // the "Heat" tab, JSON
        QTest::addColumn<bool>("fed");      // the laps carry the heat channel
        QTest::addColumn<bool>("coloured");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("range of the laps") << R"({"channel": "Speed"})" << true << true << 20.0 << 250.0;
        QTest::newRow("overridden range")
            << R"({"channel": "Speed", "overrides": {"Speed": {"min_value": 0, "max_value": 300}}})" << true << true << 0.0 << 300.0;
        QTest::newRow("channel without data") << R"({"channel": "Speed"})" << false << false << 0.0 << 0.0;
        QTest::newRow("no channel") << R"({})" << true << false << 0.0 << 0.0;
    }
    void heat_colours_the_paths() {
        QFETCH(QString, heat);
        QFETCH(bool, fed);
        QFETCH(bool, coloured);
        QFETCH(double, min);
        QFETCH(double, max);
        auto g = make<TrackmapGauge>(Json{{"Heat", Json::parse(heat.toStdString())}});
        const std::vector<SourceRef> laps{SourceRef(1, 1), SourceRef(1, 2)};
        const std::vector<std::pair<double, double>> bounds{{20, 200}, {30, 250}};
        for (size_t i = 0; i < laps.size(); ++i) {
            const auto points = loop_at(47.3, 8.5);
            GaugeResults results{{"Position", position_lap(laps[i], points)}};
            if (fed) {
                std::vector<double> speeds;
                for (size_t k = 0; k < points.size(); ++k) speeds.push_back(bounds[i].first + (bounds[i].second - bounds[i].first) * k / (points.size() - 1));
                ChannelDataPtr speed = number_lap("Speed", laps[i], speeds);
                speed->min = bounds[i].first;
                speed->max = bounds[i].second;
                results.emplace_back("Speed", speed);
            }
            g->add_results({"Position", "Latitude", "Longitude", "Speed"}, results);
        }
        g->refresh_view();
        QCOMPARE(g->heat_legend_visible(), coloured);
        auto* view = g->track_view();
        view->prepare_drawing();
        const auto& drawing = view->model().drawing();
        QCOMPARE(int(drawing.paths.size()), int(laps.size()));
        for (const auto& entry : drawing.paths) {
            QCOMPARE(entry.heat_index >= 0, coloured);
            if (!coloured) continue;
            // From the lap's slowest to its fastest: the colour runs along the path.
            const auto& segments = drawing.heat[size_t(entry.heat_index)].segments;
            QVERIFY(segments.size() > 1);
            QVERIFY(!(segments.front().color == segments.back().color));
        }
        if (!coloured) return;
        QCOMPARE(g->heat_min(), min);
        QCOMPARE(g->heat_max(), max);
        QCOMPARE(g->heat_title(), QString("Speed"));
        QCOMPARE(view->heat_min(), min);
        QCOMPARE(view->heat_max(), max);
        // The channel's data gone: plain paths, and the legend left as it was.
        for (const SourceRef& lap : laps) g->remove_channel("Speed", lap);
        g->refresh_view();
        view->prepare_drawing();
        for (const auto& entry : view->model().drawing().paths) QCOMPARE(entry.heat_index, -1);
        QVERIFY(g->heat_legend_visible());
        QCOMPARE(g->heat_min(), min);
        QCOMPARE(g->heat_max(), max);
    }

    // In the look: the heat legend at the right shows the range under the channel's name once
    // a heat channel colours the paths, and is hidden without one; the placeholder picture
    // shows while no track is selected and goes once the live lap's track is unknown.
    void legend_and_placeholder_in_the_look() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickItem parent;
        GaugeContext c = context();
        c.engine = &engine;
        const Json config{{"Gauge Type", {{"gauge", "Map View"}}}, {"Heat", {{"channel", "Speed"}}}};
        std::unique_ptr<BaseGauge> made(gauge_factory_create("Map View", c, &parent, &config));
        auto* g = qobject_cast<TrackmapGauge*>(made.get());
        QVERIFY(g);
        g->setSize({400, 300});
        g->set_gauge_config(make_gauge_config(config));
        QQuickItem* slot = velmor::testing::find_named(g, "legend_slot");
        QQuickItem* placeholder = velmor::testing::find_named(g, "placeholder");
        QVERIFY(slot && placeholder && !slot->childItems().isEmpty());
        QQuickItem* legend = slot->childItems().first();
        QVERIFY(!legend->isVisible());
        // Shown: tinted to 0.3; hidden: no picture and an opacity of 0.
        const auto placeholder_shown = [&] {
            return placeholder->opacity() > 0 && !placeholder->property("source").toUrl().isEmpty();
        };
        QVERIFY(placeholder_shown());
        QCOMPARE(placeholder->opacity(), 0.3);

        const SourceRef live = SourceRef::live(3);
        ChannelDataPtr pos = position_lap(live, loop_at(10.0, 10.0, 10));
        ChannelDataPtr speed = number_lap("Speed", live, {40, 60, 80, 100, 120, 140, 160, 180, 200, 220});
        speed->min = 40;
        speed->max = 220;
        g->add_results({"Position", "Latitude", "Longitude", "Speed"}, GaugeResults{{"Position", pos}, {"Speed", speed}});
        g->refresh_view();
        QVERIFY(legend->isVisible());
        QCOMPARE(legend->property("title").toString(), QString("Speed"));
        QCOMPARE(velmor::testing::find_named(legend, "min")->property("text").toString(), legend->property("min_text").toString());
        QVERIFY(legend->property("min_text").toString().startsWith("40"));
        QVERIFY(legend->property("max_text").toString().startsWith("220"));
        QVERIFY(placeholder_shown());  // no track yet, not known to be unknown
        pos->values.push_back(10.0001);
        pos->longitudes.push_back(10.0);
        g->update_data(live, 1, 0);
        QVERIFY(g->unknown_track());
        QCOMPARE(placeholder->opacity(), 0.0);
        QVERIFY(placeholder->property("source").toUrl().isEmpty());
    }

    // A live lap where no catalogued track lies: the first live update that finds none marks the
    // track unknown ("No track selected", the placeholder gone) and later live updates do not
    // look again, even once a track is catalogued there; the next full redraw clears the mark
    // and finds it. A live lap on a catalogued track selects it and is never unknown.
    void unknown_track_during_a_live_lap_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("far from every track") << 10.0 << 10.0 << true;
        QTest::newRow("on a catalogued track") << 47.30 << 8.50 << false;
    }
    void unknown_track_during_a_live_lap() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, unknown);
        auto g = make<TrackmapGauge>();
        QSignalSpy changes(g.get(), &TrackmapGauge::trackChanged);
        const SourceRef live = SourceRef::live(7);
        ChannelDataPtr pos = position_lap(live, loop_at(lat, lon, 10));
        feed(*g, pos);
        g->refresh_view();
        QVERIFY(!g->unknown_track());
        QCOMPARE(g->has_track(), !unknown);
        const auto step = [&](double dlat) {
            pos->values.push_back(lat + dlat);
            pos->longitudes.push_back(lon);
            g->update_data(live, 1, 0);
        };
        step(0.0001);
        QCOMPARE(g->unknown_track(), unknown);
        if (!unknown) {
            QCOMPARE(g->title(), QString::fromStdString(g->current_track()->full_name()));
            return;
        }
        QVERIFY(!g->has_track());
        QCOMPARE(g->title(), QString(TrackmapGauge::NO_TRACK_SELECTED_MSG));
        QVERIFY(changes.count() > 0);
        // The live path is still drawn, on an empty drawing.
        QCOMPARE(g->track_view()->get_path(QString::fromStdString(live.text()))->sample_count, 11);
        // A track catalogued there now: live updates do not look again.
        tracks_->add_track(track_at("301", lat, lon, "2023-01-01T00:00:00Z"));
        step(0.0002);
        QVERIFY(g->unknown_track());
        QVERIFY(!g->has_track());
        // The next full redraw clears the mark and finds it.
        g->refresh_view();
        QVERIFY(!g->unknown_track());
        QVERIFY(g->has_track());
        QCOMPARE(g->current_track()->track_id, std::string("301"));
    }

    // The vector drawing keeps what it draws round the track's edge points inside the gauge,
    // which clips there: in a tall gauge (a phone's) as in a wide one, the start icon at the
    // track's east end and the outline's width stay whole.
    void vector_drawing_stays_inside_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("tall, phone") << QSizeF(365, 520);
        QTest::newRow("wide, desktop") << QSizeF(620, 300);
    }
    void vector_drawing_stays_inside() {
        QFETCH(QSizeF, size);
        TrackMap t = track_at("301", 40.0, 3.0, "2023-01-01T00:00:00Z");
        const auto east = std::max_element(t.map_points.begin(), t.map_points.end(),
                                           [](const GeoPoint& a, const GeoPoint& b) { return a.longitude < b.longitude; });
        t.start_finish_point = *east;
        tracks_->add_track(t);
        auto g = make<TrackmapGauge>();
        g->setSize(size);
        feed(*g, position_lap(SourceRef(1, 7), loop_at(40.0, 3.0)));
        g->refresh_view();
        g->track_view()->prepare_drawing();
        const auto& drawing = g->track_view()->model().drawing();
        QVERIFY(drawing.drawn);
        QVERIFY(!drawing.icons.empty());
        const QRectF inside(0, 0, size.width(), size.height());
        for (const auto& icon : drawing.icons)
            QVERIFY2(inside.contains(QRectF(icon.x, icon.y, icon.size, icon.size)),
                     qPrintable(QString("icon at %1,%2 size %3").arg(icon.x).arg(icon.y).arg(icon.size)));
        const double half = drawing.outline.width / 2;
        for (const auto& p : drawing.outline.points)
            QVERIFY2(inside.adjusted(half, half, -half, -half).contains(QPointF(p.x, p.y)),
                     qPrintable(QString("outline point at %1,%2").arg(p.x).arg(p.y)));
    }

    // The tile view fitted to its track fits it again when the gauge is laid out at another size
    // (a phone's column after a wide first layout), and "fit" fits it at the size it has; a
    // zoom of the user's own stands through a resize.
    void tile_view_stays_fitted_data() {
        QTest::addColumn<bool>("user_zoom");
        QTest::newRow("fitted: refitted") << false;
        QTest::newRow("zoomed by the user: kept") << true;
    }
    void tile_view_stays_fitted() {
        QFETCH(bool, user_zoom);
        auto g = make<MapViewGauge>();
        g->setSize({1240, 520});
        feed(*g, position_lap(SourceRef(1, 7), loop_at(47.3, 8.5)));
        g->refresh_view();
        uix::map::SlippyMapItem* map = g->map();
        QVERIFY(map->restriction());
        const int wide = map->zoom();
        QCOMPARE(wide, map->fit_zoom(*map->restriction()));
        if (user_zoom) map->zoom_by(1);
        const int before = map->zoom();
        g->setSize({150, 520});
        const int narrow = map->fit_zoom(*map->restriction());
        QVERIFY(narrow < wide);
        QCOMPARE(map->zoom(), user_zoom ? before : narrow);
        QVERIFY(user_zoom || map->bounds_limited());
        // The fit button at the size the gauge has.
        map->fit_bounds();
        QCOMPARE(map->zoom(), narrow);
    }

    // At zoom 1.0 the cursor never moves the drawing; zoomed in it brings the marker to the
    // centre on the next frame. A lap the gauge does not hold moves nothing.
    void cursor_follows_when_zoomed() {
        FakeClock clock;
        auto g = make<TrackmapGauge>();
        const SourceRef lap(1, 7);
        feed(*g, position_lap(lap, loop_at(47.3, 8.5)));
        g->refresh_view();
        g->track_view()->prepare_drawing();
        g->update_data_index(lap, 5);
        clock.advance_frame();
        QCOMPARE(g->movable_container()->position(), QPointF(0, 0));
        g->set_zoom_scale(1.1);
        g->track_view()->prepare_drawing();
        g->update_data_index(lap, 10);
        QVERIFY(g->follow_pending());
        clock.advance_frame();
        QVERIFY(g->movable_container()->position() != QPointF(0, 0));
        const QPointF moved = g->movable_container()->position();
        g->update_data_index(SourceRef(3, 3), 10);
        clock.advance_frame();
        QCOMPARE(g->movable_container()->position(), moved);
    }

    // Another user's car is shown only where a catalogued track lies, and its place is never
    // written into the configuration; the user's own car is shown anywhere.
    void privacy_data() {
        QTest::addColumn<bool>("other_user");
        QTest::addColumn<bool>("own_too");
        QTest::addColumn<bool>("near_track");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("interaction");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("centre_written");
        QTest::newRow("own car, no track") << false << false << false << 1 << 19 << true << false << true;
        QTest::newRow("other car, no track") << true << false << false << 0 << 3 << false << false << false;
        QTest::newRow("other car then own car, no track") << true << true << false << 0 << 3 << false << false << false;
        QTest::newRow("other car at a track") << true << false << true << 1 << -1 << true << true << false;
        QTest::newRow("own car at a track") << false << false << true << 1 << -1 << true << true << true;
    }
    void privacy() {
        QFETCH(bool, other_user);
        QFETCH(bool, own_too);
        QFETCH(bool, near_track);
        QFETCH(int, drawn);
        QFETCH(int, zoom);
        QFETCH(bool, interaction);
        QFETCH(bool, restricted);
        QFETCH(bool, centre_written);
        auto g = make<MapViewGauge>();
        const double lat = near_track ? 47.30 : 10.0, lon = near_track ? 8.50 : 10.0;
        feed(*g, position_lap(SourceRef(1, 7), loop_at(lat, lon), other_user));
        if (own_too) feed(*g, position_lap(SourceRef(1, 8), loop_at(lat, lon), false));
        g->refresh_view();
        int laps_drawn = 0;
        for (const auto& [key, d] : g->drawn()) laps_drawn += d.dot ? 1 : 0;
        QCOMPARE(laps_drawn, own_too && drawn ? 2 : drawn);
        if (zoom > 0) QCOMPARE(g->map()->zoom(), zoom);
        QCOMPARE(g->map()->user_interaction(), interaction);
        QCOMPARE(bool(g->map()->restriction()), restricted);
        QCOMPARE(!last_center(*g).is_null(), centre_written);
        if (drawn == 0) QVERIFY(g->map()->markers().empty() && g->map()->line_layers().empty());
        // The cursor of a hidden lap moves nothing.
        const double before = g->map()->center_latitude();
        g->update_data_index(SourceRef(1, 7), 3);
        if (drawn == 0) QCOMPARE(g->map()->center_latitude(), before);
    }

    // The session's hint (the event's venue) selects its track for laps driven there; the box is
    // the outline's extent and a margin. Laps driven elsewhere (a log of another venue uploaded
    // into the event) are shown where they were driven: the hint is dropped, the track near them
    // is taken, or none; on the tiles the view is then not held to the hinted track and the
    // laps' traces are drawn. A configured track away from the laps does not restrict the view.
    void hint_and_configured_track_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("track");  // the track chosen, empty: none
        QTest::newRow("laps at the hinted track") << 45.0 << 7.0 << "201";
        QTest::newRow("laps at another catalogue track") << 47.3 << 8.5 << "102";
        QTest::newRow("laps far from every track") << 10.0 << 10.0 << "";
    }
    void hint_and_configured_track() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, track);
        auto hinted = make<MapViewGauge>();
        feed(*hinted, position_lap(SourceRef(1, 7), loop_at(lat, lon), false, "201"));
        hinted->refresh_view();
        QCOMPARE(hinted->current_track() ? QString::fromStdString(*hinted->current_track()->track_id) : QString(), track);
        const auto box = hinted->map()->restriction();
        QCOMPARE(bool(box), !track.isEmpty());
        if (box) {
            double west = 1e9;
            for (const auto& p : hinted->current_track()->map_points) west = std::min(west, p.longitude);
            QCOMPARE(box->west, west - MapViewGauge::TRACK_MARGIN);
            QVERIFY(box->west < lon && lon < box->east && box->south < lat && lat < box->north);
        } else {
            QCOMPARE(hinted->track_state(), MapViewGauge::TrackState::unknown);
        }
        QCOMPARE(int(hinted->drawn().size()), 1);
        QVERIFY(hinted->drawn().begin()->second.trace);
        QCOMPARE(int(hinted->drawn().begin()->second.trace->coordinates().size()), 40);
        // The vector map takes the same track.
        auto vector = make<TrackmapGauge>();
        feed(*vector, position_lap(SourceRef(1, 7), loop_at(lat, lon), false, "201"));
        vector->refresh_view();
        QCOMPARE(vector->current_track() ? QString::fromStdString(*vector->current_track()->track_id) : QString(), track);

        auto configured = make<MapViewGauge>(parse_json(R"({"Track": {"track_id": "201"}})"));
        feed(*configured, position_lap(SourceRef(1, 7), loop_at(10, 10)));
        configured->refresh_view();
        QVERIFY(!configured->map()->restriction());
        QCOMPARE(configured->track_state(), MapViewGauge::TrackState::unknown);
    }

    // The stored trace length is taken as written within the settings' 10 to 10000 samples; only
    // a value outside them is brought back in.
    void stored_trace_length_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("taken");
        QTest::newRow("default") << "1000" << 1000;
        QTest::newRow("a long trace") << "5000" << 5000;
        QTest::newRow("the longest") << "10000" << 10000;
        QTest::newRow("past the longest") << "25000" << 10000;
        QTest::newRow("below the shortest") << "3" << 10;
    }
    void stored_trace_length() {
        QFETCH(QString, stored);
        QFETCH(int, taken);
        Json config = Json::object();
        config["Settings"]["mapview"]["mapview_prefs"]["max_trace_length"] = stored.toStdString();
        auto g = make<MapViewGauge>(config);
        QCOMPARE(g->max_trace_length(), taken);
    }

    // A live trace keeps its length once past the maximum; a cursor past the values shows the
    // last position; a live lap without positions asks for one reload only.
    void live_trace_and_reload() {
        auto g = make<MapViewGauge>(parse_json(R"({"Settings": {"mapview": {"mapview_prefs": {"max_trace_length": "30"}}}})"));
        const SourceRef live = SourceRef::live(7);
        auto points = loop_at(47.3, 8.5, 31);
        auto pos = position_lap(live, points);
        feed(*g, pos);
        g->refresh_view();
        auto* trace = g->drawn().at(live.text()).trace;
        QVERIFY(trace);
        QCOMPARE(int(trace->coordinates().size()), 31);
        for (int i = 0; i < 5; ++i) {
            pos->values.push_back(47.31);
            pos->longitudes.push_back(8.51 + i * 1e-4);
            g->update_data_index(live, 31 + i);
            QCOMPARE(int(trace->coordinates().size()), 31);
        }
        g->update_data_index(live, 10000);
        const auto* dot = g->drawn().at(live.text()).dot;
        QCOMPARE(dot->longitude(), 8.51 + 4 * 1e-4);

        QSignalSpy reloads(g.get(), &BaseGauge::on_reload_data);
        const SourceRef bare = SourceRef::live(9);
        g->add_results({"Speed"}, GaugeResults{{"Speed", number_lap("Speed", bare, {1, 2})}});
        for (int i = 0; i < 5; ++i) g->update_data(bare, 1, 0);
        QCOMPARE(reloads.count(), 1);
    }

    // Without a satellite source the map mode changes nothing; with one "Standard" is the street map,
    // and the satellite tiles are asked for with the login's headers.
    void map_mode_chooses_the_source() {
        uix::map::TileSource street;
        street.provider = uix::map::STREET_PROVIDER;
        street.url_template = QStringLiteral("http://127.0.0.1:9/street/{z}/{x}/{y}.png");
        QVERIFY(uix::map::TileSourceRegistry::instance().register_source(street));
        add_gauge_parameters(*tiles_, "Map View", Json::object());
        auto before_login = make<MapViewGauge>(parse_json(R"({"Settings": {"mapview": {"mapview_prefs": {"map_mode": "Satellite"}}}})"));
        QCOMPARE(before_login->map()->source()->provider, std::string("osm"));
        add_gauge_parameters(*tiles_, "Map View",
                             Json{{"SATELLITE_SOURCE", {{"PROVIDER", "sat"}, {"URL", "http://127.0.0.1:9/sat/{z}/{x}/{y}.png"}, {"ATTRIBUTION", "S"}}}},
                             [] { return Json{{"Authorization", "JWT t"}}; });
        auto satellite = make<MapViewGauge>(parse_json(R"({"Settings": {"mapview": {"mapview_prefs": {"map_mode": "anything"}}}})"));
        QCOMPARE(satellite->map()->source()->provider, std::string("sat"));
        QCOMPARE(satellite->attribution(), QStringLiteral("S"));
        QVERIFY(satellite->map()->source()->request_headers);
        QCOMPARE(satellite->map()->source()->request_headers(), (Json{{"Authorization", "JWT t"}}));
        auto standard = make<MapViewGauge>(parse_json(R"({"Settings": {"mapview": {"mapview_prefs": {"map_mode": "Standard"}}}})"));
        QCOMPARE(standard->map()->source()->provider, std::string("osm"));
    }
};

VELMOR_TEST_MAIN(TestMapView)
#include "tst_map_view.moc"
