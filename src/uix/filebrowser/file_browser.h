#pragma once
// The in-app file browser: a tree of shortcuts (favourites, libraries, drives) beside the entries
// of one folder, shown as icons or as a list on two tabs, and a file name field below. It is a
// content item without a dialog of its own: the file chooser (uix/system/file_chooser.h) puts it
// in a responsive dialog and reads path and filename when the user confirms.
//
// It lists folders itself (QDir), so it works where Qt's own file dialog cannot be built.
//
//   FileBrowser          the browser's state: folder, selection, filters, the field's text
//   FolderEntriesModel   the entries of the browser's folder (both views show it)
//   LinkTree, TreeLabel  the shortcut tree and its nodes, as a list of the rows shown

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <vector>

namespace velmor::uix {

// A drive of the machine: its path and the name shown.
struct DriveEntry {
    QString path;
    QString name;
    bool operator==(const DriveEntry&) const = default;
};

// The drives of this machine. Linux: ("/", "/"), (home, "~/"), then each subfolder of /mnt and
// /media; macOS: (home, "~/") and each subfolder of /Volumes; Windows: each drive letter with its
// volume name; elsewhere none.
QList<DriveEntry> get_drives();
// The rule of the Unix-like systems: (root, root) unless root is empty, (home, "~/") unless home is
// empty, then each subfolder of the mount folders (below root, or "/" when root is empty) as
// (its path, its name). The tests use a temporary root.
QList<DriveEntry> unix_drives(const QString& root, const QString& home, const QStringList& mount_folders);

// The user's folder with a trailing separator: the home folder (on Windows its parent when the
// home folder holds no "Desktop").
QString user_folder();

// Several file names in one line: none gives "", one that name, two "a, b", three or more the
// first, ", _..._, " and the last.
QString shorten_filenames(const QStringList& names);

// A human-readable size ("512 B", "1.5 KB", "3.2 MB", "1.1 GB").
QString file_size_text(qint64 bytes);

// A label node of the shortcut tree.
class TreeLabel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TreeLabel nodes are made by their LinkTree")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool is_open READ is_open NOTIFY is_openChanged)
    Q_PROPERTY(bool no_selection READ no_selection CONSTANT)

public:
    TreeLabel(QString text, QString path, bool is_open = false, bool no_selection = false);

    QString text() const { return text_; }
    QString path() const { return path_; }
    bool is_open() const { return is_open_; }
    bool no_selection() const { return no_selection_; }
    TreeLabel* parent_node() const { return parent_node_; }
    const std::vector<std::unique_ptr<TreeLabel>>& nodes() const { return nodes_; }
    // The texts of the children, in order (for logs and tests).
    QStringList child_texts() const;
    // The child with that text, or nullptr.
    TreeLabel* child(const QString& text) const;

signals:
    void is_openChanged();

private:
    friend class LinkTree;
    QString text_;
    QString path_;
    bool is_open_ = false;
    bool no_selection_ = false;
    TreeLabel* parent_node_ = nullptr;
    std::vector<std::unique_ptr<TreeLabel>> nodes_;
};

// The shortcut tree: the root "Locations" with Favorites and, on desktop systems, Libraries and
// Computer. As a model it lists the rows shown: every node whose ancestors are open.
class LinkTree : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the LinkTree belongs to its FileBrowser")

public:
    enum Role { TextRole = Qt::UserRole + 1, PathRole, DepthRole, OpenRole, ExpandableRole, SelectableRole };

    explicit LinkTree(QObject* parent = nullptr);
    ~LinkTree() override;

    // Where the tree looks; set before fill_tree. Defaults: user_folder(), get_drives(), whether
    // this is a phone or tablet system.
    void set_user_folder(const QString& folder) { user_folder_ = folder; }
    QString user_folder() const { return user_folder_; }
    void set_drive_source(std::function<QList<DriveEntry>()> source) { drive_source_ = std::move(source); }
    void set_mobile(bool mobile) { mobile_ = mobile; }

    // Builds the tree from scratch with these (path, name) favourites.
    void fill_tree(const QList<DriveEntry>& fav_list);
    // Rebuilds the Favorites node: Desktop and Downloads of the user folder when they exist, then
    // every favourite whose path is an existing folder, in list order.
    void reload_favs(const QList<DriveEntry>& fav_list);
    // Brings the Computer node in line with the drives: nodes of drives gone are removed, nodes
    // for new drives added, the others kept.
    void reload_drives();
    // Fills an opened node with its subfolders, once: nothing when it has no path or children
    // already; a folder that cannot be listed adds nothing.
    void trigger_populate(TreeLabel* node);

    TreeLabel* root() const { return root_.get(); }
    // The top-level nodes by their text (nullptr when absent).
    TreeLabel* favorites() const { return root_->child(QStringLiteral("Favorites")); }
    TreeLabel* libraries() const { return root_->child(QStringLiteral("Libraries")); }
    TreeLabel* computer() const { return root_->child(QStringLiteral("Computer")); }

    // Opens or closes a node; opening populates it.
    void set_open(TreeLabel* node, bool open);
    // From the look: the row's node toggled open or closed.
    Q_INVOKABLE void toggle_row(int row);
    // From the look: the row's node was touched. Emits node_touched; the Computer node reloads
    // its drives.
    Q_INVOKABLE void touch_row(int row);
    TreeLabel* node_at(int row) const;
    int row_of(const TreeLabel* node) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void node_touched(velmor::uix::TreeLabel* node);

