#pragma once
// The one row of the dashboard menu: Add, Save, Manage and the lock of the current page, and
// below them, while unlocked, the sub-panel with Add gauge, Settings and Remove (its look,
// EditRemoveDashboardSubpanel). Given its dashboard, the panel takes the dashboard's menu
// actions as its callbacks and, before every opening of the menu, the current page's lock.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmor::dashboard {

class DashboardPages;

class DashboardButtonsPanel : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("dashboard/pages/dashboard_pages.h")
    Q_PROPERTY(bool dashboard_locked READ dashboard_locked WRITE set_dashboard_locked NOTIFY dashboard_lockedChanged)
    Q_PROPERTY(velmor::dashboard::DashboardPages* dashboard_screen READ dashboard_screen WRITE set_dashboard_screen NOTIFY
                   dashboard_screenChanged)
    // Not used.
    Q_PROPERTY(QQuickItem* popup_container MEMBER popup_container_ NOTIFY popup_containerChanged)

public:
    explicit DashboardButtonsPanel(QQuickItem* parent = nullptr);

    bool dashboard_locked() const { return dashboard_locked_; }
    // Hand-written: every change shows or hides the sub-panel and calls lock_dashboard_cb.
    void set_dashboard_locked(bool locked);
    DashboardPages* dashboard_screen() const { return dashboard_screen_; }
    // Hand-written: binds the callbacks and the menu's opening to the dashboard.
    void set_dashboard_screen(DashboardPages* dashboard);

    std::function<void()> add_dashboard_cb;
    std::function<void()> save_dashboard_cb;
    std::function<void()> manage_presets_cb;
    std::function<void()> edit_dashboard_cb;
    std::function<void()> remove_dashboard_cb;
    std::function<void(bool)> lock_dashboard_cb;
    std::function<void()> add_gauge_cb;

    // The buttons of the look.
    Q_INVOKABLE void add_dashboard();
    Q_INVOKABLE void save_dashboard();
    Q_INVOKABLE void manage_presets();
    Q_INVOKABLE void toggle_locked();
    Q_INVOKABLE void add_gauge();
    Q_INVOKABLE void edit_dashboard();
    Q_INVOKABLE void remove_dashboard();

signals:
    void dashboard_lockedChanged();
    void dashboard_screenChanged();
    void popup_containerChanged();

private:
    static void run(const std::function<void()>& cb);
    void take_current_lock();

    bool dashboard_locked_ = true;
    QPointer<DashboardPages> dashboard_screen_;
    QQuickItem* popup_container_ = nullptr;
    QMetaObject::Connection pre_open_;
};

}  // namespace velmor::dashboard
