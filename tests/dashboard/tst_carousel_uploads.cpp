// The carousel in a shown window, drawn by the GL renderer: once a page has slid in, the copies
// of its uploaded vertex data that the window's graphics layer kept in its pooled update batches
// are let go, so that a dashboard left turning its pages does not keep a copy of every page's
// geometry in every pooled batch. (Skipped on the software renderer, which has no such pool.)
#include "dashboard/layouts/analysis_carousel.h"

#include "support/look_window.h"
#include "support/test_main.h"
#include <QRunnable>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QtGui/private/qrhi_p_p.h>
#include <atomic>
#include <vector>

using namespace velmor;
using namespace velmor::dashboard;

namespace {

// A slide drawing one line of many points across it: one batch of its own in the renderer, whose
// vertices are uploaded whole when the slide's renderer is made.
class LongLine : public QQuickItem {
public:
    static constexpr int POINTS = 50000;
    static constexpr qint64 BYTES = qint64(POINTS) * qint64(sizeof(QSGGeometry::Point2D));

    LongLine() { setFlag(ItemHasContents); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        if (old) return old;
        auto* node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), POINTS);
        geometry->setDrawingMode(QSGGeometry::DrawLineStrip);
        QSGGeometry::Point2D* p = geometry->vertexDataAsPoint2D();
        for (int i = 0; i < POINTS; ++i)
            p[i].set(float(width() * i / (POINTS - 1)), float(height() / 2 + (i % 2 ? 20 : -20)));
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        auto* material = new QSGFlatColorMaterial;
        material->setColor(Qt::yellow);
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
        return node;
    }
};

// The bytes of uploaded data (copies past the batches' small inline store) that the window's
// free update batches hold, read on the render thread after a frame is on screen: the free
// batches are taken from the pool in turn, read and handed back.
struct HeldUploads : QRunnable {
    HeldUploads(QQuickWindow* w, std::atomic<qint64>* out) : window(w), result(out) {}
    void run() override {
        auto* rhi = static_cast<QRhi*>(window->rendererInterface()->getResource(window, QSGRendererInterface::RhiResource));
        qint64 bytes = 0;
        std::vector<QRhiResourceUpdateBatch*> taken;
        for (int i = 0; rhi && i < 16; ++i) {
            QRhiResourceUpdateBatch* batch = rhi->nextResourceUpdateBatch();
            if (!batch) break;
            taken.push_back(batch);
            for (const auto& op : QRhiResourceUpdateBatchPrivate::get(batch)->bufferOps) {
                // The copy's store (QRhiBufferData holds its one pointer to it).
                const auto* store = *reinterpret_cast<QRhiBufferDataPrivate* const*>(&op.data);
                if (store) bytes += store->largeAlloc;
            }
        }
        for (QRhiResourceUpdateBatch* batch : taken) batch->release();
        result->store(bytes);
    }
    QQuickWindow* window;
    std::atomic<qint64>* result;
};

qint64 held_uploads(QQuickWindow* window) {
    std::atomic<qint64> bytes{-1};
    window->scheduleRenderJob(new HeldUploads(window, &bytes), QQuickWindow::AfterSwapStage);
    window->update();
    if (!QTest::qWaitFor([&] { return bytes.load() >= 0; }, 5000)) return -1;
    return bytes.load();
}

// Waits for n more frames on screen.
bool frames(QQuickWindow* window, int n) {
    int swapped = 0;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++swapped; }, Qt::DirectConnection);
    const bool came = QTest::qWaitFor([&] {
        window->update();
        return swapped >= n;
    }, 5000);
    QObject::disconnect(c);
    return came;
}

}  // namespace

class TestCarouselUploads : public QObject {
    Q_OBJECT

private slots:
    void a_slid_in_page_leaves_no_upload_copies_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("next") << QStringLiteral("next");
        QTest::newRow("prev") << QStringLiteral("prev");
    }
    void a_slid_in_page_leaves_no_upload_copies() {
        QFETCH(QString, mode);
        testing::LookWindow w({800, 500});
        if (!w.draws_custom_nodes()) QSKIP("the software renderer uploads no vertex data");
        QVERIFY(w.exposed());
        AnalysisCarousel carousel(w.content());
        carousel.setSize({800, 500});
        LongLine first, second;
        carousel.add_widget(&first);
        carousel.add_widget(&second);
        QVERIFY(frames(w.get(), 3));

        carousel.load_slide(&second, mode);
        QVERIFY(carousel.animating());
        QTRY_VERIFY(!carousel.animating());
        QVERIFY(frames(w.get(), 3));
        QCOMPARE(carousel.current_slide(), &second);
        const qint64 held = held_uploads(w.get());
        QVERIFY(held >= 0);
        QVERIFY2(held < LongLine::BYTES, qPrintable(QStringLiteral("%1 bytes of uploads held").arg(held)));
    }
};

VELMOR_TEST_MAIN(TestCarouselUploads)
#include "tst_carousel_uploads.moc"
