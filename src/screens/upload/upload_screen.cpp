/*
 * Takes the wizard's log through export and upload and reflects each stage in the texts, icon and
 * button of the step. action_pressed starts the export, the manager's signals lead on to
 * start_upload or fail, and the uploader's reports return through upload_report. status_ decides
 * which of these events are accepted. temp_path_ ties an export to this step, and
 * upload_generation_ shuts out reports of an attempt that has been given up.
 */
#include "screens/upload/upload_screen.h"

#include "core/log.h"
#include "core/threading.h"
#include "screens/upload/race_data_providers.h"
#include "uix/text/markup.h"

#include <QFile>

namespace velmor::screens {

namespace {

// A target id as the uploader takes it: null for none, else its text.
Json upload_target_id(const QString& id) { return id.isEmpty() ? Json() : Json(id.toStdString()); }

// The upload callback deletes the exported file on exactly these statuses; on the others the file
// stays for the upload to go on.
bool upload_status_is_final(VelmorUploadStatus s) {
    return s == VelmorUploadStatus::SUCCESS || s == VelmorUploadStatus::CANCELED || s == VelmorUploadStatus::FAILURE;
}

}  // namespace

// Labels may hold [b] markup, which status_label converts for display. FAILURE leaves the switch,
// so the return at the end serves both it and a value that matches no case.
UploadVisualState UploadVisualState::of(VelmorUploadStatus status) {
    switch (status) {
    case VelmorUploadStatus::IDLE:
    case VelmorUploadStatus::EXPORTING:
        return {QStringLiteral("cloud-outline"), QColor::fromRgbF(0.65f, 0.65f, 0.65f, 1),
                QStringLiteral("[b]Everything's set.[/b]\nReady to upload you race data to Velmor?")};
    case VelmorUploadStatus::PREPARING:
        return {QStringLiteral("file-cog-outline"), QColor::fromRgbF(0.65f, 0.65f, 0.65f, 1),
                QStringLiteral("Processing race data for upload...")};
    case VelmorUploadStatus::UPLOADING:
        return {QStringLiteral("cloud-upload-outline"), QColor::fromRgbF(0.2f, 0.55f, 0.9f, 1),
                QStringLiteral("Uploading your race data to Velmor\u2026")};
    case VelmorUploadStatus::REGISTERING:
        return {QStringLiteral("cloud-upload-outline"), QColor::fromRgbF(0.2f, 0.55f, 0.9f, 1),
                QStringLiteral("Registering your data with Velmor\u2026")};
    case VelmorUploadStatus::SUCCESS:
        return {QStringLiteral("cloud-check-outline"), QColor::fromRgbF(0, 0.78f, 0.32f, 1),
                QStringLiteral("[b]Velmor upload complete![/b]\nYour data is currently being processed and will be "
                               "shown in the dashboard when complete.")};
    case VelmorUploadStatus::CANCELED:
        return {QStringLiteral("cloud-off-outline"), QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1), QStringLiteral("Upload canceled")};
    case VelmorUploadStatus::FAILURE:
        break;
    }
    return {QStringLiteral("cloud-off-outline"), QColor::fromRgbF(0.86f, 0.17f, 0, 1),
            QStringLiteral("Failed to upload to Velmor")};
}

// The manager is shared, so its signals may concern an export this step did not start; export_done
// and export_failed sort that out by status and path.
UploadScreen::UploadScreen(QQuickItem* parent) : QQuickItem(parent) {
    LogConverterManager* m = manager();
    connect(m, &LogConverterManager::export_progressChanged, this, &UploadScreen::viewChanged);
    connect(m, &LogConverterManager::on_export_done, this, [this](const QString& path) { export_done(path); });
    connect(m, &LogConverterManager::on_export_failed, this, [this](const QString& path, const QString&) { export_failed(path); });
}

void UploadScreen::set_velmor_connection(VelmorConnection* c) {
    if (velmor_connection_ == c) return;
    velmor_connection_ = c;
    emit velmor_connectionChanged();
}

QString UploadScreen::status_label() const { return uix::markup_to_rich_text(visual_.label); }

bool UploadScreen::progress_visible() const {
    return status_ == VelmorUploadStatus::PREPARING || status_ == VelmorUploadStatus::UPLOADING ||
           status_ == VelmorUploadStatus::REGISTERING;
}

// Depends on the percentage, not on the status: an upload that still stands at 0 is shown as
// preparing.
QString UploadScreen::progress_text() const {
    return pct_ > 0 ? QStringLiteral("Uploading...") : QStringLiteral("Preparing file for upload...");
}

QString UploadScreen::action_text() const {
    if (status_ == VelmorUploadStatus::FAILURE) return QStringLiteral("Retry");
    if (status_ == VelmorUploadStatus::IDLE) return QStringLiteral("Upload");
    return QStringLiteral("Cancel");
}

// Derived from the button's text so that the two agree; a new wording for "Cancel" has to be
// changed here as well.
QString UploadScreen::action_icon() const {
    return action_text() == QLatin1String("Cancel") ? QStringLiteral("close") : QStringLiteral("cloud-upload-outline");
}

// While PREPARING the button is visible but disabled, because action_pressed can cancel an upload
// but not an export.
bool UploadScreen::action_enabled() const {
    return status_ != VelmorUploadStatus::PREPARING && status_ != VelmorUploadStatus::SUCCESS &&
           status_ != VelmorUploadStatus::CANCELED;
}

bool UploadScreen::action_visible() const {
    return status_ != VelmorUploadStatus::SUCCESS && status_ != VelmorUploadStatus::CANCELED;
}

