// The two page layouts with their looks in a window, their cells gauge hosts with real gauges
// fed by a small data store: panels dragged and resized by the mouse and by touch, pushed down
// out of the way, the cog and the option buttons under the drag bar tapped, the phone layout
// below 600 dp, free-form frames dragged onto the snap grid, a new gauge's editor opened on the
// next frame; the plain analog dial seen on both locked pages; screenshots at desktop and phone
// sizes when VELMOR_SHOTS_DIR is set; the share button's camera sliding in and out and the
// page-type chooser (run under xvfb-run with QT_QPA_PLATFORM=xcb to see them drawn).
#include "core/channels.h"
#include "dashboard/data/shown_laps.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/layouts/analysis_view_factory.h"
#include "dashboard/layouts/analysis_view_selection_view.h"
#include "dashboard/layouts/dashboard_page_settings.h"
#include "dashboard/layouts/flow_gauge_view.h"
#include "dashboard/layouts/freeform_view.h"
#include "dashboard/layouts/share_record_button.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/charts/chart_gauge.h"
#include "gauges/framework/dashboard_state.h"

#include "support/animation_driver.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"
#include <memory>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStyleHints>
#include <QPointingDevice>
#include <QSGRendererInterface>
#include <algorithm>
#include <functional>
#include <cmath>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

const char* kLayoutLooksGrid = R"({"dash_type":"flowgauge","locked":false,"gauges":[
  {"grid":{"x":0,"y":0,"w":12,"h":2},"config":{"Gauge Type":{"gauge":"Analog"},"Channel":{"channel":"RPM"}}},
  {"grid":{"x":12,"y":0,"w":12,"h":3},"config":{"Gauge Type":{"gauge":"Digital"},"Channel":{"channel":"EngineTemp"}}},
  {"grid":{"x":0,"y":2,"w":8,"h":2},"config":{"Gauge Type":{"gauge":"Line Chart"}}}]})";

// The grid with a map in the first cell: its options bar (centre, zoom in, zoom out) lies in the
// panel's drag bar.
const char* kLayoutLooksGridMap = R"({"dash_type":"flowgauge","locked":false,"gauges":[
  {"grid":{"x":0,"y":0,"w":12,"h":2},"config":{"Gauge Type":{"gauge":"Map View"}}},
  {"grid":{"x":12,"y":0,"w":12,"h":3},"config":{"Gauge Type":{"gauge":"Digital"},"Channel":{"channel":"EngineTemp"}}}]})";

const char* kLayoutLooksFree = R"({"dash_type":"freeform","locked":false,"snap_grid_percent":10,"gauges":[
  {"center_x":0.25,"center_y":0.7,"size_hint_x":0.3,"size_hint_y":0.4,"config":{"Gauge Type":{"gauge":"Analog"},"Channel":{"channel":"RPM"}}},
  {"center_x":0.6,"center_y":0.35,"size_hint_x":0.25,"size_hint_y":0.3,"config":{"Gauge Type":{"gauge":"Digital"},"Channel":{"channel":"EngineTemp"}}}]})";

// One recorded lap of RPM and EngineTemp, answered at once.
class LayoutLooksStore : public AnalysisDataStore {
public:
    void get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels, ChannelDataCallback cb) override {
        gauges::GaugeResults out;
        for (const std::string& ch : channels) {
            if (ch != "RPM" && ch != "EngineTemp") continue;
            auto d = std::make_shared<ChannelData>();
            d->channel = ch;
            d->source = lap;
            d->min = 0;
            d->max = ch == "RPM" ? 9000 : 150;
            for (int i = 0; i < 200; ++i) d->values.push_back(d->max * (0.5 + 0.4 * std::sin(i / 20.0)));
            out.emplace_back(ch, d);
        }
        cb(out);
    }
    std::vector<ChannelMeta> get_channel_list(const std::string&) override {
        return {ChannelMeta{.name = "RPM"}, ChannelMeta{.name = "EngineTemp"}};
    }
    bool is_open() const override { return true; }
};

// The dashboard's part: the data store and the colours, shared by the pages of a test.
struct LayoutLooksDash {
    LayoutLooksStore store;
    gauges::DashboardColorSequence colors;
    gauges::DashboardState state;
    // The one lap every page shows.
    ShownLaps shown;
    LayoutLooksDash() { shown.add(SourceRef(1, 7), nullptr); }
};

LayoutLooksDash& layoutlooks_dash() {
    static LayoutLooksDash dash;
    return dash;
}

template <typename Page>
Page* layoutlooks_page(LookWindow& w, const QString& type, const char* config) {
    LayoutLooksDash& dash = layoutlooks_dash();
    PageContext context;
    context.gauges.catalogue = SystemChannels::get_instance();
    context.gauges.dashboard_state = &dash.state;
    context.gauges.color_sequence = &dash.colors;
    context.datastore = &dash.store;
    context.gauges.cursors = &dash.shown;
    context.preset_config = parse_json(config);
    auto* page = make_with_context<Page>(&w.engine, type, std::move(context), w.content());
    if (!page) return nullptr;
    page->add_lap(SourceRef(1, 7));
    page->setSize(w.content()->size());
    QObject::connect(w.content(), &QQuickItem::widthChanged, page, [page, &w] { page->setSize(w.content()->size()); });
    QObject::connect(w.content(), &QQuickItem::heightChanged, page, [page, &w] { page->setSize(w.content()->size()); });
    page->init_view();
    return page;
}

