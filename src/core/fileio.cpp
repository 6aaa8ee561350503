/*
 * Reads whole files and puts new files or folders in place by renaming. An atomic write goes to a
 * temporary neighbour, is flushed and synced, and only then renamed over the target, so the target
 * holds either the old content or the new. The hooks let a caller observe syncs or make the step
 * before a rename fail. Broken files are renamed aside rather than deleted.
 */
#include "core/fileio.h"

#include <QSaveFile>

#include "core/errors.h"
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmor {

namespace {
// Guards both hooks. Users copy a hook under the lock and call it after unlocking, so a hook may
// itself set hooks without deadlock.
std::mutex g_fileio_hook_mutex;
BeforeRenameHook g_before_rename;
SyncHook g_sync_hook;

// fsync of an open descriptor, reported to the test seam.
bool fileio_sync_fd(int fd, const QString& path) {
#ifdef Q_OS_UNIX
    const bool ok = ::fsync(fd) == 0;
#else
    Q_UNUSED(fd);
    const bool ok = true;
#endif
    SyncHook hook;
    {
        std::lock_guard lock(g_fileio_hook_mutex);
        hook = g_sync_hook;
    }
    if (hook) hook(path, ok);
    return ok;
}

// Makes the rename durable: the folder's entry is flushed too. Best effort: the new file is in
// place already, so a failure here is no reason to report the write as failed.
void fileio_sync_folder(const QString& folder) {
#ifdef Q_OS_UNIX
    // A folder is opened read-only just to get a descriptor for fsync; O_DIRECTORY makes the call
    // fail on anything else.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fileio_sync_fd(fd, folder);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}
}  // namespace

void set_before_rename_hook(BeforeRenameHook hook) {
    std::lock_guard lock(g_fileio_hook_mutex);
    g_before_rename = std::move(hook);
}

void set_sync_hook(SyncHook hook) {
    std::lock_guard lock(g_fileio_hook_mutex);
    g_sync_hook = std::move(hook);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IOError(format("Could not open {}: {}", path, file.errorString()));
    }
    QByteArray data = file.readAll();
    // readAll() returns whatever it got before an error, so only this check keeps a partial read
    // from passing as the whole file.
    if (file.error() != QFileDevice::NoError) {
        throw IOError(format("Could not read {}: {}", path, file.errorString()));
    }
    return data;
}

void write_file_atomic(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw IOError(format("Could not create folder {}", folder));
    // In the target's own folder, so the rename stays within one file system: "a.json" is written
    // as "a.json.tmp".
    const QString temp = info.absoluteFilePath() + QStringLiteral(".tmp");

    // Removes the temporary file and always throws, so code after a call to it does not run.
    auto fail = [&](const std::string& why) {
        QFile::remove(temp);
        throw IOError(format("Could not write {}: {}", path, why));
    };

    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString().toStdString());
        // A short write counts as failure. The flush hands QFile's buffer to the system, since
        // fsync covers only what the system already has.
        if (file.write(data) != data.size() || !file.flush()) fail(file.errorString().toStdString());
        // Must come before the rename; otherwise a power loss could leave the final name on a file
        // whose content never reached the disk.
        if (!fileio_sync_fd(file.handle(), temp)) fail("fsync failed");
        file.close();
        if (file.error() != QFileDevice::NoError) fail(file.errorString().toStdString());
    }

    BeforeRenameHook hook;
    {
        std::lock_guard lock(g_fileio_hook_mutex);
        hook = g_before_rename;
    }
    try {
        if (hook) hook(temp, info.absoluteFilePath());
    } catch (const std::exception& e) {
        fail(e.what());
    }

    std::error_code ec;
    // Replaces an existing target, which QFile::rename would refuse to do. An error comes back in
    // ec instead of as an exception, so fail() can clean up.
    std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                            std::filesystem::path(info.absoluteFilePath().toStdU16String()), ec);
    if (ec) fail(ec.message());
    fileio_sync_folder(folder);
}

// Returns an empty string on success, else the error text.
QString commit_whole(QSaveFile& file) {
    if (!file.flush()) {
        // Copied first, since the calls below may change it. After cancelWriting(), commit()
        // discards the temporary file and leaves the target as it was.
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

void replace_empty_folder(const QString& fresh, const QString& target) {
    const QFileInfo info(target);
    BeforeRenameHook hook;
    {
        std::lock_guard lock(g_fileio_hook_mutex);
        hook = g_before_rename;
    }
    try {
        // Runs before the target is touched, so a hook that throws leaves both folders as they
        // were.
        if (hook) hook(fresh, info.absoluteFilePath());
    } catch (const std::exception& e) {
        throw IOError(format("Cannot move {} into place: {}", fresh, e.what()));
    }
    // rmdir() removes only an empty folder, so a target with content is refused and nothing in it
    // is lost. A missing target skips this step.
    if (info.exists() && !QDir().rmdir(info.absoluteFilePath()))
        throw IOError(format("Cannot replace {}: it is not an empty folder", target));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()),
                            std::filesystem::path(info.absoluteFilePath().toStdU16String()), ec);
    if (ec) {
        // The target may have been removed above, so an empty folder is put back before the error
        // is raised.
        QDir().mkpath(info.absoluteFilePath());
        throw IOError(format("Cannot move {} to {}: {}", fresh, target, ec.message()));
    }
    fileio_sync_folder(info.absolutePath());
}

QString move_aside(const QString& path, const QString& reason) {
    if (!QFileInfo::exists(path)) return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    // Two moves within the same second share a stamp; the later ones get "-1", "-2" and so on.
    for (int n = 1; QFileInfo::exists(target); ++n) {
        target = path + QStringLiteral(".broken-") + stamp + QStringLiteral("-") + QString::number(n);
    }
    // QFile::rename does not overwrite, so a target that appears after the check makes the move
    // fail instead of being lost. The empty result then looks the same as for a missing path; only
    // the log tells them apart.
    if (!QFile::rename(path, target)) {
        log_error("FileIO: could not move broken file {} aside ({})", path, reason);
        return {};
    }
    log_warning("FileIO: moved broken file {} to {} ({})", path, target, reason);
    return target;
}

}  // namespace velmor
