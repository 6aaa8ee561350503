#pragma once
// The log upload wizard: a stepper of four steps with the current step's title over the four
// step screens ("log_converter_screen", "channel_normalization_preview_screen",
// "lap_recalculation_screen", "upload_screen"), of which one is shown. The steps ask for their
// moves with on_change_step; the shell moves the stepper, shows the screen (calling its
// on_pre_enter first, when it has one) and tells the look which way to slide.
//
// The host (the event screen's "Upload race data" dialog) sets the track catalogue, the
// connection, the settings and the upload target, calls reset_to_initial_state before each
// opening and follows upload_status. The look (LogUploader.qml) declares the four screens and
// hands them over through the four screen properties.

#include "core/property.h"
#include "core/system_settings.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/channel_normalization_preview_screen.h"
#include "screens/upload/lap_recalculation_screen.h"
#include "screens/upload/log_converter_screen.h"
#include "screens/upload/race_data_providers.h"
#include "screens/upload/upload_screen.h"
#include "service/tracks/track_manager.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::screens {

class LogUploader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Hand-written setters: each is handed on to the steps that use it.
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)
    // The upload step's status ("idle", "uploading", ...), mirrored.
    Q_PROPERTY(QString upload_status READ upload_status NOTIFY upload_statusChanged)
    Q_PROPERTY(velmor::screens::UploadTarget upload_target MEMBER upload_target_ NOTIFY upload_targetChanged)
    // 1 to 4; 5 once the upload is done (every step shown done).
    Q_PROPERTY(int current_step READ current_step NOTIFY stepChanged)
    Q_PROPERTY(QString step_title READ step_title NOTIFY stepChanged)
    Q_PROPERTY(QList<QString> STEPPER_TITLES READ stepper_titles CONSTANT)
    // The screen shown, and how it came: "left" (forward), "right" (back) or "" (no transition).
    Q_PROPERTY(QString current_screen READ current_screen NOTIFY current_screenChanged)
    Q_PROPERTY(QString transition_direction READ transition_direction NOTIFY current_screenChanged)
    // Set by the look.
    Q_PROPERTY(velmor::screens::LogConverterScreen* log_converter_screen READ log_converter_screen WRITE set_log_converter_screen NOTIFY screensChanged)
    Q_PROPERTY(velmor::screens::ChannelNormalizationPreviewScreen* channel_normalization_preview_screen READ channel_normalization_preview_screen WRITE set_channel_normalization_preview_screen NOTIFY screensChanged)
    Q_PROPERTY(velmor::screens::LapRecalculationScreen* lap_recalculation_screen READ lap_recalculation_screen WRITE set_lap_recalculation_screen NOTIFY screensChanged)
    Q_PROPERTY(velmor::screens::UploadScreen* upload_screen READ upload_screen WRITE set_upload_screen NOTIFY screensChanged)

public:
    static constexpr int STEPS = 4;

    explicit LogUploader(QQuickItem* parent = nullptr);

    static QList<QString> stepper_titles();
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* m);
    void set_upload_target(const UploadTarget& target) {
        set_property(this, upload_target_, target, &LogUploader::upload_targetChanged);
    }
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* c);
    SystemSettings* settings() const { return settings_; }
    void set_settings(SystemSettings* s);
    QString upload_status() const;
    int current_step() const { return current_step_; }
    QString step_title() const { return step_title_; }
    QString current_screen() const { return current_screen_; }
    QString transition_direction() const { return transition_direction_; }

    LogConverterScreen* log_converter_screen() const { return screens_.converter; }
    void set_log_converter_screen(LogConverterScreen* s);
    ChannelNormalizationPreviewScreen* channel_normalization_preview_screen() const { return screens_.review; }
    void set_channel_normalization_preview_screen(ChannelNormalizationPreviewScreen* s);
    LapRecalculationScreen* lap_recalculation_screen() const { return screens_.laps; }
    void set_lap_recalculation_screen(LapRecalculationScreen* s);
    UploadScreen* upload_screen() const { return screens_.upload; }
    void set_upload_screen(UploadScreen* s);

    // A stepper move; GOTO needs a step (ValueError "GOTO requires the 'step' parameter").
    void change_step(StepAction action, std::optional<int> step = std::nullopt);
    Q_INVOKABLE void change_step_action(int action, int step = 0);
    // Shows a screen by name ("" direction: without a transition).
    Q_INVOKABLE void show_screen(const QString& screen, const QString& direction);
    // Before each opening: step 1, every step's view reset, the converter manager reset.
    Q_INVOKABLE void reset_to_initial_state();

signals:
    void track_managerChanged();
    void velmor_connectionChanged();
    void settingsChanged();
    void upload_statusChanged();
    void upload_targetChanged();
    void stepChanged();
    void current_screenChanged();
    void screensChanged();

private:
    void set_step(int step);
    // The catalogue, the connection and the settings to the steps.
    void hand_on();
    void step_requested(int action, const QString& screen, const QString& direction);
    QQuickItem* screen_named(const QString& name) const;

    QPointer<TrackManager> track_manager_;
    QPointer<VelmorConnection> velmor_connection_;
    QPointer<SystemSettings> settings_;
    UploadTarget upload_target_;
    int current_step_ = 1;
    QString step_title_;
    QString current_screen_ = QStringLiteral("log_converter_screen");
    QString transition_direction_;
    struct {
        QPointer<LogConverterScreen> converter;
        QPointer<ChannelNormalizationPreviewScreen> review;
        QPointer<LapRecalculationScreen> laps;
        QPointer<UploadScreen> upload;
    } screens_;
};

}  // namespace velmor::screens
