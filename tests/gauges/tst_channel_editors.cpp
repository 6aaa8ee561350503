// The gauges' editor forms: the Gauge Overrides page (initialisation, steps, refused input) and
// the digital gauge's Text Values tab (unique keys, in-place edits, deleting and renumbering),
// the tab also through its look by mouse and by touch.
#include "gauges/customization/channel_preferences.h"
#include "gauges/digital/digital_gauge_text_values.h"
#include "gauges/customization/form_input.h"

#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/test_main.h"

#include <memory>
#include <QPointingDevice>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::gauges;

namespace {

// The nth visible item of that name below root, in item order (delegates are items, not
// QObject children).
void editors_find_collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    // A hidden item ends the search for its whole subtree, so nothing beneath it is ever found.
    if (!item->isVisible()) return;
    // Items of no width are skipped as well: they carry the name but offer nothing to click. A
    // match does not stop the descent, so its children are still searched.
    if (item->objectName() == name && item->width() > 0) out.push_back(item);
    for (QQuickItem* child : item->childItems()) editors_find_collect(child, name, out);
}

// Counts from 0 and returns null when there are too few matches, which lets a test poll for a row
// to appear or to go. The order is that of the item tree, not of the positions on screen.
QQuickItem* editors_find(QQuickItem* root, const QString& name, int nth = 0) {
    QList<QQuickItem*> shown;
    editors_find_collect(root, name, shown);
    return nth < shown.size() ? shown[nth] : nullptr;
}

// Scene coordinates are what QtTest's mouse and touch calls expect for a window. The item is
// dereferenced unchecked, so callers make sure it was found first.
QPoint editors_centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Builds the list in the shape the tab stores, with "=" as the comparator of each rule. It serves
// both as starting configuration and as expected result, so key order and spelling must match what
// the tab writes.
Json editors_rules(std::initializer_list<std::pair<const char*, const char*>> rules) {
    Json list = Json::array();
    for (const auto& [k, v] : rules) list.push_back(Json{{"comparator", "="}, {"key", k}, {"value", v}});
    return list;
}

}  // namespace

// Most cases call the editors' methods directly; only the last one goes through the look. Each
// slot builds its own editor and configuration, so the cases do not depend on their order. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestChannelEditors : public QObject {
    Q_OBJECT

