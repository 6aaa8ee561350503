#pragma once
// The palette's colours (RGBA fractions) as Qt colours.

#include "core/color.h"

#include <QColor>

namespace velmor::uix {

inline QColor to_qcolor(const Rgba& c) {
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

}  // namespace velmor::uix
