// The dropdown menu: where it opens, the scroll bar, opening and closing, forced_height on an
// open and a closed menu, Escape order, a press outside, and the rows' actions.
#include "support/dialog_kit.h"

#include "uix/behaviors/esc_key_handler.h"
#include "uix/host/window_host.h"
#include "uix/menu/dropdown_geometry.h"
#include "uix/menu/fixed_md_dropdown_menu.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

// Builds rows titled "Row 0" up to "Row count-1", all of one height, so a menu's rows height is
// count times height. The lambda holds its own copy of the text but only the raw pointer to the
// list, so a list passed in has to stay alive as long as a row may be released. With no list,
// releasing a row does nothing.
std::vector<MenuRow> dropdown_text_rows(int count, qreal height, QStringList* released = nullptr) {
    std::vector<MenuRow> rows;
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("Row %1").arg(i);
        rows.push_back({{{"viewclass", "OneLineListItem"}, {"text", text}, {"height", height}},
                        [released, text] {
                            if (released) *released << text;
                        }});
    }
    // Each action appends its row's text, so the list shows both which rows ran and in what order.
    return rows;
}

// A window with a caller button at a given place and a menu anchored to it.
struct DropdownFixture {
    // The members are built before this body runs, so the manual driver already exists when the
    // menu is created. The caller is a child of the window's content item and is deleted with it.
    explicit DropdownFixture(QRectF caller_box = {100, 100, 120, 40}, QSize size = {800, 600}) : window(size) {
        caller = new QQuickItem(window.content());
        caller->setPosition(caller_box.topLeft());
        caller->setSize(caller_box.size());
        menu = add_menu();
    }
    // Also gives a test a further menu on the same caller, as the Escape test needs. The new menu
    // is returned and does not replace the fixture's own.
    FixedMDDropdownMenu* add_menu() {
        auto* m = qobject_cast<FixedMDDropdownMenu*>(create_in_window(window.get(), "FixedMDDropdownMenu"));
        m->set_caller(caller);
        return m;
    }
    // Declared first, so it is built before the members that depend on it and destroyed after
    // them.
    LookWindow window;
    QQuickItem* caller = nullptr;
    FixedMDDropdownMenu* menu = nullptr;
    // Handed to settle(), which brings an opening menu to its end. Until then a test can look at
    // the menu while it is still opening.
    ManualAnimationDriver driver;
};

