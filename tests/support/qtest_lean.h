#pragma once
// Qt Test without its module header: <QtTest> pulls in every QtCore header, a third of a test's
// compile time. Include what a test uses beyond this itself (QSignalSpy, QTemporaryDir, ...).

#include <QTest>
#include <QtCore/qfloat16.h>  // QCOMPARE's overloads need the complete type
#include "support/testkit.h"

// QtTest's QTRY_* without a time-out wait 5 s: here those 5 s scale with the build's wait factor
// like every other wait of the tests (testing::wait_ms).
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::velmor::testing::wait_ms(5000))
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, ::velmor::testing::wait_ms(5000))
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, ::velmor::testing::wait_ms(5000))
