// The sliding corner menus: the slide in after construction and its easing, the automatic hide,
// the pointer that restarts it, hide_soon and hide, the removal and on_dismissed, the height
// from the rows with the top kept, the rows' selection and select_cb, and the edit menu's
// editors and buttons.
#include "support/dialog_kit.h"

#include "support/fake_clock.h"
#include "uix/host/window_host.h"
#include "uix/menu/popup_menu.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QVariantAnimation>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

// A menu look of the given type in the upper right corner of an 800 x 600 window.
struct PopupFixture {
    FakeClock clock;
    LookWindow window{{800, 600}};
    ManualAnimationDriver driver;
    // Keeps Qt's animation timer running from the start: a timer started again later would
    // give the first frame of a new slide all the hand-driven time since the last one.
    QVariantAnimation timer_keeper;
    PopupSlideMenu* menu = nullptr;

    explicit PopupFixture(const QString& type = QStringLiteral("PopupMenu")) {
        timer_keeper.setDuration(1000);
        timer_keeper.setLoopCount(-1);
        timer_keeper.start();
        menu = qobject_cast<PopupSlideMenu*>(create_in_window(window.get(), type));
        if (menu) menu->setX(800 - menu->width());
    }
    PopupMenu* rows_menu() const { return qobject_cast<PopupMenu*>(menu); }
    QQuickItem* panel() const { return find_named(menu, QStringLiteral("popup_panel")); }
    QPointF offset() const { return panel()->position(); }
    // Runs the slide in to its end.
    void slid_in() {
        clock.advance(PopupSlideMenu::SLIDE_IN_DELAY);
        settle(driver, 520);
    }
    QQuickItem* row(const QString& type) {
        auto* item = window.add(QStringLiteral("Velmor.Uix"), type);
        rows_menu()->add_item(item);
        return item;
    }
};

}  // namespace

