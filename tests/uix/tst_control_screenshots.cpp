// A sheet of the labels, layouts, separators, selectors, fields and compound controls, and of a
// paged list (rows, a selected row, the pull indicator while pulling and once armed), at a
// desktop and a phone size. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a
// real OpenGL platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test>.
#include "sheet_shots_kit.h"

#include "uix/behaviors/hover_behavior.h"
#include "uix/list/reload_recycle_view.h"
#include "uix/list/view_class_registry.h"
#include "uix/list/selectable_recycle_box_layout.h"

#include <QQmlComponent>
#include <QQuickItem>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

namespace {

// Lays out cards of controls from QML text, puts some of them into states that the QML alone does
// not set, and saves pictures of the result. The card text gives object names to the items that
// need handling, and draw() finds them by those names. Order matters there: the row component is
// registered before the list gets its records, hover and press are applied before the pages are
// saved, and the two pulls come last, as they scroll the sheet. Each pull is pictured while the
// mouse button is still down.
const velmor::testing::CardSheet kControlSheet{
    .sheet_lines = "interactive: false  // the pulls go to the lists inside",
    .card_lines = "property real cardWidth: 360",
    .width = "cardWidth",
    .cells = "Column",
    .spacing = 8,
    .cards = R"QML(
            Card { title: "DynamicReloadRecycleView (row 2 selected), ReloadRecycleView (pulled 60 and armed in the pull shots)"; cardWidth: 740
                Flow { width: parent.width; spacing: 10
                    U.DynamicReloadRecycleView { objectName: "list"; width: 230; height: 300; viewclass: "ShotListRow" }
                    U.ReloadRecycleView { objectName: "pulled"; width: 230; height: 300 }
                    U.ReloadRecycleView { objectName: "armed"; width: 230; height: 300 }
                }
            }
            Card { title: "Labels: FieldLabel (light, bold), ClickFieldLabel, AutoShrinkFieldLabel (fits, shrunk)"
                U.FieldLabel { width: parent.width; text: "Field label, light face" }
                U.FieldLabel { width: parent.width; weight: "bold"; text: "Field label, bold face" }
                U.ClickFieldLabel { width: parent.width; text: "Click field label" }
                U.AutoShrinkFieldLabel { width: 200; height: 24; text: "Fits" }
                U.AutoShrinkFieldLabel { width: 200; height: 24; text: "A caption much wider than its label" }
            }
            Card { title: "CompactLabel, ScaledCompactLabel (boxes show their size), IconWithLabel"
                Row { spacing: 10
                    Rectangle { color: "#404040"; width: cl.width; height: cl.height
                        U.CompactLabel { id: cl; text: "88.8"; font_size: 40 } }
                    Rectangle { color: "#404040"; width: 120; height: scl.height
                        U.ScaledCompactLabel { id: scl; anchors.centerIn: parent; text: "123.45 km/h"; requested_font_size: 40; scale_target_width: 120 } }
                }
                Row { spacing: 20
                    U.IconWithLabel { width: 60; height: 50; icon: "upload"; icon_size: 32 }
                    U.IconWithLabel { width: 80; height: 60; icon: "upload"; icon_size: 32; icon_label: "Upload" }
                    U.IconWithLabel { width: 80; height: 60; icon: "folder-open"; icon_size: 32; icon_label: "Open"; icon_label_color: "#90a4ae" }
                }
            }
            Card { title: "ButtonBoxLayout (normal, hovered, pressed), ClickAnchorLayout"
                U.ButtonBoxLayout { width: parent.width; height: 50; padding: 10
                    Text { text: "A row"; color: "white"; font.pixelSize: 16 } }
                U.ButtonBoxLayout { objectName: "hover"; width: parent.width; height: 50; padding: 10
                    Text { text: "A row under the pointer"; color: "white"; font.pixelSize: 16 } }
                U.ButtonBoxLayout { objectName: "press"; width: parent.width; height: 50; padding: 10
                    Text { text: "A pressed row"; color: "white"; font.pixelSize: 16 } }
                U.ClickAnchorLayout { width: parent.width; height: 40
                    Text { anchors.centerIn: parent; text: "Click anchor layout"; color: "white" } }
            }
            Card { title: "Sections and separators"
                U.SectionBoxLayout { width: parent.width
                    Text { text: "Section box"; color: "white" } }
                U.HeaderSectionBoxLayout { width: parent.width
                    Text { text: "Header section box"; color: "white" } }
                U.HLineSeparator { width: parent.width }
                U.HSeparator { width: parent.width; text: "HSeparator" }
                U.HSeparatorMinor { width: parent.width; text: "HSeparatorMinor" }
                U.LeftSectionSeparator { text: "Left section" }
                U.CentralSectionSeparator { text: "Central section" }
                Row { height: 40; U.VSeparator { height: 40 } Text { text: "VSeparator"; color: "white" } }
            }
            Card { title: "MappedSpinner, BetterMDSlider, LabelSwitch (off, on), FileSelector (none, a file)"
                U.MappedSpinner { value_map: ({1: "to", 2: "up to", 3: "and up"}) }
                U.BetterMDSlider { width: parent.width; value: 30 }
                U.LabelSwitch { width: parent.width; text: "Show lap markers" }
                U.LabelSwitch { width: parent.width; text: "Smooth the trace"; active: true }
                U.FileSelector { width: parent.width; text: "IMPORT" }
                U.FileSelector { width: parent.width; text: "IMPORT"; file_path: "/home/racer/logs/session_2026_05_03.csv" }
            }
            Card { title: "SliderInputControl (whole, decimal), SpinValueField (inside, at the top bound)"
                U.SliderInputControl { width: parent.width; text: "Line width"; min_value: 1; max_value: 10; slider_step: 1; value: 4 }
                U.SliderInputControl { width: parent.width; text: "Opacity"; filter: "float"; min_value: 0; max_value: 1; slider_step: 0.05; value: 0.65; max_text_length: 4 }
                U.SpinValueField { width: parent.width; value: 3; min_value: 0; max_value: 6 }
                U.SpinValueField { width: parent.width; value: 6; min_value: 0; max_value: 6; precision: 1; input_filter: "float" }
            }
            Card { title: "Fields: TextValueField, IntegerValueField, FloatValueField, BetterTextInput"
                U.TextValueField { width: parent.width; text: "Autumn round" }
                U.IntegerValueField { width: parent.width; text: "-12" }
                U.FloatValueField { width: parent.width; text: "1.23" }
                U.BetterTextInput { width: parent.width; hint_text: "Page name" }
            }
            Card { title: "ItemSelectorView (second tile selected)"; cardWidth: 360
                U.ItemSelectorView { width: parent.width; height: 360; initial_item: second
                    item_references: [
                        T.ItemSelectionRef { title: "Toast" },
                        T.ItemSelectionRef { id: second; title: "Alert bar" },
                        T.ItemSelectionRef { title: "Colour the gauge" }
                    ] }
            }
)QML"};

// A selectable list row of the sheet: a row container that shows its selection.
const char* kShotListRow = R"QML(
import QtQuick
import QtQuick.Layouts
import Velmor.Uix as U
import Velmor.Uix.Impl as T
T.SelectableRecycleDataViewBase {
    id: row
    property string title
    property string detail
    height: 48
    U.ButtonBoxLayout {
        anchors.fill: parent
        anchors.margins: 2
        padding: 8
        background_color: row.selected ? "#455a64" : T.Colors.items_background
        onOn_release: row.toggle_selection()
        Text { text: row.title; color: "white"; font.pixelSize: 16 }
        Text { text: row.detail; color: "#b3b3b3"; font.pixelSize: 12; Layout.alignment: Qt.AlignRight }
    }
}
)QML";

}  // namespace

