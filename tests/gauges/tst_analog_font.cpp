// A style's own label font: stored once in the data folder's fonts under its digest and used by
// the dial's texts; a font that cannot be set falls back to Roboto with a log line.
#include "core/fonts_manager.h"
#include "core/system_settings.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauges_plugins.h"

#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LogCapture;
using velmor::testing::LookWindow;

// Gives a dial a style that carries a font file as base64 together with a digest, and checks what
// becomes of it. With the file's true MD5 the dial takes the font's family, and a file named by
// the digest appears in the fonts folder. With any other digest the dial shows Roboto, nothing is
// stored under that name and one error is logged.
class TestAnalogFont : public QObject {
    Q_OBJECT
private slots:
    void style_font_is_stored_and_used_data() {
        QTest::addColumn<bool>("right_digest");
        QTest::addColumn<QString>("family");
        QTest::newRow("the font's digest: stored and used") << true << "DejaVu Serif";
        QTest::newRow("another digest: Roboto") << false << "Roboto";
    }
    void style_font_is_stored_and_used() {
        QFETCH(bool, right_digest);
        QFETCH(QString, family);
        // A font of another family than the application's (Debian's fonts-dejavu-core).
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        if (!font.open(QIODevice::ReadOnly)) QSKIP("no DejaVu Serif font here");
        const QByteArray bytes = font.readAll();
        // An MD5 in hex has 32 characters, so the wrong digest still has the right form and
        // differs in value alone.
        const std::string md5 = right_digest ? QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString()
                                             : std::string(32, 'a');
        // Declared first and so destroyed last: the folder outlives the settings, the window and
        // the gauge.
        velmor::testing::TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        AnalogStyle style;
        style.value_markers_encoded_font = bytes.toBase64().toStdString();
        style.assets_md5_hash["font"] = md5;

        LookWindow w({300, 300});
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Analog", {.engine = &w.engine, .settings = &settings}, w.content()));
        QVERIFY(g);
        g->setSize({300, 300});
        g->set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", style.to_stored_json()}}}}));
        // Capturing starts after the configuration is set and before the window is exposed.
        LogCapture log;
        QVERIFY(w.exposed());
        auto* analog = qobject_cast<AnalogGauge*>(g.get());
        // Retried while events run, since the family may change only after the window is up.
        QTRY_COMPARE(analog->font_family(), family);
        const QString stored = QDir(FontsManager(settings).fonts_dir()).filePath(QString::fromStdString(md5) + ".ttf");
        QCOMPARE(QFile::exists(stored), right_digest);
        // Exactly one line for the wrong digest: the failure must not be logged again during the
        // retries.
        QCOMPARE(LogCapture::matching("AnalogGauge: Error setting stored font:").size(), right_digest ? 0 : 1);
    }
};

VELMOR_TEST_MAIN(TestAnalogFont)
#include "tst_analog_font.moc"
