/*
 * Leads the user through picking a provider and a log file, starts the conversion in the shared
 * LogConverterManager and follows it through the manager's change signals. When the progress
 * reaches 100, hand_off opens the review step on the next frame and starts a request to the
 * telemetry normaliser. The request runs on a worker of its own from copies taken on the GUI
 * thread, and its answer is applied back on the GUI thread if the screen still exists and the
 * session is unchanged. A failed request ends in normalizer_failed.
 */
#include "screens/upload/log_converter_screen.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/serial_worker.h"
#include "core/threading.h"
#include "service/api/registration.h"
#include "service/net/blocking_http.h"
#include "uix/help/help_info.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <atomic>

namespace velmor::screens {

namespace {

// The normaliser requests (one at a time; each waits up to its time-out).
SerialWorker& normalizer_worker() {
    static auto* worker = new SerialWorker("Normalizer");
    worker->stop_at_exit(SerialWorker::Pending::Drop);
    return *worker;
}

// 0 stands for no override. Atomic because the worker reads it when it builds a request, while
// another thread may set it.
std::atomic<int> g_normalizer_timeout_ms{0};

// What the request produced on the worker, for the GUI thread to apply.
struct NormalizerOutcome {
    std::shared_ptr<const TelemetryNormalizerResponse> response;
    std::vector<ChannelAdjustment> adjustments;
};

// Blocks the worker until the answer or the time-out. Failures leave as exceptions with a text for
// the log, and start_normalizer_request turns them into the failed state. Nothing here touches the
// manager or its log: channels is the snapshot taken when the request was started.
NormalizerOutcome run_normalizer_request(const QString& vendor, const std::vector<NormalizerChannel>& channels,
                                         const TokenHolderPtr& token) {
    const Json payload = telemetry_normalizer_payload(vendor, channels);
    std::optional<std::string> authorization;
    if (token && !token->get().token.empty()) {
        const Headers auth = get_json_header_token(*token);
        authorization = header_value(auth, "Authorization");
    }
    const Json headers = telemetry_normalizer_headers(authorization, use_graphql_backend());
    log_debug("LogConverterScreen: Telemetry normalizer request payload: {}", log_json_payload(payload));

    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = QUrl(LogConverterScreen::telemetry_normalizer_url());
    spec.headers = headers;
    spec.body = QByteArray::fromStdString(to_compact_json(payload));
    spec.timeout_ms = LogConverterScreen::telemetry_normalizer_timeout_ms();
    const HttpResult result = BlockingHttp::request(spec);
    // A request without an answer, such as a refused connection, has no status to test, so it must
    // be sorted out before the status is read.
    if (!result.answered()) throw RuntimeError(result.error_text);
    log_debug("LogConverterScreen: Telemetry normalizer response status: {}, content type: {}", result.status,
              result.header("Content-Type").value_or(""));
    // The round trip through QString replaces malformed UTF-8, so the parser and the error text
    // get a valid string.
    const std::string body = QString::fromUtf8(result.body).toStdString();
    if (result.status >= 400) {
        // Cut as a QString, because cutting the bytes at 500 could split a multi-byte UTF-8
        // character.
        const QString cut = QString::fromStdString(body).left(500);
        throw RuntimeError(format("Telemetry normalizer returned non-success status: {}: {}", result.status, cut));
    }
    Json answer;
    try {
        answer = parse_json(body);
    } catch (const std::exception& e) {
        throw RuntimeError(format("Telemetry normalizer returned invalid JSON: {}", e.what()));
    }
    log_debug("LogConverterScreen: Telemetry normalizer response body: {}", log_payload(answer.dump(2)));
    try {
        auto response = std::make_shared<const TelemetryNormalizerResponse>(parse_telemetry_normalizer_response(answer));
        auto adjustments = match_normalizer_adjustments(*response, channels);
        log_debug("LogConverterScreen: Telemetry normalizer model {}: {} mappings, {} canonical channels, {} canonical units",
                  response->model(), response->mappings().size(), response->canonical_channels().size(),
                  response->canonical_units().size());
        // The moves come after the logging above, which still reads through response.
        return NormalizerOutcome{std::move(response), std::move(adjustments)};
    } catch (const std::exception& e) {
        throw RuntimeError(format("Telemetry normalizer response was unusable: {}", e.what()));
    }
}

}  // namespace

LogConverterScreen::LogConverterScreen(QQuickItem* parent) : QQuickItem(parent) {
    LogConverterManager* m = manager();
    // The manager outlives the screen; with this as context Qt drops the connections when the
    // screen is destroyed.
    connect(m, &LogConverterManager::converting_progressChanged, this, [this] { conversion_progressed(); });
    connect(m, &LogConverterManager::conversion_failedChanged, this, [this] { conversion_failed_changed(); });
    connect(m, &LogConverterManager::selected_providerChanged, this, [this] {
        emit provider_textChanged();
        emit statesChanged();
    });
    connect(m, &LogConverterManager::src_logfile_pathChanged, this, &LogConverterScreen::statesChanged);
}

void LogConverterScreen::set_velmor_connection(VelmorConnection* c) {
    if (velmor_connection_ == c) return;
    velmor_connection_ = c;
    emit velmor_connectionChanged();
}

void LogConverterScreen::set_settings(SystemSettings* s) {
    if (settings_ == s) return;
    settings_ = s;
    emit settingsChanged();
}

QString LogConverterScreen::provider_text() const {
    const QString text = manager()->selected_provider_text();
    return text.isEmpty() ? QString::fromLatin1(BLANK_DATA_PROVIDER_NOTICE) : text;
}

// Enabled while idle at -1. From 0 to 100 the choice is locked, so a finished conversion keeps it
// locked until the progress goes back to -1.
bool LogConverterScreen::select_enabled() const { return manager()->converting_progress() <= -1; }

bool LogConverterScreen::next_enabled() const {
    const LogConverterManager* m = manager();
    return m->converting_progress() <= -1 && m->selected_provider() && !m->src_logfile_path().isEmpty();
}

QString LogConverterScreen::telemetry_normalizer_url() {
    // The variable wins over the deployment.json resource, and the built-in address serves when
    // the file in use yields no string under telemetry_normalizer_url. If the variable names a
    // file that cannot be opened or parsed, the resource is not tried; the default applies at
    // once.
    QString path = qEnvironmentVariable("VELMOR_DEPLOYMENT_FILE");
    if (path.isEmpty()) path = resource_find(QStringLiteral("deployment.json"));
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            try {
                const Json deployment = parse_json(file.readAll().toStdString());
                if (deployment.is_object() && deployment.contains("telemetry_normalizer_url") &&
                    deployment["telemetry_normalizer_url"].is_string())
                    return QString::fromStdString(deployment["telemetry_normalizer_url"].get<std::string>());
            } catch (const std::exception& e) {
                log_warning("LogConverterScreen: deployment file {} unreadable: {}", path, e.what());
            }
        }
    }
    return QString::fromLatin1(DEFAULT_TELEMETRY_NORMALIZER_URL);
}

