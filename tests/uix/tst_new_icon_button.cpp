// The press-scale button: its C++ behaviour and its QML look, clicked in a window.
#include "uix/button/new_icon_button.h"
#include "support/animation_driver.h"
#include "support/look_window.h"

#include <QQuickItem>
#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

#include "uix/uix_plugins.h"

using velmor::uix::NewIconButton;

// Presses and releases a real button look in a small window and follows both its signals and the
// scale of its inner body item. Each test builds its own Shown, and must see ready() succeed
// before it touches the button, as the look may have failed to build. Tests that watch the scale
// create the animation driver first and step it by hand, so they read exact values with no
// waiting.
class TestNewIconButton : public QObject {
    Q_OBJECT

    struct Shown {
        // Must come before the button, whose initialiser builds the look in this window.
        velmor::testing::LookWindow window{{200, 100}};
        NewIconButton* button = window.add<NewIconButton>("Velmor.Uix", "NewIconButton");
        Shown() {
            if (!button) return;
            button->setProperty("label_text", "ADD");
            button->setPosition({20, 20});
        }
        // The look was built and the window is on screen.
        bool ready() { return button && window.exposed(); }
    };

private slots:
    void look_is_built_on_the_cpp_type() {
        Shown s;
        QVERIFY(s.ready());
        QCOMPARE(s.button->height(), 35.0);
        QVERIFY(s.button->width() > 40);  // fits icon and label
        auto* body = s.button->findChild<QQuickItem*>("body");
        QVERIFY(body);
        QCOMPARE(body->property("color").value<QColor>(), QColor("#455a64"));
    }

    void click_scales_and_releases() {
        velmor::testing::ManualAnimationDriver driver;
        Shown s;
        QVERIFY(s.ready());
        QSignalSpy pressed(s.button, &NewIconButton::on_press);
        QSignalSpy released(s.button, &NewIconButton::on_release);
        // Mouse events take window coordinates, so the button's own point is mapped to the scene
        // first.
        const QPoint centre = s.button->mapToScene(QPointF(s.button->width() / 2, s.button->height() / 2)).toPoint();

        QTest::mousePress(s.window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(pressed.count(), 1);
        QVERIFY(s.button->pressed());
        auto* body = s.button->findChild<QQuickItem*>("body");
        // 100 ms are enough for the press to end at 0.95, and the 170 below for the way back to 1.
        driver.step(100);
        QCOMPARE(body->scale(), 0.95);

        QTest::mouseRelease(s.window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(released.count(), 1);
        QVERIFY(!s.button->pressed());
        driver.step(170);
        QCOMPARE(body->scale(), 1.0);
    }

    void release_outside_fires_nothing() {
        velmor::testing::ManualAnimationDriver driver;
        Shown s;
        QVERIFY(s.ready());
        QSignalSpy released(s.button, &NewIconButton::on_release);
        // With the button at 20, 20 this point is 30, 30 in the window.
        const QPoint centre = s.button->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mousePress(s.window.get(), Qt::LeftButton, {}, centre);
        driver.step(40);  // half-way down
        // The button ends at y 55, so y 95 is well outside it but still in the window, which is
        // 100 high.
        QTest::mouseMove(s.window.get(), QPoint(190, 95));
        QTest::mouseRelease(s.window.get(), Qt::LeftButton, {}, QPoint(190, 95));
        driver.step(170);
        QCOMPARE(released.count(), 0);
        // The press was broken off half-way, yet the body must return to full size even though no
        // release is signalled.
        QCOMPARE(s.button->findChild<QQuickItem*>("body")->scale(), 1.0);
    }

    void disabled_button_ignores_presses() {
        Shown s;
        QVERIFY(s.ready());
        s.button->setEnabled(false);
        QSignalSpy pressed(s.button, &NewIconButton::on_press);
        const QPoint centre = s.button->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(pressed.count(), 0);
        // The C++ side must choose the disabled colour, and the look's body must then show that
        // same colour.
        QCOMPARE(s.button->body_color(), s.button->property("color_disabled").value<QColor>());
        auto* body = s.button->findChild<QQuickItem*>("body");
        QCOMPARE(body->property("color").value<QColor>(), s.button->body_color());
    }
};

VELMOR_TEST_MAIN(TestNewIconButton)
#include "tst_new_icon_button.moc"
