#pragma once
// The tests of one folder share one program (tests_<folder>): each tst_*.cpp registers its test
// class under its file's base name instead of defining main(), and the program runs the test its
// first argument names, as CTest calls it ("tests_core tst_json -v2"). The folder's files are
// compiled together, so the common headers are parsed once per batch and linked once.
//
//   VELMOR_TEST_MAIN(TestX)          as QTEST_MAIN: the application type the program links
//   VELMOR_TEST_GUILESS_MAIN(TestX)  as QTEST_GUILESS_MAIN: a QCoreApplication
//   VELMOR_TEST_ENTRY(run)           a test with its own int run(int argc, char** argv)

#include "support/qtest_lean.h"

namespace velmor::testing {

using TestRun = int (*)(int argc, char** argv);

// Registers `run` under the base name of `file` without its suffix; returns true.
bool register_test(const char* file, TestRun run);

}  // namespace velmor::testing

#define VELMOR_TEST_ENTRY(run)                                                        \
    namespace {                                                                       \
    [[maybe_unused]] const bool velmor_test_registered_##run =                        \
        ::velmor::testing::register_test(__FILE__, run);                              \
    }

#define VELMOR_TEST_MAIN_WITH(TestObject, ...)                                        \
    namespace {                                                                       \
    int velmor_run_##TestObject(int argc, char** argv) {                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();            \
        __VA_ARGS__                                                                   \
        TestObject tc;                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                    \
        return QTest::qExec(&tc, argc, argv);                                         \
    }                                                                                 \
    }                                                                                 \
    VELMOR_TEST_ENTRY(velmor_run_##TestObject)

#define VELMOR_TEST_MAIN(TestObject) VELMOR_TEST_MAIN_WITH(TestObject, QTEST_MAIN_SETUP())
#define VELMOR_TEST_GUILESS_MAIN(TestObject) \
    VELMOR_TEST_MAIN_WITH(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
