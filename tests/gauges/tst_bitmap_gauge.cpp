// The bitmap gauge: its tint per alert state of its channel, where the picture is drawn, a
// picture from outside refused beyond its limits, and the rescale that waits for the size to
// settle.
#include "gauges/bitmap/bitmap_gauge.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_context.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace velmor;
using namespace velmor::gauges;

namespace {

// Encodes the image as PNG and returns it as base64 text, the form in which the gauge's settings
// carry a picture. QBuffer writes straight into the byte array, so the bytes are complete without
// closing it.
std::string bitmap_png_base64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

// The ratio setting travels as text, which lets a row pass "2" or plain junk as well as "1" and
// "0". Callers that leave it out get "1", the kept ratio.
Json bitmap_config(const std::string& encoded, const std::string& keep = "1") {
    return {{"Gauge Type", {{"gauge", "Bitmap"}}},
            {"Settings", {{"bitmap", {{"bitmap_prefs", {{"keep_aspect_ratio", keep}, {"encoded_gauge_image", encoded}}}}}}}};
}

QImage bitmap_picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(QColor(200, 30, 30));
    return image;
}

}  // namespace

// QFETCH and addColumn carry values in a QVariant, so Rgba needs a metatype. The macro has to
// stand outside any namespace and ahead of the first use in the class below.
Q_DECLARE_METATYPE(velmor::Rgba)

class TestBitmapGauge : public QObject {
    Q_OBJECT

private slots:
    void tint_per_alert_state_data() {
        QTest::addColumn<int>("state");  // 0: no dashboard state, 1: a state
        QTest::addColumn<QStringList>("alerts");  // channel:colour, oldest first; "-" clears the newest
        QTest::addColumn<Rgba>("tint");
        const Rgba white{1, 1, 1, 1}, red{1, 0, 0, 1}, amber{1, 0.6, 0, 1};
        QTest::newRow("no state") << 0 << QStringList{} << white;
        QTest::newRow("no alert") << 1 << QStringList{} << white;
        QTest::newRow("alert") << 1 << QStringList{"Oil:red"} << red;
        QTest::newRow("newest of two") << 1 << QStringList{"Oil:red", "Oil:amber"} << amber;
        // Red and then amber are set and the amber one is taken back, so the older red shows again
        // instead of the tint falling to white.
        QTest::newRow("newest cleared") << 1 << QStringList{"Oil:red", "Oil:amber", "-"} << red;
        QTest::newRow("other channel") << 1 << QStringList{"Water:red"} << white;
    }
    void tint_per_alert_state() {
        QFETCH(int, state);
        QFETCH(QStringList, alerts);
        QFETCH(Rgba, tint);
        DashboardState dashboard;
        // Works as a stack of the alerts still active. It keeps the very pointer that was set,
        // because clearing names the channel and that same action.
        std::vector<std::pair<std::string, ColorAlertActionPtr>> set;
        for (const QString& a : alerts) {
            // Takes back the last alert pushed, so a row may use "-" only after an alert: back()
            // on an empty vector is undefined.
            if (a == "-") {
                dashboard.clear_channel_color(set.back().first, set.back().second);
                set.pop_back();
                continue;
            }
            const QStringList parts = a.split(':');
            // Any colour name other than "red" becomes amber here, so a row with a third colour
            // needs this line extended.
            auto action = std::make_shared<ColorAlertAction>(parts[1] == "red" ? Rgba{1, 0, 0, 1} : Rgba{1, 0.6, 0, 1});
            dashboard.set_channel_color(parts[0].toStdString(), action);
            set.push_back({parts[0].toStdString(), action});
        }
        // Through the gauge: its channel is the first requested one, the tint follows the cursor.
        BitmapGauge gauge;
        GaugeContext context;
        context.dashboard_state = state ? &dashboard : nullptr;
        gauge.set_context(context);
        // Two channels are requested and only "Oil" may count, which is why an alert on "Water"
        // leaves the tint white.
        gauge.add_results({"Oil", "Speed"}, {});
        QCOMPARE(gauge.channel(), QStringLiteral("Oil"));
        gauge.update_data_index(SourceRef{}, 0);
        QCOMPARE(gauge.active_color(), tint);
        // The static function has to give the same answer without a gauge, including for a null
        // dashboard, where the default colour comes back.
        QCOMPARE(BitmapGauge::tint_for(state ? &dashboard : nullptr, "Oil", BitmapGauge::DEFAULT_COLOR), tint);
    }

