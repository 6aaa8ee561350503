#pragma once
// The copies of vertex and index data that a window's graphics layer keeps after uploading them.
//
// Every upload the scene graph makes goes through an update batch taken from a pool of the
// window's (Qt 6.4 hands them out in turn and keeps at least four); the batch keeps a copy of each
// buffer it uploaded, in the slot of that upload, and reuses the slot's allocation when a later
// upload fits, so that a slot only ever grows to the largest data it carried. A view that builds
// a whole new scene at once (a page coming into view with a renderer of its own) fills many slots of
// whichever batch comes next, so that the pool grows by megabytes until every slot of every pooled
// batch holds the largest data seen there. Nothing of it is read again once uploaded.

class QQuickWindow;

namespace velmor::uix {

// Lets go of those copies in the batches not in use, once the window's frame under way is on
// screen. The cached shaders and pipelines of the scene graph stay; the next uploads allocate
// their copies anew. Does nothing for a window that draws without a graphics layer.
void drop_upload_copies(QQuickWindow* window);

}  // namespace velmor::uix
