// The gauge host and the analysis page: data requests half a second after a lap or channel
// arrives, channel merges, range widening, answers for a gone gauge, the editor's SAVE and
// CANCEL, cursor synchronisation with its suppression window, the page collection's fan-out and
// wrap-around, letterboxing, removal with its question and an unknown stored type.
#include "dashboard/data/shown_laps.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "gauges/framework/base_gauge.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/video/video_gauge.h"

#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/test_main.h"
#include <QQuickItem>
#include <QSignalSpy>
#include <map>
#include <memory>
#include <set>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::FakeClock;

using HostRangeList = std::vector<std::pair<double, double>>;
Q_DECLARE_METATYPE(HostRangeList)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A gauge that records what its host tells it.
class HostProbeGauge : public gauges::BaseGauge {
public:
    std::vector<std::pair<std::string, std::string>> added;  // channel, lap text
    std::vector<std::pair<std::string, long long>> cursor;   // lap text, index
    std::vector<std::pair<std::string, std::string>> removed;
    // Every hook that ran after add_results, as text.
    QStringList heard;
    int destroyed = 0;

    void add_results(const std::vector<std::string>& channels, const gauges::GaugeResults& results) override {
        for (const auto& ch : channels)
            for (const auto& [name, data] : results)
                if (name == ch && data) added.emplace_back(ch, data->source.text());
    }
    void update_data_index(const SourceRef& lap, long long index) override {
        cursor.emplace_back(lap.text(), index);
        heard << QStringLiteral("cursor %1 %2").arg(QString::fromStdString(lap.text())).arg(index);
    }
    void remove_channel(const std::string& channel, const SourceRef& lap) override {
        removed.emplace_back(channel, lap.text());
        heard << QStringLiteral("remove %1 %2").arg(QString::fromStdString(channel), QString::fromStdString(lap.text()));
    }
    void update_data(const SourceRef& lap, size_t appended, size_t removed_count) override {
        heard << QStringLiteral("data %1 %2 %3").arg(QString::fromStdString(lap.text())).arg(appended).arg(removed_count);
    }
    void clear_data(const SourceRef& lap) override { heard << QStringLiteral("clear %1").arg(QString::fromStdString(lap.text())); }
    void destroy_gauge() override { ++destroyed; }
};

ChannelDataPtr host_channel(const std::string& name, const SourceRef& lap, double min, double max) {
    return velmor::testing::test_channel(name, lap, {}, {.min = min, .max = max});
}

// The dashboard as the page's data store: records the requests and answers them when told.
class HostFakeStore : public AnalysisDataStore {
public:
    struct Request {
        SourceRef lap;
        std::vector<std::string> channels;
        ChannelDataCallback callback;
    };
    std::vector<Request> requests;
    // Channel name -> (min, max) of every lap; a lap's channels are those listed for its session.
    std::map<std::string, std::vector<ChannelMeta>> sessions;
    std::map<std::string, std::pair<double, double>> ranges;

    void get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels, ChannelDataCallback cb) override {
        requests.push_back({lap, channels, std::move(cb)});
    }
    std::vector<ChannelMeta> get_channel_list(const std::string& session) override {
        if (session.empty()) {
            std::vector<ChannelMeta> all;
            for (const auto& [s, list] : sessions) all.insert(all.end(), list.begin(), list.end());
            return all;
        }
        return sessions[session];
    }
    bool is_open() const override { return true; }

    void answer_all() {
        auto pending = std::move(requests);
        requests.clear();
        for (auto& r : pending) {
            gauges::GaugeResults out;
            for (const auto& ch : r.channels) {
                if (ch == "*") {
                    for (const auto& [name, range] : ranges) out.emplace_back(name, host_channel(name, r.lap, range.first, range.second));
                } else if (ranges.count(ch)) {
                    out.emplace_back(ch, host_channel(ch, r.lap, ranges[ch].first, ranges[ch].second));
                }
            }
            r.callback(out);
        }
    }
};

// A page of probe gauges over the fake store, its gauges' cursor reports and the questions asked.
struct HostPageKit {
    FakeClock clock;
    HostFakeStore store;
    gauges::DashboardColorSequence colors;
    QQuickItem root;
    std::unique_ptr<BaseConfigurableAnalysisPage> page;
    std::vector<HostProbeGauge*> gauges;
    std::vector<std::pair<std::string, long long>> playback;
    std::vector<QString> questions;
    std::function<void(bool)> pending_answer;
    // The dashboard's laps and cursors, as the hosts and gauges read them.
    ShownLaps shown;

