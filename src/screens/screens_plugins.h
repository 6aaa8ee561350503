#pragma once
// The QML modules of the screens and of every layer below them, for an executable that loads the
// screens' looks: include this once, in the file that holds main(), and link velmor_screens_layer.

#include "uix/uix_plugins.h"
#include "dashboard/dashboard_plugins.h"

Q_IMPORT_QML_PLUGIN(Velmor_Screens_ImplPlugin)
Q_IMPORT_QML_PLUGIN(Velmor_ScreensPlugin)
