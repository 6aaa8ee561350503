// The modal dialog: fitting into the window, the button map, content, Escape order, auto-dismiss.
#include "support/dialog_kit.h"

#include "core/errors.h"
#include "support/fake_clock.h"
#include "uix/behaviors/esc_key_handler.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialog_fit.h"
#include "uix/popup/responsive_dialog.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

// Records the keys it is asked about; answers with `consume`.
struct RecordingHandler : KeyHandler {
    // Tests hand a pointer to this object to the key stack, so it must be unbound before it goes
    // out of scope.
    explicit RecordingHandler(bool consume) : consume(consume) {}
    // The key is recorded before the answer is given, so `keys` shows what reached this handler
    // whatever `consume` says. An empty list means something bound later used the key up first.
    bool handle_key(QQuickWindow*, QKeyEvent* event) override {
        keys << event->key();
        return consume;
    }
    bool consume;
    QList<int> keys;
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in `_data` supplies the rows for the
// slot of the same name without that ending. `make` stands outside the slots section, so it is not
// run as a test. The dialog tests each build their own window and dialog, so no state passes from
// one to the next.
class TestResponsiveDialog : public QObject {
    Q_OBJECT

    ResponsiveDialog* make(LookWindow& w, DialogOptions options = {}) {
        // The default applies only when the caller gave neither a size nor a hint. Without the
        // second check, a test that sets just `size_hint` would also pass a fixed 500 x 300.
        if (options.size.isEmpty() && !options.size_hint) options.size = {500, 300};
        return create_dialog(options, w.get());
    }

private slots:
    // Qt Test calls this once before the first test, so the style is chosen before a window or
    // dialog is created.
    void initTestCase() { velmor::testing::use_material_style(); }

    // Free area is the window less 10 on each side. What one dimension loses is added to the
    // other, up to that area. For 500 x 300 in 400 x 800 the free area is 380 x 780: the width
    // loses 120, so the height becomes 300 + 120 = 420.
    void fitting_rule_data() {
        QTest::addColumn<QSizeF>("requested");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("fitted");
        QTest::newRow("fits as asked") << QSizeF(400, 200) << QSizeF(1200, 675) << QSizeF(400, 200);
        QTest::newRow("exactly the free area") << QSizeF(1180, 655) << QSizeF(1200, 675) << QSizeF(1180, 655);
        QTest::newRow("too wide grows taller") << QSizeF(500, 300) << QSizeF(400, 800) << QSizeF(380, 420);
        QTest::newRow("too tall grows wider") << QSizeF(500, 300) << QSizeF(1000, 250) << QSizeF(570, 230);
        // The free area is 980 x 230, so the height loses 370. Adding that to the width would give
        // 1270, which is cut to 980.
        QTest::newRow("too tall, growth capped") << QSizeF(900, 600) << QSizeF(1000, 250) << QSizeF(980, 230);
        QTest::newRow("too large both ways") << QSizeF(1500, 900) << QSizeF(1200, 675) << QSizeF(1180, 655);
        QTest::newRow("phone, editor size") << QSizeF(500, 300) << QSizeF(400, 800) << QSizeF(380, 420);
        // Here 15 - 20 and 12 - 20 are both negative, and the result stops at zero instead of
        // becoming a negative size.
        QTest::newRow("window below the margins") << QSizeF(500, 300) << QSizeF(15, 12) << QSizeF(0, 0);
    }
    void fitting_rule() {
        QFETCH(QSizeF, requested);
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, fitted);
        QCOMPARE(fit_dialog_size(requested, window, 10), fitted);
    }

