// Every look of Velmor.Gauges builds in a window without a QML warning (a new look joins by
// itself), and a gauge made through the type table draws: the analog dial's needle colour shows
// (under an OpenGL platform; skipped where Qt Quick falls back to its software renderer).
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauges_plugins.h"

#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/test_main.h"
#include <QDirIterator>
#include <QImage>
#include <QSGRendererInterface>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LogCapture;
using velmor::testing::LookWindow;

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
        std::unique_ptr<BaseGauge> g(gauge_factory_create("Analog", {&w.engine, w.content()}));
        QVERIFY(g);
        g->setSize({300, 300});
        // A styled dial: white background, red needle at half scale.
        g->set_gauge_config(make_gauge_config({{"Settings", {{"visual_settings", {{"show_label_markers", false}}}}}}));
        auto d = std::make_shared<ChannelData>();
        d->channel = "RPM";
        d->max = 100;
        d->source = SourceRef(1, 1);
        d->values.assign(std::vector<double>{50});
        g->add_results({"RPM"}, {{"RPM", d}});
        g->update_data_index(d->source, 0);
        QVERIFY(w.exposed());
        QTest::qWait(50);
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
};

VELMOR_TEST_MAIN(TestGaugeLooks)
#include "tst_gauge_looks.moc"