private slots:
    void override_initialisation_fills_missing_keys() {
        ChannelOverrideEditor e;
        // Only max_value is given, so 9 wins over the default of 2.5, while the minimum, precision
        // and colour keys are filled in.
        e.initialize(-2.5, 2.5, 1, Json{{"max_value", 9.0}});
        QCOMPARE(e.min_value(), -2.5);
        QCOMPARE(e.max_value(), 9.0);
        const Json& c = e.config();
        QCOMPARE(c["min_value"], Json(-2.5));
        QCOMPARE(c["precision"], Json(1));
        QCOMPARE(c["autoselect_color"], Json(true));
        QCOMPARE(c["base_color"], Json::array({1.0, 1.0, 1.0, 1.0}));
        QCOMPARE(e.min_text(), QStringLiteral("-2.5"));
    }

    void override_step_data() {
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("step");
        // Against a range of 500, which steps by a hundredth of itself, 5000 does not step by 50
        // but by 10.
        QTest::newRow("0-5000") << 5000.0 << 1 << 10.0;
        QTest::newRow("0-10000") << 10000.0 << 1 << 100.0;
        QTest::newRow("0-200000") << 200000.0 << 1 << 1000.0;
        QTest::newRow("0-500") << 500.0 << 1 << 5.0;
        // A hundredth of 50 would be 0.5, which a precision of 0 cannot show, so the step is 1.
        QTest::newRow("0-50 at 0") << 50.0 << 0 << 1.0;
        QTest::newRow("0-0.5 at 2") << 0.5 << 2 << 0.005;
        // An empty range still gives a step of 1; a step of 0 would make the step buttons do
        // nothing.
        QTest::newRow("0-0") << 0.0 << 2 << 1.0;
    }
    void override_step() {
        QFETCH(double, max);
        QFETCH(int, precision);
        QFETCH(double, step);
        // QCOMPARE on doubles allows for rounding, which 0.005 needs as it has no exact binary
        // form.
        QCOMPARE(ChannelOverrideEditor::compute_step(0, max, precision), step);
    }

    // What cannot be taken leaves view and dictionary as they were and says why.
    void override_bad_input_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("min not a number") << "min" << "ten" << "\"ten\" is not a number";
        // An exponent without digits counts as unfinished, even though the "1" before it is a
        // number.
        QTest::newRow("max exponent junk") << "max" << "1e" << "\"1e\" is not a number";
        QTest::newRow("precision 7") << "precision" << "7" << "The precision is a whole number from 0 to 6";
        QTest::newRow("precision fraction") << "precision" << "1.5" << "The precision is a whole number from 0 to 6";
        QTest::newRow("colour") << "color" << "#GG0000" << "\"#GG0000\" is not a colour";
    }
    void override_bad_input() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ChannelOverrideEditor e;
        e.initialize(0, 100, 1, Json::object());
        // A copy taken before the edit, so that a change to the dictionary cannot show on both
        // sides of the comparison.
        const Json before = e.config();
        // The spy starts after initialize, so it counts only signals caused by the edit under
        // test.
        QSignalSpy updated(&e, &ChannelOverrideEditor::on_override_values_updated);
        bool taken = true;
        if (field == "min") taken = e.set_min_text(text);
        else if (field == "max") taken = e.set_max_text(text);
        else if (field == "precision") taken = e.set_precision_text(text);
        else taken = e.set_base_color_text(text);
        QVERIFY(!taken);
        // Only the beginning is compared, which leaves the editor free to add advice after the
        // reason.
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        QCOMPARE(e.config(), before);
        QCOMPARE(updated.count(), 0);
        QVERIFY(e.set_max_text(QStringLiteral("100")));  // equal to the kept value: taken
        QVERIFY(e.message().isEmpty());
    }

    // A bound set past the other takes the other with it, in the view and the dictionary.
    void override_bounds_push_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // The editor starts at 0 to 100, so a minimum of 150 lifts the maximum to 150 too; the
        // range shrinks to a point instead of turning inside out.
        QTest::newRow("min above max") << "min" << 150.0 << 150.0 << 150.0;
        QTest::newRow("max below min") << "max" << -1.0 << -1.0 << -1.0;
        QTest::newRow("min inside") << "min" << 40.0 << 40.0 << 100.0;
        // A maximum equal to the minimum is not past it, so the minimum stays as it was.
        QTest::newRow("max on min") << "max" << 0.0 << 0.0 << 0.0;
    }
    void override_bounds_push() {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        ChannelOverrideEditor e;
        e.initialize(0, 100, 1, Json::object());
        QSignalSpy updated(&e, &ChannelOverrideEditor::on_override_values_updated);
        const QString text = QString::number(value);
        QVERIFY(field == "min" ? e.set_min_text(text) : e.set_max_text(text));
        QCOMPARE(e.config()["min_value"], Json(min));
        QCOMPARE(e.config()["max_value"], Json(max));
        QCOMPARE(e.min_text(), number_field_text(min, 1));
        QCOMPARE(e.max_text(), number_field_text(max, 1));
        // One signal even when both bounds moved, so a listener never hears of the pushed bound
        // separately.
        QCOMPARE(updated.count(), 1);
        QVERIFY(e.message().isEmpty());
    }

    void override_good_input() {
        ChannelOverrideEditor e;
        e.initialize(0, 100, 1, Json::object());
        QSignalSpy updated(&e, &ChannelOverrideEditor::on_override_values_updated);
        QVERIFY(e.set_min_text(QStringLiteral("100")));  // equal bounds are a range
        // A leading plus and an exponent are both accepted; the maximum is now 2500.
        QVERIFY(e.set_max_text(QStringLiteral("+2.5e3")));
        QVERIFY(e.set_precision_text(QStringLiteral("0")));
        QCOMPARE(e.step_value(), 10.0);
        // Goes one step down from 2500. The range of 100 to 2500 at precision 0 steps by 10, hence
        // 2490.
        QVERIFY(e.step_max(-1));
        QCOMPARE(e.config()["max_value"], Json(2490.0));
        QCOMPARE(e.config()["precision"], Json(0));
        e.set_autoselect(false);
        QVERIFY(e.set_base_color_text(QStringLiteral("#ff000080")));
        QCOMPARE(e.base_color_text(), QStringLiteral("#FF000080"));
        QCOMPARE(e.config()["autoselect_color"], Json(false));
        // Six changes went in but four signals are expected, so not each kind of change emits this
        // one.
        QCOMPARE(updated.count(), 4);
    }

    void number_and_colour_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("plain") << "12" << true;
        QTest::newRow("signed decimal") << "-0.25" << true;
        QTest::newRow("blanks") << " 3 " << true;
        // A NaN compares false with both bounds and would slip past any range check, so it must be
        // refused as text.
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("hex") << "0x10" << false;
        QTest::newRow("two points") << "1.2.3" << false;
    }
    void number_and_colour_text() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        // Only acceptance is checked here, not the parsed value. The two colour checks below do
        // not depend on the row and simply repeat.
        QCOMPARE(parse_number_text(text).has_value(), number);
        QVERIFY(parse_color_text(QStringLiteral("red")));
        QVERIFY(!parse_color_text(QStringLiteral("#1234")));
    }

    void text_values_keys_are_unique_as_text() {
        DigitalGaugeTextValues tab;
        // The tab writes through this shared handle, so the results can be read from the same
        // object. It starts empty, and the tab creates its section in it.
        auto cfg = make_gauge_config(Json::object());
        tab.set_gauge_config(cfg, "Text Values");
        QVERIFY(!tab.add_rule(QStringLiteral(""), QStringLiteral("N")));
        QVERIFY(!tab.add_rule(QStringLiteral("0"), QStringLiteral("")));
        QVERIFY(tab.message().isEmpty());  // empty fields: nothing, and no message
        QVERIFY(tab.add_rule(QStringLiteral("3"), QStringLiteral("Third")));
        QVERIFY(!tab.add_rule(QStringLiteral("3"), QStringLiteral("Again")));
        QCOMPARE(tab.message(), DigitalGaugeTextValues::DUPLICATE_MESSAGE);
        // Keys are compared by their characters and not as numbers, so "3" and "3.0" stand side by
        // side.
        QVERIFY(tab.add_rule(QStringLiteral("3.0"), QStringLiteral("Other")));  // another text
        QVERIFY(!tab.add_rule(QStringLiteral("-"), QStringLiteral("x")));
        // Eleven digits go in and ten are kept. The rule is accepted and cut short rather than
        // refused, and it lands at index 2 behind "3" and "3.0".
        QVERIFY(tab.add_rule(QStringLiteral("12345678901"), QStringLiteral("Long")));
        QCOMPARE((*cfg)["Text Values"]["comparison_rules"][2]["key"], Json("1234567890"));
        tab.delete_rule(0);
        // Deleting the first rule frees its key. The list is then "3.0", "1234567890" and "3",
        // three rules again.
        QVERIFY(tab.add_rule(QStringLiteral("3"), QStringLiteral("Back")));
        QCOMPARE((*cfg)["Text Values"]["comparison_rules"].size(), size_t(3));
    }

    void text_values_edit_in_place() {
        DigitalGaugeTextValues tab;
        auto cfg = make_gauge_config(Json{{"Text Values", {{"comparison_rules", editors_rules({{"0", "N"}, {"1", "1st"}, {"2", "2nd"}})}}}});
        tab.set_gauge_config(cfg, "Text Values");
        QCOMPARE(tab.rules()->rowCount(), 3);
        QVERIFY(!tab.update_rule_value(1, QString()));  // clearing keeps the old text
        // Row 2 already holds "2", so a rename is held to the same uniqueness as a new rule.
        QVERIFY(!tab.update_rule_key(1, QStringLiteral("2")));
        QCOMPARE(tab.message(), DigitalGaugeTextValues::DUPLICATE_MESSAGE);
        QVERIFY(tab.update_rule_key(1, QStringLiteral("5")));
        tab.delete_rule(0);  // the others renumber to 0 and 1
        // Row 0 is now the rule with key "5", which was row 1 before the deletion. An editor that
        // kept the old numbers would write to the wrong rule.
        QVERIFY(tab.update_rule_value(0, QStringLiteral("fifth")));
        tab.delete_rule(1);
        // Of the three rules "0" and "2" were deleted, and the one left carries both edits.
        QCOMPARE((*cfg)["Text Values"]["comparison_rules"], editors_rules({{"5", "fifth"}}));
    }

    // The look: a rule added with the mouse, another with a touch, the first deleted by a click and
    // the other by a touch, each trash acting on its own row.
    void text_values_look_by_mouse_and_touch() {
        testing::LookWindow w({500, 400});
        auto* tab = w.add<DigitalGaugeTextValues>(QStringLiteral("Velmor.Gauges"), QStringLiteral("DigitalGaugeTextValues"));
        QVERIFY(tab);
        tab->setSize({500, 400});
        auto cfg = make_gauge_config(Json::object());
        tab->set_gauge_config(cfg, "Text Values");
        // The window has to be on screen before items are looked up and clicked, as positions and
        // input depend on it.
        QVERIFY(w.exposed());
        auto* key = editors_find(tab, "new_key");
        auto* value = editors_find(tab, "new_value");
        auto* add = editors_find(tab, "add_button");
        QVERIFY(key && value && add);
        // The text is set as a property, so this case covers the buttons and not typing.
        key->setProperty("text", QStringLiteral("0"));
        value->setProperty("text", QStringLiteral("N"));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, editors_centre(add));
        QTRY_COMPARE(tab->rules()->rowCount(), 1);
        QCOMPARE(key->property("text").toString(), QString());  // the bar clears its fields

        // QtTest hands the device over: it goes with the case, not at exit.
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        key->setProperty("text", QStringLiteral("1"));
        value->setProperty("text", QStringLiteral("First"));
        // The event is sent when the temporary sequence is destroyed at the end of the statement,
        // so press and release must be two statements.
        QTest::touchEvent(w.get(), touch.get()).press(0, editors_centre(add));
        QTest::touchEvent(w.get(), touch.get()).release(0, editors_centre(add));
        QTRY_COMPARE(tab->rules()->rowCount(), 2);

        // The model counts the new row before the view has necessarily built its item, so the
        // second trash is awaited separately.
        QTRY_VERIFY(editors_find(tab, "delete_button", 1));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, editors_centre(editors_find(tab, "delete_button", 0)));
        QTRY_COMPARE(tab->rules()->rowCount(), 1);
        QCOMPARE((*cfg)["Text Values"]["comparison_rules"], editors_rules({{"1", "First"}}));
        QTRY_VERIFY(!editors_find(tab, "delete_button", 1));  // the removed row has gone
        // The remaining row has to move up into the first place. Taking its centre any earlier
        // could aim the touch at where it used to be.
        QTRY_COMPARE(editors_find(tab, "delete_button", 0)->mapToScene({0, 0}).y(), 25.0);  // the list at 20, the button 5 into its row
        QTest::touchEvent(w.get(), touch.get()).press(1, editors_centre(editors_find(tab, "delete_button", 0)));
        // The centre is looked up again for the release, so the row must still exist after the
        // press; deletion belongs to the release.
        QTest::touchEvent(w.get(), touch.get()).release(1, editors_centre(editors_find(tab, "delete_button", 0)));
        QTRY_COMPARE(tab->rules()->rowCount(), 0);
    }
};

VELMOR_TEST_MAIN(TestChannelEditors)
#include "tst_channel_editors.moc"
