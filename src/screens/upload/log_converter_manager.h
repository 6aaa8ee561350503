#pragma once
// The model of the log upload wizard, one instance for the whole run (LogConverterManager::
// instance(), also the QML singleton): the provider and file chosen, the converted log, the
// progress values of the conversion, lap-timing and export workers, the channel-normaliser state
// and the rows of the channel review list, and the temporary export file.
//
// Threads. The converted log belongs to the GUI thread: the conversion worker builds its own and
// hands it over with its completion; the normaliser request works on a snapshot of the channels
// and its renames, unit changes and selection are applied here, on the GUI thread; lap timing and
// export take the log out for their run and give it back with their result, and while they hold
// it the manager has none to show (log_busy). Every worker report carries the session it was
// started in; reset_to_initial_state starts a new session, so a late report of a worker started
// before a reset changes nothing.
//
// The temporary export file belongs to the manager until take_temp_file hands it on (to the
// upload that sends it); the reset deletes a file the manager still owns.

#include "racecalc/converters/base_converter.h"
#include "screens/upload/channel_normalization.h"
#include "screens/upload/race_data_providers.h"
#include "service/upload/telemetry_normalizer_response.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmor {
class TrackMap;
}

namespace velmor::screens {

class LogConverterManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The display text of the chosen provider, empty while none is chosen.
    Q_PROPERTY(QString selected_provider READ selected_provider_text WRITE set_selected_provider_text NOTIFY selected_providerChanged)
    Q_PROPERTY(QString src_logfile_path READ src_logfile_path WRITE set_src_logfile_path NOTIFY src_logfile_pathChanged)
    // -1 idle (nothing converted, or the last conversion failed); 0 to 100 while converting; 100
    // once the converted log is in place.
    Q_PROPERTY(double converting_progress READ converting_progress WRITE set_converting_progress NOTIFY converting_progressChanged)
    Q_PROPERTY(double laptiming_progress READ laptiming_progress NOTIFY laptiming_progressChanged)
    // From the start of a lap-timing run to its end, failed or not: the progress alone cannot tell
    // (a run starts at 0, and a run that failed stops anywhere below 100).
    Q_PROPERTY(bool laptiming_running READ laptiming_running NOTIFY laptiming_runningChanged)
    // A whole number, or undefined until lap timing runs.
    Q_PROPERTY(QVariant detected_laps_count READ detected_laps_count NOTIFY detected_laps_countChanged)
    Q_PROPERTY(double export_progress READ export_progress NOTIFY export_progressChanged)
    Q_PROPERTY(bool conversion_failed READ conversion_failed WRITE set_conversion_failed NOTIFY conversion_failedChanged)
    Q_PROPERTY(QVariantList channel_normalization_preview_rows READ channel_normalization_preview_rows NOTIFY channel_normalization_preview_rowsChanged)
    Q_PROPERTY(bool telemetry_normalization_in_progress READ telemetry_normalization_in_progress NOTIFY telemetry_normalization_in_progressChanged)
    Q_PROPERTY(bool telemetry_normalization_failed READ telemetry_normalization_failed NOTIFY telemetry_normalization_failedChanged)
    Q_PROPERTY(bool has_telemetry_normalizer_response READ has_telemetry_normalizer_response NOTIFY telemetry_normalizer_responseChanged)
    Q_PROPERTY(bool has_converted_log READ has_converted_log NOTIFY converted_logChanged)

public:
    static constexpr int UPLOAD_TARGET_SAMPLE_RATE_HZ = 10;

    static LogConverterManager* instance();
    static LogConverterManager* create(QQmlEngine*, QJSEngine*);

    std::optional<RaceDataProviders> selected_provider() const { return selected_provider_; }
    void set_selected_provider(std::optional<RaceDataProviders> provider);
    QString selected_provider_text() const;
    void set_selected_provider_text(const QString& text);
    QString src_logfile_path() const { return src_logfile_path_; }
    void set_src_logfile_path(const QString& path);
    double converting_progress() const { return converting_progress_; }
    void set_converting_progress(double p);
    double laptiming_progress() const { return laptiming_progress_; }
    bool laptiming_running() const { return laptiming_running_; }
    QVariant detected_laps_count() const;
    double export_progress() const { return export_progress_; }
    bool conversion_failed() const { return conversion_failed_; }
    void set_conversion_failed(bool failed);
    QVariantList channel_normalization_preview_rows() const { return preview_rows_; }
    void set_channel_normalization_preview_rows(const QVariantList& rows);
    bool telemetry_normalization_in_progress() const { return normalization_in_progress_; }
    void set_telemetry_normalization_in_progress(bool v);
    bool telemetry_normalization_failed() const { return normalization_failed_; }
    void set_telemetry_normalization_failed(bool v);
    std::shared_ptr<const TelemetryNormalizerResponse> telemetry_normalizer_response() const { return response_; }
    bool has_telemetry_normalizer_response() const { return response_ != nullptr; }

    // The converted log (GUI thread only); null before a conversion succeeded, after a reset and
    // while lap timing or an export holds it.
    const IntermediateTelemetryObject* converted_log() const { return log_.get(); }
    bool has_converted_log() const { return log_ != nullptr; }
    bool log_busy() const { return log_busy_; }
    // The session of the wizard: a new one at every reset.
    quint64 session() const { return session_; }
    // The temporary export file the manager owns (empty when none).
    QString temp_file_path() const { return temp_path_; }

