#pragma once
// The check that every QML module the application can load is installed and that its Debian
// package is listed in scripts/install-deps, so that a fresh machine set up by that script runs
// the application: a module missing there fails only when a screen first imports it (Qt's own
// file dialog, for one, imports a folder model that its package does not bring along).
//
// The imports come from Qt's qmlimportscanner, run over folders of QML files: our own looks and
// the implementation of Qt's non-native dialogs, which the engine loads from Qt's folder and no
// module dependency names. A first scan without an import path gives the folders' own imports;
// a second with Qt's QML folder follows the modules' own imports as well. A module counts as
// installed when its qmldir is in the QML folder. Every module found must be installed, except
// one that only an installed module's qmldir names as an "optional import" and that is not
// there (the styles of other platforms); our own modules (Velmor.*) are built, not installed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace velmor::packaging {

// Modules that Debian ships inside another module's package, by URI prefix; every other module
// is in qml6-module- + its URI lower-cased with dots turned to dashes. Checked against dpkg's
// owner of each installed module by the test of this machine.
inline const std::vector<std::pair<QString, QString>>& qml_package_exceptions() {
    static const std::vector<std::pair<QString, QString>> table{
        // impl, Basic, Fusion, Imagine, Material, Universal and their impl modules
        {QStringLiteral("QtQuick.Controls."), QStringLiteral("qml6-module-qtquick-controls")},
        {QStringLiteral("QtQuick.Dialogs.quickimpl"), QStringLiteral("qml6-module-qtquick-dialogs")},
    };
    return table;
}

inline QString debian_package_of(const QString& uri) {
    for (const auto& [prefix, package] : qml_package_exceptions()) {
        if (uri.startsWith(prefix)) return package;
    }
    // Debian names the Qt Quick 3D modules without the "Qt": QtQuick3D.Helpers is in
    // qml6-module-quick3d-helpers.
    if (uri == QLatin1String("QtQuick3D") || uri.startsWith(QLatin1String("QtQuick3D.")))
        return QStringLiteral("qml6-module-") + uri.mid(2).toLower().replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("qml6-module-") + uri.toLower().replace(QLatin1Char('.'), QLatin1Char('-'));
}

inline bool is_own_qml_module(const QString& uri) {
    return uri == QLatin1String("Velmor") || uri.startsWith(QLatin1String("Velmor."));
}

// The folder of a module below the QML folder (Qt.labs.folderlistmodel: Qt/labs/folderlistmodel).
inline QString qml_module_dir(const QString& qml_dir, const QString& uri) {
    return QDir(qml_dir).filePath(QString(uri).replace(QLatin1Char('.'), QLatin1Char('/')));
}

inline bool qml_module_installed(const QString& qml_dir, const QString& uri) {
    return QFileInfo::exists(QDir(qml_module_dir(qml_dir, uri)).filePath(QStringLiteral("qmldir")));
}

// The packages of the PACKAGES=( ... ) list of an install-deps script (comments left out).
inline QSet<QString> listed_packages(const QString& script_text) {
    QSet<QString> out;
    bool inside = false;
    for (QString line : script_text.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (!inside) {
            if (!line.startsWith(QLatin1String("PACKAGES=("))) continue;
            inside = true;
            line = line.mid(10);
        }
        const bool ends = line.contains(QLatin1Char(')'));
        line = line.section(QLatin1Char(')'), 0, 0);
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.insert(word);
        if (ends) break;
    }
    return out;
}

