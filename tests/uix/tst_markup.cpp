// Our fixed markup to Qt rich text, and outside text kept literal.
#include "uix/text/markup.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include "support/test_main.h"

using velmor::uix::DialogText;
using velmor::uix::markup_escape;
using velmor::uix::markup_to_rich_text;

// Pins down how square-bracket markup becomes the HTML subset that Qt's rich text reads, and how
// foreign text passes through it unchanged. The table rows compare the produced string itself. The
// later tests load the result into a QTextDocument, so they judge what Qt makes of it and not the
// spelling. The last test covers DialogText, which converts its text if it was made through
// markup() and shows it as given otherwise.
class TestMarkup : public QObject {
    Q_OBJECT

private slots:
    void converts_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("rich");
        QTest::newRow("plain") << "Log out" << "Log out";
        QTest::newRow("bold") << "a [b]b[/b] c" << "a <b>b</b> c";
        QTest::newRow("italic underline strike") << "[i]i[/i][u]u[/u][s]s[/s]" << "<i>i</i><u>u</u><s>s</s>";
        QTest::newRow("colour six digits") << "[color=#FF0000]x[/color]"
                                          << "<span style=\"color:#ff0000\">x</span>";
        QTest::newRow("colour without hash") << "[color=00c000]x[/color]" << "<span style=\"color:#00c000\">x</span>";
        // The last two hex digits are the alpha: 80 is 128, and 128 / 255 gives the 50.2% in the
        // result.
        QTest::newRow("colour with alpha") << "[color=#ff000080]x[/color]"
                                          << "<span style=\"color:rgba(255,0,0,50.2%)\">x</span>";
        QTest::newRow("colour name") << "[color=red]x[/color]" << "<span style=\"color:#ff0000\">x</span>";
        QTest::newRow("size dp") << "[size=20]x[/size]" << "<span style=\"font-size:20px\">x</span>";
        QTest::newRow("size sp scaled") << "[size=10sp]x[/size]" << "<span style=\"font-size:15px\">x</span>";
        QTest::newRow("nested") << "[b][color=#ffffff]x[/color][/b]"
                                << "<b><span style=\"color:#ffffff\">x</span></b>";
        // Closing b while i is open closes i first, then opens it again after b, so c stays italic
        // and the HTML is well nested.
        QTest::newRow("crossed tags are nested properly") << "[b]a[i]b[/b]c[/i]" << "<b>a<i>b</i></b><i>c</i>";
        QTest::newRow("unclosed tag closed at the end") << "[b]bold" << "<b>bold</b>";
        QTest::newRow("stray closing tag dropped") << "x[/b]y" << "xy";
        QTest::newRow("unknown tag is text") << "[blink]x[/blink]" << "[blink]x[/blink]";
        // The refused opening tag stays as text and opens nothing, so its closing tag is a stray
        // one and is dropped.
        QTest::newRow("bad colour is text") << "[color=nope]x[/color]" << "[color=nope]x";
        // HTML folds a run of blanks into one, so the second blank of each pair becomes a
        // non-breaking one.
        QTest::newRow("blanks kept") << "Valid range is  [b]1[/b]  to  [b]50[/b]"
                                     << "Valid range is &nbsp;<b>1</b> &nbsp;to &nbsp;<b>50</b>";
        QTest::newRow("leading blank and line break") << " a\nb" << "&nbsp;a<br>b";
        QTest::newRow("html in markup is escaped") << "<b>x</b> & \"y\"" << "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;";
        // Entities are read once: &bl; and &br; give the brackets as text, and &amp;amp; gives
        // &amp; as text, which is escaped again for HTML.
        QTest::newRow("entities") << "&bl;b&br; &amp;amp;" << "[b] &amp;amp;";
    }
    void converts() {
        QFETCH(QString, markup);
        QFETCH(QString, rich);
        // The 1.5 is the scale for sp sizes: 10sp gives 15px, while a plain 20 stays 20px.
        QCOMPARE(markup_to_rich_text(markup, 1.5), rich);
    }

    // Outside text put into markup through markup_escape shows exactly as given, whatever it holds.
    void escaped_outside_text_shows_literally_data() {
        QTest::addColumn<QString>("outside");
        QTest::newRow("markup-like") << "[b]not bold[/b] [color=#ff0000]x";
        QTest::newRow("html-like") << "<b>x</b><img src=\"a.png\">";
        QTest::newRow("entities") << "&bl; &amp; &lt;";
        QTest::newRow("brackets") << "lap [3] of ]2[";
    }
    void escaped_outside_text_shows_literally() {
        QFETCH(QString, outside);
        // The outside text sits inside an open bold tag, so a [/b] in it that was read as markup
        // would vanish from the plain text.
        const QString rich = markup_to_rich_text(QStringLiteral("Track: [b]") + markup_escape(outside) + QStringLiteral("[/b]"));
        QTextDocument doc;
        doc.setHtml(rich);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Track: ") + outside);
        QVERIFY(!rich.contains(QStringLiteral("<img")));
    }

    // What we write is what Qt's rich text reads: weight, colour with alpha, pixel size.
    void rich_text_reaches_qt() {
        QTextDocument doc;
        doc.setHtml(markup_to_rich_text(QStringLiteral("a[b][color=#ff000080][size=20]x[/size][/color][/b]")));
        QTextCursor cursor(&doc);
        cursor.setPosition(2);  // after "ax": the format of "x"
        const QTextCharFormat f = cursor.charFormat();
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
        QCOMPARE(f.foreground().color().red(), 255);
        // The alpha went through a percentage rounded to one decimal, so it may come back one off
        // 128.
        QVERIFY(qAbs(f.foreground().color().alpha() - 128) <= 1);
        QCOMPARE(f.font().pixelSize(), 20);
    }

    void dialog_text_is_plain_unless_markup() {
        const DialogText plain(QStringLiteral("[b]x[/b] <i>"));
        QVERIFY(!plain.rich());
        QCOMPARE(plain.display_text(), QStringLiteral("[b]x[/b] <i>"));
        const DialogText markup = DialogText::markup(QStringLiteral("[b]x[/b]"));
        QVERIFY(markup.rich());
        QCOMPARE(markup.display_text(), QStringLiteral("<b>x</b>"));
    }
};

VELMOR_TEST_MAIN(TestMarkup)
#include "tst_markup.moc"
