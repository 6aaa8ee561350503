// The first two steps of the log upload wizard in a window, against the devservice's channel
// normaliser: every converter fixture through the file step (provider, file, import, hand-off),
// the review list after the normaliser's answer and after each way the request fails, and the
// converter manager's workers (completion, stale reports after a reset, exports, the temporary
// file). With VELMOR_SHOTS_DIR set, under a real OpenGL platform, it saves a picture of each
// step: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test>.
#include "support/dialog_kit.h"
#include "support/log_capture.h"

#include "core/system_settings.h"
#include "racecalc/converters/vexacord_csv_converter.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/channel_normalization_preview_screen.h"
#include "screens/upload/log_converter_manager.h"
#include "screens/upload/log_converter_screen.h"
#include "service/api/api.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/fonts/fonts.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QDateTime>
#include <QSignalSpy>
#include <QWheelEvent>
#include <functional>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// The two steps in one window, shown as the wizard would show them.
struct UploadStepsWindow {
    // Declared before the two steps but destroyed after the destructor's body, so the scene is
    // still there while the steps are deleted.
    std::unique_ptr<testing::LookWindow> window;
    // Both step pointers stay null when the window isn't exposed or a step fails to load; tests
    // check them before use.
    LogConverterScreen* file_step = nullptr;
    ChannelNormalizationPreviewScreen* review_step = nullptr;
    // Filled by the steps' signals alone. The first screen is shown by a direct call, so the list
    // starts empty and a test can compare it with exactly the moves it caused.
    QStringList moves;  // the screens the steps asked for

    // Builds the window, then both steps inside it, then the link between them, and connects the
    // signals last. A failure on the way returns early and leaves null pointers for the test to
    // find, since a constructor has no result to give.
    explicit UploadStepsWindow(QSize size = {650, 560}) {
        window = testing::LookWindow::material(size);
        if (!window->get() || !window->exposed()) return;
        QQuickWindow* w = window->get();
        file_step = qobject_cast<LogConverterScreen*>(uix::create_in_window(w, "LogConverterScreen", nullptr, "Velmor.Screens"));
        review_step = qobject_cast<ChannelNormalizationPreviewScreen*>(
            uix::create_in_window(w, "ChannelNormalizationPreviewScreen", nullptr, "Velmor.Screens"));
        if (!file_step || !review_step) return;
        // The steps take the window's size once, here. The casts give the braced list a single
        // element type.
        for (QQuickItem* step : {static_cast<QQuickItem*>(file_step), static_cast<QQuickItem*>(review_step)})
            step->setSize(w->contentItem()->size());
        // The review step reaches the file step through this property, so it has to be set before
        // any show() that enters the review.
        review_step->setProperty("converter_screen", QVariant::fromValue(file_step));
        // Comes before the connections below, so showing the first step isn't recorded as a move.
        show(QStringLiteral("log_converter_screen"));
        // Stands in for the wizard: it notes the screen asked for and switches to it at once. It
        // holds this, which is sound because the struct can be neither copied nor moved, and
        // because the connections end with the steps, which the destructor deletes.
        auto follow = [this](int, const QString& screen, const QString&) {
            moves << screen;
            show(screen);
        };
        QObject::connect(file_step, &LogConverterScreen::on_change_step, file_step, follow);
        QObject::connect(review_step, &ChannelNormalizationPreviewScreen::on_change_step, review_step, follow);
    }
    // The review step goes first, as it was given a pointer to the file step. Both go before the
    // window, and deleting a null pointer does nothing, so a half-built object is cleaned up the
    // same way.
    ~UploadStepsWindow() {
        delete review_step;
        delete file_step;
    }
    // The review's on_pre_enter runs before the review becomes visible, so it can prepare its
    // contents first. It runs again on each entry, not just the first. A name that is neither of
    // the two screens hides both steps.
    void show(const QString& screen) {
        if (screen == QLatin1String("channel_normalization_preview_screen")) review_step->on_pre_enter();
        file_step->setVisible(screen == QLatin1String("log_converter_screen"));
        review_step->setVisible(screen == QLatin1String("channel_normalization_preview_screen"));
    }
    // An item of the step shown.
    QQuickItem* named(const QString& name) const {
        // The search covers one step: the file step while it is visible, otherwise the review. The
        // same name, such as next_button, therefore means a different item after a move.
        return testing::find_named(file_step->isVisible() ? static_cast<QQuickItem*>(file_step) : review_step, name);
    }
    // An item that isn't found counts as not enabled. isEnabled() also takes the parents into
    // account, so a button inside a disabled container gives false.
    bool enabled(const QString& name) const {
        QQuickItem* item = named(name);
        return item && item->isEnabled();
    }
};

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, and a slot ending
// in _data supplies the rows for the slot of the same name. The tests drive the screens, or the
// manager alone, and read the outcome mostly from the manager, which is one instance for the whole
// process. Conversions, exports and requests finish later through the event loop, so their results
// are awaited with the QTRY macros, not read straight after the call.
class TestLogUploadSteps : public QObject, public testing::ServiceTest {
    Q_OBJECT

