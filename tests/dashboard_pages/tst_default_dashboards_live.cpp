// The shipped default dashboards with the devservice's live replay: each page of both files is
// built by the dashboard, its cells given the real gauge of their configuration, and the demo
// car's live samples fed through one live lap. Writes the pages' pictures to VELMOR_SHOTS_DIR
// (skipped without it); run under a real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard_pages tst_default_dashboards_live
#include "core/channels.h"
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/lapdata/lap_data.h"
#include "devservice/live_replay.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_factory.h"

#include "dashpages_kit.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/shots.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::DashPagesRig;
using velmor::testing::FakeClock;

namespace {

// The replay runs twice on one fake clock. A short first run yields a single sample, whose channel
// names decide which channels the LapData is made with; the second appends its samples to that
// LapData and has the gauges of all pages follow it, before the pages are pictured. In between,
// the cells of a page are collected by a depth-first walk of its item tree, a parent before its
// children, and each gets a gauge made from its own configuration. The gauges must have their
// results before the second run starts, since from then on they are only told of new data.
void defaultlive_cells(QQuickItem* item, std::vector<GaugeCellStandIn*>& out) {
    if (auto* cell = qobject_cast<GaugeCellStandIn*>(item)) out.push_back(cell);
    for (QQuickItem* child : item->childItems()) defaultlive_cells(child, out);
}

// Turns a sample's object into a list of name and value pairs: {"RPM": 5000} becomes [{"name":
// "RPM", "value": 5000}], the form handed to append_lapdata().
Json defaultlive_entries(const Json& sample) {
    Json values = Json::array();
    for (const auto& [name, value] : sample.items()) values.push_back({{"name", name}, {"value", value}});
    return values;
}

}  // namespace

class TestDefaultDashboardsLive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    void pages_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phone");
        QTest::newRow("landscape") << QSize(1280, 800) << false;
        QTest::newRow("portrait") << QSize(400, 800) << true;
    }
    void pages() {
        QFETCH(QSize, size);
        QFETCH(bool, phone);
        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        FakeClock clock;
        const auto catalogue = SystemChannels::get_instance();
        dev::LapReplay replay(dev::demo_recorded_lap(), &clock);
        Json first;
        // Keeps the first sample and ignores those after it; first is null until then, so a run
        // without samples fails the is_object() check below.
        replay.on_sample = [&](const Json& sample) { if (first.is_null()) first = sample; };
        replay.start();
        clock.advance(0.2);
        replay.stop();
        QVERIFY(first.is_object());
        ChannelMetaMap meta;
        for (const auto& [name, value] : first.items()) meta.insert_or_assign(name, catalogue->find_channel_meta(name));
        LapData live(meta, SourceRef::live(1), "Demo car", catalogue);

        DashPagesRig rig(size);
        QVERIFY(rig.window->exposed());
        rig.phone = phone;
        auto* pages = rig.make(velmor::base_dir());
        QVERIFY(pages->init_view());
        // One colour sequence and one state are shared by the gauges of all pages, which hold
        // pointers to them.
        gauges::DashboardColorSequence colors;
        gauges::DashboardState state;
        std::vector<gauges::BaseGauge*> shown;
        for (const auto& page : pages->pages()) {
            page->init_view();
            std::vector<GaugeCellStandIn*> cells;
            // Collected after init_view(), and an empty result fails the test, so a page that
            // builds no cells cannot pass as a blank picture.
            defaultlive_cells(page, cells);
            QVERIFY(!cells.empty());
            for (GaugeCellStandIn* cell : cells) {
                const Json& config = cell->gauge_config();
                auto* g = gauges::gauge_factory_create(gauges::config_gauge_type(config), {&rig.window->engine, cell});
                QVERIFY2(g, gauges::config_gauge_type(config).c_str());
                g->setSize(cell->size());
                // The gauge is sized once above and then follows its cell, which may still change
                // size when its page is laid out or shown. With g as the context object, Qt drops
                // the connection when the gauge is destroyed.
                QObject::connect(cell, &QQuickItem::widthChanged, g, [g, cell] { g->setSize(cell->size()); });
                QObject::connect(cell, &QQuickItem::heightChanged, g, [g, cell] { g->setSize(cell->size()); });
                g->set_gauge_config(gauges::make_gauge_config(config));
                g->set_catalogue(catalogue);
                g->dashboard_state = &state;
                g->color_sequence = &colors;
                std::vector<std::string> names = gauges::gauge_channels(config);
                // A "*" among the channels stands for all of them, so the whole list is replaced
                // by the channels the live data has.
                if (std::find(names.begin(), names.end(), "*") != names.end()) names = live.get_channels();
                gauges::GaugeResults results;
                for (const auto& n : names)
                    if (auto data = live.channel(n)) results.emplace_back(n, data);
                // The names go in complete, while the results hold just the channels for which the
                // live data returned something.
                g->add_results(names, results);
                shown.push_back(g);
            }
        }
        // Replaces the callback of the first run, which would ignore these samples.
        replay.on_sample = [&](const Json& sample) {
            const LapData::Appended a = live.append_lapdata(defaultlive_entries(sample));
            for (auto* g : shown) {
                g->update_data(live.source_ref(), 1, a.dropped);
                // The index is that of the last sample: a longest of 40 gives 39. The cast binds
                // before the subtraction, so a longest of 0 gives -1 and cannot wrap around.
                g->update_data_index(live.source_ref(), (long long)a.longest - 1);
            }
        };
        replay.start();
        clock.advance(17.0);
        replay.stop();
        const QString tag = QTest::currentDataTag();
        for (size_t i = 0; i < pages->pages().size(); ++i) {
            rig.carousel->load_slide(pages->pages()[i]);
            rig.carousel->finish_slide();
            // The clock moves on after the change of page and a frame is rendered before the
            // picture is saved, so that it shows this page and not the one before.
            clock.advance(0.3);
            velmor::testing::render_frame(rig.window->get());
            QVERIFY(velmor::testing::save_shot(rig.window->get(), dir, QString("default_dashboards_%1_%2").arg(tag).arg(i)));
        }
    }
};

VELMOR_TEST_MAIN(TestDefaultDashboardsLive)
#include "tst_default_dashboards_live.moc"
