// The window's resize patch on the fake clock: a burst of resizes keeps the root item hidden and
// at its old size, and it shows once, at the last size, when the resizing has paused for
// kSettleSeconds.
#include "support/fake_clock.h"
#include "support/look_window.h"

#include "uix/system/window_patch.h"

#include <QQuickWindow>
#include <QResizeEvent>
#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using velmor::testing::FakeClock;
using velmor::uix::WindowResizePatch;

class TestWindowPatch : public QObject {
    Q_OBJECT

    // Resizes the window and waits until its resize event has been delivered (the platform
    // sends it later).
    static bool resize(QQuickWindow* w, QSize size) {
        struct Seen : QObject {
            QSize size;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Resize) size = static_cast<QResizeEvent*>(e)->size();
                return false;
            }
        } seen;
        w->installEventFilter(&seen);
        w->resize(size);
        const bool delivered = QTest::qWaitFor([&] { return seen.size == size; }, 2000);
        w->removeEventFilter(&seen);
        return delivered;
    }

private slots:
    void a_burst_of_resizes_shows_the_root_once_after_the_last() {
        FakeClock clock;
        velmor::testing::LookWindow window({600, 400});
        QVERIFY(window.exposed());
        QQuickWindow* w = window.get();
        auto* root = new QQuickItem(w->contentItem());
        WindowResizePatch* patch = velmor::uix::apply_window_patch(w, root);
        QCOMPARE(velmor::uix::apply_window_patch(w, root), patch);
        QCOMPARE(root->size(), QSizeF(600, 400));
        patch->set_window_shown();
        QSignalSpy shown(root, &QQuickItem::visibleChanged);
        QSignalSpy sized(root, &QQuickItem::widthChanged);

        // Five resizes 0.1 s apart: hidden throughout, the old size kept.
        const QList<QSize> burst{{620, 400}, {660, 420}, {700, 450}, {760, 480}, {800, 500}};
        for (const QSize& size : burst) {
            QVERIFY(resize(w, size));
            QVERIFY(patch->resizing());
            QVERIFY(!root->isVisible());
            QCOMPARE(root->size(), QSizeF(600, 400));
            clock.advance(0.1);
        }
        // Still hidden until the pause after the last one is whole.
        clock.advance(WindowResizePatch::kSettleSeconds - 0.1 - 0.01);
        QVERIFY(!root->isVisible());
        QCOMPARE(sized.size(), 0);
        clock.advance(0.02);
        QVERIFY(root->isVisible());
        QVERIFY(!patch->resizing());
        QCOMPARE(root->size(), QSizeF(800, 500));
        QCOMPARE(shown.size(), 2);  // hidden once, shown once
        QCOMPARE(sized.size(), 1);  // one layout, at the new size
        clock.advance(1.0);
        QCOMPARE(shown.size(), 2);
    }
};

VELMOR_TEST_MAIN(TestWindowPatch)
#include "tst_window_patch.moc"
