#pragma once
// Network helpers for tests that talk to local servers (include only where QtNetwork is linked).

#include <QHostAddress>
#include <QTcpServer>

namespace velmor::testing {

// A port on 127.0.0.1 where nothing listens (refused connections).
inline quint16 closed_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace velmor::testing
