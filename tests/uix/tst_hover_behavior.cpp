// Pointer hover: the window's hover manager and the items that carry HoverBehavior, on the fake
// clock (the re-dispatch of a resting pointer) and through the window's real mouse events.
#include "support/fake_clock.h"
#include "support/look_window.h"

#include "uix/behaviors/hover_behavior.h"

#include <QQuickItem>
#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

#include "uix/uix_plugins.h"

using velmor::testing::FakeClock;
using velmor::uix::HoverBehavior;
using velmor::uix::HoverEvent;
using velmor::uix::HoverManager;
using velmor::uix::MotionCollideBehavior;

namespace {

// The pointer id used for dispatched events; hover_ids lists it under its decimal text, "1".
constexpr qint64 kMouse = 1;

// An item of the window with a hover behaviour, and what it heard.
struct Hoverable {
    // Raw pointers: the parent owns the item and the item owns the behaviour. Deleting the item
    // leaves both dangling, but the spies and their counts stay usable.
    QQuickItem* item;
    HoverBehavior* hover;
    std::unique_ptr<QSignalSpy> enter, update, leave;

    Hoverable(QQuickItem* parent, QRectF geometry, const QString& mode = QStringLiteral("default")) {
        item = new QQuickItem(parent);
        item->setPosition(geometry.topLeft());
        item->setSize(geometry.size());
        hover = new HoverBehavior(item);
        // Set by name through Qt's property system, where a misspelt name would just create a
        // dynamic property and leave the mode unchanged.
        hover->setProperty("hover_mode", mode);
        enter = std::make_unique<QSignalSpy>(hover, &HoverBehavior::on_hover_enter);
        update = std::make_unique<QSignalSpy>(hover, &HoverBehavior::on_hover_update);
        leave = std::make_unique<QSignalSpy>(hover, &HoverBehavior::on_hover_leave);
    }
    // enter, update and leave counts as "e/u/l".
    QString heard() const { return QStringLiteral("%1/%2/%3").arg(enter->count()).arg(update->count()).arg(leave->count()); }
};

// A window with a hover manager started on it and the fake clock.
struct HoverWindow {
    // Declared in order of need: the manager is destroyed first, while the window and the clock it
    // was started with still exist.
    FakeClock clock;
    velmor::testing::LookWindow window{{400, 300}};
    HoverManager manager;
    HoverWindow() { manager.start(window.get()); }
    QQuickItem* root() const { return window.content(); }
    // Sends Begin while the manager tracks no pointer and Update afterwards, so tests need not
    // keep track of the phase. The result is dispatch's own: false over empty space, true when an
    // item takes the pointer.
    bool move(QPointF pos) {
        return manager.dispatch(manager.tracked_pointers() ? HoverEvent::Update : HoverEvent::Begin, kMouse, pos);
    }
};

}  // namespace

class TestHoverBehavior : public QObject {
    Q_OBJECT

private slots:
    void enter_update_leave() {
        HoverWindow w;
        // Covers x 10 to 110 and y 10 to 60, so (200, 200) misses it and (20, 20) hits it at 20 -
        // 10 = 10 on both axes.
        Hoverable a(w.root(), {10, 10, 100, 50});
        QSignalSpy hovered(a.hover, &HoverBehavior::hoveredChanged);
        QVERIFY(!w.move({200, 200}));
        QCOMPARE(a.heard(), "0/0/0");
        QVERIFY(w.move({20, 20}));
        QCOMPARE(a.heard(), "1/0/0");
        QVERIFY(a.hover->hovered());
        QCOMPARE(a.enter->first().at(0).toPointF(), QPointF(10, 10));  // item coordinates
        QCOMPARE(a.hover->hover_ids().value(QString::number(kMouse)).toPointF(), QPointF(10, 10));
        w.move({30, 20});
        w.move({30, 20});  // unchanged: nothing
        QCOMPARE(a.heard(), "1/1/0");
        w.move({300, 20});
        QCOMPARE(a.heard(), "1/1/1");
        QVERIFY(!a.hover->hovered());
        // One change to true and one to false; the update in between does not signal.
        QCOMPARE(hovered.count(), 2);
    }