    HostPageKit() {
        root.setSize({1000, 400});
        page = std::make_unique<BaseConfigurableAnalysisPage>(context());
        page->setParentItem(&root);
    }
    // What the kit's pages are made with: the fake store, probe gauges, the recorded playback
    // moves and questions.
    PageContext context() {
        PageContext c;
        c.gauges.color_sequence = &colors;
        c.gauges.cursors = &shown;
        c.datastore = &store;
        c.update_playback_progress_cb = [this](const SourceRef& lap, long long i) { playback.emplace_back(lap.text(), i); };
        c.confirm = [this](const QString& title, const QString& q, std::function<void(bool)> answer) {
            questions.push_back(title + ": " + q);
            pending_answer = std::move(answer);
        };
        c.gauge_maker = [this](const std::string& key, const gauges::GaugeContext& context, QQuickItem* parent,
                               const Json*) -> gauges::BaseGauge* {
            if (key == "Nope") return nullptr;
            if (key == "Video") {
                auto* v = new gauges::VideoGauge(parent);
                v->set_context(context);
                return v;
            }
            auto* g = new HostProbeGauge();
            g->setParentItem(parent);
            g->set_context(context);
            gauges.push_back(g);
            return g;
        };
        return c;
    }
    ChannelAnalysisWidget* add(const Json& config) { return page->add_gauge_from_config(config); }
    // A lap the dashboard shows (or shows no more), then told to the page, as the dashboard does.
    void show(const SourceRef& lap) {
        shown.add(lap, nullptr);
        page->add_lap(lap);
    }
    void hide(const SourceRef& lap) {
        shown.remove(lap);
        page->remove_lap(lap);
    }
    static Json digital(const std::string& channel) {
        return {{"Gauge Type", {{"gauge", "Digital"}}}, {"Channel", {{"channel", channel}}}};
    }
};

}  // namespace

// A free-form frame as the free-form layout makes them (the host looks for the class name).
namespace hostpage_test {
class FreeScatter : public QQuickItem {
    Q_OBJECT
};
}  // namespace hostpage_test

namespace {

// A page that keeps its hosts in free-form frames inside one container, top-most last painted.
class HostFreePage : public BaseConfigurableAnalysisPage {
public:
    explicit HostFreePage(PageContext context) : BaseConfigurableAnalysisPage(std::move(context)) {
        container_ = new QQuickItem(this);
    }
    int saves = 0;
    void save_config() override { ++saves; }
    void place_analysis_widget(ChannelAnalysisWidget* host) override {
        auto* frame = new hostpage_test::FreeScatter();
        frame->setParent(container_);  // owned by the container, as the layout's frames are
        frame->setParentItem(container_);
        host->setParentItem(frame);
    }
    // Host order top-most first.
    std::vector<ChannelAnalysisWidget*> stack() const {
        std::vector<ChannelAnalysisWidget*> out;
        const auto frames = container_->childItems();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            out.push_back(qobject_cast<ChannelAnalysisWidget*>((*it)->childItems().value(0)));
        return out;
    }

protected:
    QQuickItem* gauge_container() const override { return container_; }

private:
    QQuickItem* container_;
};

}  // namespace

class TestGaugeHostPage : public QObject {
    Q_OBJECT
private slots:
    void requests_half_a_second_later() {
        HostPageKit k;
        k.show(SourceRef(1, 7));
        k.show(SourceRef(2, 7));
        k.add(HostPageKit::digital("Speed"));
        k.clock.advance(0.49);
        QCOMPARE(k.store.requests.size(), size_t(0));
        k.clock.advance(0.02);
        // One request per lap, each for the gauge's one channel.
        QCOMPARE(k.store.requests.size(), size_t(2));
        for (const auto& r : k.store.requests) QCOMPARE(r.channels, std::vector<std::string>{"Speed"});
        std::set<std::string> laps;
        for (const auto& r : k.store.requests) laps.insert(r.lap.text());
        QCOMPARE(laps, (std::set<std::string>{"1_7", "2_7"}));
    }

    // A page built after laps were shown (a page added later, one built as its slide starts)
    // keeps no list of its own: it and the hosts it builds read the dashboard's laps, so its
    // gauge asks for every lap shown before it, and a lap that leaves afterwards leaves it.
    void a_page_built_late_reads_the_shown_laps() {
        HostPageKit k;
        k.store.ranges = {{"Speed", {0, 300}}};
        const SourceRef first(1, 7), second(2, 7);
        k.shown.add(first, nullptr);
        k.shown.add(second, nullptr);
        BaseConfigurableAnalysisPage late(k.context());
        QCOMPARE(late.laps(), (std::vector<SourceRef>{first, second}));
        ChannelAnalysisWidget* host = late.add_gauge_from_config(HostPageKit::digital("Speed"));
        QVERIFY(host->laps_selected());
        k.clock.advance(0.51);
        std::set<std::string> asked;
        for (const auto& r : k.store.requests) asked.insert(r.lap.text());
        QCOMPARE(asked, (std::set<std::string>{"1_7", "2_7"}));
        k.store.answer_all();
        QCOMPARE(host->channel_data().size(), size_t(2));
        k.shown.remove(first);
        late.remove_lap(first);
        QCOMPARE(host->selected_laps(), std::vector<SourceRef>{second});
        QCOMPARE(host->channel_data().size(), size_t(1));
    }

