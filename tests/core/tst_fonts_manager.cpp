// Custom gauge fonts: one file per distinct font, and digests and Base64 text from shared
// presets treated as outside input.
#include "core/errors.h"
#include "core/fileio.h"
#include "core/fonts_manager.h"
#include "support/testkit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include "support/test_main.h"
#include <atomic>

using namespace velmor;
using velmor::testing::TempDir;

namespace {

// Stands in for a font file: the manager never looks inside.
const QByteArray FONT_BYTES = QByteArray("\x00\x01\x00\x00 glyph tables \xff\xfe", 20);
// Its content differs from FONT_BYTES, so it has another digest. The plain literal will do because
// it holds no NUL byte; FONT_BYTES starts with one and has to state its length of 20.
const QByteArray OTHER_BYTES = "another font";

// toHex() gives 32 lower-case digits, the one digest form that get_local_font_path() accepts in
// these tests.
std::string md5_of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

std::string base64_of(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// Every file below a folder, as paths relative to it.
QStringList all_files(const QString& root) {
    QStringList out;
    // Hidden files are listed too, so a leftover whose name starts with a dot also shows up where
    // a test expects an exact set of files.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting makes the list comparable with a fixed one.
    out.sort();
    return out;
}

// Counts atomic writes (each one passes the rename hook once).
struct WriteCounter {
    std::atomic<int> writes{0};
    WriteCounter() {
        // The hook keeps a pointer to this counter, so it must not outlive it. There is one hook
        // for the whole process, so only one counter can be in use at a time.
        set_before_rename_hook([this](const QString&, const QString&) { ++writes; });
    }
    // This also runs when a failed QCOMPARE returns early from the test, so later tests do not
    // call into a dead counter.
    ~WriteCounter() { set_before_rename_hook({}); }
};

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table of rows for the
// slot of the same name. Each test has its own TempDir and hands the manager its data folder as a
// callable.
class TestFontsManager : public QObject {
    Q_OBJECT
private slots:
    void hash_and_encoded_font_of_a_file() {
        TempDir dir;
        const QString path = dir.write("import/marker.ttf", "hello");
        FontsManager fonts([&] { return dir.file("data"); });
        const auto [digest, encoded] = fonts.get_file_hash_and_encoded_font(path);
        QCOMPARE(digest, std::string("5d41402abc4b2a76b9719d911017c592"));
        // Five bytes make one full group of three (aGVs) and a rest of two (bG8=), hence the
        // single padding sign.
        QCOMPARE(encoded, std::string("aGVsbG8="));
        QVERIFY_THROWS_EXCEPTION(IOError, fonts.get_file_hash_and_encoded_font(dir.file("missing.ttf")));
    }

    void first_call_on_a_fresh_data_dir() {
        TempDir dir;
        // Two levels are missing here, and the fonts folder below them, so saving has to create
        // the whole chain.
        const QString data = dir.file("fresh/data");  // does not exist yet
        FontsManager fonts([&] { return data; });
        const QString path = fonts.get_local_font_path(md5_of(FONT_BYTES), base64_of(FONT_BYTES));
        QCOMPARE(path, data + "/fonts/" + QString::fromStdString(md5_of(FONT_BYTES)) + ".ttf");
        QCOMPARE(read_file(path), FONT_BYTES);
        // The listing starts at the temporary root, so a leftover temporary file beside the font
        // would fail the test.
        QCOMPARE(all_files(dir.path()), QStringList{"fresh/data/fonts/" + QString::fromStdString(md5_of(FONT_BYTES)) + ".ttf"});
    }

    void same_font_twice_is_written_once() {
        TempDir dir;
        FontsManager fonts([&] { return dir.path(); });
        WriteCounter counter;
        const QString first = fonts.get_local_font_path(md5_of(FONT_BYTES), base64_of(FONT_BYTES));
        // The text is passed again in full; the file already stored under this digest has to spare
        // the second write.
        const QString second = fonts.get_local_font_path(md5_of(FONT_BYTES), base64_of(FONT_BYTES));
        QCOMPARE(second, first);
        QCOMPARE(counter.writes.load(), 1);
        QCOMPARE(all_files(dir.path()).size(), 1);
        // A different font is a second file.
        fonts.get_local_font_path(md5_of(OTHER_BYTES), base64_of(OTHER_BYTES));
        QCOMPARE(counter.writes.load(), 2);
        QCOMPARE(all_files(dir.path()).size(), 2);
    }

    void bad_digest_writes_nothing_data() {
        QTest::addColumn<QString>("digest");
        const QString good = QString::fromStdString(md5_of(FONT_BYTES));
        QTest::newRow("path out of the folder") << "../../x";
        QTest::newRow("upper-case") << good.toUpper();
        QTest::newRow("31 digits") << good.left(31);
        QTest::newRow("33 digits") << good + "0";
        QTest::newRow("empty") << "";
        QTest::newRow("with extension") << good + ".ttf";
        // 28 digits and "/../" make exactly 32 characters, so a check of the length alone would
        // let this one through.
        QTest::newRow("digest then a path") << good.left(28) + "/../";
        QTest::newRow("not hex") << QString(32, 'g');
    }
    void bad_digest_writes_nothing() {
        QFETCH(QString, digest);
        TempDir dir;
        FontsManager fonts([&] { return dir.file("data"); });
        // The Base64 text is valid, so only the digest can be the reason for the refusal.
        QVERIFY_THROWS_EXCEPTION(ValueError, fonts.get_local_font_path(digest.toStdString(), base64_of(FONT_BYTES)));
        // From data/fonts, "../../x" leads to the temporary root, which is still inside the listed
        // tree.
        QVERIFY(all_files(dir.path()).isEmpty());
    }

    void digest_of_another_font_writes_nothing() {
        TempDir dir;
        FontsManager fonts([&] { return dir.path(); });
        // Digest and text are each well formed but do not belong together; this shows only when
        // the decoded bytes are hashed.
        QVERIFY_THROWS_EXCEPTION(ValueError, fonts.get_local_font_path(md5_of(OTHER_BYTES), base64_of(FONT_BYTES)));
        QVERIFY(all_files(dir.path()).isEmpty());
    }

    void invalid_base64_writes_nothing_data() {
        QTest::addColumn<QString>("encoded");
        QTest::newRow("foreign characters") << "@@@@";
        QTest::newRow("blank inside") << "aGVs bG8=";
        QTest::newRow("line break") << "aGVsbG8=\n";
        QTest::newRow("too much padding") << "aGVsbG8==";
        QTest::newRow("lone last character") << "aGVsbG8=Q";
        // QUJD decodes to "ABC"; the fifth character carries 6 bits, too few for another byte.
        QTest::newRow("one char past a group") << "QUJDR";
    }
    void invalid_base64_writes_nothing() {
        QFETCH(QString, encoded);
        TempDir dir;
        FontsManager fonts([&] { return dir.path(); });
        // A decoder that skips stray characters would read "hello" from the rows with a blank or a
        // line break, and the digest would then match. Only a strict check of the text refuses
        // them.
        QVERIFY_THROWS_EXCEPTION(ValueError, fonts.get_local_font_path(md5_of("hello"), encoded.toStdString()));
        // The pending route is given no digest to compare with, so the check of the text has to
        // stop the save by itself.
        fonts.temp_encoded_font = encoded.toStdString();
        QVERIFY_THROWS_EXCEPTION(ValueError, fonts.save_temp_encoded_font());
        QVERIFY(fonts.temp_encoded_font.has_value());  // still pending
        QVERIFY(all_files(dir.path()).isEmpty());
    }

    void pending_font() {
        TempDir dir;
        FontsManager fonts([&] { return dir.file("data"); });
        fonts.save_temp_encoded_font();  // nothing pending: nothing happens
        QVERIFY(!QFileInfo::exists(dir.file("data")));

        fonts.temp_encoded_font = base64_of(FONT_BYTES);
        fonts.save_temp_encoded_font();
        // Success clears the pending text, while a refused one stays set.
        QVERIFY(!fonts.temp_encoded_font);
        // No digest was passed in; the name comes from the decoded bytes.
        const QString stored = dir.file("data/fonts/" + QString::fromStdString(md5_of(FONT_BYTES)) + ".ttf");
        QCOMPARE(read_file(stored), FONT_BYTES);
        // The stored font is found by its digest without its text.
        QCOMPARE(fonts.get_local_font_path(md5_of(FONT_BYTES), ""), stored);
    }

    void unwritable_data_dir_is_an_error() {
        TempDir dir;
        // A plain file stands where the folder should be, so creating anything below it fails
        // whatever rights the user has.
        const QString blocker = dir.write("data", "a file, not a folder");
        FontsManager fonts([&] { return blocker; });
        QVERIFY_THROWS_EXCEPTION(IOError, fonts.get_local_font_path(md5_of(FONT_BYTES), base64_of(FONT_BYTES)));
        QCOMPARE(all_files(dir.path()), QStringList{"data"});
    }
};

VELMOR_TEST_GUILESS_MAIN(TestFontsManager)
#include "tst_fonts_manager.moc"
