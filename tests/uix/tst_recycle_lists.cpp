// The recycling lists: the pull-to-reload rule as a table, and the lists themselves in a window
// (rows made only for what is on screen and reused while scrolling, a real pull that reloads
// once on the next frame, the paged list's load-more check on the fake clock, a page appended
// under the user's eyes, the emptied list back at its top).
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_window.h"

#include "core/clock.h"
#include "uix/behaviors/hover_behavior.h"
#include "uix/list/dynamic_reload_recycle_view.h"
#include "uix/list/zoom_scroll_view.h"
#include "uix/list/recycle_row.h"
#include "uix/list/refresh_damped_scroll_effect.h"
#include "uix/list/view_class_registry.h"

#include <QPointingDevice>
#include <QQmlComponent>
#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

#include "uix/uix_plugins.h"

using velmor::testing::FakeClock;
using velmor::testing::LogCapture;
using velmor::testing::LookWindow;
using velmor::uix::DynamicReloadRecycleView;
using velmor::uix::RecycleRow;
using velmor::uix::RefreshDampedScrollEffect;
using velmor::uix::ReloadRecycleView;

namespace {

// A row class of the test: 50 high, showing its title; it logs once when it is made.
// A row that takes sideways drags (a swipe to reveal actions).
const char* kListSwipeRow = R"QML(
import QtQuick
Rectangle {
    property string title
    property alias swipe: swipe
    height: 50
    color: "#303030"
    DragHandler { id: swipe; objectName: "swipe"; yAxis.enabled: false }
}
)QML";

const char* kListTestRow = R"QML(
import QtQuick
Rectangle {
    property string title
    height: 50
    color: "#303030"
    Text { anchors.centerIn: parent; text: parent.title; color: "white" }
    Component.onCompleted: console.log("list test row made")
}
)QML";

QVariantList list_test_records(int n, int from = 0) {
    QVariantList out;
    out.reserve(n);
    for (int i = from; i < from + n; ++i) out << QVariantMap{{"title", QStringLiteral("Row %1").arg(i)}};
    return out;
}

int list_test_rows_made() { return int(LogCapture::matching("list test row made").size()); }

// A list look of the given type in a 300 x 400 window, its rows of the test's row class.
struct ListTestWindow {
    FakeClock clock;
    LookWindow window{{300, 400}};
    QQmlComponent row{&window.engine};
    ReloadRecycleView* list = nullptr;
    QQuickItem* flick = nullptr;

    explicit ListTestWindow(const QString& type = QStringLiteral("DynamicReloadRecycleView")) {
        row.setData(kListTestRow, QUrl("qrc:/tests/ListTestRow.qml"));
        velmor::uix::register_view_component(QStringLiteral("ListTestRow"), &row);
        list = window.add<ReloadRecycleView>(QStringLiteral("Velmor.Uix"), type);
        if (!list) return;
        list->setSize({300, 400});
        list->set_viewclass(QStringLiteral("ListTestRow"));
        flick = list->flickable();
    }
    ~ListTestWindow() { velmor::uix::register_view_component(QStringLiteral("ListTestRow"), nullptr); }

    DynamicReloadRecycleView* paged() const { return qobject_cast<DynamicReloadRecycleView*>(list); }
    // The delegates of the list (children of its content item).
    QList<RecycleRow*> delegates() const {
        QList<RecycleRow*> out;
        for (QQuickItem* child : flick->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (auto* r = qobject_cast<RecycleRow*>(child)) out << r;
        }
        return out;
    }
    void layout() {
        QMetaObject::invokeMethod(flick, "forceLayout");
        QCoreApplication::processEvents();
    }
    double content_y() const { return flick->property("contentY").toDouble(); }
    void scroll_to(double y) {
        flick->setProperty("contentY", y);
        layout();
    }
    // The title of the row at a height of the view (view coordinates).
    QString title_at(double y) const {
        const QPointF in_content = flick->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(10, y));
        for (RecycleRow* r : delegates()) {
            if (r->isVisible() && r->row() && r->y() <= in_content.y() && in_content.y() < r->y() + r->height())
                return r->row()->property("title").toString();
        }
        return {};
    }
};

}  // namespace

