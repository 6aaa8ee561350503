// Zip extraction into a cache folder: the folder structure kept, members that would leave the
// folder (absolute, "..", symbolic links, paths through a link) refused and logged while the rest
// extract, and missing or damaged archives reported.
#include "core/errors.h"
#include "service/util/fileutil.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "support/test_main.h"
#include <sys/stat.h>
#include <zip.h>

using namespace velmor;

namespace {

struct Member {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Writes a zip archive of the members (names stored exactly as given).
void write_zip(const QString& path, const std::vector<Member>& members) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(z);
    for (const Member& m : members) {
        if (!m.name.empty() && m.name.back() == '/') {
            QVERIFY(zip_dir_add(z, m.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
        const zip_int64_t index = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        QVERIFY2(index >= 0, zip_strerror(z));
        if (m.symlink)
            QCOMPARE(zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(S_IFLNK | 0777) << 16),
                     0);
    }
    QCOMPARE(zip_close(z), 0);
}

QString read_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class TestZipExtract : public QObject {
    Q_OBJECT

private slots:
    void folder_structure_is_kept() {
        QTemporaryDir tmp;
        const QString zip = tmp.filePath("tracks.zip");
        write_zip(zip, {{"a.json", "{\"a\":1}"}, {"venues/", ""}, {"venues/eu/b.json", "{\"b\":2}"}, {"empty/", ""}});
        const QString dest = tmp.filePath("cache/venues");  // made when missing
        extract_zipfile(zip, dest);
        QCOMPARE(read_text(dest + "/a.json"), QString("{\"a\":1}"));
        QCOMPARE(read_text(dest + "/venues/eu/b.json"), QString("{\"b\":2}"));
        QVERIFY(QDir(dest + "/empty").exists());

        // Extracting again replaces the member files.
        write_zip(zip, {{"a.json", "{\"a\":2}"}});
        extract_zipfile(zip, dest);
        QCOMPARE(read_text(dest + "/a.json"), QString("{\"a\":2}"));
    }

    // On a full disk a member is reported as not written, and no empty file is left under its
    // name. The disk is a small tmpfs, which needs root to mount: elsewhere the case is skipped.
    void a_full_disk_is_reported() {
        QTemporaryDir tmp;
        const QString zip = tmp.filePath("tracks.zip");
        write_zip(zip, {{"a.json", std::string(6000, 'x')}});
        const velmor::testing::FullDisk full(tmp.filePath("disk"));
        if (!full.mounted()) QSKIP("no tmpfs could be mounted here (not root)");
        full.fill();
        const QString disk = full.path();
        try {
            extract_zipfile(zip, disk + "/cache");
            QFAIL("extracted onto a full disk");
        } catch (const IOError& e) {
            QVERIFY2(QString(e.what()).contains("a.json"), e.what());
        }
        QVERIFY(!QFile::exists(disk + "/cache/a.json"));
    }

    // An archive that unpacks to more than its bound is refused: by its stated sizes before a
    // byte is written, and the bytes that do come are counted too.
    void unpacked_bytes_are_bounded() {
        QTemporaryDir tmp;
        const QString zip = tmp.filePath("bomb.zip");
        write_zip(zip, {{"a.bin", std::string(600 * 1024, '\0')}, {"b.bin", std::string(600 * 1024, '\0')}});
        QVERIFY(QFileInfo(zip).size() < 20 * 1024);
        const QString dest = tmp.filePath("cache");
        QVERIFY_THROWS_EXCEPTION(IOError, extract_zipfile(zip, dest, 1024 * 1024));
        QVERIFY(!QFile::exists(dest + "/a.bin"));
        QVERIFY(!QFile::exists(dest + "/b.bin"));
        // Within the bound both come out whole.
        extract_zipfile(zip, dest, 2 * 1024 * 1024);
        QCOMPARE(QFileInfo(dest + "/b.bin").size(), qint64(600 * 1024));
    }

    void members_leaving_the_folder_are_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parent folder") << "../escaped.txt" << "\"..\" in the path";
        QTest::newRow("deeper parent folder") << "sub/../../escaped.txt" << "\"..\" in the path";
        QTest::newRow("backslash parent folder") << "sub\\..\\..\\escaped.txt" << "\"..\" in the path";
        QTest::newRow("absolute") << "/tmp/escaped.txt" << "absolute path";
        QTest::newRow("drive letter") << "C:/escaped.txt" << "drive letter";
        QTest::newRow("symbolic link") << "link-out" << "symbolic link";
    }
    // The bad member is refused with a log line naming it; the good members around it extract.
    void members_leaving_the_folder_are_refused() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath("bad.zip");
        const bool link = name == "link-out";
        write_zip(zip, {{"first.json", "1"}, {name.toStdString(), link ? "/etc" : "escaped", link}, {"last/x.json", "2"}});
        const QString dest = tmp.filePath("a/b/dest");
        testing::LogCapture log;
        extract_zipfile(zip, dest);
        QCOMPARE(read_text(dest + "/first.json"), QString("1"));
        QCOMPARE(read_text(dest + "/last/x.json"), QString("2"));
        QVERIFY(!QFileInfo::exists(tmp.filePath("a/b/escaped.txt")));
        QVERIFY(!QFileInfo::exists(tmp.filePath("a/escaped.txt")));
        QVERIFY(!QFileInfo::exists(dest + "/link-out"));
        QVERIFY(!QFileInfo(dest + "/link-out").isSymLink());
        const QStringList warnings = log.warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(name) && warnings[0].contains(reason), qPrintable(warnings[0]));
    }

    // A link already in the folder does not carry a member outside.
    void a_path_through_a_link_is_refused() {
        QTemporaryDir tmp;
        QDir().mkpath(tmp.filePath("outside"));
        QDir().mkpath(tmp.filePath("dest"));
        QVERIFY(QFile::link(tmp.filePath("outside"), tmp.filePath("dest/out")));
        const QString zip = tmp.filePath("through.zip");
        write_zip(zip, {{"out/planted.txt", "x"}, {"out/deeper/planted.txt", "x"}, {"ok.txt", "y"}});
        testing::LogCapture log;
        extract_zipfile(zip, tmp.filePath("dest"));
        QVERIFY(!QFileInfo::exists(tmp.filePath("outside/planted.txt")));
        QVERIFY(!QFileInfo::exists(tmp.filePath("outside/deeper")));
        QCOMPARE(read_text(tmp.filePath("dest/ok.txt")), QString("y"));
        QCOMPARE(log.warnings().size(), 2);
    }

    void bad_archives_raise_data() {
        QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a zip") << QByteArray("just text, no archive");
        QTest::newRow("cut short") << QByteArray("cut");
        QTest::newRow("member data damaged") << QByteArray("damaged");
    }
    void bad_archives_raise() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath("x.zip");
        if (bytes == "cut" || bytes == "damaged") {
            std::string big(20000, 'q');
            for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + (i * 7919) % 23);
            write_zip(zip, {{"a.json", big}});
            QFile f(zip);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray all = f.readAll();
            if (bytes == "cut") all.truncate(all.size() / 2);
            else all[60] = char(all[60] ^ 0x55);  // inside the compressed data of the member
            f.resize(0);
            f.seek(0);
            f.write(all);
        } else if (!bytes.isEmpty()) {
            QFile f(zip);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QVERIFY_THROWS_EXCEPTION(IOError, extract_zipfile(zip, tmp.filePath("dest")));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestZipExtract)
#include "tst_zip_extract.moc"
