#include "uix/kit/upload_copies.h"

#include <QQuickWindow>
#include <QRunnable>
#include <QSGRendererInterface>
// The pooled batches are reached through the window's rendering interface, private in Qt 6.4
// (Qt6::GuiPrivate), as in pixel_frame.cpp.
#include <QtGui/private/qrhi_p.h>

namespace velmor::uix {

namespace {

QRhi* rhi_of(QQuickWindow* window) {
    QSGRendererInterface* ri = window->rendererInterface();
    return ri && QSGRendererInterface::isApiRhiBased(ri->graphicsApi())
               ? static_cast<QRhi*>(ri->getResource(window, QSGRendererInterface::RhiResource))
               : nullptr;
}

// Runs on the render thread after a swap, when no update batch is in use. Releasing the cached
// resources of the rendering interface empties the free batches' lists of uploads and drops the
// backend's compiled shader stages (linked programs and pipelines stay).
struct DropUploadCopies : QRunnable {
    explicit DropUploadCopies(QQuickWindow* w) : window(w) {}
    void run() override {
        if (QRhi* rhi = rhi_of(window)) rhi->releaseCachedResources();
    }
    QQuickWindow* window;  // the window runs or deletes its jobs before it goes
};

}  // namespace

void drop_upload_copies(QQuickWindow* window) {
    if (!window || !rhi_of(window)) return;
    window->scheduleRenderJob(new DropUploadCopies(window), QQuickWindow::AfterSwapStage);
}

}  // namespace velmor::uix