// Declares no test functions of its own: it fills in the two hooks of the shared sheet test, the
// card text and the drawing of one picture set.
class TestControlScreenshots : public velmor::testing::SheetShotsTest {
    Q_OBJECT

    const velmor::testing::CardSheet& cards() const override { return kControlSheet; }
    // Receives the window, the sheet, the clock and the animation driver together. The suffix goes
    // into the names of the page pictures and of the pull pictures, which keeps the sets of
    // different calls apart in one folder.
    void draw(velmor::testing::SheetShot& s, const QString& suffix) override {
        QQuickWindow* w = s.w;
        QQuickItem* sheet = s.sheet;
        // Lives until the end of this call, so the hover state it gives is still held when the
        // pages are saved.
        velmor::uix::HoverManager hover;
        hover.start(w);
        // The lists: records of rows, one selected; two lists stopped mid-pull.
        QQmlComponent row(&s.window->engine);
        // Compiled from the text above, so no file of that name is needed; the address serves as
        // the base for relative names and appears in QML error messages.
        row.setData(kShotListRow, QUrl("qrc:/shots/ShotListRow.qml"));
        // The name matches the viewclass of the first list in the card text. The registry is given
        // a pointer to a local component, so the entry must be withdrawn before this function
        // returns.
        velmor::uix::register_view_component("ShotListRow", &row);
        auto* list = qobject_cast<velmor::uix::ReloadRecycleView*>(velmor::testing::find_named(sheet, "list"));
        QVERIFY(list);
        velmor::uix::SelectableRecycleBoxLayout selection;
        // The layout manager carries the selection: select_node further down goes to it, and the
        // row shows the result through row.selected, which switches its background colour.
        list->set_layout_manager(&selection);
        QVariantList records;
        for (int i = 0; i < 50; ++i) {
            // Every fifth record, at i = 4, 9 and so on, names its own viewclass and so becomes a
            // separator among the normal rows. The keys of the other records match the title and
            // detail properties of the row component. For i = 1 the detail is "1:31.037": 30 + 1
            // seconds, then 1 * 37 padded with zeros to three digits.
            records << (i % 5 == 4 ? QVariantMap{{"viewclass", "HLineSeparator"}}
                                   : QVariantMap{{"title", QString("Lap %1").arg(i + 1)}, {"detail", QString("1:%1.%2").arg(30 + i % 20).arg(i * 37 % 1000, 3, 10, QChar('0'))}});
        }
        list->set_records(records);
        // Nodes count from 0, so this is the second row, the "row 2" of the card's title.
        selection.select_node(1);
        for (const char* name : {"pulled", "armed"}) {
            auto* pulled = qobject_cast<velmor::uix::ReloadRecycleView*>(velmor::testing::find_named(sheet, name));
            QVERIFY(pulled);
            pulled->set_viewclass("ButtonBoxLayout");
            // Twenty rows of 44 make 880, far more than the list's height of 300, so the list has
            // content beyond its view. The records can be empty maps, since only the pull is of
            // interest in these two lists.
            pulled->set_default_row_height(44);
            QVariantList rows;
            for (int i = 0; i < 20; ++i) rows << QVariantMap{};
            pulled->set_records(rows);
            // Has the view apply the new records at once instead of waiting for a later frame, so
            // the rows exist before anything is drawn or dragged.
            QMetaObject::invokeMethod(pulled->flickable(), "forceLayout");
        }
        s.clock.advance(0.1);  // the scaled label takes its font size
        // Hover is given straight to the manager at the middle of the "hover" row, with no real
        // pointer involved, so the mouse events used later are not needed for it.
        QVERIFY(hover.dispatch(velmor::uix::HoverEvent::Begin, 7, velmor::testing::centre_of(velmor::testing::find_named(sheet, "hover"))));
        s.press_each("press");
        QVERIFY(s.save_pages(dir_, "controls-" + suffix));
        // The pull indicator: a list held pulled down by 60, then one pulled past the reload
        // distance (armed: the spinner), each shot while the finger is down.
        for (const auto& [name, pull] : {std::pair{"pulled", 60}, std::pair{"armed", 160}}) {
            // Looked up again by name, because the pointers from the set-up loop ended with that
            // loop.
            auto* pulled = qobject_cast<velmor::uix::ReloadRecycleView*>(velmor::testing::find_named(sheet, name));
            // The list near the top of the window.
            auto* sheet_content = sheet->property("contentItem").value<QQuickItem*>();
            // Scrolls the sheet so that the list starts 40 below the top. A list at 500 in the
            // content gives 460; one at 30 would give -10, which is held at 0 so the sheet is not
            // scrolled past its start. Measuring within the content item keeps the result
            // independent of the scrolling done for the previous list.
            sheet->setProperty("contentY", std::max(0.0, pulled->mapToItem(sheet_content, QPointF(0, 0)).y() - 40));
            velmor::testing::render_frame(w);
            // Half of the list's width of 230, and 30 below its top. It is converted after the
            // scroll, because the same place in the list now has other window coordinates. Even
            // the longer pull ends at 30 + 160 = 190, still inside the list's height of 300.
            QPoint at = pulled->mapToScene(QPointF(115, 30)).toPoint();
            QTest::mousePress(w, Qt::LeftButton, {}, at);
            // The pull is made of steps of 10, six for 60 and sixteen for 160, each with a short
            // delay. A Flickable follows a drag through its successive moves, so one big jump
            // would not act like a finger.
            for (int moved = 0; moved < pull; moved += 10) {
                at.ry() += 10;
                QTest::mouseMove(w, at, 16);
            }
            // Gives the indicator's animations time to run with the button still down; after a
            // release the list would spring back and the picture would miss the pulled state.
            s.driver.step(100);
            velmor::testing::render_frame(w);
            // The list's name ends the file name, so the plain pull and the armed one are saved
            // side by side.
            QVERIFY(velmor::testing::save_shot(w, dir_, QString("controls-%1-pull-%2").arg(suffix, name)));
            // Released where the drag ended, not where it began, so the release adds no movement
            // of its own.
            QTest::mouseRelease(w, Qt::LeftButton, {}, at, 16);
            // Lets the clock pass one frame after the release, before the next list is scrolled
            // into place or the row component is withdrawn.
            s.clock.advance_frame();
        }
        // Withdraws the entry while the local component still exists, so the registry is not left
        // pointing at a destroyed object.
        velmor::uix::register_view_component("ShotListRow", nullptr);
    }
};

VELMOR_TEST_MAIN(TestControlScreenshots)
#include "tst_control_screenshots.moc"
