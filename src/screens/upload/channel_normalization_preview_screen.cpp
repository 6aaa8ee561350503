/*
 * Mirrors the manager's review rows for the list and passes the user's input on to the manager. A
 * tick changes the manager's rows, whose change signal refreshes the copy held here and then
 * notifies the list. Entering the step has the manager rebuild its rows from the converted log,
 * and neither step button acts while the normaliser request is in progress.
 */
#include "screens/upload/channel_normalization_preview_screen.h"

#include "core/clock.h"
#include "core/threading.h"

namespace velmor::screens {

ChannelNormalizationPreviewScreen::ChannelNormalizationPreviewScreen(QQuickItem* parent) : QQuickItem(parent) {
    connect(manager(), &LogConverterManager::channel_normalization_preview_rowsChanged, this, [this] {
        channel_rows_ = manager()->channel_normalization_preview_rows();
        emit channel_rowsChanged();
        // A tick also arrives here as a row change; toggling_ tells it apart from a rebuilt list,
        // which alone goes back to the top.
        if (!toggling_) scroll_event_ = Clock::instance().next_frame(this, [this] { emit scroll_to_top(); });
    });
}

void ChannelNormalizationPreviewScreen::toggle_row(int display_index, bool selected) {
    // The flag covers just the call, so it works for changes the manager signals before
    // set_row_selected returns.
    toggling_ = true;
    manager()->set_row_selected(display_index, selected);
    toggling_ = false;
}

void ChannelNormalizationPreviewScreen::toggle_section(bool selected) {
    toggling_ = true;
    manager()->set_section_selected(selected);
    toggling_ = false;
}

void ChannelNormalizationPreviewScreen::on_pre_enter() {
    guarded([&] {
        LogConverterManager* m = manager();
        if (m->has_converted_log())
            m->set_channel_normalization_preview_rows(
                m->build_channel_normalization_preview_rows(m->has_telemetry_normalizer_response()));
    }, "ChannelNormalizationPreviewScreen");
}

void ChannelNormalizationPreviewScreen::back_pressed() {
    guarded([&] {
        LogConverterManager* m = manager();
        if (m->telemetry_normalization_in_progress()) return;
        // All of this is put back before on_change_step is emitted, so its receiver finds the
        // conversion and normaliser state already reset.
        m->set_converting_progress(-1);
        m->set_conversion_failed(false);
        m->reset_telemetry_normalization_state();
        if (converter_screen_) converter_screen_->clear_normalization_started();
        emit on_change_step(int(StepAction::PREV), QStringLiteral("log_converter_screen"), QStringLiteral("right"));
    }, "ChannelNormalizationPreviewScreen");
}

void ChannelNormalizationPreviewScreen::next_pressed() {
    guarded([&] {
        LogConverterManager* m = manager();
        // A failed request blocks the way forward too, while Back stays open after a failure.
        if (m->telemetry_normalization_in_progress() || m->telemetry_normalization_failed()) return;
        emit on_change_step(int(StepAction::NEXT), QStringLiteral("lap_recalculation_screen"), QStringLiteral("left"));
    }, "ChannelNormalizationPreviewScreen");
}

void ChannelNormalizationPreviewScreen::reset_view() {
    // Drops the local copy and leaves the manager's rows alone; the manager's next change signal
    // fills it again.
    channel_rows_.clear();
    emit channel_rowsChanged();
    scroll_event_ = Clock::instance().next_frame(this, [this] { emit scroll_to_top(); });
}

}  // namespace velmor::screens
