/*
 * Collects TabPage children while the QML declaration is read, then turns them once into sliding
 * pages. componentComplete calls build, which copies titles and colours, places the pages and
 * queues the first switch for the next frame. A switch sets current_, previous_ and direction_;
 * the animation then moves slide_progress, and update_visibility places the pages again at each
 * change. Indexes are positions in pages_, which grows only before the build, so they stay valid
 * and match titles_.
 */
#include "uix/tabs/tab_layout.h"

#include "core/clock.h"
#include "core/threading.h"
#include "uix/anim/animation.h"

#include <algorithm>

namespace velmor::uix {

TabLayout::TabLayout(QQuickItem* parent) : QQuickItem(parent) {}

QQmlListProperty<QQuickItem> TabLayout::children_property() {
    return QQmlListProperty<QQuickItem>(this, nullptr, &TabLayout::append_child, nullptr, nullptr, nullptr);
}

void TabLayout::append_child(QQmlListProperty<QQuickItem>* list, QQuickItem* item) {
    auto* self = static_cast<TabLayout*>(list->object);
    if (!item) return;
    if (auto* page = qobject_cast<TabPage*>(item); page && !self->built_) {
        // Only recorded: the pages go into the page area when the layout builds itself.
        self->pages_.push_back(page);
        page->setParent(self);
        page->setVisible(false);
        return;
    }
    item->setParentItem(self);
}

void TabLayout::componentComplete() {
    QQuickItem::componentComplete();
    build();
}

void TabLayout::build() {
    if (built_) return;
    built_ = true;
    for (TabPage* page : pages_) titles_ << page->title();
    built_normal_ = text_color_normal_;
    built_active_ = text_color_active_;
    built_indicator_ = indicator_color_;
    built_bar_ = bar_background_color_;
    place_pages();
    emit builtChanged();
    if (!pages_.empty()) {
        // Page 0 is taken only if nothing is selected by then, so a switch made by code right
        // after the build is kept.
        Clock::instance().next_frame(this, [this] {
            if (current_ < 0) switch_to_index(0);
        });
    }
}

// Side effect: the pages move into the area.
void TabLayout::set_page_area(QQuickItem* area) {
    if (area == page_area_) return;
    page_area_ = area;
    place_pages();
    emit page_areaChanged();
}

void TabLayout::place_pages() {
    QQuickItem* holder = page_area_ ? page_area_.data() : this;
    for (TabPage* page : pages_) {
        page->setParentItem(holder);
        page->setSize(holder->size());
        // The pages can be placed twice in one holder, by set_page_area and then by build;
        // clearing first keeps the connections from doubling.
        disconnect(holder, nullptr, page, nullptr);
        connect(holder, &QQuickItem::widthChanged, page, [this, page, holder] {
            page->setWidth(holder->width());
            update_visibility();
        });
        connect(holder, &QQuickItem::heightChanged, page, [page, holder] { page->setHeight(holder->height()); });
    }
    update_visibility();
}

TabPage* TabLayout::current_page() const {
    return current_ >= 0 ? pages_[static_cast<size_t>(current_)] : nullptr;
}

void TabLayout::switch_to(TabPage* page) {
    guarded([&] {
        const auto it = std::find(pages_.begin(), pages_.end(), page);
        if (it != pages_.end()) switch_to_index(static_cast<int>(it - pages_.begin()));
    }, "TabLayout");
}

void TabLayout::switch_to_index(int index) {
    guarded([&] {
        if (index < 0 || index >= static_cast<int>(pages_.size())) return;
        if (current_ >= 0 && index != current_) {
            direction_ = index > current_ ? 1 : -1;
            previous_ = current_;
            current_ = index;
            // Must come before update_visibility below, so that the new page starts a full width
            // to the side. During a running slide, the page that was coming in becomes the
            // previous one and the older one is hidden.
            progress_ = 0;
            emit slide_progressChanged();
            restart_animation(animation_, this, "slide_progress", 1.0, kSlideMs, QEasingCurve::OutCubic, [this] {
                previous_ = -1;
                update_visibility();
            });
        } else {
            // The first page, or the page already shown: no slide.
            direction_ = 0;
            // With direction_ 0 the page sits at x 0 whatever progress_ is, even when it is chosen
            // again in mid-slide.
            previous_ = -1;
            current_ = index;
        }
        update_visibility();
        emit currentChanged();
    }, "TabLayout");
}

QColor TabLayout::title_color(int i) const { return i == current_ ? built_active_ : built_normal_; }

void TabLayout::set_slide_progress(qreal p) {
    if (qFuzzyCompare(p, progress_)) return;
    progress_ = p;
    update_visibility();
    emit slide_progressChanged();
}

void TabLayout::update_visibility() {
    for (size_t i = 0; i < pages_.size(); ++i) {
        const int at = static_cast<int>(i);
        TabPage* page = pages_[i];
        page->setVisible(at == current_ || at == previous_);
        // The new page comes in from the side it lies on; the old one leaves the other way.
        const qreal w = page->width();
        // From page 0 to 2 at width 400 and progress 0.25, page 2 is at 0.75 * 400 = 300 and page
        // 0 at -100, so they stay one width apart.
        if (at == current_) page->setX(direction_ * (1 - progress_) * w);
        else if (at == previous_) page->setX(-direction_ * progress_ * w);
        else page->setX(0);
    }
}

}  // namespace velmor::uix