void UploadScreen::set_status(VelmorUploadStatus status) {
    const bool changed = status_ != status;
    status_ = status;
    // Rebuilt on every call, so the note below is never appended twice.
    visual_ = UploadVisualState::of(status);
    if (status == VelmorUploadStatus::SUCCESS && !log_has_lap_)
        visual_.label += QStringLiteral("\n[b]No finished lap was found in this log[/b], so it may add no lap to the event.");
    if (changed) emit upload_statusChanged();
    // Emitted even when the status is the same, since repeated UPLOADING reports change only the
    // percentage.
    emit viewChanged();
}

void UploadScreen::action_pressed() {
    guarded([&] {
        if (!action_enabled()) return;
        if (status_ == VelmorUploadStatus::IDLE || status_ == VelmorUploadStatus::FAILURE) {
            pct_ = 0;
            temp_path_.clear();
            log_has_lap_ = manager()->log_has_finished_lap();
            // Has to come before the export starts, because export_failed ignores a failure in any
            // other status.
            set_status(VelmorUploadStatus::PREPARING);
            // A failure of the export may be reported before the call returns.
            const QString path = manager()->export_log_file();
            // If the export has already failed, fail has cleared the path and it must not be set
            // again.
            if (status_ == VelmorUploadStatus::PREPARING) temp_path_ = path;
            return;
        }
        // The status is left alone here; it changes when the uploader's own report arrives.
        VelmorUploader::cancel_velmor_upload();
    }, "UploadScreen");
}

// Relies on the path action_pressed stored, so the signal has to come after export_log_file has
// returned.
void UploadScreen::export_done(const QString& path) {
    if (status_ != VelmorUploadStatus::PREPARING) return;
    if (temp_path_.isEmpty()) {
        log_error("UploadScreen: Export completed without a temporary logfile path");
        set_status(VelmorUploadStatus::FAILURE);
        return;
    }
    if (path != temp_path_) return;  // not the export this step started
    start_upload();
}

void UploadScreen::export_failed(const QString& path) {
    if (status_ != VelmorUploadStatus::PREPARING) return;
    // An empty temp_path_ lets the failure through: it was then reported before export_log_file
    // returned its path.
    if (!temp_path_.isEmpty() && path != temp_path_) return;
    fail(path);
}

// Deletes the file through the manager while the manager still holds it, and directly once the
// upload has taken it over. The path may be a reference to temp_path_ itself, so the file has to
// be removed before that member is cleared.
void UploadScreen::fail(const QString& path) {
    if (manager()->temp_file_path() == path) manager()->remove_temp_file();
    else if (!path.isEmpty()) QFile::remove(path);
    temp_path_.clear();
    pct_ = 0;
    set_status(VelmorUploadStatus::FAILURE);
}

void UploadScreen::start_upload() {
    // From here on the upload owns the file.
    const QString path = manager()->take_temp_file();
    if (path != temp_path_) {
        log_error("UploadScreen: the exported file is no longer the wizard's");
        fail(temp_path_);
        return;
    }
    const auto provider = manager()->selected_provider();
    const std::shared_ptr<VelmorAPI> api = velmor_connection_ ? velmor_connection_->velmor() : nullptr;
    if (!api || !provider) {
        log_error("UploadScreen: cannot upload without {}", api ? "a data provider" : "a login");
        fail(path);
        return;
    }
    // Marks the reports of this attempt; a later attempt or reset_view raises the counter and they
    // are ignored.
    const quint64 generation = ++upload_generation_;
    QPointer<UploadScreen> self(this);
    UploadProgressCallback callback = [self, generation, path](const UploadProgress& report) {
        // Done here and not in upload_report, so the file is deleted even if the step has been
        // reset or destroyed.
        if (upload_status_is_final(report.upload_status)) QFile::remove(path);
        // Posted through the manager, which lives as long as the process: the step may go while
        // the upload runs, and the guard is read on the GUI thread only.
        post_to_gui(LogConverterManager::instance(), [self, generation, report] {
            if (self && self->upload_generation_ == generation) self->upload_report(report);
        });
    };
    try {
        VelmorUploader::upload_logfile(*api, upload_target_id(upload_target_.event_id),
                                       upload_target_id(upload_target_.device_id),
                                       provider_member_name(*provider).toStdString(),
                                       get_telemetry_integration_version().toStdString(), path, callback);
    } catch (const std::exception& e) {
        log_error("UploadScreen: the upload could not start: {}", e.what());
        // Drops reports already posted before the exception, which could otherwise replace the
        // FAILURE set next.
        ++upload_generation_;
        fail(path);
    }
}

// Runs on the GUI thread for reports of the current attempt only. The callback has already deleted
// the file for a final status, so only the remembered path is cleared here.
void UploadScreen::upload_report(const UploadProgress& report) {
    switch (report.upload_status) {
    case VelmorUploadStatus::SUCCESS:
        temp_path_.clear();
        emit on_change_step(int(StepAction::COMPLETE), QString(), QString());
        break;
    case VelmorUploadStatus::UPLOADING:
        // A report without a percentage counts as 0.
        pct_ = report.pct.value_or(0);
        break;
    case VelmorUploadStatus::CANCELED:
    case VelmorUploadStatus::FAILURE:
        pct_ = 0;
        temp_path_.clear();
        break;
    // Other statuses keep the percentage, so REGISTERING does not throw the progress back to 0.
    default:
        break;
    }
    set_status(report.upload_status);
}

// Detaches the step from an upload in progress without canceling it; its callback still deletes
// the file at the end. A pending export is ignored too, because export_done and export_failed
// require PREPARING.
void UploadScreen::reset_view() {
    ++upload_generation_;
    pct_ = 0;
    temp_path_.clear();
    log_has_lap_ = true;
    set_status(VelmorUploadStatus::IDLE);
}

}  // namespace velmor::screens
