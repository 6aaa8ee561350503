// The fields' insertion filter layer, the bounded field's validation and its one notice at focus
// loss, and Tab moving on to `next`.
#include "support/dialog_kit.h"

#include "uix/input/value_field.h"

#include <QSignalSpy>
#include "support/test_main.h"
#include <limits>

#include "uix/uix_plugins.h"

using namespace velmor::uix;

// Drives ValueField and BoundedNumericTextField from three sides: direct calls, the free functions
// they can be checked through, and key presses in a real window. Text offered by insert_text or
// edit passes a named or custom filter, which accepts, changes or refuses it. The bounded field
// then corrects its value on Enter or focus loss and holds back the notice until the focus goes.
// Qt Test pairs each slot ending in _data with the slot of the same name and runs that once per
// row, so rows share no field. The slots build their own fields, but the steps within a slot
// depend on their order.
class TestValueField : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    void insertion_data() {
        QTest::addColumn<QString>("kind");  // "field" or "bounded" (max_text_length 3)
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("result");
        QTest::newRow("int: minus and digits") << "field" << "int" << "" << 0 << "-12" << "-12";
        QTest::newRow("int: letter refused") << "field" << "int" << "12" << 2 << "a" << "12";
        QTest::newRow("int: minus at the start") << "field" << "int" << "5" << 0 << "-" << "-5";
        // The cursor stands before the existing minus, so accepting would give "--5". A minus is
        // taken at the start only while the text has none.
        QTest::newRow("int: second minus") << "field" << "int" << "-5" << 0 << "-" << "-5";
        QTest::newRow("int: minus inside") << "field" << "int" << "55" << 1 << "-" << "55";
        QTest::newRow("int: point") << "field" << "int" << "5" << 1 << "." << "5";
        QTest::newRow("float: point") << "field" << "float" << "5" << 1 << "." << "5.";
        QTest::newRow("float: second point") << "field" << "float" << "1.2" << 3 << "." << "1.2";
        QTest::newRow("float: paste with two points refused whole") << "field" << "float" << "" << 0 << "1.2.3" << "";
        QTest::newRow("no filter") << "field" << "" << "ab" << 1 << "x y" << "ax yb";
        QTest::newRow("bounded: fourth refused") << "bounded" << "" << "123" << 3 << "4" << "123";
        // The limit looks at the text already there, not at the result: "12" is under 3
        // characters, so the paste goes in whole and leaves 7. In the row above, "123" is already
        // at 3 and a single digit is refused.
        QTest::newRow("bounded: paste inserted whole") << "bounded" << "" << "12" << 2 << "12345" << "1212345";
        QTest::newRow("bounded: trailing tab dropped") << "bounded" << "" << "1" << 1 << "2\t" << "12";
        QTest::newRow("bounded: filter still applies") << "bounded" << "int" << "1" << 1 << "x" << "1";
    }
    void insertion() {
        QFETCH(QString, kind);
        QFETCH(QString, filter);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(QString, result);
        ValueField plain;
        BoundedNumericTextField bounded;
        // Both arms are lvalues of the base type, so f refers to the chosen object itself, and the
        // calls below are the same for both kinds.
        ValueField& f = kind == "bounded" ? static_cast<ValueField&>(bounded) : plain;
        f.set_input_filter(filter);
        f.set_text(text);
        f.set_cursor_col(cursor);
        f.insert_text(inserted);
        QCOMPARE(f.text(), result);
        // A refused insertion leaves the cursor alone; an accepted one moves it by what was
        // written, tabs excluded: "2\t" at column 1 ends at 2. A new row whose filter drops other
        // characters would need a different expectation here.
        QCOMPARE(f.cursor_col(), result == text ? cursor : cursor + int(inserted.remove('\t').size()));
    }

    void filtering_function() {
        ValueField f;
        QStringList seen;
        // The function gets the whole inserted piece, "ab" in one call rather than letter by
        // letter. nullopt refuses it, and a returned string is inserted in its place. The return
        // type is spelled out because the two returns have different types.
        f.set_input_filter_function([&](const QString& s, bool) -> std::optional<QString> {
            seen << s;
            if (s == "x") return std::nullopt;
            return s.toUpper();
        });
        f.insert_text("ab");
        f.insert_text("x");
        QCOMPARE(f.text(), QString("AB"));
        QCOMPARE(seen, QStringList({"ab", "x"}));
        f.set_input_filter("int");  // a named filter replaces the function
        // The old function would have let "1" through and given "AB1". The int filter accepts
        // digits in an empty field, so the refusal here comes from the letters around it.
        f.insert_text("1");
        QCOMPARE(f.text(), QString("AB"));
    }

    void finding_the_edit_data() {
        QTest::addColumn<QString>("old_text");
        QTest::addColumn<QString>("new_text");
        QTest::addColumn<int>("cursor_after");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("typed at the end") << "12" << "123" << 3 << 2 << 0 << "3";
        QTest::newRow("typed in the middle") << "1.25" << "15.25" << 2 << 1 << 0 << "5";
        // Comparing from the left alone would put the new 5 at index 1, since both texts begin
        // with 5. The cursor ended at 1 after one inserted character, so the edit began at 0.
        QTest::newRow("repeated digits: the cursor decides") << "5.55" << "55.55" << 1 << 0 << 0 << "5";
        QTest::newRow("pasted") << "1" << "1234" << 4 << 1 << 0 << "234";
        // The common start is "1" and the cursor ends the insertion at 2, so "9" took the place of
        // "234": 3 removed at index 1.
        QTest::newRow("selection replaced") << "1234" << "19" << 2 << 1 << 3 << "9";
        QTest::newRow("deleted") << "123" << "13" << 1 << 1 << 1 << "";
    }
    void finding_the_edit() {
        QFETCH(QString, old_text);
        QFETCH(QString, new_text);
        QFETCH(int, cursor_after);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        const TextEdit e = find_text_edit(old_text, new_text, cursor_after);
        QCOMPARE(e.at, at);
        QCOMPARE(e.removed, removed);
        QCOMPARE(e.inserted, inserted);
    }

    void refused_typing_over_a_selection_still_deletes_it() {
        ValueField f;
        f.set_input_filter("int");
        f.set_text("1234");
        // edit gets the whole new text and the cursor after it. Against "1234" this is 2
        // characters removed at index 1 and "a" inserted; the filter refuses the "a" but the
        // removal stands, leaving "14" with the cursor at 1.
        f.edit("1a4", 2);  // "23" selected, "a" typed
        QCOMPARE(f.text(), QString("14"));
        QCOMPARE(f.cursor_col(), 1);
    }

    void bounded_validation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("adjusted");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("above") << "75" << 1.0 << 50.0 << true << "50" << true;
        QTest::newRow("below") << "0" << 1.0 << 50.0 << true << "1" << true;
        QTest::newRow("inside") << "25" << 1.0 << 50.0 << true << "25" << false;
        // Filling in a missing number counts as a default, not a correction, so adjusted stays
        // false and the user gets no notice.
        QTest::newRow("empty: lower bound") << "" << 1.0 << 50.0 << true << "1" << false;
        QTest::newRow("lone minus: lower bound") << "-" << 1.0 << 50.0 << true << "1" << false;
        // Bounds of 0 and 0 mean no bounds; taken literally they would turn 75 into 0.
        QTest::newRow("0 and 0: no clamp") << "75" << 0.0 << 0.0 << true << "75" << false;
        QTest::newRow("float keeps one decimal") << "12" << 1.0 << 50.0 << false << "12.0" << false;
        QTest::newRow("float with decimals") << "2.5" << 1.0 << 50.0 << false << "2.5" << false;
        // A clamped value is written as the bound itself, "50" and not "50.0", unlike the accepted
        // "12" above, which gains a decimal.
        QTest::newRow("float clamped to a whole bound") << "75.5" << 1.0 << 50.0 << false << "50" << true;
        QTest::newRow("float clamped to a decimal bound") << "3" << 0.5 << 2.5 << false << "2.5" << true;
        QTest::newRow("point only, unbounded") << "." << -inf << inf << false << "0" << false;
        // With no finite lower bound the fallback is 0, as in the row above, but 0 lies over the
        // upper bound of -3, so the result is -3. It is still not reported as adjusted.
        QTest::newRow("minus point, negative range") << "-." << -inf << -3.0 << false << "-3" << false;
    }
    void bounded_validation() {
        QFETCH(QString, text);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, whole);
        QFETCH(QString, result);
        QFETCH(bool, adjusted);
        const BoundedValidation v = validate_bounded_text(text, lo, hi, whole);
        QCOMPARE(v.text, result);
        QCOMPARE(v.adjusted, adjusted);
    }

    void correction_reported_once_at_focus_loss() {
        BoundedNumericTextField f;
        f.set_input_filter("int");
        f.set_bounds(1, 50);
        QSignalSpy adjusted(&f, &BoundedNumericTextField::on_incorrect_value_adjusted);
        QSignalSpy validated(&f, &ValueField::on_text_validate);
        f.set_field_focus(true);
        f.set_text("75");
        f.set_field_focus(false);
        QCOMPARE(f.text(), QString("50"));
        QCOMPARE(adjusted.count(), 1);
        QCOMPARE(validated.count(), 1);
        f.set_field_focus(true);
        // The text is "50" by now and within bounds, so a second visit must not repeat the earlier
        // notice.
        f.set_field_focus(false);  // unchanged: nothing to report
        QCOMPARE(adjusted.count(), 1);

        // Clamped on Enter, reported when the focus goes.
        f.set_field_focus(true);
        f.set_text("99");
        // Enter corrects the text at once, yet the count stays at 1 until the focus is lost.
        f.accept();
        QCOMPARE(f.text(), QString("50"));
        QCOMPARE(adjusted.count(), 1);
        f.set_field_focus(false);
        QCOMPARE(adjusted.count(), 2);

        f.set_field_focus(true);
        f.set_text("");
        f.accept();
        QCOMPARE(f.text(), QString("1"));
        // The flag describes the latest validation: the clamp from 99 must not linger here, or the
        // focus loss below would report a correction for a field that was merely empty.
        QVERIFY(!f.value_adjusted());
        f.set_field_focus(false);
        QCOMPARE(adjusted.count(), 2);
    }

    void tab_moves_to_next() {
        velmor::testing::LookWindow w({400, 300});
        QQuickItem* items[3];
        for (int i = 0; i < 3; ++i) {
            items[i] = w.add("Velmor.Uix", "ValueField");
            QVERIFY(items[i]);
            items[i]->setPosition({10, 10 + 50.0 * i});
        }
        auto* a = qobject_cast<ValueField*>(items[0]);
        auto* b = qobject_cast<ValueField*>(items[1]);
        auto* c = qobject_cast<ValueField*>(items[2]);
        // Points past b, so that Tab reaching c can't be explained by the ordinary focus order.
        a->set_next(c);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QSignalSpy a_validated(a, &ValueField::on_text_validate);
        QSignalSpy b_validated(b, &ValueField::on_text_validate);

        a->forceActiveFocus();
        QVERIFY(a->field_focus());
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QVERIFY(c->field_focus());  // next, skipping b
        QVERIFY(!a->field_focus());
        // At least one, not exactly one: leaving by Tab may validate more than once.
        QVERIFY(a_validated.count() >= 1);

        b->forceActiveFocus();
        QTest::keyClick(w.get(), Qt::Key_Tab);  // no next: the focus order moves on
        QVERIFY(!b->field_focus());
        QVERIFY(c->field_focus());
        QVERIFY(b_validated.count() >= 1);

        // Typed text arrives through the filter and no tab is written.
        c->set_input_filter("int");
        // The keys go to the window, so they reach c only because the Tab from b left the focus
        // there. The "x" is refused on its own and the "2" after it still arrives, giving "42".
        for (char ch : QByteArray("4x2")) QTest::keyClick(w.get(), ch);
        QCOMPARE(c->text(), QString("42"));
    }
};

VELMOR_TEST_MAIN(TestValueField)
#include "tst_value_field.moc"
