// Every look of Velmor.Gauges builds in a window without a QML warning (a new look joins by
// itself), and a gauge made through the type table draws: the analog dial's needle colour shows
// (under an OpenGL platform; skipped where Qt Quick falls back to its software renderer); a
// read-out's "No Data" takes its elements' place inside a small tile; a raw channel value out of
// view is not followed.
#include "core/json.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauges_plugins.h"
#include "gauges/readouts/readout_gauges.h"

#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_faults.h"
#include "support/look_window.h"
#include "support/test_main.h"
#include <QDirIterator>
#include <QImage>
#include <QSGRendererInterface>
#include <functional>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::LogCapture;
using velmor::testing::LookWindow;

namespace {

// Whether the item draws a text: a Text, or a glyph text (the values that change with every sample).
bool gauge_looks_is_text(QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("velmor::uix::GlyphText");
}

// The painted rectangle of a text item in the coordinates of within (a glyph text paints its
// implicit size).
QRectF gauge_looks_painted_rect(QQuickItem* text, QQuickItem* within) {
    const bool glyphs = text->inherits("velmor::uix::GlyphText");
    const QSizeF painted(glyphs ? text->implicitWidth() : text->property("paintedWidth").toDouble(),
                         glyphs ? text->implicitHeight() : text->property("paintedHeight").toDouble());
    const QRectF local((text->width() - painted.width()) / 2, (text->height() - painted.height()) / 2, painted.width(),
                       painted.height());
    return text->mapRectToItem(within, local);
}

// The visible texts of the look, other than the one left out, with something to show.
// (The walk follows the item tree: a Repeater's items are not QObject children of the look.)
void gauge_looks_collect_texts(QQuickItem* item, QQuickItem* left_out, QList<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (child != left_out && child->isVisible() && gauge_looks_is_text(child) &&
            !child->property("text").toString().isEmpty())
            out << child;
        gauge_looks_collect_texts(child, left_out, out);
    }
}

QList<QQuickItem*> gauge_looks_visible_texts(QQuickItem* look, QQuickItem* left_out) {
    QList<QQuickItem*> out;
    gauge_looks_collect_texts(look, left_out, out);
    return out;
}

}  // namespace

class TestGaugeLooks : public QObject {
    Q_OBJECT
private slots:
    void every_look_builds_cleanly() {
        QStringList looks;
        QDirIterator it(QStringLiteral(":/Velmor/Gauges"), {QStringLiteral("*.qml")});
        while (it.hasNext()) looks << QFileInfo(it.next()).baseName();
        QVERIFY(looks.contains("AnalogGauge"));
        LookWindow w({400, 400});
        for (const QString& look : looks) {
            LogCapture log;
            QQuickItem* item = w.add(QStringLiteral("Velmor.Gauges"), look);
            QVERIFY2(item, qPrintable(look + ": " + LogCapture::warnings().join(QChar(10))));
            item->setSize({300, 300});
            QCoreApplication::processEvents();
            QVERIFY2(LogCapture::warnings().isEmpty(), qPrintable(look + ": " + LogCapture::warnings().join('\n')));
            delete item;
        }
    }

    void analog_dial_draws() {
        LookWindow w({300, 300});
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Analog", {.engine = &w.engine}, w.content()));
        QVERIFY(g);
        g->setSize({300, 300});
        // A styled dial: white background, red needle at half scale.
        g->set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", {{"show_label_markers", false}}}}}}));
        const auto d = velmor::testing::test_channel("RPM", SourceRef(1, 1), {50}, {.max = 100});
        g->add_results({"RPM"}, {{"RPM", d}});
        g->update_data_index(d->source, 0);
        QVERIFY(w.exposed());
        QTest::qWait(velmor::testing::wait_ms(50));
        const QImage shot = w.get()->grabWindow();
        if (w.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        int white = 0, red = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++white;
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
            }
        QVERIFY2(white > 5000, qPrintable(QString::number(white)));
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    }