int LogConverterScreen::telemetry_normalizer_timeout_ms() {
    const int ms = g_normalizer_timeout_ms.load();
    return ms > 0 ? ms : int(TELEMETRY_NORMALIZER_TIMEOUT_SECONDS * 1000);
}

void LogConverterScreen::set_telemetry_normalizer_timeout_ms(int ms) { g_normalizer_timeout_ms = ms; }

void LogConverterScreen::select_provider(const QString& display_text) {
    guarded([&] {
        const auto provider = provider_from_display_text(display_text);
        // An unknown text keeps the present choice, whereas the manager's
        // set_selected_provider_text would clear it.
        if (provider) manager()->set_selected_provider(provider);
    }, "LogConverterScreen");
}

void LogConverterScreen::open_file_chooser() {
    guarded([&] {
        const auto provider = manager()->selected_provider();
        if (!provider) return;
        QString start;
        if (UserPrefs* prefs = settings_ ? settings_->user_prefs() : nullptr)
            start = QString::fromStdString(prefs->get_pref("preferences", "import_datalog_dir", "").value_or(""));
        uix::FileChooserRequest request;
        request.title = QStringLiteral("Select Log");
        request.multiple = false;
        request.path = start;
        request.filters = QVariantList{QVariant(get_wildcard_file_filter(*provider))};
        // The chooser may answer after the screen is gone; the QPointer is null by then and the
        // selection is dropped.
        QPointer<LogConverterScreen> self(this);
        request.on_selection = [self](const QStringList& paths, std::optional<bool>) {
            if (self) self->on_file_selected(paths);
        };
        uix::open_file_browser(std::move(request));
    }, "LogConverterScreen");
}

void LogConverterScreen::on_file_selected(const QStringList& paths) {
    guarded([&] {
        // Read again here, since the provider may have changed while the chooser was open, and the
        // extension must fit the present one.
        const auto provider = manager()->selected_provider();
        if (paths.isEmpty() || paths.first().isEmpty() || !provider) return;
        const QString path = paths.first();
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // "/logs/Run.1.CSV" gives "csv": the last dot counts and the case does not. A path without
        // a dot gives an empty extension.
        const QString extension = dot < 0 ? QString() : path.mid(dot + 1).toLower();
        if (!get_log_formats(*provider).contains(extension)) {
            uix::toast(QStringLiteral("Please select a log file for ") + provider_display_text(*provider));
            return;
        }
        manager()->set_src_logfile_path(path);
        const QFileInfo info(path);
        set_file_text(info.isFile() ? info.fileName() : QString(), false);
        if (UserPrefs* prefs = settings_ ? settings_->user_prefs() : nullptr)
            prefs->set_pref("preferences", "import_datalog_dir", info.absolutePath().toStdString());
    }, "LogConverterScreen");
}

