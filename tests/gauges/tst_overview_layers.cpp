// The overview's look draws a car's value texts and heat blocks by its layers: every label is
// drawn by exactly one layer (the left wheels' by theirs, the rest by the car's), showing its
// element's text after a pass and nothing while hidden or empty, a text too wide for its box
// scaled into it, the fuel level inside its cell, two scaled texts side by side (the engine's values) apart on screen; a zone
// label follows its heat step within the layer's one sheet once the gauge made the step atlases;
// a pass rewrites only the changed labels' quads (a number's changed digits only, when they are
// as wide as the old ones); the heat layer draws a quad a zone and a brake,
// rewrites only the quads whose colour changed and lays the quads out again for another zone count.
#include "gauges/framework/gauge_config.h"
#include "gauges/gauges_plugins.h"
#include "gauges/overview/heat_gauges.h"
#include "gauges/overview/overview_gauge.h"
#include "gauges/overview/overview_labels.h"

#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/test_main.h"

#include <QSGRendererInterface>

#include <cmath>
#include <functional>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

const SourceRef LAYERS_LAP(4, 12);

// The items of type T under item, in the item tree (a Repeater's items are children there only).
template <typename T>
void layers_collect(QQuickItem* item, std::vector<T*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (auto* t = qobject_cast<T*>(child)) out.push_back(t);
        layers_collect(child, out);
    }
}
template <typename T>
std::vector<T*> layers_find(QQuickItem* item) {
    std::vector<T*> out;
    layers_collect(item, out);
    return out;
}

// The overview look in a window with one lap: every channel takes the values of its row.
struct LayersRig {
    FakeClock clock;
    LookWindow w{QSize(640, 420)};
    OverviewGauge* gauge = nullptr;

    LayersRig(const std::vector<std::pair<std::string, std::vector<double>>>& channels, const Json& prefs) {
        gauge = w.add<OverviewGauge>(QStringLiteral("Velmor.Gauges"), QStringLiteral("OverviewGauge"));
        if (!gauge) return;
        gauge->setSize({640, 420});
        gauge->set_gauge_config(make_gauge_config({{"Settings", {{"overview", {{"overview_prefs", prefs}}}}}}));
        GaugeResults results;
        std::vector<std::string> names;
        for (const auto& [name, values] : channels) {
            results.emplace_back(name, velmor::testing::test_channel(name, LAYERS_LAP, std::vector<double>(values), {.units = "C"}));
            names.push_back(name);
        }
        gauge->add_results(names, results);
        clock.advance(BaseGauge::REFRESH_DELAY);
    }
    // The cursor at index, and a frame drawn.
    void show(long long index) {
        gauge->update_data_index(LAYERS_LAP, index);
        w.get()->grabWindow();
    }
    OverviewPanel* panel() const { return gauge->panels().front(); }
};

}  // namespace

class TestOverviewLayers : public QObject {
    Q_OBJECT
private slots:
    void every_label_is_drawn_by_one_layer_with_its_elements_text() {
        LayersRig rig({{"TireTmpLF1", {60}}, {"TireTmpLF2", {80}}, {"TireTmpRR1", {100}}, {"BrakeTmpLF", {450}},
                       {"TirePressRF", {27.6}}, {"OilTemp", {220}}, {"FuelLevel", {40}}},
                      {{"brake_temp_lf_en", "1"}, {"tire_zones_rr", "1"}});
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        const auto labels = layers_find<OverviewLabel>(rig.gauge);
        const auto layers = layers_find<OverviewLabels>(rig.gauge);
        QCOMPARE(layers.size(), size_t(2));
        int shown = 0;
        for (OverviewLabel* l : labels) {
            int drawn_by = 0;
            for (OverviewLabels* layer : layers) {
                const auto mine = layer->labels();
                if (std::find(mine.begin(), mine.end(), l) == mine.end()) continue;
                ++drawn_by;
                // The left wheels' layer draws just the labels under them.
                if (layer->source()) QVERIFY(layer->source()->isAncestorOf(l));
            }
            if (!l->element()) continue;  // a label for a zone the tyre lacks
            QCOMPARE(drawn_by, 1);
            const bool shows = l->isVisible() && !l->element()->value_text().isEmpty();
            QCOMPARE(l->shown(), shows);
            QCOMPARE(l->shown_text(), shows ? l->element()->value_text() : QString());
            shown += shows;
        }
        // The zones, the brake, the pressure and the two sensors with their channels.
        QCOMPARE(shown, 7);
        QCOMPARE(rig.panel()->lf()->zones()[0]->value_text(), QString("60 C"));
        // A text gone (a missing sample) is drawn no more; a hidden label draws nothing.
        OverviewLabel* oil = nullptr;
        for (OverviewLabel* l : labels)
            if (l->element() == rig.panel()->oil_temp()) oil = l;
        QVERIFY(oil && oil->shown());
        oil->setVisible(false);
        rig.w.get()->grabWindow();
        QVERIFY(!oil->shown());
        oil->setVisible(true);
        rig.w.get()->grabWindow();
        QCOMPARE(oil->shown_text(), QString("220 C"));
    }

