// The velmor executable: start-up and the main window.

#include "app/startup.h"
#include "core/log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velmor_Uix_ImplPlugin)
Q_IMPORT_QML_PLUGIN(Velmor_UixPlugin)

int main(int argc, char* argv[]) {
    velmor::install_log_handler();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmor"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VELMOR_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const velmor::app::StartupResult start = velmor::app::prepare(QCoreApplication::applicationDirPath());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(2); }, Qt::QueuedConnection);
    if (!start.ok) {
        // Tell the user why instead of vanishing; the application ends when they close it.
        engine.rootContext()->setContextProperty(QStringLiteral("startupMessage"), start.message);
        engine.load(QUrl(QStringLiteral("qrc:/Velmor/App/qml/StartupError.qml")));
        app.exec();
        return 1;
    }
    engine.load(QUrl(QStringLiteral("qrc:/Velmor/App/qml/Main.qml")));
    return app.exec();
}
