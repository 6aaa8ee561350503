#pragma once
// Step 4 of the log upload wizard ("upload_screen"): the converted log exported at 10 Hz to a
// temporary file and uploaded to one event device, its state shown with an icon and a text,
// with cancel and retry.
//
// Each upload owns its temporary file: it takes the file from the converter manager when the
// export is done and deletes it, by its own path, when it ends (success, cancel or failure),
// whatever the wizard did meanwhile. Reports of an upload started before a reset of the step
// (reset_view) are not shown: the reset step belongs to the next upload.

#include "screens/base/velmor_connection.h"
#include "screens/upload/log_converter_manager.h"
#include "screens/upload/upload_target.h"
#include "service/upload/velmor_uploader.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

// What the step shows for an upload status: an icon name, its colour and a label in our markup.
struct UploadVisualState {
    QString icon;
    QColor color;
    QString label;
    static UploadVisualState of(VelmorUploadStatus status);
};

class UploadScreen : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name CONSTANT)
    // Held weakly: the connection of a login goes at logout.
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    // The competitor the log goes to; either id may be empty.
    Q_PROPERTY(velmor::screens::UploadTarget upload_target MEMBER upload_target_ NOTIFY upload_targetChanged)
    // The status in its text form ("idle", "preparing", "uploading", "registering", "success",
    // "canceled", "failure").
    Q_PROPERTY(QString upload_status READ upload_status_text NOTIFY upload_statusChanged)
    Q_PROPERTY(velmor::screens::LogConverterManager* manager READ manager CONSTANT)
    Q_PROPERTY(int upload_pct READ upload_pct NOTIFY viewChanged)
    Q_PROPERTY(QString status_icon READ status_icon NOTIFY viewChanged)
    Q_PROPERTY(QColor status_color READ status_color NOTIFY viewChanged)
    // The label as rich text.
    Q_PROPERTY(QString status_label READ status_label NOTIFY viewChanged)
    Q_PROPERTY(bool progress_visible READ progress_visible NOTIFY viewChanged)
    Q_PROPERTY(qreal progress_height READ progress_height NOTIFY viewChanged)
    Q_PROPERTY(qreal progress_value READ progress_value NOTIFY viewChanged)
    Q_PROPERTY(QString progress_text READ progress_text NOTIFY viewChanged)
    Q_PROPERTY(QString action_text READ action_text NOTIFY viewChanged)
    Q_PROPERTY(QString action_icon READ action_icon NOTIFY viewChanged)
    Q_PROPERTY(bool action_enabled READ action_enabled NOTIFY viewChanged)
    Q_PROPERTY(bool action_visible READ action_visible NOTIFY viewChanged)

public:
    explicit UploadScreen(QQuickItem* parent = nullptr);

    QString name() const { return QStringLiteral("upload_screen"); }
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* c);
    VelmorUploadStatus upload_status() const { return status_; }
    QString upload_status_text() const { return QString::fromLatin1(velmor::upload_status_text(status_)); }
    LogConverterManager* manager() const { return LogConverterManager::instance(); }
    int upload_pct() const { return pct_; }
    const UploadVisualState& visual_state() const { return visual_; }
    QString status_icon() const { return visual_.icon; }
    QColor status_color() const { return visual_.color; }
    QString status_label() const;
    bool progress_visible() const;
    qreal progress_height() const { return status_ == VelmorUploadStatus::SUCCESS ? 0 : 50; }
    qreal progress_value() const { return pct_ <= 0 ? manager()->export_progress() : pct_; }
    QString progress_text() const;
    QString action_text() const;
    QString action_icon() const;
    bool action_enabled() const;
    bool action_visible() const;
    // The temporary file of the export or upload under way (empty when none).
    QString temp_path() const { return temp_path_; }

    // "Upload" / "Retry": a new export, then its upload; "Cancel": stops the upload.
    Q_INVOKABLE void action_pressed();
    // Status IDLE, percentage 0, temporary file forgotten.
    Q_INVOKABLE void reset_view();

signals:
    void velmor_connectionChanged();
    void upload_targetChanged();
    void upload_statusChanged();
    void viewChanged();
    void on_change_step(int action, const QString& screen, const QString& direction);

private:
    void set_status(VelmorUploadStatus status);
    void export_done(const QString& path);
    void export_failed(const QString& path);
    void start_upload();
    void upload_report(const UploadProgress& report);
    void fail(const QString& path);

    QPointer<VelmorConnection> velmor_connection_;
    UploadTarget upload_target_;
    VelmorUploadStatus status_ = VelmorUploadStatus::IDLE;
    UploadVisualState visual_ = UploadVisualState::of(VelmorUploadStatus::IDLE);
    int pct_ = 0;
    QString temp_path_;
    // Whether the log being sent holds a finished lap, as the wizard counted it when the export
    // started: an upload without one says that it may add no lap.
    bool log_has_lap_ = true;
    // The upload whose reports this step shows; a new one at every start and every reset.
    quint64 upload_generation_ = 0;
};

}  // namespace velmor::screens
