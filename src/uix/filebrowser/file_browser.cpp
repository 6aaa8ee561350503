/*
 * Lists the folders and files of one place and keeps a tree of shortcuts, both as Qt list models
 * that a QML look draws. FileBrowser holds the state: a change to path, filters, hidden files or
 * rootpath ends in relist(), which refills the entry model. A touched tree row travels as a signal
 * to FileBrowser, which opens the node's folder through set_path(), where the rootpath limit is
 * applied. A touched entry either opens a folder or changes the selection, which in turn sets the
 * file name. The tree keeps its visible rows as raw pointers into the nodes it owns, so changes to
 * nodes must be followed by rebuild_rows().
 */
#include "uix/filebrowser/file_browser.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "core/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>

namespace velmor::uix {

namespace {

const QChar kSep = QLatin1Char('/');

// Adds "/" only when it is absent: "/data" becomes "/data/", and "/" stays "/". An empty path also
// becomes "/".
QString with_separator(const QString& path) { return path.endsWith(kSep) ? path : path + kSep; }

bool is_folder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The text of a drive's node: on Windows "Volume (C:)" or "(C:)", elsewhere the drive's name.
QString drive_text(const DriveEntry& drive) {
    if (!is_windows()) return drive.name;
    const QString letter = QStringLiteral("(%1)").arg(drive.path);
    return drive.name.isEmpty() ? letter : drive.name + QLatin1Char(' ') + letter;
}

// No filters means that every name matches. The converted wildcard is anchored at both ends, so
// "*.txt" accepts "A.TXT" but not "a.txt.bak".
bool matches_any(const QString& name, const QStringList& filters) {
    if (filters.isEmpty()) return true;
    for (const QString& pattern : filters) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

}  // namespace

QList<DriveEntry> unix_drives(const QString& root, const QString& home, const QStringList& mount_folders) {
    QList<DriveEntry> drives;
    if (!root.isEmpty()) drives.append({root, root});
    if (!home.isEmpty()) drives.append({home, QStringLiteral("~/")});
    for (const QString& folder : mount_folders) {
        // An empty root only drops the root entry; the mount folders are then still looked up
        // below "/". With root "/" and folder "mnt" the place is "/mnt", and a subfolder "usb"
        // gives ("/mnt/usb", "usb").
        const QString place = QDir(root.isEmpty() ? QStringLiteral("/") : root).filePath(folder);
        if (!is_folder(place)) continue;
        const QStringList names = QDir(place).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) drives.append({place + kSep + name, name});
    }
    return drives;
}

QList<DriveEntry> get_drives() {
    if (is_windows()) {
        QList<DriveEntry> drives;
        for (const QFileInfo& drive : QDir::drives()) {
            QString letter = drive.absolutePath();
            // "C:/" is stored as "C:" so that drive_text() can show "(C:)"; reload_drives() puts
            // the separator back for the node's path. The volume name is asked for with the
            // unshortened path.
            if (letter.endsWith(kSep)) letter.chop(1);
            drives.append({letter, QStorageInfo(drive.absolutePath()).name().left(64)});
        }
        return drives;
    }
    // This test comes before the one for mobile platforms, so iOS gets its home folder and volumes
    // instead of the empty list.
    if (is_macosx() || is_ios()) return unix_drives({}, QDir::homePath(), {QStringLiteral("Volumes")});
    if (is_mobile_platform()) return {};
    return unix_drives(QStringLiteral("/"), QDir::homePath(), {QStringLiteral("mnt"), QStringLiteral("media")});
}

QString user_folder() {
    const QString home = QDir::homePath();
    if (is_windows() && !QFileInfo(QDir(home).filePath(QStringLiteral("Desktop"))).isDir()) {
        QDir parent(home);
        parent.cdUp();
        return with_separator(parent.absolutePath());
    }
    return with_separator(home);
}

QString shorten_filenames(const QStringList& names) {
    if (names.isEmpty()) return {};
    if (names.size() == 1) return names.first();
    if (names.size() == 2) return names.first() + QStringLiteral(", ") + names.last();
    // The names between the first and the last are dropped: "a", "b", "c", "d" gives "a, _..._,
    // d".
    return names.first() + QStringLiteral(", _..._, ") + names.last();
}

QString file_size_text(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = -1;
    // At least 1024 bytes arrive here, so the loop runs at least once and unit leaves -1 before it
    // is used as an index. 1536 is divided once and gives "1.5 KB". The bound on unit stops at the
    // last table entry, so larger values just grow in TB.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

// ---- TreeLabel --------------------------------------------------------------------------------

TreeLabel::TreeLabel(QString text, QString path, bool is_open, bool no_selection)
    : text_(std::move(text)), path_(std::move(path)), is_open_(is_open), no_selection_(no_selection) {}

QStringList TreeLabel::child_texts() const {
    QStringList texts;
    for (const auto& node : nodes_) texts << node->text();
    return texts;
}

// The first match wins when siblings share a text. LinkTree finds its fixed nodes this way, so the
// texts given in fill_tree() must equal those in favorites(), libraries() and computer().
TreeLabel* TreeLabel::child(const QString& text) const {
    for (const auto& node : nodes_)
        if (node->text() == text) return node.get();
    return nullptr;
}

// ---- LinkTree ---------------------------------------------------------------------------------

LinkTree::LinkTree(QObject* parent)
    : QAbstractListModel(parent),
      root_(std::make_unique<TreeLabel>(QStringLiteral("Locations"), QString(), true, true)),
      user_folder_(velmor::uix::user_folder()),
      drive_source_(&get_drives),
      mobile_(is_mobile_platform()) {
    // The root is open and has no children yet, so the model starts with one row, "Locations",
    // until fill_tree() runs.
    rebuild_rows();
}

LinkTree::~LinkTree() = default;

// The parent takes ownership. The returned pointer stays valid when the vector grows, because the
// vector holds pointers to nodes and not the nodes themselves. The rows are not refreshed here;
// callers do that once after their last change.
TreeLabel* LinkTree::add_node(TreeLabel* parent, std::unique_ptr<TreeLabel> node) {
    node->parent_node_ = parent;
    parent->nodes_.push_back(std::move(node));
    return parent->nodes_.back().get();
}

// Destroys the whole subtree, so rows_ may hold dead pointers until the caller has run
// rebuild_rows().
void LinkTree::remove_children(TreeLabel* node) { node->nodes_.clear(); }

// Destroys the node, so the caller's pointer is dead afterwards. The root has no parent and is
// left alone.
void LinkTree::remove_node(TreeLabel* node) {
    TreeLabel* parent = node->parent_node_;
    if (!parent) return;
    auto& siblings = parent->nodes_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; }),
                   siblings.end());
}

