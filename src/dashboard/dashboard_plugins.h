#pragma once
// The dashboard's QML modules and the layers below them, for an executable that loads dashboard
// looks: include this once, in the file that holds main(), and link velmor_dashboard_layer.

#include "gauges/gauges_plugins.h"

Q_IMPORT_QML_PLUGIN(Velmor_Dashboard_ImplPlugin)
Q_IMPORT_QML_PLUGIN(Velmor_DashboardPlugin)