    // A number too wide for its box is scaled into it around its alignment point; a short one is not.
    void a_text_too_wide_is_scaled_into_its_box() {
        // The differential's temperature: a value across the differential, its font as high as its box.
        LayersRig rig({{"DiffTemp", {40, 123456789012.0}}}, {{"diff_temp_en", "1"}});
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        OverviewLabel* diff = nullptr;
        for (OverviewLabel* l : layers_find<OverviewLabel>(rig.gauge))
            if (l->element() == rig.panel()->diff_temp()) diff = l;
        QVERIFY(diff);
        QCOMPARE(diff->shown_text(), QString("40 C"));
        QCOMPARE(diff->shown_scale(), 1.0);
        rig.show(1);
        QCOMPARE(diff->shown_text(), QString("123456789012 C"));
        QVERIFY2(diff->shown_scale() > 0 && diff->shown_scale() < 1, qPrintable(QString::number(diff->shown_scale())));
    }

    // The fuel level is written inside the fuel cell's picture, in its lower part, a line a
    // little over a quarter of the cell high: not below it, black on the car's shadow.
    void the_fuel_number_stays_in_its_cell() {
        LayersRig rig({{"FuelLevel", {40}}}, Json::object());
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        OverviewLabel* fuel = nullptr;
        for (OverviewLabel* l : layers_find<OverviewLabel>(rig.gauge))
            if (l->element() == rig.panel()->fuel_level()) fuel = l;
        QVERIFY(fuel && fuel->shown());
        QQuickItem* cell = fuel->parentItem();
        QVERIFY(cell && cell->height() > 0);
        const double font = fuel->property("font").value<QFont>().pixelSize();
        QVERIFY2(std::abs(font - 0.28 * cell->height()) <= 1, qPrintable(QString("%1 in %2").arg(font).arg(cell->height())));
        // A line of text stands about 1.2 times its font high, around the label's middle.
        const double middle = fuel->mapToItem(cell, QPointF(0, fuel->height() / 2)).y();
        QVERIFY2(middle - 0.6 * font >= 0 && middle + 0.6 * font <= cell->height(),
                 qPrintable(QString("a line %1 high around %2 in a cell %3 high").arg(1.2 * font).arg(middle).arg(cell->height())));
        QVERIFY(middle > cell->height() / 2);  // in the lower part
    }

