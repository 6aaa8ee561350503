// The level-order walkers of the item tree (walk_tree, breadth_first, filter_tree, kvquery) over
// one small tree, and the window mode that leaving full screen goes back to, read from the
// "graphics" section of the preference store.
#include "core/prefs.h"
#include "support/testkit.h"
#include "uix/system/fullscreen.h"
#include "uix/system/widget_tree.h"

#include <QQuickItem>
#include <map>

#include "support/test_main.h"

using namespace velmor;
using namespace velmor::uix;

namespace {

// root
// ├── a            kind=gauge
// │   ├── a1       kind=label
// │   └── a2       kind=gauge
// │       └── a21  kind=label
// └── b            tag=x
//     └── b1       kind=gauge, tag=y
struct Tree {
    QQuickItem root;
    std::map<QString, QQuickItem*> items;
    Tree() {
        root.setObjectName("root");
        add("a", &root, {{"kind", "gauge"}});
        add("b", &root, {{"tag", "x"}});
        add("a1", items["a"], {{"kind", "label"}});
        add("a2", items["a"], {{"kind", "gauge"}});
        add("b1", items["b"], {{"kind", "gauge"}, {"tag", "y"}});
        add("a21", items["a2"], {{"kind", "label"}});
    }
    void add(const QString& name, QQuickItem* parent, const std::map<QByteArray, QString>& props) {
        auto* item = new QQuickItem(parent);
        item->setObjectName(name);
        for (const auto& [k, v] : props) item->setProperty(k.constData(), v);
        items[name] = item;
    }
};

QStringList names(const QList<QQuickItem*>& items) {
    QStringList out;
    for (QQuickItem* i : items) out << i->objectName();
    return out;
}

}  // namespace

class TestWidgetTree : public QObject {
    Q_OBJECT

private slots:
    // Level by level, root first, each level in child order; the filters keep that order.
    void walkers_data() {
        QTest::addColumn<QString>("walk");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("visited");
        QTest::newRow("walk_tree") << "walk" << "root" << QStringList{"root", "a", "b", "a1", "a2", "b1", "a21"};
        QTest::newRow("walk_tree of a subtree") << "walk" << "a" << QStringList{"a", "a1", "a2", "a21"};
        QTest::newRow("walk_tree of a leaf") << "walk" << "a21" << QStringList{"a21"};
        QTest::newRow("filter_tree: names of two letters") << "filter" << "root" << QStringList{"a1", "a2", "b1"};
        QTest::newRow("kvquery: one value") << "kind=gauge" << "root" << QStringList{"a", "a2", "b1"};
        QTest::newRow("kvquery: either value") << "kind=label|tag=x" << "root" << QStringList{"b", "a1", "a21"};
        QTest::newRow("kvquery: no such property") << "colour=red" << "root" << QStringList{};
    }
    void walkers() {
        QFETCH(QString, walk);
        QFETCH(QString, from);
        QFETCH(QStringList, visited);
        Tree tree;
        QQuickItem* start = from == "root" ? &tree.root : tree.items[from];
        QList<QQuickItem*> got;
        if (walk == "walk") {
            got = walk_tree(start);
        } else if (walk == "filter") {
            got = filter_tree(start, [](QQuickItem* i) { return i->objectName().size() == 2; });
        } else {
            const QStringList pairs = walk.split('|');
            std::vector<QByteArray> keys;  // the names the query points at
            for (const QString& p : pairs) keys.push_back(p.section('=', 0, 0).toUtf8());
            PropertyValues values;
            for (qsizetype i = 0; i < pairs.size(); ++i) values.emplace_back(keys[size_t(i)].constData(), pairs[i].section('=', 1));
            got = kvquery(start, values);
        }
        QCOMPARE(names(got), visited);
    }

    // Any tree with a children function; a null root gives nothing.
    void breadth_first_over_any_tree() {
        const std::map<int, QList<int>> children{{1, {2, 3}}, {2, {4}}, {3, {5, 6}}};
        const auto of = [&](int n) { return children.count(n) ? children.at(n) : QList<int>{}; };
        QCOMPARE(breadth_first(1, of), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(walk_tree(nullptr), QList<QQuickItem*>{});
    }

    // The mode a "fullscreen" setting names, and where the setting is read.
    void full_screen_setting_data() {
        QTest::addColumn<QString>("stored");  // "-": no graphics section
        QTest::addColumn<int>("mode");
        QTest::newRow("no section") << "-" << int(WindowMode::Windowed);
        QTest::newRow("0") << "0" << int(WindowMode::Windowed);
        QTest::newRow("1") << "1" << int(WindowMode::FullScreen);
        QTest::newRow("auto") << "auto" << int(WindowMode::FullScreen);
        QTest::newRow("fake") << "fake" << int(WindowMode::Borderless);
        QTest::newRow("other text") << "yes" << int(WindowMode::Windowed);
        QTest::newRow("upper case") << "AUTO" << int(WindowMode::Windowed);
    }
    void full_screen_setting() {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        testing::TempDir dir;
        auto prefs = UserPrefs::create_instance(dir.path(), dir.path());
        prefs->wait_loaded();
        if (stored != "-") {
            prefs->init_pref_section("graphics");
            prefs->set_pref("graphics", "fullscreen", stored.toStdString());
        }
        set_full_screen_settings(prefs.get());
        QCOMPARE(int(window_mode_for_setting(configured_full_screen())), mode);
        prefs.reset();
        QCOMPARE(configured_full_screen(), std::string("0"));  // the store went
    }
};

VELMOR_TEST_MAIN(TestWidgetTree)
#include "tst_widget_tree.moc"
