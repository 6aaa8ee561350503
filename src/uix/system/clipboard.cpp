/*
 * Turns a value into text and places that text on the system clipboard.
 */
#include "uix/system/clipboard.h"

#include "core/text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmor::uix {

QString clipboard_text(const QVariant& value) {
    // Booleans and floating-point numbers are caught first, because QVariant::toString would write
    // "true" and "false" and its own number form.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromStdString(number_text(value.toDouble()));
    default:
        return value.toString();
    }
}

void paste_clipboard(const QVariant& value) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(clipboard_text(value));
}

}  // namespace velmor::uix
