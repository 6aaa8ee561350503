#pragma once
// The GUI thread's CPU time at the marks of a Qt Quick frame, for the benchmarks that count our
// work per frame: the frame's start (the window's update request), afterAnimating (events, hover
// delivery and every updatePolish done), before and after the synchronisation, and the frame's
// end. Under valgrind --tool=callgrind --collect-atstart=no, while `counting` is set, only the
// spans of our code are collected: the caller's own span (between collect(true) and
// collect(false)), the frame's start to afterAnimating and the synchronisation.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <ctime>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace velmor::bench {

// What the window draws with, for the figures' first line. Under a display that is OpenGL; without
// one the frame benchmarks still run, on the offscreen platform, where Qt Quick's software renderer
// syncs the nodes but draws none of the kit's own geometry and its frame costs far less than the
// GL driver's, so its figures are not comparable with a GL window's.
inline const char* window_graphics(const QQuickWindow& window) {
    const QSGRendererInterface* renderer = window.rendererInterface();
    return renderer && renderer->graphicsApi() == QSGRendererInterface::Software
               ? "software renderer, not comparable with an OpenGL window's figures"
               : "OpenGL";
}

// CPU time of this thread: our work, whatever else the machine runs meanwhile.
inline double thread_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class FrameCpuMeter : public QObject {
public:
    // This thread's CPU time at the frame's marks.
    double frame_started = 0, animated = 0, synchronizing = 0, synchronized = 0, ended = 0;
    bool counting = false;

    // `who` names the benchmark in its fatal message.
    FrameCpuMeter(QQuickWindow& window, const char* who) : window_(window), who_(who) {
        window.installEventFilter(this);
        connect(&window, &QQuickWindow::afterAnimating, this, [this] {
            collect(false);
            animated = thread_cpu_s();
        }, Qt::DirectConnection);
        connect(&window, &QQuickWindow::beforeSynchronizing, this, [this] {
            synchronizing = thread_cpu_s();
            collect(true);
        }, Qt::DirectConnection);
        connect(&window, &QQuickWindow::afterSynchronizing, this, [this] {
            collect(false);
            synchronized = thread_cpu_s();
        }, Qt::DirectConnection);
        connect(&window, &QQuickWindow::afterFrameEnd, this, [this] {
            if (!in_frame_ || frame_ended_) return;
            ended = thread_cpu_s();
            frame_ended_ = true;
            if (waiting_) waiting_->quit();
        }, Qt::DirectConnection);
    }

    void collect(bool on) {
        if (counting && on != collecting_) {
            CALLGRIND_TOGGLE_COLLECT;
            collecting_ = on;
        }
    }

    // Draws one frame, waiting in the event loop (idle, no CPU) until it has ended. `handed` is
    // the CPU time at which the caller's own span ended: the frame's start when it was drawn
    // without an update request.
    void frame(double handed) {
        frame_started = 0;
        frame_ended_ = false;
        in_frame_ = true;
        window_.requestUpdate();
        QEventLoop loop;
        waiting_ = &loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(2000);
        if (!frame_ended_) loop.exec();
        waiting_ = nullptr;
        in_frame_ = false;
        collect(false);
        if (!frame_ended_) qFatal("%s: no frame within 2 s", who_);
        if (frame_started == 0) frame_started = handed;
    }
    void frame() { frame(thread_cpu_s()); }

protected:
    // The frame starts with the window's update request; the filter sees it before the window.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest && in_frame_ && frame_started == 0) {
            frame_started = thread_cpu_s();
            collect(true);
        }
        return false;
    }

private:
    QQuickWindow& window_;
    const char* who_;
    bool in_frame_ = false, frame_ended_ = false, collecting_ = false;
    QEventLoop* waiting_ = nullptr;
};

}  // namespace velmor::bench
