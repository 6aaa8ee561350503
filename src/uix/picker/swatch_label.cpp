/*
 * Turns a left press and its release into one swatch_released() call, with grabbed_ carrying the
 * press over to the release.
 */
#include "uix/picker/swatch_label.h"

#include "core/threading.h"

#include <QMouseEvent>

namespace velmor::uix {

SwatchLabel::SwatchLabel(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setImplicitHeight(45);
}

void SwatchLabel::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    grabbed_ = true;
    event->accept();
}

void SwatchLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!grabbed_) {
        event->ignore();
        return;
    }
    grabbed_ = false;
    event->accept();
    // The release position decides, not the press: at width 200, x must lie between 155 and 200,
    // both excluded.
    if (is_on_swatch(event->position().x(), width())) guarded([this] { swatch_released(); }, "SwatchLabel");
}

// Once the grab is lost, a later release must not count as the end of this press.
void SwatchLabel::mouseUngrabEvent() { grabbed_ = false; }

}  // namespace velmor::uix
