// The thermal image gauge: pictures packed into channels unpacked per sample (the first pixel
// of a value in its least significant byte), the declared size checked against the data (a
// layout that cannot be, a channel list of another length, short data, NaN and values of more
// bytes than declared are refused with a message, never read past), the heat colours of the
// range, the "Missing channels:" message, frames kept per sample and shown by the cursor, a
// live lap's frames kept aligned with its samples, and the legend following the scale option.
#include "gauges/thermal/thermal_frames.h"
#include "gauges/thermal/thermal_image_gauge.h"
#include "uix/color/color_gradient.h"

#include "gauge_test_kit.h"
#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QSGRendererInterface>
#include <QSGTextureProvider>
#include <cmath>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;

namespace {

const SourceRef THERMAL_LAP(4, 12);

// A packed value of the bytes, the first in the least significant byte.
double thermal_pack(std::initializer_list<int> bytes) {
    double v = 0, scale = 1;
    for (int b : bytes) {
        v += b * scale;
        scale *= 256;
    }
    return v;
}

ChannelDataPtr thermal_channel(const std::string& name, std::vector<double> values, const SourceRef& lap = THERMAL_LAP) {
    return velmor::testing::test_channel(name, lap, std::move(values), {.car = "Car 7"});
}

Json thermal_config(int rows, int cols, int ppc, const std::string& range = R"({"min_value": 0, "max_value": 255})",
                    const std::string& scale = "1") {
    return {{"Settings",
             {{"thermalimage",
               {{"thermalimage_prefs",
                 {{"thermalimage_prefix", "Therm"}, {"rows", std::to_string(rows)}, {"cols", std::to_string(cols)},
                  {"pixels_per_channel", std::to_string(ppc)}, {"channel_overrides", range}, {"thermal_scale_enabled", scale}}}}}}}};
}

// The first picture item under item (a Repeater's items are children in the item tree only).
uix::PixelFrameItem* thermal_find_picture(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (auto* p = qobject_cast<uix::PixelFrameItem*>(child)) return p;
        if (auto* p = thermal_find_picture(child)) return p;
    }
    return nullptr;
}

}  // namespace

