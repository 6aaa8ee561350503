// Screenshots of the dropdown menus, the colour and texture selectors, the colour picker, the
// date and time pickers, the fly-in panel and the bubble placements, at a desktop and a phone
// size. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a real OpenGL
// platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test>.
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/shots.h"

#include "uix/host/window_host.h"
#include "uix/fonts/fonts.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/menu/popup_menu.h"
#include "uix/panel/flyin_panel.h"
#include "uix/picker/color_selector.h"
#include "uix/picker/picker_dialog.h"
#include "uix/picker/texture_selector.h"
#include "uix/popup/centered_bubble.h"
#include "uix/popup/responsive_dialog.h"

#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

// Drives the real looks through a fixed series of states and saves a picture of each, checking
// little beyond the window and the saving itself. Items are created straight in the window, and a
// hand-stepped animation driver decides how far their movements have run when a picture is taken.
// One dropdown menu serves several pictures in a row, so its caller, rows, width and forced height
// carry over until they are set again. The helper here makes the item a menu opens from, with a
// bare item of the same size and place if the look can't be built.
QQuickItem* shots_caller(QQuickWindow* w, QPointF at, const QString& text) {
    QQuickItem* b = create_in_window(w, "LabelButton");
    if (!b) b = new QQuickItem(w->contentItem());
    b->setProperty("text", text);
    b->setPosition(at);
    b->setSize({140, 40});
    return b;
}

}  // namespace

class TestMenuPickerScreenshots : public QObject {
    Q_OBJECT

    QString dir_;

    // Runs the animations on by 600 ms so the picture shows the end state, then renders a frame
    // and settles again, so that whatever the frame set going is done before the save. A failed
    // QVERIFY leaves this helper alone: the calling test is marked as failed but goes on to its
    // next picture.
    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        settle(driver, 600);
        render_frame(w);
        settle(driver);
        QVERIFY(save_shot(w, dir_, name));
    }

