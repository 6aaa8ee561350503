#include "app/environment.h"

#include "core/log.h"
#include "service/graphql/native_auth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

namespace velmor::app {

namespace {
void set_default(const char* name, const QByteArray& value) {
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
}
}  // namespace

namespace {

// The index the driver maps is 1.25 MiB; the check asks for more, so that a disk that takes the
// index still has room for the first entries.
constexpr off_t SHADER_CACHE_ROOM = 2 * 1024 * 1024;

QString account_home() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

// Sets the room aside in an open file: reserved where the file system can, else written.
int reserve_room(int fd) {
    const int reserved = posix_fallocate(fd, 0, SHADER_CACHE_ROOM);
    if (reserved != EOPNOTSUPP && reserved != EINVAL) return reserved;
    static const char zeros[1 << 16] = {};
    for (off_t written = 0; written < SHADER_CACHE_ROOM;) {
        const ssize_t n = ::write(fd, zeros, sizeof zeros);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

QStringList shader_cache_folders() {
    const QString dir = qEnvironmentVariable("MESA_SHADER_CACHE_DIR");
    if (!dir.isEmpty()) return {dir};
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty()) return {QDir(xdg).filePath(QStringLiteral("mesa_shader_cache"))};
    QStringList folders;
    for (const QString& home : {account_home(), qEnvironmentVariable("HOME")}) {
        if (home.isEmpty()) continue;
        const QString folder = QDir::cleanPath(home + QStringLiteral("/.cache/mesa_shader_cache"));
        if (!folders.contains(folder)) folders << folder;
    }
    return folders;
}

QString shader_cache_folder_problem(const QString& folder) {
    // The cache's own folder when it is there (it may lead to another disk), else where it will
    // be made.
    QString where = QDir::cleanPath(folder);
    if (!QFileInfo(where).isDir()) {
        where = QFileInfo(where).path();
        if (!QDir().mkpath(where)) return QStringLiteral("the folder %1 cannot be made").arg(where);
    }
    QByteArray name = QFile::encodeName(QDir(where).filePath(QStringLiteral(".velmor-room-check-XXXXXX")));
    const int fd = mkstemp(name.data());
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    // Gone from the folder at once: the room is given back when the file closes, and a start
    // killed meanwhile leaves nothing behind.
    ::unlink(name.constData());
    const int error = reserve_room(fd);
    ::close(fd);
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

bool turn_off_unwritable_shader_cache() {
    if (qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE")) return false;
    for (const QString& folder : shader_cache_folders()) {
        const QString problem = shader_cache_folder_problem(folder);
        if (problem.isEmpty()) continue;
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
        log_warning("VelmorApp: the shader cache folder {} cannot be written ({}): the disk may be full; "
                    "the graphics driver's shader cache is off for this run",
                    folder.toStdString(), problem.toStdString());
        return true;
    }
    return false;
}

bool keep_large_blocks_mapped() {
#ifdef __GLIBC__
    if (qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_")) return false;
    return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
#else
    return false;
#endif
}

void apply_environment_defaults(const QString& version) {
#ifdef Q_OS_LINUX
    // First, before the token or the secret is in memory.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) log_warning("VelmorApp: the process stays dumpable: {}", std::strerror(errno));
#endif
    set_default("VELMOR_NATIVE_AUTH_APP_ID", "velmor_app");
    set_default("VELMOR_NATIVE_AUTH_APP_VERSION", version.toUtf8());
    // The secret is kept in the process, not in the environment that children inherit.
    take_native_auth_secret();
    turn_off_unwritable_shader_cache();
}

QSize initial_window_size() {
    if (qEnvironmentVariableIsSet("phone")) return {500, 888};
    return {1200, 675};
}

QSize fitted_window_size(QSize wanted, QSize available) {
    if (available.width() > 0) wanted.setWidth(std::min(wanted.width(), available.width()));
    if (available.height() > 0) wanted.setHeight(std::min(wanted.height(), available.height()));
    return wanted;
}

RenderingCoords rendering_coords(QSize window, const QList<qreal>& padding) {
    const qreal left = padding.value(0), top = padding.value(1), right = padding.value(2), bottom = padding.value(3);
    return {left, bottom, window.width() - left - right, window.height() - top - bottom};
}

}  // namespace velmor::app
