#include "screens/dashboard_screen_container.h"

#include "core/clock.h"

namespace velmor::screens {

DashboardScreenContainer::DashboardScreenContainer(QQuickItem* parent) : ScreenBehavior(parent) {
    set_icon(QStringLiteral("play-box"));
    set_title(QStringLiteral("Dashboard"));
}

void DashboardScreenContainer::dashboard_container_initialized() {
    // The default handler: the label goes.
    if (loading_label_visible_) {
        loading_label_visible_ = false;
        emit loading_label_visibleChanged();
    }
    emit on_dashboard_container_initialized();
}

// Side effect: puts the dashboard in, once.
void DashboardScreenContainer::set_dashboard_screen(ScreenBehavior* dashboard) {
    if (dashboard_ || !dashboard) return;
    dashboard_ = dashboard;
    dashboard->setParentItem(this);
    dashboard->setPosition({0, 0});
    dashboard->setSize(size());
    emit dashboard_screenChanged();
}

void DashboardScreenContainer::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    ScreenBehavior::geometryChange(new_geometry, old_geometry);
    if (dashboard_) dashboard_->setSize(new_geometry.size());
}

void DashboardScreenContainer::handle_enter() {
    if (!entered_) {
        // The first entry builds the dashboard on the next frame, so the tab shows its label
        // first.
        entered_ = true;
        Clock::instance().next_frame(this, [this] { dashboard_container_initialized(); });
        return;
    }
    if (dashboard_) dashboard_->enter();
}

void DashboardScreenContainer::handle_exit() {
    if (dashboard_) dashboard_->exit();
}

}  // namespace velmor::screens
