// A scrolled frame of a paged list in our code: the list moves by 37 dp, and the ListView
// places its rows, reusing delegates, and our delegates bind their rows to the next records
// (viewclass lookup, record values set as properties, selection applied). Nothing is drawn, so
// the GL driver's rasterising is not counted. The list holds 100, 1 000 or 10 000 records of a
// service-list-like row (a pressable, hoverable row container with two labels) and scrolls back
// and forth over the same 5 600 dp in the middle of its content, so the cost per frame should
// not depend on the number of records.
// Run with QT_QPA_PLATFORM=offscreen (the default here).
#include "core/resources.h"
#include "uix/fonts/fonts.h"
#include "uix/host/window_host.h"
#include "uix/list/dynamic_reload_recycle_view.h"
#include "uix/list/selectable_recycle_box_layout.h"
#include "uix/list/view_class_registry.h"
#include "uix/qml_factory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <memory>

#include "uix/uix_plugins.h"

namespace {

const char* kBenchRow = R"QML(
import QtQuick
import Velmor.Uix as U
U.ButtonBoxLayout {
    property string title
    property string subtitle
    height: 60
    padding: 5
    Column {
        Text { text: title; color: "white"; font.pixelSize: 16 }
        Text { text: subtitle; color: "#b3b3b3"; font.pixelSize: 12 }
    }
}
)QML";

constexpr double kRowHeight = 60;
constexpr double kViewHeight = 400;
constexpr double kRange = 5600;
constexpr double kStep = 37;

void BM_ScrolledFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(360, int(kViewHeight));
    velmor::uix::register_qml_engine(&window, &engine);
    QQmlComponent row(&engine);
    row.setData(kBenchRow, QUrl("qrc:/bench/BenchRow.qml"));
    velmor::uix::register_view_component(QStringLiteral("BenchRow"), &row);
    std::unique_ptr<QQuickItem> holder(new QQuickItem(window.contentItem()));
    auto* list = qobject_cast<velmor::uix::DynamicReloadRecycleView*>(
        velmor::uix::create_qml_item(engine, "Velmor.Uix", "DynamicReloadRecycleView", holder.get()));
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    list->setSize({360, kViewHeight});
    velmor::uix::SelectableRecycleBoxLayout selection;
    list->set_layout_manager(&selection);
    list->set_viewclass(QStringLiteral("BenchRow"));
    QVariantList records;
    records.reserve(n);
    for (int i = 0; i < n; ++i)
        records << QVariantMap{{"title", QStringLiteral("Event %1").arg(i)}, {"subtitle", QStringLiteral("Venue %1, 2026-05-%2").arg(i % 97).arg(1 + i % 28)}};
    list->set_records(records);
    QQuickItem* flick = list->flickable();
    QMetaObject::invokeMethod(flick, "forceLayout");
    const double start = std::max(0.0, (n * kRowHeight - kViewHeight) / 2 - kRange / 2);
    double y = start;
    double direction = 1;
    for (auto _ : state) {
        y += direction * kStep;
        if (y > start + kRange || y < start) {
            direction = -direction;
            y += 2 * direction * kStep;
        }
        flick->setProperty("contentY", y);
        QMetaObject::invokeMethod(flick, "forceLayout");
        QCoreApplication::sendPostedEvents();
    }
    state.counters["records"] = n;
    holder.reset();
    velmor::uix::register_view_component(QStringLiteral("BenchRow"), nullptr);
}
BENCHMARK(BM_ScrolledFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle("Material");
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    velmor::uix::load_app_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