// A content item that takes every wheel event it gets, as a chart does.
class WheelTaker : public QQuickItem {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

class TestRecycleLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QML_DISABLE_DISK_CACHE", "1"); }

    // Each row: a list of (position, touch) steps, then whether the touch ends; expected: the
    // held position of the last step (none: left alone), the progress, armed, and whether the
    // end dispatches a reload.
    void pull_rule_data() {
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<QList<bool>>("touches");
        QTest::addColumn<double>("held");  // NaN: not corrected
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("reloads");
        const double none = qQNaN();
        QTest::newRow("pull 60 and release") << QList<double>{-30, -60} << QList<bool>{true, true} << none << 0.6 << false << false;
        QTest::newRow("pull 150: held at 100, armed") << QList<double>{-60, -150} << QList<bool>{true, true} << -100.0 << 1.0 << true << true;
        QTest::newRow("armed, back to 50: stays armed") << QList<double>{-150, -100, -50} << QList<bool>{true, true, true} << none << 1.0 << true << true;
        QTest::newRow("a fling beyond the top stops there") << QList<double>{200, -40} << QList<bool>{false, false} << 0.0 << 0.0 << false << false;
        QTest::newRow("beyond the bottom: left to the bounce") << QList<double>{950} << QList<bool>{false} << none << 0.0 << false << false;
        QTest::newRow("within, no touch: progress back to 0") << QList<double>{-50, 30} << QList<bool>{true, false} << none << 0.0 << false << false;
        QTest::newRow("exactly 100 under the finger") << QList<double>{-100} << QList<bool>{true} << none << 1.0 << false << false;
    }
    void pull_rule() {
        QFETCH(QList<double>, positions);
        QFETCH(QList<bool>, touches);
        QFETCH(double, held);
        QFETCH(double, progress);
        QFETCH(bool, armed);
        QFETCH(bool, reloads);
        RefreshDampedScrollEffect effect;
        std::optional<double> last;
        for (int i = 0; i < positions.size(); ++i) {
            last = effect.update(positions[i], 900, touches[i]);
            if (last) effect.update(*last, 900, touches[i]);  // the list reports the held position
        }
        QCOMPARE(last.has_value(), !qIsNaN(held));
        if (last) QCOMPARE(*last, held);
        QCOMPARE(effect.progress(), progress);
        QCOMPARE(effect.armed(), armed);
        QCOMPARE(effect.touch_up(), reloads);
        QCOMPARE(effect.progress(), 0.0);
    }

    void rows_are_made_for_the_screen_and_reused() {
        LogCapture capture;
        ListTestWindow w;
        QVERIFY(w.list && w.flick && w.window.exposed());
        w.list->set_records(list_test_records(10000));
        w.layout();
        QCOMPARE(w.title_at(10), QString("Row 0"));
        const int first_screen = list_test_rows_made();
        QVERIFY2(first_screen > 0 && first_screen < 40, qPrintable(QString::number(first_screen)));
        for (int y = 0; y < 20000; y += 37) w.scroll_to(y);
        // Scrolled through 400 rows: only the rows of a few screens were ever made.
        QVERIFY2(list_test_rows_made() <= 3 * first_screen,
                 qPrintable(QString("%1 then %2").arg(first_screen).arg(list_test_rows_made())));
        w.scroll_to(5000);
        QCOMPARE(w.title_at(10), QString("Row 100"));
        QCOMPARE(w.title_at(60), QString("Row 101"));
    }

