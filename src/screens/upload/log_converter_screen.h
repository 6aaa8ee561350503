#pragma once
// Step 1 of the log upload wizard ("log_converter_screen"): the data provider, the log file and
// its conversion; and the hand-off to step 2 once the conversion is done, which starts the
// channel-normaliser request on a worker.
//
// The wizard shell hosts the steps: it follows on_change_step (the action, the screen to show and
// the direction of the slide) and gives the steps the connection and the settings.

#include "core/clock.h"
#include "core/system_settings.h"
#include "screens/base/velmor_connection.h"
#include "screens/upload/log_converter_manager.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class LogConverterScreen : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name CONSTANT)
    // Held weakly: the connection of a login goes at logout, the settings with the application.
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)
    Q_PROPERTY(velmor::screens::LogConverterManager* manager READ manager CONSTANT)
    // What the provider field and the file label show.
    Q_PROPERTY(QString provider_text READ provider_text NOTIFY provider_textChanged)
    Q_PROPERTY(QString file_text READ file_text NOTIFY file_textChanged)
    // The file label carries the red error glyph after a failed conversion.
    Q_PROPERTY(bool file_error READ file_error NOTIFY file_textChanged)
    Q_PROPERTY(QList<QString> provider_menu_texts READ menu_texts CONSTANT)
    Q_PROPERTY(bool select_enabled READ select_enabled NOTIFY statesChanged)
    Q_PROPERTY(bool next_enabled READ next_enabled NOTIFY statesChanged)

public:
    static constexpr const char* BLANK_DATA_PROVIDER_NOTICE = "None selected";
    static constexpr const char* NO_FILE_NOTICE = "no file selected";
    static constexpr double TELEMETRY_NORMALIZER_TIMEOUT_SECONDS = 120.0;
    static constexpr const char* DEFAULT_TELEMETRY_NORMALIZER_URL = "https://normalizer.velmor.example/normalize";

    explicit LogConverterScreen(QQuickItem* parent = nullptr);

    QString name() const { return QStringLiteral("log_converter_screen"); }
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* c);
    SystemSettings* settings() const { return settings_; }
    void set_settings(SystemSettings* s);
    LogConverterManager* manager() const { return LogConverterManager::instance(); }
    QString provider_text() const;
    QString file_text() const { return file_text_; }
    bool file_error() const { return file_error_; }
    static QList<QString> menu_texts() { return provider_menu_texts(); }
    bool select_enabled() const;
    bool next_enabled() const;
    bool normalization_started() const { return normalization_started_; }

    // The normaliser's address: "telemetry_normalizer_url" of the deployment file (the file
    // VELMOR_DEPLOYMENT_FILE names, else resource/deployment.json), else the default.
    static QString telemetry_normalizer_url();
    // The request's time-out in milliseconds (TELEMETRY_NORMALIZER_TIMEOUT_SECONDS unless a test
    // set another; 0 restores it).
    static int telemetry_normalizer_timeout_ms();
    static void set_telemetry_normalizer_timeout_ms(int ms);

    // A row of the provider menu chosen.
    Q_INVOKABLE void select_provider(const QString& display_text);
    // "Select": opens the file chooser for the provider's files.
    Q_INVOKABLE void open_file_chooser();
    // The chooser's answer (on the GUI thread).
    Q_INVOKABLE void on_file_selected(const QStringList& paths);
    // "Next": converts the file.
    Q_INVOKABLE void next_pressed();
    Q_INVOKABLE void reset_view();
    // Clears the flag that makes the hand-off happen once per conversion ("Back" of step 2).
    void clear_normalization_started() { normalization_started_ = false; }

signals:
    void velmor_connectionChanged();
    void settingsChanged();
    void provider_textChanged();
    void file_textChanged();
    void statesChanged();
    // The wizard moves: action (a StepAction), the screen to show and the slide ("left" or
    // "right").
    void on_change_step(int action, const QString& screen, const QString& direction);

private:
    void conversion_progressed();
    void conversion_failed_changed();
    void hand_off();
    void start_normalizer_request();
    void normalizer_failed(const QString& message);
    void set_file_text(const QString& text, bool error);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<SystemSettings> settings_;
    QString file_text_ = QString::fromLatin1(NO_FILE_NOTICE);
    bool file_error_ = false;
    bool normalization_started_ = false;
    ClockEventPtr hand_off_event_;
};

}  // namespace velmor::screens
