#pragma once
// The gauges' QML modules (Velmor.Gauges.Impl and Velmor.Gauges) and the toolkit's below them,
// for an executable that loads gauge looks: include this once, in the file that holds main(),
// and link velmor_gauges_layer.

#include "uix/uix_plugins.h"

Q_IMPORT_QML_PLUGIN(Velmor_Gauges_ImplPlugin)
Q_IMPORT_QML_PLUGIN(Velmor_GaugesPlugin)