    // The converter's lap analysis of the converted log; nullopt without a log or a provider.
    std::optional<LapcountAnalysis> get_lap_analysis() const;
    // Whether the converted log holds a finished lap: the count of the last lap timing when one
    // ran, else the laps its own lap channels give. False without a log.
    bool log_has_finished_lap() const;
    // Every 20th row with valid coordinates; empty without "Latitude" or "Longitude"; nullopt
    // without a log.
    std::optional<std::vector<GeoPoint>> get_log_geopoints() const;

    // Starts the conversion of src_logfile_path with the provider's reader on a worker; the
    // recording keeps its own start time (the reader takes it from the file).
    Q_INVOKABLE void convert_logfile();
    // Starts lap timing of the converted log against the track on a worker.
    void apply_laptiming(std::shared_ptr<const TrackMap> track);
    // Creates a new temporary ".log" file, starts the export into it (10 Hz, the selected
    // channels) on a worker and returns its path at once.
    QString export_log_file();
    // Forgets the temporary export file and deletes it when it exists.
    Q_INVOKABLE void remove_temp_file();
    // Hands the temporary export file on: the manager forgets it without deleting it, and the
    // caller (the upload that sends it) deletes it when done. Empty when there is none.
    QString take_temp_file();

    // Export files are named velmor-upload-<process id>-XXXXXX.log in the temporary folder. An
    // upload killed with its process leaves its file behind; a start sweeps such files on the
    // converter's worker (sweep_stale_temp_files_later). remove_stale_temp_files does it in
    // folder now and returns how many it removed: a file whose process no longer runs, any
    // of ours older than STALE_TEMP_FILE_AGE_S, and one without a process id (named by an
    // earlier version) older than that. A file of a running instance is left alone, and so is
    // every file of another name.
    static constexpr qint64 STALE_TEMP_FILE_AGE_S = 48 * 3600;
    static int remove_stale_temp_files(const QString& folder);
    static void sweep_stale_temp_files_later();

    Q_INVOKABLE void reset_telemetry_normalization_state();
    // Stops the provider's running conversion, restores every value, drops the converted log and
    // deletes the temporary export file the manager owns; starts a new session.
    Q_INVOKABLE void reset_to_initial_state();

    // The review step (all on the GUI thread).
    QVariantList build_channel_normalization_preview_rows(bool normalized = true);
    void apply_default_channel_selection();
    void apply_output_channel_adjustments(const std::vector<ChannelAdjustment>& adjustments);
    void finalize_output_channels();
    // A snapshot of the converted log's channels for the normaliser request.
    std::vector<NormalizerChannel> channel_snapshot() const;
    // The normaliser's answer for this session, matched on the worker: stores it, applies the
    // adjustments, finalises the names and units, applies the default selection and rebuilds
    // the rows. Throws what applying the adjustments throws.
    void apply_telemetry_normalization(std::shared_ptr<const TelemetryNormalizerResponse> response,
                                       const std::vector<ChannelAdjustment>& adjustments);
    // The user set a channel row's checkbox (display_index in the rows) or the "additional"
    // header's: the channels' selection follows and the rows are replaced.
    Q_INVOKABLE void set_row_selected(int display_index, bool selected);
    Q_INVOKABLE void set_section_selected(bool selected);

signals:
    void selected_providerChanged();
    void src_logfile_pathChanged();
    void converting_progressChanged();
    void laptiming_progressChanged();
    void laptiming_runningChanged();
    void detected_laps_countChanged();
    void export_progressChanged();
    void conversion_failedChanged();
    void channel_normalization_preview_rowsChanged();
    void telemetry_normalization_in_progressChanged();
    void telemetry_normalization_failedChanged();
    void telemetry_normalizer_responseChanged();
    void converted_logChanged();
    // The export into path ended: failed with the error's text, or done.
    void on_export_failed(const QString& path, const QString& error);
    void on_export_done(const QString& path);

private:
    explicit LogConverterManager(QObject* parent = nullptr);
    void set_log(std::shared_ptr<IntermediateTelemetryObject> log);
    void set_laptiming(double progress, std::optional<int> laps);
    void set_laptiming_running(bool running);
    void set_export_progress(double p);
    // Runs fn on the GUI thread when the session is still the one given.
    template <typename F>
    void post_in_session(quint64 session, F fn);

    std::optional<RaceDataProviders> selected_provider_;
    QString src_logfile_path_;
    double converting_progress_ = -1;
    double laptiming_progress_ = 0;
    bool laptiming_running_ = false;
    std::optional<int> detected_laps_count_;
    double export_progress_ = 0;
    bool conversion_failed_ = false;
    QVariantList preview_rows_;
    bool normalization_in_progress_ = false;
    bool normalization_failed_ = false;
    std::shared_ptr<const TelemetryNormalizerResponse> response_;
    std::shared_ptr<IntermediateTelemetryObject> log_;
    bool log_busy_ = false;
    QString temp_path_;
    quint64 session_ = 1;
};

}  // namespace velmor::screens
