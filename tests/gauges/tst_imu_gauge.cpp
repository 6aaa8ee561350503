// The IMU gauge: the channels to bars and model (raw on the bars, scaled on the model), the lap
// it follows, the zoom, the model catalogue, the model chosen by the preference with its
// fallback to the default model, and the chooser.
#include "core/prefs.h"
#include "core/system_settings.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/imu/imu_gauge.h"
#include "gauges/imu/model_selector_view.h"
#include "uix/imu/imu_view.h"

#include "gauges/gauges_plugins.h"
#include "uix/popup/responsive_dialog.h"

#include "support/channel_maker.h"
#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QFile>
#include <QSGSimpleRectNode>
#include <memory>
#include <cmath>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::TempDir;
using velmor::uix::ImuView;

namespace {

const std::vector<std::string> IMU_CHANNELS{"AccelX", "AccelY", "AccelZ", "Yaw", "Pitch", "Roll"};

ChannelDataPtr imu_channel(const std::string& name, const SourceRef& lap, std::vector<double> values) {
    const bool rate = name.size() > 1 && name[0] != 'A';
    return velmor::testing::test_channel(name, lap, std::move(values),
                                         {.min = rate ? -120 : -3, .max = rate ? 120 : 3, .precision = rate ? 1 : 2});
}

// The six channels of a lap, each with its samples.
GaugeResults imu_results(const SourceRef& lap, const std::vector<std::vector<double>>& samples) {
    GaugeResults out;
    for (size_t k = 0; k < IMU_CHANNELS.size(); ++k) out.emplace_back(IMU_CHANNELS[k], imu_channel(IMU_CHANNELS[k], lap, samples[k]));
    return out;
}

const char* const TRIANGLE = "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A models folder with a catalogue, two models, one broken model and a model outside it.
struct ModelsKit {
    TempDir dir;
    QString models = dir.path() + "/models";
    ModelsKit(const QByteArray& catalogue = R"({"default_model": "car.obj", "models": [
            {"name": "Car", "obj": "car.obj", "preview": "car.png"}, {"name": "Kart", "obj": "kart.obj"},
            {"name": 3, "obj": "bad.obj"}, "junk", {"name": "No file"}]})") {
        dir.write("models/models.json", catalogue);
        dir.write("models/car.obj", QByteArray(TRIANGLE).replace("o a", "o car"));
        dir.write("models/kart.obj", QByteArray(TRIANGLE).replace("o a", "o kart"));
        dir.write("models/broken.obj", "f 1 2 3\n");
        dir.write("outside.obj", QByteArray(TRIANGLE).replace("o a", "o outside"));
        QFile::link(dir.path() + "/outside.obj", models + "/link.obj");
    }
};

// A gauge with a bare model view (no scene is drawn), its settings and the models of a kit.
struct GaugeKit {
    FakeClock clock;
    TempDir data;
    SystemSettings settings{data.path(), velmor::testing::build_base_dir()};
    ImuView view;
    std::unique_ptr<IMUGauge> made = std::make_unique<IMUGauge>();
    IMUGauge* gauge = made.get();

    explicit GaugeKit(const ModelsKit* models = nullptr) {
        gauge->set_context({.settings = &settings});
        if (models) gauge->models() = ModelCollection(models->models);
        gauge->set_imu_view(&view);
    }
    void prefer(const QString& obj) {
        settings.user_prefs()->init_pref_section(IMUGauge::PREF_SECTION);
        settings.user_prefs()->set_pref(IMUGauge::PREF_SECTION, "imu_model", obj.toStdString());
    }
    QString shown() const { return view.imu_obj() ? view.imu_obj()->name() : QString(); }
};

}  // namespace

namespace {

// A bar whose drawing the test reads.
struct DrawnBar : ImuBar {
    // The filled part's rectangle as the bar draws it.
    QRectF fill_rect() {
        std::unique_ptr<QSGNode> track(updatePaintNode(nullptr, nullptr));
        return static_cast<QSGSimpleRectNode*>(track->firstChild())->rect();
    }
};

}  // namespace

