// Screenshots of the dialogs and the toast over an application-like window, at a desktop and a
// phone size. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a real OpenGL
// platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test>.
#include "support/dialog_kit.h"
#include "support/shots.h"

#include "uix/host/window_host.h"
#include "uix/input/value_field.h"
#include "uix/popup/dialogs.h"
#include "uix/toast/toast.h"

#include <QDir>
#include <QQmlComponent>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::ManualAnimationDriver;
using velmor::testing::settle;

// Opens the ready-made dialogs and the toast one after another in a single window and saves a
// picture of each state. For each row of window sizes, dialogs() opens a dialog, shot() brings it
// to rest and saves it, and close() dismisses it before the next one opens. The order matters,
// because a dialog left open would show up in later pictures. Both helpers step the animations
// through the driver that dialogs() owns, and the row's suffix keeps the file names of the sizes
// apart.
class TestDialogScreenshots : public QObject {
    Q_OBJECT

    QString dir_;

    // Settles again after rendering, so that whatever the frame set moving has come to rest before
    // the picture is saved. QVERIFY returns only from this helper: a failed save fails the test,
    // yet dialogs() carries on with the next picture.
    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        settle(driver);
        velmor::testing::render_frame(w);
        settle(driver);
        QVERIFY(velmor::testing::save_shot(w, dir_, name));
    }

    // Takes a QPointer because the dialog may already be deleted; it is then null and only the
    // settling is done.
    void close(QPointer<ResponsiveDialog> d, ManualAnimationDriver& driver) {
        if (d) d->dismiss();
        settle(driver);
    }

private slots:
    void initTestCase() {
        dir_ = velmor::testing::shots_dir();
        // QSKIP in initTestCase skips all the test slots of the class, so an ordinary run without
        // the variable does not fail.
        if (dir_.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        velmor::testing::use_material_style();
    }

    void dialogs_data() { velmor::testing::shot_sizes(); }
    void dialogs() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        ManualAnimationDriver driver;
        // The second argument is QML for the window's content, giving the dialogs something to lie
        // over.
        auto window = velmor::testing::LookWindow::material(
            size, "    Label { anchors.centerIn: parent; text: 'Velmor 0.1.0'; color: '#b3b3b3'; font.pixelSize: 18 }");
        QQuickWindow* w = window->get();
        QVERIFY(w && window->exposed());

        QPointer<ResponsiveDialog> d = ok_popup(
            "Upload complete",
            DialogText::markup("The log [b]Silverstone, lap 12[/b] was uploaded. It will appear in your laps in a few minutes."),
            nullptr, w);
        shot(w, driver, "ok_popup-" + suffix);
        close(d, driver);

        d = confirm_popup("Delete lap", DialogText("Delete lap 3 of the session \"Morning practice\"? This cannot be undone."),
                          nullptr, {.confirm_text = "DELETE"}, w);
        shot(w, driver, "confirm_popup-" + suffix);
        close(d, driver);

        d = choice_popup("Preset changed", DialogText("The preset has unsaved changes."), {"CANCEL", "DISCARD", "SAVE"},
                         nullptr, w);
        shot(w, driver, "choice_popup-" + suffix);
        close(d, driver);

        auto* field = qobject_cast<ValueField*>(create_in_window(w, "ValueField"));
        QVERIFY(field);
        field->setProperty("hint_text", "Name");
        field->set_text("Morning practice");
        // The field sits in a plain item so that it can keep its own margins inside the dialog.
        // setParentItem makes it show within the form, and setParent makes the form delete it.
        auto* form = new QQuickItem;
        field->setParentItem(form);
        field->setParent(form);
        // Connected before the popup receives the form, so the first width it is given already
        // places the field. A form 460 wide gives a field of 420, with 20 free on either side.
        // Naming field as the context ends the connection when the field is destroyed.
        QObject::connect(form, &QQuickItem::widthChanged, field, [form, field] {
            field->setPosition({20, 40});
            field->setSize({form->width() - 40, 40});
        });
        d = editor_popup("Rename session", form, nullptr, {}, w);
        shot(w, driver, "editor_popup-" + suffix);
        close(d, driver);

        d = number_editor_popup({.msg = DialogText("Laps to show"), .value = 12, .min_value = 1, .max_value = 50}, nullptr, w);
        shot(w, driver, "number_editor-" + suffix);
        auto* editor = number_editor_of(d);
        // 75 is above the maximum of 50, which brings up the editor's look for a refused value.
        editor->field()->set_text("75");
        shot(w, driver, "number_editor_invalid-" + suffix);
        close(d, driver);

        d = number_editor_popup({.title = "Offset", .value = 1.5, .min_value = -10, .max_value = 10, .precision = 2,
                                 .input_filter = "float"},
                                nullptr, w);
        shot(w, driver, "number_editor_float-" + suffix);
        close(d, driver);

        d = progress_popup("Tracks", DialogText("Downloading the track catalogue"), nullptr, w);
        update_progress(d, 40);
        shot(w, driver, "progress_popup-" + suffix);
        update_progress(d, 100);
        shot(w, driver, "progress_popup_done-" + suffix);
        close(d, driver);

        d = text_input_popup("File name", "silverstone_lap12", nullptr, "alphanumeric", w);
        shot(w, driver, "text_input_popup-" + suffix);
        close(d, driver);

        toast("Copied to clipboard", 2.5, w);
        shot(w, driver, "toast-" + suffix);
        // The dialog opens before the toast, so the picture shows how the two stack.
        d = ok_popup("Error", DialogText("The service did not answer. Check the connection and try again."), nullptr, w);
        toast("Upload failed: the service did not answer", 2.5, w);
        shot(w, driver, "toast_over_dialog-" + suffix);
        close(d, driver);
    }
};

VELMOR_TEST_MAIN(TestDialogScreenshots)
#include "tst_dialog_screenshots.moc"
