// The fading tile button: fade steps on the clock, pulsing, the tile colours under the pointer,
// and its look clicked in a window.
#include "support/dialog_kit.h"

#include "support/fake_clock.h"
#include "uix/button/fadeable_widget.h"
#include "uix/button/label_icon_button.h"

#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::FakeClock;

namespace {

// Runs fade steps until none is scheduled; the number of steps that changed the alpha.
int run_steps(FakeClock& clock, FadeableWidget& w, int limit = 200) {
    // The limit ends the loop for a widget that never comes to rest, such as one that pulses. Time
    // passes only through the fake clock, so nothing really waits.
    int changes = 0;
    QSignalSpy spy(&w, &FadeableWidget::current_alphaChanged);
    for (int i = 0; i < limit && w.transition_running(); ++i)
        clock.advance(FadeableWidget::FADE_INTERVAL);
    changes = spy.count();
    return changes;
}

// The colour is taken by value, so the caller's stays as it was. It lets a test compare the tile's
// colour while a pulse is changing the alpha.
QColor with_alpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

}  // namespace

class TestLabelIconButton : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so the style is set before any QML is
    // loaded.
    void initTestCase() { velmor::testing::use_material_style(); }

    void fade_and_brighten() {
        // Declared before the widget, so the clock outlives the widget whose steps run on it.
        FakeClock clock;
        FadeableWidget w;
        w.set_fade_color(QColor::fromRgbF(1, 1, 1, 0.8));
        w.fade();
        QCOMPARE(run_steps(clock, w), 14);  // 0.8 to 0.1 in 0.05 steps: 0.7 s
        // QColor keeps alpha as a 16-bit integer, so 0.1 does not come back exactly.
        QVERIFY(qAbs(w.fade_color().alphaF() - 0.1) < 0.005);
        QVERIFY(!w.transition_running());

        const double start = clock.now();
        w.brighten();
        clock.advance(1.0);
        QCOMPARE(w.current_alpha(), 1.0);
        // A second brighten within the burst does not push the fade-back later.
        w.brighten();
        // One second has passed, so this advances 3.99 s, to 4.99 s after the first brighten. The
        // next 0.02 s crosses the end of the burst at 5 s; had the second call restarted it, the
        // end would be at 6 s.
        clock.advance(5.0 - (clock.now() - start) - 0.01);
        QCOMPARE(w.current_alpha(), 1.0);
        clock.advance(0.02);
        run_steps(clock, w);
        QVERIFY(qAbs(w.current_alpha() - 0.1) < 1e-6);
    }

    void pulsing_cycles_until_stopped() {
        FakeClock clock;
        FadeableWidget w;
        w.set_fade_color(QColor::fromRgbF(1, 0, 0, 0.1));
        w.set_pulsing(true);
        QVERIFY(w.transition_running());
        bool reached_top = false, back_down = false;
        for (int i = 0; i < 60; ++i) {
            clock.advance(FadeableWidget::FADE_INTERVAL);
            if (w.current_alpha() >= 1.0 - 1e-9) reached_top = true;
            // The pulse starts at 0.1, so a low alpha counts only after the top was reached.
            if (reached_top && w.current_alpha() <= 0.1 + 1e-9) back_down = true;
        }
        QVERIFY(reached_top);
        QVERIFY(back_down);
        QVERIFY(w.transition_running());
        w.set_pulsing(false);
        // Stopping lets the remaining steps run out, after which none may be scheduled.
        run_steps(clock, w);
        QVERIFY(!w.transition_running());
    }

    void disabled_stops_the_steps() {
        FakeClock clock;
        FadeableWidget w;
        w.set_fade_color(QColor::fromRgbF(1, 1, 1, 1));
        w.fade();
        clock.advance(FadeableWidget::FADE_INTERVAL * 3);
        const double at = w.current_alpha();
        w.setEnabled(false);
        // A full fade from 1 to 0.1 takes 18 steps of 0.05 s, or 0.9 s, so a fade still running
        // would show within these two seconds.
        clock.advance(2.0);
        QCOMPARE(w.current_alpha(), at);
        QVERIFY(!w.transition_running());
    }

    void tile_colours() {
        FakeClock clock;
        LabelIconButton b;
        // pointer_at judges inside and outside by this size: x = 500 is past the width of 120.
        b.setSize({120, 50});
        QCOMPARE(b.fade_color(), b.primary_dark());
        b.pointer_at({10, 10});
        QCOMPARE(b.fade_color(), b.primary_light());
        b.pointer_at({500, 10});
        QCOMPARE(b.fade_color(), b.primary_dark());

        // Pulsing keeps the primary colour; the pointer changes nothing while it pulses.
        b.set_pulsing(true);
        clock.advance(FadeableWidget::FADE_INTERVAL * 4);
        QCOMPARE(with_alpha(b.fade_color(), 1), b.primary());
        b.pointer_at({10, 10});
        QCOMPARE(with_alpha(b.fade_color(), 1), b.primary());

        // Disabled: the pulse stops in place in the primary colour; enabled again, it pulses.
        b.setEnabled(false);
        // Compared without with_alpha, so the disabled tile must show the primary colour at full
        // alpha, whatever point the pulse had reached.
        QCOMPARE(b.fade_color(), b.primary());
        clock.advance(1.0);
        QCOMPARE(b.fade_color(), b.primary());
        // Disabling does not clear the pulsing flag, so the steps start again without another
        // set_pulsing.
        b.setEnabled(true);
        QVERIFY(b.transition_running());
        clock.advance(FadeableWidget::FADE_INTERVAL * 5);
        QVERIFY(b.current_alpha() < 1.0);
    }

    void look_clicks() {
        FakeClock clock;
        velmor::testing::LookWindow w({300, 200});
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* b = qobject_cast<LabelIconButton*>(create_in_window(w.get(), "LabelIconButton"));
        QVERIFY(b);
        b->setProperty("title", "Next");
        b->setProperty("icon", QString(QChar(0xf0a9)));
        b->setPosition({20, 20});
        velmor::testing::render_frame(w.get());
        auto* tile = b->findChild<QQuickItem*>("tile");
        QVERIFY(tile);
        QCOMPARE(tile->property("color").value<QColor>(), b->primary_dark());
        QSignalSpy released(b, &LabelIconButton::on_release);
        const QPoint centre = velmor::testing::centre_of(b);
        // The tile follows the window's pointer, also where another item lies over it.
        auto* cover = new QQuickItem(w.content());
        // The cover is the newest child and takes hover events, so hover delivery by itself would
        // end at it and not at the tile.
        cover->setAcceptHoverEvents(true);
        cover->setSize({300, 200});
        QTest::mouseMove(w.get(), centre);
        QCOMPARE(b->fade_color(), b->primary_light());
        QTest::mouseMove(w.get(), QPoint(290, 190));
        QCOMPARE(b->fade_color(), b->primary_dark());
        delete cover;
        QTest::mousePress(w.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(b->fade_color(), b->primary());
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(released.count(), 1);
        // The pointer is still over the tile, but after the release the colour is the dark one and
        // not the light one of hovering.
        QCOMPARE(b->fade_color(), b->primary_dark());
    }
};

VELMOR_TEST_MAIN(TestLabelIconButton)
#include "tst_label_icon_button.moc"