class TestPopupMenu : public QObject {
    Q_OBJECT

private slots:
    // Out of sight beyond the upper right corner, in after 0.01 s with an overshoot past its
    // place, out 10 s later with a swing back first, then out of its parent.
    void slides_in_and_out_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("menu") << "PopupMenu";
        QTest::newRow("edit menu") << "PopupEditMenu";
    }
    void slides_in_and_out() {
        QFETCH(QString, type);
        PopupFixture f(type);
        QVERIFY(f.menu && f.panel() && f.window.exposed());
        QQuickItem* stencil = find_named(f.menu, QStringLiteral("box_stencil"));
        QVERIFY(stencil && stencil->clip());
        QCOMPARE(stencil->size(), f.menu->size());
        const QPointF away(f.menu->width(), -f.menu->height());
        QCOMPARE(f.offset(), away);

        f.clock.advance(0.009);
        QVERIFY(!f.menu->shown());
        f.clock.advance(0.002);
        QVERIFY(f.menu->shown());
        settle(f.driver, 0);
        qreal least_x = f.offset().x();
        for (int ms = 0; ms < 520; ms += 16) {
            f.driver.step(16);
            least_x = std::min(least_x, f.offset().x());
        }
        QCOMPARE(f.offset(), QPointF(0, 0));
        QVERIFY2(least_x < 0, "the slide in overshoots its place");

        f.clock.advance(PopupSlideMenu::AUTO_HIDE_DELAY - 0.1);
        QVERIFY(f.menu->shown());
        f.clock.advance(0.2);
        QVERIFY(!f.menu->shown());
        settle(f.driver, 0);
        least_x = 0;
        for (int ms = 0; ms < 480; ms += 16) {
            f.driver.step(16);
            least_x = std::min(least_x, f.offset().x());
            QVERIFY(f.menu->is_active());
        }
        QVERIFY2(least_x < 0, "the slide out swings back first");
        settle(f.driver, 100);
        QCOMPARE(f.offset(), away);
        QVERIFY(!f.menu->is_active());
        QVERIFY(!f.menu->parentItem());
    }

    // Moves over the menu restart its 10 s; moves elsewhere in the window do not.
    void pointer_over_the_menu_restarts_the_auto_hide_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("kept");
        QTest::newRow("over it") << QPoint(600, 30) << true;
        QTest::newRow("beside it") << QPoint(200, 30) << false;
        QTest::newRow("below it") << QPoint(600, 300) << false;
    }
    void pointer_over_the_menu_restarts_the_auto_hide() {
        QFETCH(QPoint, at);
        QFETCH(bool, kept);
        PopupFixture f;
        QVERIFY(f.menu && f.window.exposed());
        f.row(QStringLiteral("PopupMenuItem"));
        f.slid_in();
        f.clock.advance(8);
        QTest::mouseMove(f.window.get(), at);
        f.clock.advance(8);
        QCOMPARE(f.menu->shown(), kept);
        f.clock.advance(2.1);
        QVERIFY(!f.menu->shown());
    }

    void hide_soon_hides_two_seconds_after_the_last_call() {
        PopupFixture f;
        QVERIFY(f.menu && f.window.exposed());
        f.slid_in();
        f.rows_menu()->hide_soon();
        f.clock.advance(1.5);
        f.rows_menu()->hide_soon();
        f.clock.advance(1.9);
        QVERIFY(f.menu->shown());
        f.clock.advance(0.2);
        QVERIFY(!f.menu->shown());
    }

    // on_dismissed fires once, while the menu is still in its parent; hide before the slide in
    // takes the menu out at once.
    void hide_removes_the_menu_data() {
        QTest::addColumn<bool>("slid_in");
        QTest::newRow("shown") << true;
        QTest::newRow("before the slide in") << false;
    }
    void hide_removes_the_menu() {
        QFETCH(bool, slid_in);
        PopupFixture f;
        QVERIFY(f.menu && f.window.exposed());
        if (slid_in) f.slid_in();
        int dismissed = 0;
        bool parented_then = false;
        connect(f.rows_menu(), &PopupMenu::on_dismissed, f.menu, [&] {
            ++dismissed;
            parented_then = f.menu->parentItem() != nullptr;
        });
        f.menu->hide();
        if (slid_in) {
            QVERIFY(f.menu->is_active());
            settle(f.driver, 520);
        }
        QVERIFY(!f.menu->is_active());
        QCOMPARE(dismissed, 1);
        QVERIFY(parented_then);
        f.menu->hide();
        f.clock.advance(PopupSlideMenu::AUTO_HIDE_DELAY + 1);
        settle(f.driver, 520);
        QCOMPARE(dismissed, 1);
        QVERIFY(!f.menu->shown());
    }

    // 20 plus the rows' heights, the rows stacked in the order added; update_height keeps the top.
    void height_follows_the_rows() {
        PopupFixture f;
        QVERIFY(f.menu && f.window.exposed());
        QCOMPARE(f.menu->size(), QSizeF(400, 20));
        QQuickItem* title = f.row(QStringLiteral("PopupMenuTitle"));
        QQuickItem* first = f.row(QStringLiteral("PopupMenuItem"));
        QQuickItem* second = f.row(QStringLiteral("PopupMenuItem"));
        QVERIFY(title && first && second);
        QCOMPARE(f.menu->height(), 140.0);
        QCOMPARE(title->width(), 400.0);
        QCOMPARE(second->mapToItem(f.panel(), QPointF(0, 0)), QPointF(0, 90));

        f.menu->setY(50);
        first->setHeight(60);
        f.rows_menu()->update_height();
        QCOMPARE(f.menu->height(), 160.0);
        QCOMPARE(f.menu->y(), 50.0);
        QCOMPARE(second->mapToItem(f.panel(), QPointF(0, 0)), QPointF(0, 110));
    }

    // The glyph button and the text both select the row; a new select_cb replaces the old one.
    void row_selected_by_its_glyph_or_text_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("glyph") << "popup_item_icon";
        QTest::newRow("text") << "popup_item_text";
    }
    void row_selected_by_its_glyph_or_text() {
        QFETCH(QString, part);
        FakeClock clock;
        LookWindow window({400, 100});
        auto* row = window.add<PopupMenuItem>(QStringLiteral("Velmor.Uix"), QStringLiteral("PopupMenuItem"));
        QVERIFY(row && window.exposed());
        row->setWidth(400);
        row->setProperty("text", QStringLiteral("Edit lap"));
        row->setProperty("icon", QStringLiteral("\uf044"));
        QSignalSpy selected(row, &PopupMenuItem::on_selected);
        int first_calls = 0;
        row->set_select_cb([&first_calls] { ++first_calls; });
        window.engine.globalObject().setProperty(QStringLiteral("popup_calls"), 0);
        const QJSValue js = window.engine.evaluate(QStringLiteral("(function() { popup_calls += 1; })"));
        row->setProperty("select_cb", QVariant::fromValue(js));

        QQuickItem* target = find_named(row, part);
        QVERIFY(target);
        render_frame(window.get());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(target));
        clock.advance(0.5);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(window.engine.globalObject().property(QStringLiteral("popup_calls")).toInt(), 1);
        QCOMPARE(first_calls, 0);
    }

    // 200 wide, 70 high plus the editors, stacked in order; the buttons fire on_ok and on_cancel.
    void edit_menu_holds_editors_over_its_buttons() {
        PopupFixture f(QStringLiteral("PopupEditMenu"));
        auto* menu = qobject_cast<PopupEditMenu*>(f.menu);
        QVERIFY(menu && f.window.exposed());
        // Owned by the menu; the menu only places them.
        auto* speed = new QQuickItem(menu);
        speed->setHeight(30);
        auto* gear = new QQuickItem(menu);
        gear->setHeight(50);
        menu->set_widgets({{QStringLiteral("speed"), speed}, {QStringLiteral("gear"), gear}});
        menu->setX(800 - menu->width());
        QCOMPARE(menu->size(), QSizeF(200, 150));
        QCOMPARE(menu->widget(QStringLiteral("gear")), gear);
        QCOMPARE(gear->mapToItem(f.panel(), QPointF(0, 0)), QPointF(5, 40));
        QCOMPARE(gear->width(), 190.0);
        f.slid_in();

        QSignalSpy ok(menu, &PopupEditMenu::on_ok);
        QSignalSpy cancel(menu, &PopupEditMenu::on_cancel);
        render_frame(f.window.get());
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, centre_of(find_named(menu, QStringLiteral("ok_button"))));
        f.clock.advance(0.5);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(cancel.count(), 0);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, centre_of(find_named(menu, QStringLiteral("cancel_button"))));
        f.clock.advance(0.5);
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(ok.count(), 1);
    }
};

VELMOR_TEST_MAIN(TestPopupMenu)
#include "tst_popup_menu.moc"