    void channel_change_removes_releases_and_requests() {
        HostPageKit k;
        k.store.ranges = {{"Speed", {0, 300}}, {"EngineTemp", {0, 150}}};
        k.show(SourceRef(1, 7));
        k.show(SourceRef(2, 7));
        ChannelAnalysisWidget* host = k.add(HostPageKit::digital("Speed"));
        k.clock.advance(0.6);
        k.store.answer_all();
        const Rgba speed_colour = k.colors.get_color("Speed");
        QCOMPARE(host->channel_data().size(), size_t(2));

        QVERIFY(host->editor_save(gauges::make_gauge_config(HostPageKit::digital("EngineTemp"))));
        QCOMPARE(k.gauges.size(), size_t(2));
        QCOMPARE(k.gauges[0]->destroyed, 1);  // the old gauge went first
        k.clock.advance(0.6);
        std::set<std::string> asked;
        for (const auto& r : k.store.requests) {
            QCOMPARE(r.channels, std::vector<std::string>{"EngineTemp"});
            asked.insert(r.lap.text());
        }
        QCOMPARE(asked, (std::set<std::string>{"1_7", "2_7"}));
        QCOMPARE(host->selected_channels(), std::vector<std::string>{"EngineTemp"});
        // Speed's colour went back to the pool: the next channel takes it.
        k.colors.release_color("EngineTemp");
        QCOMPARE(k.colors.get_color("Other"), speed_colour);
    }

    void range_widening_data() {
        QTest::addColumn<HostRangeList>("answers");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("wider below") << HostRangeList{{-20, 80}} << -20.0 << 100.0;
        QTest::newRow("then narrower stays") << HostRangeList{{-20, 80}, {0, 50}} << -20.0 << 100.0;
        QTest::newRow("wider above") << HostRangeList{{10, 250}} << 0.0 << 250.0;
    }
    void range_widening() {
        QFETCH(HostRangeList, answers);
        QFETCH(double, lo);
        QFETCH(double, hi);
        HostPageKit k;
        ChannelAnalysisWidget* host = k.add(HostPageKit::digital("Speed"));
        host->gauge()->set_range(0, 100);
        int lap = 1;
        for (const auto& [mn, mx] : answers) {
            k.store.ranges["Speed"] = {mn, mx};
            k.show(SourceRef(lap++, 7));
            k.clock.advance(0.6);
            k.store.answer_all();
        }
        QCOMPARE(host->gauge()->minval(), lo);
        QCOMPARE(host->gauge()->maxval(), hi);
    }

    void missing_channel_and_stale_answers() {
        HostPageKit k;
        k.store.ranges = {{"Speed", {0, 300}}};
        ChannelAnalysisWidget* host = k.add({{"Gauge Type", {{"gauge", "Scatter Plot"}}},
                                             {"X Axis", {{"channel", "Speed"}}},
                                             {"Y Axis", {{"channel", "Gear"}}}});
        k.show(SourceRef(1, 7));
        k.clock.advance(0.6);
        k.store.answer_all();
        // Gear is recorded as missing, and the gauge only got Speed.
        bool gear_null = false;
        for (const auto& [key, data] : host->channel_data())
            if (key.first == "Gear") gear_null = !data;
        QVERIFY(gear_null);
        QCOMPARE(k.gauges[0]->added.size(), size_t(1));

        // An answer that arrives after the gauge was rebuilt is dropped.
        k.show(SourceRef(2, 7));
        k.clock.advance(0.6);
        QVERIFY(!k.store.requests.empty());
        host->update_gauge(HostPageKit::digital("Speed"));
        const auto stale = k.store.requests;
        k.store.requests.clear();
        k.store.requests = stale;
        k.store.answer_all();
        QVERIFY(k.gauges[1]->added.empty());
    }

    void raw_channels_star() {
        HostPageKit k;
        k.store.ranges = {{"Speed", {0, 300}}, {"RPM", {0, 9000}}};
        ChannelAnalysisWidget* host = k.add({{"Gauge Type", {{"gauge", "Raw Channels"}}}});
        k.show(SourceRef(1, 7));
        k.clock.advance(0.6);
        QCOMPARE(k.store.requests.front().channels, std::vector<std::string>{"*"});
        k.store.answer_all();
        QCOMPARE(host->channel_data().size(), size_t(2));
        k.hide(SourceRef(1, 7));
        QCOMPARE(host->channel_data().size(), size_t(0));
        QCOMPARE(k.gauges[0]->removed.size(), size_t(2));
    }

