// The folders of src/screens stand in one order, base at the bottom: a file of a folder includes
// headers of its own folder and of the folders below it only, so no two folders include each
// other and base includes no sibling. The files beside the folders (the root frame, its rows and
// login flows) stand above all of them and are included by none. The build does not see an
// include that runs the wrong way (src/ is on every include path), so this test reads the
// sources.
#include "support/testkit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include "support/test_main.h"

#include <map>

using velmor::testing::TempDir;

namespace {

// Bottom first: each folder may include the ones before it. docs/reference/screens.md says why
// each stands where it does; a new folder takes its place here.
const QStringList& screen_folder_order() {
    static const QStringList order{"base",   "login", "login_state", "seams", "setup", "lists",
                                   "upload", "events", "home",       "user",  "dashboard"};
    return order;
}

// The folder of a file below root: its first path part, or "" for a file beside the folders.
QString folder_of(const QString& relative) {
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

// Every include in the C++ files below root (a tree laid out like src/screens) that runs against
// order, one text each: "<file>:<line>: <what is wrong>". An include names a screen header by its
// path from src/ ("screens/<folder>/x.h", "screens/x.h") or by its bare name, which is unique in
// the tree.
QStringList misplaced_includes(const QString& root, const QStringList& order) {
    const QDir dir(root);
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << dir.relativeFilePath(it.next());
    files.sort();

    std::map<QString, QString> folder_of_header;  // bare name -> folder
    for (const QString& file : files) {
        if (file.endsWith(QLatin1String(".h"))) folder_of_header[file.section(QLatin1Char('/'), -1)] = folder_of(file);
    }

    static const QRegularExpression include_line(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
    QStringList problems;
    QStringList unplaced;
    for (const QString& file : files) {
        const QString from = folder_of(file);
        if (from.isEmpty()) continue;  // the top files may include any folder
        if (!order.contains(from)) {
            if (!unplaced.contains(from)) problems << QStringLiteral("%1/: a folder with no place in the order").arg(from);
            unplaced << from;
            continue;
        }
        QFile source(dir.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            problems << QStringLiteral("%1: cannot be read").arg(file);
            continue;
        }
        int line_number = 0;
        while (!source.atEnd()) {
            const QString line = QString::fromUtf8(source.readLine());
            ++line_number;
            const QRegularExpressionMatch match = include_line.match(line);
            if (!match.hasMatch()) continue;
            const QString target = match.captured(1);
            QString to;
            if (target.startsWith(QLatin1String("screens/"))) {
                to = folder_of(target.mid(8));
            } else if (!target.contains(QLatin1Char('/'))) {
                const auto known = folder_of_header.find(target);
                if (known == folder_of_header.end()) continue;  // not a screen header
                to = known->second;
            } else {
                continue;  // another library
            }
            if (to == from) continue;
            const QString where = QStringLiteral("%1:%2: includes %3").arg(file).arg(line_number).arg(target);
            if (to.isEmpty()) {
                problems << where + QStringLiteral(", a file above every folder");
            } else if (!order.contains(to)) {
                problems << where + QStringLiteral(", from %1/, a folder with no place in the order").arg(to);
            } else if (from == order.first()) {
                problems << where + QStringLiteral(": %1/ includes no sibling").arg(from);
            } else if (order.indexOf(to) > order.indexOf(from)) {
                problems << where + QStringLiteral(": %1/ stands above %2/").arg(to, from);
            }
        }
    }
    return problems;
}

}  // namespace

class TestScreenFolders : public QObject {
    Q_OBJECT

private slots:
    // A small tree (file -> its text) checked against the order base < lists < home < user.
    void misplaced_includes_are_named_data() {
        QTest::addColumn<QVariantMap>("tree");
        QTest::addColumn<QStringList>("expected");

        const QByteArray nothing;
        QTest::newRow("downhill, own folder, other libraries")
            << QVariantMap{{"base/b.h", nothing},
                           {"lists/l.h", "#include \"screens/base/b.h\"\n#include \"screens/lists/m.h\"\n"},
                           {"lists/m.h", nothing},
                           {"home/h.cpp", "#include \"screens/lists/l.h\"\n#include \"uix/toast/toast.h\"\n"
                                          "#include <QObject>\n"}}
            << QStringList{};
        QTest::newRow("two folders including each other: the upper one is fine")
            << QVariantMap{{"home/h.h", nothing}, {"user/u.h", nothing},
                           {"home/h.cpp", "#include \"screens/home/h.h\"\n\n#include \"screens/user/u.h\"\n"},
                           {"user/u.cpp", "#include \"screens/home/h.h\"\n"}}
            << QStringList{"home/h.cpp:3: includes screens/user/u.h: user/ stands above home/"};
        QTest::newRow("base includes a sibling (spaced, in angle brackets)")
            << QVariantMap{{"base/b.cpp", "  #  include <screens/lists/l.h>\n"}, {"lists/l.h", nothing}}
            << QStringList{"base/b.cpp:1: includes screens/lists/l.h: base/ includes no sibling"};
        QTest::newRow("a bare header name is found where it lies")
            << QVariantMap{{"user/u.h", nothing}, {"lists/l.cpp", "#include \"u.h\"\n#include \"elsewhere.h\"\n"}}
            << QStringList{"lists/l.cpp:1: includes u.h: user/ stands above lists/"};
        QTest::newRow("the top files include folders, never the other way")
            << QVariantMap{{"frame.h", "#include \"screens/user/u.h\"\n"}, {"user/u.h", nothing},
                           {"home/h.cpp", "#include \"screens/frame.h\"\n"}}
            << QStringList{"home/h.cpp:1: includes screens/frame.h, a file above every folder"};
        QTest::newRow("a folder the order does not name")
            << QVariantMap{{"extra/e.cpp", "#include \"screens/base/b.h\"\n"}, {"extra/e.h", nothing},
                           {"home/h.cpp", "#include \"screens/extra/e.h\"\n"}}
            << QStringList{"extra/: a folder with no place in the order",
                           "home/h.cpp:1: includes screens/extra/e.h, from extra/, a folder with no place in the order"};
        QTest::newRow("an include in a comment is no include")
            << QVariantMap{{"lists/l.cpp", "// #include \"screens/user/u.h\"\n"}, {"user/u.h", nothing}}
            << QStringList{};
    }
    void misplaced_includes_are_named() {
        QFETCH(QVariantMap, tree);
        QFETCH(QStringList, expected);
        TempDir dir;
        for (auto file = tree.cbegin(); file != tree.cend(); ++file) dir.write(file.key(), file.value().toByteArray());
        QCOMPARE(misplaced_includes(dir.path(), {"base", "lists", "home", "user"}), expected);
    }

    // The application's own tree keeps the order, and every folder in it is one that is there.
    void the_screens_keep_their_order() {
        const QString root = QStringLiteral(VELMOR_SOURCE_DIR "/src/screens");
        const QStringList problems = misplaced_includes(root, screen_folder_order());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        for (const QString& folder : screen_folder_order()) QVERIFY2(QDir(root).exists(folder), qPrintable(folder));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestScreenFolders)
#include "tst_screen_folders.moc"
