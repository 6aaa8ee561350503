#pragma once
// Screenshot tests: the folder their PNGs go to (VELMOR_SHOTS_DIR; the tests skip without it) and
// one saved picture; the window is LookWindow::material() (support/look_window.h). Run them under
// a real OpenGL platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <test>.
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTest>

namespace velmor::testing {

// The folder named by VELMOR_SHOTS_DIR, made when missing; empty text when the variable is unset.
inline QString shots_dir() {
    const QString dir = qEnvironmentVariable("VELMOR_SHOTS_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Saves what the window shows as <dir>/<name>.png; false when nothing could be grabbed or saved.
inline bool save_shot(QQuickWindow* w, const QString& dir, const QString& name) {
    const QImage image = w->grabWindow();
    return !image.isNull() && image.save(QDir(dir).filePath(name + ".png"));
}

// The sizes a screenshot test draws at: the rows "desktop" (1200 x 675) and "phone" of the
// columns size (QSize) and suffix (QString). Call from the test function's _data().
inline void shot_sizes(QSize phone = QSize(400, 800)) {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("desktop") << QSize(1200, 675) << QStringLiteral("desktop");
    QTest::newRow("phone") << phone << QStringLiteral("phone");
}

// A sheet taller than its window shot page by page, each page scrolled nine tenths of the
// sheet's height past the last: <dir>/<stem>-1.png, <stem>-2.png, ...; false when one fails.
inline bool save_sheet_pages(QQuickWindow* w, QQuickItem* sheet, const QString& dir, const QString& stem) {
    const double pages = sheet->property("contentHeight").toDouble() / sheet->height();
    for (int page = 0; page < pages; ++page) {
        sheet->setProperty("contentY", page * sheet->height() * 0.9);
        (void)w->grabWindow();
        if (!save_shot(w, dir, QString("%1-%2").arg(stem).arg(page + 1))) return false;
    }
    return true;
}

}  // namespace velmor::testing
