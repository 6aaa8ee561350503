/*
 * Drives the wizard from the steps' own signals: a step emits on_change_step, step_requested moves
 * the stepper through change_step, and show_screen then resolves the name and switches the view.
 * Screens and shared objects arrive through separate setters, which end in hand_on, so they may
 * come in either order. Screens are held weakly, so one that is missing or destroyed reads as null
 * and is skipped.
 */
#include "screens/upload/log_uploader.h"

#include "core/errors.h"
#include "core/property.h"
#include "core/threading.h"
#include "screens/upload/channel_normalization_preview_screen.h"
#include "screens/upload/lap_recalculation_screen.h"
#include "screens/upload/log_converter_manager.h"
#include "screens/upload/log_converter_screen.h"
#include "screens/upload/upload_screen.h"

namespace velmor::screens {

// The title is filled here because set_step has not run yet; it matches the initial current_step_
// of 1.
LogUploader::LogUploader(QQuickItem* parent) : QQuickItem(parent), step_title_(stepper_titles().first()) {}

// Needs at least STEPS entries in step order: set_step reads entry step - 1, so step 2 shows
// "Review Channels".
QList<QString> LogUploader::stepper_titles() {
    return {QStringLiteral("Select log file"), QStringLiteral("Review Channels"), QStringLiteral("Recalculate Laps"),
            QStringLiteral("Upload Data")};
}

QString LogUploader::upload_status() const {
    return screens_.upload ? screens_.upload->upload_status_text() : QStringLiteral("idle");
}

void LogUploader::set_track_manager(TrackManager* m) {
    if (track_manager_ == m) return;
    track_manager_ = m;
    hand_on();
    emit track_managerChanged();
}

void LogUploader::set_velmor_connection(VelmorConnection* c) {
    if (velmor_connection_ == c) return;
    velmor_connection_ = c;
    hand_on();
    emit velmor_connectionChanged();
}

void LogUploader::set_settings(SystemSettings* s) {
    if (settings_ == s) return;
    settings_ = s;
    hand_on();
    emit settingsChanged();
}

// Passes whatever is currently set, null included, to the screens present. Setters must store
// their new value before calling it, since it reads the members. The review screen takes none of
// these objects.
void LogUploader::hand_on() {
    if (screens_.converter) {
        screens_.converter->set_velmor_connection(velmor_connection_);
        screens_.converter->set_settings(settings_);
    }
    if (screens_.laps) screens_.laps->set_track_manager(track_manager_);
    if (screens_.upload) screens_.upload->set_velmor_connection(velmor_connection_);
}

void LogUploader::set_log_converter_screen(LogConverterScreen* s) {
    if (screens_.converter == s) return;
    screens_.converter = s;
    if (s) connect(s, &LogConverterScreen::on_change_step, this, &LogUploader::step_requested);
    hand_on();
    emit screensChanged();
}

void LogUploader::set_channel_normalization_preview_screen(ChannelNormalizationPreviewScreen* s) {
    if (screens_.review == s) return;
    screens_.review = s;
    if (s) connect(s, &ChannelNormalizationPreviewScreen::on_change_step, this, &LogUploader::step_requested);
    hand_on();
    emit screensChanged();
}

void LogUploader::set_lap_recalculation_screen(LapRecalculationScreen* s) {
    if (screens_.laps == s) return;
    screens_.laps = s;
    if (s) connect(s, &LapRecalculationScreen::on_change_step, this, &LogUploader::step_requested);
    hand_on();
    emit screensChanged();
}

void LogUploader::set_upload_screen(UploadScreen* s) {
    if (screens_.upload == s) return;
    screens_.upload = s;
    if (s) {
        connect(s, &UploadScreen::on_change_step, this, &LogUploader::step_requested);
        connect(s, &UploadScreen::upload_statusChanged, this, &LogUploader::upload_statusChanged);
    }
    hand_on();
    emit screensChanged();
    // The mirrored status is read from the screen itself, so replacing the screen can change it
    // without the screen emitting anything.
    emit upload_statusChanged();
}

// Sets the title before emitting, because step and title share stepChanged and listeners read
// both. A step outside 1 to STEPS keeps the previous title: completing from step 4 gives step 5,
// still titled "Upload Data".
void LogUploader::set_step(int step) {
    const QList<QString> titles = stepper_titles();
    const bool changed = current_step_ != step;
    current_step_ = step;
    if (step >= 1 && step <= STEPS) step_title_ = titles[step - 1];
    if (changed) emit stepChanged();
}

void LogUploader::change_step(StepAction action, std::optional<int> step) {
    switch (action) {
    case StepAction::NEXT:
    case StepAction::PREV: {
        const int next = current_step_ + (action == StepAction::NEXT ? 1 : -1);
        // Moves past either end are ignored: NEXT at step 4 would give 5 and does nothing, so 5 is
        // reached through COMPLETE alone. PREV from 5 returns to 4.
        if (next >= 1 && next <= STEPS) set_step(next);
        break;
    }
    case StepAction::RESET:
        set_step(1);
        step_title_ = stepper_titles().first();
        // Emitted even when the stepper already stood at 1, a case in which set_step stays silent.
        emit stepChanged();
        break;
    case StepAction::COMPLETE:
        set_step(STEPS + 1);
        break;
    case StepAction::GOTO:
        if (!step) throw ValueError("GOTO requires the 'step' parameter");
        // A step out of range, such as 7, is ignored, whereas a missing one throws.
        if (*step >= 1 && *step <= STEPS) set_step(*step);
        break;
    }
}

// Entry for QML, where a step of 0 or less means none was given; GOTO with the default 0 therefore
// throws inside guarded.
void LogUploader::change_step_action(int action, int step) {
    guarded([&] { change_step(StepAction(action), step > 0 ? std::optional<int>(step) : std::nullopt); }, "LogUploader");
}

// The strings must match the names the steps send with on_change_step. An unknown name and a
// screen not handed over both give null.
QQuickItem* LogUploader::screen_named(const QString& name) const {
    if (name == QLatin1String("log_converter_screen")) return screens_.converter;
    if (name == QLatin1String("channel_normalization_preview_screen")) return screens_.review;
    if (name == QLatin1String("lap_recalculation_screen")) return screens_.laps;
    if (name == QLatin1String("upload_screen")) return screens_.upload;
    return nullptr;
}

void LogUploader::show_screen(const QString& screen, const QString& direction) {
    guarded([&] {
        QQuickItem* target = screen_named(screen);
        // Leaves the current screen and direction as they were and emits nothing.
        if (!target) return;
        // The review and the lap timing read the converted log again as they are shown.
        if (target == screens_.review) screens_.review->on_pre_enter();
        else if (target == screens_.laps) screens_.laps->on_pre_enter();
        // Set only after on_pre_enter has returned, so the look switches to a screen that is
        // already prepared.
        current_screen_ = screen;
        transition_direction_ = direction;
        emit current_screenChanged();
    }, "LogUploader");
}

void LogUploader::step_requested(int action, const QString& screen, const QString& direction) {
    guarded([&] {
        // The stepper moves before the screen changes, so on_pre_enter runs with the new step
        // already set. An empty screen name moves the stepper alone.
        change_step(StepAction(action));
        if (!screen.isEmpty()) show_screen(screen, direction);
    }, "LogUploader");
}

void LogUploader::reset_to_initial_state() {
    guarded([&] {
        // The empty direction makes the first screen appear without a slide.
        show_screen(QStringLiteral("log_converter_screen"), QString());
        change_step(StepAction::RESET);
        if (screens_.converter) screens_.converter->reset_view();
        if (screens_.review) screens_.review->reset_view();
        if (screens_.laps) screens_.laps->reset_view();
        if (screens_.upload) screens_.upload->reset_view();
        // The converter screen works on this same instance, so resetting the views alone would
        // leave the previous conversion's state in it.
        LogConverterManager::instance()->reset_to_initial_state();
    }, "LogUploader");
}

}  // namespace velmor::screens
