/*
 * Implements the helpers that keep tests independent of machine speed, process-wide settings and
 * file locations. Waits are scaled by one factor, the scoped objects save a global setting on
 * construction and restore it on destruction, and the path helpers resolve names against the build
 * or source folder.
 */
#include "support/testkit.h"

#include "core/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "support/qtest_lean.h"
#include <ctime>
#include <limits>

namespace velmor::testing {

int wait_factor() {
    // Worked out once, on the first call; later changes to the environment have no effect.
    static const int factor = [] {
        bool ok = false;
        const int from_environment = qEnvironmentVariableIntValue("VELMOR_TEST_WAIT_FACTOR", &ok);
        // Unset, non-numeric, zero and negative values fall through to the compiled-in factor.
        if (ok && from_environment > 0) return from_environment;
        return VELMOR_TEST_WAIT_FACTOR;
    }();
    return factor;
}

int wait_ms(int ms) {
    // Multiplied in 64 bits, then capped: 15000 ms times 200000 is 3000000000, past the int
    // maximum of 2147483647.
    const long long scaled = static_cast<long long>(ms) * wait_factor();
    return scaled > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(scaled);
}

TempDir::TempDir() { QVERIFY2(dir_.isValid(), "temporary folder"); }

QString TempDir::file(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }

QString TempDir::write(const QString& relative, const QByteArray& contents) const {
    const QString path = file(relative);
    // QFile doesn't create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(contents);
    return path;
}

ScopedBaseDir::ScopedBaseDir(const QString& dir) : previous_(base_dir()) { set_base_dir(dir); }
ScopedBaseDir::~ScopedBaseDir() { set_base_dir(previous_); }

// had_previous_ tells an unset TZ from an empty one, as qgetenv() returns empty bytes for both.
ScopedTimeZone::ScopedTimeZone(const char* tz)
    : previous_(qgetenv("TZ")), had_previous_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", tz);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (had_previous_) qputenv("TZ", previous_);
    else qunsetenv("TZ");
    // Makes the C library reread the restored TZ.
    tzset();
}

QString build_base_dir() { return QCoreApplication::applicationDirPath(); }

QString fixture_path(const QString& relative) {
    return QDir(QStringLiteral(VELMOR_SOURCE_DIR "/tests/fixtures")).filePath(relative);
}

QString shared_fixture_path(const QString& relative) {
    return QDir(QStringLiteral(VELMOR_SOURCE_DIR "/../shared/fixtures")).filePath(relative);
}

QString missing_fixture_reason(const QString& path) {
    const QFileInfo fixture(path);
    if (fixture.isFile() || fixture.isDir()) return {};
    return QStringLiteral("fixture missing: %1").arg(QDir::cleanPath(path));
}

}  // namespace velmor::testing
