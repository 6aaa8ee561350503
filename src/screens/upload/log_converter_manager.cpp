/*
 * Turns a recorded log into an upload file in steps that share one serial worker: conversion, lap
 * timing and export. A step copies what it needs on the GUI thread, works in the background and
 * posts its result through post_in_session, which drops it once a reset has raised session_. Lap
 * timing and export take log_ out and put it back when they end, so the other methods must cope
 * with a null log. Between conversion and export the review methods change the channels directly
 * on the GUI thread.
 */
#include "screens/upload/log_converter_manager.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/property.h"
#include "core/serial_worker.h"
#include "core/threading.h"
#include "racecalc/track/track_map.h"
#include "screens/upload/import_messages.h"
#include "uix/toast/toast.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QTemporaryFile>
#include <cerrno>
#include <limits>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace velmor::screens {

namespace {

// The worker of the conversions, lap timings and exports (one at a time).
SerialWorker& log_converter_worker() {
    static auto* worker = new SerialWorker("LogConverter");
    worker->stop_at_exit(SerialWorker::Pending::Drop);
    return *worker;
}

// How long a message about the imported file stays: it is read, not glanced at.
constexpr double NOTICE_TOAST_S = 6.0;

}  // namespace

LogConverterManager::LogConverterManager(QObject* parent) : QObject(parent) {}

LogConverterManager* LogConverterManager::instance() {
    // Not deleted and without a parent, so the raw this captured by worker jobs stays valid for as
    // long as they run.
    static auto* manager = new LogConverterManager;
    return manager;
}

