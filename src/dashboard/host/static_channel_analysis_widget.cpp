/*
 * A press runs touch_down even when locked; the lock withholds only the dialog.
 */
#include "dashboard/host/static_channel_analysis_widget.h"

namespace velmor::dashboard {

void StaticChannelAnalysisWidget::press() {
    touch_down();
    if (!locked()) show_customize_dialog();
}

}  // namespace velmor::dashboard