void LinkTree::fill_tree(const QList<DriveEntry>& fav_list) {
    remove_children(root_.get());
    add_node(root_.get(), std::make_unique<TreeLabel>(QStringLiteral("Favorites"), QString(), true, true));
    // The Favorites node must already be in the tree, since reload_favs() looks it up by its text
    // and does nothing without it.
    reload_favs(fav_list);
    if (!mobile_) {
        TreeLabel* libraries =
            add_node(root_.get(), std::make_unique<TreeLabel>(QStringLiteral("Libraries"), QString(), true, true));
        for (const char* name : {"Documents", "Music", "Pictures", "Videos"}) {
            // Plain joining: user_folder_ has to end with a separator, as in "/home/u/" + "Music".
            // A folder handed to set_user_folder() must bring its own.
            const QString folder = user_folder_ + QLatin1String(name);
            if (is_folder(folder)) add_node(libraries, std::make_unique<TreeLabel>(QLatin1String(name), folder));
        }
        add_node(root_.get(), std::make_unique<TreeLabel>(QStringLiteral("Computer"), QString(), true, true));
        reload_drives();
    }
    rebuild_rows();
}

void LinkTree::reload_favs(const QList<DriveEntry>& fav_list) {
    TreeLabel* favs = favorites();
    // Before fill_tree() there is no Favorites node. Favourites set that early are not lost:
    // FileBrowser keeps them and passes them on in componentComplete().
    if (!favs) return;
    // The nodes are made anew, so favourites that were open come back closed.
    remove_children(favs);
    for (const char* name : {"Desktop", "Downloads"}) {
        const QString folder = user_folder_ + QLatin1String(name);
        if (is_folder(folder)) add_node(favs, std::make_unique<TreeLabel>(QLatin1String(name), folder));
    }
    for (const DriveEntry& fav : fav_list)
        if (is_folder(fav.path)) add_node(favs, std::make_unique<TreeLabel>(fav.name, fav.path));
    rebuild_rows();
}

