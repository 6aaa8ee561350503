// The profile's link and permalink rules: which link texts are taken, which are saved, and the
// public profile address.
#include "screens/home/profile_links.h"

#include <QRegularExpression>
#include <QTest>
#include "support/test_main.h"

using namespace velmor::screens;

// Pins down the string rules for profile links with tables of inputs and expected answers, without
// a service or a window. The address check is tested twice: against fixed answers, including very
// long inputs, and against a regular expression on short texts. The other tests cover which field
// texts are accepted, which links remain when a list is saved, and how a permalink becomes an
// address.
class TestProfileLinks : public QObject {
    Q_OBJECT

private slots:
    void begins_like_url_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("bare domain") << "example.com" << true;
        QTest::newRow("with scheme") << "https://example.com/x" << true;
        QTest::newRow("sub domain and path") << "http://www.garage.test/a_b-c~d" << true;
        // Digits and underscores count as word characters, so "ftp_2" is a valid scheme word.
        QTest::newRow("other scheme") << "ftp_2://files.test" << true;
        QTest::newRow("scheme only") << "http://" << false;
        // A scheme does not replace the dot: two words joined by a dot are still needed after it.
        QTest::newRow("scheme and one word") << "http://localhost" << false;
        QTest::newRow("one word") << "example" << false;
        QTest::newRow("trailing dot") << "example." << false;
        QTest::newRow("leading dot") << ".example.com" << false;
        QTest::newRow("double dot") << "a..b" << false;
        QTest::newRow("only the beginning counts") << "a.b then anything !!" << true;
        QTest::newRow("space before the host") << " example.com" << false;
        QTest::newRow("scheme without word") << "://example.com" << false;
        // Without the full "://" there is no scheme, so "http" is read as the host's first word
        // and the colon after it is not a dot.
        QTest::newRow("scheme with one slash") << "http:/example.com" << false;
        QTest::newRow("unicode words") << "bücher.de" << true;
        QTest::newRow("digits") << "127.0.0.1" << true;
        QTest::newRow("empty") << "" << false;
        // Inputs that make a backtracking matcher of nested repetitions take exponential time.
        QTest::newRow("dots after a host") << "a.b" + QString(5000, '.') << true;
        QTest::newRow("dots and a bang") << QString(5000, '.') + "!" << false;
        QTest::newRow("long word without dot") << QString(200000, 'a') + "!" << false;
        QTest::newRow("long scheme-like word") << QString(200000, 'a') + "://" << false;
        // The first three characters, "a.a", already decide the answer; the double dot at the far
        // end does not change it.
        QTest::newRow("word dot repeated") << QString("a.").repeated(50000) + "." << true;
        QTest::newRow("scheme then dots") << "http://" + QString(100000, '.') << false;
    }
    void begins_like_url() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(link_begins_like_url(text), expected);
    }

    // On short texts the check agrees with the address pattern it replaces, matched at the
    // start (the pattern's own cost stays small on these).
    void agrees_with_the_pattern_on_short_texts() {
        // The lookbehind forbids a match that ends in a dot, but the match may stop earlier:
        // "a.b." gives back its last dot and matches as "a.b". In "a." there is no second word to
        // fall back on, so it fails.
        const QRegularExpression pattern(
            R"((\w+://)?(\w+\.)?((\w+)\.(\w+))(\.\w+)*([\w\-\._\~/]*)*(?<!\.))",
            QRegularExpression::UseUnicodePropertiesOption);
        // The texts sit close to the pattern's edges: "a.-b" fails because a hyphen is no word
        // character, while "a.b~" passes because the host is complete before the tilde. "ö.ä"
        // matches only with the Unicode option above.
        const QStringList texts = {"example.com", "http://a.b", "http://", "a", "a.", "a.b.", "a.b.c/d", "_.x",
                                   "x://y", "x://y.z", "ö.ä", "a.b~", "http://a..b", "1.2", "a:b.c",
                                   "https://www.velmor.test/u/demo", "a b.c", "a.b c", "-a.b", "a.-b"};
        for (const QString& text : texts) {
            // Anchored at offset 0, since a free search would find "b.c" inside "a:b.c" and report
            // a match that does not begin the text.
            const bool pattern_match =
                pattern.match(text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption).hasMatch();
            QVERIFY2(link_begins_like_url(text) == pattern_match, qPrintable(text));
        }
    }

    void accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("only_field");
        QTest::addColumn<bool>("expected");
        // An empty text depends on the flag: it passes in the only field and is refused among
        // others. A bare scheme is refused even in the only field.
        QTest::newRow("empty in the only field") << "" << true << true;
        QTest::newRow("empty among others") << "" << false << false;
        QTest::newRow("bare scheme") << "http://" << true << false;
        QTest::newRow("bare https scheme is no address") << "https://" << true << false;
        QTest::newRow("address") << "garage.test" << false << true;
    }
    void accepted() {
        QFETCH(QString, text);
        QFETCH(bool, only_field);
        QFETCH(bool, expected);
        QCOMPARE(link_text_accepted(text, only_field), expected);
    }

    void saved_links_are_trimmed_without_bare_schemes() {
        // Six entries leave two, in their given order. The entry of two spaces goes too, so blank
        // text counts as empty once trimmed.
        QCOMPARE(links_to_save({" a.b ", "", "http://", "https://", "  ", "https://c.d"}),
                 (QStringList{"a.b", "https://c.d"}));
        QCOMPARE(links_to_save({}), QStringList());
    }

    void permalink_address_data() {
        QTest::addColumn<QString>("permalink");
        QTest::addColumn<QString>("expected");
        // An empty permalink stays empty instead of becoming the site's address with nothing after
        // "/u/".
        QTest::newRow("empty") << "" << "";
        QTest::newRow("slug") << "fast-demo" << "https://site.test/u/fast-demo";
        QTest::newRow("https address kept") << "https://elsewhere.test/p" << "https://elsewhere.test/p";
        QTest::newRow("http address kept") << "http://elsewhere.test/p" << "http://elsewhere.test/p";
        // Starting with the letters "https" is not enough to be kept as an address; without "://"
        // the text is a slug and goes after "/u/".
        QTest::newRow("scheme-like slug") << "httpsfoo" << "https://site.test/u/httpsfoo";
    }
    void permalink_address() {
        QFETCH(QString, permalink);
        QFETCH(QString, expected);
        // The full qualification is needed because this slot has the same name and would hide the
        // function under test.
        QCOMPARE(velmor::screens::permalink_address(permalink, "https://site.test"), expected);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestProfileLinks)
#include "tst_profile_links.moc"