private:
    TreeLabel* add_node(TreeLabel* parent, std::unique_ptr<TreeLabel> node);
    void remove_children(TreeLabel* node);
    void remove_node(TreeLabel* node);
    void rebuild_rows();

    std::unique_ptr<TreeLabel> root_;
    std::vector<TreeLabel*> rows_;  // the nodes shown, root first, depth first
    QString user_folder_;
    std::function<QList<DriveEntry>()> drive_source_;
    bool mobile_;
};

// The entries of one folder: the parent entry "../" first (not at the root folder nor at the
// browser's rootpath), then the folders, then the files matching the filters, each group by
// name; hidden entries only when shown.
class FolderEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the entries belong to their FileBrowser")

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsDirRole, IsParentRole, SizeRole, SelectedRole };

    struct Entry {
        QString name;
        QString path;
        bool is_dir = false;
        bool is_parent = false;
        QString size;
    };

    explicit FolderEntriesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Lists the folder anew.
    void list(const QString& folder, const QStringList& filters, bool filter_dirs, bool show_hidden,
              const QString& rootpath);
    // Marks the entries whose path is in the selection.
    void set_selection(const QStringList& selection);
    const std::vector<Entry>& entries() const { return entries_; }
    QStringList names() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Entry> entries_;
    QStringList selection_;
};

class FileBrowser : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The folder shown by both views.
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    // The absolute form of path, for the label above the views.
    Q_PROPERTY(QString absolute_path READ absolute_path NOTIFY pathChanged)
    // Always the text of the file name field.
    Q_PROPERTY(QString filename READ filename WRITE set_filename NOTIFY filenameChanged)
    // Hand-written setter: the field follows the selection.
    Q_PROPERTY(QStringList selection READ selection WRITE set_selection NOTIFY selectionChanged)
    Q_PROPERTY(QStringList filters READ filters WRITE set_filters NOTIFY filtersChanged)
    Q_PROPERTY(bool filter_dirs READ filter_dirs WRITE set_filter_dirs NOTIFY filter_dirsChanged)
    Q_PROPERTY(bool show_hidden READ show_hidden WRITE set_show_hidden NOTIFY show_hiddenChanged)
    Q_PROPERTY(bool multiselect READ multiselect WRITE set_multiselect NOTIFY multiselectChanged)
    Q_PROPERTY(bool dirselect MEMBER dirselect_ NOTIFY dirselectChanged)
    // The folder above which the views do not go; empty for none.
    Q_PROPERTY(QString rootpath READ rootpath WRITE set_rootpath NOTIFY rootpathChanged)
    // Extra favourite folders: a list of [path, name] pairs.
    Q_PROPERTY(QVariantList favorites READ favorites WRITE set_favorites NOTIFY favoritesChanged)
    // "Filename: " and the filters joined with ",".
    Q_PROPERTY(QString filename_hint READ filename_hint NOTIFY filtersChanged)
    Q_PROPERTY(velmor::uix::LinkTree* link_tree READ link_tree CONSTANT)
    Q_PROPERTY(velmor::uix::FolderEntriesModel* entries READ entries CONSTANT)

public:
    explicit FileBrowser(QQuickItem* parent = nullptr);
    ~FileBrowser() override;

    QString path() const { return path_; }
    void set_path(const QString& path);
    QString absolute_path() const;
    QString filename() const { return filename_; }
    void set_filename(const QString& filename);
    QStringList selection() const { return selection_; }
    void set_selection(const QStringList& selection);
    QStringList filters() const { return filters_; }
    void set_filters(const QStringList& filters);
    bool filter_dirs() const { return filter_dirs_; }
    void set_filter_dirs(bool on);
    bool show_hidden() const { return show_hidden_; }
    void set_show_hidden(bool on);
    bool multiselect() const { return multiselect_; }
    void set_multiselect(bool on);
    bool dirselect() const { return dirselect_; }
    QString rootpath() const { return rootpath_; }
    void set_rootpath(const QString& rootpath);
    QVariantList favorites() const { return favorites_; }
    void set_favorites(const QVariantList& favorites);
    QString filename_hint() const;
    LinkTree* link_tree() const { return tree_; }
    FolderEntriesModel* entries() const { return entries_; }

    // The favourites as (path, name) pairs (malformed elements left out).
    QList<DriveEntry> favorite_pairs() const;
    // The full path the dialog confirms: the folder joined with the file name (a file name that
    // is an absolute path stands alone); ends with a separator when no name is given.
    QString chosen_path() const;

    // From the look: an entry was touched (tapped) or submitted (a double tap). A folder opens
    // on a tap (it is selected instead when folders may be selected); a file is selected, in
    // multiselect added to or taken from the selection. Submitting a file selects it and emits
    // on_submit; submitting a folder opens it.
    Q_INVOKABLE void entry_touched(int row);
    Q_INVOKABLE void entry_submitted(int row);
    // From the look: Enter in the file name field; the text becomes the only selected entry.
    Q_INVOKABLE void filename_entered(const QString& text);

signals:
    void on_submit();

    void pathChanged();
    void filenameChanged();
    void selectionChanged();
    void filtersChanged();
    void filter_dirsChanged();
    void show_hiddenChanged();
    void multiselectChanged();
    void dirselectChanged();
    void rootpathChanged();
    void favoritesChanged();

protected:
    // Fills the shortcut tree with the favourites.
    void componentComplete() override;

private:
    void relist();
    void node_touched(TreeLabel* node);
    void open_folder(const QString& folder);

    QString path_ = QStringLiteral("/");
    QString filename_;
    QStringList selection_;
    QStringList filters_;
    bool filter_dirs_ = false;
    bool show_hidden_ = false;
    bool multiselect_ = false;
    bool dirselect_ = false;
    QString rootpath_;
    QVariantList favorites_;
    LinkTree* tree_;
    FolderEntriesModel* entries_;
};

}  // namespace velmor::uix
