/*
 * Hands a colour to a picker in a dialog and takes the edited one back on confirmation. The picker
 * edits its own copy, so its changes do not reach selected_color before OK.
 */
#include "uix/picker/color_selector.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "uix/host/window_host.h"
#include "uix/picker/color_picker_view.h"
#include "uix/popup/dialogs.h"

#include <QQuickWindow>

namespace velmor::uix {

ColorSelector::ColorSelector(QQuickItem* parent) : SwatchLabel(parent) {}

void ColorSelector::set_selected_color(const QColor& color) {
    set_property(this, color_, color, &ColorSelector::selected_colorChanged);
}

void ColorSelector::open_picker() {
    guarded([this] {
        QQuickWindow* w = window();
        if (!w) {
            log_warning("ColorSelector: cannot open the picker without a window");
            return;
        }
        auto* picker = qobject_cast<ColorPickerView*>(create_in_window(w, QStringLiteral("ColorPickerView")));
        if (!picker) return;
        picker->set_color_selected(color_);
        // The selector or the picker may be destroyed while the dialog is open; these pointers
        // then turn null and the callback skips the copy.
        QPointer<ColorSelector> self(this);
        QPointer<ColorPickerView> edited(picker);
        dialog_ = editor_popup(QStringLiteral("Select Color"), picker,
                               [self, edited](ResponsiveDialog* dialog, bool ok) {
                                   if (ok && self && edited) self->set_selected_color(edited->color_selected());
                                   // Runs for either answer, so the dialog closes on cancel too;
                                   // only the copy above depends on ok.
                                   if (dialog) dialog->dismiss();
                               },
                               {}, w);
        if (dialog_) dialog_->set_auto_delete(true);
    }, "ColorSelector");
}

void ColorSelector::swatch_released() { open_picker(); }

}  // namespace velmor::uix
