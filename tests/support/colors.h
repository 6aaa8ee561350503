/*
 * near() compares channel by channel within an absolute tolerance, and show() renders the four
 * channels as text for messages.
 */
#pragma once
// Comparing RGBA colours in tests.

#include "core/color.h"
#include "core/text.h"

#include <QByteArray>
#include <QMetaType>
#include <cmath>

// Lets an Rgba travel in a QVariant, as QTest data columns require.
Q_DECLARE_METATYPE(velmor::Rgba)

namespace velmor::testing {

inline bool near(const Rgba& a, const Rgba& b, double tolerance = 1e-12) {
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

inline QByteArray show(const Rgba& c) {
    return QByteArray::fromStdString(format("[{}, {}, {}, {}]", c[0], c[1], c[2], c[3]));
}

}  // namespace velmor::testing
