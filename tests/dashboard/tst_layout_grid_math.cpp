// The grouped grid's arithmetic: the two normalising rules, the snapped drag deltas, the edits
// of a gesture with push-down, the legacy rows form and the wide and phone layouts.
#include "dashboard/layouts/flow_grid_math.h"

#include "support/test_main.h"

using namespace velmor;
using namespace velmor::dashboard;

// Pins down the grid's arithmetic as pure functions, with no window, page or gauge built. Slots
// with a table get their rows from the slot of the same name ending in _data; each row is fetched
// by column name, passed to one function and compared with the expected result. The metatype
// declarations let the project's own types travel through those tables. No state passes from one
// slot to the next, so a new case is one more row or one more comparison.
Q_DECLARE_METATYPE(velmor::dashboard::GridPlacement)
Q_DECLARE_METATYPE(velmor::dashboard::FlowEditMode)
Q_DECLARE_METATYPE(std::vector<velmor::dashboard::GridPlacement>)

namespace {

GridPlacement layoutgrid_p(int x, int y, int w, int h) { return {x, y, w, h}; }

}  // namespace

// Qt Test finds the slots by name through the meta-object, so a slot and its _data partner must be
// renamed together.
class TestLayoutGridMath : public QObject {
    Q_OBJECT
private slots:
    void normalise_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<bool>("storage");
        QTest::addColumn<GridPlacement>("expected");
        // The two rules differ in the default height, 1 for an edit and 2 for a stored grid.
        QTest::newRow("edit: all missing") << "{}" << false << layoutgrid_p(0, 0, 24, 1);
        QTest::newRow("store: all missing") << "{}" << true << layoutgrid_p(0, 0, 24, 2);
        // An edit holds x at the last column, 23, which leaves room for a width of 1; the stored
        // rule below sends the same x back to 0 and keeps the width of 8.
        QTest::newRow("edit: x past the columns") << R"({"x":30,"y":1,"w":8,"h":3})" << false << layoutgrid_p(23, 1, 1, 3);
        QTest::newRow("store: x past the columns") << R"({"x":30,"y":1,"w":8,"h":3})" << true << layoutgrid_p(0, 1, 8, 3);
        QTest::newRow("store: no h") << R"({"x":4,"y":2,"w":6})" << true << layoutgrid_p(4, 2, 6, 2);
        // Fractions are dropped, not rounded: a width of 3.99 gives 3.
        QTest::newRow("fractions cut") << R"({"x":2.9,"y":1.5,"w":3.99,"h":1.2})" << true << layoutgrid_p(2, 1, 3, 1);
        QTest::newRow("negative and zero") << R"({"x":-3,"y":-1,"w":0,"h":0})" << false << layoutgrid_p(0, 0, 1, 1);
        QTest::newRow("width cut at the edge") << R"({"x":20,"y":0,"w":10,"h":1})" << true << layoutgrid_p(20, 0, 4, 1);
        // The quoted x gives 0 instead of 5, and h takes the stored default of 2.
        QTest::newRow("text counts as missing") << R"({"x":"5","y":0,"w":4,"h":"2"})" << true << layoutgrid_p(0, 0, 4, 2);
        // 1e300 fits no int, and converting it unbounded would be undefined in C++, so the limit
        // of 1000000 has to apply before the conversion.
        QTest::newRow("huge values bounded") << R"({"x":0,"y":1e300,"w":4,"h":1e300})" << true << layoutgrid_p(0, 1000000, 4, 1000000);
    }
    void normalise() {
        QFETCH(QString, grid);
        QFETCH(bool, storage);
        QFETCH(GridPlacement, expected);
        const RawPlacement raw = RawPlacement::from_json(parse_json(grid.toStdString()));
        const GridPlacement got = storage ? normalize_stored_grid_config(raw, 24) : normalize_grid_config(raw, 24);
        QCOMPARE(got.to_json().dump(), expected.to_json().dump());
    }

    // The finger's travel in column steps, one move after another, and the snapped delta.
    void snap_hysteresis() {
        int d = 0;
        // The snapped value moves only when the travel is clearly more than half a step away from
        // it: 0.6 away stays, 0.69 away moves. So 2.5 coming from -1 stops at 2, while 3.5 coming
        // from 4 stays at 4.
        const std::vector<std::pair<double, int>> steps{{0.6, 0}, {0.7, 1}, {0.4, 1}, {0.3, 0}, {-0.6, 0},
                                                        {-0.7, -1}, {2.5, 2}, {3.69, 4}, {3.5, 4}};
        for (const auto& [raw, expected] : steps) {
            // The last result goes back in as the state; with 0 passed each time, 0.4 would give 0
            // instead of the expected 1.
            d = snap_delta(raw, d);
            QVERIFY2(d == expected, qPrintable(QString("raw %1 gave %2, not %3").arg(raw).arg(d).arg(expected)));
        }
    }

    void edits_data() {
        QTest::addColumn<FlowEditMode>("mode");
        QTest::addColumn<GridPlacement>("start");
        QTest::addColumn<int>("dc");
        QTest::addColumn<int>("dr");
        QTest::addColumn<GridPlacement>("expected");
        // x becomes 18, and the width is cut to the 24 - 18 = 6 columns left.
        QTest::newRow("drag right against the edge") << FlowEditMode::Drag << layoutgrid_p(16, 0, 8, 2) << 2 << 0 << layoutgrid_p(18, 0, 6, 2);
        // Stopped at column 0 and row 0, the panel keeps its full width, unlike at the right edge.
        QTest::newRow("drag left past column 0") << FlowEditMode::Drag << layoutgrid_p(2, 3, 8, 2) << -5 << -9 << layoutgrid_p(0, 0, 8, 2);
        // The right edge stays at column 10: x goes from 4 to 2 and the width from 6 to 8. The row
        // delta changes the height, not y.
        QTest::newRow("resize left") << FlowEditMode::ResizeLeft << layoutgrid_p(4, 0, 6, 2) << -2 << 1 << layoutgrid_p(2, 0, 8, 3);
        // x follows the delta to 13 while the width, 6 - 9, is raised to 1, so here the right edge
        // does not stay at 10.
        QTest::newRow("resize left to one column") << FlowEditMode::ResizeLeft << layoutgrid_p(4, 0, 6, 2) << 9 << -5 << layoutgrid_p(13, 0, 1, 1);
        QTest::newRow("resize right") << FlowEditMode::ResizeRight << layoutgrid_p(4, 0, 6, 2) << 3 << 2 << layoutgrid_p(4, 0, 9, 4);
        QTest::newRow("resize right past the edge") << FlowEditMode::ResizeRight << layoutgrid_p(20, 0, 2, 2) << 9 << 0 << layoutgrid_p(20, 0, 4, 2);
        QTest::newRow("phone resize keeps x and w") << FlowEditMode::PhoneResize << layoutgrid_p(5, 1, 7, 2) << 4 << 3 << layoutgrid_p(5, 1, 7, 5);
    }
    void edits() {
        QFETCH(FlowEditMode, mode);
        QFETCH(GridPlacement, start);
        QFETCH(int, dc);
        QFETCH(int, dr);
        QFETCH(GridPlacement, expected);
        QCOMPARE(edited_placement(mode, start, dc, dr, 24).to_json().dump(), expected.to_json().dump());
    }

    void push_down_data() {
        QTest::addColumn<std::vector<GridPlacement>>("in");
        QTest::addColumn<int>("active");
        QTest::addColumn<std::vector<GridPlacement>>("out");
        // The active panel holds rows 1 and 2, so the first goes to row 3; the second then meets
        // the first, now on rows 3 and 4, and goes to row 5. Results keep the order of the input,
        // not of the rows.
        QTest::newRow("dropped onto another, which cascades onto a third")
            << std::vector{layoutgrid_p(0, 0, 12, 2), layoutgrid_p(0, 2, 12, 2), layoutgrid_p(0, 1, 12, 2)} << 2
            << std::vector{layoutgrid_p(0, 3, 12, 2), layoutgrid_p(0, 5, 12, 2), layoutgrid_p(0, 1, 12, 2)};
        QTest::newRow("touching edges stay")
            << std::vector{layoutgrid_p(0, 0, 12, 2), layoutgrid_p(12, 0, 12, 2), layoutgrid_p(0, 2, 24, 1)} << 0
            << std::vector{layoutgrid_p(0, 0, 12, 2), layoutgrid_p(12, 0, 12, 2), layoutgrid_p(0, 2, 24, 1)};
        QTest::newRow("gaps are not closed")
            << std::vector{layoutgrid_p(0, 5, 6, 1), layoutgrid_p(6, 9, 6, 1)} << -1
            << std::vector{layoutgrid_p(0, 5, 6, 1), layoutgrid_p(6, 9, 6, 1)};
        // Columns 4 to 7 are shared. The panel at row 0 stays although it comes second in the
        // list, so the row decides here and not the index.
        QTest::newRow("without an active panel the upper one stays")
            << std::vector{layoutgrid_p(0, 1, 8, 2), layoutgrid_p(4, 0, 8, 2)} << -1
            << std::vector{layoutgrid_p(0, 2, 8, 2), layoutgrid_p(4, 0, 8, 2)};
        // The two passive panels share no column; each meets just the active one, which ends at
        // row 1, so both land on row 1 side by side.
        QTest::newRow("pushed below the lowest of those it meets")
            << std::vector{layoutgrid_p(0, 0, 4, 1), layoutgrid_p(4, 0, 4, 3), layoutgrid_p(0, 0, 8, 1)} << 2
            << std::vector{layoutgrid_p(0, 1, 4, 1), layoutgrid_p(4, 1, 4, 3), layoutgrid_p(0, 0, 8, 1)};
    }
    void push_down() {
        QFETCH(std::vector<GridPlacement>, in);
        QFETCH(int, active);
        QFETCH(std::vector<GridPlacement>, out);
        // A negative index in the table stands for no active panel and must be turned into nullopt
        // before the cast to size_t, which would make it a huge index.
        const auto got = resolve_overlaps(in, 24, active < 0 ? std::nullopt : std::optional<size_t>(size_t(active)));
        Json g = Json::array(), e = Json::array();
        for (const auto& p : got) g.push_back(p.to_json());
        for (const auto& p : out) e.push_back(p.to_json());
        QCOMPARE(g.dump(), e.dump());
    }

    void next_placement() {
        QCOMPARE(next_grid_config({}, 24), layoutgrid_p(0, 0, 24, 1));
        // The new panel takes the full width below the lowest bottom edge: the larger of 0 + 2 and
        // 1 + 4 is 5.
        QCOMPARE(next_grid_config({layoutgrid_p(0, 0, 8, 2), layoutgrid_p(8, 1, 8, 4)}, 24), layoutgrid_p(0, 5, 24, 1));
    }

    void legacy_rows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");  // x,y,w per gauge
        QTest::newRow("3") << 3 << "0,0,8 8,0,8 16,0,8";
        // 24 / 5 is rounded up to 5 columns, and the last gauge takes the 4 that remain.
        QTest::newRow("5") << 5 << "0,0,5 5,0,5 10,0,5 15,0,5 20,0,4";
        QString thirty;
        // At most 24 gauges fit in a row, one column each. The other six start at y 2, below the
        // height of 2, and share the columns at 24 / 6 = 4 each.
        for (int i = 0; i < 24; ++i) thirty += QString("%1,0,1 ").arg(i);
        for (int i = 0; i < 6; ++i) thirty += QString("%1,2,4 ").arg(i * 4);
        QTest::newRow("30") << 30 << thirty.trimmed();
    }
    void legacy_rows() {
        QFETCH(int, count);
        QFETCH(QString, expected);
        Json row = Json::array();
        for (int i = 0; i < count; ++i)
            row.push_back({{"config", {{"Gauge Type", {{"gauge", "Digital"}}}, {"Splitter height", 0.4}, {"n", i}}}});
        // The empty second row must add no entry, or the joined text would be longer than
        // expected.
        const Json rows = Json::array({row, Json::array()});
        QVERIFY(is_legacy_gauges(rows));
        const Json out = convert_legacy_gauges(rows, 24);
        QStringList got;
        for (size_t i = 0; i < out.size(); ++i) {
            const Json& e = out[i];
            got << QString("%1,%2,%3").arg(e["grid"]["x"].get<int>()).arg(e["grid"]["y"].get<int>()).arg(e["grid"]["w"].get<int>());
            QCOMPARE(e["grid"]["h"].get<int>(), 2);
            QVERIFY(!e["config"].contains("Splitter height"));
            // The number given to each gauge shows that its config is carried over and the order
            // kept.
            QCOMPARE(e["config"]["n"].get<size_t>(), i);
        }
        QCOMPARE(got.join(' '), expected);
        QVERIFY(!is_legacy_gauges(Json::array({Json{{"grid", {}}, {"config", {}}}})));
        QVERIFY(!is_legacy_gauges(Json::array()));
    }

    void layout_normalised() {
        const Json got = normalize_layout(parse_json(R"({"version":1,"columns":0,"row_height":2.7,"gap":-4,"theme":{"a":[1,2]}})"));
        // Comparing the dumped text checks the order of the keys too. Columns are raised to 1, the
        // gap to 0, and the theme passes through untouched.
        QCOMPARE(got.dump(), std::string(R"({"version":2,"columns":1,"row_height":2,"gap":0,"theme":{"a":[1,2]}})"));
        QCOMPARE(normalize_layout(Json()).dump(), std::string(R"({"version":2,"columns":24,"row_height":100,"gap":6})"));
    }

    void pixel_layouts() {
        FlowGridMetrics m;
        // 24 cells of 40 with 23 gaps of 6 make 1098, so one column step is 46 and one row step
        // 106.
        m.width = 24 * 40 + 23 * 6;  // cells of 40
        QCOMPARE(m.cell_width(), 40.0);
        const std::vector<GridPlacement> ps{layoutgrid_p(2, 1, 3, 2), layoutgrid_p(0, 0, 24, 1), layoutgrid_p(22, 1, 6, 1)};
        const FlowGridLayout wide = layout_wide(ps, m);
        // x is 2 * 46 and y 1 * 106; a panel also covers the gaps inside it, two across and one
        // down.
        QCOMPARE(wide.rects[0], QRectF(92, 106, 3 * 40 + 12, 206));
        QCOMPARE(wide.rects[2].width(), 2 * 40 + 6.0);  // cut at the last column
        QCOMPARE(wide.content_height, 3 * 100 + 2 * 6.0);
        // Rects stay at the index of their placement although the panels are stacked in another
        // order: 0 to 100, 106 to 312, then 318 to 418.
        const FlowGridLayout phone = layout_phone(ps, m);
        // y, x order: the full-width one, then column 2, then column 22.
        QCOMPARE(phone.rects[1], QRectF(0, 0, m.width, 100));
        QCOMPARE(phone.rects[0], QRectF(0, 106, m.width, 206));
        QCOMPARE(phone.rects[2], QRectF(0, 318, m.width, 100));
        QCOMPARE(phone.content_height, 418.0);
        // The 23 gaps alone need 138, so the computed cell width would be negative without the
        // lower limit of 1.
        m.width = 10;  // narrower than the gaps: cells of 1 dp
        QCOMPARE(m.cell_width(), 1.0);
        QCOMPARE(layout_wide({}, m).content_height, 1.0);
    }

    void ghost() {
        const QRectF r(100, 100, 200, 100);
        QCOMPARE(ghost_rect(FlowEditMode::Drag, r, r, 30, -20), QRectF(130, 80, 200, 100));
        QCOMPARE(ghost_rect(FlowEditMode::ResizeRight, r, r, 30, 20), QRectF(100, 100, 230, 120));
        QCOMPARE(ghost_rect(FlowEditMode::ResizeLeft, r, r, 50, 0), QRectF(150, 100, 150, 100));
        // Width and height both come to 10 and are raised to 48; x becomes 300 - 48 = 252, so that
        // the right edge stays in place.
        QCOMPARE(ghost_rect(FlowEditMode::ResizeLeft, r, r, 190, -90), QRectF(252, 100, 48, 48));
        // The sideways travel is ignored on the phone, and the height of 30 is raised to 48.
        QCOMPARE(ghost_rect(FlowEditMode::PhoneResize, r, r, 50, -70), QRectF(100, 100, 200, 48));
    }

    void handles() {
        // A true first argument hides all the handles, whatever the second says. The inner
        // parentheses are needed because the macro would split the braces at their commas.
        QCOMPARE(handle_alphas(true, true, false), (FlowHandleAlphas{0, 0, 0}));
        QCOMPARE(handle_alphas(false, false, false), (FlowHandleAlphas{0.35, 0.5, 0.35}));
        QCOMPARE(handle_alphas(false, true, false), (FlowHandleAlphas{0.65, 0.75, 0.65}));
        // With the third argument set, the first two alphas drop to 0 and the last keeps its 0.65.
        QCOMPARE(handle_alphas(false, true, true), (FlowHandleAlphas{0, 0, 0.65}));
    }
};

VELMOR_TEST_MAIN(TestLayoutGridMath)
#include "tst_layout_grid_math.moc"
