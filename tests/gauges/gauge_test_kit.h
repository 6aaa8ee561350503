#pragma once
// What the gauge tests share (one program: a file-local copy would clash in a unity batch).
#include "core/json.h"

#include <QMetaType>

Q_DECLARE_METATYPE(velmor::Json)
