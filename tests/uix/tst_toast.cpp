// The toast: shown over everything, one at a time, replaced by a newer one, hiding itself.
#include "support/dialog_kit.h"

#include "support/fake_clock.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/toast/toast.h"
#include "uix/text/markup.h"
#include "core/input_limits.h"

#include "support/test_main.h"
#include <functional>
#include <thread>

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

class TestToast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    void shows_then_hides_itself() {
        velmor::testing::FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        toast("Copied to clipboard", 2.5, w.get());
        Toast* t = window_toast(w.get());
        QVERIFY(t);
        settle(driver);
        QCOMPARE(t->text(), QString("Copied to clipboard"));
        QVERIFY(t->shown());
        QVERIFY(t->isVisible());
        QCOMPARE(t->progress(), 1.0);
        clock.advance(2.4);
        settle(driver);
        QVERIFY(t->isVisible());
        clock.advance(0.2);
        settle(driver);
        QVERIFY(!t->shown());
        QVERIFY(!t->isVisible());
    }

    void newer_toast_replaces_and_restarts() {
        velmor::testing::FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        toast("Log out", 2.5, w.get());
        settle(driver);
        clock.advance(2.0);
        toast("Upload failed", 2.5, w.get());
        settle(driver);
        Toast* t = window_toast(w.get());
        QCOMPARE(t->text(), QString("Upload failed"));
        QCOMPARE(w.get()->findChildren<Toast*>().size(), 1);  // one at a time
        clock.advance(2.0);  // the first one's time has run out, the new one's has not
        settle(driver);
        QVERIFY(t->shown());
        clock.advance(0.6);
        settle(driver);
        QVERIFY(!t->shown());

        toast("Again", 2.5, w.get());  // shown again after hiding
        settle(driver);
        QVERIFY(t->shown());
        QCOMPARE(window_toast(w.get()), t);
    }

    void plain_text_over_an_open_dialog() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = ok_popup("T", DialogText("m"), nullptr, w.get());
        settle(driver);
        toast("<b>Team</b> [b]A[/b]", 2.5, w.get());
        settle(driver);
        Toast* t = window_toast(w.get());
        auto* label = t->findChild<QQuickItem*>("toast_label");
        QCOMPARE(label->property("text").toString(), QString("<b>Team</b> [b]A[/b]"));
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        // Over the window's overlay, above the dialog's card.
        QCOMPARE(t->parentItem()->metaObject()->className(), "QQuickOverlay");
        auto* card = d->property("card").value<QQuickItem*>();
        QQuickItem* card_top = card;
        while (card_top->parentItem() != t->parentItem()) card_top = card_top->parentItem();
        QVERIFY(t->z() > card_top->z());
        QVERIFY(!t->acceptedMouseButtons());
        QVERIFY(velmor::testing::click_button(w.get(), "OK"));  // the toast lets clicks through
        QVERIFY(!d->is_open());
    }


    // A toast shown while a dialog is open stays clear of the dialog's buttons, on a desktop and
    // on a phone screen, for a small dialog and for one that fills the phone's height; without a
    // dialog, or where the dialog's buttons lie clear of it, it keeps its place near the bottom.
    void clear_of_an_open_dialogs_buttons_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSizeF>("dialog");  // empty: no dialog
        QTest::addColumn<bool>("moved");     // from its place near the bottom
        QTest::newRow("desktop, no dialog") << QSize(1280, 800) << QSizeF() << false;
        QTest::newRow("desktop, a small dialog") << QSize(1280, 800) << QSizeF(400, 300) << false;
        QTest::newRow("desktop, a tall dialog") << QSize(1280, 800) << QSizeF(500, 600) << false;
        QTest::newRow("phone, a small dialog") << QSize(400, 800) << QSizeF(400, 300) << false;
        QTest::newRow("phone, a tall dialog") << QSize(400, 800) << QSizeF(500, 600) << true;
        QTest::newRow("phone, a dialog of the whole height") << QSize(400, 800) << QSizeF(400, 800) << true;
    }
    void clear_of_an_open_dialogs_buttons() {
        QFETCH(QSize, window);
        QFETCH(QSizeF, dialog);
        QFETCH(bool, moved);
        ManualAnimationDriver driver;
        LookWindow w(window);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = nullptr;
        if (!dialog.isEmpty()) {
            DialogOptions options;
            options.title = "Preset";
            options.size = dialog;
            options.open = true;
            options.buttons = {{"CANCEL", [](QQuickItem*) {}}, {"IMPORT", [](QQuickItem*) {}}};
            d = create_dialog(options, w.get());
            QVERIFY(d);
            settle(driver);
        }
        toast("Reported - Thank you for your attention", 2.5, w.get());
        settle(driver);
        Toast* t = window_toast(w.get());
        auto* pill = t->findChild<QQuickItem*>("toast_pill");
        QVERIFY(pill);
        const QRectF pill_rect = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
        QVERIFY2(QRectF(QPointF(0, 0), QSizeF(window)).contains(pill_rect), qPrintable(QString("%1,%2").arg(pill_rect.y()).arg(pill_rect.bottom())));
        QCOMPARE(pill_rect.bottom() < window.height() - 48.0, moved);
        if (!moved) QCOMPARE(pill_rect.bottom(), window.height() - 48.0);
        if (!d) return;
        for (QQuickItem* button : d->buttons()) {
            const QRectF b = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(!b.intersects(pill_rect), qPrintable(QString("button %1..%2, toast %3..%4").arg(b.top()).arg(b.bottom())
                                                              .arg(pill_rect.top()).arg(pill_rect.bottom())));
        }
        d->dismiss();
    }

    // A service's error text may be megabytes long: what a toast or a dialog lays out is cut,
    // head kept, with an ellipsis.
    void long_messages_are_cut_before_they_are_shown() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString huge = "Upload failed: " + QString(400000, QChar('x'));
        const auto check = [](const QString& shown) {
            QVERIFY2(size_t(shown.size()) <= velmor::MAX_SHOWN_TEXT_CHARS, qPrintable(QString::number(shown.size())));
            QVERIFY(shown.startsWith("Upload failed: xxx"));
            QVERIFY(shown.endsWith(QChar(0x2026)));
        };
        toast(huge, 2.5, w.get());
        settle(driver);
        check(window_toast(w.get())->findChild<QQuickItem*>("toast_label")->property("text").toString());
        ok_popup("Error", DialogText(huge), nullptr, w.get());
        settle(driver);
        QString label;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            const QString text = item->property("text").toString();
            if (text.startsWith("Upload failed")) label = text;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(w.get()->contentItem());
        check(label);
        // A short message, and one whose cut would fall inside a character, stay whole characters.
        QCOMPARE(shown_text("Saved"), QString("Saved"));
        QString pairs;
        for (int i = 0; i < 400; ++i) pairs += QString::fromUtf8("\xF0\x9F\x8F\x81");
        QVERIFY(!shown_text(pairs).chopped(1).back().isHighSurrogate());
    }

    void called_from_another_thread() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QQuickWindow* window = w.get();
        std::thread worker([window] { toast("Saved", 2.5, window); });
        worker.join();
        QVERIFY(!window->findChild<Toast*>());  // nothing made off the GUI thread
        QCoreApplication::processEvents();
        settle(driver);
        QVERIFY(window_toast(window)->shown());
        QCOMPARE(window_toast(window)->text(), QString("Saved"));
    }
};

VELMOR_TEST_MAIN(TestToast)
#include "tst_toast.moc"
