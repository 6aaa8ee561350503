#pragma once
// The toolkit's QML modules (Velmor.Uix.Impl and Velmor.Uix), for an executable that loads its
// looks: include this once, in the file that holds main(), and link velmor_uix_layer. The modules
// are static, so each executable names their plugins itself.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velmor_Uix_ImplPlugin)
Q_IMPORT_QML_PLUGIN(Velmor_UixPlugin)
