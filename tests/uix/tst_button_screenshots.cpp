// A sheet of every button kind and progress indicator in its states (normal, pressed, disabled
// and the kind's own: pulsing, faded, checked, hovered, part done), at a desktop and a phone
// size. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a real OpenGL
// platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test>.
#include "sheet_shots_kit.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

namespace {

// One card per kind: its name over a row of its states. A cell named "press" is shown pressed.
const velmor::testing::CardSheet kSheet{
    .sheet_lines = "property url shot_image",
    // As wide as its caption and its cells in one row, at most as wide as the sheet.
    .card_lines = R"QML(
                readonly property real natural: {
                    let w = -10
                    for (let i = 0; i < cells.children.length; ++i) w += cells.children[i].width + 10
                    return Math.max(w, caption.implicitWidth) + 20
                })QML",
    .width = "natural",
    .cells = "Flow",
    .spacing = 10,
    .cards = R"QML(
            Card { title: "LabelIconButton: normal, pressed, disabled, hovered, pulsing"
                U.LabelIconButton { width: 110; height: 50; title: "Next"; icon: T.Fonts.fa("circle-arrow-right"); icon_size: 25; title_font_size: 25 }
                U.LabelIconButton { objectName: "press"; width: 110; height: 50; title: "Next"; icon: T.Fonts.fa("circle-arrow-right"); icon_size: 25; title_font_size: 25 }
                U.LabelIconButton { width: 110; height: 50; title: "Next"; icon: T.Fonts.fa("circle-arrow-right"); icon_size: 25; title_font_size: 25; enabled: false }
                U.LabelIconButton { objectName: "hover"; width: 110; height: 50; title: "Login"; icon: T.Fonts.fa("check"); icon_size: 25; title_font_size: 25 }
                U.LabelIconButton { objectName: "pulse"; width: 110; height: 50; title: "Done"; icon: T.Fonts.fa("check"); icon_size: 25; title_font_size: 25; pulsing: true }
            }
            Card { title: "NewIconButton: normal, pressed, disabled, border, corners"
                U.NewIconButton { icon: T.Fonts.md("plus"); label_text: "ADD" }
                U.NewIconButton { objectName: "press"; icon: T.Fonts.md("plus"); label_text: "ADD" }
                U.NewIconButton { icon: T.Fonts.md("plus"); label_text: "ADD"; enabled: false }
                U.NewIconButton { icon: T.Fonts.md("upload"); label_text: "UPLOAD"; border_width: 1 }
                U.NewIconButton { width: 140; height: 50; icon: T.Fonts.md("magnify"); label_text: "FIND"; radius: [0, 25, 0, 25] }
            }
            Card { title: "FloatingActionButton: normal, pressed, disabled"
                U.FloatingActionButton { label_text: "New event" }
                U.FloatingActionButton { objectName: "press"; label_text: "New event" }
                U.FloatingActionButton { label_text: "New event"; enabled: false }
            }
            Card { title: "IconButton: normal, pressed, disabled, faded"
                U.IconButton { text: T.Fonts.fa("gear") }
                U.IconButton { objectName: "press"; text: T.Fonts.fa("xmark") }
                U.IconButton { text: T.Fonts.fa("lock"); enabled: false }
                U.IconButton { objectName: "fade"; text: T.Fonts.fa("lock-open") }
            }
            Card { title: "TouchRipple / Vertical / Horizontal: normal, pressed, disabled"
                U.TouchRippleIconButton { icon: "upload" }
                U.TouchRippleIconButton { objectName: "press"; icon: "upload" }
                U.TouchRippleIconButton { icon: "upload"; enabled: false }
                Item { width: 40; height: 60; U.VerticalIconButton { icon: "magnify"; label_text: "Find" } }
                Item { width: 40; height: 60; U.VerticalIconButton { objectName: "press"; icon: "magnify"; label_text: "Find" } }
                U.HorizontalIconButton { width: 150; icon: "folder-open"; label_text: "Open file" }
                U.HorizontalIconButton { objectName: "press"; width: 150; icon: "folder-open"; label_text: "Open file" }
            }
            Card { title: "TileIconButton and RoundedRect: normal, pressed, disabled"
                U.TileIconButton { width: 80; height: 80; icon: T.Fonts.fa("gear"); title: "Setup"; title_font_size: 14 }
                U.TileIconButton { objectName: "press"; width: 80; height: 80; icon: T.Fonts.fa("gear"); title: "Setup"; title_font_size: 14 }
                U.TileIconButton { width: 80; height: 80; icon: T.Fonts.fa("gear"); title: "Setup"; title_font_size: 14; enabled: false }
                U.RoundedRect { width: 80; height: 40 }
            }
            Card { title: "Image buttons: pulse (normal, pressed), plain"
                U.PulseButtonAsyncImage { width: 80; height: 60; source: sheet.shot_image }
                U.PulseButtonAsyncImage { objectName: "press"; width: 80; height: 60; source: sheet.shot_image }
                U.ButtonAsyncImage { width: 80; height: 60; source: sheet.shot_image }
            }
            Card { title: "BetterButton, BetterToggleButton, LabelButton: normal, pressed, checked, disabled"
                U.BetterButton { text: "Apply" }
                U.BetterButton { objectName: "press"; text: "Apply" }
                U.BetterToggleButton { text: "Lock"; checked: true }
                U.BetterButton { text: "Apply"; enabled: false }
                U.LabelButton { height: 40; text: "Forgot password?"; color: "#90a4ae" }
            }
            Card { title: "BetterSwitch (off, on, disabled), BetterSpinner"
                U.BetterSwitch { }
                U.BetterSwitch { checked: true }
                U.BetterSwitch { checked: true; enabled: false }
                U.BetterSpinner { width: 160; height: 40; model: ["metric", "imperial"] }
            }
            Card { title: "ProgressStepper: step 1, step 3, all done, one step"
                T.ProgressStepper { width: 160; height: 30; steps: 4; current_step: 1 }
                T.ProgressStepper { width: 160; height: 30; steps: 4; current_step: 3 }
                T.ProgressStepper { width: 160; height: 30; steps: 4; current_step: 5 }
                T.ProgressStepper { width: 40; height: 30; steps: 1 }
            }
            Card { title: "GifProgressSpinner, PulseLiveIndicatorIcon (on, off)"
                U.GifProgressSpinner { }
                U.PulseLiveIndicatorIcon { }
                U.PulseLiveIndicatorIcon { enabled: false }
            }
)QML"};

