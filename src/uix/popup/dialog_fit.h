#pragma once
// The sizes of dialogs in their window, as pure functions (dp; 1 dp = 1 logical pixel).

#include <QSizeF>

namespace velmor::uix {

// Fits a requested dialog size into a parent (window) size, keeping spacing free on each side.
// Width is limited to the available width; a dialog that lost width grows taller by what it
// lost (up to the available height); otherwise a dialog that lost height grows wider by what it
// lost (up to the available width). A window smaller than twice the spacing gives 0, never a
// negative size.
QSizeF fit_dialog_size(const QSizeF& requested, const QSizeF& parent, double spacing);

// The size of an editor dialog: on a small form factor first clipped to the window's width and
// height, elsewhere as given.
QSizeF editor_popup_size(const QSizeF& size, const QSizeF& window, bool small_form_factor);

// The size of the number editor: the smaller of the window's width and 300 dp by the smaller of
// its height and 200 dp.
QSizeF number_editor_size(const QSizeF& window);

}  // namespace velmor::uix
