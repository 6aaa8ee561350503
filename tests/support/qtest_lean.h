#pragma once
// Qt Test without its module header: <QtTest> pulls in every QtCore header, a third of a test's
// compile time. Include what a test uses beyond this itself (QSignalSpy, QTemporaryDir, ...).

#include <QTest>
#include <QtCore/qfloat16.h>  // QCOMPARE's overloads need the complete type
