// The two page layouts without a window, their cells real gauge hosts with real gauges: a
// page's configuration read from prefs.json and written back byte for byte, the legacy rows
// form, the storage rule at load, adding a gauge on a locked and an unlocked page, removal and
// restacking through a host's menu, the free-form load clamp, snap option and empty note, the
// stacking order, the page's laps reaching its hosts; the layout factory, the page settings and
// the carousel with a letterboxed page.
#include "core/errors.h"
#include "core/fileio.h"
#include "core/prefs.h"
#include "dashboard/data/shown_laps.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/layouts/analysis_view_factory.h"
#include "dashboard/layouts/dashboard_page_settings.h"
#include "dashboard/layouts/flow_gauge_view.h"
#include "dashboard/layouts/freeform_view.h"

#include "support/fake_clock.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QQmlEngine>
#include <QSignalSpy>
#include <memory>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::FakeClock;
using velmor::testing::TempDir;

namespace {

const char* kLayoutPagesFlow = R"({
  "locked": false, "dash_type": "flowgauge", "dash_name": "Grid page",
  "layout": {"version": 2, "columns": 24, "row_height": 100, "gap": 6, "theme": {"keep": [1, 2.5]}},
  "gauges": [
    {"grid": {"x": 0, "y": 0, "w": 12, "h": 2}, "config": {"Gauge Type": {"gauge": "Digital"}, "Channel": {"channel": "Speed"}}},
    {"grid": {"x": 12, "y": 0, "w": 12, "h": 3}, "config": {"Gauge Type": {"gauge": "Analog"}, "Settings": {"x": 0.1}}}
  ]})";

const char* kLayoutPagesFree = R"({
  "locked": true, "dash_type": "freeform", "dash_name": "Free page", "dash_aspect_ratio": "16:9",
  "snap_grid_percent": 5,
  "gauges": [
    {"center_x": 0.3, "center_y": 0.7, "size_hint_x": 0.2, "size_hint_y": 0.35, "config": {"Gauge Type": {"gauge": "Digital"}, "Splitter height": 0.3}},
    {"center_x": 0.123456789, "center_y": 0.5, "size_hint_x": 0.1, "size_hint_y": 0.1, "config": {"Gauge Type": {"gauge": "Analog"}}}
  ]})";

struct LayoutPagesStore {
    TempDir dir;
    std::unique_ptr<UserPrefs> prefs;
    void open() {
        prefs = UserPrefs::create_instance(dir.path(), QStringLiteral("/u"));
        prefs->wait_loaded();
    }
    QByteArray file() {
        prefs->flush();
        return read_file(prefs->prefs_file());
    }
};

// The engine that builds the hosts' and gauges' looks (no window needed): made on first use,
// destroyed by the test's cleanupTestCase while the application still stands.
std::unique_ptr<QQmlEngine> layoutpages_engine_held;
QQmlEngine& layoutpages_engine() {
    if (!layoutpages_engine_held) {
        layoutpages_engine_held = std::make_unique<QQmlEngine>();
        layoutpages_engine_held->addImportPath(QStringLiteral("qrc:/"));
    }
    return *layoutpages_engine_held;
}

// The dashboard as the pages' data store: records what the hosts ask for.
class LayoutPagesDataStore : public AnalysisDataStore {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> asked;  // lap text, channels
    void get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels, ChannelDataCallback) override {
        asked.emplace_back(lap.text(), channels);
    }
    std::vector<ChannelMeta> get_channel_list(const std::string&) override { return {}; }
    bool is_open() const override { return true; }
};

// A page stored under the key in "analysis" of prefs; confirm answers its questions (the
// toolkit's dialog when empty), store is its data store and shown the dashboard's laps.
template <typename Page>
std::unique_ptr<Page> layoutpages_page(UserPrefs* prefs, const char* key, std::optional<Json> preset = std::nullopt,
                                       ConfirmFunction confirm = {}, AnalysisDataStore* store = nullptr,
                                       const gauges::LapCursors* shown = nullptr) {
    PageContext context;
    context.gauges.engine = &layoutpages_engine();
    context.gauges.cursors = shown;
    context.datastore = store;
    context.page_key = key;
    context.prefs_section = "analysis";
    context.preset_config = std::move(preset);
    context.prefs = prefs;
    context.confirm = std::move(confirm);
    auto page = std::make_unique<Page>(std::move(context));
    page->setSize({1000, 500});
    return page;
}