    void readout_warning_replaces_elements_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QSizeF>("size");
        const QStringList lap_time{"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"};
        QTest::newRow("lap time, wide tile") << "Lap Time" << lap_time << QSizeF(260, 240);
        QTest::newRow("lap time, low tile") << "Lap Time" << lap_time << QSizeF(400, 70);
        QTest::newRow("time delta, narrow tile") << "Time Delta" << QStringList{"LapDelta"} << QSizeF(150, 200);
        QTest::newRow("time delta, low tile") << "Time Delta" << QStringList{"LapDelta"} << QSizeF(400, 40);
        QTest::newRow("raw channels, narrow tile") << "Raw Channels" << QStringList{"RPM", "Speed"} << QSizeF(120, 300);
    }

    // With a channel missing the warning alone shows where the elements were, painted inside the
    // tile; a complete result brings the elements back.
    void readout_warning_replaces_elements() {
        QFETCH(QString, type);
        QFETCH(QStringList, channels);
        QFETCH(QSizeF, size);
        FakeClock clock;
        LookWindow w({500, 400});
        std::unique_ptr<BaseGauge> g(gauge_factory_create(type.toStdString(), {.engine = &w.engine}, w.content()));
        QVERIFY(g);
        g->setSize(size);
        std::vector<std::string> names;
        GaugeResults complete;
        for (const QString& c : channels) {
            const auto d = velmor::testing::test_channel(c.toStdString(), SourceRef(7, 1), {1.5});
            names.push_back(d->channel);
            complete.emplace_back(d->channel, d);
        }
        g->add_results(names, complete);
        clock.advance(0.25);
        clock.advance(0.25);
        g->update_data_index(SourceRef(7, 1), 0);
        QCoreApplication::processEvents();
        auto* warning = g->findChild<QQuickItem*>(QStringLiteral("warning"));
        QVERIFY(warning);
        QVERIFY(!warning->isVisible());
        QVERIFY(!gauge_looks_visible_texts(g.get(), warning).isEmpty());

        GaugeResults partial = complete;
        partial.pop_back();
        g->add_results(names, partial);
        QCoreApplication::processEvents();
        QCOMPARE(warning->property("text").toString(), QStringLiteral("No Data"));
        QVERIFY(warning->isVisible());
        const QRectF painted = gauge_looks_painted_rect(warning, g.get());
        QVERIFY2(QRectF(QPointF(0, 0), size).contains(painted), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())));
        for (QQuickItem* t : gauge_looks_visible_texts(g.get(), warning))
            QVERIFY2(!gauge_looks_painted_rect(t, g.get()).intersects(painted), qPrintable(t->property("text").toString()));

        g->add_results(names, complete);
        QCoreApplication::processEvents();
        QVERIFY(!warning->isVisible());
        QVERIFY(!gauge_looks_visible_texts(g.get(), warning).isEmpty());
    }

    void time_delta_label_inside_its_tile_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("laps");
        QTest::newRow("phone cell, two laps") << QSizeF(170, 330) << 2;
        QTest::newRow("narrow tall tile, one lap") << QSizeF(120, 300) << 1;
        QTest::newRow("wide tile, three laps") << QSizeF(500, 330) << 3;
    }

    // The delta's label is sized by the element's height; where that text would be wider than
    // the tile it shrinks to the tile's width instead of running over the neighbouring gauges.
    void time_delta_label_inside_its_tile() {
        QFETCH(QSizeF, size);
        QFETCH(int, laps);
        FakeClock clock;
        LookWindow w({600, 400});
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Time Delta", {.engine = &w.engine}, w.content()));
        QVERIFY(g);
        g->setSize(size);
        for (int lap = 1; lap <= laps; ++lap) {
            const auto d = velmor::testing::test_channel("LapDelta", SourceRef(7, lap), {-12.5 * lap});
            g->add_results({"LapDelta"}, {{"LapDelta", d}});
            g->update_data_index(SourceRef(7, lap), 0);
        }
        clock.advance(0.25);
        clock.advance(0.25);
        QCoreApplication::processEvents();
        // (A Repeater's items are not QObject children of the look: walk the item tree.)
        QList<QQuickItem*> deltas;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == QLatin1String("delta")) deltas << child;
                walk(child);
            }
        };
        walk(g.get());
        QCOMPARE(int(deltas.size()), laps);
        const QRectF tile(QPointF(0, 0), size);
        for (QQuickItem* t : deltas) {
            QVERIFY(!t->property("text").toString().isEmpty());
            const QRectF label = t->parentItem()->mapRectToItem(g.get(), QRectF(QPointF(0, 0), t->parentItem()->size()));
            QVERIFY2(tile.adjusted(-0.5, -0.5, 0.5, 0.5).contains(label),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(label.x()).arg(label.y()).arg(label.width()).arg(label.height())));
        }
    }

    // The delta's bar follows every new value, also one whose text keeps the label's width.
    void time_delta_bar_follows_the_value() {
        FakeClock clock;
        LookWindow w({600, 400});
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Time Delta", {.engine = &w.engine}, w.content()));
        QVERIFY(g);
        g->setSize({400, 120});
        const std::vector<double> deltas{0.5, 1.5, -2.5};
        const auto d = velmor::testing::test_channel("LapDelta", SourceRef(7, 1), deltas);
        g->add_results({"LapDelta"}, {{"LapDelta", d}});
        clock.advance(0.25);
        clock.advance(0.25);
        QCoreApplication::processEvents();
        auto* bar = g->findChild<QQuickItem*>(QStringLiteral("bar"));
        QQuickItem* label = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == QLatin1String("bar")) bar = child;
                if (child->objectName() == QLatin1String("delta")) label = child->parentItem();
                walk(child);
            }
        };
        walk(g.get());
        QVERIFY(bar && label);
        for (size_t i = 0; i < deltas.size(); ++i) {
            g->update_data_index(d->source, (long long)i);
            QCoreApplication::processEvents();
            const double element_width = label->parentItem()->width();
            const auto want = TimeDeltaElement::bar_geometry(deltas[i], element_width, label->width());
            QVERIFY2(std::abs(bar->width() - want.width) < 1e-6 && std::abs(bar->x() - want.left) < 1e-6,
                     qPrintable(QStringLiteral("%1: %2 at %3").arg(deltas[i]).arg(bar->width()).arg(bar->x())));
        }
    }

    // A raw channel value outside its element's view is not followed; brought into view it shows
    // the newest value.
    // A gauge's texts with long lap names, several laps, large central sizes and narrow tiles:
    // each lies inside the gauge, none is wider than its box, and none is painted past the
    // sides of the view it scrolls in; the dial's column of lap values lies over none of its
    // tick labels and not over the channel name (where the dial leaves room for it: a one-lap
    // style's large central sizes on a crowded or small dial leave none); the glyph of an
    // overview's engine row stands clear of the values beside it.
    void texts_stay_inside_their_gauge_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("laps");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("room");
        // The legacy style of one lap written as the gauge's style (a style edit on a one-lap
        // preview), then shown with more laps.
        const QString one_lap = R"({"central_markers_font_size_pct": [0.2, 0.08],
                                    "central_markers_offsets_pct": [[0.5, 0.5], [0.5, 0.25]]})";
        const QString more_laps = R"({"central_markers_font_size_pct": [0.2, 0.07],
                                      "central_markers_offsets_pct": [[0.75, 0.2], [0.5, 0.5]]})";
        QTest::newRow("analog, 2 laps, desktop") << "Analog" << 2 << QSizeF(410, 310) << one_lap << true;
        QTest::newRow("analog, 3 laps, desktop") << "Analog" << 3 << QSizeF(410, 310) << one_lap << true;
        QTest::newRow("analog, 3 laps, lower right") << "Analog" << 3 << QSizeF(370, 310) << more_laps << false;
        QTest::newRow("analog, 2 laps, phone") << "Analog" << 2 << QSizeF(370, 200) << more_laps << false;
        QTest::newRow("analog, 3 laps, small") << "Analog" << 3 << QSizeF(200, 200) << one_lap << false;
        QTest::newRow("analog, 2 laps, legacy") << "Analog" << 2 << QSizeF(300, 300) << "" << true;
        QTest::newRow("analog, 4 laps, legacy") << "Analog" << 4 << QSizeF(300, 300) << "" << true;
        QTest::newRow("analog, 2 laps, labelled dial") << "Analog" << 2 << QSizeF(300, 300) << "{}" << true;
        QTest::newRow("analog, 2 laps, labelled dial, low tile") << "Analog" << 2 << QSizeF(410, 250) << "{}" << true;
        QTest::newRow("overview, 3 laps side by side") << "Overview" << 3 << QSizeF(560, 330) << "" << true;
        QTest::newRow("raw channels, 2 laps, phone") << "Raw Channels" << 2 << QSizeF(370, 300) << "" << true;
        QTest::newRow("raw channels, 3 laps, phone") << "Raw Channels" << 3 << QSizeF(370, 300) << "" << true;
        QTest::newRow("raw channels, 3 laps, desktop") << "Raw Channels" << 3 << QSizeF(620, 300) << "" << true;
        QTest::newRow("raw channels, 1 lap, narrow") << "Raw Channels" << 1 << QSizeF(150, 300) << "" << true;
    }
    void texts_stay_inside_their_gauge() {
        QFETCH(QString, type);
        QFETCH(int, laps);
        QFETCH(QSizeF, size);
        QFETCH(QString, style);
        QFETCH(bool, room);
        FakeClock clock;
        LookWindow w({700, 400});
        std::unique_ptr<BaseGauge> g(gauge_factory_create(type.toStdString(), {.engine = &w.engine}, w.content()));
        QVERIFY(g);
        g->setSize(size);
        Json config = Json::object();
        if (!style.isEmpty()) config["Settings"] = {{"visual_settings", parse_json(style.toStdString())}};
        g->set_gauge_config(make_gauge_config(config));
        const std::vector<std::string> channels =
            type == "Overview" ? std::vector<std::string>{"EngineTemp", "CoolantPres", "OilTemp", "OilPress"}
                               : std::vector<std::string>{"Speed", "RPM", "Throttle", "TireTmpLF1"};
        for (int lap = 0; lap < laps; ++lap) {
            GaugeResults results;
            for (const std::string& c : channels) {
                const auto d = velmor::testing::test_channel(
                    c, SourceRef(15 + lap, 1), {123.4 + lap, 5678.9},
                    {.max = 10000, .car = "Caterham #17 (new dampers, soft springs, wet setup)"});
                results.emplace_back(c, d);
            }
            if (type == "Analog") results.resize(1);
            std::vector<std::string> names;
            for (const auto& r : results) names.push_back(r.first);
            g->add_results(names, results);
        }
        for (int i = 0; i < 12; ++i) clock.advance(0.25);
        for (int lap = 0; lap < laps; ++lap) g->update_data_index(SourceRef(15 + lap, 1), 0);
        QVERIFY(w.exposed());
        QTest::qWait(velmor::testing::wait_ms(50));
        QStringList faults = velmor::testing::look_texts_outside(g.get(), type);
        faults << velmor::testing::look_texts_wider_than_their_box(g.get());
        faults << velmor::testing::look_texts_cut_sideways(g.get());
        if (auto* column = g->findChild<QQuickItem*>("lapValues"); room && column && velmor::testing::look_is_shown(column)) {
            QList<QQuickItem*> texts;
            velmor::testing::look_collect_texts(g.get(), texts);
            for (QQuickItem* t : texts)
                if (!column->isAncestorOf(t))
                    if (const QString under = velmor::testing::look_under(t, nullptr, column, velmor::testing::look_name(t), "lap values");
                        !under.isEmpty())
                        faults << under;
        }
        // An engine row's glyph stands clear of the values beside it.
        QList<QQuickItem*> texts;
        velmor::testing::look_collect_texts(g.get(), texts);
        for (QQuickItem* t : texts) {
            if (!t->parentItem() || !t->parentItem()->inherits("QQuickRow")) continue;
            const QRectF glyph = velmor::testing::look_painted_rect(t, t->parentItem());
            for (QQuickItem* value : t->parentItem()->childItems())
                if (value->isVisible() && value->inherits("velmor::gauges::OverviewLabel") && value->x() >= t->x() &&
                    value->x() < glyph.right() + 1)
                    faults << QString("the glyph %1 reaches %2, the value beside it starts at %3")
                                  .arg(velmor::testing::look_rect_text(glyph))
                                  .arg(glyph.right())
                                  .arg(value->x());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    void raw_channel_value_out_of_view() {
        FakeClock clock;
        LookWindow w({600, 400});
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Raw Channels", {.engine = &w.engine}, w.content()));
        QVERIFY(g);
        g->setSize({420, 10});  // the one tile lies below the view (under its top padding)
        const auto d = velmor::testing::test_channel("Speed", SourceRef(7, 1), {12, 34});
        g->add_results({"Speed"}, {{"Speed", d}});
        clock.advance(0.25);
        clock.advance(0.25);
        g->update_data_index(d->source, 0);
        QCoreApplication::processEvents();
        QQuickItem* value = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->inherits("velmor::uix::GlyphText")) value = child;
                walk(child);
            }
        };
        walk(g.get());
        QVERIFY(value);
        QVERIFY(value->property("text").toString().isEmpty());
        g->update_data_index(d->source, 1);
        g->setHeight(300);
        QCoreApplication::processEvents();
        QCOMPARE(value->property("text").toString(), QStringLiteral("34"));
        g->update_data_index(d->source, 0);
        QCOMPARE(value->property("text").toString(), QStringLiteral("12"));
    }
};

VELMOR_TEST_MAIN(TestGaugeLooks)
#include "tst_gauge_looks.moc"