    QTemporaryDir dir_;
    // Empty means that no pictures are wanted, and shot() then returns at once.
    QString shots_;
    // Made once in initTestCase() and shared by all tests, so a preference written by one test is
    // still there for the next.
    std::unique_ptr<SystemSettings> settings_;
    testing::TempDir data_;
    // Rebuilt with connection_ in init(), so each test gets its own pair over the base class's
    // token_.
    std::shared_ptr<VelmorAPI> api_;
    std::unique_ptr<VelmorConnection> connection_;
    // The same object the screens work on: what a test does through the file step can be read
    // here. Its state outlives a test, hence the resets in both init() and cleanup().
    LogConverterManager* manager_ = LogConverterManager::instance();

    // Waits a moment for the step to settle, then draws a frame and saves it. A failed QVERIFY
    // here leaves just this helper; the calling test is marked as failed but runs on.
    void shot(UploadStepsWindow& steps, const QString& name) {
        if (shots_.isEmpty()) return;
        QTest::qWait(200);
        testing::render_frame(steps.window->get());
        QVERIFY(testing::save_shot(steps.window->get(), shots_, name));
    }

    // Provider and file chosen, Next pressed, the import ended either way.
    void import_file(UploadStepsWindow& steps, const QString& provider, const QString& path) {
        // Connection and settings go in before the provider and the file, as the file step uses
        // them from then on: choosing a file stores its folder in the settings, and Next leads to
        // a request that needs the connection.
        steps.file_step->setProperty("velmor_connection", QVariant::fromValue(connection_.get()));
        steps.file_step->setProperty("settings", QVariant::fromValue(settings_.get()));
        steps.file_step->select_provider(provider);
        steps.file_step->on_file_selected({path});
        QVERIFY(steps.enabled("next_button"));
        steps.file_step->next_pressed();
        // Progress is -1 after a reset, so the wait can't be satisfied by an idle manager. It ends
        // on success or on failure, and the caller has to check which one it was.
        QTRY_VERIFY(manager_->converting_progress() >= 100 || manager_->conversion_failed());
    }

    // The AiM fixture converted by the manager alone, no step shown.
    void convert_aim_log() {
        // The conversion runs in a worker and its report comes through the event loop, so the log
        // isn't there when convert_logfile() returns. No screen is involved, so no request to the
        // normaliser is expected and the channels keep their source names.
        manager_->set_selected_provider(RaceDataProviders::AIM_CSV);
        manager_->set_src_logfile_path(testing::fixture_path("convert/aim_quoted.csv"));
        manager_->convert_logfile();
        QTRY_VERIFY(manager_->has_converted_log());
    }

    // Counts the requests that reached the service. Tests compare it with exactly 1 or 0, which
    // relies on the service's record starting afresh for each test.
    int normalizer_requests() const {
        int n = 0;
        for (const Json& r : service().received()) n += r["path"] == "/normalize" ? 1 : 0;
        return n;
    }

private slots:
    // The order matters: the service has to run before url() can name its address, and the
    // deployment file has to be written and closed before the variable points to it. A failed
    // check here makes Qt Test skip the whole run.
    void initTestCase() {
        shots_ = testing::shots_dir();
        testing::use_material_style();
        uix::load_app_fonts();
        start_service();
        const QString deployment = dir_.filePath(QStringLiteral("deployment.json"));
        QFile f(deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(to_compact_json(Json{{"telemetry_normalizer_url", url("/normalize")}})));
        f.close();
        // The file lies in dir_, which lives as long as the test object, so the path stays valid
        // until cleanupTestCase() takes the variable away.
        qputenv("VELMOR_DEPLOYMENT_FILE", deployment.toUtf8());
        settings_ = std::make_unique<SystemSettings>(data_.path(), testing::build_base_dir());
        // Preferences load asynchronously; the section is added once that has ended, so the two
        // don't overlap.
        settings_->user_prefs()->wait_loaded();
        settings_->user_prefs()->init_pref_section("preferences");
    }
    // Runs before each data row too, so a row never starts with the log, token or time limit of
    // the row before it.
    void init() {
        prepare_service();
        api_ = std::make_shared<VelmorAPI>(token_);
        connection_ = std::make_unique<VelmorConnection>(token_, api_, VelmorAccount{}, nullptr);
        manager_->reset_to_initial_state();
        // The limit is static and would outlive the time-out row, which sets 1500. Requests made
        // under 0 do get their answers, so 0 doesn't mean a limit of no time.
        LogConverterScreen::set_telemetry_normalizer_timeout_ms(0);
    }
    // The test's window is a local variable and already gone here. The short wait runs the event
    // loop once more, so that events still queued are handled before the next test starts.
    void cleanup() {
        manager_->reset_to_initial_state();
        QTest::qWait(20);
    }
    void cleanupTestCase() {
        qunsetenv("VELMOR_DEPLOYMENT_FILE");
        stop_service();
    }