    // A parent with a child inside it; the pointer over the child.
    void modes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("parent_heard");
        QTest::addColumn<QString>("child_heard");
        // The counts are for the pointer at (60, 60), inside both items. The mode is set on the
        // parent alone; the child keeps the default.
        QTest::newRow("default: the child answers, the parent not") << "default" << "0/0/0" << "1/0/0";
        QTest::newRow("all: both") << "all" << "1/0/0" << "1/0/0";
        QTest::newRow("self: the parent only") << "self" << "1/0/0" << "0/0/0";
    }
    void modes() {
        QFETCH(QString, mode);
        QFETCH(QString, parent_heard);
        QFETCH(QString, child_heard);
        HoverWindow w;
        Hoverable parent(w.root(), {0, 0, 200, 200}, mode);
        Hoverable child(parent.item, {50, 50, 50, 50});
        w.move({60, 60});
        QCOMPARE(parent.heard(), parent_heard);
        QCOMPARE(child.heard(), child_heard);
        // Off the child but still over the parent: in default mode the parent takes it now.
        w.move({150, 150});
        if (mode == "default") QCOMPARE(parent.heard(), "1/0/0");
        // Compares the counts with each other so that it fits all rows: 1 and 1 where the child
        // was entered, 0 and 0 in "self" mode.
        QCOMPARE(child.enter->count(), child.leave->count());
    }

    void topmost_item_takes_the_pointer() {
        HoverWindow w;
        Hoverable below(w.root(), {0, 0, 200, 200});
        // The two overlap from x 100 to 200. At equal z the later sibling lies on top, so it
        // should answer at x 150.
        Hoverable above(w.root(), {100, 0, 200, 200});
        w.move({150, 50});
        QCOMPARE(above.heard(), "1/0/0");
        QCOMPARE(below.heard(), "0/0/0");
        // Raised by z, the lower sibling comes first.
        below.item->setZ(1);
        // Moved by one pixel because an unchanged position is ignored, and the new stacking order
        // would go unnoticed.
        w.move({151, 50});
        QCOMPARE(below.heard(), "1/0/0");
        QCOMPARE(above.heard(), "1/0/1");
    }

    void disabled_item_above_swallows_hover() {
        HoverWindow w;
        Hoverable under(w.root(), {0, 0, 300, 200});
        Hoverable first(w.root(), {0, 0, 100, 100});
        // Created last, so it lies over the right part of the wide item, from x 100 to 200. The
        // pointer at x 150 is over both.
        Hoverable disabled(w.root(), {100, 0, 100, 100});
        disabled.item->setEnabled(false);
        w.move({50, 50});
        QCOMPARE(first.heard(), "1/0/0");
        w.move({150, 50});
        QCOMPARE(first.heard(), "1/0/1");
        QCOMPARE(disabled.heard(), "0/0/0");
        QCOMPARE(under.heard(), "0/0/0");  // nothing beneath the disabled one either
        // Beside both, the item beneath takes it.
        w.move({250, 50});
        QCOMPARE(under.heard(), "1/0/0");
    }

    void item_disabled_while_hovered_loses_the_pointer() {
        HoverWindow w;
        Hoverable a(w.root(), {0, 0, 100, 100});
        w.move({50, 50});
        a.item->setEnabled(false);
        // The loss shows on the next dispatch, so the pointer shifts by a pixel to make sure one
        // takes place.
        w.move({51, 50});
        QCOMPARE(a.heard(), "1/0/1");
        QVERIFY(!a.hover->hovered());
    }

    void pointer_leaving_the_window_ends_every_hover() {
        HoverWindow w;
        Hoverable parent(w.root(), {0, 0, 200, 200}, "all");
        Hoverable child(parent.item, {0, 0, 100, 100});
        w.move({50, 50});
        QVERIFY(parent.hover->hovered() && child.hover->hovered());
        // The position still lies inside both items, which shows that End finishes the hovers
        // whatever the coordinates say.
        QVERIFY(!w.manager.dispatch(HoverEvent::End, kMouse, {50, 50}));
        QCOMPARE(parent.heard(), "1/0/1");
        QCOMPARE(child.heard(), "1/0/1");
        QVERIFY(!parent.hover->hovered() && !child.hover->hovered());
        QCOMPARE(w.manager.tracked_pointers(), 0);
    }

    void hidden_and_deleted_items() {
        HoverWindow w;
        Hoverable a(w.root(), {0, 0, 100, 100});
        Hoverable b(w.root(), {0, 0, 100, 100});
        // Puts the later sibling beneath the first, so it can be reached once the first is hidden.
        b.item->setZ(-1);
        w.move({50, 50});
        QCOMPARE(a.heard(), "1/0/0");
        a.item->setVisible(false);
        w.move({51, 50});
        QCOMPARE(a.heard(), "1/0/1");
        QCOMPARE(b.heard(), "1/0/0");
        delete b.item;  // gone while it held the pointer: dropped quietly
        // The manager must get past the deleted item without using it and keep tracking the
        // pointer. From here b.item and b.hover must not be touched.
        w.move({52, 50});
        QCOMPARE(w.manager.tracked_pointers(), 1);
    }

    // Rows in a list that scrolls under a pointer that does not move.
    void rows_scrolling_under_a_resting_pointer() {
        HoverWindow w;
        auto* list = new QQuickItem(w.root());
        list->setSize({200, 400});
        Hoverable row0(list, {0, 0, 200, 40});
        Hoverable row1(list, {0, 40, 200, 40});
        w.move({100, 20});
        QCOMPARE(row0.heard(), "1/0/0");

        // Scrolling sends no mouse event, so the manager's timed re-dispatch has to notice it. The
        // second row now covers y 0 to 40, under the pointer at y 20.
        list->setY(-40);  // scrolled by one row
        w.clock.advance(HoverManager::kDefaultMinWaitTime / 2);
        QCOMPARE(row1.heard(), "0/0/0");  // not yet
        // Together with the half wait before, one and a half waits have now passed since the move,
        // enough for one re-dispatch to fall due.
        w.clock.advance(HoverManager::kDefaultMinWaitTime);
        QCOMPARE(row0.heard(), "1/0/1");
        QCOMPARE(row1.heard(), "1/0/0");

        // The row now covers y -10 to 30. The pointer rests at y 20 in the window, but inside the
        // row it went from 20 to 30, which counts as movement.
        list->setY(-50);  // a little further: the row under the pointer hears an update
        w.clock.advance(HoverManager::kDefaultMinWaitTime * 1.01);
        QCOMPARE(row1.heard(), "1/1/0");
    }

    void pointer_that_keeps_moving_is_not_dispatched_again() {
        HoverWindow w;
        Hoverable a(w.root(), {0, 0, 400, 300});
        int passes = 0;
        connect(a.hover, &HoverBehavior::on_hover_update, this, [&] { ++passes; });
        for (int i = 0; i < 10; ++i) {
            w.move({10.0 + i, 10});
            // Half a wait between moves, so the re-dispatch keeps being put off although five
            // waits pass in all.
            w.clock.advance(HoverManager::kDefaultMinWaitTime / 2);
        }
        // Ten moves: the first is the enter, the other nine are updates.
        QCOMPARE(passes, 9);  // only the moves themselves
    }

    void negative_wait_turns_the_redispatch_off() {
        FakeClock clock;
        velmor::testing::LookWindow window({400, 300});
        // Built by hand because HoverWindow uses the manager's default wait. The clock comes first
        // here too.
        HoverManager manager(-1.0);
        manager.start(window.get());
        auto* list = new QQuickItem(window.content());
        list->setSize({200, 400});
        Hoverable row0(list, {0, 0, 200, 40});
        Hoverable row1(list, {0, 40, 200, 40});
        manager.dispatch(HoverEvent::Begin, kMouse, {100, 20});
        list->setY(-40);
        clock.advance(1.0);
        QCOMPARE(row1.heard(), "0/0/0");
        // Nothing may be left on the clock: with a negative wait no re-dispatch is even scheduled.
        QCOMPARE(clock.pending(), 0);
    }

    void motion_collide_keeps_hover_from_rows_outside() {
        HoverWindow w;
        auto* clip = new QQuickItem(w.root());
        clip->setSize({200, 100});
        clip->setClip(true);
        // Attached by parenting, like HoverBehavior, so the clip item owns it and no pointer needs
        // keeping.
        new MotionCollideBehavior(clip);
        Hoverable inside(clip, {0, 0, 200, 40});
        Hoverable outside(clip, {0, 120, 200, 40});  // scrolled out of sight
        // Inside the row's own rectangle, y 120 to 160, but below the clip item, which ends at y
        // 100.
        w.move({100, 130});
        QCOMPARE(outside.heard(), "0/0/0");
        w.move({100, 20});
        QCOMPARE(inside.heard(), "1/0/0");
    }

    void real_mouse_moves_reach_the_items() {
        HoverWindow w;
        QVERIFY(w.window.exposed());
        Hoverable a(w.root(), {50, 50, 100, 100});
        // Starts off the item, which covers 50 to 150 on both axes, so that the next move is a
        // real entry.
        QTest::mouseMove(w.window.get(), QPoint(300, 250));
        QTest::mouseMove(w.window.get(), QPoint(60, 60));
        QVERIFY(a.hover->hovered());
        // The pointer leaves the window: "end".
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w.window.get(), &leave);
        QVERIFY(!a.hover->hovered());
        QCOMPARE(w.manager.tracked_pointers(), 0);
        QTest::mouseMove(w.window.get(), QPoint(61, 60));
        QVERIFY(a.hover->hovered());
        w.manager.stop();
        // The pointer is now off the item, yet hovered stays true: stopping does not end a hover
        // in progress, and later moves no longer reach the item.
        QTest::mouseMove(w.window.get(), QPoint(300, 250));
        QVERIFY(a.hover->hovered());  // a stopped manager serves nothing
    }

    void declared_in_qml() {
        HoverWindow w;
        QQmlComponent c(&w.window.engine);
        c.setData("import QtQuick\nimport Velmor.Uix.Impl as T\n"
                  "Item { width: 100; height: 100; property alias over: hb.hovered\n"
                  "  T.HoverBehavior { id: hb; hover_mode: 'all' } }",
                  QUrl("qrc:/test/Hover.qml"));
        // The caller owns what create returns; it is null when the QML fails to load, and the
        // check below then prints the reason.
        auto* item = qobject_cast<QQuickItem*>(c.create());
        QVERIFY2(item, qPrintable(c.errorString()));
        // A created root item has no visual parent, so it must be placed in the window before the
        // pointer can find it.
        item->setParentItem(w.root());
        w.move({50, 50});
        QVERIFY(item->property("over").toBool());
        // The behaviour declared in QML is found from its item just like one made in C++.
        QCOMPARE(HoverBehavior::of(item)->hover_mode(), "all");
        delete item;
    }
};

VELMOR_TEST_MAIN(TestHoverBehavior)
#include "tst_hover_behavior.moc"
