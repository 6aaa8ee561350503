// The whole log upload wizard in a window against the devservice (normaliser, upload slot, upload
// host, registration) and the shipped track catalogue: a log through the four steps, lap
// recalculation on a catalogued track and on a custom start/finish, the upload's cancel, failure
// and retry, an export that fails, an upload that outlives a reset, the lap-timing buttons and
// the stepper's moves. No file is left in the temporary folder. With VELMOR_SHOTS_DIR set, under a
// real OpenGL platform, it saves a picture of each step:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test> tst_upload_wizard.
#include "support/dialog_kit.h"
#include "support/log_capture.h"
#include "support/vbox_laps.h"

#include "dashboard/host/page_context.h"

#include "core/errors.h"
#include "core/system_settings.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/lap_recalculation_screen.h"
#include "screens/upload/log_uploader.h"
#include "screens/upload/recalculate_laps_view_base.h"
#include "screens/upload/upload_screen.h"
#include "service/api/api.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/tracks/track_manager.h"
#include "service/util/url_request.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/fonts/fonts.h"
#include "uix/help/help_info.h"
#include "uix/host/window_host.h"
#include "uix/toast/toast.h"
#include "uix/track/selectable_track_view_item.h"
#include "uix/track/tracks_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// The wizard as the event screen shows it, in a window of the dialog's size.
struct WizardHostWindow {
    // The destructor body deletes the wizard before this member is destroyed, so the wizard never
    // outlives the window it was created in.
    std::unique_ptr<testing::LookWindow> window;
    LogUploader* wizard = nullptr;

    // On failure the wizard stays null: no window, a window that was not exposed, or an item that
    // is not a LogUploader. Each test therefore checks host.wizard before anything else, because
    // the other methods dereference it unchecked.
    explicit WizardHostWindow(QSize size = {560, 680}) {
        window = testing::LookWindow::material(size);
        if (!window->get() || !window->exposed()) return;
        wizard = qobject_cast<LogUploader*>(
            uix::create_in_window(window->get(), "LogUploader", nullptr, "Velmor.Screens"));
        // The size is copied once from the content item. The wizard fills the window at the size
        // it was opened with.
        if (wizard) wizard->setSize(window->get()->contentItem()->size());
    }
    ~WizardHostWindow() { delete wizard; }
    QQuickWindow* w() const { return window->get(); }
    // The wizard names its current step by a string. This finds the screen whose "name" property
    // equals that string, so that a lookup can be limited to the step on show. It returns nullptr
    // if no screen carries the name.
    QQuickItem* shown() const {
        const QString name = wizard->current_screen();
        for (QQuickItem* s : {static_cast<QQuickItem*>(wizard->log_converter_screen()),
                              static_cast<QQuickItem*>(wizard->channel_normalization_preview_screen()),
                              static_cast<QQuickItem*>(wizard->lap_recalculation_screen()),
                              static_cast<QQuickItem*>(wizard->upload_screen())})
            if (s->property("name").toString() == name) return s;
        return nullptr;
    }
    // It looks only inside the current step, so a button of the same name on another step cannot
    // answer for it. A button that is missing or hidden counts as disabled too, so a negated check
    // passes for those cases as well.
    bool enabled(const QString& name) const {
        QQuickItem* item = testing::find_named(shown(), name);
        return item && item->isEnabled() && item->isVisible();
    }
    // The text counts only while the toast is shown. An empty string thus means that no message is
    // on display, even if an earlier one left its text behind.
    QString toast() const {
        uix::Toast* t = uix::window_toast(w());
        return t && t->shown() ? t->text() : QString();
    }
};


// The visible row of a track in the browser, or nullptr.
uix::SelectableTrackViewItem* wizard_track_row(QQuickItem* root, const QString& track_id) {
    // A depth-first walk over the items that exist at this moment. Rows the view has not created
    // yet are not found, so callers repeat the search until one turns up.
    for (QQuickItem* child : root->childItems()) {
        auto* row = qobject_cast<uix::SelectableTrackViewItem*>(child);
        // Visibility and index are tested before the track is read, so a row that is hidden or has
        // a negative index never reaches the comparison. A row that does not match is still
        // searched for children below.
        if (row && row->isVisible() && row->index() >= 0 && row->track().track_id() == track_id) return row;
        if (auto* found = wizard_track_row(child, track_id)) return found;
    }
    return nullptr;
}

// A recorded lap's channels, answered on the next turn as a dashboard's store answers; with hold
// set the answer waits until answer() is called.
struct RecordedLapStore : velmor::dashboard::AnalysisDataStore {
    // The channels by the name they are asked for. A test may erase an entry to make a session
    // that lacks that channel.
    std::map<std::string, ChannelDataPtr> channels;
    // Each request in its order, repeats included. Its length shows whether a second press led to
    // a second request.
    std::vector<SourceRef> asked;
    bool hold = false;
    // There is one slot only: a new request made before the answer replaces the callback that was
    // waiting.
    std::function<void()> pending;

    // Laps driven along the track at 80 km/h, 10 Hz.
    RecordedLapStore(const TrackMap& track, int laps) {
        const auto points = testing::positions_along(track, laps);
        // A position is one channel with two buffers: latitudes in values, longitudes beside them.
        // Speed and time are filled in the same loop, so entry i of each channel belongs to point
        // i.
        auto positions = std::make_shared<ChannelData>(), speed = std::make_shared<ChannelData>(),
             clock = std::make_shared<ChannelData>();
        std::vector<double> lat, lon, kmh, minutes;
        for (size_t i = 0; i < points.size(); ++i) {
            lat.push_back(points[i].latitude);
            lon.push_back(points[i].longitude);
            kmh.push_back(80);
            // Elapsed time is in minutes: ten points make a second and sixty seconds a minute, so
            // point 600 stands at 600 / 10 / 60 = 1.0.
            minutes.push_back(double(i) / 10.0 / 60.0);
        }
        positions->values = SampleBuffer<double>(lat);
        positions->longitudes = SampleBuffer<double>(lon);
        speed->values = SampleBuffer<double>(kmh);
        clock->values = SampleBuffer<double>(minutes);
        channels = {{"Position", positions}, {"Speed", speed}, {"ElapsedTime", clock}};
    }
    void get_channel_data(const SourceRef& lap, const std::vector<std::string>& names,
                          velmor::dashboard::ChannelDataCallback callback) override {
        // The request is noted before it is answered, so even a held or cancelled one is counted.
        // A name the store does not have is left out of the answer; it is not sent as a null
        // entry.
        asked.push_back(lap);
        velmor::dashboard::ChannelDataAnswer out;
        for (const std::string& n : names)
            if (auto it = channels.find(n); it != channels.end()) out.emplace_back(n, it->second);
        // Callback and data are captured by value, because the answer is given after this call has
        // returned. The timer keeps only the pointer to the store, so the store has to live until
        // the event loop has turned.
        pending = [callback, out] { callback(out); };
        if (!hold) QTimer::singleShot(0, [this] { answer(); });
    }
    // The slot is emptied before the callback runs. A callback that asks for more data can then
    // fill it again without losing the request, and a second answer() finds nothing to do.
    void answer() {
        if (auto p = std::exchange(pending, nullptr)) p();
    }
    std::vector<ChannelMeta> get_channel_list(const std::string&) override { return {}; }
    bool is_open() const override { return true; }
};

}  // namespace

