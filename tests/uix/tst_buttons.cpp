// The button family's looks: icons by name, the icon button's colour and fade, the ripple
// buttons, the press-scale pill, the image buttons and the text buttons (their text size, tag and
// press and release), clicked in a window.
#include "support/dialog_kit.h"
#include "support/fake_clock.h"

#include "uix/behaviors/better_button_behavior.h"
#include "uix/button/fadeable_widget.h"
#include "uix/fonts/fonts.h"

#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::find_named;
using velmor::testing::LookWindow;
using velmor::testing::ManualAnimationDriver;

// Creates button components by their QML type name in a window and checks what shows or happens:
// properties of child items found by object name, and counts of the press and release signals. A
// function ending in _data fills the rows that the test of the same name reads back with QFETCH.
// Tests that depend on a fade, a ripple, a scale or a delayed release move time by hand through
// FakeClock or ManualAnimationDriver, and build that object before the window, so it is destroyed
// after it.
class TestButtons : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the style is chosen before any
    // test creates a component.
    void initTestCase() { velmor::testing::use_material_style(); }

    void icon_font_glyphs_by_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("code");
        QTest::newRow("check") << "check" << 0xF00Cu;
        QTest::newRow("cross") << "xmark" << 0xF00Du;
        QTest::newRow("next") << "circle-arrow-right" << 0xF0A9u;
        QTest::newRow("skip") << "eject" << 0xF052u;
        QTest::newRow("lock") << "lock" << 0xF023u;
        QTest::newRow("open lock") << "lock-open" << 0xF3C1u;
        QTest::newRow("cog") << "gear" << 0xF013u;
        // Code 0 is not a code point to look up but the mark for "no glyph expected", which the
        // test handles in its own branch.
        QTest::newRow("unknown: empty") << "no-such-icon" << 0u;
    }
    void icon_font_glyphs_by_name() {
        QFETCH(QString, name);
        QFETCH(uint, code);
        const QString glyph = icon_glyph(name);
        // Needs its own branch: an empty string would also give 0 from value(0) below, so the
        // general comparison could not tell an empty glyph from one holding code point 0.
        if (code == 0) {
            QVERIFY(glyph.isEmpty());
            return;
        }
        // Compares the whole code point, not a UTF-16 unit. value(0) returns 0 for an empty string
        // instead of reading out of range, so a missing glyph ends as an ordinary failed
        // comparison.
        QCOMPARE(glyph.toUcs4().value(0), code);
    }

    void icon_button_colour_is_the_fade_colour() {
        velmor::testing::FakeClock clock;
        LookWindow w({200, 100});
        auto* b = w.add<FadeableWidget>("Velmor.Uix", "IconButton");
        QVERIFY(b);
        b->setProperty("text", icon_glyph("gear"));
        auto* glyph = find_named(b, "glyph");
        QVERIFY(glyph);
        QCOMPARE(glyph->property("color").value<QColor>(), QColor::fromRgbF(1, 1, 1, 0.8f));
        QCOMPARE(glyph->property("font").value<QFont>().pixelSize(), 40);  // the button's height
        // Colour and fade colour are one.
        b->setProperty("color", QColor(255, 0, 0, 200));
        QCOMPARE(b->fade_color(), QColor(255, 0, 0, 200));
        b->fade();
        // The alpha starts at 200/255, about 0.78, and forty intervals have to bring it down to
        // 0.1. The margin of 0.01 in the checks leaves room for QColor storing alpha as an
        // integer.
        for (int i = 0; i < 40; ++i) clock.advance(FadeableWidget::FADE_INTERVAL);
        QVERIFY(qAbs(b->property("color").value<QColor>().alphaF() - 0.1) < 0.01);
        QVERIFY(qAbs(glyph->property("color").value<QColor>().alphaF() - 0.1) < 0.01);
        b->setEnabled(false);
        // Disabling gives the glyph an alpha of its own: 0.2 here, although the fade has just left
        // the button at 0.1.
        QVERIFY(qAbs(glyph->property("color").value<QColor>().alphaF() - 0.2) < 0.01);
    }

    void ripple_icon_names_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        // Names the icon whose glyph should appear, which differs from the icon asked for when
        // that one is unknown or empty: both of those must show the glyph of "blank".
        QTest::addColumn<QString>("glyph_of");
        QTest::newRow("known") << "TouchRippleIconButton" << "upload" << "upload";
        QTest::newRow("unknown: blank") << "TouchRippleIconButton" << "no-such-icon" << "blank";
        QTest::newRow("empty: blank") << "TouchRippleIconButton" << "" << "blank";
        QTest::newRow("vertical") << "VerticalIconButton" << "magnify" << "magnify";
        QTest::newRow("horizontal") << "HorizontalIconButton" << "folder-open" << "folder-open";
    }
    void ripple_icon_names() {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QString, glyph_of);
        LookWindow w({300, 200});
        QQuickItem* b = w.add("Velmor.Uix", type);
        QVERIFY(b);
        b->setProperty("icon", icon);
        QCOMPARE(find_named(b, "glyph")->property("text").toString(), material_icon_glyph(glyph_of));
        // Guards the comparison above: if the expected name were itself missing from the icon set,
        // both sides could end in the same fallback and still match.
        QVERIFY(has_material_icon(glyph_of));
    }

    void ripple_runs_from_the_centre_and_fades_when_disabled() {
        ManualAnimationDriver driver;
        LookWindow w({300, 200});
        auto* b = w.add<BetterButtonBehavior>("Velmor.Uix", "TouchRippleIconButton");
        QVERIFY(b);
        b->setPosition({50, 50});
        QVERIFY(w.exposed());
        auto* disc = find_named(b, "ripple_disc");
        QVERIFY(disc);
        QVERIFY(!disc->isVisible());
        // The button starts at (50, 50), so this is (2, 2) inside it, 18 away from its centre on
        // both axes. A ripple that followed the touch point would fail the centre check below.
        QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(52, 52));  // near a corner
        driver.step(150);
        QVERIFY(disc->isVisible());
        // Centred on the button, whatever the touch point, and never beyond its circle.
        QCOMPARE(disc->mapToItem(b, QPointF(disc->width() / 2, disc->height() / 2)), QPointF(20, 20));
        driver.step(200);
        // The full width of 40 is twice the centre offset of 20, so the grown disc just fills the
        // button's circle.
        QCOMPARE(disc->width(), 40.0);
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(52, 52));
        // Disabled straight after the release, with no animation step between, so the disc has to
        // finish fading out on a button that no longer takes input.
        b->setEnabled(false);
        // Compared through rgba(), at 8 bits per channel, because QColor's own equality compares
        // the finer 16-bit values and would tell apart greys that look the same.
        QCOMPARE(find_named(b, "glyph")->property("color").value<QColor>().rgba(), QColor::fromRgbF(0.5, 0.5, 0.5, 1).rgba());
        driver.step(600);
        QVERIFY(!disc->isVisible());
    }

    void floating_action_button_press_ending_outside() {
        ManualAnimationDriver driver;
        LookWindow w({300, 200});
        auto* b = w.add<BetterButtonBehavior>("Velmor.Uix", "FloatingActionButton");
        QVERIFY(b);
        b->setProperty("label_text", "New event");
        b->setPosition({20, 20});
        QVERIFY(w.exposed());
        QCOMPARE(b->height(), 35.0);
        QSignalSpy released(b, &BetterButtonBehavior::on_release);
        auto* body = find_named(b, "body");
        // Taken after the label and the position are set, since both can affect where the middle
        // of the button lies in the window.
        const QPoint centre = velmor::testing::centre_of(b);
        QTest::mousePress(w.get(), Qt::LeftButton, {}, centre);
        driver.step(100);
        QCOMPARE(body->scale(), 0.95);
        // The button starts at (20, 20) and is 35 high, so y = 190 is well below it. The press has
        // to end without on_release, yet the body must still return from 0.95 to full scale and
        // pressed() must clear.
        QTest::mouseMove(w.get(), QPoint(290, 190));
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(290, 190));
        driver.step(200);
        QCOMPARE(body->scale(), 1.0);
        QCOMPARE(released.count(), 0);
        QVERIFY(!b->pressed());
    }

    void pressable_looks_release_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("LabelButton") << "LabelButton";
        QTest::newRow("ButtonAsyncImage") << "ButtonAsyncImage";
        QTest::newRow("PulseButtonAsyncImage") << "PulseButtonAsyncImage";
        QTest::newRow("TileIconButton") << "TileIconButton";
        QTest::newRow("HorizontalIconButton") << "HorizontalIconButton";
    }
    void pressable_looks_release() {
        QFETCH(QString, type);
        velmor::testing::FakeClock clock;
        LookWindow w({300, 200});
        auto* b = w.add<BetterButtonBehavior>("Velmor.Uix", type);
        QVERIFY(b);
        // With no position set, the click at (50, 30) is the middle of this 100 by 60 area,
        // whatever size the type would take by itself.
        b->setSize({100, 60});
        QVERIFY(w.exposed());
        QSignalSpy pressed(b, &BetterButtonBehavior::on_press);
        QSignalSpy released(b, &BetterButtonBehavior::on_release);
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(50, 30));
        clock.advance(1.0);  // the pulse buttons hold their release back
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
    }

    // The text buttons write in the regular face at 0.35 of their height, whatever the height.
    void text_buttons_scale_their_text_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("pixel_size");
        // 48 * 0.35 = 16.8 is expected as 17 and, two rows down, 2 * 0.35 = 0.7 as 1, so the size
        // is not cut to a whole number. Cutting would give 0 for the smallest button, which QFont
        // does not accept as a pixel size.
        QTest::newRow("BetterButton 48") << "BetterButton" << 48.0 << 17;
        QTest::newRow("BetterButton 100") << "BetterButton" << 100.0 << 35;
        QTest::newRow("BetterButton 2") << "BetterButton" << 2.0 << 1;
        QTest::newRow("BetterToggleButton 60") << "BetterToggleButton" << 60.0 << 21;
    }
    void text_buttons_scale_their_text() {
        QFETCH(QString, type);
        QFETCH(qreal, height);
        QFETCH(int, pixel_size);
        LookWindow w({300, 200});
        QQuickItem* b = w.add("Velmor.Uix", type);
        QVERIFY(b);
        // The height changes after creation, so the font has to follow the property and not just
        // its starting value.
        b->setHeight(height);
        const QFont font = b->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), pixel_size);
        QCOMPARE(font.family(), Fonts().regular_family());
    }

    // A click dispatches on_press and on_release once; tag keeps the caller's value as it was.
    void better_button_press_release_and_tag() {
        LookWindow w({300, 200});
        QQuickItem* b = w.add("Velmor.Uix", "BetterButton");
        QVERIFY(b);
        b->setSize({120, 48});
        // A map mixing a number and a string shows that the tag comes back with its structure and
        // value types, not as text. It is read only after the clicks, so they must leave it alone
        // too.
        const QVariantMap tag{{"lap", 12}, {"device", "Caterham #17"}};
        b->setProperty("tag", tag);
        QVERIFY(w.exposed());
        // The string form of the signal is needed because the pointer is a plain QQuickItem, which
        // does not declare on_press; the lookup happens by name at run time.
        QSignalSpy pressed(b, SIGNAL(on_press()));
        QSignalSpy released(b, SIGNAL(on_release()));
        QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(60, 24));
        // Checked between press and release, so on_press has to come with the button going down
        // and not with the finished click.
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 0);
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(60, 24));
        QCOMPARE(released.count(), 1);
        // Released away from the button: no release.
        QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(60, 24));
        QTest::mouseMove(w.get(), QPoint(250, 150));
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(250, 150));
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(released.count(), 1);
        QCOMPARE(b->property("tag").toMap(), tag);
    }

    void new_icon_button_corners() {
        LookWindow w({300, 200});
        QQuickItem* b = w.add("Velmor.Uix", "NewIconButton");
        QVERIFY(b);
        b->setProperty("radius", QVariant::fromValue(QList<qreal>{0, 10, 0, 10}));
        b->setWidth(120);
        // A drawn frame gives the pending bindings and polish work a chance to finish before the
        // corner items are read.
        velmor::testing::render_frame(w.get());
        QList<qreal> radii;
        // Each clipped child of the body stands for one corner, and its first child carries the
        // radius; children that do not clip are passed over. As the radii are collected in child
        // order and compared as a list, the check fixes the number of corners, their values and
        // their order.
        for (QQuickItem* quarter : find_named(b, "body")->childItems()) {
            if (!quarter->clip()) continue;
            radii << quarter->childItems().value(0)->property("radius").toReal();
        }
        QCOMPARE(radii, (QList<qreal>{0, 10, 0, 10}));
    }
};

VELMOR_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"