    // One row per fixture, in name order. The prefix picks the provider's display text:
    // motec_export.csv gives "MoTEC". A file with none of the four prefixes is passed over, so a
    // new fixture joins the test by its name alone.
    void every_fixture_goes_through_the_file_step_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("imports");
        const QDir convert(testing::fixture_path(QStringLiteral("convert")));
        for (const QString& name : convert.entryList(QDir::Files, QDir::Name)) {
            QString provider;
            if (name.startsWith("aim_")) provider = "AIM CSV";
            if (name.startsWith("motec_")) provider = "MoTEC";
            if (name.startsWith("vbox_")) provider = "VBox";
            if (name.startsWith("own_")) provider = "Quorvane CSV";
            if (provider.isEmpty()) continue;
            // The own log with an Interval past the clock's range is refused by its reader.
            QTest::newRow(qPrintable(name)) << provider << convert.filePath(name) << (name != "own_interval_out_of_range.log");
        }
        // This sample is optional: without the shared fixtures the row is left out and the test
        // doesn't fail.
        const QString shared = testing::shared_fixture_path(QStringLiteral("vbox/sample-new-format.vbo"));
        if (QFileInfo::exists(shared)) QTest::newRow("shared sample-new-format.vbo") << "VBox" << shared << true;
    }
    // Follows one log through the wizard and back. A refused file must leave the user on step 1
    // with a usable file button; an accepted one must reach the review with exactly one request
    // sent.
    void every_fixture_goes_through_the_file_step() {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        QFETCH(bool, imports);
        UploadStepsWindow steps;
        QVERIFY(steps.file_step && steps.review_step);
        // Nothing is chosen yet, so Next must be off. import_file() then checks that a provider
        // and a file turn it on.
        QVERIFY(!steps.enabled("next_button"));
        import_file(steps, provider, path);
        // Drops the last suffix for the picture's name: aim_quoted.csv becomes aim_quoted.
        const QString tag = QFileInfo(path).completeBaseName();
        if (!imports) {
            QVERIFY(manager_->conversion_failed());
            // A failed import also forgets the file, which is why Next is off below: the user has
            // to choose a file again before another try.
            QVERIFY(manager_->src_logfile_path().isEmpty());
            QVERIFY(steps.file_step->file_error());
            QVERIFY(steps.enabled("select_button"));
            QVERIFY(!steps.enabled("next_button"));
            QVERIFY(steps.moves.isEmpty());
            shot(steps, "upload_file_step_failed-" + tag);
            return;
        }
        QVERIFY(manager_->has_converted_log());
        // The hand-off can come after progress reaches 100, so it is awaited. Comparing the whole
        // list also shows that the step asked for the review once and for nothing else.
        QTRY_COMPARE(steps.moves, QStringList{"channel_normalization_preview_screen"});
        QTRY_VERIFY(!manager_->telemetry_normalization_in_progress());
        QVERIFY2(!manager_->telemetry_normalization_failed(), qPrintable(tag));
        // Exactly one: neither the import nor entering the review may send a second request for
        // the same log.
        QCOMPARE(normalizer_requests(), 1);
        QVERIFY(steps.review_step->channel_rows().size() > 0);
        QVERIFY(steps.enabled("next_button"));
        shot(steps, "upload_review-" + tag);
        // Back: step 1 again, ready to convert once more.
        steps.review_step->back_pressed();
        QCOMPARE(steps.moves.last(), QStringLiteral("log_converter_screen"));
        // Going back clears the progress but keeps the file, unlike a failed import, so Next is on
        // at once. enabled() now looks at the file step, as that one is visible again.
        QCOMPARE(manager_->converting_progress(), -1.0);
        QVERIFY(steps.enabled("next_button"));
        shot(steps, "upload_file_step-" + tag);
    }

    // Covers the choice of a file without an import, so no connection is needed. The suffix is
    // checked against the provider at the moment of choosing, regardless of upper or lower case,
    // and isn't checked again when the provider changes.
    void the_file_step_checks_the_extension() {
        UploadStepsWindow steps;
        QVERIFY(steps.file_step);
        steps.file_step->setProperty("settings", QVariant::fromValue(settings_.get()));
        steps.file_step->select_provider("Quorvane CSV");
        steps.file_step->on_file_selected({testing::fixture_path("convert/aim_quoted.csv")});
        // A refused file leaves the manager without a path and the label at its initial text.
        QVERIFY(manager_->src_logfile_path().isEmpty());
        QCOMPARE(steps.file_step->file_text(), QStringLiteral("no file selected"));
        // A copy with an upper-case suffix, to show that .LOG is taken where .log is.
        const QString capitals = dir_.filePath("SESSION.LOG");
        QFile::copy(testing::fixture_path("convert/own_sample.log"), capitals);
        steps.file_step->on_file_selected({capitals});
        QCOMPARE(manager_->src_logfile_path(), capitals);
        QCOMPARE(steps.file_step->file_text(), QStringLiteral("SESSION.LOG"));
        // Choosing a file stores its folder, not the file's own path, so that the next choice can
        // start there.
        QCOMPARE(settings_->user_prefs()->get_pref("preferences", "import_datalog_dir", "").value_or(""),
                 QFileInfo(capitals).absolutePath().toStdString());
        // Another provider keeps the file; Next converts it with that one's reader.
        steps.file_step->select_provider("VBox");
        QCOMPARE(manager_->src_logfile_path(), capitals);
        QVERIFY(steps.enabled("next_button"));
        shot(steps, "upload_file_step_chosen");
    }

    // Checks the request first, then what the answer did to the log and the rows, then how ticks
    // on rows reach the channels. The later parts build on the rows and indices found earlier, so
    // their order has to stay.
    void the_review_follows_the_answer() {
        UploadStepsWindow steps;
        QVERIFY(steps.file_step);
        import_file(steps, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        // Both conditions are needed: the answer has to be there and the work that follows it has
        // to be over before names and rows are read.
        QTRY_VERIFY(manager_->has_telemetry_normalizer_response() && !manager_->telemetry_normalization_in_progress());
        // The request: the display text as vendor, every channel's source name and unit.
        Json request;
        for (const Json& r : service().received())
            if (r["path"] == "/normalize") request = r;
        // The service keeps the body as text, so it is parsed a second time here.
        const Json body = Json::parse(request["body"].get<std::string>());
        QCOMPARE(body["source_vendor"], Json("AIM CSV"));
        QCOMPARE(body["vehicle_type"], Json("unknown"));
        // Searches the serialised text, so this depends on the compact form and on "channel"
        // coming before "unit".
        QVERIFY(body["incoming_signals"].dump().find(R"({"channel":"Water Temp","unit":"C"})") != std::string::npos);
        QCOMPARE(request["headers"]["X-Velmor-Auth"], Json("legacy"));

        // Renamed on the GUI thread; system channels kept, additional ones left out.
        const IntermediateTelemetryObject* log = manager_->converted_log();
        QVERIFY(log);
        // The source name was "Water Temp", as the request shows; finding "WaterTemp" proves that
        // the answer's name was applied to the log itself and not just to the rows.
        QVERIFY(log->get_channel_index("WaterTemp") >= 0);
        QVERIFY(log->get_channel_index("RPM") >= 0);
        QStringList kept, left;
        // The conditional picks one of the two lists and the name is appended to it. The lists
        // also serve as messages when a check fails.
        for (const auto& c : log->channels) (c.selected ? kept : left) << QString::fromStdString(c.name);
        QVERIFY2(kept.contains("Interval") && kept.contains("Utc") && kept.contains("WaterTemp"), qPrintable(kept.join(",")));
        const QVariantList rows = steps.review_step->channel_rows();
        QCOMPARE(rows[0].toMap().value("section_title").toString(), QStringLiteral("SYSTEM CHANNELS"));
        // Finds the additional section's header and the first row after it. With the header at row
        // 9, first_additional becomes 10. Row 0 is the system section's header, so a header found
        // here has to be above 0.
        int header = -1, first_additional = -1;
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap r = rows[i].toMap();
            if (r.value("section_title") == "ADDITIONAL CHANNELS") header = i;
            else if (header >= 0 && first_additional < 0) first_additional = i;
        }
        QVERIFY2(header > 0 && first_additional > header, qPrintable(left.join(",")));
        shot(steps, "upload_review_answer");

        // Keeping one additional channel: the header's minus mark, and the channel selected.
        const int index = rows[first_additional].toMap().value("index").toInt();
        manager_->set_row_selected(first_additional, true);
        QVERIFY(manager_->converted_log()->channels[size_t(index)].selected);
        // The mark shows a section kept in part. With three channels left out, ticking one leaves
        // two and the mark is on; with just one left out, ticking it completes the section and the
        // mark is off.
        QCOMPARE(steps.review_step->channel_rows()[header].toMap().value("include_indeterminate").toBool(),
                 left.size() > 1);
        shot(steps, "upload_review_one_kept");
        // Unticking the whole section also clears the channel that was ticked on its own.
        manager_->set_section_selected(false);
        QVERIFY(!manager_->converted_log()->channels[size_t(index)].selected);
    }

    // A tick on a row or on the additional section's header keeps the list where the user
    // scrolled it; new rows from the manager (another log) start at the top.
    void ticks_keep_the_scroll_position() {
        // A low window, so that the rows don't fit and there is something to scroll.
        UploadStepsWindow steps({650, 330});
        QVERIFY(steps.file_step);
        import_file(steps, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        QTRY_VERIFY(manager_->has_telemetry_normalizer_response() && !manager_->telemetry_normalization_in_progress());
        auto* list = qobject_cast<QQuickItem*>(steps.named("preview_list"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 48);
        const QVariantList rows = steps.review_step->channel_rows();
        int last_additional = -1;
        // Looks for the last row the user can tick: neither a header nor a row with a disabled
        // checkbox. Being far down, it is a natural row to tick with the list scrolled to its end.
        for (int i = 0; i < rows.size(); ++i)
            if (!rows[i].toMap().value("include_disabled").toBool() && !rows[i].toMap().value("is_section_header").toBool())
                last_additional = i;
        QVERIFY(last_additional > 0);
        // The furthest scroll position: 900 of content in a list 250 high gives 650.
        const qreal bottom = list->property("contentHeight").toReal() - list->height();
        list->setProperty("contentY", bottom);
        QTest::qWait(testing::wait_ms(50));
        // Called by name through the meta-object, so a renamed row_toggled or changed arguments
        // show up here at run time, not when compiling.
        QVERIFY(QMetaObject::invokeMethod(list, "row_toggled", Q_ARG(int, last_additional), Q_ARG(bool, true)));
        QVERIFY(manager_->converted_log()->channels[size_t(rows[last_additional].toMap().value("index").toInt())].selected);
        QTest::qWait(testing::wait_ms(100));  // past the frame on which a new set of rows scrolls to the top
        QCOMPARE(list->property("contentY").toReal(), bottom);
        QVERIFY(QMetaObject::invokeMethod(list, "section_toggled", Q_ARG(bool, true)));
        QTest::qWait(testing::wait_ms(100));
        QCOMPARE(list->property("contentY").toReal(), bottom);
        // The manager's rows built again: the top.
        manager_->set_channel_normalization_preview_rows(manager_->build_channel_normalization_preview_rows(true));
        // Compared with originY and not 0, because a list view may move its origin. The jump
        // happens on a later frame, hence the wait.
        QTRY_COMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    }

    // The review at a desktop and a phone dialog's size: the buttons lie inside the step, the
    // additional section's title clear of its checkbox, and a wheel turned over the list (the
    // window's own wheel event, as a mouse gives it) scrolls the list.
    void review_fits_and_takes_the_wheel_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop dialog") << QSize(560, 560);
        QTest::newRow("phone dialog") << QSize(350, 560);
    }
    void review_fits_and_takes_the_wheel() {
        QFETCH(QSize, size);
        UploadStepsWindow steps(size);
        QVERIFY(steps.file_step);
        import_file(steps, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        QTRY_VERIFY(manager_->has_telemetry_normalizer_response() && !manager_->telemetry_normalization_in_progress());
        auto* list = qobject_cast<QQuickItem*>(steps.named("preview_list"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 48);
        testing::render_frame(steps.window->get());
        for (const char* name : {"back_button", "next_button"}) {
            QQuickItem* button = steps.named(name);
            QVERIFY(button);
            // Mapped into the review step's coordinates, as the buttons may sit in nested layouts
            // with positions of their own.
            const QRectF box = button->mapRectToItem(steps.review_step, QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(box.bottom() <= steps.review_step->height() && box.right() <= steps.review_step->width(),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(name).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        }
        // The additional section's header, scrolled into view.
        const QVariantList rows = steps.review_step->channel_rows();
        int header = -1;
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].toMap().value("section_title") == "ADDITIONAL CHANNELS") header = i;
        QVERIFY(header > 0);
        // Mode 0 puts the row at the top of the view. A list view creates items just for the rows
        // in or near its view, so without this the header's title might not exist for the search
        // below.
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, header), Q_ARG(int, 0)));
        testing::render_frame(steps.window->get());
        QQuickItem* title = nullptr;
        QQuickItem* box = nullptr;
        // Goes through the visual children, where the view keeps its row items. It is a
        // std::function because a plain lambda can't call itself by name.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == "section_title" && item->property("text") == "ADDITIONAL CHANNELS" && item->isVisible()) title = item;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(list);
        QVERIFY(title);
        // The checkbox is looked up among the title's siblings, so it is the one in the same
        // header and not another section's.
        for (QQuickItem* item : title->parentItem()->childItems())
            if (item->objectName() == "section_keep") box = item;
        QVERIFY(box && box->isVisible());
        // The right end of the centred text, in the coordinates box->x() uses as well. A title at
        // x 10, 300 wide with 160 of text, ends at 10 + 150 + 80 = 240, so the checkbox may start
        // at 240 at the earliest. The item's own right edge would be 310 and says nothing about
        // the text.
        const qreal text_right = title->mapToItem(title->parentItem(), {0, 0}).x() + title->width() / 2 +
                                 title->property("contentWidth").toReal() / 2;
        QVERIFY2(text_right <= box->x(), qPrintable(QStringLiteral("title ends at %1, checkbox at %2").arg(text_right).arg(box->x())));

        // The wheel, from the top.
        list->setProperty("contentY", list->property("originY"));
        testing::render_frame(steps.window->get());
        const qreal top = list->property("contentY").toReal();
        // A point well inside the list, in window coordinates, as the event goes to the window and
        // not to the list itself.
        const QPointF at = list->mapToScene({list->width() * 0.3, list->height() / 2});
        for (int i = 0; i < 3; ++i) {
            // An angle of 120 is one notch of a common wheel, and a negative one moves the list
            // towards its end.
            QWheelEvent wheel(at, steps.window->get()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(steps.window->get(), &wheel);
        }
        // The list may glide to its new position over several frames, so the movement is awaited.
        QTRY_VERIFY2(list->property("contentY").toReal() > top + 20, qPrintable(QString::number(list->property("contentY").toReal())));
    }

    // In the application the wizard is a dialog over the event's dialog, whose wheel events it
    // hands on to the item under the pointer. A hand on the wheel: one notch at a time, each with
    // the time it came at. Every notch moves the list on by a notch's distance until its end, and
    // back.
    void review_takes_every_notch_in_its_dialog() {
        // Puts the review into a dialog that lies over another one and turns the wheel four
        // notches down and four up. The position after each notch is recorded first and checked at
        // the end, so a failure can print the whole course.
        UploadStepsWindow steps({560, 560});
        QVERIFY(steps.file_step);
        QQuickWindow* w = steps.window->get();
        import_file(steps, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        QTRY_VERIFY(manager_->has_telemetry_normalizer_response() && !manager_->telemetry_normalization_in_progress());
        // Held in a QPointer because a dialog may be destroyed while the test still refers to it;
        // the pointer then turns null.
        QPointer<uix::ResponsiveDialog> under = uix::confirm_popup(
            QStringLiteral("Other Events"), uix::DialogText(QStringLiteral("under")), [](uix::ResponsiveDialog*, bool) {}, {}, w);
        QVERIFY(under);
        QPointer<uix::ResponsiveDialog> wizard = uix::create_dialog(
            {.title = QStringLiteral("Upload race data"), .size = {460, 440}, .content = steps.review_step, .open = true}, w);
        QVERIFY(wizard && wizard->is_open());
        auto* list = qobject_cast<QQuickItem*>(steps.named("preview_list"));
        QVERIFY(list);
        QTest::qWait(400);  // the dialog has opened
        testing::render_frame(w);
        // The two ends of the scroll range. The checks below need it to be more than 228 and at
        // most 456 long: two full notches have to fit, and four have to reach the end.
        const qreal top = list->property("originY").toReal();
        const qreal end = top + list->property("contentHeight").toReal() - list->height();
        QVERIFY2(end - top > 2 * 114, qPrintable(QString::number(end - top)));  // room for three notches
        const QPointF at = list->mapToScene({list->width() * 0.3, list->height() / 2});
        // Events made by hand carry no time of their own. The stamps advance by the same 180 ms
        // the test waits, so speed worked out from them matches the real pace.
        ulong when = 5000;
        const auto notch = [&](int direction) {
            QWheelEvent wheel(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(when += 180);
            QGuiApplication::sendEvent(w, &wheel);
            QTest::qWait(180);  // a hand's pace, time for a flick to run out
            testing::render_frame(w);
            return list->property("contentY").toReal();
        };
        QList<qreal> down, up;
        // The upward turns start where the downward ones stopped. With a range of 0 to 300 the
        // positions are 114, 228, 300, 300 and then 186, 72, 0, 0.
        for (int i = 0; i < 4; ++i) down << notch(-1);
        for (int i = 0; i < 4; ++i) up << notch(1);
        const auto text = [](const QList<qreal>& ys) {
            QStringList out;
            for (qreal y : ys) out << QString::number(y);
            return out.join(',');
        };
        const QString seen = QStringLiteral("down %1, up %2 over %3..%4").arg(text(down), text(up)).arg(top).arg(end);
        // qFuzzyCompare() is of no use when one side is 0, so 1 is added to both. A first notch
        // from 0 to 114 compares 115 with 115.
        QVERIFY2(qFuzzyCompare(down[0] - top + 1, 114 + 1) && qFuzzyCompare(down[1] - top + 1, 228 + 1), qPrintable(seen));
        // The third notch may be cut short by the end, so it just has to move on without passing
        // it; by the fourth the list has to stand at the end.
        QVERIFY2(down[2] <= end && down[2] > down[1] && qFuzzyCompare(down[3] + 1, end + 1), qPrintable(seen));
        QVERIFY2(qFuzzyCompare(up[0] + 1, end - 114 + 1) && up[1] < up[0] && qFuzzyCompare(up[3] + 1, top + 1), qPrintable(seen));
        // The upper dialog is closed first. The one below may have gone in the meantime, so its
        // pointer is looked at again.
        wizard->dismiss();
        if (under) under->dismiss();
    }

    // Each row's text is a key that the test compares to set up its failure and to choose the log
    // lines it expects.
    void normaliser_failures_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("status 500") << "500";
        QTest::newRow("not JSON") << "text";
        QTest::newRow("unusable answer") << "schema";
        QTest::newRow("no login token") << "token";
        QTest::newRow("time-out") << "timeout";
    }
    // The import itself succeeds in each scenario, as it is local; what fails is the request after
    // it. The shared checks then hold for all five: the rows stay, Next is off and Back is on.
    void normaliser_failures() {
        QFETCH(QString, scenario);
        // The long body shows that the log gets its beginning but not all of it: the checks below
        // want the first few x's and rule out a run of 600.
        if (scenario == "500") service().force_error("/normalize", 500, Json{{"error", std::string(900, 'x')}});
        if (scenario == "text") service().script_normalizer(200, "text/html", "<html>busy</html>");
        // Valid JSON of the wrong shape: source is a number, so the parser's own message names the
        // field that has to be a string.
        if (scenario == "schema") service().script_normalizer(200, "application/json", R"({"mappings":[{"source":1}]})");
        // Done after init() has built the connection, so the token is found to be empty when the
        // request is prepared.
        if (scenario == "token") token_->set(VelmorToken{});
        if (scenario == "timeout") {
            // Long enough to look at the running state, short of the answer.
            LogConverterScreen::set_telemetry_normalizer_timeout_ms(1500);
            // The limit of 1500 ms ends before the answer due at 4000 ms, so the request can't
            // succeed first.
            service().set_delay_ms(4000);
        }
        // Started before the window and the import, so no message of theirs is missed.
        testing::LogCapture capture;
        UploadStepsWindow steps;
        QVERIFY(steps.file_step);
        import_file(steps, "MoTEC", testing::fixture_path("convert/motec_export.csv"));
        if (scenario == "timeout") {
            // While the request runs: the spinner, no button to press.
            QTRY_VERIFY(manager_->telemetry_normalization_in_progress());
            QVERIFY(!steps.enabled("next_button") && !steps.enabled("back_button"));
            QVERIFY(steps.named("spinner")->isVisible());
            shot(steps, "upload_review_analyzing");
        }
        QTRY_VERIFY(manager_->telemetry_normalization_failed());
        // Takes the delay back once the failure has been seen, so the service answers without it
        // again.
        service().set_delay_ms(0);
        QVERIFY(!manager_->telemetry_normalization_in_progress());
        // The file step no longer counts the request as started once it has failed.
        QVERIFY(!steps.file_step->normalization_started());
        QVERIFY(!steps.enabled("next_button"));
        QVERIFY(steps.enabled("back_button"));
        // The rows of the hand-off stay: every channel, none renamed, all disabled.
        const QVariantList rows = steps.review_step->channel_rows();
        QVERIFY(!rows.isEmpty());
        for (const QVariant& r : rows) QVERIFY(r.toMap().value("include_disabled").toBool());
        const QString log = testing::LogCapture::captured().join("\n");
        QVERIFY(log.contains("LogConverterScreen: Telemetry normalizer request failed: "));
        if (scenario == "500") {
            QVERIFY(log.contains("returned non-success status: 500: {\"error\":\"xxx"));
            QVERIFY(!log.contains(QString(600, 'x')));
        }
        if (scenario == "text") QVERIFY(log.contains("Telemetry normalizer returned invalid JSON: "));
        if (scenario == "schema") QVERIFY(log.contains("response was unusable: response.mappings[0].source must be a string"));
        if (scenario == "token") {
            QVERIFY(log.contains("Telemetry normalizer auth token is missing"));
            // A missing token stops the request before it is sent; the service sees nothing.
            QCOMPARE(normalizer_requests(), 0);
        }
        shot(steps, "upload_review_failed-" + scenario);
    }

    void reports_of_an_earlier_session_change_nothing() {
        manager_->set_selected_provider(RaceDataProviders::AIM_CSV);
        manager_->set_src_logfile_path(testing::fixture_path("convert/aim_quoted.csv"));
        // The reset follows without a return to the event loop, so the worker's report can't be
        // handled in between. The wait then gives it time to arrive, and it has to be dropped as
        // belonging to an earlier session; otherwise the old log would appear in the cleared
        // manager.
        manager_->convert_logfile();
        manager_->reset_to_initial_state();  // before the worker's report arrives
        QTest::qWait(300);
        QCOMPARE(manager_->converting_progress(), -1.0);
        QVERIFY(!manager_->has_converted_log());
        QVERIFY(manager_->src_logfile_path().isEmpty());
    }

    void the_recording_keeps_its_own_start() {
        manager_->set_selected_provider(RaceDataProviders::MoTEC);
        manager_->set_src_logfile_path(testing::fixture_path("convert/motec_export.csv"));
        manager_->convert_logfile();
        QTRY_VERIFY(manager_->has_converted_log());
        const IntermediateTelemetryObject* log = manager_->converted_log();
        // The column number of the "Utc" channel, negative if there is none; data.at() takes the
        // row first and then this column.
        const int utc = log->get_channel_index("Utc");
        QVERIFY(utc >= 0);
        // "Log Date" 03/12/2019, "Log Time" 1:30:05 PM of the file, read as UTC.
        QCOMPARE(qint64(log->data.at(0, size_t(utc))), qint64(BaseTelemetryConverter::header_start_ms(log->metadata).value()));
        // Checked apart from header_start_ms(), which is on both sides of the idea above: an error
        // in reading the year would otherwise go unnoticed.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(log->data.at(0, size_t(utc))), Qt::UTC).date().year(), 2019);
    }

    // Follows who owns the exported file. The manager deletes its file at the next export or at a
    // reset, until take_temp_file() hands it over; from then on the taker has to remove it.
    void exports_and_the_temporary_file() {
        convert_aim_log();
        // One spy for the whole test, so the expected sizes 1, 2 and 3 count all exports so far.
        QSignalSpy done(manager_, &LogConverterManager::on_export_done);
        // The path is returned at once, while the file is still being written; it is ready when
        // on_export_done comes. Until then the log is busy and counts as not there, so nothing
        // else can work on it.
        const QString first = manager_->export_log_file();
        QVERIFY(manager_->log_busy() && !manager_->has_converted_log());
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(manager_->export_progress(), 100.0);
        QVERIFY(manager_->has_converted_log());
        // A retry writes another file; the first, left to the manager, goes.
        const QString second = manager_->export_log_file();
        QVERIFY(second != first);
        QTRY_COMPARE(done.size(), 2);
        QVERIFY(!QFile::exists(first));
        // Reading the export back with the converter for the program's own format proves that it
        // is a complete log and not merely a file that exists.
        const auto reread = VexacordCsvConverter().convert(second, no_callback, std::nullopt, CancellationToken::never());
        QVERIFY(reread && reread->data.rows() >= 2);
        const int interval = reread->get_channel_index("Interval");
        // Interval is in milliseconds, so rows 100 apart mean ten a second.
        QCOMPARE(reread->data.at(1, size_t(interval)) - reread->data.at(0, size_t(interval)), 100.0);  // 10 Hz

        // A file handed on to an upload outlives the reset; one the manager owns does not.
        QCOMPARE(manager_->take_temp_file(), second);
        const QString third = manager_->export_log_file();
        QTRY_COMPARE(done.size(), 3);
        manager_->reset_to_initial_state();
        QVERIFY(QFile::exists(second));
        QVERIFY(!QFile::exists(third));
        QFile::remove(second);

        // Nothing to remove: nothing happens.
        manager_->remove_temp_file();
        QVERIFY(manager_->temp_file_path().isEmpty());
    }

    // A start sweeps the converted logs that killed uploads left in the temporary folder: a file
    // whose process is gone, or one too old to belong to a running upload; it leaves alone the
    // files of running instances (this one's included) and every file not named as ours.
    void a_start_sweeps_what_killed_uploads_left() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcess gone;  // a process that has ended: its id is free
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        // Read while the process object still has it: after waitForFinished() the id would be 0.
        // That call also collects the ended child, as an uncollected one would still hold its id.
        const qint64 dead = gone.processId();
        QVERIFY(gone.waitForFinished());
        QProcess other;  // another instance, still running
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const QString running = QString::number(other.processId());
        const QString own = QString::number(QCoreApplication::applicationPid());
        const QDateTime long_ago = QDateTime::currentDateTimeUtc().addDays(-3);
        // One file to create: old sets its time three days back, and swept is the outcome expected
        // for it.
        struct Case {
            QString name;
            bool old;
            bool swept;
        };
        const QString gone_id = QString::number(dead);
        // A dead process's file goes even when fresh. A running one's goes only when old, as the
        // id may by then belong to another program, while this process's own stays even when old.
        // Names without an id go by age. The .part file, the notes and the foreign name stay
        // although old. Three of the nine are swept.
        const std::vector<Case> cases{
            {"velmor-upload-" + gone_id + "-aB3xYz.log", false, true},
            {"velmor-upload-" + running + "-aB3xYz.log", false, false},
            {"velmor-upload-" + running + "-cD4wVu.log", true, true},
            {"velmor-upload-" + own + "-aB3xYz.log", true, false},
            {"velmor-upload-Qw12Er.log", false, false},  // an earlier version's name: by age only
            {"velmor-upload-Ty34Ui.log", true, true},
            {"velmor-upload-" + gone_id + "-aB3xYz.log.part", true, false},
            {"velmor-upload-notes.log", true, false},
            {"someone-else-aB3xYz.log", true, false},
        };
        for (const Case& c : cases) {
            QFile f(tmp.filePath(c.name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Interval|ms|0|0|10\n");
            // The content has to reach the disk before the time is set, or writing it out on close
            // would set the modification time to now again.
            QVERIFY(f.flush());
            if (c.old) QVERIFY(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
            f.close();
        }
        int expected = 0;
        for (const Case& c : cases) expected += c.swept ? 1 : 0;
        // The return value is the number of files removed, here 3; the loop after it checks that
        // they were the right ones.
        QCOMPARE(LogConverterManager::remove_stale_temp_files(tmp.path()), expected);
        for (const Case& c : cases) QVERIFY2(QFile::exists(tmp.filePath(c.name)) != c.swept, qPrintable(c.name));

        // This run's own exports carry its process id, so a sweep by another start spares them.
        const QByteArray old_tmpdir = qgetenv("TMPDIR");
        // On Unix the temporary folder is taken from TMPDIR, so the export below lands among the
        // test's files. The guard restores the old value even when a check returns early.
        qputenv("TMPDIR", tmp.path().toUtf8());
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", old_tmpdir); });
        convert_aim_log();
        QSignalSpy done(manager_, &LogConverterManager::on_export_done);
        const QString exported = manager_->export_log_file();
        QTRY_COMPARE(done.size(), 1);
        QVERIFY2(QFileInfo(exported).fileName().startsWith("velmor-upload-" + own + "-"), qPrintable(exported));
        QCOMPARE(QFileInfo(exported).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
        // The first sweep took all it could, and the new export carries a running id, so nothing
        // is left to remove.
        QCOMPARE(LogConverterManager::remove_stale_temp_files(tmp.path()), 0);
        QVERIFY(QFile::exists(exported));
        // Removes the export while its folder still exists; the folder itself goes with tmp.
        manager_->reset_to_initial_state();
        other.kill();
        other.waitForFinished();
    }

    // An export without channels has to fail in the worker with a readable message and give the
    // log back, so that the user can tick a channel and try again.
    void an_export_with_no_channel_kept_fails() {
        manager_->set_selected_provider(RaceDataProviders::AIM_CSV);
        manager_->set_src_logfile_path(testing::fixture_path("convert/aim_quoted.csv"));
        manager_->convert_logfile();
        QTRY_VERIFY(manager_->has_converted_log());
        manager_->set_section_selected(false);
        auto* log = const_cast<IntermediateTelemetryObject*>(manager_->converted_log());
        // The section switch covers the additional channels, so the flags are cleared directly to
        // leave out the system ones as well. The manager hands out its log as const, hence the
        // cast.
        for (auto& c : log->channels) c.selected = false;
        QSignalSpy failed(manager_, &LogConverterManager::on_export_failed);
        manager_->export_log_file();
        QTRY_COMPARE(failed.size(), 1);
        // The message is the signal's second argument.
        QCOMPARE(failed[0][1].toString(), QStringLiteral("At least one channel must be selected for export"));
        QVERIFY(manager_->has_converted_log());
    }
};

VELMOR_TEST_MAIN(TestLogUploadSteps)
#include "tst_log_upload_steps.moc"