class TestImuGauge : public QObject {
    Q_OBJECT

private slots:
    // A bar fills its share of its track, from its left or right end, and never past it.
    void a_bar_fills_within_its_track_data() {
        QTest::addColumn<double>("minval");
        QTest::addColumn<double>("maxval");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("right_to_left");
        QTest::addColumn<QRectF>("fill");
        const double nan = std::nan("");
        QTest::newRow("a quarter") << 0.0 << 100.0 << 25.0 << false << QRectF(0, 0, 50, 10);
        QTest::newRow("a quarter from the right") << 0.0 << 100.0 << 25.0 << true << QRectF(150, 0, 50, 10);
        QTest::newRow("past the top: full") << -3.0 << 3.0 << 4.5 << false << QRectF(0, 0, 200, 10);
        QTest::newRow("past the top from the right: full") << -3.0 << 3.0 << 4.5 << true << QRectF(0, 0, 200, 10);
        QTest::newRow("below the bottom: empty") << -3.0 << 3.0 << -9.0 << false << QRectF(0, 0, 0, 10);
        QTest::newRow("below the bottom from the right: empty") << -3.0 << 3.0 << -9.0 << true << QRectF(200, 0, 0, 10);
        QTest::newRow("an inverted range: empty") << 100.0 << 0.0 << 50.0 << false << QRectF(0, 0, 0, 10);
        QTest::newRow("no number: empty") << 0.0 << 100.0 << nan << false << QRectF(0, 0, 0, 10);
    }
    void a_bar_fills_within_its_track() {
        QFETCH(double, minval);
        QFETCH(double, maxval);
        QFETCH(double, value);
        QFETCH(bool, right_to_left);
        QFETCH(QRectF, fill);
        DrawnBar bar;
        bar.setSize({200, 10});
        bar.set_minval(minval);
        bar.set_maxval(maxval);
        bar.set_value(value);
        bar.set_right_to_left(right_to_left);
        QCOMPARE(bar.fill_rect(), fill);
    }

    // No row of the table names the gauge, so no page can hold it; its own creation function
    // makes it with its look.
    void no_row_names_the_gauge() {
        QVERIFY(!get_gauge_map().find("IMU"));
        for (const GaugeType& row : get_gauge_map()) QVERIFY2(row.look != QString("IMUGauge"), row.key.c_str());
        QVERIFY(!get_gauges_info_from_factory().contains("IMU"));
        GaugeKit k;
        QCOMPARE(k.view.position_z(), -11.0);  // the gauge's rest depth
    }

