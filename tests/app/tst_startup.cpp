// The window-less start-up: a usable base folder starts, a missing or broken channel catalogue
// stops the start with a reason for the user.
#include "app/startup.h"
#include "core/channels.h"
#include "core/color_scheme.h"
#include "core/resources.h"
#include "support/testkit.h"

#include "support/test_main.h"

using namespace velmor;
using velmor::testing::TempDir;

// Runs app::prepare on the build's own base folder and on temporary ones, and judges it by the
// returned ok flag and message. The channel catalogue and the palette are process-wide, so both
// are reset before and after each test; otherwise a catalogue loaded by one test could hide a
// broken file in the next.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() {
        SystemChannels::reset_instance();
        ColorScheme::reset_to_builtin();
    }
    void cleanup() {
        SystemChannels::reset_instance();
        ColorScheme::reset_to_builtin();
        // Points the process back at the build's folder, because a test's temporary folder is gone
        // by the time the next one runs.
        set_base_dir(velmor::testing::build_base_dir());
    }

    void shipped_assets_start() {
        const auto result = app::prepare(velmor::testing::build_base_dir());
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(SystemChannels::get_instance()->contains("Speed"));
    }

    void broken_catalogue_stops_the_start_data() {
        QTest::addColumn<QByteArray>("contents");  // empty: no file at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "Could not find system channels metadata";
        QTest::newRow("not json") << QByteArray("{\"channels\": [") << "ValueError";
        QTest::newRow("wrong shape") << QByteArray("{\"channels\": 5}") << "ValueError";
    }
    void broken_catalogue_stops_the_start() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        TempDir dir;
        if (!contents.isEmpty()) dir.write("channel_meta/system_channels.json", contents);
        const auto result = app::prepare(dir.path());
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(reason), qPrintable(result.message));
        QVERIFY(result.message.startsWith("The built-in channel catalogue could not be loaded"));
    }

    void palette_override_is_applied_and_broken_one_ignored() {
        TempDir dir;
        dir.write("channel_meta/system_channels.json", R"({"channels": [{"nm": "Speed"}]})");
        dir.write("resource/theme/color_scheme.json", R"({"error": "00FF00"})");
        QVERIFY(app::prepare(dir.path()).ok);
        // "00FF00" has FF in the green place, so green is 255/255 = 1, red and blue are 0, and
        // alpha is 1.
        QCOMPARE(ColorScheme::get_error(), (Rgba{0, 1, 0, 1}));

        // Without this reset the green from the first start could remain, and the check for the
        // built-in 224/255 red would not show what the broken file did.
        ColorScheme::reset_to_builtin();
        SystemChannels::reset_instance();
        dir.write("resource/theme/color_scheme.json", "{not json");
        QVERIFY(app::prepare(dir.path()).ok);
        QCOMPARE(ColorScheme::get_error(), (Rgba{224.0 / 255, 0, 0, 1}));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