    void editor_save_and_cancel() {
        HostPageKit k;
        // No type: the toast, no gauge, the dialog stays open (false).
        ChannelAnalysisWidget* empty = k.page->create_analysis_widget();
        k.page->place_analysis_widget(empty);
        QCOMPARE(empty->customize_dialog_title(), QStringLiteral("Add Gauge"));
        QVERIFY(!empty->editor_save(gauges::make_gauge_config(Json{{"Gauge Type", Json::object()}})));
        QVERIFY(!empty->has_current_gauge());
        // CANCEL on an empty host removes it without a question.
        QPointer<ChannelAnalysisWidget> gone(empty);
        empty->editor_cancel();
        QVERIFY(k.questions.empty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());

        // A type change with the style untouched drops the style; a changed style stays.
        const Json style{{"needle_color", "#ff0000"}};
        Json analog{{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}, {"Settings", {{"visual_settings", style}}}};
        ChannelAnalysisWidget* host = k.add(analog);
        QCOMPARE(host->customize_dialog_title(), QStringLiteral("Customize Gauge"));
        Json to_digital = analog;
        to_digital["Gauge Type"]["gauge"] = "Digital";
        QVERIFY(host->editor_save(gauges::make_gauge_config(to_digital)));
        QVERIFY(!host->gauge_config()->at("Settings").contains("visual_settings"));
        Json restyled = *host->gauge_config();
        restyled["Gauge Type"]["gauge"] = "Bargraph";
        restyled["Settings"]["visual_settings"] = {{"bar_color", "#00ff00"}};
        QVERIFY(host->editor_save(gauges::make_gauge_config(restyled)));
        QCOMPARE(host->gauge_config()->at("Settings").at("visual_settings"), restyled["Settings"]["visual_settings"]);
        // CANCEL on a host with a gauge only closes.
        host->editor_cancel();
        QVERIFY(host->has_current_gauge());
        QVERIFY(k.questions.empty());
    }

    void rebuilt_host_keeps_its_place() {
        HostPageKit k;
        k.add(HostPageKit::digital("Speed"));
        ChannelAnalysisWidget* middle = k.add(HostPageKit::digital("RPM"));
        k.add(HostPageKit::digital("Gear"));
        QQuickItem* cell = middle->parentItem();
        const QPointF at = cell->position();
        QVERIFY(middle->editor_save(gauges::make_gauge_config(HostPageKit::digital("Brake"))));
        QCOMPARE(middle->parentItem(), cell);
        QCOMPARE(cell->position(), at);
        QCOMPARE(k.page->hosts()[1], middle);
    }

    void unknown_type_does_not_stop_the_page() {
        HostPageKit k;
        k.add(HostPageKit::digital("Speed"));
        ChannelAnalysisWidget* odd = k.add({{"Gauge Type", {{"gauge", "Nope"}}}});
        ChannelAnalysisWidget* after = k.add(HostPageKit::digital("RPM"));
        QVERIFY(!odd->has_current_gauge());
        QCOMPARE(odd->unknown_gauge_type(), QStringLiteral("Nope"));
        QVERIFY(after->has_current_gauge());
        // CANCEL in its editor keeps the stored cell.
        odd->editor_cancel();
        QCOMPARE(k.page->hosts().size(), size_t(3));
    }

    void cursor_sync_data() {
        QTest::addColumn<double>("after_drag");
        QTest::addColumn<bool>("moved");
        QTest::newRow("0.4 s after a drag: ignored") << 0.4 << false;
        QTest::newRow("1.2 s after a drag: applied") << 1.2 << true;
    }
    void cursor_sync() {
        QFETCH(double, after_drag);
        QFETCH(bool, moved);
        HostPageKit k;
        const SourceRef lap(1, 7);
        k.show(lap);
        k.add(HostPageKit::digital("Speed"));
        k.add(HostPageKit::digital("RPM"));
        k.add(HostPageKit::digital("Gear"));
        // The first second after creation ignores the dashboard's moves.
        k.page->update_index_mark(lap, 5);
        for (auto* g : k.gauges) QVERIFY(g->cursor.empty());
        k.clock.advance(1.5);

        // A drag on the second gauge moves the others and the playback bar, not itself.
        k.gauges[1]->context().data_index_callback(k.gauges[1], {MarkerEvent{42, lap}});
        QCOMPARE(k.gauges[0]->cursor, (std::vector<std::pair<std::string, long long>>{{"1_7", 42}}));
        QCOMPARE(k.gauges[2]->cursor, (std::vector<std::pair<std::string, long long>>{{"1_7", 42}}));
        QVERIFY(k.gauges[1]->cursor.empty());
        QCOMPARE(k.playback, (std::vector<std::pair<std::string, long long>>{{"1_7", 42}}));

        k.clock.advance(after_drag);
        k.page->update_index_mark(lap, 50);
        QCOMPARE(k.gauges[1]->cursor.size(), size_t(moved ? 1 : 0));
        QCOMPARE(k.gauges[0]->cursor.size(), size_t(moved ? 2 : 1));
    }

