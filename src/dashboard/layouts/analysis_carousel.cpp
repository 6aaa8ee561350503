#include "dashboard/layouts/analysis_carousel.h"

#include "core/threading.h"
#include "dashboard/host/analysis_page.h"
#include "uix/kit/upload_copies.h"

#include <algorithm>

namespace velmor::dashboard {

namespace {

// A shown slide is drawn as a layer of its own: its scene-graph batches live in a renderer of
// their own, made when the slide comes into view and dropped with it. In the window's renderer
// the batches of every page would share one pool whose buffers only ever grow, and each page
// turn hands the largest page's buffers to other batches, so that the pool swells by megabytes a
// flip until every pooled buffer is as large as the largest batch.
void set_own_renderer(QQuickItem* slide, bool on) {
    if (QObject* layer = slide->property("layer").value<QObject*>()) layer->setProperty("enabled", on);
}

}  // namespace

AnalysisCarousel::AnalysisCarousel(QQuickItem* parent) : QQuickItem(parent) { setClip(true); }

void AnalysisCarousel::set_swipe_enabled(bool on) {
    if (swipe_enabled_ == on) return;
    swipe_enabled_ = on;
    emit swipe_enabledChanged();
}

int AnalysisCarousel::position_of(const QQuickItem* slide) const {
    for (size_t i = 0; i < slides_.size(); ++i)
        if (slides_[i] == slide) return int(i);
    return -1;
}

QQuickItem* AnalysisCarousel::current_slide() const {
    if (slides_.empty()) return nullptr;
    if (index_ < 0 || index_ >= int(slides_.size())) return slides_.front();
    return slides_[size_t(index_)];
}

void AnalysisCarousel::set_index(int index) {
    if (index_ == index) return;
    index_ = index;
    emit indexChanged();
    emit on_slide_loaded(index);
}

void AnalysisCarousel::add_widget(QQuickItem* slide) {
    if (!slide || position_of(slide) >= 0) return;
    slide->setParentItem(this);
    if (!slide->parent()) slide->setParent(this);
    slides_.emplace_back(slide);
    if (index_ < 0) set_index(0);
    place_slides();
}

void AnalysisCarousel::remove_widget(QQuickItem* slide) {
    const int pos = position_of(slide);
    if (pos < 0) return;
    finish_slide();
    slides_.erase(slides_.begin() + pos);
    slide->setParentItem(nullptr);
    if (slides_.empty()) set_index(-1);
    else if (pos < index_ || index_ >= int(slides_.size())) set_index(std::max(0, index_ - 1));
    else emit indexChanged();
    place_slides();
}

void AnalysisCarousel::load_slide(QQuickItem* slide, const QString& mode) {
    guarded([&] {
        finish_slide();
        const int from = position_of(current_slide());
        const int to = position_of(slide);
        if (from < 0 || to < 0 || from == to) return;
        target_ = to;
        direction_ = mode == QLatin1String("next") ? 1 : -1;
        progress_ = 0;
        place_slides();
        if (!animation_) {
            animation_ = new QPropertyAnimation(this, "_progress", this);
            animation_->setEasingCurve(QEasingCurve::OutCubic);
            connect(animation_, &QPropertyAnimation::finished, this, [this] { finish_slide(); });
        }
        animation_->stop();
        animation_->setDuration(kSlideMs);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->start();
    });
}

void AnalysisCarousel::finish_slide() {
    if (target_ < 0) return;
    const int to = target_;
    target_ = -1;
    if (animation_) animation_->stop();
    progress_ = 0;
    emit _progressChanged();
    set_index(to);
    place_slides();
    // The page that came in uploaded its whole geometry through the window's pooled update
    // batches, which keep a copy of each upload; it is never read again, so it goes now rather
    // than waiting in the pool until every pooled batch holds the largest page's copies.
    uix::drop_upload_copies(window());
}

void AnalysisCarousel::set_progress(double p) {
    if (progress_ == p) return;
    progress_ = p;
    emit _progressChanged();
    place_slides();
}

void AnalysisCarousel::place_slides() {
    QQuickItem* current = current_slide();
    QQuickItem* target = target_ >= 0 ? slides_[size_t(target_)].data() : nullptr;
    for (const auto& s : slides_) {
        if (!s) continue;
        // A page of a fixed aspect ratio is letterboxed and centred in its slot.
        const auto* page = qobject_cast<const AnalysisPage*>(s.data());
        const QSizeF fitted = page ? fit_page_size(width(), height(), page->dash_aspect_ratio().toStdString()) : size();
        s->setSize(fitted);
        const bool shown = s == current || s == target;
        set_own_renderer(s, shown);
        s->setVisible(shown);
        double slot = 0;
        if (s == current) slot = target ? -direction_ * progress_ * width() : 0;
        else if (s == target) slot = direction_ * (1 - progress_) * width();
        if (shown) s->setX(slot + (width() - fitted.width()) / 2);
        s->setY((height() - fitted.height()) / 2);
    }
}

void AnalysisCarousel::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    place_slides();
}

}  // namespace velmor::dashboard