private slots:
    void initTestCase() {
        dir_ = shots_dir();
        // A skip in initTestCase skips all the tests of the class, so no window is opened without
        // a folder to save to.
        if (dir_.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        use_material_style();
    }

    // Fills the size and suffix columns that both picture tests fetch. The suffix ends each file
    // name, so that the sizes don't overwrite one another.
    void shots_data() { velmor::testing::shot_sizes(); }
    void shots() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        // Declared before the window, so it is destroyed after it and is there for as long as the
        // items animate.
        ManualAnimationDriver driver;
        auto window = LookWindow::material(size);
        QQuickWindow* w = window->get();
        QVERIFY(w && window->exposed());

        // Menus: text rows, icon rows, icon buttons, an overflowing menu.
        QQuickItem* caller = shots_caller(w, {20, 20}, "Options");
        auto* menu = qobject_cast<FixedMDDropdownMenu*>(create_in_window(w, "FixedMDDropdownMenu"));
        menu->set_caller(caller);
        menu->set_width_mult(3.5);
        std::vector<MenuRow> rows;
        for (const char* t : {"Speed (km/h)", "RPM", "Throttle position", "Brake pressure"})
            rows.push_back({{{"viewclass", "OneLineListItem"}, {"text", t}, {"height", 45}}, {}});
        menu->set_rows(std::move(rows));
        menu->open();
        shot(w, driver, "dropdown_text-" + suffix);

        // The caller is 140 by 40, which leaves 20 px to the right of it and 20 below. Three rows
        // of 56 need 168, so the menu has to open above it.
        QQuickItem* right = shots_caller(w, {qreal(size.width() - 160), qreal(size.height() - 60)}, "Preset");
        menu->set_caller(right);
        menu->set_rows({{{{"viewclass", "IconListItem"}, {"icon", "content-save"}, {"text", "Save preset"}, {"height", 56}}, {}},
                        {{{"viewclass", "IconListItem"}, {"icon", "pencil"}, {"text", "Rename preset"}, {"height", 56}}, {}},
                        {{{"viewclass", "IconListItem"}, {"icon", "delete"}, {"text", "Delete preset"}, {"height", 56},
                          {"disabled", true}},
                         {}}});
        menu->set_width_mult(4);
        menu->open();
        shot(w, driver, "dropdown_icons_above-" + suffix);

        // Back to the caller at the top left, where there is room below.
        menu->set_caller(caller);
        menu->set_rows({{{{"viewclass", "HorizontalIconButton"}, {"icon", "plus"}, {"label_text", "Add gauge"}, {"height", 50},
                          {"padding", QVariantList{20, 0, 20, 0}}},
                         {}},
                        {{{"viewclass", "HorizontalIconButton"}, {"icon", "lock"}, {"label_text", "Lock dashboard"},
                          {"height", 50}, {"padding", QVariantList{20, 0, 20, 0}}},
                         {}}});
        // Two rows of 50 make 100, so 85 is less than the rows need and 160, set below on the open
        // menu, is more.
        menu->set_forced_height(85);
        menu->open();
        shot(w, driver, "dropdown_buttons_forced_85-" + suffix);
        menu->set_forced_height(160);
        shot(w, driver, "dropdown_buttons_forced_160-" + suffix);
        // The same menu is used again, so the 160 would otherwise carry over to the long list,
        // whose height is to follow from its rows and the window.
        menu->set_forced_height(0);

        std::vector<MenuRow> many;
        // Thirty rows of 45 make 1350 px, for a menu that has to scroll.
        for (int i = 1; i <= 30; ++i)
            many.push_back({{{"viewclass", "OneLineListItem"}, {"text", QStringLiteral("Lap %1").arg(i)}, {"height", 45}}, {}});
        menu->set_rows(std::move(many));
        menu->set_width_mult(2.5);
        menu->open();
        shot(w, driver, "dropdown_overflow-" + suffix);
        menu->dismiss();

        // Selectors in a form.
        auto* form = new QQuickItem(w->contentItem());
        form->setPosition({20, 120});
        // At most 420 wide, and in a narrow window 20 px short of either edge: a width of 360
        // gives 320.
        form->setSize({qMin(420.0, size.width() - 40.0), 300});
        // Rows are 45 high and start 50 apart, which leaves a gap of 5. Row 5 starts at 250 and so
        // still ends inside the form's 300.
        auto add_row = [&](const QString& type, const QString& text, int row) {
            QQuickItem* item = create_in_window(w, type, form);
            item->setProperty("text", text);
            item->setPosition({0, row * 50.0});
            item->setSize({form->width(), 45});
            return item;
        };
        auto* needle = qobject_cast<ColorSelector*>(add_row("ColorSelector", "Needle colour", 0));
        needle->set_selected_color(QColor("#F57C00"));
        auto* clear = qobject_cast<ColorSelector*>(add_row("ColorSelector", "Border colour (none)", 1));
        // Alpha 0 on a red: the colour counts as none though its red part is still set. The picker
        // is opened on it further down.
        clear->set_selected_color(QColor(255, 0, 0, 0));
        auto* off = qobject_cast<ColorSelector*>(add_row("ColorSelector", "Warning colour (disabled)", 2));
        off->set_selected_color(QColor("#1976D2"));
        off->setEnabled(false);
        auto* texture = qobject_cast<TextureSelector*>(add_row("TextureSelector", "Background texture", 3));
        auto* texture2 = qobject_cast<TextureSelector*>(add_row("TextureSelector", "Face texture", 4));
        // Takes the second texture, so the list must hold at least two. The selector above is left
        // as created, and its dropdown is the one opened.
        texture2->set_selected_texture(texture2->textures()[1]);
        QQuickItem* warn = add_row("WarnLabel", "Warn label", 5);
        warn->setSize({200, 30});
        shot(w, driver, "selectors-" + suffix);

        texture->open_dropdown();
        shot(w, driver, "texture_dropdown-" + suffix);
        texture->dropdown()->dismiss();

        clear->open_picker();
        shot(w, driver, "color_picker_transparent-" + suffix);
        clear->dialog()->dismiss();
        // Lets the closing run out, so the first picker isn't still fading in the picture of the
        // second.
        settle(driver);
        needle->open_picker();
        shot(w, driver, "color_picker-" + suffix);
        needle->dialog()->dismiss();
        settle(driver);

        // Pickers.
        auto* date = qobject_cast<BetterMDDatePicker*>(create_in_window(w, "BetterMDDatePicker"));
        date->set_date(15, 12, 26);
        date->open();
        shot(w, driver, "date_picker-" + suffix);
        date->dismiss();
        auto* time = qobject_cast<BetterMDTimePicker*>(create_in_window(w, "BetterMDTimePicker"));
        time->set_time(QTime(15, 45));
        time->open();
        shot(w, driver, "time_picker-" + suffix);
        time->dismiss();

        // Bubbles near the edges.
        for (QPointF at : {QPointF(size.width() - 60.0, 300), QPointF(30, size.height() - 30.0)}) {
            auto* anchor = new QQuickItem(w->contentItem());
            anchor->setPosition(at);
            anchor->setSize({40, 20});
            auto* bubble = qobject_cast<CenteredBubble*>(create_in_window(w, "HelpBubble"));
            bubble->setSize({260, 120});
            QQuickItem* area = find_named(bubble, "content_area");
            QQuickItem* text = create_in_window(w, "WarnLabel", area);
            text->setProperty("text", "Kept inside the window");
            text->setSize({260, 100});
            // Called last, once the bubble has its size and content, because the placing depends
            // on the size.
            bubble->center_on(anchor);
        }
        shot(w, driver, "bubbles_at_edges-" + suffix);

        // The fly-in panel, shown and hidden.
        auto* panel = qobject_cast<FlyinPanel*>(create_in_window(w, "FlyinPanel"));
        // Flush with the right edge and as high as the window.
        panel->setPosition({size.width() - 250.0, 0});
        panel->setSize({250, qreal(size.height())});
        panel->add_widget(create_in_window(w, "OneLineListItem"));
        panel->content()->setProperty("text", "Laps list");
        shot(w, driver, "flyin_shown-" + suffix);
        panel->hide();
        shot(w, driver, "flyin_hidden-" + suffix);
    }

    // The sliding corner menus: half-way in (clipped to their boxes), then in place.
    void popup_menus_data() { shots_data(); }
    // Needs a fake clock beside the animation driver: the menus wait for a delay on the clock
    // before their slide begins, and the slide itself runs on the driver.
    void popup_menus() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        FakeClock clock;
        ManualAnimationDriver driver;
        auto window = LookWindow::material(size);
        QQuickWindow* w = window->get();
        QVERIFY(w && window->exposed());
        shots_caller(w, {20, 20}, "Behind the menus");

        auto* menu = qobject_cast<PopupMenu*>(create_in_window(w, "PopupMenu"));
        QVERIFY(menu);
        QQuickItem* title = create_in_window(w, "PopupMenuTitle");
        title->setProperty("text", "Lap 12");
        menu->add_item(title);
        for (const auto& [glyph, text] : {std::pair{"pen-to-square", "Rename lap"}, std::pair{"share-nodes", "Share lap"},
                                          std::pair{"trash-can", "Delete lap"}}) {
            QQuickItem* item = create_in_window(w, "PopupMenuItem");
            // This item takes the glyph itself, so the icon's name is looked up first; the
            // dropdown rows above pass names.
            item->setProperty("icon", icon_glyph(QString::fromLatin1(glyph)));
            item->setProperty("text", QString::fromLatin1(text));
            menu->add_item(item);
        }
        // Placed once the items are in, so the width is the final one. The lower limit of 0 keeps
        // the left edge visible if the menu is wider than the window.
        menu->setPosition({qMax(0.0, size.width() - menu->width()), 0});

        auto* edit = qobject_cast<PopupEditMenu*>(create_in_window(w, "PopupEditMenu"));
        QVERIFY(edit);
        QQuickItem* live = create_in_window(w, "LabelSwitch");
        live->setProperty("text", "Live only");
        live->setHeight(40);
        QQuickItem* laps = create_in_window(w, "SpinValueField");
        laps->setProperty("value", 3);
        laps->setHeight(40);
        edit->set_widgets({{"live", live}, {"laps", laps}});
        // Starts 20 px under the first menu, so that menu must have all its items by now.
        edit->setPosition({size.width() - edit->width(), menu->height() + 20});

        // Ends the wait before the slide. The event loop is run twice because handling the first
        // events may post more that have to be handled before the slide can be stepped.
        clock.advance(PopupSlideMenu::SLIDE_IN_DELAY);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        driver.step(150);
        render_frame(w);
        // Saved directly and not through shot(), whose 600 ms would carry the slide to its end.
        // The next line does just that for the second picture.
        QVERIFY(save_shot(w, dir_, "popup_menus_sliding-" + suffix));
        shot(w, driver, "popup_menus-" + suffix);
    }
};

VELMOR_TEST_MAIN(TestMenuPickerScreenshots)
#include "tst_menu_picker_screenshots.moc"
