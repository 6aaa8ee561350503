/*
 * Stores the clamped progress and announces completion the first time it reaches 100.
 */
#include "uix/popup/progress_popup.h"

#include "core/property.h"

#include <algorithm>

namespace velmor::uix {

ProgressPopup::ProgressPopup(QQuickItem* parent) : QQuickItem(parent) {}

void ProgressPopup::update_progress(qreal progress) {
    set_property(this, progress_, std::clamp<qreal>(progress, 0, 100), &ProgressPopup::progressChanged);
    if (progress_ >= 100 && !completed_) {
        // Set before the emit, so a handler that updates the progress again cannot repeat it.
        completed_ = true;
        emit progress_completed();
    }
}

}  // namespace velmor::uix
