// The centred bubble's placements: centred on, above and below a widget, always inside the
// window; the limit box of center_on_limited; dismiss without a parent. And the item-tree
// searches the pages use to collect their gauges.
#include "support/look_window.h"

#include "uix/popup/centered_bubble.h"
#include "uix/system/widget_tree.h"

#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::LookWindow;

namespace {

// A bubble of 200 x 100 in a 800 x 600 window and an anchor widget.
struct BubbleFixture {
    // Declared first because members are built in this order and the items below take their parent
    // from window.content(); the same parents delete them, so the fixture needs no clean-up.
    LookWindow window{{800, 600}};
    QQuickItem* holder = new QQuickItem(window.content());
    QQuickItem* anchor = new QQuickItem(holder);
    CenteredBubble* bubble = new CenteredBubble(window.content());
    BubbleFixture() {
        holder->setPosition({50, 20});  // the anchor's parent is not at the window's origin
        bubble->setSize({200, 100});
    }
    // Places the anchor by a box in window coordinates. The anchor's own position is relative to
    // holder, so the holder's offset comes off first: a box at (300, 200) gives position (250,
    // 180) there.
    QPointF at(QRectF box_in_window) {
        anchor->setPosition(box_in_window.topLeft() - QPointF(50, 20));
        anchor->setSize(box_in_window.size());
        return box_in_window.topLeft();
    }
};

// A type of its own, so that a search by class can tell its items from plain QQuickItems.
class TreeGauge : public QQuickItem {
    Q_OBJECT

public:
    using QQuickItem::QQuickItem;
};

}  // namespace

class TestBubblePlacement : public QObject {
    Q_OBJECT

private slots:
    // Boxes and expected corners are in window coordinates. Centred: the widget's centre (350,
    // 220) less half the bubble (100, 50) gives (250, 170). At the right edge the same sum gives x
    // = 670, cut to 800 - 200 = 600. Above, the bubble's lower edge lies at the widget's centre,
    // not its top: 320 - 100 = 220.
    void placements_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QRectF>("widget");
        QTest::addColumn<QPointF>("top_left");
        QTest::newRow("on: centred") << "on" << QRectF(300, 200, 100, 40) << QPointF(250, 170);
        QTest::newRow("on: at the right edge, kept inside") << "on" << QRectF(740, 200, 60, 40) << QPointF(600, 170);
        QTest::newRow("on: at the bottom, kept inside") << "on" << QRectF(300, 570, 100, 30) << QPointF(250, 500);
        QTest::newRow("on: at the top left corner") << "on" << QRectF(0, 0, 40, 20) << QPointF(0, 0);
        QTest::newRow("above: lower edge at the centre") << "above" << QRectF(300, 300, 100, 40) << QPointF(250, 220);
        QTest::newRow("above: no room, kept inside") << "above" << QRectF(300, 10, 100, 40) << QPointF(250, 0);
        QTest::newRow("below: upper edge at the lower edge") << "below" << QRectF(300, 200, 100, 40) << QPointF(250, 240);
        QTest::newRow("below: no room, kept inside") << "below" << QRectF(700, 560, 100, 40) << QPointF(600, 500);
    }
    void placements() {
        QFETCH(QString, how);
        QFETCH(QRectF, widget);
        QFETCH(QPointF, top_left);
        BubbleFixture f;
        f.at(widget);
        // A name other than "on" and "above" in the data table runs as below.
        if (how == "on") f.bubble->center_on(f.anchor);
        else if (how == "above") f.bubble->center_above(f.anchor);
        else f.bubble->center_below(f.anchor);
        // Compared in scene coordinates, as the table is, and not through position(), which is
        // relative to the bubble's parent.
        QCOMPARE(f.bubble->mapToScene(QPointF(0, 0)), top_left);
    }

    void a_bubble_larger_than_the_window_keeps_its_top_left_in_view() {
        // Centring gives 100 - 250 = -150, and the far limit is 300 - 500 = -200. The expected 0
        // therefore needs the near limit to win over the far one.
        QCOMPARE(CenteredBubble::centred_position({100, 100}, {500, 400}, {300, 200}), QPointF(0, 0));
    }

    void center_on_limited_records_the_box_only() {
        BubbleFixture f;
        // A place that no centring on this anchor would give, so the last position check shows
        // whether the bubble was moved.
        f.bubble->setPosition({10, 10});
        f.at({740, 200, 60, 40});
        QSignalSpy changed(f.bubble, &CenteredBubble::limit_toChanged);
        f.bubble->center_on_limited(f.anchor);
        // The four edges arrive as one change, not one signal each.
        QCOMPARE(changed.count(), 1);
        const BubblePos box = f.bubble->property("limit_to").value<BubblePos>();
        QCOMPARE(box.x, 600.0);
        QCOMPARE(box.y, 170.0);
        QCOMPARE(box.right, 800.0);
        // y grows downwards here, so top is the larger value: 170 + 100 = 270, the edge lower on
        // the screen.
        QCOMPARE(box.top, 270.0);
        QCOMPARE(f.bubble->position(), QPointF(10, 10));

        QQuickItem loose;  // in no window: nothing is recorded
        f.bubble->center_on_limited(&loose);
        QCOMPARE(changed.count(), 1);
    }

    void dismiss_without_a_parent_does_nothing() {
        auto* bubble = new CenteredBubble;
        QSignalSpy dismissed(bubble, &CenteredBubble::dismissed);
        bubble->dismiss();
        QCOMPARE(dismissed.count(), 0);
        // Without a parent nothing else deletes the bubble.
        delete bubble;
    }

    // Parents come before their children, and siblings in the order they were added. The start
    // item counts too if its class fits, and subclasses fit: plain and b1 make the 2. By name, a1
    // is found before b although b lies nearer the root.
    void tree_searches_go_depth_first() {
        QQuickItem root;
        auto* a = new TreeGauge(&root);
        auto* a1 = new TreeGauge(a);
        auto* plain = new QQuickItem(&root);
        auto* b1 = new TreeGauge(plain);
        auto* b = new TreeGauge(&root);
        a1->setObjectName("speed");
        b->setObjectName("speed");
        QCOMPARE(kvFindClass<TreeGauge>(&root), (QList<TreeGauge*>{a, a1, b1, b}));
        QCOMPARE(kvFindClass<TreeGauge>(a), (QList<TreeGauge*>{a, a1}));
        QCOMPARE(kvFindClass<QQuickItem>(plain).size(), 2);
        QCOMPARE(kvFind(&root, "objectName", QStringLiteral("speed")), a1);
        QCOMPARE(kvFind(&root, "objectName", QStringLiteral("rpm")), nullptr);
        QCOMPARE(kvFind(&root, "no_such_property", 1), nullptr);
    }
};

VELMOR_TEST_MAIN(TestBubblePlacement)
#include "tst_bubble_placement.moc"
