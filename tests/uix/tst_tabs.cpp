// The tab panel (labels inserted counted from the end, contents in the order of adding, no
// swiping) and the small tab layout (slides by list order, titles read once).
#include "uix/tabs/fixed_md_tabs.h"
#include "uix/tabs/tab_layout.h"
#include "support/animation_driver.h"
#include "support/log_capture.h"
#include "support/look_window.h"

#include <QFont>
#include <QQmlComponent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::ManualAnimationDriver;

namespace {

// The object name equals the title, so a tab can be looked up by either. Without a parent the
// caller owns the tab and has to delete it.
FixedMDTabsBase* tab(const QString& title, QQuickItem* parent = nullptr) {
    auto* t = new FixedMDTabsBase(parent);
    t->set_title(title);
    t->setObjectName(title);
    return t;
}

QStringList names(const std::vector<FixedMDTabsBase*>& contents) {
    QStringList n;
    for (auto* c : contents) n << c->title();
    return n;
}

// Depth-first search that returns the first match, or null when there is none or root is null. An
// empty text accepts an item whatever its text property holds. Visibility is not checked, so a
// hidden item can be returned.
QQuickItem* find_item(QQuickItem* root, const QString& name, const QString& text = {}) {
    if (!root) return nullptr;
    if (root->objectName() == name && (text.isEmpty() || root->property("text").toString() == text)) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_item(child, name, text)) return found;
    return nullptr;
}

// An animation registers with the animation timer through two queued calls; then time moves.
void slide(ManualAnimationDriver& driver) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Goes 50 ms past the length of a slide, so one step is enough to finish it.
    driver.step(TabLayout::kSlideMs + 50);
}

// Scene coordinates rounded to a whole pixel, the form in which the mouse functions of Qt Test
// take a position in the window. The item needs its final size first, so the bar has to be laid
// out before this is called.
QPoint centre(QQuickItem* item) { return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint(); }

// The tab button of a label, found from its title inside it.
QQuickItem* tab_button_of(QQuickItem* title) {
    // Climbs the parent items until one is named "tab_label", and gives null when the top is
    // reached without finding it. The title may sit at any depth inside the button.
    QQuickItem* item = title;
    while (item && item->objectName() != "tab_label") item = item->parentItem();
    return item;
}

// Picks out the warnings in which the QML engine reports a binding loop. The tests that use it
// create their LogCapture before loading the look, so loops found during loading are included.
QStringList binding_loops() {
    QStringList loops;
    for (const QString& w : velmor::testing::LogCapture::warnings())
        if (w.contains("Binding loop")) loops << w;
    return loops;
}

}  // namespace

class TestTabs : public QObject {
    Q_OBJECT

private slots:
    void labels_are_inserted_from_the_end_data() {
        QTest::addColumn<QList<int>>("indexes");  // for D, E, F added after A, B, C
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("append") << QList<int>{0, 0} << QStringList{"A", "B", "C", "D", "E"};
        QTest::newRow("before last") << QList<int>{0, 1} << QStringList{"A", "B", "C", "E", "D"};
        // An index larger than the number of labels puts the label first. D at 2 from the end
        // gives A, D, B, C; E at 9 then goes to the front, giving E, A, D, B, C.
        QTest::newRow("far from the end") << QList<int>{2, 9} << QStringList{"E", "A", "D", "B", "C"};
        // Each index counts from the end of the bar as it is at that moment. D at 0 gives A, B, C,
        // D; E at 1 goes before D; F at 2 goes before E, giving A, B, C, F, E, D.
        QTest::newRow("frame order") << QList<int>{0, 1, 2} << QStringList{"A", "B", "C", "F", "E", "D"};
    }
    void labels_are_inserted_from_the_end() {
        QFETCH(QList<int>, indexes);
        QFETCH(QStringList, labels);
        FixedMDTabs tabs;
        // The panel is passed as parent, so these tabs are deleted along with it when the test
        // ends.
        for (const char* t : {"A", "B", "C"}) tabs.add_widget(tab(t, &tabs));
        QStringList added;
        const QStringList more{"D", "E", "F"};
        // The length of indexes decides how many tabs are added, so F is used just by the row with
        // three indexes. A row with more than three would read past the end of more.
        for (int i = 0; i < indexes.size(); ++i) {
            tabs.add_widget(tab(more[i], &tabs), indexes[i]);
            added << more[i];
        }
        QCOMPARE(tabs.label_texts(), labels);
        QCOMPARE(names(tabs.contents()), QStringList({"A", "B", "C"}) + added);  // order of adding
    }