    // A page that comes into view (also in its first second) shows the dashboard's cursor, and a
    // host whose data arrives after the cursor moved shows the data at the cursor the dashboard
    // holds then.
    void a_shown_page_takes_its_cursor_once_the_data_is_in() {
        HostPageKit k;
        const SourceRef lap(1, 7);
        k.show(lap);
        k.add(HostPageKit::digital("Speed"));
        k.store.ranges["Speed"] = {0, 200};
        k.shown.move_cursor(lap, 30);
        k.page->on_enter();
        QCOMPARE(k.gauges[0]->cursor.size(), size_t(1));
        k.clock.advance(0.51);
        k.store.answer_all();
        QCOMPARE(k.gauges[0]->added.size(), size_t(1));
        // Taken again once the data is there.
        QCOMPARE(k.gauges[0]->cursor, (std::vector<std::pair<std::string, long long>>{{"1_7", 30}, {"1_7", 30}}));
        // A later answer (the channels asked for again) shows the newest cursor.
        k.clock.advance(1.5);
        k.shown.move_cursor(lap, 44);
        k.page->update_index_mark(lap, 44);
        k.page->hosts()[0]->select_channels({"Speed"});
        k.clock.advance(0.51);
        const size_t before = k.gauges[0]->cursor.size();
        k.store.answer_all();
        QCOMPARE(k.gauges[0]->cursor.size(), before + 1);
        QCOMPARE(k.gauges[0]->cursor.back().second, 44LL);
        // A lap that left forgets its cursor: it comes back without one.
        k.hide(lap);
        k.show(lap);
        const size_t moves = k.gauges[0]->cursor.size();
        k.clock.advance(0.51);
        k.store.answer_all();
        QCOMPARE(k.gauges[0]->cursor.size(), moves);
    }

    void removal_asks_for_a_gauge() {
        HostPageKit k;
        ChannelAnalysisWidget* host = k.add(HostPageKit::digital("Speed"));
        k.page->on_remove_analysis_widget(host);
        QCOMPARE(k.questions, std::vector<QString>{QStringLiteral("Confirm: Remove gauge?")});
        QCOMPARE(k.page->hosts().size(), size_t(1));
        k.pending_answer(false);
        QCOMPARE(k.page->hosts().size(), size_t(1));
        k.page->on_remove_analysis_widget(host);
        k.pending_answer(true);
        QCOMPARE(k.page->hosts().size(), size_t(0));
        QCOMPARE(k.gauges[0]->destroyed, 1);
    }

    void saves_once_per_burst() {
        struct CountingPage : BaseConfigurableAnalysisPage {
            using BaseConfigurableAnalysisPage::BaseConfigurableAnalysisPage;
            int saves = 0;
            void save_config() override { ++saves; }
            void init_view() override {
                add_gauge_from_config(HostPageKit::digital("Speed"));
                finish_loading();
            }
        };
        HostPageKit k;
        auto* page = new CountingPage(k.context());
        page->setParentItem(&k.root);
        page->on_enter();
        QVERIFY(page->is_initialized());
        QVERIFY(page->is_visible());
        page->schedule_save_config();
        page->schedule_save_config();
        k.clock.advance(0.05);
        page->schedule_save_config();
        QCOMPARE(page->saves, 0);
        k.clock.advance(0.11);
        QCOMPARE(page->saves, 1);
        delete page;
    }

    void collection() {
        HostPageKit k;
        BaseConfigurableAnalysisPage a(k.context()), b(k.context()), c(k.context());
        AnalysisPageCollection pages;
        pages.add_screen(&a);
        QCOMPARE(pages.get_next_screen(&a), &a);
        QCOMPARE(pages.get_previous_screen(&a), &a);
        pages.add_screen(&b);
        pages.add_screen(&c);
        QCOMPARE(pages.get_next_screen(&c), &a);
        QCOMPARE(pages.get_previous_screen(&a), &c);
        QCOMPARE(pages.get_next_screen(&a), &b);
        QCOMPARE(pages.get_next_screen(k.page.get()), nullptr);

        // Laps reach every page, once; cursor moves only the visible one.
        const SourceRef lap(1, 7);
        k.shown.add(lap, nullptr);
        pages.add_lap(lap);
        pages.add_lap(lap);
        for (auto* p : {&a, &b, &c}) QCOMPARE(p->laps().size(), size_t(1));
        a.add_gauge_from_config(HostPageKit::digital("Speed"));
        b.add_gauge_from_config(HostPageKit::digital("Speed"));
        a.on_enter();
        k.clock.advance(1.5);
        pages.update_index_mark(lap, 9);
        QCOMPARE(k.gauges[0]->cursor.size(), size_t(1));
        QVERIFY(k.gauges[1]->cursor.empty());
        pages.remove_screen(&b);
        QCOMPARE(pages.screens().size(), size_t(2));
        QCOMPARE(k.gauges[1]->destroyed, 1);
    }

