/*
 * Supplies the version text and copies the buffered log to the clipboard as one text. A copy ends
 * in a success toast or, when a std::exception is thrown on the way, in a logged error and a toast
 * with its text.
 */
#include "screens/user/velmor_app_info.h"

#include "core/log.h"
#include "uix/toast/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <exception>

namespace velmor::screens {

VelmorAppInfo::VelmorAppInfo(QQuickItem* parent) : QQuickItem(parent) {}

QString VelmorAppInfo::version() const { return QCoreApplication::applicationVersion(); }

QString VelmorAppInfo::app_log_text() {
    QString text;
    for (const LogRecord& record : LogBuffer::instance().records()) {
        text += redact_text(QString::fromStdString(record.text));
        text += QStringLiteral("\r\n");
    }
    return text;
}

void VelmorAppInfo::copy_app_log() {
    try {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Thrown so that a missing clipboard takes the same path as a failure while the text is
        // built.
        if (!clipboard) throw std::runtime_error("no clipboard");
        clipboard->setText(app_log_text());
        uix::toast(QStringLiteral("Application log copied to clipboard"));
    } catch (const std::exception& e) {
        log_error("ApplicationLogView: Error copying app log to clipboard: {}", e.what());
        uix::toast(QStringLiteral("Unable to copy to clipboard\n") + QString::fromUtf8(e.what()));
    }
}

}  // namespace velmor::screens
