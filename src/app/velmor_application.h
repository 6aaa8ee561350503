#pragma once
// The toolkit application object, with the handler of exceptions that escape the GUI loop: an
// exception thrown while an event is delivered is logged in full, handed to the crash reporter
// and the loop goes on.

#include <QGuiApplication>

namespace velmor::app {

class VelmorGuiApplication : public QGuiApplication {
    Q_OBJECT
public:
    VelmorGuiApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace velmor::app
