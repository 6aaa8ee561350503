// The in-app file browser: the shortcut tree over a temporary user folder (favourites, libraries,
// drives, opening nodes), the drives of a Unix-like machine, the folder's entries (filters,
// hidden entries, the root path), the selection and the file name field, and the look driven
// with the mouse and the keyboard.
#include "support/dialog_kit.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/filebrowser/file_browser.h"
#include "uix/system/widget_tree.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

void make_dirs(const QString& root, const QStringList& relative) {
    for (const QString& r : relative) QVERIFY(QDir(root).mkpath(r));
}

QStringList paths_of(const TreeLabel* node) {
    QStringList out;
    for (const auto& n : node->nodes()) out << n->path();
    return out;
}

// The text of each row shown, indented by its depth.
QStringList shown_rows(const LinkTree& tree) {
    QStringList rows;
    for (int r = 0; r < tree.rowCount(); ++r) {
        const QModelIndex i = tree.index(r);
        rows << QString(i.data(LinkTree::DepthRole).toInt(), QLatin1Char(' ')) + i.data(LinkTree::TextRole).toString();
    }
    return rows;
}

}  // namespace

class TestFileBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_material_style(); }

    // The tree of a desktop and of a phone over the same user folder: Desktop but no Downloads,
    // two of the four libraries, one favourite that exists and one that does not.
    void shortcut_tree_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("desktop") << false
                                 << QStringList{"Locations", " Favorites", "  Desktop", "  Runs", " Libraries",
                                                "  Documents", "  Music", " Computer", "  /", "  ~/"};
        QTest::newRow("phone") << true << QStringList{"Locations", " Favorites", "  Desktop", "  Runs"};
    }
    void shortcut_tree() {
        QFETCH(bool, mobile);
        QFETCH(QStringList, rows);
        TempDir home;
        make_dirs(home.path(), {"Desktop", "Documents", "Music", "runs"});
        home.write("Pictures", "a file, not a folder");
        LinkTree tree;
        tree.set_user_folder(home.path() + "/");
        tree.set_mobile(mobile);
        tree.set_drive_source([] { return QList<DriveEntry>{{"/", "/"}, {"/home/u", "~/"}}; });
        tree.fill_tree({{home.path() + "/runs", "Runs"}, {home.path() + "/gone", "Gone"}});
        QCOMPARE(shown_rows(tree), rows);
        QCOMPARE(paths_of(tree.favorites()), (QStringList{home.path() + "/Desktop", home.path() + "/runs"}));
        QCOMPARE(tree.computer() == nullptr, mobile);
        if (!mobile) QCOMPARE(paths_of(tree.computer()), (QStringList{"/", "/home/u/"}));
    }

    // Changed favourites rebuild only the Favorites node; the browser passes its own on.
    void favourites_follow_the_browser() {
        TempDir home;
        make_dirs(home.path(), {"Downloads", "a", "b"});
        FileBrowser browser;
        browser.link_tree()->set_user_folder(home.path() + "/");
        browser.link_tree()->set_drive_source([] { return QList<DriveEntry>{}; });
        browser.link_tree()->fill_tree({});
        QCOMPARE(browser.link_tree()->favorites()->child_texts(), QStringList{"Downloads"});
        browser.set_favorites({QStringList{home.path() + "/b", "B"}, QStringList{home.path() + "/a", "A"},
                               QStringList{"malformed"}});
        QCOMPARE(browser.link_tree()->favorites()->child_texts(), (QStringList{"Downloads", "B", "A"}));
        QVERIFY(browser.link_tree()->libraries() != nullptr);  // untouched
    }

    // A drive that stays keeps its node; one gone loses it; a new one gets one at the end.
    void drives_are_reloaded_by_signature() {
        QList<DriveEntry> drives{{"/", "/"}, {"/mnt/usb", "usb"}, {"/media/cd", "cd"}};
        LinkTree tree;
        tree.set_mobile(false);
        tree.set_drive_source([&drives] { return drives; });
        tree.fill_tree({});
        TreeLabel* usb = tree.computer()->child("usb");
        QVERIFY(usb);
        QCOMPARE(usb->path(), QString("/mnt/usb/"));
        drives = {{"/mnt/usb", "usb"}, {"/mnt/card", "card"}, {"/", "/"}};
        tree.reload_drives();
        QCOMPARE(tree.computer()->child_texts(), (QStringList{"/", "usb", "card"}));
        QCOMPARE(tree.computer()->child("usb"), usb);
        // A drive renamed on the same path is a new node.
        drives = {{"/mnt/usb", "stick"}};
        tree.reload_drives();
        QCOMPARE(tree.computer()->child_texts(), QStringList{"stick"});
        // Touching the Computer node reloads too.
        drives = {{"/", "/"}};
        tree.touch_row(tree.row_of(tree.computer()));
        QCOMPARE(tree.computer()->child_texts(), QStringList{"/"});
    }

    // Opening a node lists its subfolders once; files are no nodes; nodes without a path or with
    // a folder that is gone add nothing.
    void opening_a_node_populates_it_once() {
        TempDir root;
        make_dirs(root.path(), {"one/deep", "two", ".hidden"});
        root.write("file.csv", "x");
        LinkTree tree;
        tree.set_mobile(false);
        tree.set_drive_source([&root] { return QList<DriveEntry>{{root.path(), "data"}}; });
        tree.fill_tree({});
        TreeLabel* data = tree.computer()->child("data");
        QVERIFY(data && !data->is_open());
        tree.toggle_row(tree.row_of(data));
        QVERIFY(data->is_open());
        QStringList texts = data->child_texts();
        texts.sort();
        QCOMPARE(texts, (QStringList{".hidden", "one", "two"}));
        QCOMPARE(data->child("one")->path(), root.path() + "/one");
        tree.trigger_populate(data);
        tree.set_open(data, false);
        tree.set_open(data, true);
        QCOMPARE(data->nodes().size(), size_t(3));
        QCOMPARE(tree.row_of(data->child("two")), tree.row_of(data) + 1 + texts.indexOf("two"));

        tree.trigger_populate(tree.favorites());
        QCOMPARE(tree.favorites()->nodes().size(), size_t(0));
        TreeLabel* one = data->child("one");
        QVERIFY(QDir(root.path() + "/one").removeRecursively());
        tree.trigger_populate(one);
        QVERIFY(one->nodes().empty());
    }

    // The Unix rule: the root, the home folder, then each subfolder of the mount folders.
    void unix_drives_list_the_mount_points() {
        TempDir root;
        make_dirs(root.path(), {"mnt/usb", "mnt/card", "media/cd"});
        root.write("media/not_a_drive", "x");
        const QList<DriveEntry> drives = unix_drives(root.path(), "/home/u", {"mnt", "media", "Volumes"});
        QCOMPARE(drives, (QList<DriveEntry>{{root.path(), root.path()},
                                            {"/home/u", "~/"},
                                            {root.path() + "/mnt/card", "card"},
                                            {root.path() + "/mnt/usb", "usb"},
                                            {root.path() + "/media/cd", "cd"}}));
    }

    void shortened_names_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"a.csv"} << "a.csv";
        QTest::newRow("two") << QStringList{"a.csv", "b.csv"} << "a.csv, b.csv";
        QTest::newRow("three") << QStringList{"a", "b", "c"} << "a, _..._, c";
        QTest::newRow("four") << QStringList{"a", "b", "c", "d"} << "a, _..._, d";
    }
    void shortened_names() {
        QFETCH(QStringList, names);
        QFETCH(QString, shown);
        QCOMPARE(shorten_filenames(names), shown);
    }

    // The entries: the parent entry (not at the root path), folders first, the filters on files
    // only unless folders are filtered too, hidden entries only when shown.
    void folder_entries_data() {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<bool>("filter_dirs");
        QTest::addColumn<bool>("show_hidden");
        QTest::addColumn<bool>("at_rootpath");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("everything") << QStringList{} << false << false << false
                                    << QStringList{"../", "Laps", "zeta", "a.CSV", "b.vbo", "notes.txt"};
        QTest::newRow("filtered files") << QStringList{"*.csv", "*.vbo"} << false << false << false
                                        << QStringList{"../", "Laps", "zeta", "a.CSV", "b.vbo"};
        QTest::newRow("filtered folders") << QStringList{"*.csv"} << true << false << false
                                          << QStringList{"../", "a.CSV"};
        QTest::newRow("hidden shown") << QStringList{"*.csv"} << false << true << false
                                      << QStringList{"../", ".cache", "Laps", "zeta", ".h.csv", "a.CSV"};
        QTest::newRow("at the root path") << QStringList{"*.vbo"} << false << false << true
                                          << QStringList{"Laps", "zeta", "b.vbo"};
    }
    void folder_entries() {
        QFETCH(QStringList, filters);
        QFETCH(bool, filter_dirs);
        QFETCH(bool, show_hidden);
        QFETCH(bool, at_rootpath);
        QFETCH(QStringList, names);
        TempDir dir;
        make_dirs(dir.path(), {"zeta", "Laps", ".cache"});
        for (const char* f : {"notes.txt", "a.CSV", "b.vbo", ".h.csv"}) dir.write(f, "x");
        FileBrowser browser;
        browser.set_filters(filters);
        browser.set_filter_dirs(filter_dirs);
        browser.set_show_hidden(show_hidden);
        if (at_rootpath) browser.set_rootpath(dir.path());
        browser.set_path(dir.path());
        QCOMPARE(browser.entries()->names(), names);
    }

    // The views never go above the root path: a folder outside it shows the root path.
    void the_root_path_bounds_the_folder() {
        TempDir dir;
        make_dirs(dir.path(), {"inside"});
        FileBrowser browser;
        browser.set_path(dir.path() + "/inside");
        browser.set_rootpath(dir.path() + "/inside");
        QCOMPARE(browser.path(), dir.path() + "/inside");
        browser.set_path(dir.path());
        QCOMPARE(browser.path(), dir.path() + "/inside");
        browser.set_path("/");
        QCOMPARE(browser.path(), dir.path() + "/inside");
    }

    // Tapping: folders open (or, when folders may be selected, are selected), files are
    // selected; with multiselect a tap adds or removes and the field shows the shortened names.
    void tapping_entries_data() {
        QTest::addColumn<bool>("multiselect");
        QTest::addColumn<bool>("dirselect");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("folder");
        QTest::newRow("single") << false << false << QStringList{"a.csv", "c.csv"} << QStringList{"c.csv"} << "@c.csv"
                                << "";
        QTest::newRow("three of them") << true << false << QStringList{"a.csv", "b.csv", "c.csv"}
                                       << QStringList{"a.csv", "b.csv", "c.csv"} << "a.csv, _..._, c.csv" << "";
        QTest::newRow("one taken back") << true << false << QStringList{"a.csv", "b.csv", "a.csv"}
                                        << QStringList{"b.csv"} << "b.csv" << "";
        QTest::newRow("a folder opens") << false << false << QStringList{"a.csv", "sub"} << QStringList{"a.csv"}
                                        << "@a.csv" << "sub";
        QTest::newRow("a folder selected") << false << true << QStringList{"sub"} << QStringList{"sub"} << "@sub"
                                           << "";
    }
    void tapping_entries() {
        QFETCH(bool, multiselect);
        QFETCH(bool, dirselect);
        QFETCH(QStringList, taps);
        QFETCH(QStringList, selected);
        QFETCH(QString, field);
        QFETCH(QString, folder);
        TempDir dir;
        make_dirs(dir.path(), {"sub"});
        for (const char* f : {"a.csv", "b.csv", "c.csv"}) dir.write(f, "x");
        FileBrowser browser;
        browser.set_multiselect(multiselect);
        browser.setProperty("dirselect", dirselect);
        browser.set_path(dir.path());
        for (const QString& name : taps) browser.entry_touched(int(browser.entries()->names().indexOf(name)));
        QStringList expected;
        for (const QString& s : selected) expected << dir.path() + "/" + s;
        QCOMPARE(browser.selection(), expected);
        QCOMPARE(browser.filename(), field.startsWith('@') ? dir.path() + "/" + field.mid(1) : field);
        QCOMPARE(browser.path(), folder.isEmpty() ? dir.path() : dir.path() + "/" + folder);
        const int first = int(browser.entries()->names().indexOf(selected.first()));
        if (first >= 0) QVERIFY(browser.entries()->index(first).data(FolderEntriesModel::SelectedRole).toBool());
    }

    // The parent entry goes up; submitting a file selects it and submits.
    void parent_entry_and_submit() {
        TempDir dir;
        make_dirs(dir.path(), {"sub"});
        dir.write("sub/x.csv", "x");
        FileBrowser browser;
        browser.set_path(dir.path() + "/sub");
        QSignalSpy submitted(&browser, &FileBrowser::on_submit);
        browser.entry_submitted(1);
        QCOMPARE(browser.selection(), QStringList{dir.path() + "/sub/x.csv"});
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(browser.chosen_path(), dir.path() + "/sub/x.csv");
        QCOMPARE(browser.entries()->names().first(), QString("../"));
        browser.entry_touched(0);
        QCOMPARE(browser.path(), dir.path());
    }

    // The path the dialog confirms: an absolute name stands alone, a bare name joins the folder,
    // no name leaves the separator at the end.
    void chosen_path_data() {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("bare name") << "run.csv" << "/data/logs/run.csv";
        QTest::newRow("absolute") << "/elsewhere/run.csv" << "/elsewhere/run.csv";
        QTest::newRow("no name") << "" << "/data/logs/";
    }
    void chosen_path() {
        QFETCH(QString, filename);
        QFETCH(QString, chosen);
        FileBrowser browser;
        browser.setProperty("path", "/data/logs");
        browser.set_filename(filename);
        QCOMPARE(browser.chosen_path(), chosen);
    }

    // The look: the field's hint names the filters; a tap on a file fills the field; a name
    // typed and Enter make it the selection; a tree label with a path opens its folder; the two
    // tabs show the same folder.
    void the_look_driven_by_mouse_and_keys() {
        TempDir dir;
        make_dirs(dir.path(), {"Desktop", "logs"});
        dir.write("logs/run.csv", "x");
        auto w = LookWindow::material({900, 600});
        QVERIFY(w->get());
        auto* browser = qobject_cast<FileBrowser*>(uix_create(w.get(), "FileBrowser"));
        QVERIFY(browser);
        browser->setSize({900, 600});
        browser->link_tree()->set_user_folder(dir.path() + "/");
        browser->link_tree()->set_mobile(true);
        browser->link_tree()->fill_tree({});
        browser->set_filters({"*.csv", "*.vbo"});
        browser->set_path(dir.path() + "/logs");
        QVERIFY(w->exposed());
        render_frame(w->get());
        if (!shots_dir().isEmpty()) QVERIFY(save_shot(w->get(), shots_dir(), "file_browser"));

        auto* field = find_named(browser, "filename_field");
        QVERIFY(field);
        QCOMPARE(field->property("placeholderText").toString(), QString("Filename: *.csv,*.vbo"));
        QCOMPARE(find_named(browser, "path_label")->property("text").toString(), dir.path() + "/logs");

        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = find_entry(browser, "icon_entry", "run.csv")));
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, centre_of(entry));
        QTRY_COMPARE(field->property("text").toString(), dir.path() + "/logs/run.csv");

        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(w->get(), Qt::Key_A, Qt::ControlModifier);
        type_text(w->get(), "typed.vbo");
        QCOMPARE(browser->filename(), QString("typed.vbo"));
        QCOMPARE(browser->selection(), QStringList{dir.path() + "/logs/run.csv"});
        QTest::keyClick(w->get(), Qt::Key_Return);
        QCOMPARE(browser->selection(), QStringList{"typed.vbo"});
        QCOMPARE(browser->filename(), QString("typed.vbo"));
        QCOMPARE(browser->chosen_path(), dir.path() + "/logs/typed.vbo");

        QQuickItem* desktop = nullptr;
        QTRY_VERIFY((desktop = find_entry(browser, "tree_label", "Desktop")));
        // On its text, right of the arrow that opens the node.
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, desktop->mapToScene({desktop->width() - 10, desktop->height() / 2}).toPoint());
        QCOMPARE(browser->path(), dir.path() + "/Desktop");

        auto* list_tab = find_named(browser, "list_view_tab");
        QVERIFY(list_tab);
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, centre_of(list_tab));
        QTRY_VERIFY(find_named(browser, "list_view")->isVisible());
        browser->set_path(dir.path() + "/logs");
        QTRY_VERIFY(find_entry(browser, "list_entry", "run.csv"));
    }

private:
    static QQuickItem* uix_create(LookWindow* w, const QString& type) {
        return velmor::uix::create_in_window(w->get(), type);
    }
    // The delegate of that name showing an entry or label of that text.
    static QQuickItem* find_entry(QQuickItem* root, const QString& object_name, const QString& text) {
        for (QQuickItem* item : velmor::uix::walk_tree(root)) {
            if (item->objectName() != object_name) continue;
            const QVariant name = item->property("name");
            const QVariant label = item->property("text");
            if ((name.isValid() && name.toString() == text) || (label.isValid() && label.toString() == text))
                if (item->isVisible() && item->width() > 0) return item;
        }
        return nullptr;
    }
};

VELMOR_TEST_MAIN(TestFileBrowser)
#include "tst_file_browser.moc"
