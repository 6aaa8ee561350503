#pragma once
// Persistent files: whole-file reads, atomic replacement and moving a broken file aside.

#include <QString>
#include <QByteArray>
#include <functional>

class QSaveFile;

namespace velmor {

// The whole file; IOError when it cannot be opened or read.
QByteArray read_file(const QString& path);

// Replaces path with data so that a crash at any moment leaves either the old or the new file
// whole: the bytes go to "<path>.tmp", are flushed to disk, then renamed over path. On failure
// the temporary file is removed, path is left as it was, and IOError is raised. Missing parent
// folders are created.
void write_file_atomic(const QString& path, const QByteArray& data);

// Commits file, an open QSaveFile, once its last bytes reached the disk: Qt 6.4's commit() reports
// success when its final flush failed (a full disk), leaving an empty file under the name. The
// flush is checked first; when it fails the temporary file is dropped and the target left as it
// was. Empty text on success, else what went wrong.
QString commit_whole(QSaveFile& file);

// Puts the folder fresh in the place of the empty folder target with one rename, so that a
// crash at any moment leaves target either empty (or missing) or holding all of fresh; both
// must be in the same parent folder. The before-rename hook runs first. Raises IOError when
// target holds anything or the rename fails; target then exists (empty) and fresh is kept.
void replace_empty_folder(const QString& fresh, const QString& target);

// Moves a file that failed to load out of the way ("<path>.broken-<UTC time>"), logging where
// it went, so that it is never silently overwritten. Returns the new path, or empty text when
// nothing could be moved.
QString move_aside(const QString& path, const QString& reason);

// For tests: called between writing the temporary file (or folder) and the rename; it may throw
// to stand in for a crash or a failing rename. Empty by default.
using BeforeRenameHook = std::function<void(const QString& temp_path, const QString& target)>;
void set_before_rename_hook(BeforeRenameHook hook);

// For tests: called after every fsync that write_file_atomic makes (the temporary file before
// the rename, then its folder after it) with the path synced and whether the call succeeded.
// It only observes (it must not throw). Empty by default.
using SyncHook = std::function<void(const QString& path, bool ok)>;
void set_sync_hook(SyncHook hook);

}  // namespace velmor