    // A pass writes the quads of the labels laid out again, each in its own run of the layer's
    // node; a text grown past its run's room lays every run out again. The picture is the one a
    // full layout draws.
    void a_pass_rewrites_the_changed_labels_runs() {
        const double gone = std::nan("");
        LayersRig rig({{"TireTmpLF1", {60, 61, 61, 61}}, {"TireTmpLF2", {80, 80, 80, 80}},
                       {"OilTemp", {220, 1220, 1220, 1220}}, {"FuelLevel", {40, 40, 123456, gone}}},
                      Json::object());
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        OverviewLabels* car = nullptr;  // the layer of the middle's texts
        for (OverviewLabels* layer : layers_find<OverviewLabels>(rig.gauge))
            if (!layer->source()) car = layer;
        QVERIFY(car);
        const int labels = int(car->labels().size());
        QVERIFY(labels > 2);
        struct Step {
            long long index;
            int written;  // labels of the car's layer written
        };
        // The oil one digit longer (within its room), the fuel five (past it), the fuel gone.
        for (const Step& step : {Step{1, 1}, Step{2, labels}, Step{3, 1}}) {
            rig.show(step.index);
            QCOMPARE(car->last_written_labels(), step.written);
            const QImage drawn = rig.w.get()->grabWindow();
            rig.panel()->parts_changed();  // every label laid out and written again
            QCOMPARE(rig.w.get()->grabWindow(), drawn);
            QCOMPARE(car->last_written_labels(), labels);
        }
    }

    // Two passes before one frame: the frame draws each label with the later pass's text (the
    // pass keeps a copy of the text for the frame), short or too long for that copy.
    void two_passes_before_a_frame_draw_the_later_texts() {
        LayersRig rig({{"OilTemp", {220, 221, 222}}, {"FuelLevel", {40, 41, 123456789012.0}}}, Json::object());
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        OverviewLabel *oil = nullptr, *fuel = nullptr;
        for (OverviewLabel* l : layers_find<OverviewLabel>(rig.gauge)) {
            if (l->element() == rig.panel()->oil_temp()) oil = l;
            if (l->element() == rig.panel()->fuel_level()) fuel = l;
        }
        QVERIFY(oil && fuel);
        rig.gauge->update_data_index(LAYERS_LAP, 1);
        rig.show(2);
        QCOMPARE(oil->shown_text(), QString("222 C"));
        QCOMPARE(fuel->shown_text(), QString("123456789012 C"));
        const QImage drawn = rig.w.get()->grabWindow();
        rig.panel()->parts_changed();  // every label laid out from its element again
        QCOMPARE(rig.w.get()->grabWindow(), drawn);
    }

