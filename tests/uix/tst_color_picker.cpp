// The colour picker and the colour selector: sliders, the grid, the transparent cross, the
// layout switch at 400 dp, the swatch's touch zone, OK and CANCEL.
#include "support/dialog_kit.h"

#include "uix/host/window_host.h"
#include "uix/picker/color_picker_view.h"
#include "uix/picker/color_selector.h"
#include "uix/picker/swatch_label.h"
#include "uix/popup/responsive_dialog.h"

#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

// Checks the colour picker by itself and then through the selector that opens it in a dialog. Two
// helpers create the items in a window at known sizes, and the click points in the tests are
// worked out from those sizes. The picker holds a colour that sliders and grid both change; the
// selector hands its colour to the picker on opening and takes the result back only through OK.
// Tests that open the dialog use a ManualAnimationDriver with settle() to carry its opening and
// closing through.
class TestColorPicker : public QObject {
    Q_OBJECT

    ColorPickerView* picker_in(LookWindow& w, QSizeF size) {
        auto* p = qobject_cast<ColorPickerView*>(create_in_window(w.get(), "ColorPickerView"));
        p->setSize(size);
        return p;
    }

    // The selector covers x from 20 to 420 and y from 20 to 65 in the window. The tests rely on
    // this: a click at window x lands at x - 20 inside it, and y = 40 is within its height.
    ColorSelector* selector_in(LookWindow& w) {
        auto* s = qobject_cast<ColorSelector*>(create_in_window(w.get(), "ColorSelector"));
        s->setPosition({20, 20});
        s->setSize({400, 45});
        s->setProperty("text", "Needle colour");
        return s;
    }

private slots:
    void initTestCase() { use_material_style(); }

    void transparent_red_then_a_grid_colour() {
        LookWindow w{{800, 600}};
        QVERIFY(w.exposed());
        ColorPickerView* p = picker_in(w, {600, 320});
        // Full red with alpha 0: the red slider must still read 255, so a transparent colour keeps
        // its channels, while the cross marks it as invisible.
        p->set_color_selected(QColor::fromRgbF(1, 0, 0, 0));
        render_frame(w.get());
        QCOMPARE(p->slider_values(), (QList<int>{255, 0, 0, 0}));
        QQuickItem* cross = find_named(p, "transparent_cross");
        QVERIFY(cross && cross->isVisible());

        QQuickItem* green = find_named(p, "color_388E3C");
        QVERIFY(green);
        // The colour before this click has alpha 0, so a grid colour must replace the alpha as
        // well as the three channels; otherwise the cross would stay.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, centre_of(green));
        QCOMPARE(p->color_selected(), QColor(0x38, 0x8e, 0x3c, 255));
        QVERIFY(!cross->isVisible());
    }

    void sliders_set_one_component() {
        // Built as a plain object with no window or QML, so this covers the colour arithmetic
        // alone.
        ColorPickerView p;
        p.set_color_selected(QColor::fromRgbF(0.5, 0.25, 1, 1));
        // 0.5 * 255 = 127.5 reads as 127 and 0.25 * 255 = 63.75 as 63.
        QCOMPARE(p.slider_values(), (QList<int>{127, 63, 255, 255}));  // truncated, not rounded
        p.set_component(3, 128);
        // Component 3 is alpha. 128/255 is held exactly by QColor, since 128 * 257 = 32896 in its
        // 16-bit channel.
        QCOMPARE(p.color_selected().alphaF(), 128 / 255.0f);
        // Had the colour been rebuilt from the slider values, red would be 127/255, about 0.498,
        // and miss this margin. Changing one component must not wear down the others.
        QVERIFY(qAbs(p.color_selected().redF() - 0.5f) < 1e-4f);  // the other components stay
        p.set_component(0, 300);  // beyond the slider: its end
        QCOMPARE(p.slider_values()[0], 255);
    }

