// The progress indicators: the stepper's shapes, the shared live pulse on the fake clock, and
// the busy spinner's look.
#include "support/dialog_kit.h"
#include "support/fake_clock.h"

#include "uix/progress/live_pulse.h"
#include "uix/progress/progress_stepper.h"

#include <QQmlComponent>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using Kind = StepperLayout::Kind;

namespace {

// The kinds of the circles as text: "D" done, "C" current, "P" pending.
QString kinds(const StepperLayout& l) {
    // One letter per circle, left to right, so comparing the string checks the number of circles
    // as well as their kinds. A kind that is neither Done nor Current shows as P.
    QString out;
    for (const auto& c : l.circles) out += c.kind == Kind::Done ? 'D' : c.kind == Kind::Current ? 'C' : 'P';
    return out;
}

// One character per connecting line, "g" for a completed one, so the string's length also checks
// that there is one line fewer than circles.
QString line_states(const StepperLayout& l) {
    QString out;
    for (const auto& line : l.lines) out += line.completed ? 'g' : '-';
    return out;
}

}  // namespace

class TestProgressIndicators : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the style is chosen before a test loads
    // its QML.
    void initTestCase() { velmor::testing::use_material_style(); }

    void stepper_layout_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("circles");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<double>("radius");
        // Steps count from 1: with current 3 of 4, circles 1 and 2 are done, and so are the two
        // lines that leave them.
        QTest::newRow("one step: one circle, no line") << QSizeF(200, 40) << 1 << 1 << "C" << "" << 15.0;
        QTest::newRow("step 1 of 4") << QSizeF(200, 40) << 4 << 1 << "CPPP" << "---" << 15.0;
        QTest::newRow("step 3 of 4") << QSizeF(200, 40) << 4 << 3 << "DDCP" << "gg-" << 15.0;
        // One past the last step means finished: 5 of 4 leaves no circle current.
        QTest::newRow("all of 4 done") << QSizeF(200, 40) << 4 << 5 << "DDDD" << "ggg" << 15.0;
        // The radius is half the height, capped at 15: 20 high gives 10, while 40 and 100 high
        // would give 20 and 50 and stop at 15.
        QTest::newRow("20 high: radius 10") << QSizeF(200, 20) << 3 << 2 << "DCP" << "g-" << 10.0;
        QTest::newRow("100 high: radius 15") << QSizeF(200, 100) << 3 << 2 << "DCP" << "g-" << 15.0;
        QTest::newRow("no width: nothing") << QSizeF(0, 40) << 3 << 1 << "" << "" << 0.0;
    }
    void stepper_layout() {
        QFETCH(QSizeF, size);
        QFETCH(int, steps);
        QFETCH(int, current);
        QFETCH(QString, circles);
        QFETCH(QString, lines);
        QFETCH(double, radius);
        // Set off from the origin, so a layout that ignores the frame's position fails. At 200 x
        // 40 the first centre is (25, 25) and the last x is 195.
        const QRectF frame(QPointF(10, 5), size);
        // Qualified in full because inside the class the plain name finds the test slot, which
        // hides the free function.
        const StepperLayout l = velmor::uix::stepper_layout(frame, steps, current);
        QCOMPARE(kinds(l), circles);
        QCOMPARE(line_states(l), lines);
        QCOMPARE(l.radius, radius);
        // The row without width ends here, as front() and back() need at least one circle.
        if (l.circles.empty()) return;
        const double r = l.radius;
        QCOMPARE(l.circles.front().centre, QPointF(frame.x() + r, frame.center().y()));
        // A single circle stays at the left end, x 25 in the 200 wide frame, so the right end is
        // checked only from two steps up.
        if (steps > 1) QCOMPARE(l.circles.back().centre.x(), frame.right() - r);
        // Lines run between the edges of neighbouring circles.
        for (size_t i = 0; i < l.lines.size(); ++i) {
            QCOMPARE(l.lines[i].from.x(), l.circles[i].centre.x() + r);
            QCOMPARE(l.lines[i].to.x(), l.circles[i + 1].centre.x() - r);
        }
    }

    void check_mark_points_down_then_up() {
        // Step 2 of 2 makes the first circle a done one, which carries the check mark.
        const StepperLayout l = velmor::uix::stepper_layout(QRectF(0, 0, 100, 30), 2, 2);
        const auto& check = l.circles.front().check;
        // A failed QCOMPARE leaves the test, so the indexes below are reached only with three
        // points.
        QCOMPARE(check.size(), size_t(3));
        const double cy = 15;
        QCOMPARE(check[0].y(), cy);
        QVERIFY(check[1].y() > cy);  // the tick's foot lies below the middle (y down)
        QVERIFY(check[2].y() < cy);
        QVERIFY(check[0].x() < check[1].x() && check[1].x() < check[2].x());
    }

    void stepper_operations() {
        ProgressStepper s;
        s.setProperty("steps", 4);
        s.complete_steps();
        // Steps plus one, the same value that the layout table draws as all done.
        QCOMPARE(s.current_step(), 5);
        s.reset_steps();
        QCOMPARE(s.current_step(), 1);
    }

    void live_pulse_curve_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("opacity");
        // A cycle lasts 1.1 s: 0.6 s down from 1 to 0.5, then 0.5 s up again. At 0.85 half of the
        // rise is over, hence 0.75.
        QTest::newRow("start") << 0.0 << 1.0;
        QTest::newRow("half-way down") << 0.3 << 0.75;
        QTest::newRow("bottom") << 0.6 << 0.5;
        QTest::newRow("half-way up") << 0.85 << 0.75;
        QTest::newRow("next cycle") << 1.1 << 1.0;
        // Three whole cycles take 3.3 s, which leaves 0.6 s, the bottom.
        QTest::newRow("later cycle, bottom") << 3.9 << 0.5;
    }
    void live_pulse_curve() {
        QFETCH(double, t);
        QFETCH(double, opacity);
        // The tolerance absorbs the rounding of times such as 3.9 when they are wrapped into a
        // cycle.
        QVERIFY2(qAbs(LivePulse::opacity_at(t) - opacity) < 1e-9, qPrintable(QString::number(LivePulse::opacity_at(t))));
    }

    void live_icons_pulse_together_in_steps() {
        velmor::testing::FakeClock clock;
        velmor::testing::LookWindow w({200, 100});
        auto* first = w.add("Velmor.Uix", "PulseLiveIndicatorIcon");
        QVERIFY(first);
        // The second icon is made 2 s later, so pulses timed from each icon's own creation would
        // be out of phase.
        clock.advance(2.0);
        auto* second = w.add("Velmor.Uix", "PulseLiveIndicatorIcon");
        QVERIFY(second);
        clock.advance(LivePulse::kStep * 4.5);  // half-way between two steps
        // Without this, two icons that never pulse would pass the comparison below.
        QVERIFY(first->opacity() < 1.0);
        QCOMPARE(second->opacity(), first->opacity());
        // Between two steps the opacity stands still.
        const double at = first->opacity();
        // 4.5 steps and a third come to about 4.83, still short of the next change at 5.
        clock.advance(LivePulse::kStep / 3);
        QCOMPARE(first->opacity(), at);
        second->setEnabled(false);
        QCOMPARE(second->opacity(), 0.0);
    }

    void spinner_hides_without_leaving_its_layout() {
        velmor::testing::LookWindow w({300, 300});
        QQmlComponent c(&w.engine);
        c.setData("import QtQuick\nimport QtQuick.Layouts\nimport Velmor.Uix\n"
                  "ColumnLayout { width: 300; height: 300\n"
                  "  GifProgressSpinner { objectName: 'spinner' }\n"
                  "  Rectangle { objectName: 'below'; Layout.preferredHeight: 20; Layout.fillWidth: true } }",
                  QUrl("qrc:/test/Spinner.qml"));
        auto* root = qobject_cast<QQuickItem*>(c.create());
        QVERIFY2(root, qPrintable(c.errorString()));
        // This sets only the visual parent; the object from create() still belongs to the test,
        // which deletes it at the end.
        root->setParentItem(w.content());
        // The layout places its items when a frame is prepared, so sizes and positions are read
        // only after one.
        velmor::testing::render_frame(w.get());
        auto* spinner = velmor::testing::find_named(root, "spinner");
        auto* below = velmor::testing::find_named(root, "below");
        QVERIFY(spinner && below);
        QCOMPARE(spinner->size(), QSizeF(75, 75));
        QCOMPARE(spinner->property("status").toInt(), 1);  // Ready: the image is there
        QVERIFY(spinner->property("playing").toBool());
        QCOMPARE(spinner->property("frameCount").toInt(), 30);
        QCOMPARE(spinner->opacity(), 1.0);
        const double below_y = below->y();
        spinner->setProperty("spinning", false);
        // Gives the layout the chance to move the item below; without this frame its y would be
        // unchanged even if the spinner had given up its place.
        velmor::testing::render_frame(w.get());
        QVERIFY(!spinner->property("playing").toBool());
        // Hidden by opacity, because a ColumnLayout closes the gap of an item that is not visible.
        QCOMPARE(spinner->opacity(), 0.0);
        QCOMPARE(below->y(), below_y);
        spinner->setProperty("spinning", true);
        QVERIFY(spinner->property("playing").toBool());
        QCOMPARE(spinner->opacity(), 1.0);
        delete root;
    }
};

VELMOR_TEST_MAIN(TestProgressIndicators)
#include "tst_progress_indicators.moc"
