/*
 * Presents the lap analysis, then the progress and result of a lap-timing run, and starts that
 * run. The texts and button states are computed on demand from the manager, and a single signal,
 * infoChanged, tells the view to read them again. Recalculating goes through a dialog: its confirm
 * button takes the chosen track, closes the dialog and schedules the run on the clock, and the
 * manager's signals then drive the display.
 */
#include "screens/upload/lap_recalculation_screen.h"

#include "core/log.h"
#include "core/threading.h"
#include "screens/upload/race_data_providers.h"
#include "screens/upload/recalculate_laps_view_base.h"
#include "service/tracks/track_manager.h"
#include "uix/host/window_host.h"
#include "uix/qml_factory.h"
#include "uix/popup/dialog_factory.h"
#include "uix/text/markup.h"
#include "uix/toast/toast.h"

namespace velmor::screens {

LapRecalculationScreen::LapRecalculationScreen(QQuickItem* parent) : QQuickItem(parent) {
    // Three manager signals feed the one infoChanged, since the info text, status and button
    // properties all share it as their notifier.
    LogConverterManager* m = manager();
    for (auto signal : {&LogConverterManager::laptiming_progressChanged, &LogConverterManager::laptiming_runningChanged,
                        &LogConverterManager::detected_laps_countChanged})
        connect(m, signal, this, &LapRecalculationScreen::infoChanged);
}

void LapRecalculationScreen::set_track_manager(TrackManager* manager) {
    if (track_manager_ == manager) return;
    track_manager_ = manager;
    emit track_managerChanged();
}

QString LapRecalculationScreen::analysis_text(const LapcountAnalysis& analysis) {
    // The flag decides, not the count: a log with some laps still gets the recommendation when the
    // analysis doubts them. With 2 laps in 600 seconds the note reads "only 2 across 600 sec."
    if (analysis.probably_has_laps)
        return QStringLiteral("Want to recalculate laps?\n\nYou have [b]%1[/b] laps so you probably can skip this step")
            .arg(analysis.total_detected_laps);
    const QString note =
        analysis.total_detected_laps > 0
            ? QStringLiteral("[color=#ee6b47]Few laps detected - only [b]%1[/b] across [b]%2[/b] sec.[/color]")
                  .arg(analysis.total_detected_laps)
                  .arg(analysis.total_time_sec)
            : QStringLiteral("[color=#ee6b47]No laps detected![/color]\n\n");
    return note + QStringLiteral(
                      "\n\nIf this data was a circuit event, passing repeatedly through a start/finish line, we "
                      "recommend recalculating laps");
}

QString LapRecalculationScreen::info_markup() const {
    const QVariant laps = manager()->detected_laps_count();
    // An invalid value means there is no count to show, so the analysis stands. A count of 0 is
    // valid and is shown as 0.
    if (!laps.isValid()) return lap_analysis_info_;
    return QStringLiteral("Laps detected:\n\n[b][size=20dp]%1[/size][/b]").arg(laps.toInt());
}

QString LapRecalculationScreen::info_text() const { return uix::markup_to_rich_text(info_markup()); }

bool LapRecalculationScreen::status_visible() const {
    // While a run goes, and after one that reached its end; a failed run leaves nothing to show.
    return manager()->laptiming_running() || manager()->laptiming_progress() >= 100;
}

QString LapRecalculationScreen::status_text() const {
    // Worded for the times status_visible holds: below 100 it is then a run in progress.
    return manager()->laptiming_progress() < 100 ? QStringLiteral("Recalculating laps...")
                                                 : QStringLiteral("Laps recalculated");
}

QString LapRecalculationScreen::left_button_text() const {
    // Needs both conditions, so the label stays "Skip" at 100 until the run has also stopped.
    return manager()->laptiming_progress() >= 100 && !manager()->laptiming_running() ? QStringLiteral("Next")
                                                                                      : QStringLiteral("Skip");
}

void LapRecalculationScreen::on_pre_enter() {
    guarded([&] {
        const auto analysis = manager()->get_lap_analysis();
        // Without an analysis the text already held is kept and nothing is signalled.
        if (!analysis) return;
        lap_analysis_info_ = analysis_text(*analysis);
        emit infoChanged();
    }, "LapRecalculationScreen");
}

void LapRecalculationScreen::left_pressed() {
    guarded([&] {
        // Checked here as well as in the view, so a call during a run does not leave the step.
        if (!buttons_enabled()) return;
        emit on_change_step(int(StepAction::NEXT), QStringLiteral("upload_screen"), QStringLiteral("left"));
    }, "LapRecalculationScreen");
}

void LapRecalculationScreen::recalculate_pressed() {
    guarded([&] {
        // A dialog that still exists blocks a second one. dialog_ is a QPointer, so it turns null
        // by itself once the dialog is destroyed.
        if (!buttons_enabled() || dialog_) return;
        // A log without position data gives an empty trace, and the dialog still opens.
        const std::vector<GeoPoint> trace = manager()->get_log_geopoints().value_or(std::vector<GeoPoint>{});
        QQuickWindow* w = window() ? window() : uix::current_window();
        uix::DialogOptions options;
        options.title = QStringLiteral("Select Track");
        options.size = QSizeF(650, 500);
        options.auto_delete = true;
        // The button handlers belong to the dialog and may be called after this screen is gone, so
        // they hold a guarded pointer instead of this.
        QPointer<LapRecalculationScreen> self(this);
        options.buttons = {
            {QStringLiteral("CANCEL"), [self](QQuickItem*) { if (self && self->dialog_) self->dialog_->dismiss(); }},
            {QStringLiteral("RECALCULATE"), [self](QQuickItem*) { if (self) self->recalculate_confirmed(); }},
        };
        dialog_ = uix::create_dialog(options, w);
        if (!dialog_) return;
        // The catalogue and the trace are the content's to build its tabs with: given before its
        // look completes.
        auto* content = uix::make_look_prepared<RecalculateLapsViewBase>(
            uix::qml_engine_for(dialog_->window()), QStringLiteral("Velmor.Screens"), QStringLiteral("RecalculateLapsView"),
            dialog_, [&](RecalculateLapsViewBase& made) {
                made.set_track_manager(track_manager_);
                made.set_initial_geopoints(trace);
            });
        // The dialog has not been opened yet, so without content it is discarded unseen. Deletion
        // is deferred, and dialog_ becomes null when it takes place.
        if (!content) {
            dialog_->deleteLater();
            return;
        }
        dialog_->set_content(content);
        dialog_->open();
    }, "LapRecalculationScreen");
}

RecalculateLapsViewBase* LapRecalculationScreen::dialog_content() const {
    return dialog_ ? qobject_cast<RecalculateLapsViewBase*>(dialog_->content()) : nullptr;
}

void LapRecalculationScreen::recalculate_confirmed() {
    guarded([&] {
        RecalculateLapsViewBase* content = dialog_content();
        // Without a track the dialog stays open after the toast, so the user can choose one and
        // confirm again.
        if (!content || content->selected_track().is_null()) {
            uix::toast(QStringLiteral("No track selected or custom start/finish points"));
            return;
        }
        // Taken before the dismissal, because the content that holds the selection goes with the
        // dialog. The shared pointer then keeps the track alive through the delay.
        const std::shared_ptr<const TrackMap> track = content->selected_track().shared();
        dialog_->dismiss();
        dialog_.clear();
        // Remembered so that the delayed start can tell whether the manager has moved on to
        // another session; if it has, the run is dropped.
        const quint64 session = manager()->session();
        start_event_ = Clock::instance().schedule_once(this, START_DELAY_S, [this, track, session] {
            if (manager()->session() != session) return;
            log_info("LapRecalculationScreen: recalculating laps with {}", track->full_name());
            manager()->apply_laptiming(track);
        });
    }, "LapRecalculationScreen");
}

void LapRecalculationScreen::reset_view() {
    // A start still waiting out its delay must not begin a run after the reset.
    if (start_event_) start_event_->cancel();
    if (dialog_) dialog_->dismiss();
    // dismiss need not destroy the dialog at once, so the pointer is cleared here to let
    // recalculate_pressed open a new one.
    dialog_.clear();
    lap_analysis_info_.clear();
    emit infoChanged();
}

}  // namespace velmor::screens