    void layout_switches_at_400_dp_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("399") << 399.0 << true;
        // The limit itself belongs to the side-by-side layout; stacking starts below it.
        QTest::newRow("400") << 400.0 << false;
    }
    void layout_switches_at_400_dp() {
        QFETCH(qreal, width);
        QFETCH(bool, stacked);
        // The window is 800 wide in both rows, so the switch has to follow the picker's own width
        // and not the window's.
        LookWindow w{{800, 800}};
        QVERIFY(w.exposed());
        ColorPickerView* p = picker_in(w, {width, 700});
        render_frame(w.get());
        QCOMPARE(p->stacked(), stacked);
        QQuickItem* preview = find_named(p, "color_preview");
        QQuickItem* grid = find_named(p, "color_grid");
        const QPointF pv = preview->mapToScene({0, 0});
        const QPointF gv = grid->mapToScene({0, 0});
        // Both positions are checked in both rows, so a grid that overlaps the preview, or is
        // placed diagonally from it, fails as well.
        QCOMPARE(gv.y() > pv.y() + preview->height(), stacked);  // grid below the preview
        QCOMPARE(gv.x() > pv.x() + preview->width(), !stacked);  // grid beside it
    }

    void swatch_zone_data() {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<bool>("opens");
        QTest::newRow("on the text") << 200.0 << false;
        QTest::newRow("the zone's left edge") << 355.0 << false;
        // In a width of 400 the zone starts at 400 - 44 = 356 and ends just before 400: the left
        // limit is inside, the right edge outside.
        QTest::newRow("44 dp from the right") << 356.0 << true;
        QTest::newRow("1 dp from the right") << 399.0 << true;
        QTest::newRow("the right edge") << 400.0 << false;
    }
    void swatch_zone() {
        QFETCH(qreal, x);
        QFETCH(bool, opens);
        QCOMPARE(is_on_swatch(x, 400), opens);
    }

    void release_on_the_swatch_opens_the_picker() {
        LookWindow w{{800, 600}};
        QVERIFY(w.exposed());
        ManualAnimationDriver driver;
        ColorSelector* s = selector_in(w);
        render_frame(w.get());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20 + 200, 40));  // on the text
        QVERIFY(!s->dialog());
        s->setEnabled(false);
        // This is x = 380 inside the selector, well within the swatch zone, so only the disabled
        // state can keep the dialog from opening.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20 + 400 - 20, 40));
        QVERIFY(!s->dialog());
        s->setEnabled(true);
        // Lands at 356 inside the selector, the first position of the zone.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20 + 400 - 44, 40));
        QVERIFY(s->dialog());
        QCOMPARE(s->dialog()->title(), "Select Color");
        // Closed and settled before the test ends, so the closing does not run into the
        // destruction of the window.
        s->dialog()->dismiss();
        settle(driver);
    }

    void ok_takes_the_colour_cancel_keeps_it_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("taken");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("CANCEL") << "CANCEL" << false;
    }
    void ok_takes_the_colour_cancel_keeps_it() {
        QFETCH(QString, button);
        QFETCH(bool, taken);
        LookWindow w{{1200, 675}};
        QVERIFY(w.exposed());
        ManualAnimationDriver driver;
        ColorSelector* s = selector_in(w);
        const QColor before(10, 20, 30, 255);
        s->set_selected_color(before);
        // Opened directly, without a click, so this test does not depend on the swatch zone.
        s->open_picker();
        settle(driver);
        auto* p = qobject_cast<ColorPickerView*>(s->dialog()->content());
        QVERIFY(p);
        QCOMPARE(p->color_selected(), before);
        p->set_component(0, 200);
        QCOMPARE(s->selected_color(), before);  // the picker edits a copy
        // A QPointer, because closing may delete the dialog. It then turns null, and the last
        // check accepts either a deleted dialog or one that is closed.
        QPointer<ResponsiveDialog> d = s->dialog();
        QVERIFY(click_button(w.get(), button));
        settle(driver);
        // Together with the next line this leaves just two outcomes: the edited colour after OK,
        // or the old one after CANCEL. A third colour fails in both rows.
        QCOMPARE(s->selected_color() == QColor(200, 20, 30, 255), taken);
        QCOMPARE(s->selected_color() == before, !taken);
        QVERIFY(!d || !d->is_open());
    }
};

VELMOR_TEST_MAIN(TestColorPicker)
#include "tst_color_picker.moc"
