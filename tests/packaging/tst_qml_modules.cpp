// Every QML module the application can load is installed here and installed by
// scripts/install-deps; and the check that says so names the module and its package when one
// is missing.
#include "packaging/qml_module_check.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QStandardPaths>
#include <QVariantMap>

using namespace velmor::packaging;

namespace {

QString source_dir() { return QStringLiteral(VELMOR_SOURCE_DIR); }

// Our looks and the folders of Qt's non-native dialogs (every style's variant).
QStringList application_qml_roots() {
    // Both folders must exist: check_qml_modules reports a missing root and returns before it
    // looks at a single module.
    return {source_dir() + QStringLiteral("/src"),
            QDir(qt_qml_dir()).filePath(QStringLiteral("QtQuick/Dialogs/quickimpl/qml"))};
}

QString problems_text(const QmlModuleCheck& check) { return check.problems.join(QLatin1Char('\n')); }

}  // namespace

class TestQmlModules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Failing rather than skipping keeps a machine without the scanner from looking as if its
        // modules had been checked.
        if (!QFileInfo(qt_qmlimportscanner()).isExecutable()) {
            QFAIL(qPrintable(QStringLiteral("%1 is missing (Debian package qt6-declarative-dev-tools)")
                                 .arg(qt_qmlimportscanner())));
        }
    }

    void application_modules_are_installed_and_listed() {
        const QmlModuleCheck check = check_qml_modules(qt_qmlimportscanner(), application_qml_roots(), qt_qml_dir(),
                                                       source_dir() + QStringLiteral("/scripts/install-deps"));
        QVERIFY2(check.problems.isEmpty(), qPrintable(problems_text(check)));
        // The scan reached what the application loads beyond its own imports: the style it sets
        // and the file dialog's implementation.
        for (const char* uri : {"QtQuick.Controls.Material", "QtQuick.Dialogs.quickimpl", "Qt.labs.folderlistmodel"}) {
            // An empty problem list would also fit a scan that found too little. An entry in
            // packages needs the module to be both found by the scan and installed, so these three
            // names prove its reach.
            QVERIFY2(check.packages.count(QLatin1String(uri)), uri);
        }
    }

    // The package names the check derives are the packages that hold the modules here.
    void package_names_are_the_owners_of_the_modules() {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty()) QSKIP("no dpkg-query on this system");
        const QmlModuleCheck check = check_qml_modules(qt_qmlimportscanner(), application_qml_roots(), qt_qml_dir(),
                                                       source_dir() + QStringLiteral("/scripts/install-deps"));
        QStringList qmldirs;
        // The owners map is keyed by the path as dpkg-query prints it, so the paths asked for here
        // and those looked up below must be built in the same way.
        for (const auto& [uri, package] : check.packages) qmldirs << QDir(qml_module_dir(qt_qml_dir(), uri)).filePath("qmldir");
        const std::map<QString, QString> owners = dpkg_owners(qmldirs);
        QStringList wrong;
        // Mismatches are gathered over the whole map instead of stopping at the first. A module
        // shipped inside another module's package shows up here until qml_package_exceptions has
        // its prefix.
        for (const auto& [uri, package] : check.packages) {
            const QString qmldir = QDir(qml_module_dir(qt_qml_dir(), uri)).filePath("qmldir");
            const auto owner = owners.find(qmldir);
            if (owner == owners.end()) wrong << QStringLiteral("%1: no package holds %2").arg(uri, qmldir);
            else if (owner->second != package) wrong << QStringLiteral("%1: %2, not %3").arg(uri, owner->second, package);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A fake QML folder (module -> its qmldir's further lines), a QML file with the given
    // imports and a fake install-deps whose list holds `listed` (and whose comment names
    // `commented`): the problems found, each expected text within one of them, in order.
    void missing_modules_are_named_data() {
        QTest::addColumn<QStringList>("imports");
        QTest::addColumn<QVariantMap>("installed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("commented");
        QTest::addColumn<QStringList>("expected");

        // The Velmor modules have neither a qmldir nor a listed package here, yet raise nothing:
        // is_own_qml_module drops them before either test.
        QTest::newRow("everything there, own modules skipped")
            << QStringList{"QtQuick", "Velmor.Uix", "Velmor.Uix.Impl"} << QVariantMap{{"QtQuick", ""}}
            << QStringList{"qml6-module-qtquick"} << QStringList{} << QStringList{};
        QTest::newRow("module not installed")
            << QStringList{"QtQuick", "Qt.labs.folderlistmodel"} << QVariantMap{{"QtQuick", ""}}
            << QStringList{"qml6-module-qtquick", "qml6-module-qt-labs-folderlistmodel"} << QStringList{}
            << QStringList{"QML module Qt.labs.folderlistmodel is not installed (in QML_DIR): its Debian package is "
                           "qml6-module-qt-labs-folderlistmodel"};
        // The package is named only in the script's comment, which listed_packages cuts off at the
        // #, so it counts as not listed.
        QTest::newRow("installed by hand, missing from the script")
            << QStringList{"QtQuick", "Qt.labs.folderlistmodel"}
            << QVariantMap{{"QtQuick", ""}, {"Qt.labs.folderlistmodel", ""}} << QStringList{"qml6-module-qtquick"}
            << QStringList{"qml6-module-qt-labs-folderlistmodel"}
            << QStringList{"install-deps does not install qml6-module-qt-labs-folderlistmodel, the Debian package of "
                           "QML module Qt.labs.folderlistmodel"};
        // One module can raise two problems, first the missing module and then the missing list
        // entry, and the texts are compared in that order. With nothing installed the QML folder
        // does not exist, so the check uses the first scan alone.
        QTest::newRow("neither installed nor listed")
            << QStringList{"QtQuick.Shapes"} << QVariantMap{} << QStringList{} << QStringList{}
            << QStringList{"QML module QtQuick.Shapes is not installed (in QML_DIR): its Debian package is "
                           "qml6-module-qtquick-shapes",
                           "install-deps does not install qml6-module-qtquick-shapes"};
        // The prefix "QtQuick.Controls." leads to the package of QtQuick.Controls. The general
        // rule would give qml6-module-qtquick-controls-material, which is not listed, and a second
        // problem would appear.
        QTest::newRow("module of another module's package")
            << QStringList{"QtQuick.Controls.Material"} << QVariantMap{}
            << QStringList{"qml6-module-qtquick-controls"} << QStringList{}
            << QStringList{"QML module QtQuick.Controls.Material is not installed (in QML_DIR): its Debian package is "
                           "qml6-module-qtquick-controls"};
        // The probe file imports QtQuick.Dialogs alone. The missing module is found only by the
        // second scan, which follows the import line in the fake qmldir; as that line is not
        // optional, the absence is a problem.
        QTest::newRow("an installed module's import missing")
            << QStringList{"QtQuick.Dialogs"}
            << QVariantMap{{"QtQuick.Dialogs", "import QtQuick.Dialogs.quickimpl auto"}}
            << QStringList{"qml6-module-qtquick-dialogs"} << QStringList{}
            << QStringList{"QML module QtQuick.Dialogs.quickimpl is not installed (in QML_DIR): its Debian package is "
                           "qml6-module-qtquick-dialogs"};
        QTest::newRow("another platform's optional style")
            << QStringList{"QtQuick.Controls"}
            << QVariantMap{{"QtQuick.Controls", "optional import QtQuick.Controls.macOS auto"}}
            << QStringList{"qml6-module-qtquick-controls"} << QStringList{} << QStringList{};
        // The qmldir is the same as in the row above, but the probe file now imports the style
        // itself. That puts it among the first scan's modules, which outweighs the optional mark.
        // Its package is listed, so a single problem remains.
        QTest::newRow("optional style imported by our own file")
            << QStringList{"QtQuick.Controls", "QtQuick.Controls.macOS"}
            << QVariantMap{{"QtQuick.Controls", "optional import QtQuick.Controls.macOS auto"}}
            << QStringList{"qml6-module-qtquick-controls"} << QStringList{}
            << QStringList{"QML module QtQuick.Controls.macOS is not installed"};
    }
    void missing_modules_are_named() {
        QFETCH(QStringList, imports);
        QFETCH(QVariantMap, installed);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, commented);
        QFETCH(QStringList, expected);
        velmor::testing::TempDir dir;
        QByteArray qml;
        for (const QString& uri : imports) qml += "import " + uri.toUtf8() + "\n";
        dir.write(QStringLiteral("src/screens/Probe.qml"), qml + "Item {}\n");
        for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
            const QString qmldir = qml_module_dir(QStringLiteral("qml"), it.key()) + QStringLiteral("/qmldir");
            // An empty value still counts as installed, since only the qmldir's existence is
            // tested.
            dir.write(qmldir, "module " + it.key().toUtf8() + "\n" + it.value().toString().toUtf8() + "\n");
        }
        // The comment sits inside the list and the echo after it, so that names in either place
        // must not count as listed. The file name matters too: the "does not install" texts begin
        // with it.
        const QString script = dir.write(
            QStringLiteral("scripts/install-deps"),
            "#!/usr/bin/env bash\nPACKAGES=(\n  # " + commented.join(' ').toUtf8() + "\n  build-essential " +
                listed.join(' ').toUtf8() + "\n  fonts-roboto\n)\necho qml6-module-after-the-list\n");

        const QString qml_dir = dir.file(QStringLiteral("qml"));
        const QmlModuleCheck check =
            check_qml_modules(qt_qmlimportscanner(), {dir.file(QStringLiteral("src"))}, qml_dir, script);
        QStringList problems = check.problems;
        // The temporary folder differs from run to run, so its path gives way to a fixed word that
        // the expected texts can hold.
        problems.replaceInStrings(qml_dir, QStringLiteral("QML_DIR"));
        // The count is compared first: it catches surplus problems and keeps problems[i] in range
        // in the loop.
        QVERIFY2(problems.size() == expected.size(), qPrintable(problems.join(QLatin1Char('\n'))));
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(problems[i].contains(expected[i]), qPrintable(problems[i] + QStringLiteral("\nexpected: ") + expected[i]));
        }
    }

    void install_list_is_read_from_the_package_array_only() {
        // OTHER=( does not start with PACKAGES=( and is passed over. Inside the list the first
        // line is all comment, the next gives a and b up to the #, then comes d; the closing
        // bracket ends the reading before e.
        const QSet<QString> packages = listed_packages(QStringLiteral(
            "OTHER=(not-this)\nPACKAGES=(\n  # qml6-module-commented\n  a b # c\n  d\n)\nmissing=(e)\n"));
        QCOMPARE(packages, (QSet<QString>{"a", "b", "d"}));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestQmlModules)
#include "tst_qml_modules.moc"