// Gives failure messages a readable rectangle: QRectF(100, 140, 112, 145) becomes "100,140
// 112x145".
QString look_rect_text_of(const QRectF& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// The geometry table calls the placement function directly with no window; the other tests drive
// real menus. Those build their own window, so an open menu or a bound key handler does not carry
// over from one test to the next.
class TestDropdownMenu : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once ahead of the tests, so the style is chosen before any of them creates
    // a control.
    void initTestCase() { use_material_style(); }

    // The values of a row must follow the order and types of the columns, because QtTest checks
    // the type as each is streamed in. That is why heights are written 135.0 and 0.0: an int would
    // not match a qreal column.
    void geometry_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QRectF>("caller");
        QTest::addColumn<qreal>("rows");
        QTest::addColumn<qreal>("forced");
        QTest::addColumn<QString>("growth");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<bool>("scrollbar");
        // Spans x 100 to 220 and y 100 to 140, with its centre at 160,120. With this caller "auto"
        // lines up left edges at 100, while the other positions centre the menu: 160 - 112 / 2 =
        // 104.
        const QRectF mid(100, 100, 120, 40);
        // Window 800 x 600, margin 4, width 2 x 56.
        QTest::newRow("auto: below the caller, 10 dp extra") << "auto" << mid << 135.0 << 0.0 << "" << QRectF(100, 140, 112, 145) << false;
        // The larger of rows and forced height counts, and the extra 10 comes on top: max(90, 160)
        // + 10 = 170. In the next case max(135, 85) + 10 = 145.
        QTest::newRow("auto: forced height is a minimum") << "auto" << mid << 90.0 << 160.0 << "" << QRectF(100, 140, 112, 170) << false;
        QTest::newRow("auto: a smaller forced height changes nothing") << "auto" << mid << 135.0 << 85.0 << "" << QRectF(100, 140, 112, 145) << false;
        // The room ends at 600 - 4 = 596, so 596 - 140 = 456 is left for 1010 of content, and the
        // scroll bar is needed.
        QTest::newRow("auto: rows taller than the room scroll") << "auto" << mid << 1000.0 << 0.0 << "" << QRectF(100, 140, 112, 456) << true;
        // Below the caller the menu would run from 560 to 705, past 596, so its bottom goes to the
        // caller's top: 520 - 145 = 375.
        QTest::newRow("auto: near the bottom it opens above") << "auto" << QRectF(100, 520, 120, 40) << 135.0 << 0.0 << "" << QRectF(100, 375, 112, 145) << false;
        // Starting at 740 it would end at 852; it is pushed back to 796 - 112 = 684.
        QTest::newRow("auto: at the right edge it stays inside") << "auto" << QRectF(740, 100, 60, 40) << 96.0 << 0.0 << "" << QRectF(684, 140, 112, 106) << false;
        // Growing left lines up the right edges instead: 220 - 112 = 108.
        QTest::newRow("auto: growing left") << "auto" << mid << 96.0 << 0.0 << "left" << QRectF(108, 140, 112, 106) << false;
        // The top is 120 - 96 / 2 = 72. Neither the forced 300 nor the extra 10 of "auto" is
        // added; the height stays that of the rows.
        QTest::newRow("center: on the caller, forced height ignored") << "center" << mid << 96.0 << 300.0 << "" << QRectF(104, 72, 112, 96) << false;
        // Centred on y 10 the top would be 10 - 100 = -90, so it is held at the margin, 4.
        QTest::newRow("center: kept inside at the top") << "center" << QRectF(100, 0, 120, 20) << 200.0 << 0.0 << "" << QRectF(104, 4, 112, 200) << false;
        QTest::newRow("bottom: below the caller") << "bottom" << mid << 96.0 << 0.0 << "" << QRectF(104, 140, 112, 96) << false;
        // The bottom rests on the caller's top, 100 - 90 = 10. With rows of 200 the next case
        // would start at -100, so it is held at 4 and covers the caller.
        QTest::newRow("top: above the caller") << "top" << mid << 90.0 << 0.0 << "" << QRectF(104, 10, 112, 90) << false;
        QTest::newRow("top: no room above, kept inside") << "top" << mid << 200.0 << 0.0 << "" << QRectF(104, 4, 112, 200) << false;
        // The most a menu can take is the window less both margins, 600 - 8 = 592.
        QTest::newRow("center: taller than the window scrolls") << "center" << QRectF(100, 300, 120, 40) << 2000.0 << 0.0 << "" << QRectF(104, 4, 112, 592) << true;
    }
    void geometry() {
        QFETCH(QString, position);
        QFETCH(QRectF, caller);
        QFETCH(qreal, rows);
        QFETCH(qreal, forced);
        QFETCH(QString, growth);
        QFETCH(QRectF, target);
        QFETCH(bool, scrollbar);
        DropdownRequest r;
        r.caller = caller;
        r.window = {800, 600};
        r.rows_height = rows;
        r.width_mult = 2;
        r.position = position;
        r.forced_height = forced;
        r.hor_growth = growth;
        const DropdownGeometry g = dropdown_geometry(r);
        QCOMPARE(g.target, target);
        QCOMPARE(g.scrollbar, scrollbar);
        // The window less its margin on all sides. QRectF::contains accepts shared edges, so a
        // menu that exactly reaches 596 still passes.
        const QRectF inside(4, 4, 792, 592);
        QVERIFY(inside.contains(g.target));
    }

    void opens_at_its_caller_and_reopens() {
        DropdownFixture f;
        QVERIFY(f.window.exposed());
        f.menu->set_width_mult(3);
        f.menu->set_rows(dropdown_text_rows(3, 45));
        // The spies are connected before open() because on_pre_open is emitted inside that call;
        // on_open comes once the opening has run to its end.
        QSignalSpy pre(f.menu, &FixedMDDropdownMenu::on_pre_open);
        QSignalSpy opened(f.menu, &FixedMDDropdownMenu::on_open);
        QSignalSpy dismissed(f.menu, &FixedMDDropdownMenu::on_dismiss);

        f.menu->open();
        QCOMPARE(pre.count(), 1);
        QVERIFY(f.menu->in_window());
        QCOMPARE(f.menu->state(), "closed");  // while it opens
        settle(f.driver);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(f.menu->state(), "open");
        // Width 3 x 56 = 168; height 3 x 45 + 10 = 145, directly under the caller.
        QCOMPARE(f.menu->menu_rect(), QRectF(100, 140, 168, 145));
        QVERIFY(!f.menu->scrollbar());
        QVERIFY(WindowKeyStack::of(f.window.get())->contains(f.menu));

        f.menu->open();  // open again: closed first, then opened anew
        // Checked without settling: closing the old opening and announcing the new one both happen
        // within the second open().
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(pre.count(), 2);
        QCOMPARE(f.menu->state(), "closed");
        settle(f.driver);
        QCOMPARE(f.menu->state(), "open");
        QCOMPARE(opened.count(), 2);
    }

    void forced_height_on_open_and_closed_menus() {
        DropdownFixture f;
        QVERIFY(f.window.exposed());
        f.menu->set_rows(dropdown_text_rows(2, 40));
        f.menu->set_forced_height(85);
        f.menu->open();
        settle(f.driver);
        const QRectF before = f.menu->menu_rect();
        // Two rows of 40 make 80, the forced 85 is larger, and opening adds 10.
        QCOMPARE(before.height(), 95.0);
        f.menu->set_forced_height(160);  // open: grows downwards, its top kept
        QCOMPARE(f.menu->menu_rect().top(), before.top());
        // On an open menu the forced height is taken as it is, without the 10 that an opening
        // adds.
        QCOMPARE(f.menu->menu_rect().height(), 160.0);
        f.menu->dismiss();
        QCOMPARE(f.menu->state(), "closed");
        QVERIFY(!WindowKeyStack::of(f.window.get())->contains(f.menu));

        f.menu->set_forced_height(200);  // closed: counts at the next opening only
        QCOMPARE(f.menu->menu_rect().height(), 160.0);
        f.menu->open();
        f.menu->set_forced_height(120);  // still opening: nothing happens now
        settle(f.driver);
        // 200 + 10 from the height set while closed; had the 120 set during the opening counted,
        // this would differ.
        QCOMPARE(f.menu->menu_rect().height(), 210.0);
    }

    void resize_while_open_stays_in_the_window() {
        // The caller ends at 440, so a menu of 2 x 40 + 10 = 90 opens below it and ends at 530.
        // Growing to 500 from there would reach 940, so the bottom is held at 596.
        DropdownFixture f({100, 400, 120, 40});
        QVERIFY(f.window.exposed());
        f.menu->set_rows(dropdown_text_rows(2, 40));
        f.menu->open();
        settle(f.driver);
        f.menu->set_forced_height(500);
        QCOMPARE(f.menu->menu_rect().bottom(), 596.0);
    }

    void escape_closes_the_last_opened_first() {
        DropdownFixture f;
        QVERIFY(f.window.exposed());
        f.menu->set_rows(dropdown_text_rows(2, 40));
        // Both menus hang on the same caller, so the order of opening is what tells them apart for
        // Escape.
        FixedMDDropdownMenu* second = f.add_menu();
        second->set_rows(dropdown_text_rows(2, 40));
        f.menu->open();
        second->open();
        settle(f.driver);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(second->state(), "closed");
        QVERIFY(!second->in_window());
        QCOMPARE(f.menu->state(), "open");
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(f.menu->state(), "closed");
    }

    void a_press_outside_closes_a_press_inside_keeps() {
        DropdownFixture f;
        QVERIFY(f.window.exposed());
        // Fills the window and accepts left presses, so the menu has to notice an outside press
        // even where another item would take it.
        auto* beneath = new QQuickItem(f.window.content());
        beneath->setSize({800, 600});
        beneath->setAcceptedMouseButtons(Qt::LeftButton);
        f.menu->set_rows(dropdown_text_rows(2, 40));
        f.menu->open();
        settle(f.driver);
        render_frame(f.window.get());
        // Inside the menu's box, below its rows: nothing happens.
        const QRectF box = f.menu->menu_rect();
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(box.center().x(), box.bottom() - 2));
        QCOMPARE(f.menu->state(), "open");
        // Created after the inside press, so it counts the outside press alone.
        QSignalSpy dismissed(f.menu, &FixedMDDropdownMenu::on_dismiss);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(600, 500));
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(f.menu->state(), "closed");
        QVERIFY(!f.menu->isVisible());
    }

    // A row wider than the menu's width widens the card to show its text whole, inside the
    // window; icon rows and text rows alike, near the window's right edge too.
    void the_card_shows_its_widest_row_whole_data() {
        QTest::addColumn<QString>("viewclass");
        QTest::addColumn<qreal>("caller_x");
        QTest::newRow("text row") << "OneLineListItem" << 100.0;
        QTest::newRow("icon row at the right edge") << "HorizontalIconButton" << 700.0;
    }
    void the_card_shows_its_widest_row_whole() {
        QFETCH(QString, viewclass);
        QFETCH(qreal, caller_x);
        DropdownFixture f({caller_x, 100, 80, 40});
        QVERIFY(f.window.exposed());
        // Makes the menu just 56 wide, narrower than the row's text needs.
        f.menu->set_width_mult(1);
        const QString text = QStringLiteral("Report this preset as inappropriate");
        QVariantMap row_record{{"viewclass", viewclass}, {"height", 48}};
        if (viewclass == "OneLineListItem") row_record.insert("text", text);
        else row_record.insert({{"label_text", text}, {"icon", "information-outline"}, {"padding", 25}});
        f.menu->set_rows({{row_record, [] {}}});
        f.menu->open();
        settle(f.driver);
        render_frame(f.window.get());
        QQuickItem* card = find_named(f.window.content(), "dropdown_card");
        QQuickItem* row = find_named(card, "dropdown_row_0");
        QVERIFY(card && row);
        QVERIFY2(row->width() >= row->implicitWidth(), qPrintable(QString("%1 < %2").arg(row->width()).arg(row->implicitWidth())));
        // Guards the test itself: if the row fitted the menu's rectangle, the check above would
        // pass without any widening. It also shows that menu_rect keeps the narrow width while the
        // card grows.
        QVERIFY(row->implicitWidth() > f.menu->menu_rect().width());
        // From a caller at 700 the narrow menu would end at 756, well inside, so the window check
        // has to use the widened card's own rectangle in scene coordinates.
        const QRectF at = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY2(at.left() >= 0 && at.right() <= 800, qPrintable(look_rect_text_of(at)));
    }

    void rows_run_their_actions_and_leave_the_menu_open() {
        DropdownFixture f;
        QVERIFY(f.window.exposed());
        QStringList released;
        f.menu->set_rows(dropdown_text_rows(3, 45, &released));
        f.menu->open();
        settle(f.driver);
        // Qt Quick finishes layout in the polish step ahead of a frame, so a frame is drawn before
        // the row's centre is clicked.
        render_frame(f.window.get());
        QQuickItem* row = find_named(f.window.content(), "dropdown_row_1");
        QVERIFY(row);
        QCOMPARE(row->property("text").toString(), "Row 1");
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, centre_of(row));
        settle(f.driver);
        QCOMPARE(released, QStringList{"Row 1"});
        QCOMPARE(f.menu->state(), "open");  // the action closes it, not the menu
    }

    // Covers the declarative route: caller and items are set as QML properties and on_release is a
    // function closing over root, whose hits property records the click.
    void a_menu_declared_in_qml_runs_its_row_functions() {
        auto window = LookWindow::material({800, 600},
                                           "    Item { id: root; objectName: 'root'; width: 100; height: 40; property int hits: 0\n"
                                           "        FixedMDDropdownMenu { objectName: 'menu'; caller: root\n"
                                           "            items: [{ viewclass: 'OneLineListItem', text: 'Hit', on_release: function() { root.hits++ } }]\n"
                                           "        }\n"
                                           "    }",
                                           "import Velmor.Uix");
        QVERIFY(window->get() && window->exposed());
        auto* menu = qobject_cast<FixedMDDropdownMenu*>(find_named(window->content(), "menu"));
        QVERIFY(menu);
        QQuickItem* root = find_named(window->content(), "root");
        ManualAnimationDriver driver;
        menu->open();
        settle(driver);
        render_frame(window->get());
        QQuickItem* row = find_named(window->content(), "dropdown_row_0");
        QVERIFY(row);
        QTest::mouseClick(window->get(), Qt::LeftButton, {}, centre_of(row));
        settle(driver);
        QCOMPARE(root->property("hits").toInt(), 1);
        menu->dismiss();
        // While open the menu is shown elsewhere in the window; dismissing must restore its
        // declared parent.
        QCOMPARE(menu->parentItem(), root);  // back where it was declared
    }

    void rows_from_qml_call_their_function() {
        DropdownFixture f;
        QVERIFY(f.window.exposed());
        QQmlEngine* engine = qml_engine_for(f.window.get());
        QJSValue log = engine->newArray();
        // The function looks dropdownLog up on the global object when it is called, and the array
        // is shared by reference, so its pushes can be read back from the engine.
        engine->globalObject().setProperty("dropdownLog", log);
        // The parentheses make this an expression, so evaluate() returns the function itself.
        QJSValue fn = engine->evaluate("(function() { dropdownLog.push('bin') })");
        f.menu->set_items({QVariantMap{{"viewclass", "IconListItem"}, {"icon", "delete"}, {"text", "Delete"},
                                       {"height", 56}, {"on_release", QVariant::fromValue(fn)}}});
        QCOMPARE(f.menu->rows_height(), 56.0);
        // The menu was never opened here: releasing a row by index does not depend on its
        // delegate.
        f.menu->release_row(0);
        f.menu->release_row(5);  // no such row
        // One entry proves both halves: row 0 ran its function once, and index 5, past the single
        // row, was ignored.
        QCOMPARE(engine->globalObject().property("dropdownLog").property("length").toInt(), 1);
    }
};

VELMOR_TEST_MAIN(TestDropdownMenu)
#include "tst_dropdown_menu.moc"