// The "optional import" lines of a module's qmldir.
inline QStringList qmldir_optional_imports(const QString& module_dir) {
    QFile file(QDir(module_dir).filePath(QStringLiteral("qmldir")));
    QStringList out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    static const QRegularExpression optional(QStringLiteral(R"(^\s*optional\s+import\s+(\S+))"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = optional.match(QString::fromUtf8(line));
        if (m.hasMatch()) out << m.captured(1);
    }
    return out;
}

struct QmlScan {
    QStringList modules;   // in the scanner's order, each once
    QString error;         // empty when the scanner ran
};

// Runs the scanner over the roots; with an import path it follows the modules' imports too.
inline QmlScan scan_qml_imports(const QString& scanner, const QStringList& roots, const QString& import_path = {}) {
    QmlScan scan;
    QStringList args;
    for (const QString& root : roots) args << QStringLiteral("-rootPath") << root;
    if (!import_path.isEmpty()) args << QStringLiteral("-importPath") << import_path;
    QProcess process;
    process.start(scanner, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        scan.error = QStringLiteral("%1 %2 failed: %3 %4")
                         .arg(scanner, args.join(QLatin1Char(' ')), process.errorString(),
                              QString::fromUtf8(process.readAllStandardError()));
        return scan;
    }
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(process.readAllStandardOutput(), &parse_error);
    if (!doc.isArray()) {
        scan.error = QStringLiteral("%1 wrote no list of imports: %2").arg(scanner, parse_error.errorString());
        return scan;
    }
    QSet<QString> seen;
    for (const QJsonValue& entry : doc.array()) {
        const QJsonObject object = entry.toObject();
        if (object.value(QStringLiteral("type")).toString() != QLatin1String("module")) continue;
        const QString name = object.value(QStringLiteral("name")).toString();
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            scan.modules << name;
        }
    }
    return scan;
}

struct QmlModuleCheck {
    QStringList problems;                 // one sentence each
    std::map<QString, QString> packages;  // each installed module checked, to its package
};

// Checks the QML imports of the roots against the QML folder and the install-deps script.
inline QmlModuleCheck check_qml_modules(const QString& scanner, const QStringList& roots, const QString& qml_dir,
                                        const QString& install_deps) {
    QmlModuleCheck check;
    for (const QString& root : roots) {
        if (!QFileInfo(root).isDir()) check.problems << QStringLiteral("The QML folder %1 does not exist").arg(root);
    }
    QFile script(install_deps);
    if (!script.open(QIODevice::ReadOnly)) {
        check.problems << QStringLiteral("Cannot read %1").arg(install_deps);
        return check;
    }
    const QSet<QString> listed = listed_packages(QString::fromUtf8(script.readAll()));
    const QString script_name = QFileInfo(install_deps).fileName();

    const QmlScan direct = scan_qml_imports(scanner, roots);
    // The scanner refuses an import path that does not exist: without a QML folder every import
    // is missing, and the folders' own imports say which.
    const QmlScan all = QFileInfo(qml_dir).isDir() ? scan_qml_imports(scanner, roots, qml_dir) : direct;
    for (const QmlScan* scan : {&direct, &all}) {
        if (!scan->error.isEmpty()) check.problems << scan->error;
    }
    if (!check.problems.isEmpty()) return check;

    QSet<QString> optional;
    for (const QString& uri : all.modules) {
        if (qml_module_installed(qml_dir, uri)) {
            for (const QString& name : qmldir_optional_imports(qml_module_dir(qml_dir, uri))) optional.insert(name);
        }
    }
    const QSet<QString> imported(direct.modules.begin(), direct.modules.end());
    for (const QString& uri : all.modules) {
        if (is_own_qml_module(uri)) continue;
        const QString package = debian_package_of(uri);
        const bool installed = qml_module_installed(qml_dir, uri);
        if (!installed && optional.contains(uri) && !imported.contains(uri)) continue;
        if (!installed) {
            check.problems << QStringLiteral("QML module %1 is not installed (in %2): its Debian package is %3")
                                  .arg(uri, qml_dir, package);
        } else {
            check.packages[uri] = package;
        }
        if (!listed.contains(package)) {
            check.problems << QStringLiteral("%1 does not install %2, the Debian package of QML module %3")
                                  .arg(script_name, package, uri);
        }
    }
    return check;
}

inline QString qt_qmlimportscanner() {
    return QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)).filePath(QStringLiteral("qmlimportscanner"));
}

inline QString qt_qml_dir() { return QLibraryInfo::path(QLibraryInfo::QmlImportsPath); }

// The package that holds each path, from dpkg's file list; paths no package holds are left out.
inline std::map<QString, QString> dpkg_owners(const QStringList& paths) {
    std::map<QString, QString> out;
    QProcess process;
    process.start(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-S")} + paths);
    if (!process.waitForFinished(60000)) return out;
    for (const QByteArray& raw : process.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const int colon = line.indexOf(QLatin1String(": "));
        if (colon <= 0) continue;
        // "package[:arch]: path"
        out[line.mid(colon + 2).trimmed()] = line.left(colon).section(QLatin1Char(':'), 0, 0);
    }
    return out;
}

}  // namespace velmor::packaging
