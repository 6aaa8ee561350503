#pragma once
// The pictures the service shows for its gauge-style presets: a gauge of the preset's kind drawn
// in the style's own colours, so that each preset reads apart from the others in a list.

#include "core/json.h"

#include <QByteArray>
#include <QString>

namespace velmor::dev {

// A 16:9 PNG of a gauge of that mapping type ("analog_gauge", "digital_gauge", "linear_gauge")
// in that style: its face, its markings and its pointer or bar in the style's colours. Empty for
// another type or a style that is no object.
QByteArray style_picture_png(const QString& mapping_type, const Json& style);

}  // namespace velmor::dev
