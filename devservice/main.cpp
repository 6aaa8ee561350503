// velmor-devservice --port N --seed demo [--form rest|graphql]: the local stand-in for the cloud service as a process of
// its own. Prints "velmor-devservice listening on http://127.0.0.1:<port>" once it listens (port 0
// picks a free one) and stops cleanly on SIGTERM or SIGINT.
#include "core/errors.h"
#include "devservice/devservice.h"
#include "devservice/eventbus.h"
#include "devservice/socketio_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_fds[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_fds[0], &byte, 1);
}

// SIGTERM and SIGINT end the event loop through a socket pair (the only safe way out of a
// signal handler), so that the server closes its sockets and the process exits with 0.
bool install_stop_signals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_fds) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signal_fds[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-devservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local stand-in for the cloud service, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port_option(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption seed_option(QStringLiteral("seed"), QStringLiteral("Data set: demo, presets (the demo and more shared dashboard pages) or empty."),
                                         QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption form_option(
        QStringLiteral("form"),
        QStringLiteral("The form the status answer announces: rest (the default) or graphql. Both forms are always "
                       "answered; a client on backend \"auto\" speaks the announced one."),
        QStringLiteral("form"), QStringLiteral("rest"));
    parser.addOption(port_option);
    parser.addOption(seed_option);
    parser.addOption(form_option);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(port_option).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "velmor-devservice: bad port %s\n", qPrintable(parser.value(port_option)));
        return 2;
    }

    velmor::dev::DevService service;
    try {
        service.seed(parser.value(seed_option));
    } catch (const velmor::Error& e) {
        std::fprintf(stderr, "velmor-devservice: %s\n", e.what());
        return 2;
    }
    const QString form = parser.value(form_option).toLower();
    if (form == QLatin1String("graphql")) {
        service.set_status_mode(velmor::dev::StatusMode::GraphqlLive);
    } else if (form != QLatin1String("rest")) {
        std::fprintf(stderr, "velmor-devservice: unknown form %s (rest or graphql)\n", qPrintable(form));
        return 2;
    }
    // A GraphQL login then needs an attestation signed with this secret (demo runs only).
    const QString secret = qEnvironmentVariable("VELMOR_DEVSERVICE_ATTESTATION_SECRET").trimmed();
    if (!secret.isEmpty()) service.set_attestation_secret(secret);
    if (!install_stop_signals(app)) {
        std::fprintf(stderr, "velmor-devservice: cannot install the signal handlers\n");
        return 1;
    }
    if (!service.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "velmor-devservice: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("velmor-devservice listening on %s\n", qPrintable(service.base_url().toString()));
    if (service.socketio() && service.eventbus())
        std::printf("velmor-devservice live stream: socket.io %s, event bus %s\n",
                    qPrintable(service.socketio()->url().toString()), qPrintable(service.eventbus()->url().toString()));
    std::fflush(stdout);

    const int code = app.exec();
    service.close();
    return code;
}
