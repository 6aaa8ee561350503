// Grabs of an item for an owner that wants only its newest picture: that picture arrives once,
// an earlier grab still being drawn is passed over, no grab result (each holds its picture) stays
// behind once it is delivered, and nothing arrives after the owner is gone.
#include "uix/kit/item_grab.h"

#include "support/look_window.h"
#include "support/testkit.h"
#include "support/test_main.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <memory>
#include <vector>

using namespace velmor;
using velmor::testing::LookWindow;

namespace {

struct Owner : QObject {
    uix::ItemGrab grab{this};
};

// A red 50 x 40 rectangle in the window.
QQuickItem* add_rectangle(LookWindow& w) {
    QQmlComponent c(&w.engine);
    c.setData("import QtQuick\nRectangle { width: 50; height: 40; color: 'red' }", QUrl());
    auto* item = qobject_cast<QQuickItem*>(c.create());
    if (item) item->setParentItem(w.content());
    return item;
}

}  // namespace

class TestItemGrab : public QObject {
    Q_OBJECT
private slots:
    // Edit controls over a page stay out of its picture and show again once it is taken.
    void controls_left_out_of_pictures() {
        LookWindow w({200, 200});
        QVERIFY(w.exposed());
        QQmlComponent c(&w.engine);
        c.setData("import QtQuick\nRectangle { width: 50; height: 40; color: 'red'\n"
                  "  Rectangle { objectName: 'cog'; property bool left_out_of_pictures: true; width: 20; height: 20; color: 'blue' }\n"
                  "  Rectangle { objectName: 'value'; x: 30; width: 20; height: 20; color: 'green' } }",
                  QUrl());
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(c.create()));
        QVERIFY2(page, qPrintable(c.errorString()));
        page->setParentItem(w.content());
        auto* cog = page->findChild<QQuickItem*>("cog");
        Owner owner;
        QImage got;
        QVERIFY(owner.grab.start(page.get(), {}, [&got](const QImage& image) { got = image; }));
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(got.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(got.pixelColor(40, 10), QColor("green"));
        QVERIFY(cog->isVisible());
    }

    void newest_grab_alone_is_delivered_and_none_stays() {
        LookWindow w({200, 200});
        QVERIFY(w.exposed());
        std::unique_ptr<QQuickItem> rect(add_rectangle(w));
        QVERIFY(rect);
        Owner owner;
        std::vector<QImage> got;
        const auto keep = [&got](const QImage& image) { got.push_back(image); };
        QVERIFY(owner.grab.start(rect.get(), {}, keep));
        rect->setProperty("color", QColor(Qt::blue));
        QVERIFY(owner.grab.start(rect.get(), {}, keep));
        QCOMPARE(owner.grab.held(), std::size_t(2));
        QTRY_COMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0].size(), QSize(50, 40));
        QCOMPARE(got[0].pixelColor(25, 20), QColor(Qt::blue));
        QTRY_COMPARE(owner.grab.held(), std::size_t(0));
        QTest::qWait(50);
        QCOMPARE(got.size(), std::size_t(1));

        // A later grab is delivered as ever.
        QVERIFY(owner.grab.start(rect.get(), QSize(25, 20), keep));
        QTRY_COMPARE(got.size(), std::size_t(2));
        QCOMPARE(got[1].size(), QSize(25, 20));
        QTRY_COMPARE(owner.grab.held(), std::size_t(0));
    }

    void owner_gone_before_the_frame_gets_nothing() {
        LookWindow w({200, 200});
        QVERIFY(w.exposed());
        std::unique_ptr<QQuickItem> rect(add_rectangle(w));
        QVERIFY(rect);
        int calls = 0;
        auto owner = std::make_unique<Owner>();
        QVERIFY(owner->grab.start(rect.get(), {}, [&calls](const QImage&) { ++calls; }));
        owner.reset();
        rect->update();
        QTest::qWait(velmor::testing::wait_ms(200));
        QCOMPARE(calls, 0);
    }

    void no_grab_without_a_shown_window_or_a_size() {
        Owner owner;
        QQuickItem loose;
        loose.setSize({50, 40});
        QVERIFY(!owner.grab.start(&loose, {}, [](const QImage&) {}));
        LookWindow w({200, 200});
        QVERIFY(w.exposed());
        std::unique_ptr<QQuickItem> rect(add_rectangle(w));
        rect->setSize({0, 0});
        QVERIFY(!owner.grab.start(rect.get(), {}, [](const QImage&) {}));
        QCOMPARE(owner.grab.held(), std::size_t(0));
    }
};

VELMOR_TEST_MAIN(TestItemGrab)
#include "tst_item_grab.moc"