    void values_reach_bars_and_model_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("raw");
        QTest::addColumn<QString>("view_property");
        QTest::addColumn<double>("model_value");
        QTest::addColumn<QString>("text");
        QTest::newRow("X: tenth") << 0 << 1.5 << "accel_x" << 0.15 << "1.50";
        QTest::newRow("Y: tenth") << 1 << -2.0 << "accel_y" << -0.2 << "-2.00";
        QTest::newRow("Z: tenth plus 0.9, 1 g at rest") << 2 << 1.0 << "accel_z" << 1.0 << "1.00";
        QTest::newRow("Z at 0 g") << 2 << 0.0 << "accel_z" << 0.9 << "0.00";
        QTest::newRow("Yaw: half") << 3 << 30.0 << "gyro_yaw" << 15.0 << "30.0";
        QTest::newRow("Pitch: half") << 4 << -8.0 << "gyro_pitch" << -4.0 << "-8.0";
        QTest::newRow("Roll: half") << 5 << 12.5 << "gyro_roll" << 6.25 << "12.5";
    }
    void values_reach_bars_and_model() {
        QFETCH(int, slot);
        QFETCH(double, raw);
        QFETCH(QString, view_property);
        QFETCH(double, model_value);
        QFETCH(QString, text);
        GaugeKit k;
        const SourceRef lap(3, 1);
        std::vector<std::vector<double>> samples(6, std::vector<double>{0.0, 0.0});
        samples[size_t(slot)][1] = raw;
        k.gauge->add_results(IMU_CHANNELS, imu_results(lap, samples));
        k.gauge->update_data_index(lap, 1);
        QCOMPARE(k.gauge->values()[slot], raw);
        QCOMPARE(k.gauge->texts()[slot], text);
        QVERIFY(qAbs(k.view.property(view_property.toLatin1()).toDouble() - model_value) < 1e-12);
        // The bars' ranges are the channels' own.
        QCOMPARE(k.gauge->minima()[slot], slot < 3 ? -3.0 : -120.0);
        QCOMPARE(k.gauge->maxima()[3], 120.0);
    }

    // The first lap held is the one shown; a second lap's cursor, an index past the end and a
    // missing sample change nothing; when the first lap's channels go, the next lap is shown.
    void the_first_lap_is_followed() {
        GaugeKit k;
        const SourceRef first(3, 1), second(4, 1);
        k.gauge->add_results(IMU_CHANNELS, imu_results(first, std::vector<std::vector<double>>(6, {0.5, NAN})));
        k.gauge->add_results(IMU_CHANNELS, imu_results(second, std::vector<std::vector<double>>(6, {2.0})));
        k.gauge->update_data_index(first, 0);
        k.gauge->update_data_index(second, 0);
        k.gauge->update_data_index(first, 5);
        k.gauge->update_data_index(first, 1);
        QCOMPARE(k.gauge->values()[0], 0.5);
        QCOMPARE(k.view.accel_x(), 0.05);
        for (const std::string& c : IMU_CHANNELS) k.gauge->remove_channel(c, first);
        QCOMPARE(*k.gauge->followed_lap(), second);
        k.gauge->update_data_index(second, 0);
        QCOMPARE(k.gauge->values()[5], 2.0);
    }

    void zoom_divides_the_depth() {
        GaugeKit k;
        k.gauge->set_zoom(2);
        QCOMPARE(k.view.position_z(), -5.5);
        k.gauge->set_zoom(0);
        k.gauge->set_zoom(-1);
        QCOMPARE(k.gauge->zoom(), 2.0);
    }

    void catalogue_keeps_good_entries() {
        ModelsKit m;
        const ModelCollection c(m.models);
        const auto models = c.get_models();
        QCOMPARE(models.size(), size_t(2));
        QCOMPARE(models[0].name, QString("Car"));
        QCOMPARE(models[0].preview, QString("car.png"));
        QCOMPARE(models[1].obj, QString("kart.obj"));
        QCOMPARE(c.get_default_model(), QString("car.obj"));
        // The file is read anew at every query.
        m.dir.write("models/models.json", R"({"default_model": "kart.obj"})");
        QCOMPARE(c.get_default_model(), QString("kart.obj"));
        QVERIFY(c.get_models().empty());
        m.dir.write("models/models.json", "{broken");
        QVERIFY(c.get_default_model().isEmpty());
        QVERIFY(ModelCollection(m.dir.path() + "/none").get_models().empty());
    }

    // The shipped catalogue names models that are there.
    void shipped_catalogue_resolves() {
        const ModelCollection c;
        QVERIFY(c.get_models().size() >= 2);
        for (const auto& m : c.get_models()) {
            QVERIFY(!c.resolve(m.obj).isEmpty());
            QVERIFY(!c.resolve(m.preview).isEmpty());
        }
        QCOMPARE(c.resolve(c.get_default_model()), c.resolve("car.obj"));
    }

    void the_preference_chooses_the_model_data() {
        QTest::addColumn<QString>("preference");  // "-": none stored
        QTest::addColumn<QString>("shown");
        QTest::newRow("none: the default") << "-" << "car";
        QTest::newRow("a model of the folder") << "kart.obj" << "kart";
        QTest::newRow("missing file: the default") << "gone.obj" << "car";
        QTest::newRow("broken file: the default") << "broken.obj" << "car";
        QTest::newRow("parent path: the default") << "../outside.obj" << "car";
        QTest::newRow("absolute path: the default") << "/etc/passwd" << "car";
        QTest::newRow("link out: the default") << "link.obj" << "car";
    }
    void the_preference_chooses_the_model() {
        QFETCH(QString, preference);
        QFETCH(QString, shown);
        ModelsKit m;
        GaugeKit k(&m);
        if (preference != "-") k.prefer(preference);
        k.gauge->set_gauge_config(make_gauge_config(Json::object()));
        QVERIFY(k.view.objects().empty());  // on the next frame
        k.clock.advance_frame();
        QCOMPARE(k.shown(), shown);
        QVERIFY(k.view.error_message().isEmpty());
    }

    // Without a usable default the view is empty and says why.
    void no_usable_model_leaves_a_message() {
        ModelsKit m(R"({"default_model": "broken.obj"})");
        GaugeKit k(&m);
        k.clock.advance_frame();
        QVERIFY(k.view.objects().empty());
        QVERIFY2(k.view.error_message().contains("broken.obj"), qPrintable(k.view.error_message()));
    }

    // The chooser starts on the model shown; OK stores the choice and shows it.
    void the_chooser_stores_the_choice() {
        ModelsKit m;
        GaugeKit k(&m);
        k.clock.advance_frame();
        ModelSelectorView selector;
        selector.set_models(k.gauge->models(), k.view.model_path());
        QCOMPARE(selector.items().size(), size_t(2));
        QCOMPARE(selector.selected_model(), QString("car.obj"));
        QVERIFY(selector.items()[0]->selected());
        QVERIFY(selector.items()[0]->image_source.isEmpty());  // its picture is missing
        selector.select("nothing.obj");
        QCOMPARE(selector.selected_model(), QString("car.obj"));
        selector.select("kart.obj");
        QVERIFY(!selector.items()[0]->selected());
        QVERIFY(selector.items()[1]->selected());
        QCOMPARE(selector.selected_model(), QString("kart.obj"));
    }

    // A tap on the model opens "Select Model" on the model shown; OK stores the toggle pressed
    // and shows that model; the dialog closes itself after 30 s.
    void the_chooser_dialog() {
        velmor::testing::use_material_style();
        velmor::testing::ManualAnimationDriver driver;
        FakeClock clock;
        TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        auto w = velmor::testing::LookWindow::material({1000, 700});
        QVERIFY(w->get());
        std::unique_ptr<BaseGauge> made(
            new_imu_gauge({.engine = &w->engine, .settings = &settings}, w->content()));
        auto* gauge = qobject_cast<IMUGauge*>(made.get());
        QVERIFY(gauge && gauge->imu_view());
        gauge->setSize({600, 400});
        clock.advance_frame();
        QCOMPARE(gauge->imu_view()->imu_obj()->name(), QString("car"));

        emit gauge->imu_view()->on_customize();
        QVERIFY(gauge->chooser());
        auto* selector = w->get()->contentItem()->findChild<ModelSelectorView*>();
        QVERIFY(selector);
        QCOMPARE(selector->selected_model(), QString("car.obj"));
        QVERIFY(!selector->items()[0]->image_source.isEmpty());
        selector->select("kart.obj");
        QVERIFY(velmor::testing::click_button(w->get(), "OK"));
        QCOMPARE(gauge->imu_view()->imu_obj()->name(), QString("kart"));
        QCOMPARE(gauge->model_preference(), QString("kart.obj"));

        emit gauge->imu_view()->on_customize();
        QPointer<velmor::uix::ResponsiveDialog> again = gauge->chooser();
        QVERIFY(again);
        velmor::testing::settle(driver);  // opened
        clock.advance(IMUGauge::CHOOSER_TIMEOUT + 1);
        velmor::testing::settle(driver);
        QVERIFY(!gauge->chooser());
        QVERIFY(!again || !again->shown());
        QCOMPARE(gauge->model_preference(), QString("kart.obj"));
    }
};

VELMOR_TEST_MAIN(TestImuGauge)
#include "tst_imu_gauge.moc"