    void switching_shows_one_content_and_reports_it() {
        FixedMDTabs tabs;
        for (const char* t : {"A", "B", "C"}) tabs.add_widget(tab(t, &tabs));
        auto* d = tab("D", &tabs);
        // From here on the two orders differ: the labels read A, B, D, C while the contents are A,
        // B, C, D. D is therefore label 2 and content 3, which the checks after the tap tell
        // apart.
        tabs.add_widget(d, 1);  // label before C, content last
        QCOMPARE(tabs.carousel_index(), 0);
        // Created after the tabs are added, so a signal sent while adding is not counted.
        QSignalSpy switched(&tabs, &FixedMDTabs::on_tab_switch);

        tabs.label_tapped(d->tab_label());
        QCOMPARE(switched.count(), 1);
        QCOMPARE(switched.at(0).at(1).value<FixedMDTabsBase*>(), d);
        QCOMPARE(switched.at(0).at(3).toString(), QString("D"));
        QCOMPARE(tabs.carousel_index(), 3);
        QCOMPARE(tabs.current_label_index(), 2);
        for (auto* c : tabs.contents()) {
            QCOMPARE(c->isVisible(), c == d);
            QCOMPARE(c->tab_label()->active(), c == d);  // the labels of one panel exclude each other
        }
        // Asking for the tab already shown sends no second signal, so listeners do not react to a
        // change that did not happen.
        tabs.switch_tab(d);  // already shown
        QCOMPARE(switched.count(), 1);
        // This tab has no parent, so the unique_ptr frees it. Its label belongs to no bar here,
        // and a tap on it must leave the panel as it is.
        const std::unique_ptr<FixedMDTabsBase> stranger(tab("X"));
        tabs.label_tapped(stranger->tab_label());  // a label of no panel of ours
        QCOMPARE(switched.count(), 1);
    }

    void label_style_follows_the_panel() {
        FixedMDTabs tabs;
        tabs.setWidth(600);
        auto* a = tab("A", &tabs);
        tabs.add_widget(a);
        tabs.add_widget(tab("B", &tabs));
        // Unset colours: derived from the dark background; stretched labels share the width.
        QCOMPARE(a->tab_label()->text_color_active(), QColor::fromRgbF(1, 1, 1, 1));
        QCOMPARE(a->tab_label()->text_color_normal(), QColor::fromRgbF(1, 1, 1, 0.7f));
        // Stretched labels divide the bar evenly: 600 over two tabs gives 300 each.
        QCOMPARE(a->tab_label()->label_width(), 300.0);
        // The fixed width takes effect here with stretching turned off. The labels already in the
        // bar follow the new settings without being added again.
        tabs.set_allow_stretch(false);
        tabs.set_fixed_tab_label_width(120);
        tabs.set_text_color_normal(QColor("#808080"));
        QCOMPARE(a->tab_label()->label_width(), 120.0);
        QCOMPARE(a->tab_label()->text_color_normal(), QColor("#808080"));
        // An invalid colour counts as unset, so the derived colour comes back in place of the
        // grey. With the light background set next, that is black at 0.54 instead of white at 0.7.
        tabs.set_text_color_normal(QColor());
        tabs.set_background_color(QColor("#f0f0f0"));
        QCOMPARE(a->tab_label()->text_color_normal(), QColor::fromRgbF(0, 0, 0, 0.54f));
    }

    void label_text_follows_title_and_icon() {
        FixedMDTabsBase t;
        QSignalSpy text(t.tab_label(), &FixedMDTabsLabel::textChanged);
        t.set_title("Events");
        QCOMPARE(t.tab_label()->text(), QString("Events"));
        t.set_title_is_capital(true);
        QCOMPARE(t.tab_label()->text(), QString("EVENTS"));
        t.set_icon("account");
        // The code point lies above 0xFFFF, so it does not fit one QChar. fromUcs4 turns it into
        // the surrogate pair 0xDB80, 0xDC04; a cast to QChar would lose the upper bits.
        const char32_t account = 0xF0004;
        QCOMPARE(t.tab_label()->icon_glyph(), QString::fromUcs4(&account, 1));
        // The title, the capitals and the icon have been set by now. Just a lower bound is
        // checked, so a setter may send the signal more than once.
        QVERIFY(text.count() >= 3);
        t.set_icon("no-such-icon");
        QVERIFY(t.tab_label()->icon_glyph().isEmpty());
    }

