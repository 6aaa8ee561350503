#pragma once
// Seam: the pointer-hover manager that the application registers on its root window while it
// runs. The real manager is built with the hover behaviours; this one only remembers the window.

#include <QPointer>
#include <QQuickWindow>

namespace velmor::screens {

class HoverManagerSeam {
public:
    virtual ~HoverManagerSeam() = default;
    // Starts dispatching hover events of the window (on_start).
    virtual void register_window(QQuickWindow* window) { window_ = window; }
    // Stops (on_stop).
    virtual void unregister_window() { window_.clear(); }
    QQuickWindow* window() const { return window_; }

private:
    QPointer<QQuickWindow> window_;
};

}  // namespace velmor::screens