void LinkTree::reload_drives() {
    TreeLabel* comp = computer();
    // On mobile systems the tree has no Computer node, and the drives are not even asked for.
    if (!comp) return;
    // A node's signature is its text and path; a drive's the text and path its node would have.
    QStringList wanted;
    QList<DriveEntry> drives = drive_source_ ? drive_source_() : QList<DriveEntry>{};
    // Must be put together just as the nodes below are, or each reload would replace every drive.
    // The drive ("/mnt/usb", "usb") gives "usb" + "/mnt/usb/". Kept nodes retain their open state
    // and loaded subfolders.
    for (const DriveEntry& drive : drives) wanted << drive_text(drive) + with_separator(drive.path);
    QStringList present;
    // Collected first and removed after the loop, because remove_node() erases from the very
    // vector being walked.
    std::vector<TreeLabel*> gone;
    for (const auto& node : comp->nodes()) {
        const QString signature = node->text() + node->path();
        if (wanted.contains(signature)) present << signature;
        else gone.push_back(node.get());
    }
    for (TreeLabel* node : gone) remove_node(node);
    // wanted runs parallel to drives, so one index serves both. New drives go to the end, whatever
    // their place in the source's list.
    for (qsizetype i = 0; i < drives.size(); ++i) {
        if (present.contains(wanted[i])) continue;
        add_node(comp, std::make_unique<TreeLabel>(drive_text(drives[i]), with_separator(drives[i].path)));
        // Noting the new signature keeps a drive that is listed twice from getting two nodes.
        present << wanted[i];
    }
    rebuild_rows();
}

void LinkTree::trigger_populate(TreeLabel* node) {
    // Having children counts as loaded, so later changes on disk do not show in such a node. A
    // folder that had no subfolders has no children either and is read again at its next opening.
    if (!node || node->path().isEmpty() || !node->nodes().empty()) return;
    const QDir dir(node->path());
    if (!dir.exists()) return;
    // The order the file system lists them in.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    if (names.isEmpty()) return;
    for (const QString& name : names)
        add_node(node, std::make_unique<TreeLabel>(name, with_separator(node->path()) + name));
    rebuild_rows();
}

// Closing keeps the children and their own open flags, so reopening shows the branch as it was.
void LinkTree::set_open(TreeLabel* node, bool open) {
    if (!node || node->is_open_ == open) return;
    node->is_open_ = open;
    emit node->is_openChanged();
    if (open) trigger_populate(node);
    // Needed even though trigger_populate() may have rebuilt the rows: it does not do so for a
    // node that is already loaded, and it is not called on closing.
    rebuild_rows();
}

void LinkTree::toggle_row(int row) {
    guarded([&] {
        if (TreeLabel* node = node_at(row)) set_open(node, !node->is_open());
    }, "LinkTree");
}

void LinkTree::touch_row(int row) {
    guarded([&] {
        TreeLabel* node = node_at(row);
        if (!node) return;
        // The reload replaces only children of the Computer node, so node is still valid for the
        // signal below.
        if (node == computer()) reload_drives();
        emit node_touched(node);
    }, "LinkTree");
}

