/*
 * Carries the presses of the menu row to callbacks, which set_dashboard_screen() fills with calls
 * on the given dashboard. The lock flows both ways through set_dashboard_locked(): a press sends
 * it to the page, and take_current_lock() brings the page's lock back, when the dashboard is set
 * and at every on_pre_open of its menu.
 */
#include "dashboard/pages/dashboard_buttons_panel.h"

#include "core/threading.h"
#include "dashboard/pages/dashboard_pages.h"
#include "uix/menu/fixed_md_dropdown_menu.h"

namespace velmor::dashboard {

DashboardButtonsPanel::DashboardButtonsPanel(QQuickItem* parent) : QQuickItem(parent) {}

void DashboardButtonsPanel::set_dashboard_locked(bool locked) {
    if (dashboard_locked_ == locked) return;
    dashboard_locked_ = locked;
    emit dashboard_lockedChanged();
    // Runs also when the lock came from the page: for an unlocked page, false replaces the initial
    // true, lock_dashboard(false) is called, finds the page already unlocked and returns.
    if (lock_dashboard_cb) guarded([&] { lock_dashboard_cb(locked); }, "DashboardButtonsPanel");
}

void DashboardButtonsPanel::set_dashboard_screen(DashboardPages* dashboard) {
    if (dashboard_screen_ == dashboard) return;
    // Without this the menu of the former dashboard would still trigger take_current_lock().
    QObject::disconnect(pre_open_);
    dashboard_screen_ = dashboard;
    if (dashboard) {
        QPointer<DashboardPages> d = dashboard;
        add_dashboard_cb = [d] { if (d) d->open_import_dialog(); };
        save_dashboard_cb = [d] { if (d) d->open_save_dialog(); };
        manage_presets_cb = [d] { if (d) d->open_manage_dialog(); };
        edit_dashboard_cb = [d] { if (d) d->edit_dashboard(); };
        remove_dashboard_cb = [d] { if (d) d->remove_dashboard(); };
        lock_dashboard_cb = [d](bool locked) { if (d) d->lock_dashboard(locked); };
        add_gauge_cb = [d] { if (d) d->add_gauge(); };
        if (auto* menu = dashboard->menu())
            pre_open_ = connect(menu, &uix::FixedMDDropdownMenu::on_pre_open, this,
                                [this] { guarded([&] { take_current_lock(); }, "DashboardButtonsPanel"); });
        // Comes last because a changed lock goes out at once through lock_dashboard_cb, which must
        // lead to the new dashboard by now.
        take_current_lock();
    }
    emit dashboard_screenChanged();
}

void DashboardButtonsPanel::take_current_lock() {
    if (dashboard_screen_) set_dashboard_locked(dashboard_screen_->current_locked());
}

void DashboardButtonsPanel::run(const std::function<void()>& cb) {
    if (cb) guarded(cb, "DashboardButtonsPanel");
}

void DashboardButtonsPanel::add_dashboard() { run(add_dashboard_cb); }
void DashboardButtonsPanel::save_dashboard() { run(save_dashboard_cb); }
void DashboardButtonsPanel::manage_presets() { run(manage_presets_cb); }
void DashboardButtonsPanel::toggle_locked() { set_dashboard_locked(!dashboard_locked_); }
void DashboardButtonsPanel::add_gauge() { run(add_gauge_cb); }
void DashboardButtonsPanel::edit_dashboard() { run(edit_dashboard_cb); }
void DashboardButtonsPanel::remove_dashboard() { run(remove_dashboard_cb); }

}  // namespace velmor::dashboard
