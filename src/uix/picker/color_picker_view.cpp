/*
 * Keeps one edited colour, which the sliders and the grid both change through the same setter, and
 * works out the slider numbers from it on demand.
 */
#include "uix/picker/color_picker_view.h"

#include "core/property.h"

#include <algorithm>
#include <cmath>

namespace velmor::uix {

ColorPickerView::ColorPickerView(QQuickItem* parent) : QQuickItem(parent) {}

void ColorPickerView::set_color_selected(const QColor& color) {
    set_property(this, color_, color.toRgb(), &ColorPickerView::color_selectedChanged);
}

QList<int> ColorPickerView::slider_values() const {
    // Truncates instead of rounding: a component of 0.5 gives about 127.5 and reads as 127.
    auto part = [](float f) { return static_cast<int>(std::trunc(static_cast<double>(f) * 255.0)); };
    return {part(color_.redF()), part(color_.greenF()), part(color_.blueF()), part(color_.alphaF())};
}

void ColorPickerView::set_component(int component, int value) {
    if (component < 0 || component > 3) return;
    // A value outside the range is pulled to its nearest end: 300 becomes 255 and gives 1.0, -5
    // gives 0.
    const float f = static_cast<float>(std::clamp(value, 0, 255) / 255.0);
    QColor c = color_;
    switch (component) {
    case 0: c.setRedF(f); break;
    case 1: c.setGreenF(f); break;
    case 2: c.setBlueF(f); break;
    default: c.setAlphaF(f); break;
    }
    set_color_selected(c);
}

void ColorPickerView::pick_grid_color(const QColor& color) {
    QColor c = color.toRgb();
    c.setAlphaF(1.0f);
    set_color_selected(c);
}

void ColorPickerView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // Signals only when the width crosses the limit: 390 to 410 does, 410 to 500 does not. Exactly
    // 400 counts as side by side.
    if ((new_geometry.width() < kSideBySideWidth) != (old_geometry.width() < kSideBySideWidth)) emit stackedChanged();
}

}  // namespace velmor::uix