// The service, settings and tracks are made once in initTestCase(); the API and the connection are
// made anew in init() for each test. The converter manager is a process-wide instance that all
// tests share, so it is reset both before and after each one.
class TestUploadWizard : public QObject, public testing::ServiceTest {
    Q_OBJECT

    QTemporaryDir dir_;
    // The folder TMPDIR points to during the run. temp_files() looks for leftover exports here.
    QString temp_folder_;
    // The value of TMPDIR before the run, put back in cleanupTestCase().
    QByteArray old_tmpdir_;
    // Empty unless pictures are wanted; shot() then returns at once and costs no waiting time.
    QString shots_;
    // HelpInfo is given a bare pointer to these preferences, which cleanupTestCase() takes back
    // before the test object goes.
    std::unique_ptr<SystemSettings> settings_;
    testing::TempDir data_;
    // Loaded once and lent to each wizard as a bare pointer. Tests compare a chosen track with the
    // objects in here by address.
    std::unique_ptr<TrackManager> tracks_;
    std::shared_ptr<VelmorAPI> api_;
    std::unique_ptr<VelmorConnection> connection_;
    // What one test imports, times or exports would still be there for the next one without the
    // resets in init() and cleanup().
    LogConverterManager* manager_ = LogConverterManager::instance();

    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // carries on with the next line. The same holds for the other helpers that use these macros.
    void shot(WizardHostWindow& host, const QString& name) {
        if (shots_.isEmpty()) return;
        QTest::qWait(350);
        testing::render_frame(host.w());
        QVERIFY(testing::save_shot(host.w(), shots_, name));
    }
    // Gives bare file names, not paths, so a caller that wants to look at a file joins the name
    // with temp_folder_ again.
    QStringList temp_files() const {
        return QDir(temp_folder_).entryList({QStringLiteral("velmor-upload-*")}, QDir::Files);
    }
    // Counts the POST requests whose form body holds logfile[source]=source, with the brackets
    // percent-encoded as %5B and %5D. The text is searched, not parsed, so a source that is the
    // beginning of another would count both: "AIM" would also match "AIM_CSV".
    int registrations(const std::string& source) const {
        int n = 0;
        for (const Json& r : service().received())
            n += r["method"] == "POST" && r["path"] == "/api/v1/logfiles" &&
                         r["body"].get<std::string>().find("logfile%5Bsource%5D=" + source) != std::string::npos
                     ? 1
                     : 0;
        return n;
    }

