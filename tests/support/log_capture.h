#pragma once
// Every message handed to Qt's logger while a LogCapture is alive, as it was handed over (before
// the application's log handler would redact it), from any thread; warnings() keeps those of
// warning level and above (QML errors and warnings among them).
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace velmor::testing {

class LogCapture {
public:
    LogCapture() {
        QMutexLocker lock(&mutex());
        lines().clear();
        warning_lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList captured() {
        QMutexLocker lock(&mutex());
        return lines();
    }
    // The warning, critical and fatal messages.
    static QStringList warnings() {
        QMutexLocker lock(&mutex());
        return warning_lines();
    }
    // The messages that start with prefix.
    static QStringList matching(const QString& prefix) {
        QStringList out;
        for (const QString& l : captured())
            if (l.startsWith(prefix)) out << l;
        return out;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&mutex());
        lines().append(message);
        if (type != QtDebugMsg && type != QtInfoMsg) warning_lines().append(message);
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static QStringList& warning_lines() {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler h = nullptr;
        return h;
    }
};

}  // namespace velmor::testing
