// The ready-made dialogs, opened over a window: their buttons pressed with the mouse and
// Escape, the answers they report and who closes what (only ok_popup closes itself).
#include "support/dialog_kit.h"

#include "support/fake_clock.h"
#include "uix/popup/auto_dismissable.h"
#include "uix/popup/dialogs.h"

#include <QQmlComponent>

#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

// Answers as "<dialog seen> <answer>" lines.
struct Answers {
    // The dialog is compared when the answer arrives, not when the callback is made, so a test can
    // pass callback() to the popup function and store the returned dialog afterwards. The lambda
    // holds this object's address, so the object must stay in place for as long as the dialog can
    // answer.
    AnswerCallback callback() {
        return [this](ResponsiveDialog* d, bool ok) { got << (d == dialog ? QString("dialog ") : QString("other ")) + (ok ? "true" : "false"); };
    }
    // Works like callback() but records the chosen label, for example "dialog DELETE".
    ChoiceCallback choice() {
        return [this](ResponsiveDialog* d, const QString& c) { got << (d == dialog ? QString("dialog ") : QString("other ")) + c; };
    }
    // Turns null when the dialog is deleted, which is how the tests tell a deleted dialog from a
    // closed one.
    QPointer<ResponsiveDialog> dialog;
    QStringList got;
};

// The result follows the order of the candidates, not the order on screen, so it shows which
// buttons exist but not how they are arranged.
QStringList rendered_buttons(QQuickWindow* w, const QStringList& candidates) {
    QStringList out;
    for (const QString& t : candidates) {
        if (find_button(w->contentItem(), t)) out << t;
    }
    return out;
}

}  // namespace

