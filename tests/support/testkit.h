#pragma once
// Small helpers shared by the test programs.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace velmor::testing {

// How many times slower than the ordinary build this build runs the tests: 1 there, more where the
// code is instrumented (scripts/sanitize builds with a factor of its own, VELMOR_TEST_WAIT_FACTOR
// in CMake). The environment variable VELMOR_TEST_WAIT_FACTOR, a positive whole number, overrides
// it for one run (say under valgrind). CTest's limit per program and QtTest's per test function
// scale with the same factor.
int wait_factor();

// A wait of ms milliseconds in the ordinary build, scaled by wait_factor(): every wait for
// something the code under test does in its own time (QTRY_*_WITH_TIMEOUT, qWaitFor) that can
// run past a few seconds when the machine is busy or the build is slow.
int wait_ms(int ms);

// A fresh temporary folder, removed with the object; path() names it.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Writes a file below the folder (creating sub-folders) and returns its path.
    QString write(const QString& relative, const QByteArray& contents) const;
    QString file(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// Points the resource lookup at another base folder for the life of the object.
class ScopedBaseDir {
public:
    explicit ScopedBaseDir(const QString& dir);
    ~ScopedBaseDir();

private:
    QString previous_;
};

// Sets the TZ environment variable (and the C library's zone) for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();

private:
    QByteArray previous_;
    bool had_previous_;
};

// Sets (a value) or unsets (nullopt) an environment variable for the life of the object, and
// puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The folder of the test executables, beside which the build copies assets/.
QString build_base_dir();

// A file of tests/fixtures/ (the project's small test files), by its path below that folder.
QString fixture_path(const QString& relative);

// A file of the shared fixtures of real logs and containers (../shared/fixtures/ beside the
// project), by its path below that folder. They live outside the checkout: a test reading one
// starts with VELMOR_SKIP_WITHOUT_FIXTURE.
QString shared_fixture_path(const QString& relative);

// JSON text of depth nested lists around inner: nested_json(2, "1") is "[[1]]". 100 000 levels
// (200 KB) overflow the stack of any recursive walk of the value.
inline QByteArray nested_json(int depth, const QByteArray& inner = {}) {
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The reason to skip a case whose fixture file or folder is missing ("fixture missing: <path>"), or
// empty text when the file is there.
QString missing_fixture_reason(const QString& path);

}  // namespace velmor::testing

// Skips the current test case (or data row) when the fixture file or folder at path is missing, naming it,
// instead of failing the whole program on the first read.
#define VELMOR_SKIP_WITHOUT_FIXTURE(path)                                                    \
    do {                                                                                     \
        const QString velmor_skip_reason_ = velmor::testing::missing_fixture_reason(path);    \
        if (!velmor_skip_reason_.isEmpty()) QSKIP(qPrintable(velmor_skip_reason_));           \
    } while (0)