// Gives nullptr for a row out of range, including the -1 of an invalid index; toggle_row(),
// touch_row() and data() rely on that.
TreeLabel* LinkTree::node_at(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

// Gives -1 for a node that is not shown, such as one below a closed parent.
int LinkTree::row_of(const TreeLabel* node) const {
    const auto it = std::find(rows_.begin(), rows_.end(), node);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

// A full reset, since one change can add or remove many rows. Row numbers from before the call no
// longer hold.
void LinkTree::rebuild_rows() {
    beginResetModel();
    rows_.clear();
    // A lambda cannot name itself, so it is passed to itself as the first argument to recurse. A
    // closed node gets its row, but its whole branch is skipped, open nodes within it included.
    auto walk = [this](auto& self, TreeLabel* node) -> void {
        rows_.push_back(node);
        if (!node->is_open()) return;
        for (const auto& child : node->nodes()) self(self, child.get());
    };
    walk(walk, root_.get());
    endResetModel();
}

int LinkTree::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant LinkTree::data(const QModelIndex& index, int role) const {
    const TreeLabel* node = node_at(index.row());
    if (!node || index.parent().isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return node->text();
    case PathRole: return node->path();
    case DepthRole: {
        int depth = 0;
        // Counts the ancestors: "Locations" has depth 0, "Favorites" 1, and "Desktop" below it 2.
        for (const TreeLabel* p = node->parent_node(); p; p = p->parent_node()) ++depth;
        return depth;
    }
    case OpenRole: return node->is_open();
    // A node with a path may still hold subfolders; the fixed nodes show theirs.
    case ExpandableRole: return !node->nodes().empty() || !node->path().isEmpty();
    case SelectableRole: return !node->no_selection();
    default: return {};
    }
}

QHash<int, QByteArray> LinkTree::roleNames() const {
    return {{TextRole, "text"},         {PathRole, "path"},           {DepthRole, "depth"},
            {OpenRole, "is_open"},      {ExpandableRole, "expandable"}, {SelectableRole, "selectable"}};
}

// ---- FolderEntriesModel -----------------------------------------------------------------------

void FolderEntriesModel::list(const QString& folder, const QStringList& filters, bool filter_dirs, bool show_hidden,
                              const QString& rootpath) {
    beginResetModel();
    entries_.clear();
    const QDir dir(folder);
    const QString here = QDir::cleanPath(dir.absolutePath());
    // Both sides are made absolute and cleaned before comparing, so a rootpath of "/data/" still
    // matches the folder "/data".
    const bool at_root = dir.isRoot() || (!rootpath.isEmpty() && here == QDir::cleanPath(QDir(rootpath).absolutePath()));
    if (!at_root) {
        QDir up(here);
        up.cdUp();
        entries_.push_back({QStringLiteral("../"), up.absolutePath(), true, true, {}});
    }
    QDir::Filters flags = QDir::AllEntries | QDir::NoDotAndDotDot;
    if (show_hidden) flags |= QDir::Hidden;
    const QFileInfoList infos = dir.entryInfoList(flags, QDir::Name | QDir::DirsFirst | QDir::IgnoreCase);
    for (const QFileInfo& info : infos) {
        const bool is_dir = info.isDir();
        // Folders skip the filters unless filter_dirs is on, so that the user can still walk
        // through them. With the filter "*.png" and filter_dirs off, the folder "img" stays and
        // "a.txt" goes.
        if ((!is_dir || filter_dirs) && !matches_any(info.fileName(), filters)) continue;
        entries_.push_back({info.fileName(), info.absoluteFilePath(), is_dir, false,
                            is_dir ? QString() : file_size_text(info.size())});
    }
    endResetModel();
}

// The selection is kept apart from the entries and survives list(), so entries selected earlier
// are marked again when their folder is listed anew.
void FolderEntriesModel::set_selection(const QStringList& selection) {
    selection_ = selection;
    // Without entries there is no last row to name, so the signal is left out.
    if (!entries_.empty()) emit dataChanged(index(0), index(int(entries_.size()) - 1), {SelectedRole});
}

QStringList FolderEntriesModel::names() const {
    QStringList names;
    for (const Entry& e : entries_) names << e.name;
    return names;
}

int FolderEntriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

QVariant FolderEntriesModel::data(const QModelIndex& index, int role) const {
    if (index.parent().isValid() || index.row() < 0 || index.row() >= int(entries_.size())) return {};
    const Entry& e = entries_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return e.name;
    case PathRole: return e.path;
    case IsDirRole: return e.is_dir;
    case IsParentRole: return e.is_parent;
    case SizeRole: return e.size;
    // Compares the full absolute path, so a file of the same name in another folder is not marked.
    case SelectedRole: return selection_.contains(e.path);
    default: return {};
    }
}

QHash<int, QByteArray> FolderEntriesModel::roleNames() const {
    return {{NameRole, "name"},          {PathRole, "path"}, {IsDirRole, "is_dir"},
            {IsParentRole, "is_parent"}, {SizeRole, "size"}, {SelectedRole, "selected"}};
}

// ---- FileBrowser ------------------------------------------------------------------------------

FileBrowser::FileBrowser(QQuickItem* parent)
    : QQuickItem(parent), tree_(new LinkTree(this)), entries_(new FolderEntriesModel(this)) {
    connect(tree_, &LinkTree::node_touched, this, [this](TreeLabel* node) { node_touched(node); });
    // Fills the entries for the initial path "/", because set_path() relists only on a change.
    // Both models have this item as their QObject parent, which deletes them.
    relist();
}

FileBrowser::~FileBrowser() = default;

void FileBrowser::componentComplete() {
    QQuickItem::componentComplete();
    // Waits until QML has assigned the initial properties, so the tree is built once with the
    // favourites already known.
    guarded([&] { tree_->fill_tree(favorite_pairs()); }, "FileBrowser");
}

void FileBrowser::set_path(const QString& path) {
    QString folder = path.isEmpty() ? QStringLiteral("/") : path;
    // The views never go above the root path.
    if (!rootpath_.isEmpty()) {
        const QString root = QDir::cleanPath(QDir(rootpath_).absolutePath());
        const QString wanted = QDir::cleanPath(QDir(folder).absolutePath());
        // The separator in the prefix matters: with root "/data", "/data/x" is accepted, while
        // "/data2" falls back to the root. Cleaning first resolves "..", so "/data/../etc" counts
        // as "/etc" and falls back too.
        if (wanted != root && !wanted.startsWith(with_separator(root))) folder = rootpath_;
    }
    if (set_property(this, path_, folder, &FileBrowser::pathChanged)) relist();
}

QString FileBrowser::absolute_path() const { return QDir::cleanPath(QDir(path_).absolutePath()); }

void FileBrowser::set_filename(const QString& filename) {
    set_property(this, filename_, filename, &FileBrowser::filenameChanged);
}

void FileBrowser::set_selection(const QStringList& selection) {
    if (!set_property(this, selection_, selection, &FileBrowser::selectionChanged)) return;
    // The model's marks are updated before the file name, and only when the selection really
    // changed.
    entries_->set_selection(selection_);
    if (selection_.isEmpty()) set_filename({});
    else if (multiselect_) {
        QStringList names;
        for (const QString& p : selection_) names << QFileInfo(p).fileName();
        // Only the bare names are joined here: "/d/a.txt" and "/d/b.txt" give "a.txt, b.txt".
        set_filename(shorten_filenames(names));
    } else {
        // The full path is stored, not the bare name; chosen_path() then returns it as it stands,
        // even after the browser has moved to another folder.
        set_filename(selection_.first());
    }
}

void FileBrowser::set_filters(const QStringList& filters) {
    if (set_property(this, filters_, filters, &FileBrowser::filtersChanged)) relist();
}

void FileBrowser::set_filter_dirs(bool on) {
    if (set_property(this, filter_dirs_, on, &FileBrowser::filter_dirsChanged)) relist();
}

void FileBrowser::set_show_hidden(bool on) {
    if (set_property(this, show_hidden_, on, &FileBrowser::show_hiddenChanged)) relist();
}

void FileBrowser::set_multiselect(bool on) { set_property(this, multiselect_, on, &FileBrowser::multiselectChanged); }

void FileBrowser::set_rootpath(const QString& rootpath) {
    if (!set_property(this, rootpath_, rootpath, &FileBrowser::rootpathChanged)) return;
    const QString current = path_;
    // An emptied path makes set_path() see a change even when the folder stays the same. The
    // relisting is needed because the "../" entry depends on the rootpath, and set_path() also
    // moves a folder outside the new root back to it.
    path_.clear();
    set_path(current);
}

void FileBrowser::set_favorites(const QVariantList& favorites) {
    if (!set_property(this, favorites_, favorites, &FileBrowser::favoritesChanged)) return;
    guarded([&] { tree_->reload_favs(favorite_pairs()); }, "FileBrowser");
}

QString FileBrowser::filename_hint() const { return QStringLiteral("Filename: ") + filters_.join(QLatin1Char(',')); }

QList<DriveEntry> FileBrowser::favorite_pairs() const {
    QList<DriveEntry> pairs;
    for (const QVariant& fav : favorites_) {
        const QStringList pair = fav.toStringList();
        // A plain string converts to a list of one element and is dropped here, like any other
        // element that does not give exactly two strings.
        if (pair.size() == 2) pairs.append({pair[0], pair[1]});
    }
    return pairs;
}

QString FileBrowser::chosen_path() const {
    // With the path "/data", no name gives "/data/", "a.txt" gives "/data/a.txt", and "/tmp/b"
    // stays "/tmp/b".
    if (filename_.isEmpty()) return with_separator(path_);
    if (QDir::isAbsolutePath(filename_)) return filename_;
    return with_separator(path_) + filename_;
}

void FileBrowser::relist() {
    guarded([&] { entries_->list(path_, filters_, filter_dirs_, show_hidden_, rootpath_); }, "FileBrowser");
}

void FileBrowser::open_folder(const QString& folder) {
    if (!is_folder(folder)) {
        log_info("FileBrowser: not a folder: {}", folder.toStdString());
        return;
    }
    // Cleaning removes the trailing separator that drive nodes carry: "/mnt/usb/" becomes
    // "/mnt/usb".
    set_path(QDir::cleanPath(folder));
}

void FileBrowser::node_touched(TreeLabel* node) {
    // The fixed nodes, such as "Favorites" and "Computer", have no path and leave the folder as it
    // is.
    if (node && !node->path().isEmpty()) open_folder(node->path());
}

void FileBrowser::entry_touched(int row) {
    guarded([&] {
        const auto& all = entries_->entries();
        if (row < 0 || row >= int(all.size())) return;
        // A copy, not a reference: open_folder() relists, which clears the vector while the path
        // is still in use.
        const auto entry = all[size_t(row)];
        // The "../" entry opens even when folders may be selected, so the way up stays open and
        // the parent never joins the selection by a tap.
        if (entry.is_dir && (entry.is_parent || !dirselect_)) {
            open_folder(entry.path);
            return;
        }
        if (!multiselect_) {
            set_selection({entry.path});
            return;
        }
        // Works on a copy, so that set_selection() can compare it with the old value. New paths go
        // to the end; the order of taps therefore decides which names come first and last in the
        // field.
        QStringList selection = selection_;
        if (selection.contains(entry.path)) selection.removeAll(entry.path);
        else selection << entry.path;
        set_selection(selection);
    }, "FileBrowser");
}

void FileBrowser::entry_submitted(int row) {
    guarded([&] {
        const auto& all = entries_->entries();
        if (row < 0 || row >= int(all.size())) return;
        const auto entry = all[size_t(row)];
        // Unlike a tap, this opens the folder even when dirselect is on.
        if (entry.is_dir) {
            open_folder(entry.path);
            return;
        }
        // Submitting never deselects. Selection and file name are set before the signal, so a
        // handler of on_submit reads the current values.
        if (!selection_.contains(entry.path)) set_selection(multiselect_ ? selection_ + QStringList{entry.path}
                                                                        : QStringList{entry.path});
        emit on_submit();
    }, "FileBrowser");
}

void FileBrowser::filename_entered(const QString& text) {
    guarded([&] {
        // Must not be left to set_selection(), which returns early when the selection already
        // equals the text and would then leave the field's old value in filename_.
        set_filename(text);
        set_selection(text.isEmpty() ? QStringList{} : QStringList{text});
    }, "FileBrowser");
}

}  // namespace velmor::uix
