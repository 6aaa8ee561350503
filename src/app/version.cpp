/*
 * Builds the numeric version code as text, refusing any version part that is not a non-negative
 * whole number.
 */
#include "app/version.h"

#include "core/errors.h"

#include <QString>
#include <QStringList>

namespace velmor::app {

std::string get_version_code(int arch, const std::string& version) {
    QString digits;
    for (const QString& part : QString::fromStdString(version).split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0) throw ValueError("invalid version: " + version);
        // Two digits is the minimum width, not a limit; "0.8.1" ends as 900080100 + arch.
        digits += QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    return std::to_string(900000000LL + digits.toLongLong() * 100 + arch);
}

}  // namespace velmor::app
