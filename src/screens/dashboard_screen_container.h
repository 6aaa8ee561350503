#pragma once
// The dashboard's tab: shows "Loading..." until the dashboard screen is built on its first
// entry, then passes its enter and exit notices on to the dashboard.

#include "screens/base/screen_behavior.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class DashboardScreenContainer : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading_label_visible READ loading_label_visible NOTIFY loading_label_visibleChanged)
    Q_PROPERTY(velmor::screens::ScreenBehavior* dashboard_screen READ dashboard_screen NOTIFY dashboard_screenChanged)

public:
    explicit DashboardScreenContainer(QQuickItem* parent = nullptr);

    static constexpr const char* kLoadingText = "Loading...";

    bool loading_label_visible() const { return loading_label_visible_; }
    ScreenBehavior* dashboard_screen() const { return dashboard_; }
    // Puts the dashboard in (filling the container); once only.
    void set_dashboard_screen(ScreenBehavior* dashboard);
    // Fires on_dashboard_container_initialized (default handler first).
    void dashboard_container_initialized();

signals:
    void on_dashboard_container_initialized();
    void loading_label_visibleChanged();
    void dashboard_screenChanged();

protected:
    void handle_enter() override;
    void handle_exit() override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    bool loading_label_visible_ = true;
    bool entered_ = false;
    QPointer<ScreenBehavior> dashboard_;
};

}  // namespace velmor::screens