    // A new number of as many characters as the last whose changed digits are as wide as the old
    // ones rewrites just those glyphs where they were; any other text is laid out whole. Either
    // way the picture is the one a full layout draws: texts centred, aligned left (a brake) or
    // right (a zone of the side column), scaled into their box or not, with units or without.
    void digits_changed_in_place_draw_as_a_full_layout() {
        struct Case {
            const char* name;
            std::string channel;
            double from, to;
        };
        for (const Case& c : {Case{"one digit", "OilTemp", 220, 221}, Case{"every digit", "OilTemp", 220, 389},
                              Case{"shorter", "OilTemp", 220, 22}, Case{"scaled", "FuelLevel", 123456789012.0, 123456789099.0},
                              Case{"zone in the side column", "TireTmpLF1", 50, 51}, Case{"brake", "BrakeTmpLF", 450, 457},
                              Case{"pressure", "TirePressRF", 27.6, 31.2}}) {
            LayersRig rig({{c.channel, {c.from, c.to}}}, {{"brake_temp_lf_en", "1"}});
            QVERIFY2(rig.gauge && rig.w.exposed(), c.name);
            rig.show(0);
            const QImage before = rig.w.get()->grabWindow();
            rig.show(1);
            const QImage drawn = rig.w.get()->grabWindow();
            // The software renderer draws no glyph quads: there the pictures only agree.
            if (rig.w.get()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
                QVERIFY2(drawn != before, c.name);
            rig.panel()->parts_changed();  // every label laid out and written again
            QVERIFY2(rig.w.get()->grabWindow() == drawn, c.name);
        }
        // One digit of a font whose digits are one width: one glyph written.
        LayersRig rig({{"OilTemp", {220, 221}}}, Json::object());
        QVERIFY(rig.gauge && rig.w.exposed());
        rig.show(0);
        OverviewLabel* oil = nullptr;
        for (OverviewLabel* l : layers_find<OverviewLabel>(rig.gauge))
            if (l->element() == rig.panel()->oil_temp()) oil = l;
        OverviewLabels* car = nullptr;
        for (OverviewLabels* layer : layers_find<OverviewLabels>(rig.gauge))
            if (!layer->source()) car = layer;
        QVERIFY(oil && car);
        const auto atlas = uix::GlyphAtlas::shared(oil->font(), oil->shown_color());
        rig.show(1);
        QCOMPARE(car->last_written_labels(), 1);
        if (atlas->cell(QChar('0')).advance == atlas->cell(QChar('1')).advance) QCOMPARE(car->last_written_glyphs(), 1);
    }

    // A label layer works out its place in the scene again only when it or an ancestor moved,
    // turned or scaled: the car scaled or moved by part of a pixel draws its texts as a full
    // layout there does.
    void labels_follow_a_scaled_or_moved_car() {
        LayersRig rig({{"OilTemp", {220}}, {"FuelLevel", {40}}, {"TirePressRF", {27.6}}}, Json::object());
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        QQuickItem* car = rig.gauge->childItems().isEmpty() ? rig.gauge : rig.gauge->childItems().front();
        // The gauge moved under another item, which then moves: the labels' ancestors change.
        auto* holder = new QQuickItem(rig.w.get()->contentItem());
        holder->setPosition({0.5, 0.25});
        for (const auto& change : std::vector<std::function<void()>>{[&] { rig.gauge->setParentItem(holder); },
                                                                      [&] { holder->setX(holder->x() + 0.25); },
                                                                      [&] { car->setX(car->x() + 0.5); },
                                                                      [&] { car->setScale(1.37); },
                                                                      [&] { car->setRotation(90); }}) {
            change();
            const QImage drawn = rig.w.get()->grabWindow();
            rig.panel()->parts_changed();  // every label laid out and placed again
            QCOMPARE(rig.w.get()->grabWindow(), drawn);
        }
    }

    // Once the gauge made the heat-step atlases of the zone labels' font, a zone label moving
    // through the steps takes each colour from the layer's sheet: no new sheet (no new texture).
    void zone_labels_follow_their_heat_steps_within_one_sheet() {
        std::vector<double> heat;
        for (int k = 0; k <= 6; ++k) heat.push_back(145.0 * k / 6);
        LayersRig rig({{"TireTmpLF1", heat}, {"TireTmpLF2", heat}}, Json::object());
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.gauge->kept_zone_label_fonts().empty(), velmor::testing::wait_ms(5000));
        rig.show(0);
        OverviewLabel* zone = nullptr;
        OverviewLabels* layer = nullptr;
        for (OverviewLabels* l : layers_find<OverviewLabels>(rig.gauge))
            for (OverviewLabel* label : l->labels())
                if (label->element() == rig.panel()->lf()->zones()[0]) zone = label, layer = l;
        QVERIFY(zone && layer);
        const int sheets = layer->sheets_made();
        for (int k = 0; k <= 6; ++k) {
            rig.show(k);
            QCOMPARE(zone->shown_color().rgba(), rig.panel()->lf()->zones()[0]->label_color().rgba());
        }
        QCOMPARE(layer->sheets_made(), sheets);
    }