    // A page first shown by a slide is built as it starts to slide in (it slides in with its
    // gauges, which ask for their data that much sooner) and entered when the slide ends; a
    // page not slid to stays unbuilt, and one already built is not built again.
    void a_page_is_built_as_it_slides_in() {
        struct CountingPage : BaseConfigurableAnalysisPage {
            using BaseConfigurableAnalysisPage::BaseConfigurableAnalysisPage;
            int built = 0;
            void init_view() override { ++built; }
        };
        HostPageKit k;
        AnalysisCarousel carousel;
        carousel.setParentItem(&k.root);
        carousel.setSize({1000, 400});
        CountingPage a(k.context()), b(k.context()), c(k.context());
        for (CountingPage* p : {&a, &b, &c}) carousel.add_widget(p);
        a.on_enter();
        QCOMPARE(a.built, 1);
        QCOMPARE(b.built + c.built, 0);
        carousel.load_slide(&b);
        QVERIFY(carousel.animating());
        QCOMPARE(b.built, 1);
        QVERIFY(!b.is_visible());  // not entered before the slide's end
        carousel.finish_slide();
        b.on_enter();
        QVERIFY(b.is_visible());
        QCOMPARE(b.built, 1);
        QCOMPARE(c.built, 0);
        b.on_exit();
        carousel.load_slide(&a, "prev");
        carousel.finish_slide();
        a.on_enter();
        QCOMPARE(a.built, 1);
        for (CountingPage* p : {&a, &b, &c}) carousel.remove_widget(p);
    }