    // The track manager, connection, settings and upload target are all in place before the reset,
    // so the first step starts with everything it may ask for.
    void open_wizard(WizardHostWindow& host) {
        host.wizard->set_track_manager(tracks_.get());
        host.wizard->set_velmor_connection(connection_.get());
        host.wizard->set_settings(settings_.get());
        host.wizard->set_upload_target({.event_id = "3", .device_id = "1"});
        host.wizard->reset_to_initial_state();
    }
    // Step 1 and 2: the file imported and reviewed, then on to the laps step.
    // With back_once, "Back" from the review and the import done again.
    void import_and_review(WizardHostWindow& host, const QString& provider, const QString& path, bool back_once = false) {
        // The provider is chosen before the file, as a user would do it, since the import that
        // follows depends on both.
        LogConverterScreen* file_step = host.wizard->log_converter_screen();
        file_step->select_provider(provider);
        file_step->on_file_selected({path});
        // With back_once the loop runs for rounds 0 and 1, and round 0 ends with "Back" on the
        // file step. Without it only round 1 runs. Either way the loop is left with the review
        // step on show, as the code after it expects.
        for (int round = back_once ? 0 : 1; round < 2; ++round) {
            QVERIFY(host.enabled("next_button"));
            file_step->next_pressed();
            // The step changes only after the import has run in the background, so this is waited
            // for. The step number and direction belong to the same move and are read right after
            // it.
            QTRY_COMPARE(host.wizard->current_screen(), QStringLiteral("channel_normalization_preview_screen"));
            QCOMPARE(host.wizard->current_step(), 2);
            QCOMPARE(host.wizard->transition_direction(), QStringLiteral("left"));
            // Whether the normalisation failed is asked only after it has ended; while it still
            // runs, an unset failure flag would prove nothing.
            QTRY_VERIFY(!manager_->telemetry_normalization_in_progress());
            QVERIFY(!manager_->telemetry_normalization_failed());
            if (round == 0) {
                shot(host, "wizard_2_review");
                host.wizard->channel_normalization_preview_screen()->back_pressed();
                QCOMPARE(host.wizard->current_screen(), QStringLiteral("log_converter_screen"));
                QCOMPARE(host.wizard->transition_direction(), QStringLiteral("right"));
                QCOMPARE(host.wizard->current_step(), 1);
            }
        }
        // Moving on from the review needs no waiting: the next check reads the screen without a
        // turn of the event loop.
        host.wizard->channel_normalization_preview_screen()->next_pressed();
        QCOMPARE(host.wizard->current_screen(), QStringLiteral("lap_recalculation_screen"));
        QCOMPARE(host.wizard->step_title(), QStringLiteral("Recalculate Laps"));
    }
    RecalculateLapsViewBase* open_recalculation(WizardHostWindow& host) {
        LapRecalculationScreen* laps = host.wizard->lap_recalculation_screen();
        // Returns nullptr if no dialog came up or its content was not ready within the default
        // wait, so each caller verifies the result. Every dialog has new content; a pointer from
        // an earlier dialog is not to be used again.
        laps->recalculate_pressed();
        RecalculateLapsViewBase* content = laps->dialog_content();
        if (!content || !QTest::qWaitFor([&] { return content->initialized(); })) return nullptr;
        return content;
    }
    // has_lap: whether the step must say that the log may add no lap (nullopt: not looked at).
    void upload_to_success(WizardHostWindow& host, const std::string& source, std::optional<bool> has_lap = std::nullopt) {
        // Expects the wizard on an idle upload step. The source is the name the registration
        // carries, which can differ from the provider's name in the file step: "AIM CSV" there is
        // "AIM_CSV" here.
        UploadScreen* upload = host.wizard->upload_screen();
        QCOMPARE(upload->action_text(), QStringLiteral("Upload"));
        // Counted before the press, so that the final check asks for exactly one more, whatever
        // was registered earlier in the test.
        const int before = registrations(source);
        upload->action_pressed();
        // These checks run without a turn of the event loop. They show that the press itself
        // enters the preparing state and disables the button, which leaves no gap for a second
        // press.
        QCOMPARE(upload->upload_status_text(), QStringLiteral("preparing"));
        QCOMPARE(upload->status_label(), QStringLiteral("Processing race data for upload..."));
        QVERIFY(!upload->action_enabled());
        QTRY_COMPARE_WITH_TIMEOUT(upload->upload_status_text(), QStringLiteral("success"), velmor::testing::wait_ms(5000));
        QCOMPARE(host.wizard->upload_status(), QStringLiteral("success"));
        QCOMPARE(host.wizard->current_step(), 5);
        QVERIFY(!upload->action_visible() && !upload->progress_visible());
        QCOMPARE(upload->status_icon(), QStringLiteral("cloud-check-outline"));
        QVERIFY(upload->status_label().contains("Velmor upload complete!"));
        // The two sides must differ. With has_lap true the sentence has to be missing (false !=
        // true); with has_lap false it has to be there (true != false).
        if (has_lap)
            QVERIFY2(upload->status_label().contains("No finished lap was found in this log") != *has_lap,
                     qPrintable(upload->status_label()));
        QCOMPARE(registrations(source), before + 1);
        // The export's file may be removed a little after success is reported, so its absence is
        // waited for.
        QTRY_VERIFY(temp_files().isEmpty());
    }

private slots:
    void initTestCase() {
        // Exports go to a temporary folder of this test, so that none of them can hide.
        temp_folder_ = dir_.filePath(QStringLiteral("tmp"));
        // The folder has to exist before TMPDIR names it, and TMPDIR has to be set before the
        // first export asks for the temporary folder.
        QVERIFY(QDir().mkpath(temp_folder_));
        old_tmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_folder_.toUtf8());
        shots_ = testing::shots_dir();
        testing::use_material_style();
        uix::load_app_fonts();
        start_service();
        // The deployment file sends the normaliser's requests to the devservice. It is written
        // after start_service(), because url() builds the address of the running service.
        const QString deployment = dir_.filePath(QStringLiteral("deployment.json"));
        QFile f(deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(to_compact_json(Json{{"telemetry_normalizer_url", url("/normalize")}})));
        // Closed before the environment variable names it, so that whoever opens it finds the
        // whole content and not a part still buffered.
        f.close();
        qputenv("VELMOR_DEPLOYMENT_FILE", deployment.toUtf8());
        settings_ = std::make_unique<SystemSettings>(data_.path(), testing::build_base_dir());
        // The preferences are changed only after their loading is over, and each section is
        // initialised before a value is set in it.
        settings_->user_prefs()->wait_loaded();
        settings_->user_prefs()->init_pref_section("preferences");
        // The review step's help bubble was seen: it would cover the later steps' pictures.
        settings_->user_prefs()->init_pref_section("help");
        settings_->user_prefs()->set_pref("help", "import_normalization_help", false);
        uix::HelpInfo::set_prefs(settings_->user_prefs());
        tracks_ = std::make_unique<TrackManager>(data_.path(), testing::build_base_dir());
        // The cache is prepared first, since load_tracks() comes after it in the order the manager
        // is used here.
        tracks_->prepare_local_cache();
        tracks_->load_tracks();
        // Several tests take tracks().front(), which is not defined for an empty list. The run
        // stops here instead.
        QVERIFY(!tracks_->tracks().empty());
    }
    void init() {
        // The service is prepared first; the API and the connection made below are given token_ as
        // it stands after that.
        prepare_service();
        api_ = std::make_shared<VelmorAPI>(token_);
        connection_ = std::make_unique<VelmorConnection>(token_, api_, VelmorAccount{}, nullptr);
        manager_->reset_to_initial_state();
    }
    void cleanup() {
        // This also runs after a test that stopped at a failed check, perhaps with an upload under
        // way. The upload is cancelled and waited for first, as it holds on to its own file until
        // it ends. Only then can the check for leftovers mean anything.
        VelmorUploader::cancel_velmor_upload();
        QTRY_VERIFY(!VelmorUploader::upload_active());
        manager_->reset_to_initial_state();
        // Makes a forgotten file the failure of the test that left it, with the file's name in the
        // message.
        QTRY_VERIFY2(temp_files().isEmpty(), qPrintable(temp_files().join(",")));
    }
    void cleanupTestCase() {
        // The preferences go with settings_ when the test object is destroyed, so the static
        // pointer to them is cleared first.
        uix::HelpInfo::set_prefs(nullptr);
        qunsetenv("VELMOR_DEPLOYMENT_FILE");
        qputenv("TMPDIR", old_tmpdir_);
        stop_service();
    }

    // The shared VBOX log, far from every catalogued track: the dialog offers only the custom
    // start/finish, the laps are timed at its first trace point, and the log is uploaded.
    void a_log_through_the_four_steps() {
        // The fixture is shared and may be absent from a checkout; the test is then skipped, not
        // failed.
        const QString path = testing::shared_fixture_path(QStringLiteral("vbox/sample-new-format.vbo"));
        if (!QFileInfo::exists(path)) QSKIP("the shared VBOX fixture is missing");
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        QCOMPARE(host.wizard->step_title(), QStringLiteral("Select log file"));
        shot(host, "wizard_1_file_step");
        // The last argument asks for one trip back from the review, so the import is run twice and
        // the second result is the one used below.
        import_and_review(host, "VBox", path, true);
        LapRecalculationScreen* laps = host.wizard->lap_recalculation_screen();
        QVERIFY2(laps->lap_analysis_info().contains("No laps detected!"), qPrintable(laps->lap_analysis_info()));
        QCOMPARE(laps->left_button_text(), QStringLiteral("Skip"));
        shot(host, "wizard_3_laps_step");

        // CANCEL leaves the log as it was; a second dialog starts afresh.
        RecalculateLapsViewBase* content = open_recalculation(host);
        QVERIFY(content);
        QCOMPARE(content->tab_titles(), QList<QString>{"Custom Start/Finish"});
        QVERIFY(testing::click_button(host.w(), "CANCEL"));
        // The dialog is gone only some time after the click, so its end is waited for before
        // anything else is opened.
        QTRY_VERIFY(!laps->dialog());
        // Progress still at 0 shows that neither opening the dialog nor CANCEL started a lap
        // timing.
        QCOMPARE(manager_->laptiming_progress(), 0.0);

        content = open_recalculation(host);
        QVERIFY(content);
        QTRY_VERIFY(!content->selected_track().is_null());  // the tab's first report
        shot(host, "wizard_3_dialog_custom");
        // The custom tab begins with its start at the first point of the trace. The comparison can
        // be exact because the latitude is taken over unchanged.
        const auto trace = manager_->get_log_geopoints();
        QVERIFY(trace && !trace->empty());
        const TrackMap* chosen = content->selected_track().get();
        QVERIFY(chosen->is_circuit_track());
        QCOMPARE(chosen->start_finish_point->latitude, trace->front().latitude);
        QVERIFY(testing::click_button(host.w(), "RECALCULATE"));
        // Both conditions are needed: the progress alone does not say that the run has ended, and
        // a run that has not begun is "not running" as well.
        QTRY_VERIFY(manager_->laptiming_progress() >= 100 && !manager_->laptiming_running());
        // Once laps have been timed, the button that offered "Skip" leads on as "Next".
        QCOMPARE(laps->left_button_text(), QStringLiteral("Next"));
        QVERIFY(laps->info_markup().startsWith("Laps detected:"));
        shot(host, "wizard_3_laps_recalculated");

        laps->left_pressed();
        QCOMPARE(host.wizard->current_screen(), QStringLiteral("upload_screen"));
        QCOMPARE(host.wizard->current_step(), 4);
        shot(host, "wizard_4_upload_idle");
        upload_to_success(host, "VBox");
        shot(host, "wizard_4_upload_success");

        // The next opening starts over.
        host.wizard->reset_to_initial_state();
        // After the reset the step, title, screen and upload status must all be back at their
        // first values, though this same wizard has just finished an upload.
        QCOMPARE(host.wizard->current_screen(), QStringLiteral("log_converter_screen"));
        QCOMPARE(host.wizard->current_step(), 1);
        QCOMPARE(host.wizard->step_title(), QStringLiteral("Select log file"));
        QCOMPARE(host.wizard->upload_status(), QStringLiteral("idle"));
    }

    // Laps driven on a shipped track: "Select Track" comes first and lists it; its lap timing
    // finds the laps. A choice in the custom tab afterwards wins over it.
    void laps_on_a_catalogued_track() {
        const TrackPtr track = tracks_->tracks().front();
        // The log is made from the track's own map points, and later checks use the trace's fifth
        // index and its middle, so a track with only a few points would not do.
        QVERIFY(track->is_circuit_track() && track->map_points.size() > 10);
        const QString path = velmor::testing::vbox_laps_along(dir_.filePath("laps.vbo"), *track, 3);
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        import_and_review(host, "VBox", path);
        LapRecalculationScreen* laps = host.wizard->lap_recalculation_screen();

        RecalculateLapsViewBase* content = open_recalculation(host);
        QVERIFY(content);
        QCOMPARE(content->tab_titles(), (QList<QString>{"Select Track", "Custom Start/Finish"}));
        auto* selector = qobject_cast<TrackSelectorView*>(content->tab(RecalculateLapsViewBase::TRACK_SELECTOR));
        QVERIFY(selector && selector->browser_ready());
        QVERIFY(content->selected_track().is_null());
        // With nothing chosen, RECALCULATE gives a message and leaves the dialog open for a
        // choice.
        QVERIFY(testing::click_button(host.w(), "RECALCULATE"));
        QCOMPARE(host.toast(), QStringLiteral("No track selected or custom start/finish points"));
        QVERIFY(laps->dialog());
        // The browser offers the tracks near the trace first, and a click on its row chooses it.
        uix::TracksBrowser* browser = selector->browser();
        QVERIFY(browser && !browser->multi_select());
        QCOMPARE(browser->region_text(), QString::fromLatin1(uix::TracksBrowser::NEARBY));
        QVERIFY(browser->listed_track_ids().contains(QString::fromStdString(*track->track_id)));
        uix::SelectableTrackViewItem* row = nullptr;
        // The assignment inside the condition is intended: each try searches again and keeps the
        // row it finds, since the browser may create its rows later.
        QTRY_VERIFY((row = wizard_track_row(browser, QString::fromStdString(*track->track_id))) != nullptr);
        QTest::mouseClick(host.w(), Qt::LeftButton, {}, testing::centre_of(row));
        QTRY_COMPARE(browser->selected_tracks_ids(), QStringList{QString::fromStdString(*track->track_id)});
        // Compared by address: the dialog must hand on the track manager's own object, not one
        // with the same id.
        QCOMPARE(content->selected_track().get(), track.get());
        shot(host, "wizard_3_dialog_select_track");

        // From the start of the run to its end the buttons are off, though the progress is 0:
        // "Recalculate" cannot start a second run.
        QStringList at_start;
        // The signal comes at the start and at the end of a run; the handler leaves the end out.
        // At the start it presses "Recalculate" once more and notes four values: the progress,
        // whether the buttons are enabled, whether either one can be pressed, and whether a dialog
        // is open.
        auto watch = connect(manager_, &LogConverterManager::laptiming_runningChanged, this, [&] {
            if (!manager_->laptiming_running()) return;
            laps->recalculate_pressed();
            at_start << QString::number(manager_->laptiming_progress()) << QVariant(laps->buttons_enabled()).toString()
                     << QVariant(host.enabled("recalculate_button") || host.enabled("skip_button")).toString()
                     << QVariant(laps->dialog() != nullptr).toString();
        });
        QVERIFY(testing::click_button(host.w(), "RECALCULATE"));
        // Before the run starts the manager is not running either, so the list must have been
        // filled first. Only then does "not running" mean that the run is over.
        QTRY_VERIFY(!at_start.isEmpty() && !manager_->laptiming_running());
        // The handler refers to local variables of this test, so it must not stay connected after
        // they are gone.
        disconnect(watch);
        // Exactly four entries also prove that only one start was seen; a second one would have
        // added four more.
        QCOMPARE(at_start, (QStringList{"0", "false", "false", "false"}));
        QVERIFY(host.enabled("recalculate_button"));
        QCOMPARE(manager_->detected_laps_count().toInt(), 3);
        QCOMPARE(laps->info_markup(), QStringLiteral("Laps detected:\n\n[b][size=20dp]3[/size][/b]"));
        shot(host, "wizard_3_laps_on_track");

        // Second dialog: a fresh custom record; a start moved there wins; a separate finish
        // switched on, moved and off again leaves a circuit.
        content = open_recalculation(host);
        QVERIFY(content);
        content->switch_to_tab(1);
        auto* custom = qobject_cast<CustomStartFinishView*>(content->tab(RecalculateLapsViewBase::CUSTOM_STARTFINISH));
        QTRY_VERIFY(custom->initialized());
        QVERIFY(!custom->finish_point());
        // A slider value between two points is cut down to the lower one: 5.7 gives the trace
        // point with index 5.
        custom->move_start_slider(5.7);
        const auto trace = manager_->get_log_geopoints();
        QCOMPARE(content->selected_track().get()->start_finish_point->latitude, (*trace)[5].latitude);
        custom->set_separate_finish(true);
        QCOMPARE(host.toast(), QStringLiteral("Separate finish point (AutoX or Stage mode)"));
        // A finish of its own, here in the middle of the trace, turns the custom track from a
        // circuit into a stage.
        custom->move_finish_slider(double(trace->size() / 2));
        QVERIFY(content->selected_track().get()->is_stage_track());
        shot(host, "wizard_3_dialog_separate_finish");
        custom->set_separate_finish(false);
        QVERIFY(!content->selected_track().get()->finish_point);
        QVERIFY(content->selected_track().get()->is_circuit_track());
        // The finish is switched on again and left set on purpose before CANCEL: the next dialog
        // has to show that nothing of it is kept.
        custom->set_separate_finish(true);
        // The finish at index 3 lies before the start at index 5; the view accepts it all the
        // same.
        custom->move_finish_slider(3);
        QVERIFY(content->selected_track().get()->finish_point);
        QVERIFY(testing::click_button(host.w(), "CANCEL"));
        QTRY_VERIFY(!laps->dialog());

        // The next dialog's custom tab has a record of its own: no finish carried over.
        content = open_recalculation(host);
        QVERIFY(content);
        content->switch_to_tab(1);
        // The tab is fetched again because this is another dialog; the earlier pointer belongs to
        // the one that was closed.
        custom = qobject_cast<CustomStartFinishView*>(content->tab(RecalculateLapsViewBase::CUSTOM_STARTFINISH));
        QTRY_VERIFY(custom->initialized());
        QVERIFY(!custom->separate_finish() && !custom->trackmap().finish_point);
        // The start is back at the first trace point, not at index 5 where the cancelled dialog
        // had left it.
        QCOMPARE(content->selected_track().get()->start_finish_point->latitude, trace->front().latitude);
        QVERIFY(testing::click_button(host.w(), "CANCEL"));
        QTRY_VERIFY(!laps->dialog());

        laps->left_pressed();
        // The two cancelled dialogs must not have touched the laps timed before them, so the
        // upload may not warn of a missing lap.
        upload_to_success(host, "VBox", true);
        // The service made the log's three laps, timed in the wizard, into laps of the event
        // device, with their lap data.
        const Json import = service().received_uploads().back()["import"];
        // The defaults make a missing entry fail: without "laps" the count would be 0, and without
        // "timed" the value would be true. "timed" has to be false, as the laps come from the
        // wizard's run.
        QVERIFY2(import.value("laps", 0) == 3 && !import.value("timed", true), to_compact_json(import).c_str());
        const std::string bearer = "Bearer " + service().valid_token().toStdString();
        for (const Json& id : import["lap_ids"]) {
            // std::get throws if the answer is not a list of JSON lines, so an error answer ends
            // the test here.
            const auto lines = std::get<JsonLines>(synchronous_url_request(
                url("/api/v1/laps/" + std::to_string(id.get<long long>()) + "/data"), Json{{"Authorization", bearer}}));
            QVERIFY(lines.size() > 100);
            const Json first = parse_json(*lines.begin());
            QVERIFY(to_compact_json(first).find("\"LapTime\"") != std::string::npos);
        }
    }

    // Each way out of the upload step: a refused PUT, then a retry that is cancelled mid-transfer.
    void upload_failure_retry_and_cancel() {
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        import_and_review(host, "MoTEC", testing::fixture_path("convert/motec_exponent_cells.csv"));
        // A log without a trace: only the custom tab, which has nothing to offer.
        QVERIFY(manager_->get_log_geopoints()->empty());
        RecalculateLapsViewBase* content = open_recalculation(host);
        QVERIFY(content);
        QCOMPARE(content->tab_titles(), QList<QString>{"Custom Start/Finish"});
        QTRY_COMPARE(host.toast(), QStringLiteral("Session has no data"));
        QVERIFY(testing::click_button(host.w(), "RECALCULATE"));
        QCOMPARE(host.toast(), QStringLiteral("No track selected or custom start/finish points"));
        QVERIFY(testing::click_button(host.w(), "CANCEL"));
        QTRY_VERIFY(!host.wizard->lap_recalculation_screen()->dialog());
        host.wizard->lap_recalculation_screen()->left_pressed();
        UploadScreen* upload = host.wizard->upload_screen();

        // Set before the press, so that the refusal meets the upload this press starts. The
        // following upload is treated normally again.
        service().fail_next_upload(403, "AccessDenied");
        upload->action_pressed();
        QTRY_COMPARE(upload->upload_status_text(), QStringLiteral("failure"));
        QCOMPARE(upload->status_label(), QStringLiteral("Failed to upload to Velmor"));
        QCOMPARE(upload->action_text(), QStringLiteral("Retry"));
        QVERIFY(upload->action_enabled() && upload->action_visible());
        // A failure stays on step 4; only a completed upload moves the stepper to 5.
        QCOMPARE(host.wizard->current_step(), 4);
        QTRY_VERIFY(temp_files().isEmpty());
        shot(host, "wizard_4_upload_failed");

        // Retry: a new export to a new file, whose transfer stalls until "Cancel".
        const size_t puts = service().received_uploads().size();
        // The stalled transfer keeps the step in its uploading state for as long as the checks
        // need, where a fast local upload might be over before they look.
        service().stall_next_upload(0);
        upload->action_pressed();
        QTRY_COMPARE(upload->upload_status_text(), QStringLiteral("uploading"));
        QCOMPARE(upload->action_text(), QStringLiteral("Cancel"));
        QCOMPARE(upload->action_icon(), QStringLiteral("close"));
        QVERIFY(upload->action_enabled());
        // One file, not two: the failed attempt's export is already gone and this one belongs to
        // the retry.
        QCOMPARE(temp_files().size(), 1);
        shot(host, "wizard_4_uploading");
        // The same button now cancels. What a press does depends on the state: it starts, cancels
        // or tries again.
        upload->action_pressed();
        QTRY_COMPARE(upload->upload_status_text(), QStringLiteral("canceled"));
        QCOMPARE(upload->status_label(), QStringLiteral("Upload canceled"));
        QVERIFY(!upload->action_visible());
        QTRY_VERIFY(temp_files().isEmpty());
        // The service notes the broken PUT as well, so the count rises by one although nothing was
        // completed.
        QTRY_COMPARE(service().received_uploads().size(), puts + 1);
        // A log is registered only after its transfer has succeeded, and neither of the two
        // attempts got that far.
        QCOMPARE(registrations("MoTEC"), 0);
        shot(host, "wizard_4_upload_canceled");
    }

    // No channel kept: the export fails, and the step leaves PREPARING for the failure.
    void an_export_failure_ends_preparing() {
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        import_and_review(host, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        // The section and then each channel are switched off. The manager hands out the log as
        // const, so the test casts that away to reach the flags directly.
        manager_->set_section_selected(false);
        auto* log = const_cast<IntermediateTelemetryObject*>(manager_->converted_log());
        for (auto& c : log->channels) c.selected = false;
        host.wizard->lap_recalculation_screen()->left_pressed();
        UploadScreen* upload = host.wizard->upload_screen();
        // In place before the press, because the reason for the failure goes to the log while the
        // toast gives only the general message.
        testing::LogCapture capture;
        upload->action_pressed();
        QTRY_COMPARE(upload->upload_status_text(), QStringLiteral("failure"));
        QCOMPARE(host.toast(), QStringLiteral("Error exporting log file"));
        QVERIFY(testing::LogCapture::captured().join("\n").contains("At least one channel must be selected for export"));
        QCOMPARE(upload->action_text(), QStringLiteral("Retry"));
        // Checked without waiting: when the failure is reported, no partly written export may be
        // left.
        QVERIFY(temp_files().isEmpty());
        shot(host, "wizard_4_export_failed");
    }

    // An upload still running when the wizard is reset deletes its own file when it ends, never
    // the new session's, and its reports do not reach the reset step.
    void an_upload_outlives_a_reset() {
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        import_and_review(host, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        host.wizard->lap_recalculation_screen()->left_pressed();
        UploadScreen* upload = host.wizard->upload_screen();
        service().stall_next_upload(0);
        upload->action_pressed();
        QTRY_COMPARE(upload->upload_status_text(), QStringLiteral("uploading"));
        // The name is kept because a second export will soon lie in the same folder, and the two
        // have to be told apart.
        const QStringList old_files = temp_files();
        QCOMPARE(old_files.size(), 1);

        host.wizard->reset_to_initial_state();
        QCOMPARE(host.wizard->current_step(), 1);
        QVERIFY(QFile::exists(QDir(temp_folder_).filePath(old_files.first())));  // the upload owns it
        // The new session is driven through the manager alone. The wizard has been reset and is
        // left untouched, so that its upload step can show whether the old upload still reaches
        // it.
        manager_->set_selected_provider(RaceDataProviders::AIM_CSV);
        manager_->set_src_logfile_path(testing::fixture_path("convert/aim_quoted.csv"));
        manager_->convert_logfile();
        QTRY_VERIFY(manager_->has_converted_log());
        // The spy is set up before the export starts, so that the signal cannot be missed. The
        // path is returned at once, but the file is complete only when the signal has come.
        QSignalSpy done(manager_, &LogConverterManager::on_export_done);
        const QString fresh = manager_->export_log_file();
        QTRY_COMPARE(done.size(), 1);

        VelmorUploader::cancel_velmor_upload();
        QTRY_VERIFY(!VelmorUploader::upload_active());
        QTRY_VERIFY(!QFile::exists(QDir(temp_folder_).filePath(old_files.first())));
        // The old upload's end removed its own file and left this one. cleanup() then resets the
        // manager and expects this file to go as well.
        QVERIFY(QFile::exists(fresh));
        // Still idle, not "canceled": the end of the old upload was not passed on to the step
        // after the reset.
        QCOMPARE(upload->upload_status_text(), QStringLiteral("idle"));
        QVERIFY(host.wizard->current_step() < 5);
    }

    // A recorded lap timed in the dialog: the "Recalculation" tab shows the track, the dot where
    // the run stands, the laps counted and how the run ended, inside the dialog at either size.
    void a_recorded_lap_through_the_lap_timer_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void a_recorded_lap_through_the_lap_timer() {
        QFETCH(QSize, size);
        const TrackPtr track = tracks_->tracks().front();
        const QString path = velmor::testing::vbox_laps_along(dir_.filePath("laps.vbo"), *track, 1);
        WizardHostWindow host(size);
        QVERIFY(host.wizard);
        open_wizard(host);
        import_and_review(host, "VBox", path);
        RecalculateLapsViewBase* content = open_recalculation(host);
        QVERIFY(content);
        auto* selector = qobject_cast<TrackSelectorView*>(content->tab(RecalculateLapsViewBase::TRACK_SELECTOR));
        QVERIFY(selector);
        // The choice is made by calling the handler directly; clicking a row is covered by the
        // test on a catalogued track.
        selector->tracks_selected({QString::fromStdString(*track->track_id)});
        QCOMPARE(content->selected_track().get(), track.get());

        // Three laps of a recorded session; a second press while it runs starts nothing.
        RecordedLapStore store(*track, 3);
        auto timer = std::make_shared<LapTimer>();
        // The view is given a bare pointer, so the store has to outlast each run that uses it.
        // Store, session and lap timer are all set before the first recalculate().
        content->set_datastore(&store);
        content->set_session(SourceRef(2, "17"));
        content->set_laptimer(timer);
        QSignalSpy complete(content, &RecalculateLapsViewBase::on_complete);
        // The store answers on the next turn of the event loop, so the first run is surely still
        // under way at the second call. One entry in store.asked shows that the second call did
        // nothing.
        content->recalculate();
        content->recalculate();
        QVERIFY(content->recalculating());
        QCOMPARE(store.asked, std::vector<SourceRef>{SourceRef(2, "17")});
        // The third tab exists only once a run has been started, and the view switches to it by
        // itself.
        QCOMPARE(content->tab_titles(), (QList<QString>{"Select Track", "Custom Start/Finish", "Recalculation"}));
        QCOMPARE(content->current_tab(), 2);
        auto* progress = qobject_cast<RecalculationProgressView*>(content->tab(RecalculateLapsViewBase::RECALCULATION));
        QVERIFY(progress && progress->isVisible() && !selector->isVisible());
        QTRY_COMPARE(complete.size(), 1);
        QCOMPARE(complete.at(0).at(0).toBool(), true);
        QVERIFY(!content->recalculating());
        QCOMPARE(timer->get_lap_count(), 3);
        QCOMPARE(progress->value_text(), QStringLiteral("3"));
        QCOMPARE(progress->message(), QStringLiteral("Laps recalculated"));
        const ChannelData& positions = *store.channels["Position"];
        QVERIFY(progress->point());
        // The dot has to end on the last position of the session, which proves that the whole of
        // it was read.
        QCOMPARE(progress->point()->latitude, positions.values[positions.values.size() - 1]);
        // The number and the message stand inside the dialog, the track above them.
        QQuickItem* dialog = host.wizard->lap_recalculation_screen()->dialog();
        QVERIFY(dialog);
        // Dialog and items are compared in scene coordinates, as each has its own local system.
        const QRectF inside = dialog->mapRectToScene(dialog->boundingRect());
        for (const char* name : {"progress_value", "progress_message", "progress_track"}) {
            QQuickItem* item = testing::find_named(progress, name);
            QVERIFY2(item && item->isVisible() && item->height() > 0, name);
            QVERIFY2(inside.contains(item->mapRectToScene(item->boundingRect())), name);
        }
        shot(host, QStringLiteral("wizard_3_dialog_recalculation_%1x%2").arg(size.width()).arg(size.height()));

        // A longer session cancelled under way: the run stops where it stood.
        RecordedLapStore longer(*track, 30);
        // Thirty laps instead of three, so that the run is still under way when cancel() comes.
        content->set_datastore(&longer);
        content->recalculate();
        QTRY_VERIFY(progress->message().startsWith("Recalculating laps..."));
        content->cancel();
        // Read without waiting: cancel() itself reports the end, with false for a run that was not
        // finished.
        QCOMPARE(complete.size(), 2);
        QCOMPARE(complete.at(1).at(0).toBool(), false);
        QCOMPARE(progress->message(), QStringLiteral("Canceled"));
        const int laps_at_cancel = timer->get_lap_count();
        QVERIFY(laps_at_cancel < 30);
        // The pause would let leftover work of the run show itself. The lap count and the number
        // of reports must stay as they were.
        QTest::qWait(testing::wait_ms(100));
        QCOMPARE(timer->get_lap_count(), laps_at_cancel);
        QCOMPARE(complete.size(), 2);

        // Cancelled before the store answers: its late answer starts nothing.
        longer.hold = true;
        // The store now holds its answer. The one further report comes from cancel(), and the
        // unchanged lap count shows that the late data never reached the lap timer.
        content->recalculate();
        content->cancel();
        longer.answer();
        QTest::qWait(testing::wait_ms(100));
        QCOMPARE(complete.size(), 3);
        QVERIFY(!content->recalculating());
        QCOMPARE(timer->get_lap_count(), laps_at_cancel);

        // A session without positions, and a view without a store, end at once as failures.
        RecordedLapStore empty(*track, 1);
        // The store answers without this channel, so the failure can only come with the answer and
        // is waited for.
        empty.channels.erase("Position");
        content->set_datastore(&empty);
        content->recalculate();
        QTRY_COMPARE(complete.size(), 4);
        QCOMPARE(complete.at(3).at(0).toBool(), false);
        // Without a store the failure is reported inside recalculate(), so no wait is needed. This
        // also leaves the view with no pointer to the local stores, which are destroyed before the
        // host.
        content->set_datastore(nullptr);
        content->recalculate();
        QCOMPARE(complete.size(), 5);
        QCOMPARE(complete.at(4).at(0).toBool(), false);
        QVERIFY(testing::click_button(host.w(), "CANCEL"));
    }

    // A header row's own section toggle: everything kept unless all is kept already; a channel
    // row has none.
    void a_header_row_toggles_its_section_data() {
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<int>("reports");
        QTest::addColumn<bool>("keep");
        QTest::newRow("none kept") << true << false << false << 1 << true;
        QTest::newRow("some kept") << true << false << true << 1 << true;
        // The partly kept state counts for more than the checked one: with both set, the toggle
        // still asks to keep everything.
        QTest::newRow("some kept, shown checked") << true << true << true << 1 << true;
        QTest::newRow("all kept") << true << true << false << 1 << false;
        QTest::newRow("a channel row") << false << false << false << 0 << false;
    }
    void a_header_row_toggles_its_section() {
        QFETCH(bool, header);
        QFETCH(bool, selected);
        QFETCH(bool, indeterminate);
        QFETCH(int, reports);
        QFETCH(bool, keep);
        auto window = testing::LookWindow::material({400, 100});
        QVERIFY(window->get());
        // The row is declared after the window, so it is destroyed first.
        std::unique_ptr<QQuickItem> row(
            uix::create_in_window(window->get(), "ChannelNormalizationPreviewItem", nullptr, "Velmor.Screens"));
        QVERIFY(row);
        row->setProperty("is_section_header", header);
        row->setProperty("include_selected", selected);
        row->setProperty("include_indeterminate", indeterminate);
        // The row is known here only as a QQuickItem, so its signal and its method are reached by
        // name. invokeMethod returns false if the method does not exist, which fails the test.
        QSignalSpy toggled(row.get(), SIGNAL(section_toggled(bool)));
        QVERIFY(QMetaObject::invokeMethod(row.get(), "_toggle_section_selection"));
        QCOMPARE(toggled.size(), reports);
        // A channel row sends nothing, so there is no argument to read and its "keep" value is not
        // used.
        if (reports) QCOMPARE(toggled.at(0).at(0).toBool(), keep);
    }

    // Next without a file cannot be pressed and looks it: its label is drawn dim until a file is
    // picked, then bright; a click on the dim button starts nothing.
    void next_without_a_file_looks_disabled() {
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        LogConverterScreen* file_step = host.wizard->log_converter_screen();
        QQuickItem* next = testing::find_named(file_step, "next_button");
        QVERIFY(next);
        // The brightest pixel of the button's label, a strip through its middle.
        auto label_brightness = [&] {
            // The grabbed image is in device pixels while the item's box is in logical ones, hence
            // the factor: at a ratio of 2, a centre at y = 300 is read from image row 600. One row
            // is enough, as it crosses the letters, and the brightest pixel found there stands for
            // the label.
            const QImage image = host.w()->grabWindow();
            const qreal dpr = image.devicePixelRatio();
            const QRectF box = next->mapRectToScene(QRectF(0, 0, next->width(), next->height()));
            int brightest = 0;
            const int y = int(box.center().y() * dpr);
            for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x)
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
            return brightest;
        };
        file_step->select_provider("AIM CSV");
        QVERIFY(!next->isEnabled());
        const int dim = label_brightness();
        QTest::mouseClick(host.w(), Qt::LeftButton, {}, testing::centre_of(next));
        // A progress of -1 means that no conversion was started by the click.
        QCOMPARE(manager_->converting_progress(), -1.0);
        file_step->on_file_selected({testing::fixture_path("convert/aim_quoted.csv")});
        QVERIFY(next->isEnabled());
        const int bright = label_brightness();
        // The gap between the limits 150 and 200 asks for a clear difference, not just any, and
        // leaves room for differences in how text is drawn.
        QVERIFY2(bright > 200 && dim < 150, qPrintable(QStringLiteral("enabled %1, disabled %2").arg(bright).arg(dim)));
    }

    // A file that cannot be imported, or one whose reader left something out, is explained in
    // words through the wizard's own Next button; a whole file brings no message.
    void an_import_tells_what_went_wrong_data() {
        // Each row gives a fixture, how it is damaged, whether the import still succeeds, and the
        // pieces of text the message must contain. An empty list means that no message may appear.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("cut");  // bytes taken off the fixture's end; -1: random bytes instead
        QTest::addColumn<QByteArray>("added");  // then put at its end
        QTest::addColumn<bool>("imports");
        QTest::addColumn<QStringList>("told");
        const QStringList refused{"Error importing your log file. Please try again or use a different file."};
        QTest::newRow("random bytes as AiM") << "AIM CSV" << "" << -1 << QByteArray() << false
                                             << refused + QStringList{"The file is not text, so it cannot be an AIM CSV log."};
        QTest::newRow("AiM cut in its header") << "AIM CSV" << "convert/aim_quoted.csv" << 415 << QByteArray() << false
                                               << refused + QStringList{"It does not read as an AIM CSV log: Header line without a value (line 8)."};
        QTest::newRow("AiM cut inside a quoted field") << "AIM CSV" << "convert/aim_quoted.csv" << 3 << QByteArray() << true
                                                       << QStringList{"ends in the middle of its last row"};
        QTest::newRow("MoTeC cut inside a quoted field") << "MoTEC" << "convert/motec_export.csv" << 4 << QByteArray() << true
                                                         << QStringList{"ends in the middle of its last row"};
        QTest::newRow("VBOX with a cut last line") << "VBox" << "convert/vbox_short_rows.vbo" << 0 << QByteArray() << true
                                                   << QStringList{"data line", "left out", "cut short"};
        // Nothing is cut here. The added piece opens a quote that is never closed, which makes the
        // last row incomplete.
        QTest::newRow("own log cut inside a quoted field") << "Quorvane CSV" << "convert/own_sample.log" << 0
                                                           << QByteArray("300,\"16000") << true
                                                           << QStringList{"ends in the middle of its last row"};
        QTest::newRow("a whole AiM log") << "AIM CSV" << "convert/aim_quoted.csv" << 0 << QByteArray() << true << QStringList{};
    }
    void an_import_tells_what_went_wrong() {
        QFETCH(QString, provider);
        QFETCH(QString, fixture);
        QFETCH(int, cut);
        QFETCH(QByteArray, added);
        QFETCH(bool, imports);
        QFETCH(QStringList, told);
        QByteArray bytes;
        if (cut < 0) {
            // The bytes look random but are the same in each run: 0x81 first, then (131 + 129) &
            // 0xff = 4, and so on. As 131 is odd, each 256 bytes contain every value once, zero
            // included, which no text file would do.
            for (int i = 0; i < 4096; ++i) bytes.append(char((i * 131 + 0x81) & 0xff));
        } else {
            QFile f(testing::fixture_path(fixture));
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
            bytes.chop(cut);
            bytes += added;
        }
        // The copy keeps the fixture's suffix, and the case without a fixture gets "csv". Rows
        // with the same suffix share one file name, so the file is truncated before it is written.
        const QString path = dir_.filePath(QStringLiteral("log.") + QFileInfo(fixture.isEmpty() ? "x.csv" : fixture).suffix());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();

        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        LogConverterScreen* file_step = host.wizard->log_converter_screen();
        file_step->select_provider(provider);
        file_step->on_file_selected({path});
        // A frame is drawn first so that the button has its final place before its centre is
        // clicked.
        testing::render_frame(host.w());
        QQuickItem* next = testing::find_named(file_step, "next_button");
        QVERIFY(next && next->isEnabled());
        QTest::mouseClick(host.w(), Qt::LeftButton, {}, testing::centre_of(next));
        // Either outcome ends the waiting, so a wrong one is reported by the next check and not by
        // a timeout.
        QTRY_VERIFY(manager_->has_converted_log() || manager_->conversion_failed());
        QCOMPARE(manager_->conversion_failed(), !imports);
        if (told.isEmpty()) {
            // There is no event to wait for when nothing should appear, so a short pause gives an
            // unwanted message time to come up.
            QTest::qWait(50);
            QCOMPARE(host.toast(), QString());
            return;
        }
        QTRY_VERIFY(!host.toast().isEmpty());
        for (const QString& part : told) QVERIFY2(host.toast().contains(part), qPrintable(host.toast()));
        QVERIFY2(!host.toast().contains(dir_.path()), qPrintable(host.toast()));  // no path in words for a user
        // The message is drawn over the dialog, in full.
        uix::Toast* toast = uix::window_toast(host.w());
        // The toast is animated in, so its label is judged only when it is almost fully there.
        QTRY_VERIFY(toast->isVisible() && toast->property("_progress").toReal() > 0.9);
        QQuickItem* label = testing::find_named(toast, "toast_label");
        QVERIFY(label && label->property("truncated").toBool() == false);
        shot(host, "wizard_1_import_told-" + QString(QTest::currentDataTag()).replace(' ', '_'));
        // After a refusal the step is ready for another file: choosing one is possible, and Next
        // is off until then.
        if (!imports) {
            QVERIFY(file_step->file_error());
            QVERIFY(host.enabled("select_button"));
            QVERIFY(!host.enabled("next_button"));
        }
    }

    // A log without a finished lap, its laps step skipped: the end of the upload says that it
    // may add no lap.
    void an_upload_without_a_lap_says_so() {
        WizardHostWindow host;
        QVERIFY(host.wizard);
        open_wizard(host);
        import_and_review(host, "AIM CSV", testing::fixture_path("convert/aim_quoted.csv"));
        LapRecalculationScreen* laps = host.wizard->lap_recalculation_screen();
        QVERIFY2(laps->lap_analysis_info().contains("No laps detected!"), qPrintable(laps->lap_analysis_info()));
        QCOMPARE(laps->left_button_text(), QStringLiteral("Skip"));
        laps->left_pressed();
        // With false, the final text must contain the sentence about no finished lap.
        upload_to_success(host, "AIM_CSV", false);
        shot(host, "wizard_4_upload_success_no_lap");
    }

    void lap_analysis_texts_data() {
        QTest::addColumn<bool>("plausible");
        QTest::addColumn<int>("laps");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // The advice starts with two line breaks of its own. The text for no laps adds two more
        // before it, so four stand in a row there.
        const QString advice = "\n\nIf this data was a circuit event, passing repeatedly through a start/finish line, "
                               "we recommend recalculating laps";
        // When the laps look plausible, the step advises skipping and does not mention the time
        // span.
        QTest::newRow("working lap channels") << true << 12 << 3600
                                              << "Want to recalculate laps?\n\nYou have [b]12[/b] laps so you probably can skip this step";
        QTest::newRow("few laps") << false << 2 << 3600
                                  << "[color=#ee6b47]Few laps detected - only [b]2[/b] across [b]3600[/b] sec.[/color]" + advice;
        QTest::newRow("none") << false << 0 << 0 << "[color=#ee6b47]No laps detected![/color]\n\n" + advice;
    }
    void lap_analysis_texts() {
        QFETCH(bool, plausible);
        QFETCH(int, laps);
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // The text depends on these three values alone, so it is checked without a window or an
        // imported log.
        LapcountAnalysis a;
        a.probably_has_laps = plausible;
        a.total_detected_laps = laps;
        a.total_time_sec = seconds;
        QCOMPARE(LapRecalculationScreen::analysis_text(a), text);
    }

    void stepper_moves_data() {
        // The actions travel through the table as int and are cast back in the test. A step of 0
        // stands for "no target given".
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("title");
        QTest::newRow("next") << 1 << int(StepAction::NEXT) << 0 << 2 << "Review Channels";
        // NEXT stops at step 4; the fifth state is entered only through COMPLETE.
        QTest::newRow("next on the last") << 4 << int(StepAction::NEXT) << 0 << 4 << "Upload Data";
        QTest::newRow("back on the first") << 1 << int(StepAction::PREV) << 0 << 1 << "Select log file";
        QTest::newRow("complete keeps the title") << 4 << int(StepAction::COMPLETE) << 0 << 5 << "Upload Data";
        QTest::newRow("reset") << 5 << int(StepAction::RESET) << 0 << 1 << "Select log file";
        QTest::newRow("goto") << 1 << int(StepAction::GOTO) << 3 << 3 << "Recalculate Laps";
        // A target outside the steps is ignored: neither the step nor the title changes.
        QTest::newRow("goto outside") << 2 << int(StepAction::GOTO) << 7 << 2 << "Review Channels";
    }
    void stepper_moves() {
        QFETCH(int, from);
        QFETCH(int, action);
        QFETCH(int, step);
        QFETCH(int, expected);
        QFETCH(QString, title);
        // A bare wizard, without window or screens, is enough for the stepper's rules.
        LogUploader shell;
        // Step 5 is the completed state, so it is reached the way the wizard does it: to step 4,
        // then COMPLETE.
        if (from == 5) {
            shell.change_step(StepAction::GOTO, 4);
            shell.change_step(StepAction::COMPLETE);
        } else {
            shell.change_step(StepAction::GOTO, from);
        }
        shell.change_step(StepAction(action), step > 0 ? std::optional<int>(step) : std::nullopt);
        QCOMPARE(shell.current_step(), expected);
        QCOMPARE(shell.step_title(), title);
        // GOTO needs a target, and calling it without one is an error of the caller, not a move
        // that is ignored.
        QVERIFY_THROWS_EXCEPTION(ValueError, shell.change_step(StepAction::GOTO));
    }
};

// The test class is declared in a .cpp file, so the meta-object code for its Q_OBJECT is included
// below, after the full class.
VELMOR_TEST_MAIN(TestUploadWizard)
#include "tst_upload_wizard.moc"
