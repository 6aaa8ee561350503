#pragma once
// The main() of a benchmark that needs a GUI application but no display: it runs on the
// offscreen platform.

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define VELMOR_OFFSCREEN_BENCHMARK_MAIN()                                         \
    int main(int argc, char** argv) {                                             \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                  \
        QGuiApplication app(argc, argv);                                          \
        benchmark::Initialize(&argc, argv);                                       \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;         \
        benchmark::RunSpecifiedBenchmarks();                                      \
        benchmark::Shutdown();                                                    \
        return 0;                                                                 \
    }
