/*
 * Keeps the base folder behind a mutex and resolves relative names against it, each lookup asking
 * base_dir() for the folder afresh.
 */
#include "core/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace velmor {

namespace {
std::mutex g_mutex;
QString g_base_dir;
}  // namespace

QString base_dir() {
    std::lock_guard lock(g_mutex);
    if (g_base_dir.isEmpty() && QCoreApplication::instance()) {
        g_base_dir = QCoreApplication::applicationDirPath();
    }
    return g_base_dir;
}

void set_base_dir(const QString& dir) {
    std::lock_guard lock(g_mutex);
    g_base_dir = QDir(dir).absolutePath();
}

QString resource_find(const QString& relative) {
    const QString clean = QDir::cleanPath(relative);
    // Cleaning comes first so that hidden climbs surface: a/../../x becomes ../x and is refused,
    // while a/../x becomes x and is looked up.
    if (clean.isEmpty() || QDir::isAbsolutePath(clean) || clean == QLatin1String("..") ||
        clean.startsWith(QLatin1String("../"))) {
        return {};
    }
    const QDir base(base_dir());
    for (const QString& candidate : {base.filePath(clean), base.filePath(QStringLiteral("resource/") + clean)}) {
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return {};
}

}  // namespace velmor
