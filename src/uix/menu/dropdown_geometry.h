#pragma once
// Where a dropdown menu opens and how large it is, from its caller's box and its window (window
// coordinates, y down, dp). Pure: the menu and its tests share it.

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace velmor::uix {

struct DropdownRequest {
    QRectF caller;            // the caller's box in window coordinates
    QSizeF window;            // the window's size
    qreal rows_height = 0;    // the rows' heights added up
    qreal width_mult = 1;     // the menu's width in units of kDropdownWidthUnit
    QString position = QStringLiteral("auto");  // "auto", "center", "bottom", "top"
    qreal forced_height = 0;  // a minimum height; 0: none
    qreal border_margin = 4;  // the room kept free along the window's edges
    QString hor_growth;       // "left": the menu's right edge at the caller's right edge
};

struct DropdownGeometry {
    QRectF start;          // where the opening animation starts
    QRectF target;         // where it ends
    bool scrollbar = false;  // the rows do not fit: they scroll by bar and by content
};

// The width of one width_mult.
inline constexpr qreal kDropdownWidthUnit = 56;
// The height an "auto" menu gets beyond its target height.
inline constexpr qreal kDropdownExtraHeight = 10;
// The height of a row whose record gives none.
inline constexpr qreal kDropdownDefaultRowHeight = 48;

// "auto": below the caller when the rows fit there or there is more room below than above,
// else above it; its left edge at the caller's (right edge at the caller's with hor_growth
// "left"); the target height is the larger of forced_height and what the rows need within the
// room, plus kDropdownExtraHeight, never beyond the window. "center": centred on the caller's
// centre; "bottom": below the caller, "top": above it, both centred on the caller's centre; these
// three take the rows' height (within the window), not forced_height. Every menu lies inside the
// window less border_margin.
DropdownGeometry dropdown_geometry(const DropdownRequest& request);

// The box of an open menu whose forced height changed: its top edge kept, its height the new
// value, never beyond the window's bottom less border_margin.
QRectF dropdown_resized(const QRectF& menu, qreal forced_height, const QSizeF& window, qreal border_margin);

}  // namespace velmor::uix
