#pragma once
// Every message handed to Qt's logger while a LogCapture is alive, as it was handed over (before
// the application's log handler would redact it), from any thread; warnings() keeps those of
// warning level and above (QML errors and warnings among them). Made with PassOn::yes, every
// message also goes on to the handler that was there before, so the test's output still shows
// the log.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace velmor::testing {

class LogCapture {
public:
    enum class PassOn { no, yes };
    explicit LogCapture(PassOn pass_on = PassOn::no) {
        QMutexLocker lock(&mutex());
        lines().clear();
        warning_lines().clear();
        passing_on() = pass_on == PassOn::yes;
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
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler next = nullptr;
        {
            QMutexLocker lock(&mutex());
            lines().append(message);
            if (type != QtDebugMsg && type != QtInfoMsg) warning_lines().append(message);
            if (passing_on()) next = previous();
        }
        if (next) next(type, context, message);
    }
    static bool& passing_on() {
        static bool on = false;
        return on;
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
