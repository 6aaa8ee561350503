// The file chooser over a window: Qt's own dialog opened and answered, a second pick while it is
// open dropped, and, where that dialog cannot be built (the folder model it imports is
// hidden from the engine, as on a machine without its package), the in-app browser in its place,
// whose SELECT or SAVE answers the chosen file and without a name keeps the dialog open.
#include "support/dialog_kit.h"
#include "support/hidden_qml_module.h"
#include "support/log_capture.h"
#include "support/testkit.h"
#include "uix/filebrowser/file_browser.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/system/file_chooser.h"

#include <QDir>

#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

struct Answer {
    int calls = 0;
    QStringList paths;
    std::optional<bool> second;
    FileSelectionCallback callback() {
        return [this](const QStringList& p, std::optional<bool> s) {
            ++calls;
            paths = p;
            second = s;
        };
    }
};

FileBrowser* browser_of(ResponsiveDialog* dialog) { return dialog ? qobject_cast<FileBrowser*>(dialog->content()) : nullptr; }

}  // namespace

class TestFileChooser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_material_style(); }
    // The tests that hide Qt's folder model come first: once a dialog of the process has loaded
    // that module, Qt counts it as present for every engine.
    void cleanup() {
        if (QObject* d = current_file_dialog()) QMetaObject::invokeMethod(d, "reject");
        QTRY_VERIFY(!file_thread_running());
    }

    // Where Qt's dialog cannot be built the reason is logged and the in-app browser opens at the
    // start folder; the file tapped there and SELECT or SAVE answer its path (in "save" mode with
    // false: no overwrite question was asked).
    void a_dialog_that_cannot_be_built_opens_the_inapp_browser_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::optional<bool>>("second");
        QTest::newRow("open") << "open" << "SELECT" << std::optional<bool>();
        QTest::newRow("save") << "save" << "SAVE" << std::optional<bool>(false);
    }
    void a_dialog_that_cannot_be_built_opens_the_inapp_browser() {
        QFETCH(QString, mode);
        QFETCH(QString, button);
        QFETCH(std::optional<bool>, second);
        TempDir dir, modules;
        const QString log = dir.write("logs/run.csv", "x");
        dir.write("logs/notes.txt", "x");
        auto w = LookWindow::material({900, 700});
        QVERIFY(w->get() && w->exposed());
        QVERIFY(hide_qml_module(w->engine, modules.path() + "/qml", "Qt.labs.folderlistmodel"));
        LogCapture capture;
        Answer answer;
        open_file_browser({.title = "Select Log", .path = dir.path() + "/logs", .filters = {QString("*.csv")},
                           .on_selection = answer.callback(), .mode = mode});
        QVERIFY(current_file_dialog() == nullptr);
        QVERIFY(!file_thread_running());
        QTRY_VERIFY(current_inapp_file_browser() && current_inapp_file_browser()->is_open());
        bool logged = false;
        for (const QString& line : capture.captured())
            logged = logged || (line.contains("cannot be opened") && line.contains("folderlistmodel"));
        QVERIFY2(logged, qPrintable(capture.captured().join('\n')));

        ResponsiveDialog* dialog = current_inapp_file_browser();
        FileBrowser* browser = browser_of(dialog);
        QVERIFY(browser);
        QCOMPARE(dialog->button_texts(), (QStringList{"CANCEL", button}));
        QCOMPARE(dialog->size_hint_x(), std::optional<double>(0.9));
        QCOMPARE(dialog->size_hint_y(), std::optional<double>(0.7));
        QCOMPARE(browser->path(), dir.path() + "/logs");
        QCOMPARE(browser->entries()->names(), (QStringList{"../", "run.csv"}));
        browser->entry_touched(1);
        QVERIFY(click_button(w->get(), button));
        QCOMPARE(answer.calls, 1);
        QCOMPARE(answer.paths, QStringList{log});
        QCOMPARE(answer.second, second);
        QTRY_VERIFY(current_inapp_file_browser() == nullptr);
    }

    // SELECT without a file name keeps the dialog and calls nothing; CANCEL closes it without an
    // answer; a name hint is preselected and joined with the folder.
    void the_inapp_browser_answers_only_a_file() {
        TempDir dir;
        auto w = LookWindow::material({900, 700});
        QVERIFY(w->get() && w->exposed());
        Answer answer;
        open_inapp_file_browser({.title = "Files", .path = dir.path(), .on_selection = answer.callback()});
        QTRY_VERIFY(current_inapp_file_browser() && current_inapp_file_browser()->is_open());
        QPointer<ResponsiveDialog> dialog = current_inapp_file_browser();
        QVERIFY(click_button(w->get(), "SELECT"));
        QVERIFY(dialog && dialog->is_open());
        QCOMPARE(answer.calls, 0);
        QVERIFY(click_button(w->get(), "CANCEL"));
        QTRY_VERIFY(!dialog);
        QCOMPARE(answer.calls, 0);

        open_inapp_file_browser({.title = "Export", .path = dir.path(), .filename_hint = "lap.csv",
                                 .on_selection = answer.callback(), .mode = "save"});
        QTRY_VERIFY(current_inapp_file_browser() && current_inapp_file_browser()->is_open());
        QCOMPARE(browser_of(current_inapp_file_browser())->filename(), QString("lap.csv"));
        QVERIFY(click_button(w->get(), "SAVE"));
        QCOMPARE(answer.calls, 1);
        QCOMPARE(answer.paths, QStringList{dir.path() + "/lap.csv"});
        QCOMPARE(answer.second, std::optional<bool>());  // not asked through open_file_browser
    }

    // Qt's dialog opens at the start folder; a second pick meanwhile opens nothing; rejected it
    // answers an empty list once and a new pick may open.
    void the_platform_dialog_opens_once_and_answers() {
        TempDir dir;
        auto w = LookWindow::material({900, 700});
        QVERIFY(w->get() && w->exposed());
        Answer first, second;
        open_file_browser({.title = "Select Log", .path = dir.path(), .filters = {QString("*.csv")}, .on_selection = first.callback()});
        QObject* dialog = current_file_dialog();
        QVERIFY(dialog);
        QVERIFY(file_thread_running());
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(dir.path()));
        open_file_browser({.title = "Other", .on_selection = second.callback()});
        QCOMPARE(current_file_dialog(), dialog);
        QVERIFY(current_inapp_file_browser() == nullptr);
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_COMPARE(first.calls, 1);
        QCOMPARE(first.paths, QStringList{});
        QVERIFY(!file_thread_running());
        QCOMPARE(second.calls, 0);
    }
};

VELMOR_TEST_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
