#pragma once
// Step 3 of the log upload wizard ("lap_recalculation_screen"): what the lap analysis of the
// converted log found, and the recomputation of its laps against a track chosen in the
// "Select Track" dialog (RecalculateLapsView), run by the converter manager's lap-timing worker.
//
// The buttons follow the manager's explicit running state: both are disabled from the start of
// a lap-timing run to its end, and enabled again when the run ends, also after an error.

#include "core/clock.h"
#include "screens/upload/log_converter_manager.h"
#include "uix/popup/responsive_dialog.h"

#include "service/tracks/track_manager.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class RecalculateLapsViewBase;

class LapRecalculationScreen : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name CONSTANT)
    // Our markup (the analysis's words); empty until the step is entered.
    Q_PROPERTY(QString lap_analysis_info READ lap_analysis_info NOTIFY infoChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager MEMBER track_manager_ NOTIFY track_managerChanged)
    Q_PROPERTY(velmor::screens::LogConverterManager* manager READ manager CONSTANT)
    // The info text as rich text: the analysis, or the lap count once lap timing has run.
    Q_PROPERTY(QString info_text READ info_text NOTIFY infoChanged)
    Q_PROPERTY(bool status_visible READ status_visible NOTIFY infoChanged)
    Q_PROPERTY(QString status_text READ status_text NOTIFY infoChanged)
    Q_PROPERTY(bool buttons_enabled READ buttons_enabled NOTIFY infoChanged)
    Q_PROPERTY(QString left_button_text READ left_button_text NOTIFY infoChanged)

public:
    static constexpr double START_DELAY_S = 0.15;

    explicit LapRecalculationScreen(QQuickItem* parent = nullptr);

    QString name() const { return QStringLiteral("lap_recalculation_screen"); }
    QString lap_analysis_info() const { return lap_analysis_info_; }
    LogConverterManager* manager() const { return LogConverterManager::instance(); }
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    // The info text in our markup (info_text is its rich-text form).
    QString info_markup() const;
    QString info_text() const;
    bool status_visible() const;
    QString status_text() const;
    bool buttons_enabled() const { return !manager()->laptiming_running(); }
    QString left_button_text() const;

    // The analysis's words for a log: why (or why not) to recalculate.
    static QString analysis_text(const LapcountAnalysis& analysis);

    // Before the screen is shown.
    Q_INVOKABLE void on_pre_enter();
    // "Skip" / "Next": on to the upload step.
    Q_INVOKABLE void left_pressed();
    // "Recalculate": the "Select Track" dialog.
    Q_INVOKABLE void recalculate_pressed();
    // RECALCULATE of the dialog: the chosen track's lap timing 0.15 s after the dialog closed.
    void recalculate_confirmed();
    Q_INVOKABLE void reset_view();

    // The dialog shown (nullptr when none) and its content.
    uix::ResponsiveDialog* dialog() const { return dialog_; }
    RecalculateLapsViewBase* dialog_content() const;

signals:
    void infoChanged();
    void track_managerChanged();
    void on_change_step(int action, const QString& screen, const QString& direction);

private:
    QString lap_analysis_info_;
    QPointer<TrackManager> track_manager_;
    QPointer<uix::ResponsiveDialog> dialog_;
    ClockEventPtr start_event_;
};

}  // namespace velmor::screens
