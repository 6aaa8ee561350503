// The file step of the log upload wizard driven as a user drives it, in a window of a real window
// system (it skips on the offscreen platform; CTest runs it under Xvfb): "Select" opens Qt's own
// file dialog, the fixture's path is typed into the dialog's path field (Ctrl+L) and accepted, and
// the step shows the file and converts it. The same through the in-app file browser where Qt's
// dialog cannot be built (the folder model it imports hidden
// from the engine). With VELMOR_SHOTS_DIR set
// it saves a picture of each dialog.
#include "support/dialog_kit.h"
#include "support/hidden_qml_module.h"
#include "support/log_capture.h"

#include "core/system_settings.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/log_converter_manager.h"
#include "screens/upload/log_converter_screen.h"
#include "service/api/api.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/filebrowser/file_browser.h"
#include "uix/fonts/fonts.h"
#include "uix/host/window_host.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/system/file_chooser.h"
#include "uix/system/widget_tree.h"

#include <QFileInfo>
#include <QGuiApplication>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// The item under root whose class name starts with prefix (Qt's dialog has no object names).
QQuickItem* find_class(QQuickItem* root, const char* prefix) {
    if (!root) return nullptr;
    if (QByteArray(root->metaObject()->className()).startsWith(prefix)) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_class(child, prefix)) return found;
    return nullptr;
}

// The text field of Qt's dialog that has the keyboard: its path field, once Ctrl+L has shown it.
QQuickItem* focused_text_field(QQuickItem* root) {
    for (QQuickItem* item : uix::walk_tree(root))
        if (item->inherits("QQuickTextField") && item->isVisible() && item->hasActiveFocus()) return item;
    return nullptr;
}

}  // namespace

class TestLogUploadFileDialog : public QObject, public testing::ServiceTest {
    Q_OBJECT

    QString shots_;
    std::unique_ptr<SystemSettings> settings_;
    testing::TempDir data_;
    std::shared_ptr<VelmorAPI> api_;
    std::unique_ptr<VelmorConnection> connection_;
    LogConverterManager* manager_ = LogConverterManager::instance();
    bool started_ = false;

    struct Step {
        std::unique_ptr<testing::LookWindow> window;
        LogConverterScreen* screen = nullptr;
        ~Step() { delete screen; }
    };

    std::unique_ptr<Step> file_step(QSize size = {1000, 700}) {
        auto step = std::make_unique<Step>();
        step->window = testing::LookWindow::material(size);
        if (!step->window->get()) return step;
        QQuickWindow* w = step->window->get();
        step->screen = qobject_cast<LogConverterScreen*>(uix::create_in_window(w, "LogConverterScreen", nullptr, "Velmor.Screens"));
        if (!step->screen) return step;
        step->screen->setSize(QSizeF(size));
        step->screen->setProperty("velmor_connection", QVariant::fromValue(connection_.get()));
        step->screen->setProperty("settings", QVariant::fromValue(settings_.get()));
        return step;
    }

    void shot(QQuickWindow* w, const QString& name) {
        if (shots_.isEmpty()) return;
        QTest::qWait(300);
        testing::render_frame(w);
        QVERIFY(testing::save_shot(w, shots_, name));
    }

    // Next pressed: the log converts.
    void converts(Step& step, const QString& path) {
        QCOMPARE(manager_->src_logfile_path(), path);
        QCOMPARE(step.screen->file_text(), QFileInfo(path).fileName());
        QVERIFY(testing::find_named(step.screen, "next_button")->isEnabled());
        QQuickItem* next = testing::find_named(step.screen, "next_button");
        QTest::mouseClick(step.window->get(), Qt::LeftButton, {}, testing::centre_of(next));
        QTRY_VERIFY_WITH_TIMEOUT(manager_->converting_progress() >= 100 || manager_->conversion_failed(), velmor::testing::wait_ms(20000));
        QVERIFY(manager_->has_converted_log());
        QVERIFY(!manager_->conversion_failed());
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a real window system: xvfb-run -a env QT_QPA_PLATFORM=xcb <this test>");
        shots_ = testing::shots_dir();
        testing::use_material_style();
        uix::load_app_fonts();
        start_service();
        started_ = true;
        settings_ = std::make_unique<SystemSettings>(data_.path(), testing::build_base_dir());
        settings_->user_prefs()->wait_loaded();
        settings_->user_prefs()->init_pref_section("preferences");
    }
    void init() {
        prepare_service();
        api_ = std::make_shared<VelmorAPI>(token_);
        connection_ = std::make_unique<VelmorConnection>(token_, api_, VelmorAccount{}, nullptr);
        manager_->reset_to_initial_state();
    }
    void cleanup() {
        if (QObject* d = uix::current_file_dialog()) QMetaObject::invokeMethod(d, "reject");
        manager_->reset_to_initial_state();
        QTest::qWait(20);
    }
    void cleanupTestCase() {
        if (started_) stop_service();
    }

