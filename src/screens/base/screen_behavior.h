#pragma once
// What every top-level screen shares: the settings, the services, the enter and exit notices of
// the root frame, and the events through which a screen reports the user's choices to the root
// frame. What the frame hands a particular screen it hands through that screen's own typed
// setters, bound by the screen's maker (see ScreenRow); the base declares none of them.
//
// A screen is a tab content (it may be shown as a tab of the root frame's panel), so it derives
// from the panel's content type. Default handlers are the virtual handle_* methods, called
// before the signal.

#include "core/property.h"
#include "core/system_settings.h"
#include "screens/base/screen_services.h"
#include "screens/base/owner_poll.h"
#include "uix/qml_factory.h"
#include "uix/tabs/fixed_md_tabs.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;

namespace velmor::screens {

class ScreenBehavior : public velmor::uix::FixedMDTabsBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)
    // The shell's collaborators (see ScreenServices), given when the screen is made.
    Q_PROPERTY(velmor::screens::ScreenServices* services READ services WRITE set_services NOTIFY servicesChanged)

public:
    explicit ScreenBehavior(QQuickItem* parent = nullptr);

    SystemSettings* settings() const { return settings_; }
    void set_settings(SystemSettings* settings) {
        set_property(this, settings_, settings, &ScreenBehavior::settingsChanged);
    }
    ScreenServices* services() const { return services_; }
    void set_services(ScreenServices* services) {
        set_property(this, services_, services, &ScreenBehavior::servicesChanged);
    }

    // Fire on_enter / on_exit (default handler first); what a handler throws is logged.
    Q_INVOKABLE void enter();
    Q_INVOKABLE void exit();

signals:
    void on_enter();
    void on_exit();
    // The user's choices, reported to the root frame. Addresses are record addresses;
    // on_eventdevice_selected carries the chosen competitor's row (an EventDeviceRow), except
    // from the dashboard, whose payload is the address of the device's user.
    void on_event_selected(const QString& event_uri);
    void on_venue_selected(const QString& venue_uri);
    void on_user_selected(const QString& user_uri);
    void on_eventdevice_selected(const QVariant& payload);
    void on_view_events(const QString& events_type);
    void on_view_tracks();
    void on_logout();
    void settingsChanged();
    void servicesChanged();

protected:
    virtual void handle_enter() {}
    virtual void handle_exit() {}

    // The screen's start-up poll of its services (see OwnerPoll), at 0.5 s: `ready` copies what
    // the screen waits for once the services have it and answers whether the screen may stop
    // asking.
    void owner_ready(std::function<bool()> ready) { owner_poll_.start(this, std::move(ready)); }
    void cancel_owner_poll() { owner_poll_.cancel(); }
    bool owner_poll_active() const { return owner_poll_.is_active(); }
    // For a screen that follows the login instead of waiting for it once: apply runs now and
    // whenever the services or one of their collaborators change.
    void follow_services(std::function<void()> apply);

private:
    QPointer<SystemSettings> settings_;
    QPointer<ScreenServices> services_;
    OwnerPoll owner_poll_;
    std::function<void()> follow_;
    QList<QMetaObject::Connection> followed_;
};

// The one maker of a screen: the look `type` of Velmor.Screens built through engine with
// services handed over before the look completes (as a constructor argument would be), or the
// bare type without an engine; named by its type, a child of parent.
template <typename Screen>
Screen* make_screen(QQmlEngine* engine, const char* type, QQuickItem* parent, ScreenServices* services) {
    const QString name = QLatin1String(type);
    Screen* screen = engine ? uix::make_look_prepared<Screen>(engine, QStringLiteral("Velmor.Screens"), name, parent,
                                                              [services](Screen& made) { made.set_services(services); })
                            : nullptr;
    if (!screen) {
        screen = new Screen(parent);
        screen->set_services(services);
    }
    screen->setParent(parent);
    screen->setObjectName(name);
    return screen;
}

}  // namespace velmor::screens