    void non_tabs_are_plain_children() {
        FixedMDTabs tabs;
        QQuickItem plain;
        tabs.add_widget(&plain);
        QCOMPARE(plain.parentItem(), &tabs);
        QVERIFY(tabs.contents().empty());
        // With no tab added there is no current content, and the index is -1. The plain item does
        // not count as one.
        QCOMPARE(tabs.carousel_index(), -1);
        // The item is a local variable, so it is taken out of the panel before both go out of
        // scope.
        plain.setParentItem(nullptr);
    }

    void look_taps_labels_and_never_swipes() {
        velmor::testing::ManualAnimationDriver driver;
        velmor::testing::LookWindow window({600, 400});
        QQmlComponent component(&window.engine);
        component.setData("import QtQuick\nimport Velmor.Uix\n"
                          "FixedMDTabs { width: 600; height: 400\n"
                          "  FixedMDTabsBase { objectName: 'A'; title: 'A' }\n"
                          "  FixedMDTabsBase { objectName: 'B'; title: 'B' }\n"
                          "  FixedMDTabsBase { objectName: 'C'; title: 'C' } }\n",
                          QUrl("qrc:/test/Tabs.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* tabs = qobject_cast<FixedMDTabs*>(object.get());
        QVERIFY(tabs);
        // Sets the visual parent alone. The unique_ptr still owns the panel, which is why it is
        // detached again at the end of the test.
        tabs->setParentItem(window.content());
        QVERIFY(window.exposed());
        auto* d = tab("D");
        // Made without a parent, the tab is placed under the carousel by add_widget. The test
        // still deletes it by hand at the end, after detaching it.
        tabs->add_widget(d, 1);
        QCOMPARE(tabs->label_texts(), QStringList({"A", "B", "D", "C"}));
        QCOMPARE(d->parentItem(), tabs->carousel());
        (void)window.get()->grabWindow();  // lays out the bar

        QQuickItem* label = find_item(window.content(), "tab_label", "D");
        QVERIFY(label);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(label));
        QCOMPARE(tabs->current_tab(), d);

        // A long horizontal drag over the content changes nothing.
        const QPoint from(500, 250), to(20, 250);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // Thirteen moves of 40 pixels, from x 500 down to 20, cover 480 of the 600 pixels. Small
        // steps resemble a real drag, which a swipe handler would need in order to take hold.
        for (int x = from.x(); x >= to.x(); x -= 40) QTest::mouseMove(window.get(), QPoint(x, 250));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        // Gives an animation started by the drag time to run, so a late change of tab would be
        // seen by the next check.
        driver.step(500);
        QCOMPARE(tabs->current_tab(), d);
        d->setParentItem(nullptr);
        delete d;
        tabs->setParentItem(nullptr);
    }

    // Fixed tabs (a width of the panel's) and free ones (as wide as their title and icon), with
    // the icon before or above the title: the bar lays out without a binding loop, each title and
    // icon centred in its tab, a long title of a fixed tab set smaller or on two lines, one too
    // long for that cut short, a free tab grown to its title.
    void bar_lays_out_fixed_and_free_tabs_without_binding_loops() {
        velmor::testing::LogCapture capture;
        velmor::testing::LookWindow window({800, 300});
        QQmlComponent component(&window.engine);
        component.setData("import QtQuick\nimport Velmor.Uix\n"
                          "Column { width: 800\n"
                          "  FixedMDTabs { objectName: 'fixed'; width: 800; height: 120\n"
                          "    allow_stretch: false; fixed_tab_label_width: 130\n"
                          "    FixedMDTabsBase { title: 'Events'; icon: 'account' }\n"
                          "    FixedMDTabsBase { title: 'A rather long title'; icon: 'account'; title_icon_mode: 'Top' }\n"
                          "    FixedMDTabsBase { title: 'A title too long for its tab' }\n"
                          "    FixedMDTabsBase { title: 'A title far too long to be read whole in a tab of this width' } }\n"
                          "  FixedMDTabs { objectName: 'free'; width: 800; height: 120\n"
                          "    allow_stretch: false; fixed_tab_label_width: 0\n"
                          "    FixedMDTabsBase { objectName: 'go'; title: 'Go' }\n"
                          "    FixedMDTabsBase { title: 'Settings'; icon: 'account' }\n"
                          "    FixedMDTabsBase { title: 'Results'; icon: 'account'; title_icon_mode: 'Top' } } }\n",
                          QUrl("qrc:/test/Bars.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(object.get());
        root->setParentItem(window.content());
        QVERIFY(window.exposed());
        (void)window.get()->grabWindow();
        // Bindings are evaluated as the bar is laid out, so the grab above has to come first or a
        // loop could be missed.
        QVERIFY2(binding_loops().isEmpty(), qPrintable(binding_loops().join('\n')));

        struct Expected {
            const char* title;
            qreal width;  // 0: as wide as the contents with their padding
            bool cut;
        };
        for (const Expected& e : {Expected{"Events", 130, false}, Expected{"A rather long title", 130, false},
                                  Expected{"A title too long for its tab", 130, false},
                                  Expected{"A title far too long to be read whole in a tab of this width", 130, true},
                                  Expected{"Go", 0, false},
                                  Expected{"Settings", 0, false}, Expected{"Results", 0, false}}) {
            // The search goes through both bars and takes the first match, so each title has to be
            // unique among all the tabs in the look.
            QQuickItem* title = find_item(root, "tab_title", e.title);
            QVERIFY2(title, e.title);
            QQuickItem* button = tab_button_of(title);
            QVERIFY(button);
            // The title's parent item holds the icon and the title together, so its size is that
            // of the whole content of the tab. A width of 0 would mean that it has not been laid
            // out, and the checks below would prove little.
            QQuickItem* grid = title->parentItem();
            QVERIFY(grid->width() > 0);
            // A free tab is its content plus 24 of padding, but at least 72. Content 30 wide gives
            // 54 and so 72, while content 100 wide gives 124.
            const qreal expected = e.width > 0 ? e.width : std::max(72.0, grid->width() + 24);
            QCOMPARE(button->width(), expected);
            QCOMPARE(title->property("truncated").toBool(), e.cut);
            QVERIFY2(title->mapToItem(button, {0, 0}).x() >= 0 &&
                         title->mapToItem(button, {title->width(), 0}).x() <= button->width(),
                     e.title);
            const QPointF mid = grid->mapToItem(button, {grid->width() / 2, grid->height() / 2});
            // Rounded to whole pixels, because content and tab can differ by a fraction of a
            // pixel: centres at 64.8 and 65 both count as 65.
            QCOMPARE(qRound(mid.x()), qRound(button->width() / 2));
            QCOMPARE(qRound(mid.y()), qRound(button->height() / 2));
        }

        // A free tab follows a new title, still without a loop.
        auto* go = root->findChild<FixedMDTabsBase*>("go");
        QVERIFY(go);
        go->set_title("Go further than this");
        (void)window.get()->grabWindow();
        QQuickItem* longer = find_item(root, "tab_title", "Go further than this");
        QVERIFY(longer);
        // The minimum of 72 is left out of this sum, since the new title is long enough to exceed
        // it; the next check confirms that.
        QCOMPARE(tab_button_of(longer)->width(), longer->parentItem()->width() + 24);
        QVERIFY(tab_button_of(longer)->width() > 72);
        QVERIFY2(binding_loops().isEmpty(), qPrintable(binding_loops().join('\n')));
        root->setParentItem(nullptr);
    }

    // The root frame's bar on a phone: six fixed tabs of 66 or five of 80. A title is set
    // smaller or put on two lines before it is cut, and stays inside its tab and the bar.
    void narrow_fixed_tabs_keep_their_titles_readable_data() {
        QTest::addColumn<qreal>("tab_width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("Dashboard with its icon, 66") << 66.0 << "Dashboard" << "play-box" << 1 << false;
        QTest::newRow("Events, 66") << 66.0 << "Events" << "" << 1 << false;
        // The one row whose title is still cut: two lines are used first, and the rest of the text
        // is dropped after that.
        QTest::newRow("an event's title on two lines, 80") << 80.0 << "Harrowmere Club Track Day" << "" << 2 << true;
        QTest::newRow("two words on two lines, 66") << 66.0 << "Kestrel Ridge" << "" << 2 << false;
    }
    void narrow_fixed_tabs_keep_their_titles_readable() {
        QFETCH(qreal, tab_width);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        velmor::testing::LogCapture capture;
        velmor::testing::LookWindow window({400, 200});
        QQmlComponent component(&window.engine);
        // The title and icon are pasted into QML strings in single quotes, so a test row with an
        // apostrophe in either would not load. An empty icon becomes icon: '', a tab without one.
        component.setData(QStringLiteral("import QtQuick\nimport Velmor.Uix\n"
                                         "FixedMDTabs { width: 400; height: 120; allow_stretch: false; fixed_tab_label_width: %1\n"
                                         "  FixedMDTabsBase { title: '%2'; icon: '%3' } }\n")
                              .arg(tab_width)
                              .arg(title, icon)
                              .toUtf8(),
                          QUrl("qrc:/test/NarrowBar.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(object.get());
        root->setParentItem(window.content());
        QVERIFY(window.exposed());
        (void)window.get()->grabWindow();
        QVERIFY2(binding_loops().isEmpty(), qPrintable(binding_loops().join('\n')));
        QQuickItem* text = find_item(root, "tab_title", title);
        QVERIFY(text);
        QQuickItem* button = tab_button_of(text);
        QVERIFY(button);
        QCOMPARE(button->width(), tab_width);
        // lineCount and truncated are properties of the QML Text, read after the grab because they
        // depend on the width the layout gave it.
        QCOMPARE(text->property("lineCount").toInt(), lines);
        QCOMPARE(text->property("truncated").toBool(), cut);
        // The smallest size a title may shrink to. A font set in points has a pixelSize of -1 and
        // would fail here as well.
        QVERIFY(text->property("font").value<QFont>().pixelSize() >= 10);
        // The title's rectangle in the button's own frame, so all four sides can be compared with
        // 0 and the button's size wherever the tab lies in the bar.
        const QRectF box = text->mapRectToItem(button, QRectF(0, 0, text->width(), text->height()));
        QVERIFY2(box.left() >= 0 && box.right() <= button->width() && box.top() >= 0 && box.bottom() <= button->height(),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        root->setParentItem(nullptr);
    }

    void tablayout_slides_by_list_order() {
        ManualAnimationDriver driver;
        velmor::testing::LookWindow window({400, 300});  // animations run with a window's animation driver in place
        QQmlComponent component(&window.engine);
        component.setData("import QtQuick\nimport Velmor.Uix\nimport Velmor.Uix.Impl as T\n"
                          "TabLayout { width: 400; height: 300\n"
                          "  T.TabPage { name: 'live'; title: 'Live' }\n"
                          "  T.TabPage { name: 'recent'; title: 'Recent' }\n"
                          "  T.TabPage { name: 'upcoming'; title: 'Upcoming' } }\n",
                          QUrl("qrc:/test/Layout.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* layout = qobject_cast<TabLayout*>(object.get());
        QVERIFY(layout);
        // No page is current until the layout is in a window, so the index is read before the
        // parent is set.
        QCOMPARE(layout->current_index(), -1);
        layout->setParentItem(window.content());
        QVERIFY(window.exposed());
        QCOMPARE(layout->titles(), QStringList({"Live", "Recent", "Upcoming"}));
        QTRY_COMPARE(layout->current_index(), 0);  // the first page shows on the next frame, without a slide
        QCOMPARE(layout->slide_direction(), 0);
        QCOMPARE(layout->title_color(0), QColor::fromRgbF(1, 1, 1, 1));
        QCOMPARE(layout->title_color(1), QColor::fromRgbF(0.55, 0.55, 0.55, 1));

        // The pages are in the order in which the look declares them: 0 is live, 1 is recent and 2
        // is upcoming. The directions below follow from these positions.
        const auto& pages = layout->pages();
        layout->switch_to(pages[2]);
        QCOMPARE(layout->slide_direction(), 1);  // later in the list: slides left
        // Read before time moves, so this is the start of the slide: one layout width, 400, to the
        // right. Once slide() has run, the page is at 0 and the old page is hidden.
        QCOMPARE(pages[2]->x(), 400.0);          // comes in from the right
        slide(driver);
        QCOMPARE(layout->slide_progress(), 1.0);
        QCOMPARE(pages[2]->x(), 0.0);
        QVERIFY(!pages[0]->isVisible());
        // From page 2 to page 1 the index falls, so the direction is -1 and the start is -400, the
        // mirror image of the slide before.
        layout->switch_to(pages[1]);
        QCOMPARE(layout->slide_direction(), -1);  // earlier: slides right
        QCOMPARE(pages[1]->x(), -400.0);          // comes in from the left
        slide(driver);
        QCOMPARE(pages[1]->x(), 0.0);
        layout->switch_to(pages[1]);
        QCOMPARE(layout->slide_direction(), 0);  // the page shown: no slide
        // Progress is already at its end without the driver being stepped, so nothing is left
        // running after a switch to the page shown.
        QCOMPARE(layout->slide_progress(), 1.0);

        pages[1]->setProperty("title", "Changed");
        QCOMPARE(layout->titles().at(1), QString("Recent"));  // read once, when built
        layout->setParentItem(nullptr);
    }
};

VELMOR_TEST_MAIN(TestTabs)
#include "tst_tabs.moc"
