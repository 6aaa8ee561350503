#pragma once
// A QML module made missing for one engine, as on a machine without its package: Qt's QML folder
// mirrored (symbolic links) into a folder of the test without that module, and the engine's
// import path pointed at the mirror instead of Qt's folder. Include only where a QML layer is
// linked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace velmor::testing {

namespace detail {

// Links every entry of from into to, except the one on the way to skip ("Qt/labs/x"), whose
// folders are mirrored in turn.
inline bool mirror_without(const QString& from, const QString& to, const QStringList& skip) {
    if (!QDir().mkpath(to)) return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (!skip.isEmpty() && entry.fileName() == skip.first()) {
            if (skip.size() > 1 && !mirror_without(entry.absoluteFilePath(), target, skip.mid(1))) return false;
            continue;
        }
        if (!QFile::link(entry.absoluteFilePath(), target)) return false;
    }
    return true;
}

}  // namespace detail

// Hides the module uri ("Qt.labs.folderlistmodel") from engine; the mirror goes to mirror_dir
// (a fresh folder of the test). False when the mirror could not be made.
inline bool hide_qml_module(QQmlEngine& engine, const QString& mirror_dir, const QString& uri) {
    const QString qt_qml = QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    if (!detail::mirror_without(qt_qml, mirror_dir, uri.split(QLatin1Char('.')))) return false;
    QStringList paths;
    for (const QString& p : engine.importPathList())
        paths << (QDir::cleanPath(p) == qt_qml ? mirror_dir : p);
    engine.setImportPathList(paths);
    return true;
}

}  // namespace velmor::testing