    // First: once Qt's dialog has loaded its folder model, Qt counts the module as present for
    // every engine of the process, and it can no longer be hidden.
    // Where Qt's dialog cannot be built: Select opens the in-app browser at the fixture's folder;
    // the file tapped, SELECT.
    void through_the_inapp_browser_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("VBox, desktop") << "VBox" << testing::fixture_path("convert/vbox_midnight.vbo") << QSize(1280, 800);
        QTest::newRow("AIM, phone") << "AIM CSV" << testing::fixture_path("convert/aim_quoted.csv") << QSize(400, 800);
    }
    void through_the_inapp_browser() {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        QFETCH(QSize, size);
        settings_->user_prefs()->set_pref("preferences", "import_datalog_dir", QFileInfo(path).absolutePath().toStdString());
        auto step = file_step(size);
        QVERIFY(step->screen);
        testing::TempDir modules;
        QVERIFY(testing::hide_qml_module(step->window->engine, modules.path() + "/qml", "Qt.labs.folderlistmodel"));
        QVERIFY(step->window->exposed());
        QQuickWindow* w = step->window->get();
        step->screen->select_provider(provider);
        testing::render_frame(w);
        auto capture = std::make_unique<testing::LogCapture>();
        QTest::mouseClick(w, Qt::LeftButton, {}, testing::centre_of(testing::find_named(step->screen, "select_button")));
        QTRY_VERIFY(uix::current_inapp_file_browser() && uix::current_inapp_file_browser()->is_open());
        QVERIFY(capture->captured().join('\n').contains("the platform's file dialog cannot be opened"));
        capture.reset();
        QVERIFY(uix::current_file_dialog() == nullptr);
        auto* browser = qobject_cast<uix::FileBrowser*>(uix::current_inapp_file_browser()->content());
        QVERIFY(browser);
        QCOMPARE(browser->path(), QFileInfo(path).absolutePath());
        // Scrolled to the file, as the user would.
        const int row = int(browser->entries()->names().indexOf(QFileInfo(path).fileName()));
        QVERIFY(row > 0);
        QQuickItem* view = testing::find_named(browser, "icon_view");
        QVERIFY(view);
        QTest::qWait(200);
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* Contain */));
        QQuickItem* entry = nullptr;
        QTRY_VERIFY(entry = [&]() -> QQuickItem* {
            for (QQuickItem* item : uix::walk_tree(browser))
                if (item->objectName() == "icon_entry" && item->property("name").toString() == QFileInfo(path).fileName() &&
                    item->isVisible())
                    return item;
            return nullptr;
        }());
        testing::render_frame(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, testing::centre_of(entry));
        QTRY_COMPARE(browser->filename(), path);
        shot(w, QString("upload_inapp_file_browser-%1x%2").arg(size.width()).arg(size.height()));
        QVERIFY(testing::click_button(w, "SELECT"));
        QTRY_VERIFY(uix::current_inapp_file_browser() == nullptr);
        QCOMPARE(manager_->src_logfile_path(), path);
        converts(*step, path);
    }

    // Qt's dialog: Select, Ctrl+L, the path typed, Enter.
    void through_the_platform_dialog_data() { through_the_inapp_browser_data(); }
    void through_the_platform_dialog() {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        QFETCH(QSize, size);
        auto step = file_step(size);
        QVERIFY(step->screen);
        QVERIFY(step->window->exposed());
        QQuickWindow* w = step->window->get();
        step->screen->select_provider(provider);
        testing::render_frame(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, testing::centre_of(testing::find_named(step->screen, "select_button")));
        QTRY_VERIFY(uix::current_file_dialog());
        QVERIFY(uix::current_inapp_file_browser() == nullptr);
        QQuickItem* dialog = nullptr;
        QTRY_VERIFY((dialog = find_class(w->contentItem(), "QQuickPopupItem")) && dialog->isVisible() &&
                    testing::find_named(dialog, "fileDialogListView"));
        shot(w, QString("upload_qt_file_dialog-%1x%2").arg(size.width()).arg(size.height()));

        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = focused_text_field(dialog)));
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        testing::type_text(w, path);
        QCOMPARE(field->property("text").toString(), path);
        shot(w, QString("upload_qt_file_dialog_path-%1x%2").arg(size.width()).arg(size.height()));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(uix::current_file_dialog() == nullptr);
        QTRY_COMPARE(manager_->src_logfile_path(), path);
        converts(*step, path);
    }
};

VELMOR_TEST_MAIN(TestLogUploadFileDialog)
#include "tst_log_upload_file_dialog.moc"
