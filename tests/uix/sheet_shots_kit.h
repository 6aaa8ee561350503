#pragma once
// The toolkit's screenshot sheets: a scrolled sheet of captioned cards in a window like the
// application's, on a fake clock and a manual animation driver, pressed where a test asks and shot
// page by page (support/shots.h), and the test that draws one at the desktop and the phone size.
// tests_uix names this header among its sources, so that SheetShotsTest is compiled once.
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/shots.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <memory>

namespace velmor::testing {

// The QML of a sheet: a Flickable "sheet" over a Flow of cards, each a `Card` component that
// shows its title over its cells. The cells are laid out by `cells` ("Flow" or "Column", id
// "cells") at `spacing`; a card is `width` wide (a QML expression) but never wider than the sheet.
struct CardSheet {
    QByteArray sheet_lines;  // more lines of the Flickable
    QByteArray card_lines;   // more lines of the Card component (what `width` reads)
    QByteArray width;
    QByteArray cells;
    int spacing = 10;
    QByteArray cards;

    QByteArray qml() const {
        return "Flickable {\n"
               "    id: sheet\n"
               "    objectName: \"sheet\"\n"
               "    anchors.fill: parent\n"
               "    contentHeight: flow.height + 20\n"
               "    clip: true\n" +
               sheet_lines +
               "\n    Flow {\n"
               "        id: flow\n"
               "        x: 10; y: 10\n"
               "        width: parent.width - 20\n"
               "        spacing: 10\n"
               "        component Card: Rectangle {\n"
               "            property alias title: caption.text\n"
               "            default property alias cells: cells.data\n" +
               card_lines + "\n            width: Math.min(flow.width, " + width +
               ")\n"
               "            height: cells.y + cells.height + 10\n"
               "            radius: 6\n"
               "            color: \"#202020\"\n"
               "            Text { id: caption; x: 10; y: 6; width: parent.width - 20; color: \"#b3b3b3\"; "
               "font.pixelSize: 12; wrapMode: Text.Wrap }\n"
               "            " +
               cells + " { id: cells; x: 10; y: caption.height + 14; width: parent.width - 20; spacing: " +
               QByteArray::number(spacing) + " }\n        }\n" + cards + "\n    }\n}\n";
    }
};

// A sheet shown in a window of the application's look, with the toolkit's modules at hand
// (Velmor.Uix as U, Velmor.Uix.Impl as T). The clock and the driver are made first and go last.
struct SheetShot {
    FakeClock clock;
    ManualAnimationDriver driver;
    std::unique_ptr<LookWindow> window;
    QQuickWindow* w = nullptr;
    QQuickItem* sheet = nullptr;

    // False when the window does not build or show, or holds no sheet.
    [[nodiscard]] bool open(QSize size, const CardSheet& qml) {
        window = LookWindow::material(size, qml.qml(), "import Velmor.Uix as U\nimport Velmor.Uix.Impl as T\n");
        w = window->get();
        if (!w || !window->exposed()) return false;
        sheet = find_named(w->contentItem(), "sheet");
        return sheet != nullptr;
    }

    // Every item of the sheet named `name` pressed at its centre and held.
    void press_each(const QString& name) { press_below(sheet, name); }

    // The presses' scales and ripples run 200 ms and settle; the sheet is saved page by page as
    // <dir>/<stem>-1.png, ... (save_sheet_pages); false when a page is not saved.
    [[nodiscard]] bool save_pages(const QString& dir, const QString& stem) {
        driver.step(200);
        settle(driver, 0);
        render_frame(w);
        return save_sheet_pages(w, sheet, dir, stem);
    }

private:
    static void press_below(QQuickItem* root, const QString& name) {
        if (root->objectName() == name) {
            const QPointF at(root->width() / 2, root->height() / 2);
            QMouseEvent press(QEvent::MouseButtonPress, at, root->mapToScene(at), Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(root, &press);
        }
        for (QQuickItem* child : root->childItems()) press_below(child, name);
    }
};

// A test of one sheet: its slot `sheet` runs at the rows "desktop" and "phone" (shot_sizes())
// and lets draw() fill the sheet open at the row's size and save it; the whole test skips
// without VELMOR_SHOTS_DIR. A test gives its cards and draw().
class SheetShotsTest : public QObject {
    Q_OBJECT

protected:
    QString dir_;

    // The sheet the test draws.
    virtual const CardSheet& cards() const = 0;
    // Puts the sheet open in `s` in the state to show, and saves its pages; suffix names the row.
    virtual void draw(SheetShot& s, const QString& suffix) = 0;

private slots:
    void initTestCase() {
        dir_ = shots_dir();
        if (dir_.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        use_material_style();
    }

    void sheet_data() { shot_sizes(); }
    void sheet() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        SheetShot s;
        QVERIFY(s.open(size, cards()));
        draw(s, suffix);
    }
};

}  // namespace velmor::testing