    // The engine's lower row puts the oil temperature and the oil pressure side by side, each
    // scaled into its box. However wide either text, the two never touch: each text's ink stays
    // in its own box, and a few columns free of ink lie between them.
    void neighbouring_scaled_labels_stay_apart() {
        struct Case {
            const char* name;
            double temp, press;
        };
        for (const Case& c : {Case{"both scaled", 225, 40}, Case{"long beside short", 123456, 4}}) {
            LayersRig rig({{"OilTemp", {c.temp}}, {"OilPress", {c.press}}}, Json::object());
            QVERIFY(rig.gauge);
            QVERIFY(rig.w.exposed());
            rig.show(0);
            OverviewLabel* temp = nullptr;
            OverviewLabel* press = nullptr;
            for (OverviewLabel* l : layers_find<OverviewLabel>(rig.gauge)) {
                if (l->element() == rig.panel()->oil_temp()) temp = l;
                if (l->element() == rig.panel()->oil_press()) press = l;
            }
            QVERIFY(temp && press && temp->shown() && press->shown());
            QVERIFY2(temp->shown_scale() < 1 || press->shown_scale() < 1, c.name);
            const QPointF t = temp->mapToScene(QPointF(0, 0)), p = press->mapToScene(QPointF(0, 0));
            QCOMPARE(p.y(), t.y());
            QVERIFY2(p.x() >= t.x() + temp->width(), c.name);
            if (rig.w.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
                QSKIP("no OpenGL here: the software renderer draws no engine picture to read the texts on");
            const QImage shot = rig.w.get()->grabWindow();
            const double dpr = shot.devicePixelRatio();
            // The columns of text ink (near black, on the engine's colour or the car's grey) over
            // the row's height, between two scene x.
            const int top = int(std::ceil(t.y() * dpr)), bottom = int(std::floor((t.y() + temp->height()) * dpr));
            const auto inked = [&](int x) {
                for (int y = top; y < bottom; ++y)
                    if (const QRgb px = shot.pixel(x, y); std::max({qRed(px), qGreen(px), qBlue(px)}) < 40) return true;
                return false;
            };
            const auto ink_between = [&](double from, double to) {
                int first = -1, last = -1;
                for (int x = int(std::floor(from * dpr)); x < int(std::ceil(to * dpr)); ++x)
                    if (inked(x)) {
                        if (first < 0) first = x;
                        last = x;
                    }
                return std::pair(first, last);
            };
            const auto [t_first, t_last] = ink_between(t.x(), t.x() + temp->width());
            const auto [p_first, p_last] = ink_between(p.x(), p.x() + press->width());
            QVERIFY2(t_first >= 0 && p_first >= 0, c.name);
            // Nothing between the boxes, and more than the two or three columns free of ink that
            // texts in boxes side by side leave (the side bearings, scaled): the numbers read apart.
            if (p.x() - (t.x() + temp->width()) >= 1 / dpr)
                QCOMPARE(ink_between(t.x() + temp->width() + 1 / dpr, p.x() - 1 / dpr).first, -1);
            QVERIFY2(p_first - t_last > 4, qPrintable(QString("%1: ink to %2, from %3").arg(c.name).arg(t_last).arg(p_first)));
        }
    }

    void heat_blocks_draw_a_quad_a_zone_and_rewrite_only_changed_colours() {
        LayersRig rig({{"TireTmpLF1", {60, 60, 60}}, {"TireTmpLF2", {80, 120, 120}}, {"BrakeTmpLF", {450, 450, 450}}},
                      {{"brake_temp_lf_en", "1"}});
        QVERIFY(rig.gauge);
        QVERIFY(rig.w.exposed());
        rig.show(0);
        const auto layers = layers_find<OverviewHeatBlocks>(rig.gauge);
        QCOMPARE(layers.size(), size_t(1));
        OverviewHeatBlocks* heat = layers.front();
        // Four tyres of four zones and four brakes.
        QCOMPARE(heat->block_count(), 8);
        QCOMPARE(heat->quad_count(), 4 * 4 + 4);
        rig.show(1);  // one zone hotter
        QCOMPARE(heat->last_written_quads(), 1);
        rig.gauge->update_data_index(LAYERS_LAP, 2);  // nothing changed: nothing to write
        QCOMPARE(heat->pending_quads(), 0);
        // Another zone count lays the quads out again.
        rig.gauge->set_gauge_config(make_gauge_config({{"Settings", {{"overview", {{"overview_prefs", {{"tire_zones_lf", "2"}}}}}}}}));
        rig.clock.advance(BaseGauge::REFRESH_DELAY);
        rig.show(0);
        const auto after = layers_find<OverviewHeatBlocks>(rig.gauge);
        QCOMPARE(after.size(), size_t(1));
        QCOMPARE(after.front()->quad_count(), 2 + 3 * 4 + 4);
        QCOMPARE(after.front()->last_written_quads(), 2 + 3 * 4 + 4);
    }
};

VELMOR_TEST_MAIN(TestOverviewLayers)
#include "tst_overview_layers.moc"
