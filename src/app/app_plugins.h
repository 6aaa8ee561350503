#pragma once
// Every QML module of the application (the main window's and all below it): include this once, in
// the file that holds main(), and link velmor_app_layer.

#include "screens/screens_plugins.h"

Q_IMPORT_QML_PLUGIN(Velmor_AppPlugin)