class TestThermalImageGauge : public QObject {
    Q_OBJECT
private slots:
    // Each case: the layout, the channels' sample values (channel k gets values[k], one sample
    // each unless short), and either the readings expected at the given pixels or the refusal's words.
    void unpacking_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("ppc");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QList<double>>("values");  // one per channel; the rest 0
        QTest::addColumn<int>("short_channel");           // -1: every channel has its sample
        QTest::addColumn<QList<int>>("pixels");
        QTest::addColumn<QList<int>>("readings");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("4 x 16 at 4: bytes 1 2 3 4 to pixels 0 to 3")
            << 4 << 16 << 4 << 16 << QList<double>{thermal_pack({1, 2, 3, 4})} << -1 << QList<int>{0, 1, 2, 3, 4}
            << QList<int>{1, 2, 3, 4, 0} << "";
        QList<double> last(22, 0);
        last[21] = thermal_pack({9, 0, 0});
        QTest::newRow("8 x 8 at 3: the last channel fills pixel 63 alone")
            << 8 << 8 << 3 << 22 << last << -1 << QList<int>{62, 63} << QList<int>{0, 9} << "";
        QTest::newRow("one pixel a channel, the whole byte") << 1 << 2 << 1 << 2 << QList<double>{255, 17} << -1
                                                            << QList<int>{0, 1} << QList<int>{255, 17} << "";
        QTest::newRow("six bytes a value are exact") << 1 << 6 << 6 << 1 << QList<double>{thermal_pack({1, 2, 3, 4, 5, 250})}
                                                     << -1 << QList<int>{0, 5} << QList<int>{1, 250} << "";
        QTest::newRow("a channel too few") << 8 << 8 << 3 << 21 << QList<double>{} << -1 << QList<int>{} << QList<int>{}
                                           << "need 22 channels, 21 given";
        QTest::newRow("seven bytes cannot be packed") << 1 << 7 << 7 << 1 << QList<double>{1} << -1 << QList<int>{}
                                                      << QList<int>{} << "7 pixels per channel cannot be packed";
        QTest::newRow("no rows") << 0 << 4 << 1 << 0 << QList<double>{} << -1 << QList<int>{} << QList<int>{}
                                 << "4 x 0 pixels is no picture size";
        QTest::newRow("too large a picture") << 4 << 100000 << 1 << 0 << QList<double>{} << -1 << QList<int>{}
                                             << QList<int>{} << "100000 x 4 pixels is no picture size";
        QTest::newRow("short data") << 2 << 2 << 1 << 4 << QList<double>{1, 2, 3, 4} << 2 << QList<int>{} << QList<int>{}
                                    << "Therm3 has no sample 0 (it holds 0)";
        QTest::newRow("NaN") << 2 << 2 << 2 << 2 << QList<double>{1, std::nan("")} << -1 << QList<int>{} << QList<int>{}
                             << "Therm2 at sample 0 is no packed reading of 2 bytes (nan)";
        QTest::newRow("infinite") << 1 << 1 << 1 << 1 << QList<double>{INFINITY} << -1 << QList<int>{} << QList<int>{}
                                  << "(inf)";
        QTest::newRow("negative") << 1 << 1 << 1 << 1 << QList<double>{-1} << -1 << QList<int>{} << QList<int>{}
                                  << "is no packed reading of 1 bytes (-1.0)";
        QTest::newRow("more bytes than declared") << 1 << 2 << 2 << 1 << QList<double>{65536} << -1 << QList<int>{}
                                                  << QList<int>{} << "no packed reading of 2 bytes (65536.0)";
    }
    void unpacking() {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, ppc);
        QFETCH(int, channels);
        QFETCH(QList<double>, values);
        QFETCH(int, short_channel);
        QFETCH(QList<int>, pixels);
        QFETCH(QList<int>, readings);
        QFETCH(QString, refusal);
        const ThermalLayout layout{rows, cols, ppc, "Therm"};
        std::vector<SampleBuffer<double>> buffers(size_t(std::max(0, channels)));
        for (int k = 0; k < channels; ++k)
            if (k != short_channel) buffers[size_t(k)].assign(std::vector<double>{k < int(values.size()) ? values[k] : 0.0});
        std::vector<const SampleBuffer<double>*> pointers;
        for (const auto& b : buffers) pointers.push_back(&b);
        const size_t pixel_count = layout.refusal() ? 1 : size_t(layout.pixels());
        std::vector<std::uint8_t> out(pixel_count, 77);
        const auto got = unpack_thermal_readings(layout, pointers, 0, out);
        if (refusal.isEmpty()) {
            QVERIFY2(!got, got ? got->c_str() : "");
            for (int i = 0; i < pixels.size(); ++i) QCOMPARE(int(out[size_t(pixels[i])]), readings[i]);
            const ThermalFrame frame = build_thermal_frame(layout, pointers, 0, 0, 255);
            QVERIFY(frame.refusal.empty());
            QCOMPARE(frame.rgb.size(), size_t(layout.pixels()) * 3);
            // The picture form: the same colours through the palette, the top row first.
            std::array<std::uint32_t, 256> palette{};
            const ThermalColors colors = thermal_colors(0, 255);
            for (size_t r = 0; r < 256; ++r) palette[r] = uint32_t(colors[r][0]) << 16 | uint32_t(colors[r][1]) << 8 | colors[r][2];
            std::vector<std::uint32_t> picture(size_t(layout.pixels()), 7);
            const auto painted = paint_thermal_frame(layout, pointers, 0, palette, picture);
            QVERIFY2(!painted, painted ? painted->c_str() : "");
            for (int i = 0; i < layout.pixels(); ++i) {
                const std::uint32_t word = picture[size_t((rows - 1 - i / cols) * cols + i % cols)];
                QCOMPARE(int(word >> 16 & 0xFF), int(frame.rgb[size_t(i) * 3]));
                QCOMPARE(int(word >> 8 & 0xFF), int(frame.rgb[size_t(i) * 3 + 1]));
                QCOMPARE(int(word & 0xFF), int(frame.rgb[size_t(i) * 3 + 2]));
            }
        } else {
            QVERIFY(got);
            QVERIFY2(QString::fromStdString(*got).contains(refusal), got->c_str());
            const ThermalFrame frame = build_thermal_frame(layout, pointers, 0, 0, 255);
            QCOMPARE(QString::fromStdString(frame.refusal), QString::fromStdString(*got));
            for (std::uint8_t b : frame.rgb) QCOMPARE(int(b), 0);  // a refused frame is black
            std::vector<std::uint32_t> picture(pixel_count, 0);
            QCOMPARE(paint_thermal_frame(layout, pointers, 0, std::array<std::uint32_t, 256>{}, picture), got);
        }
    }

    void channel_names() {
        QCOMPARE(ThermalLayout({8, 8, 3, "Therm"}).channel_count(), 22);
        QCOMPARE(ThermalLayout({4, 16, 4, "T"}).channel_names().back(), std::string("T16"));
        QCOMPARE(thermal_channels(Json::object()), std::vector<std::string>{"Therm1"});  // the tab's defaults
        QCOMPARE(thermal_channels(thermal_config(2, 2, 3)), (std::vector<std::string>{"Therm1", "Therm2"}));
        // Past its row's range a value is brought into it: 9 pixels a channel are read as 6.
        QCOMPARE(thermal_channels(thermal_config(2, 2, 9)), std::vector<std::string>{"Therm1"});
        QCOMPARE(thermal_channels(thermal_config(100, 1, 1)).size(), size_t(64));
    }

    void heat_colours_data() {
        QTest::addColumn<double>("reading");
        QTest::addColumn<double>("fraction");
        QTest::newRow("30 of 20..40 is halfway") << 30.0 << 0.5;
        QTest::newRow("20 is blue") << 20.0 << 0.0;
        QTest::newRow("below is blue") << 5.0 << 0.0;
        QTest::newRow("40 is red") << 40.0 << 1.0;
        QTest::newRow("above is red") << 200.0 << 1.0;
    }
    void heat_colours() {
        QFETCH(double, reading);
        QFETCH(double, fraction);
        const uix::HeatColorGradient gradient;
        const Rgba c = gradient.get_color_value(fraction);
        const auto got = thermal_color(reading, 20, 40);
        QCOMPARE(int(got[0]), int(c[0] * 255));
        QCOMPARE(int(got[1]), int(c[1] * 255));
        QCOMPARE(int(got[2]), int(c[2] * 255));
        QCOMPARE(thermal_color(reading, 40, 40), thermal_color(0, 0, 0));  // a range that is not positive: blue
    }

    void missing_channels_are_named() {
        FakeClock clock;
        ThermalImageGauge g;
        g.set_gauge_config(make_gauge_config(thermal_config(2, 2, 1)));
        g.add_results({"Therm1", "Therm2", "Therm3", "Therm4"}, {{"Therm1", thermal_channel("Therm1", {1})}});
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCOMPARE(g.views().size(), size_t(1));
        ThermalImageView* v = g.views()[0];
        QCOMPARE(v->message(), QString("Missing channels:\r\nTherm2\r\n...and 2 more"));
        QCOMPARE(v->property("title").toString(), QString("4 : Car 7"));
        const long long before = v->frame()->generation();
        g.update_data_index(THERMAL_LAP, 0);
        QCOMPARE(v->frame()->generation(), before);  // the cursor changes nothing
    }

    // Every sample's frame is made when the view is built; the cursor shows the one of its index
    // (the first row at the bottom of the picture) and an index without a frame leaves the
    // picture as it was; a refused frame shows its reason over black.
    void cursor_shows_the_kept_frames() {
        FakeClock clock;
        ThermalImageGauge g;
        g.set_gauge_config(make_gauge_config(thermal_config(2, 1, 1, R"({"min_value": 0, "max_value": 100})")));
        g.add_results({"Therm1", "Therm2"}, {{"Therm1", thermal_channel("Therm1", {0, 100, std::nan("")})},
                                             {"Therm2", thermal_channel("Therm2", {100, 0, 50})}});
        clock.advance(BaseGauge::REFRESH_DELAY);
        ThermalImageView* v = g.views()[0];
        QCOMPARE(v->frame_count(), size_t(3));
        g.update_data_index(THERMAL_LAP, 0);
        const QImage& image = v->frame()->image();
        QCOMPARE(image.size(), QSize(1, 2));
        QCOMPARE(image.pixelColor(0, 1).blue(), 255);  // pixel 0, row 0: at the bottom, cold
        QCOMPARE(image.pixelColor(0, 0).red(), 255);   // pixel 1, row 1: at the top, hot
        QVERIFY(v->message().isEmpty());
        const long long shown = v->frame()->generation();
        g.update_data_index(THERMAL_LAP, 7);
        QCOMPARE(v->frame()->generation(), shown);
        QCOMPARE(v->shown_index(), 0LL);
        g.update_data_index(THERMAL_LAP, 2);
        QVERIFY2(v->message().contains("Therm1 at sample 2 is no packed reading"), qPrintable(v->message()));
        QCOMPARE(v->frame()->image().pixelColor(0, 0), QColor(Qt::black));
        g.update_data_index(THERMAL_LAP, 1);
        QVERIFY(v->message().isEmpty());
    }

    // A cursor that came before the refresh built the view: the view shows the frame at the
    // dashboard's cursor at once.
    void a_new_view_shows_the_last_cursor() {
        FakeClock clock;
        velmor::testing::TestLapCursors cursors;
        ThermalImageGauge g;
        GaugeContext context;
        context.cursors = &cursors;
        g.set_context(context);
        g.set_gauge_config(make_gauge_config(thermal_config(2, 1, 1, R"({"min_value": 0, "max_value": 100})")));
        g.add_results({"Therm1", "Therm2"}, {{"Therm1", thermal_channel("Therm1", {0, 100})},
                                             {"Therm2", thermal_channel("Therm2", {100, 0})}});
        cursors.move(THERMAL_LAP, 1);
        g.update_data_index(THERMAL_LAP, 1);
        clock.advance(BaseGauge::REFRESH_DELAY);
        QCOMPARE(g.views().size(), size_t(1));
        ThermalImageView* v = g.views()[0];
        QCOMPARE(v->shown_index(), 1LL);
        QCOMPARE(v->frame()->image().pixelColor(0, 1).red(), 255);  // pixel 0 of sample 1: hot
    }

    // A live lap: one frame for each new sample, the frames of dropped samples dropped with them.
    void live_frames_follow_the_samples() {
        FakeClock clock;
        ThermalImageGauge g;
        g.set_gauge_config(make_gauge_config(thermal_config(1, 1, 1)));
        const SourceRef live = SourceRef::live(12);
        auto d = thermal_channel("Therm1", {10, 20}, live);
        g.add_results({"Therm1"}, {{"Therm1", d}});
        clock.advance(BaseGauge::REFRESH_DELAY);
        ThermalImageView* v = g.view_of(live);
        QVERIFY(v);
        QCOMPARE(v->frame_count(), size_t(2));
        d->values.assign(std::vector<double>{20, 255, 0});  // one dropped at the front, two appended
        g.update_data(live, 2, 1);
        QCOMPARE(v->frame_count(), size_t(3));
        g.update_data_index(live, 1);
        QCOMPARE(v->frame()->image().pixelColor(0, 0).red(), 255);
    }

    void legend_follows_the_scale_option() {
        ThermalImageGauge g;
        QVERIFY(!g.show_thermal_scale());  // until configured
        QCOMPARE(g.max_value(), 255.0);
        g.set_gauge_config(make_gauge_config(thermal_config(1, 1, 1, R"({"min_value": 20, "max_value": 40})", "0")));
        QVERIFY(!g.show_thermal_scale());
        QCOMPARE(g.min_value(), 20.0);
        g.set_gauge_config(make_gauge_config(thermal_config(1, 1, 1, "not json", "1")));
        QVERIFY(g.show_thermal_scale());
        QCOMPARE(g.max_value(), 40.0);  // a range that does not parse keeps the one before
    }

    // Under OpenGL the picture is one texture: moving the cursor refills it, never makes another.
    void one_texture_for_every_frame() {
        FakeClock clock;
        testing::LookWindow w({300, 200});
        auto* g = w.add<ThermalImageGauge>(QStringLiteral("Velmor.Gauges"), QStringLiteral("ThermalImageGauge"));
        QVERIFY(g);
        g->setSize({300, 200});
        g->set_gauge_config(make_gauge_config(thermal_config(24, 32, 6)));
        std::vector<std::string> names;
        GaugeResults results;
        for (int k = 1; k <= 128; ++k) {
            const std::string n = "Therm" + std::to_string(k);
            names.push_back(n);
            results.emplace_back(n, thermal_channel(n, {thermal_pack({k, k, k, k, k, k}), thermal_pack({255 - k, 0, 0, 0, 0, 0})}));
        }
        g->add_results(names, results);
        clock.advance(BaseGauge::REFRESH_DELAY);
        QVERIFY(w.exposed());
        QCoreApplication::processEvents();
        uix::PixelFrameItem* picture = thermal_find_picture(g);
        QVERIFY(picture);
        if (w.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("no OpenGL here: the software renderer paints without a texture");
        const auto texture_now = [&] {
            g->update_data_index(THERMAL_LAP, picture->painted() % 2);
            w.get()->grabWindow();
            return picture->textureProvider()->texture();
        };
        QSGTexture* first = texture_now();
        QVERIFY(first);
        const long long painted = picture->painted();
        for (int i = 0; i < 4; ++i) QCOMPARE(texture_now(), first);
        QVERIFY(picture->painted() >= painted + 4);
        // The frames are in the texture image's format: painting one copies its rows.
        QVERIFY(picture->painted_as_copy());
    }
};

VELMOR_TEST_MAIN(TestThermalImageGauge)
#include "tst_thermal_image_gauge.moc"
