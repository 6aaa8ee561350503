// The press-scale button: its C++ behaviour and its QML look, clicked in a window.
#include "uix/button/new_icon_button.h"
#include "uix/qml_factory.h"
#include "support/animation_driver.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "uix/uix_plugins.h"

using velmor::uix::NewIconButton;

class TestNewIconButton : public QObject {
    Q_OBJECT

    struct Shown {
        std::unique_ptr<QQuickWindow> window;
        NewIconButton* button = nullptr;
    };

    Shown show(QQmlEngine& engine) {
        Shown s;
        s.window = std::make_unique<QQuickWindow>();
        s.window->resize(200, 100);
        QQuickItem* item = velmor::uix::create_qml_item(engine, "Velmor.Uix", "NewIconButton", s.window->contentItem());
        s.button = qobject_cast<NewIconButton*>(item);
        if (s.button) {
            s.button->setProperty("label_text", "ADD");
            s.button->setPosition({20, 20});
        }
        s.window->show();
        return s;
    }

private slots:
    void look_is_built_on_the_cpp_type() {
        QQmlEngine engine;
        auto s = show(engine);
        QVERIFY(s.button);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QCOMPARE(s.button->height(), 35.0);
        QVERIFY(s.button->width() > 40);  // fits icon and label
        auto* body = s.button->findChild<QQuickItem*>("body");
        QVERIFY(body);
        QCOMPARE(body->property("color").value<QColor>(), QColor("#455a64"));
    }

    void click_scales_and_releases() {
        velmor::testing::ManualAnimationDriver driver;
        QQmlEngine engine;
        auto s = show(engine);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QSignalSpy pressed(s.button, &NewIconButton::on_press);
        QSignalSpy released(s.button, &NewIconButton::on_release);
        const QPoint centre = s.button->mapToScene(QPointF(s.button->width() / 2, s.button->height() / 2)).toPoint();

        QTest::mousePress(s.window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(pressed.count(), 1);
        QVERIFY(s.button->pressed());
        auto* body = s.button->findChild<QQuickItem*>("body");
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
        QQmlEngine engine;
        auto s = show(engine);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QSignalSpy released(s.button, &NewIconButton::on_release);
        const QPoint centre = s.button->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mousePress(s.window.get(), Qt::LeftButton, {}, centre);
        driver.step(40);  // half-way down
        QTest::mouseMove(s.window.get(), QPoint(190, 95));
        QTest::mouseRelease(s.window.get(), Qt::LeftButton, {}, QPoint(190, 95));
        driver.step(170);
        QCOMPARE(released.count(), 0);
        QCOMPARE(s.button->findChild<QQuickItem*>("body")->scale(), 1.0);
    }

    void disabled_button_ignores_presses() {
        QQmlEngine engine;
        auto s = show(engine);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        s.button->setEnabled(false);
        QSignalSpy pressed(s.button, &NewIconButton::on_press);
        const QPoint centre = s.button->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(s.button->body_color(), s.button->property("color_disabled").value<QColor>());
        auto* body = s.button->findChild<QQuickItem*>("body");
        QCOMPARE(body->property("color").value<QColor>(), s.button->body_color());
    }
};

QTEST_MAIN(TestNewIconButton)
#include "tst_new_icon_button.moc"
