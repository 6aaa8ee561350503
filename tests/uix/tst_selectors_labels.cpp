// Labels, layouts, selectors and compound controls: the mapped dropdown as a table, the
// slider with its number field, the rounding it shows, the label faces and scales, the icon
// label, the row container's hover, the file selector, the switch row, the slider's range, the
// choice list's tiles and the ink-tight labels.
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"

#include "uix/behaviors/hover_behavior.h"
#include "uix/compound/file_selector.h"
#include "uix/fonts/fonts.h"
#include "uix/label/compact_label.h"
#include "uix/selectors/item_selection_ref.h"
#include "uix/selectors/mapped_spinner.h"
#include "uix/selectors/slider_input_control.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::LookWindow;

namespace {

// Builds QML in the window's content (the modules at hand as U and T).
QQuickItem* selectors_build(LookWindow& w, const QByteArray& qml) {
    // The component belongs to the window's content and so outlives this function along with the
    // item it made.
    auto* c = new QQmlComponent(&w.engine, w.content());
    c->setData("import QtQuick\nimport Velmor.Uix as U\nimport Velmor.Uix.Impl as T\n" + qml, QUrl("qrc:/tests/Built.qml"));
    // Creation is split in two so that the item can get its parents before completion. A compile
    // error gives null here, and the cast below turns that into the warning path.
    QObject* o = c->beginCreate(w.engine.rootContext());
    auto* item = qobject_cast<QQuickItem*>(o);
    if (!item) {
        qWarning() << c->errorString();
        return nullptr;
    }
    // Two different parents are needed: the first owns the object and deletes it, the second
    // places it in the scene so that it is drawn and gets input.
    item->setParent(w.content());
    item->setParentItem(w.content());
    // Finishes the bindings and runs the completion handlers, which can now rely on a parent and a
    // window.
    c->completeCreate();
    return item;
}

}  // namespace