    // Each change of the laps' data goes from the collection through the page and the host to
    // the gauge's hook, with its counts and index; a page not shown hears only what changes the
    // laps it holds.
    void lap_changes_reach_the_gauges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("live samples") << "data" << QStringList{"data 1_7 1 2"} << QStringList{};
        QTest::newRow("a new live lap") << "clear" << QStringList{"clear 1_7"} << QStringList{"clear 1_7"};
        QTest::newRow("cursor") << "cursor" << QStringList{"cursor 1_7 9"} << QStringList{};
        QTest::newRow("cursor without an index") << "no index" << QStringList{} << QStringList{};
        QTest::newRow("lap deselected") << "remove" << QStringList{"remove Speed 1_7"} << QStringList{"remove Speed 1_7"};
    }
    void lap_changes_reach_the_gauges() {
        QFETCH(QString, change);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        HostPageKit k;
        k.store.ranges = {{"Speed", {0, 300}}};
        BaseConfigurableAnalysisPage a(k.context()), b(k.context());
        AnalysisPageCollection pages;
        for (auto* p : {&a, &b}) {
            pages.add_screen(p);
            p->add_gauge_from_config(HostPageKit::digital("Speed"));
        }
        const SourceRef lap(1, 7);
        k.shown.add(lap, nullptr);
        pages.add_lap(lap);
        a.on_enter();
        k.clock.advance(1.5);  // past the page's start, which counts as a cursor move of its own
        k.store.answer_all();
        QCOMPARE(k.gauges.size(), size_t(2));
        QCOMPARE(k.gauges[0]->added.size(), size_t(1));
        QCOMPARE(k.gauges[1]->added.size(), size_t(1));
        if (change == "data") pages.update_data(lap, 1, 2);
        if (change == "clear") pages.clear_data(lap);
        if (change == "cursor") pages.update_index_mark(lap, 9);
        if (change == "no index") pages.update_index_mark(lap, std::nullopt);
        if (change == "remove") {
            k.shown.remove(lap);
            pages.remove_lap(lap);
        }
        QCOMPARE(k.gauges[0]->heard, shown);
        QCOMPARE(k.gauges[1]->heard, hidden);
    }

    // A gauge gets the page's collaborators, its host's cursor handler and a rebuild function
    // that builds its host's gauge again from the rewritten configuration.
    void gauge_context_from_page_and_host() {
        HostPageKit k;
        gauges::DashboardState state;
        PageContext context = k.context();
        context.gauges.dashboard_state = &state;
        BaseConfigurableAnalysisPage page(std::move(context));
        page.setParentItem(&k.root);
        ChannelAnalysisWidget* host = page.add_gauge_from_config(HostPageKit::digital("Speed"));
        QCOMPARE(k.gauges.size(), size_t(1));
        HostProbeGauge* first = k.gauges[0];
        QCOMPARE(first->color_sequence(), &k.colors);
        QCOMPARE(first->dashboard_state(), &state);
        QVERIFY(first->context().data_index_callback);
        QVERIFY(first->context().request_rebuild_cb);
        // The host's own, not the page's.
        QVERIFY(!page.context().gauges.data_index_callback && !page.context().gauges.request_rebuild_cb);
        first->context().request_rebuild_cb(HostPageKit::digital("RPM"));
        QCOMPARE(k.gauges.size(), size_t(2));
        QCOMPARE(host->gauge(), k.gauges[1]);
        QCOMPARE(first->destroyed, 1);
        QCOMPARE(host->selected_channels(), std::vector<std::string>{"RPM"});
        QCOMPARE(k.gauges[1]->dashboard_state(), &state);
    }

    void letterbox_data() {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("16:9") << "16:9" << QSizeF(1000, 562.5) << QPointF(0, 218.75);
        QTest::newRow("9:16") << "9:16" << QSizeF(562.5, 1000) << QPointF(218.75, 0);
        QTest::newRow("unconstrained") << "unconstrained" << QSizeF(1000, 1000) << QPointF(0, 0);
        QTest::newRow("no ratio: filled") << "5:1:2" << QSizeF(1000, 1000) << QPointF(0, 0);
    }
    void letterbox() {
        QFETCH(QString, ratio);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, at);
        QQuickItem parent;
        parent.setSize({1000, 1000});
        BaseConfigurableAnalysisPage page;
        page.setParentItem(&parent);
        page.set_dash_aspect_ratio(ratio);
        QCOMPARE(page.size(), size);
        QCOMPARE(page.position(), at);
    }

    void restacking_data() {
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<std::vector<int>>("order");  // the hosts top-most first
        QTest::newRow("raise the middle") << 1 << "RAISE" << std::vector<int>{1, 0, 2};
        QTest::newRow("lower the top") << 0 << "LOWER" << std::vector<int>{1, 0, 2};
        QTest::newRow("bottom to top") << 2 << "RAISE TO TOP" << std::vector<int>{2, 0, 1};
        QTest::newRow("top to bottom") << 0 << "LOWER TO BOTTOM" << std::vector<int>{1, 2, 0};
        QTest::newRow("raise the top: nothing") << 0 << "RAISE" << std::vector<int>{0, 1, 2};
        QTest::newRow("lower the bottom: nothing") << 2 << "LOWER" << std::vector<int>{0, 1, 2};
    }
    void restacking() {
        QFETCH(int, host);
        QFETCH(QString, mode);
        QFETCH(std::vector<int>, order);
        HostPageKit k;
        HostFreePage page(k.context());
        page.finish_loading();
        k.clock.advance(0.2);
        const int saved = page.saves;
        std::vector<ChannelAnalysisWidget*> hosts;
        for (const char* ch : {"Gear", "RPM", "Speed"}) hosts.push_back(page.add_gauge_from_config(HostPageKit::digital(ch)));
        std::reverse(hosts.begin(), hosts.end());  // the last added is on top
        QCOMPARE(page.stack(), hosts);
        k.clock.advance(0.2);
        const int before = page.saves;
        QVERIFY(before > saved);
        // The menu of a host in a free-form frame has the stacking rows.
        QCOMPARE(hosts[size_t(host)]->menu_rows().size(), 6);
        hosts[size_t(host)]->choose_menu_row(mode);
        std::vector<ChannelAnalysisWidget*> want;
        for (int i : order) want.push_back(hosts[size_t(i)]);
        QCOMPARE(page.stack(), want);
        k.clock.advance(0.2);
        QCOMPARE(page.saves, before + (order == std::vector<int>{0, 1, 2} ? 0 : 1));
    }

    // The channels the gauge editor offers: the store's whole list without laps, else the lists
    // of the laps' sessions, one entry per name, a later entry replacing an earlier in its place.
    void editor_channel_list_data() {
        QTest::addColumn<QStringList>("laps");  // sessions of the laps
        QTest::addColumn<QStringList>("want");  // name:units
        QTest::newRow("no laps: every channel") << QStringList{} << QStringList{"RPM:rpm", "Speed:kph", "RPM:1/min", "Oil:C"};
        QTest::newRow("one lap: its session") << QStringList{"7"} << QStringList{"RPM:rpm", "Speed:kph"};
        QTest::newRow("two sessions: a later name replaces in place")
            << QStringList{"7", "8"} << QStringList{"RPM:1/min", "Speed:kph", "Oil:C"};
        QTest::newRow("a session without channels") << QStringList{"9"} << QStringList{};
    }
    void editor_channel_list() {
        QFETCH(QStringList, laps);
        QFETCH(QStringList, want);
        HostFakeStore store;
        store.sessions = {{"7", {{.name = "RPM", .units = "rpm"}, {.name = "Speed", .units = "kph"}}},
                          {"8", {{.name = "RPM", .units = "1/min"}, {.name = "Oil", .units = "C"}}}};
        std::vector<SourceRef> refs;
        for (const QString& session : laps) refs.emplace_back(1, session.toStdString());
        QStringList got;
        for (const ChannelMeta& m : channel_list_of(&store, refs))
            got << QString::fromStdString(m.name + ":" + m.units);
        QCOMPARE(got, want);
        QVERIFY(channel_list_of(nullptr, refs).empty());
    }

    // A host at a fixed place: its gauge's cursor moves and built gauges reach the page as any
    // host's; it has no cog panel and no menu, and never asks to be removed or restacked, not
    // even when its editor is cancelled while it is empty.
    void static_host() {
        HostPageKit k;
        ChannelAnalysisWidget* other = k.add(HostPageKit::digital("Speed"));
        StaticChannelAnalysisWidget* fixed = k.page->create_static_analysis_widget();
        QSignalSpy removes(fixed, &ChannelAnalysisWidget::on_remove);
        QSignalSpy restacks(fixed, &ChannelAnalysisWidget::on_update_z_index);
        fixed->editor_cancel();  // empty
        k.page->place_analysis_widget(fixed);
        QVERIFY(fixed->update_gauge(HostPageKit::digital("RPM")));
        QCOMPARE(k.page->hosts(), (std::vector<ChannelAnalysisWidget*>{other, fixed}));
        // Listed by its channel: the page's cursor moves reach it.
        k.show(SourceRef(1, 7));
        k.clock.advance(1.5);
        k.page->update_index_mark(SourceRef(1, 7), 4);
        QCOMPARE(k.gauges[1]->cursor.size(), size_t(1));
        // Its gauge's cursor moves the other host.
        k.gauges[1]->context().data_index_callback(k.gauges[1], {MarkerEvent{7, SourceRef(1, 7)}});
        QCOMPARE(k.gauges[0]->cursor.back(), (std::pair<std::string, long long>{SourceRef(1, 7).text(), 7}));
        QVERIFY(fixed->menu_rows().isEmpty());
        for (const char* row : {"DELETE", "RAISE", "EDIT"}) fixed->choose_menu_row(QString::fromLatin1(row));
        fixed->touch_down();
        k.clock.advance(1.5);
        QVERIFY(!fixed->panel_visible());
        QVERIFY(fixed->options_visible());
        QCOMPARE(removes.count(), 0);
        QCOMPARE(restacks.count(), 0);
        QCOMPARE(fixed->options_bar_height(), 30.0);
    }

    // The playback state reaches every video gauge of a page, and through the collection the
    // visible pages only.
    void gauge_state_reaches_the_video_gauges() {
        HostPageKit k;
        BaseConfigurableAnalysisPage shown(k.context()), hidden(k.context());
        AnalysisPageCollection pages;
        pages.add_screen(&shown);
        pages.add_screen(&hidden);
        const Json video = {{"Gauge Type", {{"gauge", "Video"}}}};
        auto* a = qobject_cast<gauges::VideoGauge*>(shown.add_gauge_from_config(video)->gauge());
        shown.add_gauge_from_config(HostPageKit::digital("Speed"));
        auto* b = qobject_cast<gauges::VideoGauge*>(shown.add_gauge_from_config(video)->gauge());
        auto* c = qobject_cast<gauges::VideoGauge*>(hidden.add_gauge_from_config(video)->gauge());
        QVERIFY(a && b && c);
        shown.on_enter();
        pages.update_gauge_state(QStringLiteral("play"));
        QCOMPARE(a->state(), QString("play"));
        QCOMPARE(b->state(), QString("play"));
        QCOMPARE(c->state(), QString("pause"));
        hidden.update_gauge_state(QStringLiteral("play"));
        QCOMPARE(c->state(), QString("play"));
    }

    void menu_rows_and_lock() {
        HostPageKit k;
        ChannelAnalysisWidget* host = k.add(HostPageKit::digital("Speed"));
        QCOMPARE(host->menu_rows().size(), 2);  // a row-of-cells page has no stacking rows
        QSignalSpy removes(host, &ChannelAnalysisWidget::on_remove);
        host->set_locked(true);
        QVERIFY(host->menu_rows().isEmpty());
        host->choose_menu_row(QStringLiteral("DELETE"));
        QCOMPARE(removes.count(), 0);
        host->touch_down();
        QVERIFY(!host->panel_visible());
        host->set_locked(false);
        host->choose_menu_row(QStringLiteral("DELETE"));
        QCOMPARE(removes.count(), 1);
    }
};

VELMOR_TEST_MAIN(TestGaugeHostPage)
#include "tst_gauge_host_page.moc"