LogConverterManager* LogConverterManager::create(QQmlEngine*, QJSEngine*) {
    LogConverterManager* m = instance();
    // An engine deletes the singleton that create returned unless it is marked as owned by C++;
    // without this line the pointer in instance() would dangle once the engine is gone.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

template <typename F>
void LogConverterManager::post_in_session(quint64 session, F fn) {
    // The comparison happens when the GUI thread gets to the call, not when the worker posts it. A
    // report posted in session 1 is therefore dropped if a reset raises session_ to 2 while it
    // waits in the queue.
    post_to_gui(this, [this, session, fn = std::move(fn)]() mutable {
        if (session == session_) fn();
    });
}

void LogConverterManager::set_selected_provider(std::optional<RaceDataProviders> provider) {
    set_property(this, selected_provider_, provider, &LogConverterManager::selected_providerChanged);
}

QString LogConverterManager::selected_provider_text() const {
    return selected_provider_ ? provider_display_text(*selected_provider_) : QString();
}

void LogConverterManager::set_selected_provider_text(const QString& text) {
    set_selected_provider(provider_from_display_text(text));
}

void LogConverterManager::set_src_logfile_path(const QString& path) {
    set_property(this, src_logfile_path_, path, &LogConverterManager::src_logfile_pathChanged);
}

void LogConverterManager::set_converting_progress(double p) {
    set_property(this, converting_progress_, p, &LogConverterManager::converting_progressChanged);
}

QVariant LogConverterManager::detected_laps_count() const {
    return detected_laps_count_ ? QVariant(*detected_laps_count_) : QVariant();
}

void LogConverterManager::set_conversion_failed(bool failed) {
    set_property(this, conversion_failed_, failed, &LogConverterManager::conversion_failedChanged);
}

void LogConverterManager::set_channel_normalization_preview_rows(const QVariantList& rows) {
    // Signals on every assignment: the review list copies the rows and scrolls to the top.
    preview_rows_ = rows;
    emit channel_normalization_preview_rowsChanged();
}

void LogConverterManager::set_telemetry_normalization_in_progress(bool v) {
    set_property(this, normalization_in_progress_, v, &LogConverterManager::telemetry_normalization_in_progressChanged);
}

void LogConverterManager::set_telemetry_normalization_failed(bool v) {
    set_property(this, normalization_failed_, v, &LogConverterManager::telemetry_normalization_failedChanged);
}

void LogConverterManager::set_log(std::shared_ptr<IntermediateTelemetryObject> log) {
    const bool had = log_ != nullptr;
    log_ = std::move(log);
    // Signals only when the log appears or goes, as has_converted_log is the value behind the
    // signal: one log replacing another is silent. Lap timing and export empty log_ with
    // std::exchange and emit the signal themselves.
    if (had != (log_ != nullptr)) emit converted_logChanged();
}

void LogConverterManager::set_laptiming(double progress, std::optional<int> laps) {
    set_property(this, laptiming_progress_, progress, &LogConverterManager::laptiming_progressChanged);
    set_property(this, detected_laps_count_, laps, &LogConverterManager::detected_laps_countChanged);
}

void LogConverterManager::set_laptiming_running(bool running) {
    set_property(this, laptiming_running_, running, &LogConverterManager::laptiming_runningChanged);
}

void LogConverterManager::set_export_progress(double p) {
    set_property(this, export_progress_, p, &LogConverterManager::export_progressChanged);
}

std::optional<LapcountAnalysis> LogConverterManager::get_lap_analysis() const {
    if (!log_ || !selected_provider_) return std::nullopt;
    return BaseTelemetryConverter::analyze_laps(*log_);
}

bool LogConverterManager::log_has_finished_lap() const {
    // A count from lap timing wins even when it is 0; the log's own lap channels are then not
    // consulted. apply_laptiming starts with a count of 0, so the answer is false until a lap is
    // reported.
    if (detected_laps_count_) return *detected_laps_count_ > 0;
    const std::optional<LapcountAnalysis> analysis = get_lap_analysis();
    return analysis && analysis->total_detected_laps > 0;
}

std::optional<std::vector<GeoPoint>> LogConverterManager::get_log_geopoints() const {
    if (!log_) return std::nullopt;
    return BaseTelemetryConverter::get_Geopoints(*log_, 20);
}

void LogConverterManager::convert_logfile() {
    if (!selected_provider_) {
        log_warning("LogConverterManager: no provider chosen, nothing to convert");
        return;
    }
    set_converting_progress(0);
    set_conversion_failed(false);
    // Copied on the GUI thread, so the job reads no member that a reset or a new choice could
    // change under it.
    const quint64 session = session_;
    const RaceDataProviders provider = *selected_provider_;
    const QString path = src_logfile_path_;
    // Taken now: a reset from this moment on cancels this conversion.
    const CancellationToken token = CancellationToken::current();
    log_converter_worker().post([this, session, provider, path, token] {
        try {
            const auto converter = make_provider_converter(provider);
            auto progress = [this, session](double p) {
                // The end is held back: the screen hands over to the review step at 100, and log_
                // is not set at that point. A p of 0.42 shows 42, while a p of 1.0 posts nothing
                // and the completion below sets 100.
                if (p < 1.0) post_in_session(session, [this, p] { set_converting_progress(p * 100.0); });
            };
            // No start time given: the reader keeps the recording's own (its Utc column or its
            // header date), and only a log without either is stamped with the current time.
            std::optional<IntermediateTelemetryObject> converted = converter->convert(path, progress, std::nullopt, token);
            if (!converted) return;  // told to stop
            auto log = std::make_shared<IntermediateTelemetryObject>(std::move(*converted));
            post_in_session(session, [this, log] {
                // The log goes in before the 100: the change signal makes the screen build its
                // channel rows from log_ at once, and with a null log those rows would be empty.
                set_log(log);
                set_converting_progress(100);
                // What the reader passed over: the rows are in, and the user hears what is not.
                if (!log->read_notes.empty()) uix::toast(import_notes_message(log->read_notes), NOTICE_TOAST_S);
            });
        } catch (const std::exception& e) {
            const std::string text = e.what();
            post_in_session(session, [this, path, text, provider] {
                set_converting_progress(-1);
                set_src_logfile_path(QString());
                set_conversion_failed(true);
                uix::toast(import_failure_message(text, path, provider_display_text(provider)), NOTICE_TOAST_S);
                log_error("Error converting {} : {}", path, text);
            });
        }
    });
}

void LogConverterManager::apply_laptiming(std::shared_ptr<const TrackMap> track) {
    set_laptiming(0, 0);
    if (!log_) {
        uix::toast(QStringLiteral("Error applying lap timing"));
        log_error("Error applying lap timing: {}", log_busy_ ? "the converted log is busy" : "no converted log");
        return;
    }
    const quint64 session = session_;
    // From here until the completion the job holds the log and log_ is null, so methods on the GUI
    // thread that test log_ do nothing rather than touch channels the worker is changing.
    // log_busy_ tells this state from having no log.
    std::shared_ptr<IntermediateTelemetryObject> log = std::exchange(log_, nullptr);
    log_busy_ = true;
    set_laptiming_running(true);
    emit converted_logChanged();
    log_converter_worker().post([this, session, log, track] {
        std::optional<std::string> error;
        try {
            BaseTelemetryConverter::apply_laptiming(*log, track.get(), [this, session](double p, int laps) {
                post_in_session(session, [this, p, laps] { set_laptiming(p * 100.0, laps); });
            });
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The log comes back after an error too, with whatever the run had changed by then. It is
        // in place before laptiming_running turns false, so a listener to that signal finds it.
        post_in_session(session, [this, log, error] {
            log_busy_ = false;
            set_log(log);
            set_laptiming_running(false);
            if (error) {
                uix::toast(QStringLiteral("Error applying lap timing"));
                log_error("Error applying lap timing: {}", *error);
            }
        });
    });
}

QString LogConverterManager::export_log_file() {
    // QTemporaryFile replaces the six X with random characters, so process 4711 gets a name such
    // as velmor-upload-4711-aB3xYz.log. remove_stale_temp_files parses this pattern; the two must
    // change together.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmor-upload-%1-XXXXXX.log").arg(QCoreApplication::applicationPid()));
    // Otherwise the file would be deleted when this local object goes out of scope, and the
    // returned path would name nothing.
    file.setAutoRemove(false);
    if (!file.open()) {
        uix::toast(QStringLiteral("Error exporting log file"));
        log_error("Error exporting log file: {}", file.errorString());
        emit on_export_failed(QString(), file.errorString());
        return QString();
    }
    const QString path = file.fileName();
    file.close();
    remove_temp_file();  // a file of an earlier export that nobody took
    temp_path_ = path;
    set_export_progress(0);
    if (!log_) {
        const QString error = log_busy_ ? QStringLiteral("the converted log is busy") : QStringLiteral("no converted log");
        uix::toast(QStringLiteral("Error exporting log file"));
        log_error("Error exporting log file: {}", error);
        emit on_export_failed(path, error);
        return path;
    }
    const quint64 session = session_;
    std::shared_ptr<IntermediateTelemetryObject> log = std::exchange(log_, nullptr);
    log_busy_ = true;
    emit converted_logChanged();
    log_converter_worker().post([this, session, log, path] {
        std::optional<std::string> error;
        try {
            BaseTelemetryConverter::finalize_output_channels(*log);
            BaseTelemetryConverter::haphazard_QVN_export(
                *log, path,
                [this, session](double p) { post_in_session(session, [this, p] { set_export_progress(p * 100.0); }); },
                UPLOAD_TARGET_SAMPLE_RATE_HZ);
        } catch (const std::exception& e) {
            error = e.what();
        }
        post_in_session(session, [this, log, path, error] {
            // The log is back before either signal goes out, so a listener can work with it from
            // its handler. A failed export leaves its file with the manager, as a finished one
            // does.
            log_busy_ = false;
            set_log(log);
            if (error) {
                uix::toast(QStringLiteral("Error exporting log file"));
                log_error("Error exporting log file: {}", *error);
                emit on_export_failed(path, QString::fromStdString(*error));
            } else {
                emit on_export_done(path);
            }
        });
    });
    return path;
}

namespace {

// Whether the process with that id still runs (a process we may not signal runs too).
bool process_runs(qint64 pid) {
#ifdef Q_OS_UNIX
    // kill gives ids of 0 and below a meaning of their own (process groups), so they must not
    // reach it. An id too large for pid_t would be changed by the cast.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    // Signal 0 delivers nothing and just tests for the process. EPERM means that it exists but
    // belongs to someone else; errno is read only after kill has failed.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return true;  // without a way to ask, only the age tells
#endif
}

}  // namespace

int LogConverterManager::remove_stale_temp_files(const QString& folder) {
    // The process id is optional: velmor-upload-4711-aB3xYz.log captures 4711,
    // velmor-upload-aB3xYz.log captures nothing. The wildcard in entryInfoList is looser, so this
    // match decides.
    static const QRegularExpression name(QStringLiteral("^velmor-upload-(?:(\\d+)-)?[A-Za-z0-9]{6}\\.log$"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 own = QCoreApplication::applicationPid();
    int removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("velmor-upload-*.log")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : files) {
        const QRegularExpressionMatch m = name.match(info.fileName());
        if (!m.hasMatch() || info.isSymLink()) continue;
        const bool old = info.lastModified().toUTC().secsTo(now) > STALE_TEMP_FILE_AGE_S;
        bool stale = old;
        if (m.capturedLength(1) > 0) {
            const qint64 pid = m.captured(1).toLongLong();
            if (pid == own) continue;  // this run's, owned by its manager or upload
            // Age is enough by itself, since the system may have given the id to another process.
            // A younger file goes when its process is gone.
            stale = stale || !process_runs(pid);
        }
        if (stale && QFile::remove(info.filePath())) {
            log_info("LogConverterManager: removed {}, left by an upload that did not end", info.filePath());
            ++removed;
        }
    }
    return removed;
}

void LogConverterManager::sweep_stale_temp_files_later() {
    const QString folder = QDir::tempPath();
    log_converter_worker().post([folder] { remove_stale_temp_files(folder); });
}

void LogConverterManager::remove_temp_file() {
    if (temp_path_.isEmpty()) return;
    const QString path = std::exchange(temp_path_, QString());
    if (QFile::exists(path)) QFile::remove(path);
    log_debug("LogConverterManager: Temporary log file '{}' removed", path);
}

QString LogConverterManager::take_temp_file() { return std::exchange(temp_path_, QString()); }

void LogConverterManager::reset_telemetry_normalization_state() {
    set_channel_normalization_preview_rows({});
    set_telemetry_normalization_in_progress(false);
    set_telemetry_normalization_failed(false);
    if (response_) {
        response_.reset();
        emit telemetry_normalizer_responseChanged();
    }
}

void LogConverterManager::reset_to_initial_state() {
    // Must come before the provider is cleared, as the test reads it.
    if (selected_provider_) BaseTelemetryConverter::set_cancellation_flag(true);
    // Raised before the values are restored: from here on a queued or later report of the old
    // session fails the comparison in post_in_session and cannot overwrite them.
    ++session_;
    set_selected_provider(std::nullopt);
    set_src_logfile_path(QString());
    set_converting_progress(-1);
    set_laptiming(0, std::nullopt);
    set_laptiming_running(false);
    set_export_progress(0);
    set_conversion_failed(false);
    reset_telemetry_normalization_state();
    // A worker may still hold the log, but its completion belongs to the old session and will not
    // clear the flag, so it is cleared here.
    log_busy_ = false;
    set_log(nullptr);
    remove_temp_file();
}

QVariantList LogConverterManager::build_channel_normalization_preview_rows(bool normalized) {
    if (!log_) return {};
    const std::set<std::string> canonical = canonical_channel_names(response_.get());
    if (!canonical.empty()) {
        // Sets the flag and leaves the other channels as they are, unlike
        // apply_default_channel_selection, which also deselects. Names are trimmed for the
        // comparison, so "Speed " matches a canonical "Speed".
        for (auto& c : log_->channels)
            if (canonical.count(trimmed(c.name))) c.selected = true;  // system channels are kept
    }
    return build_preview_rows(normalizer_channels(*log_), canonical, normalized);
}

void LogConverterManager::apply_default_channel_selection() {
    if (!log_) return;
    const std::set<std::string> canonical = canonical_channel_names(response_.get());
    // Without canonical names the loop below would deselect the whole log, so the selection stays
    // as it is.
    if (canonical.empty()) return;
    for (auto& c : log_->channels) c.selected = canonical.count(trimmed(c.name)) > 0;
}

void LogConverterManager::apply_output_channel_adjustments(const std::vector<ChannelAdjustment>& adjustments) {
    if (adjustments.empty() || !log_ || !selected_provider_) return;
    BaseTelemetryConverter::apply_channel_adjustments(*log_, adjustments);
}

void LogConverterManager::finalize_output_channels() {
    if (!log_ || !selected_provider_) return;
    BaseTelemetryConverter::finalize_output_channels(*log_);
}

std::vector<NormalizerChannel> LogConverterManager::channel_snapshot() const {
    return log_ ? normalizer_channels(*log_) : std::vector<NormalizerChannel>{};
}

// The order matters: response_ is stored first because the canonical names are read from it,
// adjusting and finalising precede the selection because that matches channels by name, and the
// rows come last because they show the outcome. If an adjustment throws, response_ stays set and
// the later steps are skipped.
void LogConverterManager::apply_telemetry_normalization(std::shared_ptr<const TelemetryNormalizerResponse> response,
                                                        const std::vector<ChannelAdjustment>& adjustments) {
    response_ = std::move(response);
    emit telemetry_normalizer_responseChanged();
    try {
        apply_output_channel_adjustments(adjustments);
    } catch (const std::exception& e) {
        throw RuntimeError(format("Failed to apply telemetry normalizer adjustments: {}", e.what()));
    }
    finalize_output_channels();
    apply_default_channel_selection();
    set_channel_normalization_preview_rows(build_channel_normalization_preview_rows(true));
}

void LogConverterManager::set_row_selected(int display_index, bool selected) {
    guarded([&] {
        const QVariantList rows = toggle_preview_row(preview_rows_, display_index, selected);
        if (rows == preview_rows_) return;
        // display_index is the place among the rows, section headers included; the row's "index"
        // is the place in log_->channels. With one header above it, row 5 may stand for channel 4.
        const int index = preview_rows_[display_index].toMap().value(QStringLiteral("index")).toInt();
        if (log_ && index >= 0 && size_t(index) < log_->channels.size()) log_->channels[size_t(index)].selected = selected;
        set_channel_normalization_preview_rows(rows);
    }, "LogConverterManager");
}

void LogConverterManager::set_section_selected(bool selected) {
    guarded([&] {
        const QVariantList rows = toggle_preview_header(preview_rows_, selected);
        for (const QVariant& v : rows) {
            // Headers stand for no channel, and a row with include_disabled keeps its channel's
            // selection.
            const QVariantMap row = v.toMap();
            if (row.value(QStringLiteral("is_section_header")).toBool() || row.value(QStringLiteral("include_disabled")).toBool())
                continue;
            const int index = row.value(QStringLiteral("index")).toInt();
            if (log_ && index >= 0 && size_t(index) < log_->channels.size()) log_->channels[size_t(index)].selected = selected;
        }
        set_channel_normalization_preview_rows(rows);
    }, "LogConverterManager");
}

}  // namespace velmor::screens