// The hosts' data arrives (0.5 s after the lap) and the cursor stands at a sample.
void layoutlooks_feed(FakeClock& clock, BaseConfigurableAnalysisPage* page) {
    clock.advance(0.6);
    clock.advance(1.0);
    page->update_index_mark(SourceRef(1, 7), 40);
    clock.advance_frame();
}

QPoint layoutlooks_scene(QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); }

void layoutlooks_shot(LookWindow& w, const QString& name) {
    const QString dir = velmor::testing::shots_dir();
    if (!dir.isEmpty()) QVERIFY(velmor::testing::save_shot(w.get(), dir, name));
}

const char* kLayoutLooksGridDial = R"({"dash_type":"flowgauge","locked":true,"gauges":[
  {"grid":{"x":0,"y":0,"w":12,"h":3},"config":{"Gauge Type":{"gauge":"Analog"},"Channel":{"channel":"RPM"}}}]})";

const char* kLayoutLooksFreeDial = R"({"dash_type":"freeform","locked":true,"gauges":[
  {"center_x":0.3,"center_y":0.5,"size_hint_x":0.5,"size_hint_y":0.6,"config":{"Gauge Type":{"gauge":"Analog"},"Channel":{"channel":"RPM"}}}]})";

// One line chart on each layout, unlocked, for the road both kinds of cell share.
const char* kLayoutLooksGridChart = R"({"dash_type":"flowgauge","locked":false,"gauges":[
  {"grid":{"x":0,"y":0,"w":12,"h":4},"config":{"Gauge Type":{"gauge":"Line Chart"},"Channel":{"channel":["RPM"]}}}]})";

const char* kLayoutLooksFreeChart = R"({"dash_type":"freeform","locked":false,"gauges":[
  {"center_x":0.35,"center_y":0.5,"size_hint_x":0.5,"size_hint_y":0.6,"config":{"Gauge Type":{"gauge":"Line Chart"},"Channel":{"channel":["RPM"]}}}]})";

// Counts the events of the given types an item is handed.
class LayoutLooksEventCount : public QObject {
public:
    LayoutLooksEventCount(QObject* target, QList<QEvent::Type> types) : types_(std::move(types)) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (types_.contains(event->type())) ++count;
        return false;
    }

private:
    QList<QEvent::Type> types_;
};

gauges::AnalogGauge* layoutlooks_find_dial(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (auto* dial = qobject_cast<gauges::AnalogGauge*>(child)) return dial;
        if (auto* dial = layoutlooks_find_dial(child)) return dial;
    }
    return nullptr;
}