    // Unlike the dialog fit, this rule has no margin and moves nothing to the other side: each
    // side is simply cut to the window. On a phone, 500 x 300 in 400 x 800 gives 400 x 300, where
    // the dialog fit gives 380 x 420. On desktop the size stays even when it is larger than the
    // window.
    void editor_sizes_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("small_form_factor");
        QTest::addColumn<QSizeF>("editor");
        QTest::newRow("desktop keeps the size") << QSizeF(500, 300) << QSizeF(400, 250) << false << QSizeF(500, 300);
        QTest::newRow("phone clips to the window") << QSizeF(500, 300) << QSizeF(400, 800) << true << QSizeF(400, 300);
        QTest::newRow("phone, both sides") << QSizeF(500, 300) << QSizeF(360, 280) << true << QSizeF(360, 280);
        QTest::newRow("phone, small enough") << QSizeF(300, 200) << QSizeF(400, 800) << true << QSizeF(300, 200);
    }
    void editor_sizes() {
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, window);
        QFETCH(bool, small_form_factor);
        QFETCH(QSizeF, editor);
        QCOMPARE(editor_popup_size(size, window, small_form_factor), editor);
    }

    // The editor is 300 x 200 where that fits. In the 250 x 150 window both sides are cut to the
    // window, again without a margin.
    void number_editor_size_follows_window() {
        QCOMPARE(number_editor_size({1200, 675}), QSizeF(300, 200));
        QCOMPARE(number_editor_size({250, 150}), QSizeF(250, 150));
    }

    void open_dialog_follows_window_size() {
        // Locals are destroyed in reverse order, so the clock and the driver declared before the
        // window outlive it and its dialog.
        velmor::testing::FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = make(w);
        QVERIFY(d);
        d->open();
        QCOMPARE(d->dialog_size(), QSizeF(500, 300));
        w.get()->resize(400, 800);
        // The resize reaches the dialog through the event loop. The clock is not advanced here,
        // which proves that following the window does not wait for a frame.
        QCoreApplication::processEvents();
        QCOMPARE(d->dialog_size(), QSizeF(380, 420));  // at once
        // The spacing fits before the next frame, merged.
        d->set_window_border_spacing(50);
        // Two changes before one frame lead to a single fit with the last value. Spacing 20 leaves
        // 360 x 760, so the width loses 140 and the height becomes 440. Spacing 50 would have
        // given 300 x 500.
        d->set_window_border_spacing(20);
        QCOMPARE(d->dialog_size(), QSizeF(380, 420));
        clock.advance_frame();
        QCOMPARE(d->dialog_size(), QSizeF(360, 440));
        d->dismiss();
        settle(driver);
        // The window grows while the dialog is closed, so the old fitted size must stay until
        // `open` is called again.
        w.get()->resize(1200, 675);
        QCoreApplication::processEvents();
        QCOMPARE(d->dialog_size(), QSizeF(360, 440));  // closed: no longer follows
        d->open();
        // Reopening fits the requested 500 x 300 anew, not the shrunken 360 x 440, so an earlier
        // small window leaves no trace.
        QCOMPARE(d->dialog_size(), QSizeF(500, 300));

        // The look draws the card at the fitted size, centred.
        settle(driver);
        velmor::testing::render_frame(w.get());
        auto* card = d->property("card").value<QQuickItem*>();
        QVERIFY(card);
        QCOMPARE(QSizeF(card->width(), card->height()), QSizeF(500, 300));
        const QPointF top_left = card->mapToScene({0, 0});
        // The left edge is (1200 - 500) / 2 = 350. The top would be 187.5, and the card stands on
        // the whole pixel 188.
        QCOMPARE(top_left, QPointF(350, 188));  // (675 - 300) / 2 rounded
    }

    // The card's top where the top hint puts it (a share of the window's height from its
    // bottom), kept inside the window; centred without a hint; followed when the window resizes.
    void top_hint_places_the_card_data() {
        QTest::addColumn<double>("hint");  // < 0: none
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("top_after");  // in a 400 x 800 window
        // After the resize the card is 380 x 420, so its centred top is (800 - 420) / 2 = 190.
        QTest::newRow("none: centred") << -1.0 << QSize(1200, 675) << 188.0 << 190.0;
        // The top lies 2 % below the window's upper edge: 675 * 0.02 = 13.5, rounded to 14, and
        // 800 * 0.02 = 16.
        QTest::newRow("near the top") << 0.98 << QSize(1200, 675) << 14.0 << 16.0;
        QTest::newRow("the window's top") << 1.0 << QSize(1200, 675) << 0.0 << 0.0;
        // The hint alone would put the top at 675 * 0.8 = 540 and push a card 300 high out of the
        // window. It is moved up to 675 - 300 = 375, and after the resize to 800 - 420 = 380.
        QTest::newRow("low: kept inside") << 0.2 << QSize(1200, 675) << 375.0 << 380.0;
    }
    void top_hint_places_the_card() {
        QFETCH(double, hint);
        QFETCH(QSize, window);
        QFETCH(qreal, top);
        QFETCH(qreal, top_after);
        velmor::testing::FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w(window);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        DialogOptions options;
        // A negative value in the table leaves the option unset, which is a different case from a
        // hint of 0.
        if (hint >= 0) options.top_hint = hint;
        ResponsiveDialog* d = make(w, options);
        QVERIFY(d);
        d->open();
        settle(driver);
        velmor::testing::render_frame(w.get());
        auto* card = d->property("card").value<QQuickItem*>();
        QVERIFY(card);
        QCOMPARE(card->mapToScene({0, 0}).y(), top);
        QVERIFY(card->mapToScene({0, card->height()}).y() <= window.height());
        w.get()->resize(400, 800);
        QCoreApplication::processEvents();
        velmor::testing::render_frame(w.get());
        QCOMPARE(card->mapToScene({0, 0}).y(), top_after);
        QVERIFY(card->mapToScene({0, card->height()}).y() <= 800);
    }

    // The size is worked out again from the window at each resize: 1000 x 500 gives 900 x 350, and
    // 400 x 800 gives 400 * 0.9 = 360 by 800 * 0.7 = 560. The lost width is not added to the
    // height, as it would be for a fixed size.
    void size_hint_keeps_its_share() {
        LookWindow w({1000, 500});
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = make(w, {.size_hint = QSizeF(0.9, 0.7)});
        d->open();
        QCOMPARE(d->dialog_size(), QSizeF(900, 350));
        w.get()->resize(400, 800);
        QCoreApplication::processEvents();
        QCOMPARE(d->dialog_size(), QSizeF(360, 560));
    }

    void buttons_in_order_and_null_does_nothing() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QList<QQuickItem*> cancelled;
        ResponsiveDialog* d = make(w, {.buttons = {{"CANCEL", [&](QQuickItem* b) { cancelled << b; }}, {"OK", nullptr}},
                                       .open = true});
        settle(driver);
        velmor::testing::render_frame(w.get());
        QCOMPARE(d->button_texts(), QStringList({"CANCEL", "OK"}));
        QQuickItem* cancel = velmor::testing::find_button(w.get()->contentItem(), "CANCEL");
        QQuickItem* ok = velmor::testing::find_button(w.get()->contentItem(), "OK");
        QVERIFY(cancel && ok);
        QVERIFY(cancel->mapToScene({0, 0}).x() < ok->mapToScene({0, 0}).x());  // in order, left to right

        // The click itself must succeed, so a button without a callback is still there and can be
        // pressed; it just has no effect.
        QVERIFY(velmor::testing::click_button(w.get(), "OK"));
        QVERIFY(d->is_open());  // no callback closes the dialog
        QVERIFY(cancelled.isEmpty());
        QVERIFY(velmor::testing::click_button(w.get(), "CANCEL"));
        QCOMPARE(cancelled, QList<QQuickItem*>{cancel});  // the callback receives its button
        QVERIFY(d->is_open());
    }

    void swapped_callback_takes_effect() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList calls;
        ResponsiveDialog* d = make(w, {.buttons = {{"SAVE", [&](QQuickItem*) { calls << "first"; }}}, .open = true});
        settle(driver);
        QVERIFY(velmor::testing::click_button(w.get(), "SAVE"));
        d->set_button_callback("SAVE", [&](QQuickItem*) { calls << "second"; });
        QVERIFY(velmor::testing::click_button(w.get(), "SAVE"));
        // Null removes the callback but keeps the button. The third click below still finds it,
        // and `calls` stays at two entries.
        d->set_button_callback("SAVE", nullptr);
        QVERIFY(velmor::testing::click_button(w.get(), "SAVE"));
        QCOMPARE(calls, QStringList({"first", "second"}));

        // The message is part of what is tested, so the exception is caught by hand to compare its
        // text. If nothing is thrown, QFAIL records the failure and leaves the test.
        try {
            d->set_button_callback("DELETE", nullptr);
            QFAIL("no error for a text without a button");
        } catch (const velmor::ValueError& e) {
            QCOMPARE(QString(e.what()), QString("No buttons match the specified text. Available buttons: ['SAVE']"));
        }
    }

    // A later map adds its buttons after those already shown, so A followed by {B, A} reads A, B,
    // A. `button_texts` covers the whole row, while `buttons` and `buttons_and_callbacks` cover
    // only the last map, in its order.
    void second_map_adds_buttons() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList calls;
        ResponsiveDialog* d = make(w, {.buttons = {{"A", [&](QQuickItem*) { calls << "a1"; }}}, .open = true});
        d->set_buttons({{"B", [&](QQuickItem*) { calls << "b"; }}, {"A", [&](QQuickItem*) { calls << "a2"; }}});
        settle(driver);
        QCOMPARE(d->button_texts(), QStringList({"A", "B", "A"}));
        QCOMPARE(d->buttons().size(), 2);  // the last map only
        QCOMPARE(d->buttons()[0]->property("text").toString(), QString("B"));
        const auto pairs = d->buttons_and_callbacks();
        QCOMPARE(pairs.size(), size_t(2));
        QCOMPARE(pairs[1].text, QString("A"));
        QCOMPARE(pairs[1].button, d->buttons()[1]);
        // Both A buttons now have the newer callback.
        velmor::testing::render_frame(w.get());
        for (QQuickItem* b : d->findChildren<QQuickItem*>()) {
            // Labels inside a button may carry the same text, so only items that have a
            // `clicked()` signal count as buttons. The loop is needed because `buttons` no longer
            // lists the first A.
            if (b->metaObject()->indexOfSignal("clicked()") >= 0 && b->property("text") == "A") {
                QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(b));
            }
        }
        // Callbacks go by text, not by button: the second map's A also replaced what the first A
        // runs, so "a1" does not appear.
        QCOMPARE(calls, QStringList({"a2", "a2"}));

        // Clearing removes the buttons of both maps, not just the last one, and setting a callback
        // for A then fails as for an unknown text.
        d->clear_buttons();
        settle(driver);
        QVERIFY(d->button_texts().isEmpty());
        QVERIFY(!velmor::testing::find_button(w.get()->contentItem(), "B"));
        QVERIFY_THROWS_EXCEPTION(velmor::ValueError, d->set_button_callback("A", nullptr));
    }

    // A map that names a text twice is an ordered map: one button, where the text first
    // stands, running the callback given last.
    void text_twice_in_one_map_gives_one_button_with_the_last_callback() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList calls;
        ResponsiveDialog* d = make(w, {.buttons = {{"OK", [&](QQuickItem*) { calls << "ok1"; }},
                                                   {"CANCEL", [&](QQuickItem*) { calls << "cancel"; }},
                                                   {"OK", [&](QQuickItem*) { calls << "ok2"; }}},
                                       .open = true});
        settle(driver);
        velmor::testing::render_frame(w.get());
        QCOMPARE(d->button_texts(), QStringList({"OK", "CANCEL"}));
        QCOMPARE(d->buttons().size(), 2);
        QQuickItem* ok = velmor::testing::find_button(w.get()->contentItem(), "OK");
        QQuickItem* cancel = velmor::testing::find_button(w.get()->contentItem(), "CANCEL");
        QVERIFY(ok && cancel);
        QVERIFY(ok->mapToScene({0, 0}).x() < cancel->mapToScene({0, 0}).x());
        QVERIFY(velmor::testing::click_button(w.get(), "OK"));
        // The first callback for OK is dropped, not run before the later one.
        QCOMPARE(calls, QStringList({"ok2"}));
    }

    void hidden_buttons_are_disabled() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        int calls = 0;
        ResponsiveDialog* d = make(w, {.buttons = {{"OK", [&](QQuickItem*) { ++calls; }}}, .open = true});
        settle(driver);
        velmor::testing::render_frame(w.get());
        QQuickItem* ok = d->button("OK");
        QVERIFY(ok);
        // The position is taken while the button is visible, and both clicks below use it. The
        // second one succeeding shows that hiding leaves the button where it was.
        const QPoint at = velmor::testing::centre_of(ok);
        d->set_buttons_visibility(false);
        // The opacity is set on the button's parent, but an item with opacity 0 can still take
        // clicks in Qt Quick. The button must therefore be disabled as well.
        QCOMPARE(ok->parentItem()->opacity(), 0.0);
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, at);
        QCOMPARE(calls, 0);
        d->set_buttons_visibility(true);
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, at);
        QCOMPARE(calls, 1);
    }

    void content_fills_and_null_keeps_it() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = make(w, {.title = "T"});
        QCOMPARE(d->content(), nullptr);
        // The test does not delete this item: the dialog destroys content when it is replaced.
        auto* first = new QQuickItem;
        d->set_content(first);
        d->open();
        settle(driver);
        velmor::testing::render_frame(w.get());
        QCOMPARE(d->content(), first);
        QQuickItem* container = d->content_container();
        QCOMPARE(first->parentItem(), container);
        QCOMPARE(first->size(), container->size());
        // Equal sizes would also hold if both were zero, so this makes sure the container has real
        // room inside the 500 x 300 dialog.
        QVERIFY(container->width() > 400 && container->height() > 100);

        // Null is ignored and does not clear the content; only another item replaces it.
        d->set_content(nullptr);
        QCOMPARE(d->content(), first);
        // A QPointer turns null when its object is destroyed, so it can be checked later where the
        // raw `first` would dangle.
        QPointer<QQuickItem> old(first);
        auto* second = new QQuickItem;
        d->set_content(second);
        settle(driver);
        QCOMPARE(d->content(), second);
        QVERIFY(!old);  // replaced content is gone
        QCOMPARE(container->childItems(), QList<QQuickItem*>{second});
    }

    void title_is_plain_text() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The title holds two kinds of markup, and both must come out as literal characters
        // instead of formatting.
        ResponsiveDialog* d = make(w, {.title = "<b>Lap</b> [b]1[/b]", .open = true});
        settle(driver);
        auto* title = d->findChild<QQuickItem*>("dialog_title");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QString("<b>Lap</b> [b]1[/b]"));
        QCOMPARE(title->property("textFormat").toInt(), 0);  // Text.PlainText
    }

    void events_in_order_and_no_tap_outside_closing() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = make(w);
        QStringList events;
        connect(d, &ResponsiveDialogBase::on_pre_open, this, [&] { events << "pre_open"; });
        connect(d, &ResponsiveDialogBase::on_open, this, [&] { events << "open"; });
        connect(d, &ResponsiveDialogBase::on_pre_dismiss, this, [&] { events << "pre_dismiss"; });
        connect(d, &ResponsiveDialogBase::on_dismiss, this, [&] { events << "dismiss"; });
        d->open();
        // `on_pre_open` is sent during `open` itself, while `on_open` waits until the opening
        // animation has run.
        QCOMPARE(events, QStringList({"pre_open"}));
        settle(driver);
        QCOMPARE(events, QStringList({"pre_open", "open"}));
        QCOMPARE(d->progress(), 1.0);

        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20, 20));  // outside the card
        settle(driver);
        QVERIFY(d->is_open());

        d->dismiss();
        // `is_open` turns false as soon as `dismiss` is called, while `shown` stays true until the
        // fade ends. Code that needs the dialog off the screen must look at `shown` or wait for
        // `on_dismiss`.
        QVERIFY(!d->is_open());
        QVERIFY(d->shown());  // fading out
        settle(driver);
        QVERIFY(!d->shown());
        QCOMPARE(events, QStringList({"pre_open", "open", "pre_dismiss", "dismiss"}));
        auto* popup = d->findChild<QObject*>("dialog_popup");
        QVERIFY(popup);
        QCOMPARE(popup->property("visible").toBool(), false);

        // Opened again, it works again.
        d->open();
        settle(driver);
        QVERIFY(d->is_open());
        QCOMPARE(popup->property("visible").toBool(), true);
    }

    void escape_closes_the_topmost_only() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Bound before the dialogs exist, this handler is asked after theirs. It therefore sees a
        // key only when no open dialog has used it up.
        RecordingHandler behind(false);
        WindowKeyStack::of(w.get())->bind(&behind);
        ResponsiveDialog* first = make(w, {.title = "first", .open = true});
        settle(driver);
        ResponsiveDialog* second = make(w, {.title = "second", .size = {300, 150}, .open = true});
        settle(driver);

        QTest::keyClick(w.get(), Qt::Key_Escape);
        settle(driver);
        QVERIFY(!second->is_open());
        QVERIFY(first->is_open());
        QTest::keyClick(w.get(), Qt::Key_Escape);
        settle(driver);
        QVERIFY(!first->is_open());
        QVERIFY(behind.keys.isEmpty());  // both Escapes were used up by the dialogs
        // With both dialogs closed, Escape reaches the handler behind, so the dialogs have let go
        // of the keyboard.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QCOMPARE(behind.keys, QList<int>{Qt::Key_Escape});
        // The handler is a local that dies before the window, so the stack must drop its pointer
        // here.
        WindowKeyStack::of(w.get())->unbind(&behind);
    }

    // Switching off `dismiss_on_esc` stops the closing, not the catching of the key. Escape must
    // not reach what lies behind an open modal dialog.
    void escape_without_dismissing_still_stops_the_key() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        RecordingHandler behind(false);
        WindowKeyStack::of(w.get())->bind(&behind);
        ResponsiveDialog* d = make(w, {.dismiss_on_esc = false, .open = true});
        settle(driver);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        settle(driver);
        QVERIFY(d->is_open());
        QVERIFY(behind.keys.isEmpty());
        QTest::keyClick(w.get(), Qt::Key_A);  // other keys go on
        QCOMPARE(behind.keys, QList<int>{Qt::Key_A});
        d->dismiss();
        // The handler is released in `dismiss` itself, before the fade is played, so a dialog that
        // is fading out no longer catches Escape.
        QVERIFY(!d->esc_handler_bound());
        WindowKeyStack::of(w.get())->unbind(&behind);
    }

    // The dialog opens at 0 with 5 seconds to run. The click inside at 4 moves the end to 9, so it
    // is still open at 8. The click outside at 8 changes nothing, and at 9.1 the dialog is closed.
    // Had that click restarted the time, the end would be 13.
    void auto_dismiss_restarts_on_touch_inside() {
        velmor::testing::FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = make(w, {.auto_dismiss_time = 5, .open = true});
        settle(driver);  // the time counts from the open event
        clock.advance(4);
        auto* card = d->property("card").value<QQuickItem*>();
        velmor::testing::render_frame(w.get());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(card));
        clock.advance(4);
        QVERIFY(d->is_open());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(5, 5));  // outside: no restart
        clock.advance(1.1);
        QVERIFY(!d->is_open());

        int called = 0;
        ResponsiveDialog* e = make(w, {.auto_dismiss_time = 2, .open = true});
        // Setting the callback after `open` is early enough, because the countdown starts only
        // once the opening has settled.
        e->set_auto_dismiss_callback([&](ResponsiveDialogBase* dialog) {
            QCOMPARE(dialog, e);
            ++called;
        });
        settle(driver);
        clock.advance(2.5);
        QCOMPARE(called, 1);
        QVERIFY(e->is_open());  // the callback replaces the closing
    }

    void auto_delete_after_dismiss() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The dialog deletes itself, so the test holds it in a QPointer and can ask afterwards
        // whether it is gone.
        QPointer<ResponsiveDialog> d = make(w, {.auto_delete = true, .open = true});
        settle(driver);
        d->dismiss();
        // `dismiss` must not destroy the dialog at once: it is still needed for the fade, and
        // callers may still be using it. It is deleted only when the closing has settled.
        QVERIFY(d);
        settle(driver);
        QVERIFY(!d);
    }
};

VELMOR_TEST_MAIN(TestResponsiveDialog)
#include "tst_responsive_dialog.moc"
