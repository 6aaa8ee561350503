// The remaining fields: the insertion filters of the text, whole-number, decimal and free-text
// fields as one table, the number fields' bounds, and the stepper (its steps and buttons as a
// table, its display format, the number editor it opens).
#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"

#include "uix/input/numeric_value_field.h"
#include "uix/input/spin_value_field.h"
#include "uix/input/text_value_field.h"
#include "uix/popup/dialogs.h"

#include <QPointer>
#include "support/test_main.h"
#include <limits>
#include <memory>

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::testing::ManualAnimationDriver;

namespace {

// A field of a kind: "text" (max_len 5), "int", "float", "better" (max_chars 10), "pattern"
// (max_chars 10, digits stripped).
std::unique_ptr<ValueField> text_fields_make(const QString& kind) {
    // A kind that is not text, int or float falls through to BetterTextInput, so "better" is never
    // compared, and a mistyped kind in a row would also give that field instead of an error.
    if (kind == "text") {
        auto f = std::make_unique<TextValueField>();
        f->set_max_len(5);
        return f;
    }
    if (kind == "int") return std::make_unique<IntegerValueField>();
    if (kind == "float") return std::make_unique<FloatValueField>();
    auto f = std::make_unique<BetterTextInput>();
    f->set_max_chars(10);
    if (kind == "pattern") f->set_regex("[0-9]");
    return f;
}

}  // namespace