// The item under root of that name, through the item tree (a list's rows are no QObject
// children of the list).
QQuickItem* layoutlooks_item_named(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = layoutlooks_item_named(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

class TestLayoutLooks : public QObject {
    Q_OBJECT
private slots:
    void grid_drag_by_mouse_pushes_down() {
        FakeClock clock;
        LookWindow w({1200, 700});
        auto* page = layoutlooks_page<FlowGaugeView>(w, "FlowGaugeView", kLayoutLooksGrid);
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance_frame();
        layoutlooks_feed(clock, page);
        const auto panels = page->grid()->panels();
        QCOMPARE(panels.size(), size_t(3));
        FlowGaugeGridPanel* first = panels[0];
        QCOMPARE(first->drag_handle_alpha(), 0.35);
        QVERIFY(first->get_gauge_widget()->has_current_gauge());
        QVERIFY(!first->get_gauge_widget()->channel_data().empty());  // the analog gauge got its lap
        layoutlooks_shot(w, "layout_grid_desktop");

        const double step = page->grid()->metrics().column_step();
        const QPoint start = layoutlooks_scene(first, {100, 10});
        QTest::mousePress(w.get(), Qt::LeftButton, {}, start);
        QVERIFY(first->editing());
        QCOMPARE(first->ghost_alpha(), 1.0);
        QTest::mouseMove(w.get(), start + QPoint(int(step * 0.6), 0));
        QCOMPARE(first->placement().x, 0);  // not yet past the hysteresis
        QTest::mouseMove(w.get(), start + QPoint(int(step * 3.7), 0));
        QCOMPARE(first->placement().x, 4);
        // The panel at column 12 is in the way and goes down below the dragged one.
        QCOMPARE(panels[1]->placement(), (GridPlacement{12, 2, 12, 3}));
        clock.advance_frame();
        layoutlooks_shot(w, "layout_grid_dragging");
        QTest::mouseMove(w.get(), start + QPoint(int(step * 0.3), 0));
        QCOMPARE(first->placement().x, 0);
        QCOMPARE(panels[1]->placement(), (GridPlacement{12, 0, 12, 3}));  // back at its place
        QTest::mouseMove(w.get(), start + QPoint(int(step * 12.3), 0));
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, start + QPoint(int(step * 12.3), 0));
        QVERIFY(!first->editing());
        QCOMPARE(first->ghost_alpha(), 0.0);
        clock.advance_frame();
        QCOMPARE(first->placement(), (GridPlacement{12, 0, 12, 2}));
        QCOMPARE(panels[1]->placement(), (GridPlacement{12, 2, 12, 3}));
        QCOMPARE(first->x(), 12 * step);
        const Json config = page->get_page_config();
        QCOMPARE(config["gauges"][0]["grid"].dump(), first->placement().to_json().dump());  // y, then x
    }

    void grid_cog_under_drag_bar_data() {
        QTest::addColumn<bool>("option_button");  // the map's zoom-in button, else the cog
        QTest::addColumn<bool>("touch");
        QTest::addColumn<int>("jitter");  // a tap's move on the way, in tenths of the drag threshold
        QTest::addColumn<bool>("tap");
        for (const bool option_button : {false, true}) {
            const char* on = option_button ? "option button: " : "";
            QTest::addRow("%smouse tap", on) << option_button << false << 0 << true;
            QTest::addRow("%smouse tap with a jitter inside the threshold", on) << option_button << false << 8 << true;
            QTest::addRow("%smouse press moved past the threshold drags", on) << option_button << false << 0 << false;
            QTest::addRow("%stouch tap", on) << option_button << true << 0 << true;
            QTest::addRow("%stouch tap with a jitter inside the threshold", on) << option_button << true << 8 << true;
            QTest::addRow("%stouch moved past the threshold drags", on) << option_button << true << 0 << false;
        }
    }

    // The cog and the gauge's option buttons sit in the drag bar of an unlocked panel: a touch
    // there that stays within the drag threshold opens the cog's menu or presses the button and
    // leaves the layout unsaved; one that moves on drags.
    void grid_cog_under_drag_bar() {
        QFETCH(bool, option_button);
        QFETCH(bool, touch);
        QFETCH(int, jitter);
        QFETCH(bool, tap);
        FakeClock clock;
        LookWindow w({1200, 700});
        auto* page = layoutlooks_page<FlowGaugeView>(w, "FlowGaugeView", option_button ? kLayoutLooksGridMap : kLayoutLooksGrid);
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance_frame();
        layoutlooks_feed(clock, page);
        FlowGaugeGridPanel* first = page->grid()->panels()[0];
        ChannelAnalysisWidget* host = first->get_gauge_widget();
        auto* cog = host->findChild<QQuickItem*>("cog_panel");
        auto* menu = host->findChild<QObject*>("cog_menu");
        QVERIFY(cog && menu);
        QQuickItem* target = cog;
        double zoom = 0;
        if (option_button) {
            auto* bar = host->findChild<QQuickItem*>("options_bar");
            QVERIFY(bar && host->gauge());
            // The buttons: centre, zoom in, zoom out (beside them, the repeater that made them).
            const auto buttons = [bar] {
                QList<QQuickItem*> out;
                for (QQuickItem* item : bar->childItems())
                    if (!item->inherits("QQuickRepeater")) out << item;
                return out;
            };
            QTRY_VERIFY(buttons().size() >= 3 && buttons()[1]->x() > 0);  // built and laid out in their row
            target = buttons()[1];
            zoom = host->gauge()->property("zoom_scale").toDouble();
            QVERIFY(zoom > 0);
        }
        const QPointF centre = target->mapToItem(first, QPointF(target->width() / 2, target->height() / 2));
        QCOMPARE(first->mode_at(centre), FlowEditMode::Drag);  // the target's centre is in the bar
        QSignalSpy saved(first, &FlowGaugeGridPanel::on_grid_updated);

        const QPoint start = first->mapToScene(centre).toPoint();
        const int threshold = QGuiApplication::styleHints()->startDragDistance();
        const double step = page->grid()->metrics().column_step();
        const QPoint wobble(jitter * threshold / 10, -jitter * threshold / 10);
        const QPoint end = tap ? start + wobble : start + QPoint(int(step * 3.7), 0);
        // QtTest hands the device over: it goes with the case, not at exit.
        const std::unique_ptr<QPointingDevice> device(touch ? QTest::createTouchDevice() : nullptr);
        if (touch) {
            QTest::touchEvent(w.get(), device.get()).press(0, start);
            if (end != start) QTest::touchEvent(w.get(), device.get()).move(0, end);
            QTest::touchEvent(w.get(), device.get()).release(0, end);
        } else {
            QTest::mousePress(w.get(), Qt::LeftButton, {}, start);
            if (end != start) QTest::mouseMove(w.get(), end);
            QTest::mouseRelease(w.get(), Qt::LeftButton, {}, end);
        }
        clock.advance_frame();
        QVERIFY(!first->editing());
        QCOMPARE(first->ghost_alpha(), 0.0);
        QCOMPARE(menu->property("visible").toBool(), tap && !option_button);
        if (option_button) QCOMPARE(host->gauge()->property("zoom_scale").toDouble() > zoom, tap);
        QCOMPARE(first->placement(), tap ? (GridPlacement{0, 0, 12, 2}) : (GridPlacement{4, 0, 12, 2}));
        QCOMPARE(saved.count(), tap ? 0 : 1);
        if (tap && !option_button) layoutlooks_shot(w, touch ? "layout_grid_cog_menu_touch" : "layout_grid_cog_menu");
    }

    // Panels that reach below the window: a scroll bar 15 wide on the left; on the locked page
    // dragging it scrolls to the lowest panel (unlocked, the corner handles under it keep their
    // touches); a page that fits shows none.
    void grid_scroll_bar_reaches_the_bottom() {
        FakeClock clock;
        LookWindow w({1200, 300});
        auto* page = layoutlooks_page<FlowGaugeView>(w, "FlowGaugeView", kLayoutLooksGrid);
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance_frame();
        auto* bar = page->findChild<QQuickItem*>("flow_scroll_bar");
        auto* flick = page->findChild<QQuickItem*>("zoom_flickable");
        QVERIFY(bar && flick);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->x(), 0.0);
        QCOMPARE(bar->width(), 15.0);
        QVERIFY(!bar->property("interactive").toBool());
        page->set_locked(true);
        QVERIFY(bar->property("interactive").toBool());
        QCOMPARE(flick->property("contentY").toDouble(), 0.0);
        const QPoint top = layoutlooks_scene(bar, {7, 10});
        QTest::mousePress(w.get(), Qt::LeftButton, {}, top);
        for (int y = 20; y <= 290; y += 30) QTest::mouseMove(w.get(), layoutlooks_scene(bar, {7.0, double(y)}));
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, layoutlooks_scene(bar, {7, 290}));
        // The lowest panel's bottom is in view.
        double bottom = 0;
        for (const FlowGaugeGridPanel* panel : page->grid()->panels()) bottom = std::max(bottom, panel->y() + panel->height());
        QVERIFY(bottom > 300);
        QTRY_VERIFY(flick->property("contentY").toDouble() + flick->height() >= bottom - 1);

        w.get()->resize(1200, 700);
        QTRY_VERIFY(!bar->isVisible());
    }

    void grid_resize_by_touch_and_phone_mode() {
        FakeClock clock;
        LookWindow w({1200, 700});
        auto* page = layoutlooks_page<FlowGaugeView>(w, "FlowGaugeView", kLayoutLooksGrid);
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance_frame();
        layoutlooks_feed(clock, page);
        FlowGaugeGridPanel* third = page->grid()->panels()[2];
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        const double row = page->grid()->metrics().row_step();
        const double col = page->grid()->metrics().column_step();
        // The bottom right corner: two columns wider and one row higher.
        const QPoint corner = layoutlooks_scene(third, {third->width() - 8, third->height() - 8});
        QTest::touchEvent(w.get(), touch.get()).press(0, corner);
        QVERIFY(third->editing());
        QCOMPARE(third->edit_mode(), FlowEditMode::ResizeRight);
        QTest::touchEvent(w.get(), touch.get()).move(0, corner + QPoint(int(col * 2.2), int(row * 1.3)));
        QTest::touchEvent(w.get(), touch.get()).release(0, corner + QPoint(int(col * 2.2), int(row * 1.3)));
        clock.advance_frame();
        QVERIFY(!third->editing());
        QCOMPARE(third->placement(), (GridPlacement{0, 2, 10, 3}));
        // A touch on the gauge itself, away from the handles, does not start an edit.
        QTest::touchEvent(w.get(), touch.get()).press(1, layoutlooks_scene(third, {third->width() / 2, third->height() / 2}));
        QVERIFY(!third->editing());
        QTest::touchEvent(w.get(), touch.get()).release(1, layoutlooks_scene(third, {third->width() / 2, third->height() / 2}));

        // Phone mode: one column at full width in y, x order, no drag bar, corners resize the height.
        w.get()->resize(420, 800);
        QTRY_COMPARE(int(w.content()->width()), 420);
        clock.advance_frame();
        QVERIFY(page->grid()->is_narrow_screen());
        FlowGaugeGridPanel* first = page->grid()->panels()[0];
        QCOMPARE(first->width(), 420.0);
        QCOMPARE(first->drag_handle_alpha(), 0.0);
        QVERIFY(first->phone_layout());
        QCOMPARE(first->mode_at({100, 10}), FlowEditMode::None);
        layoutlooks_shot(w, "layout_grid_phone");
        const QPoint left_corner = layoutlooks_scene(first, {8, first->height() - 8});
        QTest::touchEvent(w.get(), touch.get()).press(2, left_corner);
        QCOMPARE(first->edit_mode(), FlowEditMode::PhoneResize);
        QTest::touchEvent(w.get(), touch.get()).move(2, left_corner + QPoint(200, int(row * 1.8)));
        QTest::touchEvent(w.get(), touch.get()).release(2, left_corner + QPoint(200, int(row * 1.8)));
        clock.advance_frame();
        QCOMPARE(first->placement(), (GridPlacement{0, 0, 12, 4}));
    }

    void locked_grid_gives_touches_to_gauges() {
        FakeClock clock;
        LookWindow w({1200, 700});
        auto* page = layoutlooks_page<FlowGaugeView>(w, "FlowGaugeView", kLayoutLooksGrid);
        QVERIFY(page);
        page->set_locked(true);
        QVERIFY(w.exposed());
        clock.advance_frame();
        FlowGaugeGridPanel* first = page->grid()->panels()[0];
        QCOMPARE(first->drag_handle_alpha(), 0.0);
        QCOMPARE(first->resize_handle_alpha(), 0.0);
        QTest::mousePress(w.get(), Qt::LeftButton, {}, layoutlooks_scene(first, {100, 10}));
        QVERIFY(!first->editing());
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, layoutlooks_scene(first, {100, 10}));
        layoutlooks_feed(clock, page);
        layoutlooks_shot(w, "layout_grid_locked");
        // A gauge added on the unlocked page opens its editor on the next frame, its panel
        // (below all others) scrolled into view, also where it lies below the visible page.
        page->set_locked(false);
        for (int i = 0; i < 4; ++i) {
            page->add_new_gauge();
            FlowGaugeGridPanel* panel = page->grid()->panels().back();
            ChannelAnalysisWidget* added = panel->get_gauge_widget();
            QVERIFY(!added->customize_dialog());
            clock.advance_frame();
            QVERIFY(added->customize_dialog());
            auto* scroll = page->findChild<QQuickItem*>("flow_scroll");
            const QRectF in_view = panel->mapRectToItem(scroll, QRectF(0, 0, panel->width(), panel->height()));
            QVERIFY2(in_view.top() >= -0.5 && in_view.bottom() <= scroll->height() + 0.5,
                     qPrintable(QString("%1..%2 in a view %3 high").arg(in_view.top()).arg(in_view.bottom()).arg(scroll->height())));
            added->customize_dialog()->dismiss();
            clock.advance(0.5);
        }
    }

    void freeform_drag_onto_snap_grid() {
        FakeClock clock;
        LookWindow w({1000, 500});
        auto* page = layoutlooks_page<FreeformView>(w, "FreeformView", kLayoutLooksFree);
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance(0.1);
        layoutlooks_feed(clock, page);
        FreeScatter* second = page->frames()[1];
        QCOMPARE(second->width(), 250.0);
        layoutlooks_shot(w, "layout_free_desktop");
        // Left edge from 475 to 730: flush at 750, nearer than the line at 700.
        const QPoint start = layoutlooks_scene(second, {125, 75});
        QTest::mousePress(w.get(), Qt::LeftButton, {}, start);
        QVERIFY(page->gauge_editing());
        QTest::mouseMove(w.get(), start + QPoint(255, 0));
        QCOMPARE(second->x(), 750.0);
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, start + QPoint(255, 0));
        QVERIFY(!page->gauge_editing());
        QCOMPARE(second->placement().center_x, 0.875);
        // Touch on the top left corner: wider to the left, the right edge kept.
        FreeScatter* first = page->frames()[0];
        const double right = first->x() + first->width();
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        const QPoint corner = layoutlooks_scene(first, {4, 4});
        QTest::touchEvent(w.get(), touch.get()).press(0, corner);
        QVERIFY(first->editing());
        QTest::touchEvent(w.get(), touch.get()).move(0, corner + QPoint(-80, 0));
        QTest::touchEvent(w.get(), touch.get()).release(0, corner + QPoint(-80, 0));
        QVERIFY(!first->editing());
        QCOMPARE(first->x() + first->width(), right);
        QCOMPARE(first->x(), 0.0);  // snapped onto the line at 0
        clock.advance(2.5);
        layoutlooks_shot(w, "layout_free_after_edits");
        page->set_locked(true);
        clock.advance(2.5);
        layoutlooks_shot(w, "layout_free_locked");
        QTest::mousePress(w.get(), Qt::LeftButton, {}, layoutlooks_scene(first, {50, 50}));
        QVERIFY(!first->editing());
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, layoutlooks_scene(first, {50, 50}));
    }

    void freeform_phone_size_and_empty_note() {
        FakeClock clock;
        LookWindow w({400, 720});
        auto* page = layoutlooks_page<FreeformView>(w, "FreeformView", kLayoutLooksFree);
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance(0.1);
        layoutlooks_feed(clock, page);
        QCOMPARE(page->frames()[0]->width(), 0.3 * 400);
        layoutlooks_shot(w, "layout_free_phone");
        auto* empty = layoutlooks_page<FreeformView>(w, "FreeformView", R"({"dash_type":"freeform"})");
        QVERIFY(empty);
        clock.advance(0.1);
        QVERIFY(empty->empty_gauges());
        w.get()->resize(1000, 500);
        QTRY_COMPARE(int(w.content()->width()), 1000);
        page->setVisible(false);
        layoutlooks_shot(w, "layout_free_empty");
    }

    // The road both kinds of cell share, through the window, with the mouse and by touch: a tap
    // on the cog opens its menu and leaves the cell where it is; a press moved past the drag
    // threshold where the cell edits moves the cell and not the chart under it; where it does not
    // (anywhere on a locked cell, on the chart of an unlocked grid panel) the chart follows the
    // pointer (pans under the mouse, moves its cursor under a finger) and the cell stays; a press
    // the page loses on the way (a page flip hides it) leaves the cell holding nothing, and the
    // next drag moves it as a first one does.
    void cell_pointer_road_data() {
        QTest::addColumn<bool>("free");  // the free-form frame, else the grid's panel
        QTest::addColumn<bool>("touch");
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("saves");  // the cell's on_grid_updated / on_position_updated
        QTest::addColumn<bool>("chart");  // the chart took the moves
        QTest::addColumn<bool>("menu");   // the cog's menu is open
        for (const bool touch : {false, true}) {
            const auto row = [&](bool free, const char* name) -> QTestData& {
                const QString at = QString(free ? "frame, " : "panel, ") + (touch ? "touch: " : "mouse: ");
                return QTest::newRow(qPrintable(at + name)) << free << touch << QString(name);
            };
            // The panel's bar lets a press go on to the cog until it moves past the threshold.
            row(false, "cog tap") << false << false << 0 << false << true;
            row(false, "drag") << false << true << 1 << false << false;
            row(false, "locked chart") << true << false << 0 << true << false;
            row(false, "chart") << false << false << 0 << true << false;
            row(false, "hidden mid-drag") << false << true << 1 << false << false;
            row(false, "hidden mid-tap") << false << false << 0 << false << false;
            // Pressed on the bar over the chart, which holds the press until it moves.
            row(false, "hidden mid-press") << false << false << 0 << false << false;
            // The unlocked frame watches every press inside it (a tap reaches the cog) and takes
            // it once it moves; every release is an edit.
            row(true, "cog tap") << false << false << 1 << false << true;
            row(true, "drag") << false << true << 1 << false << false;
            row(true, "locked chart") << true << false << 0 << true << false;
            row(true, "chart") << false << true << 1 << false << false;
            row(true, "hidden mid-drag") << false << true << 1 << false << false;
            row(true, "hidden mid-tap") << false << false << 1 << false << false;
            row(true, "hidden mid-press") << false << false << 1 << false << false;
        }
    }

    void cell_pointer_road() {
        QFETCH(bool, free);
        QFETCH(bool, touch);
        QFETCH(QString, road);
        QFETCH(bool, locked);
        QFETCH(bool, moved);
        QFETCH(int, saves);
        QFETCH(bool, chart);
        QFETCH(bool, menu);
        FakeClock clock;
        LookWindow w({1200, 700});
        BaseConfigurableAnalysisPage* page = nullptr;
        QQuickItem* cell = nullptr;
        std::unique_ptr<QSignalSpy> saved;
        // What the cell may hold of a press: an edit under way, its outline, the grab it keeps.
        std::function<bool()> holding;
        if (free) {
            auto* p = layoutlooks_page<FreeformView>(w, "FreeformView", kLayoutLooksFreeChart);
            QVERIFY(p);
            p->on_enter();  // entered as the carousel enters it: built once, not again when shown
            FreeScatter* frame = p->frames()[0];
            saved = std::make_unique<QSignalSpy>(frame, &FreeScatter::on_position_updated);
            holding = [p, frame] {
                return frame->press_held() || frame->editing() || p->gauge_editing() || frame->keepMouseGrab() ||
                       frame->keepTouchGrab();
            };
            page = p;
            cell = frame;
        } else {
            auto* p = layoutlooks_page<FlowGaugeView>(w, "FlowGaugeView", kLayoutLooksGridChart);
            QVERIFY(p);
            p->on_enter();
            FlowGaugeGridPanel* panel = p->grid()->panels()[0];
            saved = std::make_unique<QSignalSpy>(panel, &FlowGaugeGridPanel::on_grid_updated);
            holding = [panel] {
                return panel->press_held() || panel->editing() || panel->ghost_alpha() > 0 || panel->keepMouseGrab() ||
                       panel->keepTouchGrab();
            };
            page = p;
            cell = panel;
        }
        page->set_locked(locked);
        QVERIFY(w.exposed());
        clock.advance(0.1);
        layoutlooks_feed(clock, page);
        clock.advance(1.5);
        auto* host = cell->findChild<ChannelAnalysisWidget*>();
        QVERIFY(host);
        auto* gauge = qobject_cast<gauges::ChartGauge*>(host->gauge());
        QVERIFY(gauge);
        // Zoomed in, so that a drag has room to pan.
        for (int i = 0; i < 40; ++i) gauge->wheel_notch(gauge->width() / 2, true);
        auto* cog = host->findChild<QQuickItem*>("cog_panel");
        auto* cog_menu = host->findChild<QObject*>("cog_menu");
        QVERIFY(cog && cog_menu);
        const QPointF start_pos = cell->position();

        const bool on_cog = road == "cog tap" || road == "hidden mid-tap";
        const bool still = on_cog || road == "hidden mid-press";
        const bool on_chart = road.contains("chart");
        const bool hide = road.startsWith("hidden");
        // Where a drag takes the cell: the panel's bar right of the cog, the frame's middle.
        const auto grip = [&] {
            return layoutlooks_scene(cell, free ? QPointF(cell->width() * 0.7, cell->height() * 0.6) : QPointF(cell->width() * 0.8, 10));
        };
        const QPoint start = on_cog ? layoutlooks_scene(cog, {cog->width() / 2, cog->height() / 2})
                             : on_chart ? layoutlooks_scene(cell, {cell->width() * 0.4, cell->height() * 0.6})
                                        : grip();
        const QPoint end = still ? start : start + QPoint(150, 0);

        const std::unique_ptr<QPointingDevice> device(touch ? QTest::createTouchDevice() : nullptr);
        // A press, moves in steps to to, the page flipped away before the release when asked (and
        // back after it), and the release; whether the chart took the moves (its window or cursor changed).
        // The moves the chart was handed.
        LayoutLooksEventCount chart_moves(gauge, {QEvent::MouseMove, QEvent::TouchUpdate});
        const auto press_road = [&](QPoint from, QPoint to, bool hide_on_the_way) {
            if (touch) QTest::touchEvent(w.get(), device.get()).press(0, from);
            else QTest::mousePress(w.get(), Qt::LeftButton, {}, from);
            chart_moves.count = 0;
            for (int i = 1; i <= 5 && to != from; ++i) {
                const QPoint at = from + (to - from) * i / 5;
                if (touch) QTest::touchEvent(w.get(), device.get()).move(0, at);
                else QTest::mouseMove(w.get(), at);
            }
            if (hide_on_the_way) {
                // Qt Quick holds touch moves back until the next frame and hands them over with it
                // (a loaded machine may not have drawn one yet): one frame passes, as it would
                // under a user's finger, before the page goes.
                if (touch && to != from) {
                    QSignalSpy drawn(w.get(), &QQuickWindow::frameSwapped);
                    w.get()->update();
                    if (!drawn.wait(10000)) qWarning("no frame drawn after the moves");
                }
                page->setVisible(false);
            }
            if (touch) QTest::touchEvent(w.get(), device.get()).release(0, to);
            else QTest::mouseRelease(w.get(), Qt::LeftButton, {}, to);
            page->setVisible(true);
            clock.advance_frame();
            return chart_moves.count > 0;
        };
        QCOMPARE(press_road(start, end, hide), chart);
        QVERIFY2(!holding(), "the cell still holds the press");
        QCOMPARE(cell->position() != start_pos, moved);
        QCOMPARE(saved->count(), saves);
        if (!hide) QCOMPARE(cog_menu->property("visible").toBool(), menu);
        if (!hide) return;
        const QPointF before = cell->position();
        const QPoint again = grip();
        QVERIFY(!press_road(again, again + QPoint(150, 0), false));
        QVERIFY(!holding());
        QVERIFY(cell->position() != before);
        QCOMPARE(saved->count(), saves + 1);
    }

    void legacy_dial_shows_on_page_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("grouped grid") << "FlowGaugeView" << QByteArray(kLayoutLooksGridDial);
        QTest::newRow("free form") << "FreeformView" << QByteArray(kLayoutLooksFreeDial);
    }

    // A gauge without a style draws its dial only as a half-transparent black track (and the
    // sweep over it): the track must stand out darker from what the locked page shows around it.
    void legacy_dial_shows_on_page() {
        QFETCH(QString, type);
        QFETCH(QByteArray, config);
        FakeClock clock;
        LookWindow w({800, 500});
        BaseConfigurableAnalysisPage* page =
            type == "FreeformView" ? static_cast<BaseConfigurableAnalysisPage*>(layoutlooks_page<FreeformView>(w, type, config.constData()))
                                   : layoutlooks_page<FlowGaugeView>(w, type, config.constData());
        QVERIFY(page);
        QVERIFY(w.exposed());
        clock.advance(0.1);
        layoutlooks_feed(clock, page);
        gauges::AnalogGauge* dial = layoutlooks_find_dial(page);
        QVERIFY(dial);
        QVERIFY(dial->legacy_mode());
        QVERIFY(dial->width() > 100 && dial->height() > 100);
        const QImage shot = w.get()->grabWindow();
        if (w.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        // The dial's bottom left corner lies outside its round face: the page's own colour.
        const qreal ratio = shot.devicePixelRatio();
        const QPointF corner = dial->mapToScene(QPointF(3, dial->height() - 3)) * ratio;
        const QColor around = shot.pixelColor(corner.toPoint());
        const QRectF box = dial->mapRectToScene(QRectF(0, 0, dial->width(), dial->height()));
        int darker = 0;
        for (int y = int(box.top() * ratio); y < int(box.bottom() * ratio); y += 2)
            for (int x = int(box.left() * ratio); x < int(box.right() * ratio); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (std::max({c.red(), c.green(), c.blue()}) + 6 <= std::min({around.red(), around.green(), around.blue()}))
                    ++darker;
            }
        QVERIFY2(darker > 500, qPrintable(QStringLiteral("%1 darker samples than %2").arg(darker).arg(around.name())));
    }

    // Every look of the layouts builds without a QML warning; the page settings and the
    // corner buttons as the dashboard shows them.
    void looks_build_cleanly() {
        FakeClock clock;
        velmor::testing::LogCapture log;
        auto w = LookWindow::material({520, 300});
        QVERIFY(w->get());
        for (const char* type : {"FlowGaugeView", "FreeformView", "FlowGaugeGridPanel", "FreeScatter", "FlowGaugeScrollView",
                                 "FlowGaugeResizeCorner", "DragCorner", "AddGaugeUserNote", "FreeformSnapGrid",
                                 "DashboardIconButton", "DashboardLockButton",
                                 "PreferencesLockComboButton"}) {
            QQuickItem* item = w->add(QStringLiteral("Velmor.Dashboard"), QString::fromLatin1(type));
            QVERIFY2(item, type);
            item->setVisible(false);
        }
        auto* settings = w->add<DashboardPageSettings>(QStringLiteral("Velmor.Dashboard"), QStringLiteral("DashboardPageSettings"));
        QVERIFY(settings);
        settings->setSize({400, 200});
        settings->set_dashboard_page_name("Practice, Saturday");
        settings->set_dashboard_aspect_ratio("9:16");
        QQuickItem* combo = w->add(QStringLiteral("Velmor.Dashboard"), QStringLiteral("PreferencesLockComboButton"));
        combo->setPosition({450, 20});
        combo->setProperty("locked", true);
        QVERIFY(w->exposed());
        QMetaObject::invokeMethod(combo, "brighten");
        clock.advance(1.1);
        QCOMPARE(combo->findChild<QQuickItem*>("preferences_lock")->property("current_alpha").toDouble(), 1.0);
        auto* text = settings->findChild<QQuickItem*>("aspect_ratio_text");
        QCOMPARE(text->property("text").toString(), QString("9:16 (vertical)"));
        layoutlooks_shot(*w, "layout_page_settings");
        QVERIFY2(velmor::testing::LogCapture::warnings().isEmpty(), qPrintable(velmor::testing::LogCapture::warnings().join('\n')));
    }
    // The rename panel's field, typed into through the window, keeps 25 characters and hands
    // them to the panel's name; a name set on the panel shows in the field.
    void rename_panel_cuts_the_name_at_25_characters() {
        auto w = LookWindow::material({320, 100});
        QQuickItem* panel = w->add(QStringLiteral("Velmor.Dashboard"), QStringLiteral("DashboardRenamePanel"));
        QVERIFY(panel);
        auto* field = layoutlooks_item_named(panel, "rename_field");
        QVERIFY(field);
        QVERIFY(w->exposed());
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, field->mapToScene({field->width() / 2, field->height() / 2}).toPoint());
        QTRY_VERIFY(field->hasActiveFocus());
        const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
        for (const QChar c : typed) QTest::keyClick(w->get(), char(c.toLatin1()));
        QCOMPARE(field->property("text").toString(), typed.left(25));
        QCOMPARE(panel->property("name").toString(), typed.left(25));
        panel->setProperty("name", QStringLiteral("Sector times"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Sector times"));
    }

    // The share button's camera: brighten() runs it in over 0.3 s, fade() out over 0.1 s, and a
    // call while either runs changes nothing; the picture moves 10 dp right and 18 dp down and
    // shows as it comes. The page-type chooser has one row per type, and a click on a row makes
    // its title current and reports its type.
    void share_button_and_view_selection() {
        velmor::testing::ManualAnimationDriver driver;
        velmor::testing::LogCapture log;
        auto w = LookWindow::material({400, 300});
        auto* share = w->add<ShareRecordButton>(QStringLiteral("Velmor.Dashboard"), QStringLiteral("ShareRecordButton"));
        QVERIFY(share);
        share->setPosition({20, 20});
        auto* camera = share->findChild<QQuickItem*>("camera_image");
        QVERIFY(camera);
        const QPointF rest = camera->position();
        QCOMPARE(share->progress(), 0.0);
        QCOMPARE(camera->opacity(), 0.0);

        share->brighten();
        driver.step(150);
        QVERIFY(share->animating());
        QVERIFY2(share->progress() > 0.3 && share->progress() < 0.7, qPrintable(QString::number(share->progress())));
        share->fade();  // ignored: the brightening goes on to the end
        share->brighten();
        driver.step(200);
        QVERIFY(!share->animating());
        QCOMPARE(share->progress(), 1.0);
        QCOMPARE(camera->opacity(), 1.0);
        QCOMPARE(camera->position() - rest, QPointF(10, 18));

        share->fade();
        driver.step(50);
        QVERIFY(share->animating());
        share->brighten();  // ignored: the fade goes on to the end
        driver.step(100);
        QVERIFY(!share->animating());
        QCOMPARE(share->progress(), 0.0);
        QCOMPARE(camera->position(), rest);
        // Once the fade has ended a new brightening runs.
        share->brighten();
        driver.step(350);
        QCOMPARE(share->progress(), 1.0);

        auto* chooser = w->add<AnalysisViewSelectionView>(QStringLiteral("Velmor.Dashboard"), QStringLiteral("AnalysisViewSelectionView"));
        QVERIFY(chooser);
        chooser->setPosition({80, 20});
        chooser->setSize({300, 200});
        QStringList reported;
        chooser->on_view_selected = [&](const QString& type) { reported << type; };
        QVERIFY(w->exposed());
        QStringList titles;
        for (const auto& [type, title] : AnalysisViewFactory::get_types_titles()) {
            auto* row = layoutlooks_item_named(chooser, "view_type_" + type);
            QVERIFY2(row, qPrintable(type));
            QCOMPARE(row->height(), 40.0);
            QCOMPARE(row->property("text").toString(), title);
            titles << title;
        }
        QCOMPARE(titles, (QStringList{"Grouped Layout", "Freeform Layout"}));
        QQuickItem* free_row = layoutlooks_item_named(chooser, "view_type_freeform");
        QQuickItem* grid_row = layoutlooks_item_named(chooser, "view_type_flowgauge");
        QCOMPARE(free_row->y() - grid_row->y(), 50.0);  // 40 dp rows, 10 apart
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, free_row->mapToScene({150, 20}).toPoint());
        QCOMPARE(chooser->current_view(), QString("Freeform Layout"));
        QCOMPARE(reported, QStringList{"freeform"});
        chooser->select_view("no such layout");
        QCOMPARE(chooser->current_view(), QString("Freeform Layout"));
        QCOMPARE(reported, QStringList{"freeform"});
        driver.step(300);
        layoutlooks_shot(*w, "layout_share_and_selection");
        // Qt's own notes on the hand-driven animation time (the window's render loop finds it
        // installed; it ends an animation) are no fault of the looks.
        QStringList warnings = velmor::testing::LogCapture::warnings();
        warnings.removeIf([](const QString& w) { return w.startsWith(QStringLiteral("QUnifiedTimer")); });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

VELMOR_TEST_MAIN(TestLayoutLooks)
#include "tst_layout_looks.moc"
