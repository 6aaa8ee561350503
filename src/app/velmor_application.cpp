#include "app/velmor_application.h"

#include "core/threading.h"

namespace velmor::app {

VelmorGuiApplication::VelmorGuiApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

bool VelmorGuiApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // guarded() logs "CrashHandler: unhandled exception ..." and reports it.
    guarded([&] { handled = QGuiApplication::notify(receiver, event); }, "CrashHandler");
    return handled;
}

}  // namespace velmor::app
