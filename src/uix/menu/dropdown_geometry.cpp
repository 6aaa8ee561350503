/*
 * Computes where a dropdown ends up, where its opening starts and whether its rows must scroll.
 * dropdown_geometry() first turns a negative margin, width or rows' height into zero, then takes
 * one of two paths: a box centred on the caller, or one hung from the caller's lower or upper
 * edge. dropdown_resized() later adjusts only the height of a box already placed. Nothing is
 * stored between calls.
 */
#include "uix/menu/dropdown_geometry.h"

#include <algorithm>

namespace velmor::uix {

namespace {

// Unlike std::clamp, this is defined when high is below low: 50 between 4 and -10 gives 4.
qreal dropdown_clamp(qreal value, qreal low, qreal high) {
    // A box larger than the room sticks to the low edge.
    return std::max(low, std::min(value, high));
}

}  // namespace

DropdownGeometry dropdown_geometry(const DropdownRequest& r) {
    const qreal margin = std::max<qreal>(0, r.border_margin);
    const qreal win_w = r.window.width();
    const qreal win_h = r.window.height();
    const qreal room_w = std::max<qreal>(0, win_w - 2 * margin);
    const qreal room_h = std::max<qreal>(0, win_h - 2 * margin);
    const qreal width = std::min(std::max<qreal>(0, r.width_mult) * kDropdownWidthUnit, room_w);
    const qreal rows = std::max<qreal>(0, r.rows_height);
    const QPointF centre = r.caller.center();

    DropdownGeometry g;
    if (r.position == QLatin1String("center") || r.position == QLatin1String("bottom") ||
        r.position == QLatin1String("top")) {
        const qreal height = std::min(rows, room_h);
        qreal left = centre.x() - width / 2;
        qreal top;
        if (r.position == QLatin1String("center")) top = centre.y() - height / 2;
        else if (r.position == QLatin1String("bottom")) top = r.caller.bottom();
        else top = r.caller.top() - height;
        left = dropdown_clamp(left, margin, win_w - margin - width);
        // Near an edge the menu is pushed back inside and may cover its caller. With a window 800
        // high, margin 4 and height 300, a "bottom" menu whose caller ends at 700 gets top 496.
        top = dropdown_clamp(top, margin, win_h - margin - height);
        g.target = QRectF(left, top, width, height);
        g.start = QRectF(centre.x(), centre.y(), 0, 0);
        g.start.moveTo(dropdown_clamp(centre.x(), margin, win_w - margin), dropdown_clamp(centre.y(), margin, win_h - margin));
        g.scrollbar = rows > height;
        return g;
    }

    // "auto" (and any other text).
    const qreal room_below = std::max<qreal>(0, win_h - margin - r.caller.bottom());
    const qreal room_above = std::max<qreal>(0, r.caller.top() - margin);
    // With a window 800 high, margin 4, a caller from 560 to 600 and rows of 300, there are 196
    // below and 556 above; 310 are needed, so the menu opens upwards, from 560 to 250.
    const bool down = room_below >= rows + kDropdownExtraHeight || room_below >= room_above;
    const qreal room = down ? room_below : room_above;
    const qreal fitted_rows = std::min(rows, std::max<qreal>(0, room - kDropdownExtraHeight));
    const qreal target_height = std::max(std::max<qreal>(0, r.forced_height), fitted_rows);
    const qreal height = std::min(target_height + kDropdownExtraHeight, room);
    qreal left = r.hor_growth == QLatin1String("left") ? r.caller.right() - width : r.caller.left();
    left = dropdown_clamp(left, margin, win_w - margin - width);
    const qreal top = down ? r.caller.bottom() : r.caller.top() - height;
    g.target = QRectF(left, top, width, height);
    // Zero height on the edge next to the caller, so the menu unfolds away from it.
    g.start = QRectF(left, down ? top : top + height, width, 0);
    g.scrollbar = rows > height;
    return g;
}

QRectF dropdown_resized(const QRectF& menu, qreal forced_height, const QSizeF& window, qreal border_margin) {
    const qreal room = std::max<qreal>(0, window.height() - std::max<qreal>(0, border_margin) - menu.top());
    QRectF resized = menu;
    resized.setHeight(std::min(std::max<qreal>(0, forced_height), room));
    return resized;
}

}  // namespace velmor::uix