// Each table is a pair of slots: Qt Test runs the slot once for every row that its _data twin
// adds. The field or stepper is made anew inside the slot, so no row sees the state another row
// left.
class TestTextFields : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    // Each row gives the field's text, the column of the cursor, the text that arrives there and
    // what the field must hold afterwards.
    void insertion_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<bool>("from_undo");
        QTest::addColumn<QString>("result");
        QTest::newRow("text: full refuses") << "text" << "abcde" << 5 << "f" << false << "abcde";
        // The length is tested before the insertion and not after it: 4 is still below the limit
        // of 5, so all three characters go in and the field ends up with seven.
        QTest::newRow("text: short takes a paste whole") << "text" << "abcd" << 4 << "xyz" << false << "abcdxyz";
        QTest::newRow("text: trailing tab dropped") << "text" << "ab" << 2 << "c\t" << false << "abc";
        // With no minus in the field yet, a text that starts with one passes as it is, its letter
        // included. Compare the row "letters dropped", where the text has no minus.
        QTest::newRow("int: minus text unfiltered") << "int" << "" << 0 << "-12a" << false << "-12a";
        // The field already has its minus, so "a-1" shrinks to "1", which goes in at column 2
        // behind "-5" and gives "-51".
        QTest::newRow("int: a second minus: digits only") << "int" << "-5" << 2 << "a-1" << false << "-51";
        QTest::newRow("int: letters dropped") << "int" << "" << 0 << "12ab3" << false << "123";
        QTest::newRow("int: nothing left") << "int" << "7" << 1 << "x" << false << "7";
        QTest::newRow("float: points after the first dropped") << "float" << "" << 0 << "1.2.3" << false << "1.23";
        QTest::newRow("float: minus in the first column") << "float" << "" << 0 << "-1.5" << false << "-1.5";
        // The cursor is at column 1, so the minus is dropped while the point stays: "1.5" behind
        // "2" makes "21.5".
        QTest::newRow("float: minus elsewhere") << "float" << "2" << 1 << "-1.5" << false << "21.5";
        // The point already in "1.5" uses up the only one allowed, so "2.3" loses its own and "23"
        // is appended.
        QTest::newRow("float: the field has a point") << "float" << "1.5" << 3 << "2.3" << false << "1.523";
        QTest::newRow("float: letters around the point") << "float" << "" << 0 << "a1b.c2" << false << "1.2";
        // 8 + 3 = 11 characters would pass the limit of 10. The paste is not cut to the two that
        // would fit.
        QTest::newRow("better: paste past the limit refused whole") << "better" << "12345678" << 8 << "abc" << false << "12345678";
        QTest::newRow("better: paste to the limit") << "better" << "12345678" << 8 << "ab" << false << "12345678ab";
        // The same insertion as the refused one above, but marked as coming from undo: it goes in
        // and the field holds 11 characters.
        QTest::newRow("better: undo is not limited") << "better" << "12345678" << 8 << "abc" << true << "12345678abc";
        QTest::newRow("better: pattern stripped") << "pattern" << "" << 0 << "a1b2" << false << "ab";
        // The limit counts the raw paste: 8 + 3 = 11 is refused, although stripping the digits
        // would leave only "x" and nine characters in all.
        QTest::newRow("better: limit before stripping") << "pattern" << "abcdefgh" << 8 << "1x2" << false << "abcdefgh";
    }
    void insertion() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(bool, from_undo);
        QFETCH(QString, result);
        auto f = text_fields_make(kind);
        f->set_text(text);
        // The column refers to the text set just before, so the text has to come first.
        f->set_cursor_col(cursor);
        f->insert_text(inserted, from_undo);
        QCOMPARE(f->text(), result);
    }

    // The bounds are QVariants so that a row can leave one out: an invalid QVariant() means no
    // bound on that side.
    void bounds_data() {
        QTest::addColumn<QString>("kind");  // "numeric" (whole numbers) or "float"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("lo");
        QTest::addColumn<QVariant>("hi");
        QTest::addColumn<QString>("result");
        QTest::newRow("above") << "numeric" << "75" << QVariant(1) << QVariant(50) << "50";
        QTest::newRow("below") << "numeric" << "-3" << QVariant(0) << QVariant(50) << "0";
        QTest::newRow("inside") << "numeric" << "20" << QVariant(1) << QVariant(50) << "20";
        QTest::newRow("no lower bound") << "numeric" << "-300" << QVariant() << QVariant(50) << "-300";
        // 7.5 lies above the upper bound of 5 and still stays, because the whole-number field
        // clamps only what it can read as a whole number.
        QTest::newRow("not a whole number: left alone") << "numeric" << "7.5" << QVariant(1) << QVariant(5) << "7.5";
        QTest::newRow("not a number: left alone") << "numeric" << "abc" << QVariant(1) << QVariant(5) << "abc";
        QTest::newRow("empty: left alone") << "numeric" << "" << QVariant(1) << QVariant(5) << "";
        // The bound replaces the text in its shortest form, "1" and not "1.0".
        QTest::newRow("decimal above") << "float" << "1.5" << QVariant(0) << QVariant(1) << "1";
        QTest::newRow("decimal to a decimal bound") << "float" << "0.1" << QVariant(0.25) << QVariant(1) << "0.25";
        QTest::newRow("decimal inside") << "float" << "0.5" << QVariant(0) << QVariant(1) << "0.5";
    }
    void bounds() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QVariant, lo);
        QFETCH(QVariant, hi);
        QFETCH(QString, result);
        // FloatValueField is held through its base class, so one body serves both kinds.
        std::unique_ptr<NumericValueField> f;
        if (kind == "float") f = std::make_unique<FloatValueField>();
        else f = std::make_unique<NumericValueField>();
        // Setting the bounds by property name lets whole, decimal and invalid QVariants all go in
        // through the same two lines.
        f->setProperty("min_value", lo);
        f->setProperty("max_value", hi);
        f->set_text(text);
        f->accept();  // Enter: on_text_validate
        QCOMPARE(f->text(), result);
    }

    void spin_steps_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("minus");  // enabled before the step
        QTest::addColumn<bool>("plus");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("at the top: plus disabled, minus steps") << 0.0 << 6.0 << 6.0 << 1.0 << "int" << -1 << 5.0 << true << false;
        // The step is made by a direct call although the minus button is disabled, so the value
        // itself must stop at the bound: 0 - 1 gives 0 again.
        QTest::newRow("at the bottom") << 0.0 << 6.0 << 0.0 << 1.0 << "int" << -1 << 0.0 << false << true;
        // 5.5 + 1 = 6.5 goes past the top and becomes 6. Plus is still enabled beforehand because
        // 5.5 is below 6.
        QTest::newRow("clamped to the top") << 0.0 << 6.0 << 5.5 << 1.0 << "float" << 1 << 6.0 << true << true;
        // A range whose two ends are both 0 counts as no range at all: both buttons are enabled
        // and 0 + 1 = 1 is not clamped back.
        QTest::newRow("0 and 0: free upwards") << 0.0 << 0.0 << 0.0 << 1.0 << "int" << 1 << 1.0 << true << true;
        QTest::newRow("0 and 0: free downwards") << 0.0 << 0.0 << 0.0 << 1.0 << "int" << -1 << -1.0 << true << true;
        // 1 + 0.5 = 1.5 is cut to 1, so with the "int" filter a step of less than one leaves this
        // value where it was.
        QTest::newRow("whole numbers cut the fraction") << -inf << inf << 1.0 << 0.5 << "int" << 1 << 1.0 << true << true;
        // -1 - 0.5 = -1.5 becomes -1. Rounding down would give -2.
        QTest::newRow("cut towards zero") << -inf << inf << -1.0 << 0.5 << "int" << -1 << -1.0 << true << true;
        QTest::newRow("decimals kept") << -inf << inf << 1.0 << 0.5 << "float" << 1 << 1.5 << true << true;
    }
    void spin_steps() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, filter);
        QFETCH(int, direction);
        QFETCH(double, result);
        QFETCH(bool, minus);
        QFETCH(bool, plus);
        SpinValueField f;
        f.set_min_value(lo);
        f.set_max_value(hi);
        f.set_value(value);
        f.set_step_value(step);
        f.set_input_filter(filter);
        // The button states have to be read before the step, which may change them: in the first
        // row the value goes from 6 to 5 and is no longer at the top.
        QCOMPARE(f.minus_enabled(), minus);
        QCOMPARE(f.plus_enabled(), plus);
        // Only the sign of direction counts. The conditional expression is used for its calls, and
        // its result is dropped.
        direction < 0 ? f.step_down() : f.step_up();
        QCOMPARE(f.value(), result);
    }

    // Precision and format change the shown text only. The value stays 1.5 throughout, which is
    // why the later formats can show the decimals that the first display rounded away.
    void spin_display_follows_precision() {
        SpinValueField f;
        f.set_value(1.5);
        QCOMPARE(f.display_text(), QString("2"));
        f.set_precision(2.7);  // cut to 2
        QCOMPARE(f.value_format(), QString("%.2f"));
        QCOMPARE(f.display_text(), QString("1.50"));
        f.set_value_format("%d");  // not a fixed-point format: the shortest text
        QCOMPARE(f.display_text(), QString("1.5"));
    }

    // A tap on the number opens the editor; OK takes its last valid value, CANCEL nothing, and
    // both close it.
    void spin_opens_the_number_editor_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("result");
        QTest::newRow("OK") << "OK" << 42.0;
        QTest::newRow("CANCEL") << "CANCEL" << 3.0;
    }
    // The click on the label opens a dialog with the editor inside. The test types into the
    // editor's field, presses a button of the dialog and then looks at the stepper, so the whole
    // way there and back is covered.
    void spin_opens_the_number_editor() {
        QFETCH(QString, button);
        QFETCH(double, result);
        ManualAnimationDriver driver;
        velmor::testing::LookWindow w;
        auto* spin = w.add<SpinValueField>("Velmor.Uix", "SpinValueField");
        QVERIFY(spin && w.exposed());
        spin->setSize({200, 48});
        spin->set_min_value(0);
        spin->set_max_value(100);
        spin->set_value(3);
        QQuickItem* value_label = velmor::testing::find_named(spin, "spin_value");
        QVERIFY(value_label);
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(value_label));
        velmor::testing::settle(driver);
        auto* editor = w.content()->findChild<NumberEditorPopup*>();
        QVERIFY(editor && editor->field());
        // The editor must start from the stepper's own value and upper bound, not from defaults.
        QCOMPARE(editor->value(), 3.0);
        QCOMPARE(editor->max_value(), std::optional<double>(100));
        // A guarded pointer, because the dialog may be deleted once it has closed. It then reads
        // as null, and the last check accepts that as closed.
        QPointer<ResponsiveDialog> dialog;
        // The dialog is reached by climbing the editor's QObject parents to the nearest
        // ResponsiveDialog. Without one the loop ends with a null pointer and the next check
        // fails.
        for (QObject* o = editor->parent(); o && !dialog; o = o->parent()) dialog = qobject_cast<ResponsiveDialog*>(o);
        QVERIFY(dialog && dialog->is_open());
        editor->field()->set_text("42");
        QVERIFY(velmor::testing::click_button(w.get(), button));
        // The value is compared before the closing animation is settled: OK must hand over 42 with
        // the click itself, and CANCEL must leave 3.
        QCOMPARE(spin->value(), result);
        velmor::testing::settle(driver);
        QVERIFY(!dialog || !dialog->is_open());
    }
};

VELMOR_TEST_MAIN(TestTextFields)
#include "tst_text_fields.moc"