// The slots share no state. Most create an animation driver and a window, wait until the window is
// exposed, open a dialog and settle the animations before clicking, since a click is aimed at a
// place on screen and a dialog still moving could be missed.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    void ok_popup_closes_itself_then_answers() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList seen;
        QPointer<ResponsiveDialog> d;
        // The callback reads d by reference when OK is pressed, long after the assignment. The
        // check for null counts a dialog that is already deleted as closed.
        d = ok_popup("Upload", DialogText("Log uploaded"), [&] { seen << (d && d->is_open() ? "open" : "closed"); }, w.get());
        QVERIFY(d && d->is_open());
        settle(driver);
        QCOMPARE(d->dialog_size(), QSizeF(400, 200));
        QCOMPARE(d->button_texts(), QStringList{"OK"});
        QVERIFY(click_button(w.get(), "OK"));
        QCOMPARE(seen, QStringList{"closed"});  // closed first, then the callback
        // The callback has run by now, but the closing may still be under way; settling lets it
        // finish, and the null pointer then shows that the dialog was deleted and not merely
        // hidden.
        settle(driver);
        QVERIFY(!d);  // gone once dismissed

        // Without a callback, OK still has to close and delete the dialog.
        QPointer<ResponsiveDialog> e = ok_popup("Error", DialogText("No callback"), nullptr, w.get());
        settle(driver);
        QVERIFY(click_button(w.get(), "OK"));
        settle(driver);
        QVERIFY(!e);
    }

    // Covers all four kinds here: Escape closes them, but neither the OK callback nor the answer
    // callbacks run.
    void escape_closes_without_an_answer() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        int ok_calls = 0;
        Answers answers;
        QPointer<ResponsiveDialog> ok = ok_popup("T", DialogText("m"), [&] { ++ok_calls; }, w.get());
        settle(driver);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        settle(driver);
        QVERIFY(!ok);
        QCOMPARE(ok_calls, 0);

        QPointer<ResponsiveDialog> confirm = confirm_popup("T", DialogText("m"), answers.callback(), {}, w.get());
        QPointer<ResponsiveDialog> choice = choice_popup("T", DialogText("m"), {"A", "B"}, answers.choice(), w.get());
        auto* editor_content = new QQuickItem;
        QPointer<ResponsiveDialog> editor = editor_popup("T", editor_content, answers.callback(), {}, w.get());
        settle(driver);
        // Three dialogs are stacked, so there is one press for each, with the animations settled
        // in between so that the next press finds the next dialog ready.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(w.get(), Qt::Key_Escape);
            settle(driver);
        }
        QVERIFY(!confirm && !choice && !editor);
        QVERIFY(answers.got.isEmpty());
    }

    // Clicking both buttons in turn works only because neither closes the dialog. CANCEL reports
    // false and OK reports true, and the dialog goes away only at the explicit dismiss().
    void confirm_popup_answers_and_stays_open() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Answers answers;
        answers.dialog = confirm_popup("Delete lap", DialogText("Delete lap 3?"), answers.callback(), {}, w.get());
        settle(driver);
        QCOMPARE(answers.dialog->button_texts(), QStringList({"CANCEL", "OK"}));
        QVERIFY(click_button(w.get(), "CANCEL"));
        QVERIFY(click_button(w.get(), "OK"));
        QCOMPARE(answers.got, QStringList({"dialog false", "dialog true"}));
        QVERIFY(answers.dialog->is_open());
        answers.dialog->dismiss();  // the caller closes it
        settle(driver);
        QVERIFY(!answers.dialog);
    }

    void confirm_popup_opened_later() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Answers answers;
        // With auto_show off the dialog is created and returned but not opened, so its owner can
        // hold it and call open() later.
        answers.dialog = confirm_popup("Stream", DialogText("Stop streaming?"), answers.callback(),
                                       {.auto_show = false, .cancel_text = "KEEP", .confirm_text = "STOP"}, w.get());
        settle(driver);
        QVERIFY(answers.dialog && !answers.dialog->is_open());
        QVERIFY(!find_button(w.get()->contentItem(), "STOP"));  // nothing on screen
        answers.dialog->open();
        settle(driver);
        render_frame(w.get());
        QQuickItem* keep = find_button(w.get()->contentItem(), "KEEP");
        QQuickItem* stop = find_button(w.get()->contentItem(), "STOP");
        QVERIFY(keep && stop);
        // Compares the left edges in window coordinates: the cancel button stands left of the
        // confirm button, also with labels of the caller's own.
        QVERIFY(keep->mapToScene({0, 0}).x() < stop->mapToScene({0, 0}).x());
        QVERIFY(click_button(w.get(), "STOP"));
        QCOMPARE(answers.got, QStringList{"dialog true"});
    }

    // The answer carries the label of the pressed entry, not its index, so callers compare against
    // the same strings they passed in. The dialog stays open afterwards.
    void choice_popup_reports_the_entry() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Answers answers;
        answers.dialog = choice_popup("Preset", DialogText("Remove the preset?"), {"CANCEL", "DELETE"}, answers.choice(), w.get());
        settle(driver);
        QCOMPARE(answers.dialog->button_texts(), QStringList({"CANCEL", "DELETE"}));
        QVERIFY(click_button(w.get(), "DELETE"));
        QCOMPARE(answers.got, QStringList{"dialog DELETE"});
        QVERIFY(answers.dialog->is_open());
    }

    void editor_popup_buttons_and_content() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Answers answers;
        auto* content = new QQuickItem;
        answers.dialog = editor_popup("Rename", content, answers.callback(), {}, w.get());
        settle(driver);
        // The very item handed in becomes the content, not a wrapper around it, so a caller can
        // get back to its own fields through content().
        QCOMPARE(answers.dialog->content(), content);
        QCOMPARE(answers.dialog->dialog_size(), QSizeF(500, 300));
        QCOMPARE(rendered_buttons(w.get(), {"CANCEL", "OK"}), QStringList({"CANCEL", "OK"}));
        // OK is pressed first and CANCEL second, the reverse of the confirm test, so this also
        // shows that OK leaves the dialog open.
        QVERIFY(click_button(w.get(), "OK"));
        QVERIFY(click_button(w.get(), "CANCEL"));
        QCOMPARE(answers.got, QStringList({"dialog true", "dialog false"}));
        QVERIFY(answers.dialog->is_open());

        Answers only_cancel;
        // Hiding OK leaves one button under its own label, and the given size replaces the default
        // of 500 by 300.
        only_cancel.dialog = editor_popup("Note", new QQuickItem, only_cancel.callback(),
                                          {.size = {300, 200}, .hide_ok = true, .cancel_label = "CLOSE"}, w.get());
        settle(driver);
        QCOMPARE(only_cancel.dialog->button_texts(), QStringList{"CLOSE"});
        QCOMPARE(only_cancel.dialog->dialog_size(), QSizeF(300, 200));
    }

    void editor_popup_fits_a_phone_window() {
        ManualAnimationDriver driver;
        LookWindow w({400, 800});
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = editor_popup("Rename", new QQuickItem, nullptr, {}, w.get());
        settle(driver);
        // The default width of 500 does not fit into 400, so the dialog is narrowed to 380 and
        // also made taller, 420 instead of the usual 300.
        QCOMPARE(d->dialog_size(), QSizeF(380, 420));
    }

    // The time limit runs from open(), not from creation. Ten seconds pass while the dialog is
    // closed and use up nothing of its three; once open it is still there after 2.9 seconds and
    // gone after 3.1. Being closed by the timer reports no answer, just as with Escape.
    void editor_popup_auto_dismiss_counts_from_open() {
        // Declared first and therefore destroyed last, so the fake time outlives the window and
        // the dialog that count on it.
        velmor::testing::FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Answers answers;
        answers.dialog = editor_popup("Saved", new QQuickItem, answers.callback(),
                                      {.auto_dismiss_time = 3.0, .auto_show = false}, w.get());
        clock.advance(10);
        QVERIFY(answers.dialog && !answers.dialog->is_open());
        answers.dialog->open();
        settle(driver);
        clock.advance(2.9);
        QVERIFY(answers.dialog->is_open());
        clock.advance(0.2);
        QVERIFY(!answers.dialog->is_open());
        QVERIFY(answers.got.isEmpty());
    }

    // Text passed as a plain DialogText is shown letter for letter, HTML tags and [b] included, so
    // names that come from elsewhere cannot change the formatting. Only DialogText::markup turns
    // [b] into <b> and switches the label to rich text.
    void message_is_plain_unless_markup() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* outside = ok_popup("T", DialogText("<b>Team</b> [b]A[/b]"), nullptr, w.get());
        ResponsiveDialog* ours = ok_popup("T", DialogText::markup("Saved [b]3[/b] laps"), nullptr, w.get());
        settle(driver);
        QCOMPARE(outside->content()->property("text").toString(), QString("<b>Team</b> [b]A[/b]"));
        QCOMPARE(outside->content()->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(ours->content()->property("text").toString(), QString("Saved <b>3</b> laps"));
        QCOMPARE(ours->content()->property("textFormat").toInt(), int(Qt::RichText));
    }

    // Leaves out the window argument, in which case the dialog opens over current_window(), here
    // the only window there is.
    void opens_over_the_current_window() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(current_window(), w.get());
        ResponsiveDialog* d = ok_popup("T", DialogText("m"));
        QVERIFY(d);
        QCOMPARE(d->window(), w.get());
    }
    void progress_popup_adds_close_once_complete() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        int answered = 0;
        QPointer<ResponsiveDialog> d = progress_popup("Tracks", DialogText("Downloading tracks"), [&] { ++answered; }, w.get());
        QVERIFY(d && d->is_open());
        settle(driver);
        QCOMPARE(d->dialog_size(), QSizeF(350, 250));
        QCOMPARE(d->button_texts(), QStringList{"OK"});
        update_progress(d, 60);
        QCOMPARE(progress_popup_of(d)->progress(), 60.0);
        QCOMPARE(d->button_texts(), QStringList{"OK"});
        // Reaching 100 adds CLOSE beside OK. Falling back to 40 and reaching 100 again must not
        // add a second one, so callers may repeat the final update.
        update_progress(d, 100);
        update_progress(d, 40);
        update_progress(d, 100);  // the second time adds nothing
        QCOMPARE(d->button_texts(), QStringList({"OK", "CLOSE"}));
        // CLOSE does both jobs: the callback runs once, and the dialog is dismissed and deleted.
        QVERIFY(click_button(w.get(), "CLOSE"));
        QCOMPARE(answered, 1);
        settle(driver);
        QVERIFY(!d);
    }

    void text_input_filter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters, digits, _ . -") << "Lap_1.2-b" << "Lap_1.2-b";
        QTest::newRow("blanks and slashes dropped") << "my log/1" << "mylog1";
        // The filter removes the ü instead of replacing it with u, so the result is one letter
        // shorter.
        QTest::newRow("non-ASCII letters dropped") << "Nürburgring" << "Nrburgring";
        QTest::newRow("nothing left") << "?!" << "";
    }
    void text_input_filter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(alphanumeric_filter(typed), kept);
    }

    void text_input_popup_answers_after_closing() {
        ManualAnimationDriver driver;
        LookWindow w({600, 400});
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList got;
        QPointer<ResponsiveDialog> d;
        // Records the answer, the text and whether the dialog is still open at that moment. d is
        // captured by reference because the popup is assigned to it only after this lambda is
        // made. Passing the three strings in one arg() call fills them in together, so a percent
        // sign in the typed text is not taken for a placeholder.
        auto callback = [&](bool saved, const QString& text) {
            got << QString("%1 %2 %3").arg(saved ? "save" : "cancel", text, d && d->is_open() ? "open" : "closed");
        };
        d = text_input_popup("Name", "lap", callback, "alphanumeric", w.get());
        QVERIFY(d && d->is_open());
        settle(driver);
        QCOMPARE(d->dialog_size(), QSizeF(600, 400));  // no size: the whole window
        QCOMPARE(d->button_texts(), QStringList({"CANCEL", "SAVE"}));
        ValueField* field = text_input_of(d);
        QVERIFY(field);
        QCOMPARE(field->text(), "lap");
        // The cursor goes behind the three letters of "lap". Of the inserted " 2/b" the filter
        // drops the blank and the slash, which leaves "2b" and makes "lap2b".
        field->set_cursor_col(3);
        field->insert_text(" 2/b");
        QCOMPARE(field->text(), "lap2b");
        QVERIFY(click_button(w.get(), "SAVE"));
        QCOMPARE(got, QStringList{"save lap2b closed"});
        settle(driver);

        d = text_input_popup("Name", "a b", callback, {}, w.get());
        settle(driver);
        // Nothing moves the cursor first, so the expected "a b c" also shows that it starts at the
        // end of the given text. CANCEL passes on the edited text too, and the callback has to
        // look at its first argument before using it.
        text_input_of(d)->insert_text(" c");
        QVERIFY(click_button(w.get(), "CANCEL"));
        QCOMPARE(got.last(), "cancel a b c closed");  // no filter: everything typed stays
        settle(driver);
    }

    void auto_dismiss_popup_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("popup") << "AutoDismissPopup";
        QTest::newRow("modal view") << "AutoDismissModalView";
    }
    // Runs the same steps for both types: the default time, a click that restarts it, the close
    // when it runs out, and no closing at all once the time is null.
    void auto_dismiss_popup() {
        QFETCH(QString, type);
        FakeClock clock;
        ManualAnimationDriver driver;
        LookWindow w({600, 400});
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QQmlComponent c(&w.engine);
        // NoAutoClose keeps presses and Escape from closing the popup, so only the timer can be
        // the cause when it disappears.
        c.setData(QString("import QtQuick\nimport QtQuick.Controls\nimport Velmor.Uix\n%1 { width: 200; height: 100; x: 50; y: 50; "
                          "closePolicy: Popup.NoAutoClose }").arg(type).toUtf8(),
                  QUrl("qrc:/test/Dismiss.qml"));
        QVERIFY2(c.isReady(), qPrintable(c.errorString()));
        QObject* popup = c.createWithInitialProperties({{"parent", QVariant::fromValue(w.content())}});
        QVERIFY2(popup, qPrintable(c.errorString()));
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        settle(driver);
        // Popup sets opened only once its enter transition has finished, so the animations are
        // settled before this check.
        QVERIFY(popup->property("opened").toBool());
        auto* dismisser = popup->findChild<AutoDismissable*>("auto_dismiss");
        QVERIFY(dismisser);
        QCOMPARE(dismisser->auto_dismiss_time(), QVariant(10.0));

        clock.advance(9.0);
        const QPoint inside = dismisser->mapToScene(QPointF(10, 10)).toPoint();
        // Altogether 18 seconds have passed after the next step, more than the limit of 10, but
        // only 9 since this click. The 1.1 seconds after that make it 10.1 and close the popup.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, inside);  // starts the 10 s over
        clock.advance(9.0);
        settle(driver);
        QVERIFY(popup->property("opened").toBool());
        clock.advance(1.1);
        settle(driver);
        // A popup stays visible during its exit transition, so this too is checked only after
        // settling.
        QVERIFY(!popup->property("visible").toBool());

        // null: never.
        popup->setProperty("auto_dismiss_time", QVariant());
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        settle(driver);
        // Six times the default limit, so a popup that fell back to 10 seconds on null would be
        // caught.
        clock.advance(60);
        settle(driver);
        QVERIFY(popup->property("visible").toBool());
        // An object made by createWithInitialProperties belongs to the caller. It is deleted here,
        // before the component, the window and the engine go out of scope.
        delete popup;
    }
};

VELMOR_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