    void picture_rect_data() {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QRectF>("rect");
        // The smaller of 300/200 and 300/100 is 1.5, so the picture becomes 300 x 150 and the
        // spare height is halved: (300 - 150) / 2 = 75 above it.
        QTest::newRow("letterbox wide") << QSizeF(200, 100) << QSizeF(300, 300) << true << QRectF(0, 75, 300, 150);
        QTest::newRow("letterbox tall") << QSizeF(100, 200) << QSizeF(300, 300) << true << QRectF(75, 0, 150, 300);
        QTest::newRow("stretch") << QSizeF(200, 100) << QSizeF(300, 300) << false << QRectF(0, 0, 300, 300);
        // A box with no width leaves nothing to draw in, and the expected answer is a default
        // QRectF rather than one with a height of 300.
        QTest::newRow("empty box") << QSizeF(200, 100) << QSizeF(0, 300) << true << QRectF();
    }
    void picture_rect() {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, box);
        QFETCH(bool, keep);
        QFETCH(QRectF, rect);
        QCOMPARE(BitmapGauge::picture_rect(picture, box, keep), rect);
    }

    void configuration_reads_the_picture_and_the_ratio_data() {
        QTest::addColumn<std::string>("keep");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1") << std::string("1") << true;
        QTest::newRow("0") << std::string("0") << false;
        QTest::newRow("2") << std::string("2") << true;
        // Of these four texts only "0" turns the ratio off; another number or unreadable text
        // leaves it on.
        QTest::newRow("junk") << std::string("yes please") << true;
    }
    void configuration_reads_the_picture_and_the_ratio() {
        QFETCH(std::string, keep);
        QFETCH(bool, kept);
        BitmapGauge gauge;
        // The gauge is given no size here, so no rescale is in play and the texture keeps the 320
        // x 180 of the source.
        gauge.set_gauge_config(make_gauge_config(bitmap_config(bitmap_png_base64(bitmap_picture(320, 180)), keep)));
        QVERIFY(gauge.has_picture());
        QVERIFY(gauge.message().isEmpty());
        QCOMPARE(gauge.keep_ratio(), kept);
        // The full picture first.
        QCOMPARE(gauge.texture_size(), QSize(320, 180));
    }

    void outside_pictures_beyond_the_limits_are_refused_data() {
        QTest::addColumn<std::string>("encoded");
        QTest::addColumn<QString>("message");
        // 4000 x 3000 is 12,000,000 pixels, well past 3.69 million. One flat grey at a byte per
        // pixel packs into a small PNG, so the pixel limit is what refuses it and not the limit on
        // bytes.
        QImage huge(4000, 3000, QImage::Format_Grayscale8);
        huge.fill(0);
        QTest::newRow("12 megapixels") << bitmap_png_base64(huge)
                                       << "The picture is too large: 4000 x 3000 pixels, at most 3.69 megapixels";
        // Base64 holds three bytes in four characters: 12 MB of text stands for 9 MB of data, the
        // figure in the message. The text is no picture either, so the size complaint has to come
        // before any attempt to read it.
        QTest::newRow("9 MB of text") << std::string(12 * 1024 * 1024, 'A') << "The picture is too large: 9 MB, at most 8 MB";
        // The base64 itself is valid here; it is the decoded content that no reader accepts.
        QTest::newRow("not a picture") << QByteArray("hello").toBase64().toStdString()
                                       << "The picture cannot be read (PNG or JPEG only)";
        // Formats Qt reads besides PNG and JPEG are refused, whatever their size.
        const auto encoded_as = [](const char* format) {
            QImage small(4, 4, QImage::Format_RGB32);
            small.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            small.save(&buffer, format);
            return bytes.toBase64().toStdString();
        };
        QTest::newRow("BMP") << encoded_as("BMP") << "The picture cannot be read (PNG or JPEG only)";
        QTest::newRow("PPM") << encoded_as("PPM") << "The picture cannot be read (PNG or JPEG only)";
        QTest::newRow("XPM") << encoded_as("XPM") << "The picture cannot be read (PNG or JPEG only)";
        // 26 bytes of GIF: a 1 x 1 screen holding a 2586 x 463 picture.
        const QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x1a\x0a\xcf\x01\x00\x02\x00;", 26);
        QTest::newRow("a GIF decoding past the limit") << gif.toBase64().toStdString()
                                                       << "The picture cannot be read (PNG or JPEG only)";
    }
    void outside_pictures_beyond_the_limits_are_refused() {
        QFETCH(std::string, encoded);
        QFETCH(QString, message);
        // The capture has to exist before the configuration is set, since the refusal is logged
        // during that call.
        testing::LogCapture log;
        BitmapGauge gauge;
        gauge.set_gauge_config(make_gauge_config(bitmap_config(encoded)));
        QVERIFY(!gauge.has_picture());
        QCOMPARE(gauge.message(), message);
        QVERIFY(gauge.texture_size().isEmpty());
        // One refusal gives exactly one log line, so a picture checked twice would fail here.
        QCOMPARE(log.matching(QStringLiteral("BitmapGauge: picture refused")).size(), 1);
    }

    // Time passes only through clock.advance, so the test controls exactly how long the gauge has
    // been left alone.
    void resizing_rescales_once_after_it_settles() {
        testing::FakeClock clock;
        testing::LogCapture log;
        BitmapGauge gauge;
        gauge.setSize(QSizeF(400, 400));
        gauge.set_gauge_config(make_gauge_config(bitmap_config(bitmap_png_base64(bitmap_picture(1280, 720)))));
        // The sizes run from 400 x 400 down to 210 x 305, with 0.2 s after each. That is 4 s in
        // total without a rescale, so the wait must start again at each new size rather than run
        // from the first.
        for (int step = 0; step < 20; ++step) {
            gauge.setSize(QSizeF(400 - step * 10, 400 - step * 5));
            clock.advance(0.2);
        }
        QCOMPARE(gauge.rescales(), 0);
        // With the 0.2 s after the last resize this makes 0.51 s of quiet, enough for the one
        // rescale.
        clock.advance(0.31);
        QCOMPARE(gauge.rescales(), 1);
        // The ratio is kept: 210 / 1280 is about 0.164, and 720 times that is 118.1, so 118 rows.
        // The log line below names the gauge's box of 210 x 305 instead.
        QCOMPARE(gauge.texture_size(), QSize(210, 118));
        QCOMPARE(log.matching(QStringLiteral("BitmapGauge: preview recreated with size: [210, 305]")).size(), 1);
        // The same size again: nothing to do.
        gauge.schedule_rescale();
        clock.advance(0.6);
        QCOMPARE(gauge.rescales(), 1);
        // Below one pixel the texture goes.
        gauge.setSize(QSizeF(0, 100));
        clock.advance(0.6);
        QVERIFY(gauge.texture_size().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included right below; without
// it the meta-object would be missing at link time.
VELMOR_TEST_MAIN(TestBitmapGauge)
#include "tst_bitmap_gauge.moc"
