/*
 * Computes dialog sizes from the requested size and the window, without touching any item.
 */
#include "uix/popup/dialog_fit.h"

#include <algorithm>

namespace velmor::uix {

QSizeF fit_dialog_size(const QSizeF& requested, const QSizeF& parent, double spacing) {
    const double rw = requested.width();
    const double rh = requested.height();
    const double aw = std::max(0.0, parent.width() - 2 * spacing);
    const double ah = std::max(0.0, parent.height() - 2 * spacing);
    double width = std::min(rw, aw);
    double height = 0;
    const double width_overflow = std::max(0.0, rw - aw);
    // Width is settled first. With spacing 10, a 500 x 300 request in a 400 x 600 window has 380 x
    // 580 available: 120 of width is lost, so the result is 380 x 420.
    if (width_overflow > 0) {
        height = std::min(rh + width_overflow, ah);
    } else {
        const double height_overflow = std::max(0.0, rh - ah);
        // The reverse case: 300 x 500 in 600 x 400 loses 120 of height and becomes 420 x 380.
        width = std::min(rw + height_overflow, aw);
        height = std::min(rh, ah);
    }
    return {std::max(0.0, width), std::max(0.0, height)};
}

QSizeF editor_popup_size(const QSizeF& size, const QSizeF& window, bool small_form_factor) {
    if (!small_form_factor) return size;
    return {std::min(size.width(), window.width()), std::min(size.height(), window.height())};
}

QSizeF number_editor_size(const QSizeF& window) {
    return {std::min(window.width(), 300.0), std::min(window.height(), 200.0)};
}

}  // namespace velmor::uix
