// The drawing kit's span items: an item follows the span C++ sets on its feed (a span, or centred
// on its start at the item's own width), a new feed or width places it again, and held children
// keep their place in the parent's frame however the item moves.
#include "uix/kit/span_item.h"

#include "support/test_main.h"

#include <QQuickItem>
#include <memory>

using velmor::uix::SpanFeed;
using velmor::uix::SpanItem;

class TestSpanItem : public QObject {
    Q_OBJECT
private slots:
    void item_follows_its_feed_data() {
        QTest::addColumn<int>("fit");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<QRectF>("want");
        QTest::newRow("a span") << int(SpanItem::Span) << 30.0 << 45.5 << QRectF(30, 0, 45.5, 10);
        QTest::newRow("an empty span") << int(SpanItem::Span) << 12.0 << 0.0 << QRectF(12, 0, 0, 10);
        QTest::newRow("centred at its own width") << int(SpanItem::Centre) << 50.0 << 0.0 << QRectF(40, 0, 20, 10);
        QTest::newRow("centred, the span's width ignored") << int(SpanItem::Centre) << 7.0 << 90.0 << QRectF(-3, 0, 20, 10);
    }
    void item_follows_its_feed() {
        QFETCH(int, fit);
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(QRectF, want);
        SpanFeed feed;
        SpanItem item;
        item.setSize({20, 10});
        item.set_fit(SpanItem::Fit(fit));
        item.set_feed(&feed);
        feed.set(x, width);
        QCOMPARE(QRectF(item.position(), item.size()), want);
    }

    void a_new_feed_or_width_places_it_again() {
        SpanFeed a, b;
        a.set(10, 5);
        b.set(70, 8);
        SpanItem item;
        item.set_feed(&a);
        QCOMPARE(item.x(), 10.0);
        item.set_feed(&b);
        QCOMPARE(item.x(), 70.0);
        QCOMPARE(item.width(), 8.0);
        a.set(11, 5);  // the old feed no longer moves it
        QCOMPARE(item.x(), 70.0);
        // Centred: a new width keeps the centre.
        item.set_fit(SpanItem::Centre);
        item.setWidth(30);
        QCOMPARE(item.x(), 55.0);
        item.setWidth(10);
        QCOMPARE(item.x(), 65.0);
    }

    void held_children_stay_put() {
        SpanFeed feed;
        SpanItem window;
        window.set_hold_children(true);
        window.set_feed(&feed);
        auto* early = new QQuickItem(&window);
        feed.set(25, 40);
        QCOMPARE(early->x(), -25.0);
        auto* late = new QQuickItem(&window);  // a child added after the move
        QCOMPARE(late->x(), -25.0);
        feed.set(60, 10);
        QCOMPARE(early->x(), -60.0);
        QCOMPARE(late->x(), -60.0);
        QCOMPARE(window.mapToItem(nullptr, early->position()), QPointF(0, 0));
        // Not held: children keep their own x.
        SpanItem free_window;
        free_window.set_feed(&feed);
        auto* child = new QQuickItem(&free_window);
        child->setX(3);
        feed.set(90, 10);
        QCOMPARE(child->x(), 3.0);
    }
};

VELMOR_TEST_MAIN(TestSpanItem)
#include "tst_span_item.moc"