// Calls a method without arguments on the items below root, and root itself, that carry the given
// objectName. The name may occur more than once, as "press" does on the sheet, and each item that
// has it gets the call. root must not be null.
void call_each(QQuickItem* root, const QString& name, const char* method) {
    // The method is looked up by name at run time, which reaches functions declared in QML that
    // C++ has no type for. A misspelt name therefore still compiles; the call just fails and the
    // walk goes on.
    if (root->objectName() == name) QMetaObject::invokeMethod(root, method);
    // Goes by the visual tree, not by QObject children, so cells are found wherever the card has
    // placed them. A match does not end the walk: its own children are searched too.
    for (QQuickItem* child : root->childItems()) call_each(child, name, method);
}

}  // namespace

// Supplies the two parts that differ from other sheets, the cards and the steps that bring them
// into their states. States such as checked, disabled and pulsing are set in the QML itself; the
// object names "press", "hover" and "fade" mark the cells that draw() has to act on.
class TestButtonScreenshots : public velmor::testing::SheetShotsTest {
    Q_OBJECT

    const velmor::testing::CardSheet& cards() const override { return kSheet; }
    // The order matters: the picture is loaded and a frame drawn before the pointer is placed, the
    // fades start before the clock moves, and the presses come last, just before the pages are
    // saved. A failed check returns from here at once, so no pages are saved from a half-prepared
    // sheet.
    void draw(velmor::testing::SheetShot& s, const QString& suffix) override {
        QQuickWindow* w = s.w;
        QQuickItem* sheet = s.sheet;
        // A picture for the image buttons: a sky over a track.
        QImage picture(160, 120, QImage::Format_RGB32);
        // The upper 70 of the 120 rows are sky, from (70, 130, 200) at the top to (139, 199, 200)
        // in row 69. Below, only red changes, from 60 at the left to 60 + 159 / 4 = 99 at the
        // right. The gradients make a stretched, cropped or mirrored picture easy to see.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, y < 70 ? QColor(70 + y, 130 + y, 200) : QColor(60 + x / 4, 110, 60));
        // The image buttons load from a URL, so the picture has to exist as a file; it stays in
        // the output folder beside the sheets.
        const QString picture_path = QDir(dir_).filePath("shot_picture.png");
        QVERIFY(picture.save(picture_path));
        // shot_image is declared in the sheet_lines of kSheet, and the three image cells bind
        // their source to it, so this one assignment starts them all. Without that declaration
        // setProperty would only add a dynamic property that the bindings do not see.
        sheet->setProperty("shot_image", QUrl::fromLocalFile(picture_path));
        // Loading may take several turns of the event loop, so this polls. The item is looked up
        // anew on each try and tested for null before its status is read. In QML's Image a status
        // of 1 means ready.
        QTRY_VERIFY(velmor::testing::find_named(sheet, "image") &&
                    velmor::testing::find_named(sheet, "image")->property("status").toInt() == 1);
        // QML positioners such as Flow place their children when a frame is prepared, so a cell's
        // centre taken before this frame could be out of date.
        velmor::testing::render_frame(w);
        // The hover colour: the pointer over one tile button.
        QQuickItem* hover = velmor::testing::find_named(sheet, "hover");
        QTest::mouseMove(w, velmor::testing::centre_of(hover));
        // The first "fade" is the object name of the cell, the second the method called on it. It
        // has to come before the clock moves, as the time that passes next carries the fade.
        call_each(sheet, "fade", "fade");
        s.clock.advance(1.0);  // the fades and the pulse run half a cycle
        // Makes 1.35 s in all, spent before any button is pressed, so this time does not run on
        // the pressed cells.
        s.clock.advance(0.35);
        s.press_each("press");
        // The suffix goes into the file names, so sheets drawn with different suffixes do not
        // overwrite each other. The result is checked, so a failed save fails the test instead of
        // passing without pictures.
        QVERIFY(s.save_pages(dir_, "buttons-" + suffix));
    }
};

VELMOR_TEST_MAIN(TestButtonScreenshots)
#include "tst_button_screenshots.moc"
