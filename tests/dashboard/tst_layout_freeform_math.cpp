// The free-form layout's arithmetic: stored placements clamped into the area, the snap options,
// the move rule and the corner snaps with their clamps, corner resizing taken per side, and the
// snap grid's lines.
#include "dashboard/layouts/freeform_math.h"

#include "support/test_main.h"

using namespace velmor;
using namespace velmor::dashboard;

// Qt Test keeps table cells as QVariant, so addColumn and QFETCH need these two types declared as
// metatypes. The macro specialises a Qt template, so it has to stand at global scope, before the
// first use in the class.
Q_DECLARE_METATYPE(velmor::dashboard::FreeRect)
Q_DECLARE_METATYPE(velmor::dashboard::FreeHandle)

namespace {

// Doubles go through arg() with its default six significant digits, so a rounding residue from the
// arithmetic doesn't fail a comparison, and a failure prints both rectangles readably.
QString freemath_text(const FreeRect& r) {
    return QString("%1,%2 %3x%4").arg(r.left).arg(r.bottom).arg(r.width).arg(r.height);
}

}  // namespace

// Each X_data slot fills the table that Qt Test runs X against, row by row, so the two names must
// stay paired. Rectangles are left, bottom, width, height with y growing upwards: a top edge is
// bottom + height.
class TestLayoutFreeformMath : public QObject {
    Q_OBJECT
private slots:
    void stored_entries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<double>("cx");
        QTest::addColumn<double>("cy");
        QTest::newRow("inside, kept") << R"({"center_x":0.3,"center_y":0.7,"size_hint_x":0.2,"size_hint_y":0.2})" << true << 0.3 << 0.7;
        // The centre must stay half a size away from each edge: with width 0.2 it may lie in 0.1
        // to 0.9, so 0.95 becomes 0.9. The next row does the same at the bottom, where height 0.4
        // lifts 0.0 to 0.2.
        QTest::newRow("past the right edge") << R"({"center_x":0.95,"center_y":0.5,"size_hint_x":0.2,"size_hint_y":0.4})" << true << 0.9 << 0.5;
        QTest::newRow("below the bottom") << R"({"center_x":0.5,"center_y":0.0,"size_hint_x":0.2,"size_hint_y":0.4})" << true << 0.5 << 0.2;
        // A width of 1.5 leaves no range for the centre, which then goes to the middle, 0.5.
        QTest::newRow("larger than the area") << R"({"center_x":0.1,"center_y":0.5,"size_hint_x":1.5,"size_hint_y":0.4})" << true << 0.5 << 0.5;
        QTest::newRow("a key missing") << R"({"center_x":0.5,"center_y":0.5,"size_hint_x":0.2})" << false << 0.0 << 0.0;
        QTest::newRow("a key not a number") << R"({"center_x":"0.5","center_y":0.5,"size_hint_x":0.2,"size_hint_y":0.2})" << false << 0.0 << 0.0;
    }
    void stored_entries() {
        QFETCH(QString, entry);
        QFETCH(bool, placed);
        QFETCH(double, cx);
        QFETCH(double, cy);
        const auto p = placement_from_entry(parse_json(entry.toStdString()));
        QCOMPARE(p.has_value(), placed);
        // Rows with no placement carry 0.0 only as filler, so the centre is not compared for them.
        if (!p) return;
        QCOMPARE(p->center_x, cx);
        QCOMPARE(p->center_y, cy);
    }

    void snap_options_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("label");
        QTest::newRow("off") << "0" << 0 << "Snap: Off";
        QTest::newRow("5") << "5" << 5 << "Snap: 5%";
        QTest::newRow("10") << "10" << 10 << "Snap: 10%";
        QTest::newRow("3 is no option") << "3" << 0 << "Snap: Off";
        // The stored value must be a JSON integer: 5.0 and the string "5" both fall back to 0,
        // although they read as five.
        QTest::newRow("not whole") << "5.0" << 0 << "Snap: Off";
        QTest::newRow("text") << "\"5\"" << 0 << "Snap: Off";
        QTest::newRow("null") << "null" << 0 << "Snap: Off";
    }
    void snap_options() {
        QFETCH(QString, stored);
        QFETCH(int, percent);
        QFETCH(QString, label);
        const int got = normalize_snap_percent(parse_json(stored.toStdString()));
        QCOMPARE(got, percent);
        QCOMPARE(QString::fromStdString(snap_grid_label(got)), label);
    }

    void move_rule_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("expected");
        QTest::newRow("flush at the top bound, nearer than line 700") << 730.0 << 0.0 << 750.0 << 750.0;
        QTest::newRow("onto the nearest line") << 420.0 << 0.0 << 750.0 << 400.0;
        QTest::newRow("flush at the low bound") << -30.0 << 0.0 << 750.0 << 0.0;
        QTest::newRow("no room") << 50.0 << 300.0 << 300.0 << 300.0;
        // 725 is 25 from both 700 and 750; the line is preferred to the upper bound.
        QTest::newRow("tie goes to the line before hi") << 725.0 << 0.0 << 750.0 << 700.0;
        QTest::newRow("tie of lo and the line") << 50.0 << 0.0 << 750.0 << 0.0;
    }
    void move_rule() {
        QFETCH(double, v);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, expected);
        QCOMPARE(snap_move_value(v, 100, lo, hi), expected);
    }

    void snapping_data() {
        QTest::addColumn<FreeRect>("frame");
        QTest::addColumn<FreeHandle>("handle");
        QTest::addColumn<FreeRect>("expected");
        // 10 % of 1000 x 500: steps of 100 and 50.
        QTest::newRow("move flush right") << FreeRect{730, 120, 250, 100} << FreeHandle::None << FreeRect{750, 100, 250, 100};
        QTest::newRow("move out at the bottom left") << FreeRect{-40, -30, 250, 100} << FreeHandle::None << FreeRect{0, 0, 250, 100};
        // Only the dragged corner's edges snap. The right edge goes from 360 to 400 and the bottom
        // from 120 to 100, while left 100 and top 280 stay, which gives 300x180.
        QTest::newRow("bottom right snaps right and bottom") << FreeRect{100, 120, 260, 160} << FreeHandle::BottomRight << FreeRect{100, 100, 300, 180};
        QTest::newRow("top left snaps left and top") << FreeRect{130, 100, 200, 170} << FreeHandle::TopLeft << FreeRect{100, 100, 230, 150};
        // The right edge, 320, is the fixed one, so reaching the minimum width of 50 pushes the
        // left edge back to 270, off the grid lines.
        QTest::newRow("top left kept at least the minimum") << FreeRect{300, 100, 20, 100} << FreeHandle::TopLeft << FreeRect{270, 100, 50, 100};
        QTest::newRow("larger than the area") << FreeRect{-10, -10, 1200, 800} << FreeHandle::TopRight << FreeRect{0, 0, 1000, 500};
    }
    void snapping() {
        QFETCH(FreeRect, frame);
        QFETCH(FreeHandle, handle);
        QFETCH(FreeRect, expected);
        // The arguments after the handle are the snap percent, the area's width and height, and
        // the minimum size.
        QCOMPARE(freemath_text(snap_frame(frame, handle, 10, 1000, 500, 50)), freemath_text(expected));
    }

    // With snapping off even a frame partly outside the area, here at left -40, comes back
    // unchanged; the clamping belongs to the snapping path.
    void no_snap_leaves_the_frame() {
        const FreeRect r{-40, 20, 250, 100};
        QCOMPARE(snap_frame(r, FreeHandle::None, 0, 1000, 500, 50), r);
    }

    // The top left corner: the right edge stays, the width never drops under the minimum nor
    // does the left edge pass the area's.
    void corner_resize_data() {
        QTest::addColumn<FreeHandle>("handle");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<FreeRect>("expected");
        const FreeRect start{200, 100, 300, 200};
        Q_UNUSED(start);
        QTest::newRow("top left wider and higher") << FreeHandle::TopLeft << -50.0 << 40.0 << FreeRect{150, 100, 350, 240};
        // A step that breaks a limit is dropped for that side, not cut to fit: 300 - 280 would
        // leave a width of 20, under 50, so the width stays 300 instead of becoming 50.
        QTest::newRow("top left under the minimum") << FreeHandle::TopLeft << 280.0 << 0.0 << FreeRect{200, 100, 300, 200};
        QTest::newRow("top left past the left edge") << FreeHandle::TopLeft << -250.0 << 0.0 << FreeRect{200, 100, 300, 200};
        // Ending exactly on the area's edge is inside it.
        QTest::newRow("top left onto the left edge") << FreeHandle::TopLeft << -200.0 << 0.0 << FreeRect{0, 100, 500, 200};
        QTest::newRow("top right onto the right and top edges") << FreeHandle::TopRight << 500.0 << 200.0 << FreeRect{200, 100, 800, 400};
        QTest::newRow("bottom left onto the bottom edge") << FreeHandle::BottomLeft << 0.0 << -100.0 << FreeRect{200, 0, 300, 300};
        QTest::newRow("bottom right moves the bottom") << FreeHandle::BottomRight << 100.0 << -50.0 << FreeRect{200, 50, 400, 250};
        // The sides are judged separately. Left moves from 200 to 100, but the bottom would land
        // at -50, so bottom and height keep their starting values.
        QTest::newRow("bottom left past the bottom, width taken") << FreeHandle::BottomLeft << -100.0 << -150.0 << FreeRect{100, 100, 400, 200};
        QTest::newRow("top right past the top") << FreeHandle::TopRight << 10.0 << 300.0 << FreeRect{200, 100, 310, 200};
    }
    void corner_resize() {
        QFETCH(FreeHandle, handle);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(FreeRect, expected);
        const FreeRect start{200, 100, 300, 200};
        QCOMPARE(freemath_text(resize_by_corner(start, start, handle, dx, dy, 1000, 500, 50)), freemath_text(expected));
    }

    // The raw centre is (100, 100), or 0.1 across, but a width of 0.4 needs at least 0.2. The way
    // back therefore gives left 0 rather than -100, with the size unchanged.
    void relative_round_trip() {
        const FreeRect r{-100, 50, 400, 100};  // partly out on the left
        const FreePlacement p = relative_placement(r, 1000, 500);
        QCOMPARE(p.center_x, 0.2);  // pulled inside
        QCOMPARE(p.size_hint_x, 0.4);
        QCOMPARE(p.center_y, 0.2);
        const FreeRect back = absolute_rect(p, 1000, 500);
        QCOMPARE(freemath_text(back), QString("0,50 400x100"));
    }

    // The point is measured from the frame's bottom left, and the last argument is the side of the
    // corner zones. In a 30x30 frame with zones of 20, the point (15, 15) lies in all four, so the
    // order of the checks decides.
    void handle_order() {
        QCOMPARE(handle_at(5, 5, 100, 100, 20), FreeHandle::BottomLeft);
        QCOMPARE(handle_at(95, 95, 100, 100, 20), FreeHandle::TopRight);
        QCOMPARE(handle_at(50, 50, 100, 100, 20), FreeHandle::None);
        // A frame so small that the corners overlap: bottom right wins.
        QCOMPARE(handle_at(15, 15, 30, 30, 20), FreeHandle::BottomRight);
    }

    // Both ends count as lines, so 1000 in steps of 100 gives 11. A leftover of 0.4 adds none, and
    // at 999 the last line is 900. A span is centred on its line, 499 for a width of 2 at 500,
    // unless that would cross an edge.
    void grid_lines() {
        const auto xs = snap_grid_positions(1000, 100);
        QCOMPARE(xs.size(), size_t(11));
        QCOMPARE(xs.back(), 1000.0);
        QCOMPARE(snap_grid_positions(1000.4, 100).size(), size_t(11));
        QCOMPARE(snap_grid_positions(999, 100).size(), size_t(10));
        QCOMPARE(snap_line_span(0, 2, 1000).first, 0.0);      // shifted inside at the left
        QCOMPARE(snap_line_span(1000, 2, 1000).first, 998.0); // and at the right
        QCOMPARE(snap_line_span(500, 2, 1000).first, 499.0);
    }
};

VELMOR_TEST_MAIN(TestLayoutFreeformMath)
#include "tst_layout_freeform_math.moc"