// The hosts of a page in its order: grid panels as stored, free-form frames bottom-most first.
std::vector<ChannelAnalysisWidget*> layoutpages_hosts(FlowGaugeView& page) {
    std::vector<ChannelAnalysisWidget*> out;
    for (const auto& p : page.grid()->panels()) out.push_back(p->get_gauge_widget());
    return out;
}
std::vector<ChannelAnalysisWidget*> layoutpages_hosts(FreeformView& page) {
    std::vector<ChannelAnalysisWidget*> out;
    for (const auto& f : page.frames()) out.push_back(f->get_gauge());
    return out;
}

Json layoutpages_stored(UserPrefs& prefs, const char* key) { return prefs.get_pref_dict("analysis", key); }

}  // namespace

class TestLayoutPages : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { layoutpages_engine_held.reset(); }

    // Both pages read from prefs.json, shown and saved again: the file is the same to the byte.
    void round_trip_through_prefs_file() {
        FakeClock clock;
        QByteArray before;
        {
            LayoutPagesStore s;
            s.open();
            s.prefs->set_pref_dict("analysis", "dashboard_grid", parse_json(kLayoutPagesFlow));
            s.prefs->set_pref_dict("analysis", "dashboard_free", parse_json(kLayoutPagesFree));
            before = s.file();
            LayoutPagesStore again;
            again.dir.write("prefs.json", before);
            again.open();
            auto grid = layoutpages_page<FlowGaugeView>(again.prefs.get(), "dashboard_grid");
            auto free = layoutpages_page<FreeformView>(again.prefs.get(), "dashboard_free");
            grid->setProperty("dash_name", "Grid page");  // the dashboard sets the name
            free->setProperty("dash_name", "Free page");
            grid->init_view();
            free->init_view();
            QSignalSpy saved_grid(grid.get(), &BaseConfigurableAnalysisPage::config_saved);
            QSignalSpy saved_free(free.get(), &BaseConfigurableAnalysisPage::config_saved);
            clock.advance(0.1);
            QCOMPARE(saved_grid.count(), 1);
            QCOMPARE(saved_free.count(), 1);
            QCOMPARE(grid->grid()->panels().size(), size_t(2));
            QCOMPARE(free->frames().size(), size_t(2));
            // Every cell holds a host with its gauge built.
            for (ChannelAnalysisWidget* host : layoutpages_hosts(*grid)) QVERIFY(host->has_current_gauge());
            for (ChannelAnalysisWidget* host : layoutpages_hosts(*free)) QVERIFY(host->has_current_gauge());
            QVERIFY(QByteArray(layoutpages_hosts(*grid)[1]->gauge()->metaObject()->className()).startsWith("AnalogGauge"));
            // Shown a while (the gauges' own timers and first frames) and saved again.
            clock.advance(1.5);
            grid->schedule_save_config();
            free->schedule_save_config();
            clock.advance(0.1);
            QVERIFY(free->locked());
            QCOMPARE(free->dash_aspect_ratio(), QString("16:9"));
            const QByteArray after = again.file();
            QCOMPARE(QString::fromUtf8(after), QString::fromUtf8(before));
        }
    }

    void legacy_rows_converted_at_load() {
        FakeClock clock;
        LayoutPagesStore s;
        s.open();
        Json row = Json::array();
        for (int i = 0; i < 3; ++i) row.push_back({{"config", {{"Gauge Type", {{"gauge", "Digital"}}}, {"Splitter height", 0.5}}}});
        Json config = {{"dash_type", "flowgauge"}, {"gauges", Json::array({row, Json::array({Json{{"nothing", 1}}})})}};
        s.prefs->set_pref_dict("analysis", "p", config);
        auto page = layoutpages_page<FlowGaugeView>(s.prefs.get(), "p");
        page->init_view();
        clock.advance(0.1);
        const Json stored = layoutpages_stored(*s.prefs, "p");
        QCOMPARE(stored["gauges"].size(), size_t(3));  // the entry without a configuration is skipped
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(stored["gauges"][i]["grid"].dump(), Json({{"x", 8 * i}, {"y", 0}, {"w", 8}, {"h", 2}}).dump());
            QVERIFY(!stored["gauges"][i]["config"].contains("Splitter height"));
        }
        QCOMPARE(stored["layout"]["version"].get<int>(), 2);
        QCOMPARE(stored["locked"].get<bool>(), false);
        QVERIFY(!stored.contains("dash_aspect_ratio"));
    }

    // Loading applies the storage rule and leaves overlaps as they are.
    void storage_rule_at_load() {
        FakeClock clock;
        const Json preset = parse_json(R"({"dash_type":"flowgauge","gauges":[
            {"grid":{"x":30,"y":0,"w":8,"h":2},"config":{}},
            {"grid":{"x":4,"y":1,"w":6},"config":{}}]})");
        auto page = layoutpages_page<FlowGaugeView>(nullptr, "p", preset);
        page->init_view();
        const auto panels = page->grid()->panels();
        QCOMPARE(panels[0]->placement(), (GridPlacement{0, 0, 8, 2}));
        QCOMPARE(panels[1]->placement(), (GridPlacement{4, 1, 6, 2}));
        QVERIFY(placements_overlap(panels[0]->placement(), panels[1]->placement()));
    }

    void add_gauge_locked_and_unlocked() {
        FakeClock clock;
        auto page = layoutpages_page<FlowGaugeView>(nullptr, "p", parse_json(kLayoutPagesFlow));
        page->init_view();
        page->set_locked(true);
        page->add_new_gauge();
        QCOMPARE(page->last_toast(), QString("Dashboard Locked"));
        QCOMPARE(page->grid()->panels().size(), size_t(2));
        QCOMPARE(page->hosts().size(), size_t(2));
        page->set_locked(false);
        page->add_new_gauge();
        QCOMPARE(page->grid()->panels().size(), size_t(3));
        QCOMPARE(page->grid()->panels().back()->placement(), (GridPlacement{0, 3, 24, 1}));
        ChannelAnalysisWidget* added = page->grid()->panels().back()->get_gauge_widget();
        QVERIFY(added && !added->has_current_gauge());
        QCOMPARE(page->hosts().size(), size_t(3));
        // Every panel and its host have the page's lock.
        page->set_locked(true);
        for (const auto& p : page->grid()->panels()) {
            QVERIFY(p->locked());
            QVERIFY(p->get_gauge_widget()->locked());
        }
        // The free-form page puts a new gauge in a top-most frame at the centre, half the size.
        auto free = layoutpages_page<FreeformView>(nullptr, "f", parse_json(kLayoutPagesFree));
        free->init_view();
        free->add_new_gauge();
        QCOMPARE(free->last_toast(), QString("Dashboard Locked"));
        free->set_locked(false);
        free->add_new_gauge();
        QCOMPARE(free->frames().size(), size_t(3));
        QCOMPARE(free->frames().back()->placement(), (FreePlacement{0.5, 0.5, 0.5, 0.5}));
        QVERIFY(free->frames().back()->z() > free->frames()[1]->z());
    }

    // DELETE in a host's menu asks for a host with a gauge and takes its cell out of the layout;
    // the others keep their places and the page is saved without it.
    void removal_through_the_host_data() {
        QTest::addColumn<bool>("freeform");
        QTest::newRow("grouped grid") << false;
        QTest::newRow("free form") << true;
    }
    void removal_through_the_host() {
        QFETCH(bool, freeform);
        FakeClock clock;
        LayoutPagesStore s;
        s.open();
        std::unique_ptr<BaseConfigurableAnalysisPage> page;
        FlowGaugeView* grid = nullptr;
        FreeformView* free = nullptr;
        std::vector<QString> asked;
        const ConfirmFunction confirm = [&asked](const QString&, const QString& q, std::function<void(bool)> answer) {
            asked.push_back(q);
            answer(true);
        };
        if (freeform) {
            auto p = layoutpages_page<FreeformView>(s.prefs.get(), "r", parse_json(kLayoutPagesFree), confirm);
            free = p.get();
            page = std::move(p);
        } else {
            auto p = layoutpages_page<FlowGaugeView>(s.prefs.get(), "r", parse_json(kLayoutPagesFlow), confirm);
            grid = p.get();
            page = std::move(p);
        }
        page->init_view();
        page->set_locked(false);
        clock.advance(0.1);
        const auto hosts = grid ? layoutpages_hosts(*grid) : layoutpages_hosts(*free);
        QCOMPARE(hosts.size(), size_t(2));
        const QPointF kept_at = hosts[1]->parentItem()->position();
        hosts[0]->choose_menu_row(QStringLiteral("DELETE"));
        QCOMPARE(asked, std::vector<QString>{QStringLiteral("Remove gauge?")});
        QCOMPARE(page->hosts(), std::vector<ChannelAnalysisWidget*>{hosts[1]});
        const auto left = grid ? layoutpages_hosts(*grid) : layoutpages_hosts(*free);
        QCOMPARE(left, std::vector<ChannelAnalysisWidget*>{hosts[1]});
        clock.advance_frame();
        QCOMPARE(hosts[1]->parentItem()->position(), kept_at);
        clock.advance(0.1);
        const Json stored = layoutpages_stored(*s.prefs, "r");
        QCOMPARE(stored["gauges"].size(), size_t(1));
        QCOMPARE(stored["gauges"][0]["config"]["Gauge Type"]["gauge"].get<std::string>(), std::string("Analog"));
        // A new empty host cancelled in its editor goes without a question.
        page->add_new_gauge();
        QCOMPARE(page->hosts().size(), size_t(2));
        page->hosts().back()->editor_cancel();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(page->hosts().size(), size_t(1));
        QCOMPARE(grid ? grid->grid()->panels().size() : free->frames().size(), size_t(1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pages of a collection built when first entered; laps added to the collection reach every
    // host, which asks the data store for its gauge's channels half a second later.
    void laps_reach_the_hosts() {
        FakeClock clock;
        LayoutPagesDataStore store;
        ShownLaps shown;
        auto grid = layoutpages_page<FlowGaugeView>(nullptr, "g", parse_json(kLayoutPagesFlow), {}, &store, &shown);
        auto free = layoutpages_page<FreeformView>(nullptr, "f", parse_json(kLayoutPagesFree), {}, &store, &shown);
        AnalysisPageCollection pages;
        for (BaseConfigurableAnalysisPage* p : {static_cast<BaseConfigurableAnalysisPage*>(grid.get()),
                                                static_cast<BaseConfigurableAnalysisPage*>(free.get())}) {
            pages.add_screen(p);
        }
        // Entered the first time, as the dashboard does: the page reads its configuration.
        grid->on_enter();
        free->on_enter();
        QVERIFY(grid->is_initialized() && free->is_initialized());
        QCOMPARE(grid->hosts().size() + free->hosts().size(), size_t(4));
        shown.add(SourceRef(3, 9), nullptr);
        pages.add_lap(SourceRef(3, 9));
        clock.advance(0.6);
        std::vector<std::pair<std::string, std::vector<std::string>>> want{{"3_9", {"Speed"}}};
        QCOMPARE(store.asked.size(), size_t(1));  // the one gauge with a channel
        QCOMPARE(store.asked, want);
        pages.remove_screen(grid.get());
        QCOMPARE(grid->hosts().size(), size_t(0));
        QCOMPARE(grid->grid()->panels().size(), size_t(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void freeform_load_and_note() {
        FakeClock clock;
        LayoutPagesStore s;
        s.open();
        s.prefs->set_pref_dict("analysis", "f", parse_json(R"({"dash_type":"freeform","snap_grid_percent":3,"gauges":[
            {"center_x":0.95,"center_y":0.5,"size_hint_x":0.2,"size_hint_y":0.2,"config":{}},
            {"center_x":0.5,"size_hint_x":0.2,"size_hint_y":0.2,"config":{}}]})"));
        auto page = layoutpages_page<FreeformView>(s.prefs.get(), "f");
        page->init_view();
        QCOMPARE(page->snap_grid_percent(), 0);
        QCOMPARE(page->snap_grid_label(), QString("Snap: Off"));
        QCOMPARE(page->frames().size(), size_t(1));  // the entry without center_y is skipped
        QCOMPARE(page->frames()[0]->placement().center_x, 0.9);
        QVERIFY(!page->locked());

        auto empty = layoutpages_page<FreeformView>(s.prefs.get(), "e");
        QVERIFY(!empty->empty_gauges());
        empty->init_view();
        clock.advance(0.1);
        QVERIFY(empty->empty_gauges());  // after the first save
        empty->add_new_gauge();
        QVERIFY(empty->empty_gauges());
        clock.advance(0.1);
        QVERIFY(!empty->empty_gauges());
        const Json stored = layoutpages_stored(*s.prefs, "e");
        QCOMPARE(stored["gauges"][0]["center_x"].get<double>(), 0.5);
        QCOMPARE(stored["gauges"][0]["size_hint_y"].get<double>(), 0.5);
    }

    void restacking() {
        FakeClock clock;
        auto page = layoutpages_page<FreeformView>(nullptr, "f", parse_json(kLayoutPagesFree));
        page->init_view();
        clock.advance(0.1);
        page->set_locked(false);
        clock.advance(0.1);
        QSignalSpy saved(page.get(), &BaseConfigurableAnalysisPage::config_saved);
        ChannelAnalysisWidget* bottom = page->frames()[0]->get_gauge();
        ChannelAnalysisWidget* top = page->frames()[1]->get_gauge();
        // The hosts' menus carry the four stacking rows on this layout only.
        QCOMPARE(top->menu_rows().size(), 6);
        top->choose_menu_row("RAISE");
        bottom->choose_menu_row("LOWER");
        clock.advance(0.1);
        QCOMPARE(saved.count(), 0);
        bottom->choose_menu_row("RAISE TO TOP");
        QCOMPARE(page->frames()[1]->get_gauge(), bottom);
        QVERIFY(page->frames()[1]->z() > page->frames()[0]->z());
        clock.advance(0.1);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(page->get_page_config()["gauges"][1]["center_x"].get<double>(), 0.3);
    }

    void factory() {
        const auto titles = AnalysisViewFactory::get_types_titles();
        QCOMPARE(titles.size(), size_t(2));
        QCOMPARE(titles[0], (std::pair<QString, QString>{"flowgauge", "Grouped Layout"}));
        QCOMPARE(titles[1], (std::pair<QString, QString>{"freeform", "Freeform Layout"}));
        QVERIFY(!AnalysisViewFactory::create_view_for_type("grid"));
        PageContext preset;
        preset.preset_config = Json{{"snap_grid_percent", 10}};
        std::unique_ptr<BaseConfigurableAnalysisPage> page(AnalysisViewFactory::create_view_for_type("freeform", preset));
        QVERIFY(qobject_cast<FreeformView*>(page.get()));
        QCOMPARE(page->dash_type(), QString("freeform"));
        QCOMPARE((*page->context().preset_config)["snap_grid_percent"].get<int>(), 10);
        std::unique_ptr<BaseConfigurableAnalysisPage> grid(AnalysisViewFactory::create_view_for_type("flowgauge"));
        QVERIFY(qobject_cast<FlowGaugeView*>(grid.get()));
        QCOMPARE(grid->dash_type(), QString("flowgauge"));
        QVERIFY(!grid->context().preset_config);
        // With an engine: the page's look, handed its context before the look completes, whose
        // hosts are built with theirs and the page's context.
        PageContext with_engine;
        with_engine.gauges.engine = &layoutpages_engine();
        with_engine.page_key = "looked";
        with_engine.preset_config = parse_json(kLayoutPagesFlow);
        std::unique_ptr<BaseConfigurableAnalysisPage> looked(AnalysisViewFactory::create_view_for_type("flowgauge", with_engine));
        QVERIFY(looked);
        QVERIFY(QByteArray(looked->metaObject()->className()).startsWith("FlowGaugeView_QML"));
        QCOMPARE(looked->page_key(), std::string("looked"));
        FakeClock clock;
        looked->init_view();
        QCOMPARE(looked->hosts().size(), size_t(2));
        QVERIFY(QByteArray(looked->hosts()[0]->metaObject()->className()).startsWith("ChannelAnalysisWidget_QML"));
    }

    void page_settings() {
        DashboardPageSettings s;
        QCOMPARE(s.aspect_ratio_text(), QString("unconstrained"));
        s.set_dashboard_page_name(QString(26, 'n'));
        QCOMPARE(s.dashboard_page_name().size(), 25);
        s.set_dashboard_aspect_ratio("9:16");
        QCOMPARE(s.aspect_ratio_text(), QString("9:16 (vertical)"));
        s.set_dashboard_aspect_ratio("16:9");
        QCOMPARE(s.aspect_ratio_text(), QString("16:9 (horizontal)"));
        QVERIFY_THROWS_EXCEPTION(ValueError, s.set_dashboard_aspect_ratio("21:9"));
        QCOMPARE(s.dashboard_aspect_ratio(), QString("16:9"));
        QCOMPARE(s.aspect_ratio_options().size(), 5);
    }

    void carousel() {
        AnalysisCarousel c;
        c.setSize({400, 300});
        QQuickItem a, b, d, stranger;
        c.add_widget(&a);
        c.add_widget(&b);
        c.add_widget(&d);
        QCOMPARE(c.current_slide(), &a);
        QSignalSpy loaded(&c, &AnalysisCarousel::on_slide_loaded);
        c.load_slide(&a);
        c.load_slide(&stranger);
        QVERIFY(!c.animating());
        c.load_slide(&d, "prev");  // the left arrow on the first page of a looping carousel
        QVERIFY(c.animating());
        c.set_progress(0.5);
        QCOMPARE(a.x(), 200.0);   // moving out to the right: backwards
        QCOMPARE(d.x(), -200.0);  // coming in from the left
        c.finish_slide();
        QCOMPARE(c.current_slide(), &d);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toInt(), 2);
        QVERIFY(!a.isVisible());
        c.set_swipe_enabled(true);
        QCOMPARE(c.swipe_distance(), 20.0);
        QCOMPARE(c.swipe_timeout(), 200);
        for (QQuickItem* s : {&a, &b, &d}) c.remove_widget(s);
        QCOMPARE(c.current_slide(), nullptr);

        // A page of a fixed ratio is letterboxed in its slide's place, also while sliding in.
        FreeformView wide, plain;
        wide.set_dash_aspect_ratio("16:9");
        c.add_widget(&plain);
        c.add_widget(&wide);
        QCOMPARE(plain.size(), QSizeF(400, 300));
        c.load_slide(&wide);
        c.set_progress(0.5);
        QCOMPARE(wide.size(), QSizeF(400, 225));
        QCOMPARE(wide.position(), QPointF(200, 37.5));
        c.finish_slide();
        QCOMPARE(wide.position(), QPointF(0, 37.5));
        c.setSize({300, 400});
        QCOMPARE(wide.size(), QSizeF(300, 168.75));
        QCOMPARE(wide.position(), QPointF(0, 115.625));
        for (QQuickItem* s : {static_cast<QQuickItem*>(&plain), static_cast<QQuickItem*>(&wide)}) c.remove_widget(s);
    }
};

VELMOR_TEST_MAIN(TestLayoutPages)
#include "tst_layout_pages.moc"