class TestSelectorsLabels : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The style has to be chosen before any control is loaded, and the
    // fonts have to be there before a label looks up its family.
    void initTestCase() {
        velmor::testing::use_material_style();
        load_app_fonts();
    }

    void mapped_spinner() {
        MappedSpinner s;
        QVariantList seen;
        // Connected before the map is set, because setting it already picks a default and emits
        // its value.
        connect(&s, &MappedSpinner::on_value, this, [&](const QVariant& v) { seen << v; });
        // The keys are given as 3, 1, 2 on purpose: the options must come out by key, and the
        // first of them becomes the text.
        s.setValueMap({{3, "and up"}, {1, "to"}, {2, "up to"}});
        QCOMPARE(s.options(), QStringList({"to", "up to", "and up"}));
        QCOMPARE(s.text(), QString("to"));
        QCOMPARE(s.current_index(), 0);
        QFont font = QGuiApplication::font();
        font.setPixelSize(16);
        // The minimum is the widest option at 16 pixels plus 20, with a floor of 120. The expected
        // width is measured with the same font, so the check holds whatever font the platform
        // provides.
        QCOMPARE(s.minimum_width(), std::max(120.0, QFontMetricsF(font).horizontalAdvance("and up") + 20));
        s.setFromValue(3);
        QCOMPARE(s.text(), QString("and up"));
        s.setFromValue(4);  // not in the map: the default text
        QCOMPARE(s.text(), QString("to"));
        QCOMPARE(s.getValueFromKey("up to"), QVariant(2));
        QVERIFY(!s.getValueFromKey("nowhere").isValid());
        // A text outside the options is accepted, but it has no value, so an invalid one is
        // emitted and returned.
        s.set_text("nowhere");
        // The four entries are the default from setValueMap, the explicit 3, the fallback from the
        // unknown 4, and the invalid value of "nowhere". The lookups by key in between add
        // nothing.
        QCOMPARE(seen, QVariantList({1, 3, 1, QVariant()}));
        QVERIFY(!s.getSelectedValue().isValid());
    }

    void mapped_spinner_orders_data() {
        QTest::addColumn<QVariant>("map");
        QTest::addColumn<QString>("default_text");  // "-": none given
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shared_value");  // the value of "same" as text
        // As text the keys would run "1", "10", "2", which is also how the map stores them.
        // Expecting one, two, ten shows that they are compared as numbers.
        QTest::newRow("numbers from a QML object sort as numbers")
            << QVariant(QVariantMap{{"10", "ten"}, {"2", "two"}, {"1", "one"}}) << "-" << QStringList{"one", "two", "ten"}
            << "one" << "";
        // Sorted by key this is 0, 1, 2. Both equal texts stay in the options, while looking up
        // "same" gives 2, the later of its two values.
        QTest::newRow("a shared text maps to the later value")
            << QVariant(QVariantList{QVariantList{1, "same"}, QVariantList{2, "same"}, QVariantList{0, "zero"}}) << "-"
            << QStringList{"zero", "same", "same"} << "zero" << "2";
        // The default wins over the first option: "B" is shown although "A" comes first.
        QTest::newRow("the given default") << QVariant(QVariantMap{{"a", "A"}, {"b", "B"}}) << "B" << QStringList{"A", "B"}
                                           << "B" << "";
        QTest::newRow("empty map: empty text") << QVariant(QVariantMap{}) << "-" << QStringList{} << "" << "";
    }
    void mapped_spinner_orders() {
        QFETCH(QVariant, map);
        QFETCH(QString, default_text);
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        QFETCH(QString, shared_value);
        MappedSpinner s;
        // The dash becomes an invalid variant, which means that no default was passed. It is
        // needed because an empty text could not be told apart from a default that is empty.
        s.setValueMap(map, default_text == "-" ? QVariant() : QVariant(default_text));
        QCOMPARE(s.options(), options);
        QCOMPARE(s.text(), text);
        // An empty expectation skips the lookup, as those maps hold no shared text.
        if (!shared_value.isEmpty()) QCOMPARE(s.getValueFromKey("same").toString(), shared_value);
    }

    void mapped_spinner_sort_key() {
        LookWindow w({300, 100});
        auto* s = w.add<MappedSpinner>("Velmor.Uix", "MappedSpinner");
        QVERIFY(s);
        // The sort function is a JavaScript value and needs an engine, which is why this test
        // opens a window.
        const QJSValue key = w.engine.evaluate("(function(v) { return -v })");
        s->setValueMap(QVariantList{QVariantList{1, "one"}, QVariantList{2, "two"}, QVariantList{3, "three"}}, QVariant(), key);
        // The keys 1, 2, 3 are sorted as -1, -2, -3, so the largest comes first.
        QCOMPARE(s->options(), QStringList({"three", "two", "one"}));
        // Nothing sets a width here, so the control takes its minimum.
        QCOMPARE(s->width(), s->minimum_width());
    }

    // From a layout rule: a JavaScript object whose keys arrive as text.
    void mapped_spinner_from_qml() {
        LookWindow w({300, 100});
        // The parentheses make the braces an object literal; without them QML would read a block
        // of statements.
        QQuickItem* s = selectors_build(w, "U.MappedSpinner { value_map: ({3: 'and up', 1: 'to', 2: 'up to'}) }");
        auto* spinner = qobject_cast<MappedSpinner*>(s);
        QVERIFY(spinner);
        QCOMPARE(spinner->options(), QStringList({"to", "up to", "and up"}));
        QCOMPARE(spinner->text(), QString("to"));
        // Although the key came in as the text "2", the value handed back has to equal the number
        // 2.
        QCOMPARE(spinner->getValueFromKey("up to"), QVariant(2));
        // The rendered box is checked as well, since the C++ text could be right while the display
        // is not bound to it.
        auto* box = velmor::testing::find_named(s, "mapped_spinner_box");
        QCOMPARE(box->property("displayText").toString(), QString("to"));
    }

    void round_half_even_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded");
        // 2.25 is exact in binary, so it is a true tie between 2.2 and 2.3, and the even last
        // digit wins.
        QTest::newRow("tie to even down") << 2.25 << 1 << 2.2;
        // The nearest double to 2.35 lies slightly above it, so this is no tie and rounds up.
        QTest::newRow("not a tie in binary") << 2.35 << 1 << 2.4;
        // The stored double is slightly below 2.675. Multiplying by 100 first would give exactly
        // 267.5 and then 2.68, so the rounding must work on the true value and not on a scaled
        // one.
        QTest::newRow("below the tie in binary") << 2.675 << 2 << 2.67;
        QTest::newRow("negative tie") << -2.25 << 1 << -2.2;
        // The two whole-number ties go opposite ways: 0.5 down to 0 and 1.5 up to 2, both even.
        QTest::newRow("half to even zero") << 0.5 << 0 << 0.0;
        QTest::newRow("half to even two") << 1.5 << 0 << 2.0;
    }
    void round_half_even() {
        QFETCH(double, x);
        QFETCH(int, decimals);
        QFETCH(double, rounded);
        // QCOMPARE allows doubles a tiny relative difference, so 2.2 need not match bit for bit,
        // yet a wrong last digit still fails.
        QCOMPARE(velmor::uix::round_half_even(x, decimals), rounded);
    }

    void slider_input_control() {
        LookWindow w({500, 100});
        auto* c = w.add<SliderInputControl>("Velmor.Uix", "SliderInputControl");
        QVERIFY(c && c->field() && w.exposed());
        c->set_filter("float");
        c->set_bounds(0, 100);
        // A tie at one decimal: the slider shows 2.2, the same half-to-even rule as in the
        // rounding table.
        c->set_value(2.25);
        QCOMPARE(c->shown_value(), 2.2);
        QCOMPARE(c->field()->text(), QString("2.2"));
        QCOMPARE(c->field()->input_filter(), QString("float"));

        QList<double> adjusted;
        connect(c, &SliderInputControl::on_incorrect_value_adjusted, this, [&](double v) { adjusted << v; });
        // A typed text is taken when the field loses focus, so the edit is wrapped in gaining and
        // losing it.
        c->field()->set_field_focus(true);
        c->field()->set_text("500");
        c->field()->set_field_focus(false);
        // The signal carries the value after clamping, 100, and not the 500 that was typed.
        QCOMPARE(adjusted, QList<double>{100});
        QCOMPARE(c->value(), 100.0);
        QCOMPARE(c->field()->text(), QString("100.0"));  // a whole decimal keeps one decimal
        // Left again unchanged: no notice.
        c->field()->set_field_focus(true);
        c->field()->set_field_focus(false);
        QCOMPARE(adjusted.size(), 1);

        c->set_filter("int");
        c->set_value(2);
        // 2.7 counts as 2, so the fraction is cut off; rounding to the nearest would have given 3.
        c->slider_moved(2.7);  // the same whole number: value untouched
        QCOMPARE(c->value(), 2.0);
        c->slider_moved(3.1);
        QCOMPARE(c->value(), 3.0);
        // With the int filter the number is shown without the decimal that the float filter adds.
        QCOMPARE(c->field()->text(), QString("3"));
    }

    // A number typed into the rendered field is taken by Enter as by Tab: a whole number, and a
    // value past the bounds clamped.
    void slider_input_takes_a_typed_value_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("Enter") << int(Qt::Key_Return) << "3" << 3.0;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "2" << 2.0;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "3" << 3.0;
        // The upper bound is 4, so 9 must end up as 4 both in the value and in the field's text.
        QTest::newRow("Enter past the bounds") << int(Qt::Key_Return) << "9" << 4.0;
    }
    void slider_input_takes_a_typed_value() {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(double, value);
        LookWindow w({500, 100});
        auto* c = w.add<SliderInputControl>("Velmor.Uix", "SliderInputControl");
        QVERIFY(c && c->field() && w.exposed());
        // The control needs a real size so that the editor has an area to click.
        c->setSize({400, 40});
        c->set_filter("int");
        c->set_bounds(1, 4);
        // The start value 1 differs from each expected result, so a key that commits nothing
        // cannot pass.
        c->set_value(1);
        auto* editor = c->field()->findChild<QQuickItem*>("field_editor");
        QVERIFY(editor);
        // The click takes window coordinates, so the editor's centre is mapped from its own
        // coordinates first.
        const QPoint at = editor->mapToScene(QPointF(editor->width() / 2, editor->height() / 2)).toPoint();
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, at);
        // Keys go to the item with focus, so typing waits until the click has moved it to the
        // editor.
        QTRY_VERIFY(editor->hasActiveFocus());
        // Selects the "1" already there so that the typed digit replaces it. Otherwise typing 3
        // would give 13 or 31, and clamping would turn that into 4.
        QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
        for (QChar ch : typed) QTest::keyClick(w.get(), ch.toLatin1());
        QTest::keyClick(w.get(), Qt::Key(key));
        QCOMPARE(c->value(), value);
        QCOMPARE(c->field()->text(), QString::number(value));
    }

    void field_label_faces() {
        LookWindow w({300, 100});
        QQuickItem* label = w.add("Velmor.Uix", "FieldLabel");
        QVERIFY(label);
        QCOMPARE(label->property("font").value<QFont>().family(), font_family_for_weight("light"));
        label->setProperty("weight", "bold");
        QCOMPARE(label->property("font").value<QFont>().family(), font_family_for_weight("bold"));
        // If the bold family were empty, the comparison above could pass without any font being
        // loaded.
        QCOMPARE(font_family_for_weight("bold").isEmpty(), false);
    }

    void auto_shrink_label_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("wider text") << "A text that is much wider than the label" << true;
        QTest::newRow("narrow text") << "ok" << false;
    }
    void auto_shrink_label() {
        QFETCH(QString, text);
        QFETCH(bool, shrinks);
        LookWindow w({300, 100});
        QQuickItem* label = w.add("Velmor.Uix", "AutoShrinkFieldLabel");
        QVERIFY(label);
        label->setWidth(100);
        label->setProperty("text", text);
        // The implicit width is that of the unscaled text. A text 250 wide in a label of 100 would
        // give a scale of 0.4, while one that fits stays at 1 and is not enlarged.
        const double text_width = label->implicitWidth();
        QCOMPARE(label->scale(), shrinks ? 100.0 / text_width : 1.0);
        // Scaling about the centre keeps a shrunken text in the middle of its label.
        QCOMPARE(label->transformOrigin(), QQuickItem::Center);
    }

    void icon_with_label_data() {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("glyph_of");
        QTest::addColumn<double>("line_height");
        QTest::newRow("glyph alone") << "upload" << "" << "upload" << 1.0;
        // The caption holds a tag on purpose, to go with the plain text check below. A caption
        // also raises the glyph's line height from 1.0 to 1.2.
        QTest::newRow("glyph over a caption") << "upload" << "Upload <b>" << "upload" << 1.2;
        // An unknown name falls back to the glyph called "blank", so the label needs no special
        // case for it.
        QTest::newRow("unknown icon: blank") << "no-such-icon" << "" << "blank" << 1.0;
    }
    void icon_with_label() {
        QFETCH(QString, icon);
        QFETCH(QString, caption);
        QFETCH(QString, glyph_of);
        QFETCH(double, line_height);
        LookWindow w({300, 100});
        QQuickItem* label = w.add("Velmor.Uix", "IconWithLabel");
        QVERIFY(label);
        label->setProperty("icon", icon);
        label->setProperty("icon_label", caption);
        auto* glyph = velmor::testing::find_named(label, "icon_glyph");
        auto* text = velmor::testing::find_named(label, "icon_caption");
        QCOMPARE(glyph->property("text").toString(), material_icon_glyph(glyph_of));
        QCOMPARE(glyph->property("lineHeight").toDouble(), line_height);
        QCOMPARE(text->isVisible(), !caption.isEmpty());
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));  // outside text stays plain
    }

    void button_box_hover_data() {
        QTest::addColumn<QString>("touch_behavior");
        QTest::addColumn<bool>("lit");
        QTest::newRow("process") << "process" << true;
        QTest::newRow("grab") << "grab" << true;
        QTest::newRow("ignore") << "ignore" << false;
    }
    void button_box_hover() {
        QFETCH(QString, touch_behavior);
        QFETCH(bool, lit);
        velmor::testing::FakeClock clock;
        LookWindow w({300, 100});
        HoverManager manager;
        manager.start(w.get());
        QQuickItem* row = w.add("Velmor.Uix", "ButtonBoxLayout");
        QVERIFY(row && w.exposed());
        row->setSize({200, 50});
        row->setProperty("touch_behavior", touch_behavior);
        // The point is the middle of the 200 by 50 row. The event goes through the manager
        // directly, so no real mouse movement is involved.
        manager.dispatch(HoverEvent::Begin, 1, QPointF(100, 25));
        // Hovering is noted for each of the three behaviours, "ignore" included; what differs is
        // the background colour.
        QVERIFY(row->property("hovered").toBool());
        auto* background = velmor::testing::find_named(row, "row_background");
        // The expected colour is read from the row itself, so a change of palette does not break
        // the test.
        const QColor expected = row->property(lit ? "hovered_color" : "background_color").value<QColor>();
        QCOMPARE(background->property("color").value<QColor>(), expected);
        QCOMPARE(background->property("radius").toDouble(), 8.0);
    }

    void file_selector() {
        LookWindow w({400, 100});
        // The callback stores its argument in a property of the selector, which lets the test see
        // later which object was passed.
        QQuickItem* s = selectors_build(w, R"QML(
            U.FileSelector {
                property var released: null
                width: 380
                text: "IMPORT"
                button_release_cb: function(selector) { released = selector }
            })QML");
        QVERIFY(s && w.exposed());
        auto* name = velmor::testing::find_named(s, "file_selector_name");
        // Without a path the name shows a placeholder text.
        QCOMPARE(name->property("text").toString(), QString("No file imported"));
        s->setProperty("file_path", "/data/logs/log.csv");
        QCOMPARE(name->property("text").toString(), QString("log.csv"));
        // The name is what follows the last separator, for backslashes as for slashes, and a space
        // inside it is kept.
        s->setProperty("file_path", "C:\\logs\\run 2.csv");
        QCOMPARE(name->property("text").toString(), QString("run 2.csv"));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(velmor::testing::find_named(s, "file_selector_button")));
        QCOMPARE(s->property("released").value<QObject*>(), s);
        // The same path again still notifies.
        auto* selector = qobject_cast<FileSelector*>(s);
        QVERIFY(selector);
        // The spy starts after the two earlier paths, so it counts just the repeated assignment.
        QSignalSpy changed(selector, &FileSelector::file_pathChanged);
        selector->set_file_path(selector->file_path());
        QCOMPARE(changed.count(), 1);
    }

    void label_switch_follows_active() {
        LookWindow w({400, 100});
        QQuickItem* s = w.add("Velmor.Uix", "LabelSwitch");
        QVERIFY(s && w.exposed());
        auto* toggle = velmor::testing::find_named(s, "label_switch_toggle");
        // The state has to travel both ways: setting active moves the toggle, and the click below
        // must write back to active.
        s->setProperty("active", true);
        QVERIFY(toggle->property("checked").toBool());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(toggle));
        QVERIFY(!s->property("active").toBool());
        QCOMPARE(s->height(), 40.0);
    }

    void slider_keeps_its_value_data() {
        QTest::addColumn<bool>("auto_adjust");
        QTest::addColumn<double>("value");
        QTest::newRow("kept") << false << 50.0;
        QTest::newRow("clamped") << true << 30.0;
    }
    void slider_keeps_its_value() {
        QFETCH(bool, auto_adjust);
        QFETCH(double, value);
        LookWindow w({300, 100});
        QQuickItem* s = w.add("Velmor.Uix", "BetterMDSlider");
        QVERIFY(s);
        s->setProperty("value_auto_adjust", auto_adjust);
        // The value is set before the maximum falls below it, so it is the change of range that
        // decides between keeping 50 and pulling it down to 30.
        s->setProperty("value", 50);
        s->setProperty("max", 30);
        QCOMPARE(s->property("value").toDouble(), value);
    }

    // Each choice list excludes only its own tiles; the tiles are made once.
    void item_selector_views() {
        LookWindow w({800, 600});
        QQuickItem* root = selectors_build(w, R"QML(
            Row {
                property alias first: a
                property alias second: b
                U.ItemSelectorView {
                    id: a
                    width: 400; height: 500
                    item_references: [
                        T.ItemSelectionRef { title: "Toast"; key: "toast" },
                        T.ItemSelectionRef { title: "Sound"; key: "sound" }
                    ]
                }
                U.ItemSelectorView {
                    id: b
                    width: 400; height: 500
                    item_references: [ T.ItemSelectionRef { title: "Colour"; key: "colour" } ]
                }
            })QML");
        QVERIFY(root && w.exposed());
        auto* a = root->property("first").value<QQuickItem*>();
        auto* b = root->property("second").value<QQuickItem*>();
        // Both lists name their tiles from 0, so the search has to start at the list and not at
        // the root.
        QQuickItem* toast = velmor::testing::find_named(a, "item_tile_0");
        QQuickItem* sound = velmor::testing::find_named(a, "item_tile_1");
        QQuickItem* colour = velmor::testing::find_named(b, "item_tile_0");
        QVERIFY(toast && sound && colour);
        QCOMPARE(toast->height(), 150.0);
        // The click in the second list comes first. If both lists shared one exclusive group, the
        // following click on Sound would uncheck Colour.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(colour));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(sound));
        QVERIFY(colour->property("checked").toBool());
        QVERIFY(sound->property("checked").toBool());
        QCOMPARE(a->property("selected_item").value<ItemSelectionRef*>()->key().toString(), QString("sound"));
        QCOMPARE(b->property("selected_item").value<ItemSelectionRef*>()->key().toString(), QString("colour"));
        // Tiles of one list differ in their selected colour.
        QVERIFY(sound->property("selected_color").value<QColor>() != toast->property("selected_color").value<QColor>());
        // Within one list the choice is exclusive: checking Toast releases Sound and moves
        // selected_item to it.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(toast));
        QVERIFY(!sound->property("checked").toBool());
        QCOMPARE(a->property("selected_item").value<ItemSelectionRef*>()->key().toString(), QString("toast"));
        // A later list of references builds no tiles.
        a->setProperty("item_references", QVariant());
        QVERIFY(velmor::testing::find_named(a, "item_tile_1"));
    }

    void compact_label_is_its_ink() {
        CompactLabel label;
        label.set_font_size(40);
        // These letters have neither ascenders nor descenders, so their ink is far lower than the
        // full line, well under the limit of 0.7.
        label.set_text("ace");
        const qreal line = label.line_height_at(40);
        // An empty texture would also pass the upper limit below, so its height is checked to be
        // above zero first.
        QVERIFY(label.texture_size().height() > 0);
        QVERIFY2(label.texture_size().height() < line * 0.7,
                 qPrintable(QString("%1 of %2").arg(label.texture_size().height()).arg(line)));
        QCOMPARE(label.implicitHeight(), label.texture_size().height());
        label.set_ink_box(false);
        // With the ink box off, the height is the whole line rounded up to full pixels.
        QCOMPARE(label.texture_size().height(), std::ceil(line));
        // Markup is set while the ink box is off and measured after it is on again, so the tags
        // must not bring the full line height back.
        label.set_markup(true);
        label.set_text("[b]ace[/b]");
        label.set_ink_box(true);
        QVERIFY(label.texture_size().height() < line * 0.7);
    }

    void scaled_compact_label() {
        velmor::testing::FakeClock clock;
        ScaledCompactLabel label;
        label.set_text("88.8");
        label.set_requested_font_size(30);
        label.set_requested_font_size(40);  // starts the wait over
        // After 1/120 of a second the wait is not over: the size is still 15, and neither request
        // has been applied. The fake clock moves the time, so the test does not sleep.
        clock.advance(1.0 / 120);
        QCOMPARE(label.font_size(), 15.0);
        clock.advance(1.0 / 60);
        // The request of 40 is not used as the font size itself; the size becomes the line height
        // at 40, rounded. The earlier request of 30 leaves no trace.
        QCOMPARE(label.font_size(), std::round(label.line_height_at(40)));
        QVERIFY(label.ink_box());
        // A target narrower than the text scales it down by target over text width. The much wider
        // target below shows the cap: the scale stops at 1 and does not enlarge.
        label.setProperty("scale_target_width", 10);
        QCOMPARE(label.draw_scale(), 10 / label.texture_size().width());
        label.setProperty("scale_target_width", 10000);
        QCOMPARE(label.draw_scale(), 1.0);
    }
};

VELMOR_TEST_MAIN(TestSelectorsLabels)
#include "tst_selectors_labels.moc"
