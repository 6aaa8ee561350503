// The number editor: its decimal filter, its value check (error background, valid range text)
// and its field, typed into through the look.
#include "support/dialog_kit.h"

#include "core/color_scheme.h"
#include "uix/input/value_field.h"
#include "uix/popup/dialogs.h"
#include "uix/popup/number_editor_popup.h"
#include "uix/text/markup.h"

#include "support/test_main.h"
#include <cmath>
#include <limits>

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using velmor::ColorScheme;
using namespace velmor::testing;

namespace {

// Takes the number editor from its rules up to the finished dialog. First come the plain
// functions: the filter for typed text, the check of a text against its bounds, the cut or
// rounding to a value, and the range message. Then a popup and a field are joined without a
// window, where changing the field's text drives the check, the background, the label and the
// value. Last, keys are sent to the rendered dialog, to show that its look goes through the same
// filter.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Scheme colours hold their channels as numbers from 0 to 1; this turns them into the type the
// field reports, so the two can be compared.
QColor qcolor(const velmor::Rgba& c) { return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3])); }

// A number editor with its field, driven without a window.
struct Editor {
    // The field is joined first so that the settings reach it, and the value comes last because
    // its text and check depend on them: with precision 2 a value of 5 is written as 5.00.
    Editor(QString filter, int precision, std::optional<double> lo, std::optional<double> hi, double value) {
        popup.set_field(&field);
        popup.set_input_filter(filter);
        popup.set_precision(precision);
        popup.set_bounds(lo, hi);
        popup.set_message(DialogText(QStringLiteral("Laps")));
        popup.set_value(value);
    }
    // Types text with the cursor at col.
    void type(int col, const QString& text) {
        field.set_cursor_col(col);
        field.insert_text(text);
    }
    NumberEditorPopup popup;
    BoundedNumericTextField field;
};

}  // namespace

// Lets the test tables hold optional bounds as a column type. It has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(std::optional<double>)

class TestNumberEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    // The last column is the count of decimals handed back. The call passes in 1 as the old count,
    // so a refused row gives 1 whatever its text holds.
    void decimal_filter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("text_value_precision");
        QTest::newRow("third decimal refused") << "1.25" << 4 << "3" << 2 << false << 1;
        // The place decides: the same digit in the same text is refused at 4, where it would be a
        // third decimal, and accepted at 1, where the decimals stay two.
        QTest::newRow("digit before the point") << "1.25" << 1 << "3" << 2 << true << 2;
        QTest::newRow("minus at the start") << "5" << 0 << "-" << 2 << true << 0;
        QTest::newRow("minus elsewhere") << "5" << 1 << "-" << 2 << false << 1;
        QTest::newRow("second minus") << "-5" << 0 << "-" << 2 << false << 1;
        QTest::newRow("second point") << "1.2" << 3 << "." << 2 << false << 1;
        QTest::newRow("first point") << "1" << 1 << "." << 2 << true << 0;
        QTest::newRow("first decimal") << "1." << 2 << "2" << 2 << true << 1;
        // An insert is taken or refused as a whole: the 1 isn't kept when the a is bad.
        QTest::newRow("letters") << "" << 0 << "1a" << 2 << false << 1;
        QTest::newRow("paste of decimals") << "1.2" << 3 << "34" << 3 << true << 2;
        QTest::newRow("no decimals allowed") << "1." << 2 << "5" << 0 << false << 1;
        QTest::newRow("empty field") << "" << 0 << "7" << 2 << true << 0;
    }
    void decimal_filter() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(int, precision);
        QFETCH(bool, accept);
        QFETCH(int, text_value_precision);
        const DecimalFilterResult r = velmor::uix::decimal_filter(text, cursor, inserted, precision, 1);
        QCOMPARE(r.accept, accept);
        QCOMPARE(r.text_value_precision, text_value_precision);  // 1 (unchanged) when refused
    }

    void value_check_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("lo");
        QTest::addColumn<std::optional<double>>("hi");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("valid");
        using O = std::optional<double>;
        QTest::newRow("inside") << "25" << O(1) << O(50) << 25.0 << true;
        QTest::newRow("on the bound") << "50" << O(1) << O(50) << 50.0 << true;
        // An out-of-range text still gives its number; it is valid that turns false.
        QTest::newRow("above") << "75" << O(1) << O(50) << 75.0 << false;
        // Reads as 0, and is invalid here just because 0 lies below 1. The lone minus in the next
        // row also reads as 0 and is valid, since 0 is inside -5 to 5.
        QTest::newRow("empty reads 0") << "" << O(1) << O(50) << 0.0 << false;
        QTest::newRow("lone minus reads 0") << "-" << O(-5) << O(5) << 0.0 << true;
        // A pair of zeros means no bounds, not a range that holds nothing but 0.
        QTest::newRow("0 and 0: no bounds") << "-75.5" << O(0) << O(0) << -75.5 << true;
        QTest::newRow("infinite bounds") << "-1000000" << O(-kInf) << O(kInf) << -1e6 << true;
        QTest::newRow("no bounds") << "123456789" << O() << O() << 123456789.0 << true;
        // A missing side doesn't switch off the other: 5 is still checked against 3.
        QTest::newRow("only an upper bound") << "5" << O() << O(3) << 5.0 << false;
    }
    void value_check() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, lo);
        QFETCH(std::optional<double>, hi);
        QFETCH(double, number);
        QFETCH(bool, valid);
        const NumberCheck c = check_number_text(text, lo, hi);
        QCOMPARE(c.number, number);
        QCOMPARE(c.valid, valid);
    }

    void value_from_number_data() {
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("value");
        // A whole-number editor ignores the precision: 7.9 is cut to 7, neither rounded to 8 nor
        // kept at two decimals.
        QTest::newRow("whole numbers cut") << 7.9 << true << 2 << 7.0;
        QTest::newRow("whole numbers cut towards zero") << -7.9 << true << 0 << -7.0;
        QTest::newRow("rounded to precision") << 1.257 << false << 2 << 1.26;
        // The double nearest to 2.675 is slightly less than it, so rounding to two decimals gives
        // 2.67 and not 2.68.
        QTest::newRow("binary value rounds down") << 2.675 << false << 2 << 2.67;
        QTest::newRow("up to the next whole") << 1.999 << false << 2 << 2.0;
    }
    void value_from_number() {
        QFETCH(double, number);
        QFETCH(bool, whole);
        QFETCH(int, precision);
        QFETCH(double, value);
        QCOMPARE(editor_value(number, whole, precision), value);
    }

    void range_text() {
        QCOMPARE(range_markup(1, 50), QString("Valid range is  [b]1[/b]  to  [b]50[/b]"));
        QCOMPARE(range_markup(0.5, 2.25), QString("Valid range is  [b]0.5[/b]  to  [b]2.25[/b]"));
        // A missing bound is shown as the infinity of its side, but a given one keeps its own
        // sign, so an upper bound of minus infinity reads -∞.
        QCOMPARE(range_markup(std::nullopt, -kInf), QString::fromUtf8("Valid range is  [b]-∞[/b]  to  [b]-∞[/b]"));
        QCOMPARE(range_markup(std::nullopt, std::nullopt), QString::fromUtf8("Valid range is  [b]-∞[/b]  to  [b]+∞[/b]"));
    }

    // Walks one editor from valid to invalid and back. Background, label and value must change
    // together at both steps, with nothing left over from the error.
    void out_of_range_shows_error_and_range() {
        Editor e("int", 0, 1, 50, 10);
        QCOMPARE(e.field.text(), QString("10"));
        QCOMPARE(e.field.background_color(), qcolor(ColorScheme::get_normal_background()));
        QCOMPARE(e.popup.label_text(), QString("Laps"));
        QVERIFY(!e.popup.label_rich());

        e.field.set_text("75");
        QVERIFY(!e.popup.valid());
        QCOMPARE(e.field.background_color(), qcolor(ColorScheme::get_error_background()));
        QVERIFY(e.popup.label_rich());
        // The range message is markup and reaches the label as rich text, while the caller's
        // message is shown plain.
        QCOMPARE(e.popup.label_text(), markup_to_rich_text("Valid range is  [b]1[/b]  to  [b]50[/b]"));
        QCOMPARE(e.popup.value(), 10.0);  // an invalid text leaves the value

        e.field.set_text("25");
        QVERIFY(e.popup.valid());
        QCOMPARE(e.field.background_color(), qcolor(ColorScheme::get_normal_background()));
        QCOMPARE(e.popup.label_text(), QString("Laps"));
        QCOMPARE(e.popup.value(), 25.0);
    }

    // Three ways to say that there are no bounds, which must all behave alike.
    void any_number_without_bounds_data() {
        QTest::addColumn<std::optional<double>>("lo");
        QTest::addColumn<std::optional<double>>("hi");
        QTest::newRow("0 and 0") << std::optional<double>(0) << std::optional<double>(0);
        QTest::newRow("infinities") << std::optional<double>(-kInf) << std::optional<double>(kInf);
        QTest::newRow("none") << std::optional<double>() << std::optional<double>();
    }
    void any_number_without_bounds() {
        QFETCH(std::optional<double>, lo);
        QFETCH(std::optional<double>, hi);
        Editor e("float", 2, lo, hi, 0);
        // These have at most two decimals, so rounding to the precision leaves them as they are
        // and the value can be compared exactly.
        for (const char* text : {"-98765.25", "123456789", "0"}) {
            e.field.set_text(text);
            QVERIFY2(e.popup.valid(), text);
            QCOMPARE(e.popup.value(), QString(text).toDouble());
        }
    }

    void typing_decimals() {
        // Starts with both decimals used up, so a further digit at the end is refused while a
        // minus at the start still goes in.
        Editor e("float", 2, std::nullopt, std::nullopt, 1.25);
        QCOMPARE(e.field.text(), QString("1.25"));
        e.type(4, "3");
        QCOMPARE(e.field.text(), QString("1.25"));  // a third decimal is refused
        e.type(3, ".");
        QCOMPARE(e.field.text(), QString("1.25"));  // a second point too
        e.type(0, "-");
        QCOMPARE(e.field.text(), QString("-1.25"));
        QCOMPARE(e.popup.value(), -1.25);

        Editor f("float", 2, std::nullopt, std::nullopt, 5);
        // The starting value is written with all its decimals. The text is then replaced by a bare
        // 5 to try the minus on a text with no point.
        QCOMPARE(f.field.text(), QString("5.00"));
        f.field.set_text("5");
        f.type(0, "-");
        QCOMPARE(f.field.text(), QString("-5"));
        f.field.set_text("1.257");  // pasted past the precision: the value is rounded
        QCOMPARE(f.popup.value(), 1.26);
    }

    void whole_numbers_only() {
        Editor e("int", 0, std::nullopt, std::nullopt, 12);
        QCOMPARE(e.field.text(), QString("12"));
        // A point is refused at once here, though a decimal editor would take the first one.
        e.type(2, ".");
        QCOMPARE(e.field.text(), QString("12"));
        e.type(2, "5");
        QCOMPARE(e.popup.value(), 125.0);
        // The cursor is set to 0 first, the one place where a minus is accepted; 125 becomes -125.
        e.type(0, "-");
        QCOMPARE(e.popup.value(), -125.0);
        e.field.set_text("7.9");  // put there by other means: the value is cut to a whole number
        QCOMPARE(e.popup.value(), 7.0);
        QCOMPARE(e.field.max_text_length(), NumberEditorPopup::kMaxTextLength);
    }

    // Typed into the rendered dialog: the look hands every key to the filter.
    void typed_into_the_dialog() {
        ManualAnimationDriver driver;
        LookWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QList<bool> answers;
        // Lies outside the bounds 1 to 50, so it can't be mistaken for an answer.
        double answered_value = -1;
        ResponsiveDialog* d = number_editor_popup(
            {.msg = DialogText("Laps"), .value = 10, .min_value = 1, .max_value = 50},
            [&](ResponsiveDialog* dialog, bool ok) {
                answers << ok;
                // The value is read from the editor inside the dialog, as the callback is handed
                // no more than the dialog and the answer.
                answered_value = number_editor_of(dialog)->value();
            },
            w.get());
        QVERIFY(d);
        // The dialog must be open and its field focused before keys are sent, or they would not
        // reach the field.
        settle(driver);
        QCOMPARE(d->title(), QString("Edit Value"));
        QCOMPARE(d->dialog_size(), QSizeF(300, 200));
        NumberEditorPopup* editor = number_editor_of(d);
        QVERIFY(editor && editor->field());
        QVERIFY(editor->field()->field_focus());

        // Two presses remove the starting 10, with the cursor behind it.
        QTest::keyClick(w.get(), Qt::Key_Backspace);
        QTest::keyClick(w.get(), Qt::Key_Backspace);
        // What remains of the five keys is 7, 5 and 5, which makes 755 and so is above the upper
        // bound of 50.
        for (char c : QByteArray("7.5a5")) QTest::keyClick(w.get(), c);  // point and letter refused
        QCOMPARE(editor->field()->text(), QString("755"));
        auto* editor_text = editor->findChild<QQuickItem*>("field_editor");
        QCOMPARE(editor_text->property("text").toString(), QString("755"));  // the look shows what was kept
        // The cursor stands after the three kept digits: the refused keys must not have moved it.
        QCOMPARE(editor_text->property("cursorPosition").toInt(), 3);
        QVERIFY(!editor->valid());
        auto* label = editor->findChild<QQuickItem*>("number_editor_label");
        QVERIFY(label->property("text").toString().startsWith("Valid range is"));
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::RichText));

        // 755 is brought down to the nearest bound, 50, which makes the text valid again and so
        // brings back the message.
        QTest::keyClick(w.get(), Qt::Key_Return);  // validation clamps into the bounds
        QCOMPARE(editor->field()->text(), QString("50"));
        QVERIFY(editor->valid());
        QCOMPARE(label->property("text").toString(), QString("Laps"));

        QVERIFY(velmor::testing::click_button(w.get(), "OK"));
        // A list and not a flag, so that a second call of the callback would show.
        QCOMPARE(answers, QList<bool>{true});
        QCOMPARE(answered_value, 50.0);
        QVERIFY(d->is_open());  // the caller closes it
    }

    void editor_size_in_a_small_window() {
        ManualAnimationDriver driver;
        LookWindow w({250, 150});
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ResponsiveDialog* d = number_editor_popup({.title = "Laps"}, nullptr, w.get());
        settle(driver);
        QCOMPARE(d->title(), QString("Laps"));
        // The usual 300 by 200 is cut to the window's 250 by 150, and the dialog as shown is 20
        // less each way.
        QCOMPARE(d->requested_size(), QSizeF(250, 150));
        QCOMPARE(d->dialog_size(), QSizeF(230, 130));
    }
};

VELMOR_TEST_MAIN(TestNumberEditor)
#include "tst_number_editor.moc"