void LogConverterScreen::next_pressed() {
    guarded([&] {
        if (!next_enabled()) return;
        // Must be false before the conversion starts, or conversion_progressed would ignore the
        // 100 at its end.
        normalization_started_ = false;
        manager()->reset_telemetry_normalization_state();
        manager()->convert_logfile();
    }, "LogConverterScreen");
}

void LogConverterScreen::reset_view() {
    normalization_started_ = false;
    // A hand-off waiting for the next frame would otherwise still be pending after the view is
    // reset.
    if (hand_off_event_) hand_off_event_->cancel();
    set_file_text(QString::fromLatin1(NO_FILE_NOTICE), false);
    emit provider_textChanged();
    emit statesChanged();
}

void LogConverterScreen::set_file_text(const QString& text, bool error) {
    if (file_text_ == text && file_error_ == error) return;
    file_text_ = text;
    file_error_ = error;
    emit file_textChanged();
}

void LogConverterScreen::conversion_progressed() {
    emit statesChanged();
    // The flag keeps a repeated progress signal at 100 from handing over a second time while the
    // request runs.
    if (manager()->converting_progress() >= 100 && !normalization_started_) hand_off();
}

void LogConverterScreen::conversion_failed_changed() {
    emit statesChanged();
    if (!manager()->conversion_failed()) return;
    normalization_started_ = false;
    // The chosen file's name stays visible, marked as an error, although the manager has already
    // emptied its path. The notice and an empty text are no file name and are left unmarked.
    if (!file_text_.isEmpty() && file_text_ != QLatin1String(NO_FILE_NOTICE)) set_file_text(file_text_, true);
}

void LogConverterScreen::hand_off() {
    normalization_started_ = true;
    LogConverterManager* m = manager();
    // No answer yet: every channel in column order, all disabled.
    const QVariantList rows = m->build_channel_normalization_preview_rows(false);
    // The rows are built now but shown one frame later, and a reset can come between. The session
    // number then tells that they belong to a dropped log.
    const quint64 session = m->session();
    hand_off_event_ = Clock::instance().next_frame(this, [this, rows, session] {
        LogConverterManager* mgr = manager();
        if (mgr->session() != session) return;
        mgr->set_channel_normalization_preview_rows(rows);
        // Set before the step changes, so the review screen finds the request marked as running
        // when it opens.
        mgr->set_telemetry_normalization_in_progress(true);
        mgr->set_telemetry_normalization_failed(false);
        emit on_change_step(int(StepAction::NEXT), QStringLiteral("channel_normalization_preview_screen"),
                            QStringLiteral("left"));
        start_normalizer_request();
    });
}

void LogConverterScreen::start_normalizer_request() {
    LogConverterManager* m = manager();
    const quint64 session = m->session();
    const auto provider = m->selected_provider();
    const QString vendor = provider ? provider_display_text(*provider) : QString();
    // Taken on the GUI thread, to which the log belongs. The job works on this copy, so the log
    // may change or be dropped while the request waits.
    const std::vector<NormalizerChannel> channels = m->channel_snapshot();
    const TokenHolderPtr token = velmor_connection_ ? velmor_connection_->token_holder() : nullptr;
    QPointer<LogConverterScreen> self(this);
    normalizer_worker().post([self, session, provider, vendor, channels, token] {
        std::shared_ptr<NormalizerOutcome> outcome;
        std::string error;
        try {
            // Thrown inside the try, so a missing provider ends in the same failure handling as a
            // failed request.
            if (!provider) throw RuntimeError("Telemetry normalizer requires a selected data provider");
            outcome = std::make_shared<NormalizerOutcome>(run_normalizer_request(vendor, channels, token));
        } catch (const std::exception& e) {
            error = e.what();
        }
        post_to_gui(self, [self, session, outcome, error] {
            LogConverterManager* mgr = LogConverterManager::instance();
            // Both tests belong on the GUI thread: there the screen is not destroyed and the
            // session does not change between the test and the use.
            if (!self || mgr->session() != session) return;
            if (!outcome) {
                self->normalizer_failed(QString::fromStdString(error));
                return;
            }
            try {
                mgr->apply_telemetry_normalization(outcome->response, outcome->adjustments);
            } catch (const std::exception& e) {
                self->normalizer_failed(QString::fromUtf8(e.what()));
                return;
            }
            mgr->set_telemetry_normalization_in_progress(false);
            mgr->set_telemetry_normalization_failed(false);
            if (QQuickItem* anchor = self->parentItem())
                uix::HelpInfo::help_popup(QStringLiteral("import_normalization_help"), anchor,
                                          QStringLiteral("left_mid"), 1.0);
        });
    });
}

void LogConverterScreen::normalizer_failed(const QString& message) {
    log_error("LogConverterScreen: {}", format("Telemetry normalizer request failed: {}", message));
    uix::toast(QStringLiteral("Error normalizing telemetry channels. Please try again."));
    LogConverterManager* m = manager();
    m->set_telemetry_normalization_in_progress(false);
    m->set_telemetry_normalization_failed(true);
    // Allows a new hand-off when the progress next signals 100.
    normalization_started_ = false;
}

}  // namespace velmor::screens