    void record_class_and_values_reach_the_row() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        w.list->set_records({QVariantMap{{"title", "plain"}}, QVariantMap{{"viewclass", "FieldLabel"}, {"text", "a label"}}});
        w.layout();
        const QList<RecycleRow*> rows = w.delegates();
        QStringList seen;
        for (RecycleRow* r : rows) {
            if (r->row()) seen << r->viewclass() + ":" + (r->viewclass() == "FieldLabel" ? r->row()->property("text") : r->row()->property("title")).toString();
        }
        seen.sort();
        QCOMPARE(seen, QStringList({"FieldLabel:a label", "ListTestRow:plain"}));
    }

    void real_pull_reloads_once_on_the_next_frame_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pull");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<double>("progress");  // the most the pull showed
        QTest::newRow("long list, long pull") << 100 << 300 << true << 1.0;
        QTest::newRow("short list, long pull") << 2 << 300 << true << 1.0;
        QTest::newRow("pull of 60: the content follows the finger") << 100 << 60 << false << 0.6;
    }
    void real_pull_reloads_once_on_the_next_frame() {
        QFETCH(int, records);
        QFETCH(int, pull);
        QFETCH(bool, reloads);
        QFETCH(double, progress);
        ListTestWindow w(QStringLiteral("ReloadRecycleView"));
        QVERIFY(w.list && w.window.exposed());
        w.list->set_records(list_test_records(records));
        w.layout();
        QSignalSpy reload(w.list, &ReloadRecycleView::on_reload);
        double max_progress = 0;
        connect(w.list, &ReloadRecycleView::reload_trigger_progressChanged, this,
                [&] { max_progress = std::max(max_progress, w.list->reload_trigger_progress()); });
        QPoint at(150, 60);
        QTest::mousePress(w.window.get(), Qt::LeftButton, {}, at);
        for (int moved = 0; moved < pull; moved += 10) {
            at.ry() += 10;
            QTest::mouseMove(w.window.get(), at, 16);
        }
        QVERIFY(w.content_y() - w.flick->property("originY").toDouble() >= -100.0 - 1e-9);
        if (reloads) {
            QCOMPARE(w.list->reload_trigger_progress(), 1.0);
            QVERIFY(w.list->reload_pending());
            // Back towards the start: still armed.
            for (int i = 0; i < 5; ++i) {
                at.ry() -= 10;
                QTest::mouseMove(w.window.get(), at, 16);
            }
            QVERIFY(w.list->reload_pending());
        }
        QTest::mouseRelease(w.window.get(), Qt::LeftButton, {}, at, 16);
        QCOMPARE(w.list->reload_trigger_progress(), 0.0);
        QCOMPARE(reload.count(), 0);  // not before the next frame
        w.clock.advance_frame();
        QCOMPARE(reload.count(), reloads ? 1 : 0);
        QCOMPARE(max_progress, progress);
        // Back at the top, with nothing held.
        QCOMPARE(w.content_y(), w.flick->property("originY").toDouble());
    }

    // A sideways drag on a row of the vertical list reaches the row at once; the list does not
    // scroll.
    void sideways_drag_goes_to_the_row() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        QQmlComponent swipe_row(&w.window.engine);
        swipe_row.setData(kListSwipeRow, QUrl("qrc:/tests/ListSwipeRow.qml"));
        velmor::uix::register_view_component(QStringLiteral("ListSwipeRow"), &swipe_row);
        w.list->set_viewclass(QStringLiteral("ListSwipeRow"));
        w.list->set_records(list_test_records(100));
        w.layout();
        QPoint at(100, 75);
        QTest::mousePress(w.window.get(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 8; ++i) {
            at.rx() += 12;
            QTest::mouseMove(w.window.get(), at, 16);
        }
        QQuickItem* row = nullptr;
        for (RecycleRow* r : w.delegates()) {
            if (r->row() && r->row()->property("title").toString() == "Row 1") row = r->row();
        }
        QVERIFY(row);
        QVERIFY(row->x() > 50);  // the handler moved the row sideways
        QVERIFY(!w.flick->property("dragging").toBool());
        QTest::mouseRelease(w.window.get(), Qt::LeftButton, {}, at, 16);
        QCOMPARE(w.content_y(), w.flick->property("originY").toDouble());
        velmor::uix::register_view_component(QStringLiteral("ListSwipeRow"), nullptr);
    }

    // The check on the fake clock: scrolled to a place, what the check does.
    void load_more_data() {
        QTest::addColumn<double>("scroll");  // dp from the top; -1: the bottom
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("calls");
        QTest::newRow("within 400 of the bottom") << -1.0 << true << false << 1;
        QTest::newRow("while loading") << -1.0 << true << true << 0;
        QTest::newRow("nothing more") << -1.0 << false << false << 0;
        QTest::newRow("far from the bottom") << 1000.0 << true << false << 0;
        QTest::newRow("350 from the bottom") << 4600.0 - 350 << true << false << 1;
    }
    void load_more() {
        QFETCH(double, scroll);
        QFETCH(bool, more);
        QFETCH(bool, loading);
        QFETCH(int, calls);
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        int called = 0;
        w.paged()->set_load_more_callback([&] { ++called; });
        w.paged()->set_more_content_to_load(more);
        w.paged()->set_loading(loading);
        w.list->set_records(list_test_records(100));  // 5000 of content in 400
        w.layout();
        w.clock.advance(0.2);
        called = 0;
        const double bottom = w.list->content_height() - w.list->view_height();
        QCOMPARE(bottom, 4600.0);
        // Many scroll changes within one interval: one check.
        for (int i = 0; i < 5; ++i) w.list->set_scroll_position((scroll < 0 ? bottom : scroll) - i);
        w.clock.advance(0.05);
        QCOMPARE(called, 0);
        w.clock.advance(0.06);
        QCOMPARE(called, calls);
    }

    void load_more_never_at_the_top_of_a_long_list() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        int called = 0;
        w.paged()->set_load_more_callback([&] { ++called; });
        w.paged()->set_more_content_to_load(true);
        w.list->set_records(list_test_records(100));
        w.layout();
        w.list->set_scroll_position(500);
        w.list->set_scroll_position(0);
        w.clock.advance(0.2);
        QCOMPARE(called, 0);
    }

    // A first page that does not fill the list cannot be scrolled: its arrival brings the next.
    void short_first_page_loads_the_next() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        int called = 0;
        w.paged()->set_load_more_callback([&] { ++called; });
        w.paged()->set_more_content_to_load(true);
        w.list->set_records(list_test_records(3));
        w.layout();
        w.clock.advance(0.2);
        QCOMPARE(called, 1);
    }

    void js_callback_is_called() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        QJSValue counter = w.window.engine.evaluate("(function() { var o = { n: 0 }; o.f = function() { o.n++ }; return o })()");
        w.paged()->set_load_more_callback_js(counter.property("f"));
        w.paged()->set_more_content_to_load(true);
        w.list->set_records(list_test_records(3));
        w.layout();
        w.clock.advance(0.2);
        QCOMPARE(counter.property("n").toInt(), 1);
    }

    // The whole road of a paged service list: pages of 100 arrive a frame after they are asked
    // for, the user keeps scrolling to the bottom until 10 000 records are there (each page
    // leaving the rows on screen in place), then pulls to reload and is back at page one.
    void paged_demo_list() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        DynamicReloadRecycleView* list = w.paged();
        int pages_asked = 0;
        list->set_load_more_callback([&] {
            ++pages_asked;
            list->set_loading(true);
            velmor::Clock::instance().next_frame(list, [&] {
                const int have = list->model()->count();
                list->model()->append_records(list_test_records(100, have));
                list->set_more_content_to_load(list->model()->count() < 10000);
                list->set_loading(false);
            });
        });
        QObject::connect(list, &ReloadRecycleView::on_reload, list, [&] {
            list->set_records(list_test_records(100));
            list->set_more_content_to_load(true);
        });
        list->set_records(list_test_records(100));
        list->set_more_content_to_load(true);
        w.layout();
        for (int guard = 0; guard < 200 && list->more_content_to_load(); ++guard) {
            w.scroll_to(list->content_height() - list->view_height() - 100);
            const QString top = w.title_at(10);
            w.clock.advance(0.11);  // the check
            w.clock.advance_frame();  // the page
            w.layout();
            QCOMPARE(w.title_at(10), top);
        }
        QCOMPARE(list->model()->count(), 10000);
        QCOMPARE(pages_asked, 99);
        w.scroll_to(0);
        QPoint at(150, 60);
        QTest::mousePress(w.window.get(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 15; ++i) {
            at.ry() += 10;
            QTest::mouseMove(w.window.get(), at, 16);
        }
        QTest::mouseRelease(w.window.get(), Qt::LeftButton, {}, at, 16);
        w.clock.advance_frame();
        w.layout();
        QCOMPARE(list->model()->count(), 100);
        QCOMPARE(w.title_at(10), QString("Row 0"));
    }

    void appended_page_keeps_the_visible_rows() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        w.list->set_records(list_test_records(40));
        w.layout();
        w.scroll_to(1000 + 25);
        const QString top = w.title_at(10), bottom = w.title_at(390);
        QCOMPARE(top, QString("Row 20"));
        const double y = w.content_y();
        w.list->model()->append_records(list_test_records(40, 40));
        w.layout();
        QCOMPARE(w.content_y(), y);
        QCOMPARE(w.title_at(10), top);
        QCOMPARE(w.title_at(390), bottom);
        QCOMPARE(w.list->content_height(), 4000.0);
    }

    void emptied_list_is_back_at_its_top() {
        ListTestWindow w;
        QVERIFY(w.list && w.window.exposed());
        w.list->set_records(list_test_records(100));
        w.layout();
        w.scroll_to(2000);
        w.list->set_records({});
        w.layout();
        QCOMPARE(w.list->scroll_position(), 0.0);
        w.list->set_records(list_test_records(100));
        w.layout();
        QCOMPARE(w.title_at(10), QString("Row 0"));
    }

    // Rows that scroll out of the list's box: the hover list gives them no hover, the plain list
    // does (its rows are only clipped from sight).
    void hover_only_inside_the_list_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("hover_outside");
        QTest::newRow("hover list") << "HoverDynamicReloadRecycleView" << false;
        QTest::newRow("plain list") << "DynamicReloadRecycleView" << true;
    }
    void hover_only_inside_the_list() {
        QFETCH(QString, type);
        QFETCH(bool, hover_outside);
        ListTestWindow w(type);
        QVERIFY(w.list && w.window.exposed());
        velmor::uix::HoverManager manager;
        manager.start(w.window.get());
        w.list->setY(100);
        w.list->setHeight(200);
        w.list->set_default_row_height(50);
        w.list->set_viewclass(QStringLiteral("ButtonBoxLayout"));
        w.list->set_records(list_test_records(40));
        w.layout();
        w.scroll_to(500);
        auto hovered_rows = [&] {
            int n = 0;
            for (RecycleRow* r : w.delegates()) n += r->row() && r->row()->property("hovered").toBool();
            return n;
        };
        // Above the list, where a scrolled-out row still lies (kept by the cache).
        manager.dispatch(velmor::uix::HoverEvent::Begin, 1, QPointF(150, 75));
        QCOMPARE(hovered_rows(), hover_outside ? 1 : 0);
        manager.dispatch(velmor::uix::HoverEvent::Update, 1, QPointF(150, 160));
        QCOMPARE(hovered_rows(), 1);
    }

    // The wheel goes to the content first: a content item that takes it (a chart's zoom) keeps
    // it, and what the content leaves scrolls the view.
    void zoom_view_leaves_the_wheel_and_two_fingers() {
        LookWindow w({300, 300});
        auto* view = w.add<velmor::uix::ZoomScrollView>("Velmor.Uix", "ZoomScrollView");
        QVERIFY(view && w.exposed());
        view->setSize({300, 300});
        view->setProperty("contentHeight", 2000);
        QQuickItem* flick = view->flickable();
        WheelTaker taker;
        taker.setParentItem(flick->property("contentItem").value<QQuickItem*>());
        taker.setSize({300, 100});
        auto wheel_at = [&](QPointF at) {
            QWheelEvent wheel(at, w.get()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w.get(), &wheel);
        };
        wheel_at(QPointF(150, 50));
        QCOMPARE(taker.wheels, 1);
        QCOMPARE(flick->property("contentY").toDouble(), 0.0);
        wheel_at(QPointF(150, 250));
        QCOMPARE(taker.wheels, 1);
        QTRY_VERIFY(flick->property("contentY").toDouble() > 0.0);
        QTRY_VERIFY(!flick->property("moving").toBool());
        const double scrolled = flick->property("contentY").toDouble();
        flick->setProperty("contentY", 0.0);

        static QPointingDevice* zoom_touch = QTest::createTouchDevice();
        QTest::touchEvent(w.get(), zoom_touch).press(0, QPoint(100, 100));
        QCOMPARE(view->touch_count(), 1);
        QVERIFY(flick->property("interactive").toBool());
        QTest::touchEvent(w.get(), zoom_touch).stationary(0).press(1, QPoint(200, 200));
        QCOMPARE(view->touch_count(), 2);
        QVERIFY(!flick->property("interactive").toBool());
        QTest::touchEvent(w.get(), zoom_touch).move(0, QPoint(100, 40)).move(1, QPoint(200, 140));
        QCOMPARE(flick->property("contentY").toDouble(), 0.0);
        QVERIFY(scrolled > 0.0);
        QTest::touchEvent(w.get(), zoom_touch).release(0, QPoint(100, 40)).release(1, QPoint(200, 140));
        QCOMPARE(view->touch_count(), 0);
        QVERIFY(flick->property("interactive").toBool());
    }

    void scroll_container_wheel_step() {
        LookWindow w({300, 300});
        QQuickItem* view = w.add("Velmor.Uix", "ScrollContainer");
        QVERIFY(view && w.exposed());
        view->setSize({300, 300});
        view->setProperty("contentHeight", 2000);
        QWheelEvent wheel(QPointF(150, 150), QPointF(150, 150), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.get(), &wheel);
        QCOMPARE(view->property("contentY").toDouble(), 114.0);
        QCOMPARE(view->property("bar_width").toDouble(), 20.0);
    }

    // A bar is there only while its direction scrolls: content that fits leaves no bar over its
    // bottom and right edges to take a press, and content taller than the view has the bar.
    void scroll_container_bars_follow_the_content_data() {
        QTest::addColumn<double>("content_width");
        QTest::addColumn<double>("content_height");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("fits") << 300.0 << 300.0 << false << false;
        QTest::newRow("taller") << 300.0 << 900.0 << true << false;
        QTest::newRow("wider") << 900.0 << 300.0 << false << true;
    }

    void scroll_container_bars_follow_the_content() {
        QFETCH(double, content_width);
        QFETCH(double, content_height);
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        LookWindow w({300, 300});
        QQuickItem* view = w.add("Velmor.Uix", "ScrollContainer");
        QVERIFY(view && w.exposed());
        view->setSize({300, 300});
        view->setProperty("contentWidth", content_width);
        view->setProperty("contentHeight", content_height);
        QQuickItem* bars[2] = {nullptr, nullptr};
        for (QQuickItem* child : view->childItems())
            if (QByteArray(child->metaObject()->className()).startsWith("ScrollBar"))
                bars[child->property("orientation").toInt() == Qt::Vertical ? 0 : 1] = child;
        QVERIFY(bars[0] && bars[1]);
        QCOMPARE(bars[0]->isVisible(), vertical);
        QCOMPARE(bars[1]->isVisible(), horizontal);
    }
};

VELMOR_TEST_MAIN(TestRecycleLists)
#include "tst_recycle_lists.moc"
