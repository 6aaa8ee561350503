#pragma once
// What every top-level screen shares: the settings, the enter and exit notices of the root
// frame, and the events through which a screen reports the user's choices to the root frame.
//
// A screen is a tab content (it may be shown as a tab of the root frame's panel), so it derives
// from the panel's content type. Default handlers are the virtual handle_* methods, called
// before the signal.

#include "core/property.h"
#include "core/system_settings.h"
#include "screens/owner_poll.h"
#include "uix/tabs/fixed_md_tabs.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velmor {
class TrackManager;
class VelmorAPI;
class VelmorLivestream;
}  // namespace velmor

namespace velmor::screens {

class HomeScreen;
class VelmorConnection;

class ScreenBehavior : public velmor::uix::FixedMDTabsBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)

public:
    explicit ScreenBehavior(QQuickItem* parent = nullptr);

    SystemSettings* settings() const { return settings_; }
    void set_settings(SystemSettings* settings) {
        set_property(this, settings_, settings, &ScreenBehavior::settingsChanged);
    }

    // Fire on_enter / on_exit (default handler first); what a handler throws is logged.
    Q_INVOKABLE void enter();
    Q_INVOKABLE void exit();

    // What the root frame hands the screens it builds and asks of them. A screen overrides what
    // it takes; on the others a call does nothing.
    virtual void set_velmor_connection(VelmorConnection* /*connection*/) {}
    virtual void set_track_manager(TrackManager* /*manager*/) {}
    virtual void set_velmor(std::shared_ptr<VelmorAPI> /*velmor*/) {}
    virtual void set_velmor_livestream(VelmorLivestream* /*livestream*/) {}
    virtual void set_user_home_screen(HomeScreen* /*home*/) {}
    // The record a screen shows (each assignment handled as the screen says).
    virtual void set_user_uri(const QString& /*uri*/) {}
    virtual void set_event_uri(const QString& /*uri*/) {}
    virtual void set_venue_uri(const QString& /*uri*/) {}
    // The frame's requests: the events page to show, the track search, a device for the
    // dashboard, the signed-in user read again.
    virtual void switch_to(const QString& /*events_type*/) {}
    virtual void show_search() {}
    virtual void add_eventdevice(const QString& /*eventdevice_uri*/) {}
    virtual void read_user_profile() {}

signals:
    void on_enter();
    void on_exit();
    // The user's choices, reported to the root frame. Addresses are record addresses;
    // on_eventdevice_selected carries an event-device record (a map or an object with "uri"),
    // except from the dashboard, whose payload is the address of the device's user.
    void on_event_selected(const QString& event_uri);
    void on_venue_selected(const QString& venue_uri);
    void on_user_selected(const QString& user_uri);
    void on_eventdevice_selected(const QVariant& payload);
    void on_view_events(const QString& events_type);
    void on_view_tracks();
    void on_logout();
    void settingsChanged();

protected:
    virtual void handle_enter() {}
    virtual void handle_exit() {}

    // The screen's start-up poll of its owner (see OwnerPoll), at 0.5 s: `ready` copies what the
    // screen waits for once the owner has it and answers whether the screen may stop asking.
    void owner_ready(std::function<bool()> ready) { owner_poll_.start(this, std::move(ready)); }
    void cancel_owner_poll() { owner_poll_.cancel(); }
    bool owner_poll_active() const { return owner_poll_.is_active(); }

private:
    QPointer<SystemSettings> settings_;
    OwnerPoll owner_poll_;
};

}  // namespace velmor::screens
