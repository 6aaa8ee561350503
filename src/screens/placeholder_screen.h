#pragma once
// A screen that is not built yet: it carries the properties and operations through which the
// root frame talks to the real screen, and its look says plainly that the screen is missing
// and what it was asked to show.

#include "core/property.h"
#include "screens/base/screen_behavior.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class HomeScreen;

class PlaceholderScreen : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    // The class name of the screen this one stands in for ("EventScreen").
    Q_PROPERTY(QString screen_name MEMBER screen_name_ NOTIFY screen_nameChanged)
    // What the frame asked the screen to show, for the look.
    Q_PROPERTY(QString state_text READ state_text NOTIFY state_textChanged)
    Q_PROPERTY(QString user_uri READ user_uri WRITE set_user_uri NOTIFY user_uriChanged)
    Q_PROPERTY(QString event_uri READ event_uri WRITE set_event_uri NOTIFY event_uriChanged)
    Q_PROPERTY(QString venue_uri READ venue_uri WRITE set_venue_uri NOTIFY venue_uriChanged)
    Q_PROPERTY(velmor::screens::ScreenBehavior* user_home_screen MEMBER user_home_screen_ NOTIFY
                   user_home_screenChanged)

public:
    explicit PlaceholderScreen(QQuickItem* parent = nullptr);

    QString screen_name() const { return screen_name_; }
    void set_screen_name(const QString& name) {
        set_property(this, screen_name_, name, &PlaceholderScreen::screen_nameChanged);
    }
    QString state_text() const { return state_text_; }
    // The three addresses have a side effect: the state text tells what was asked for.
    QString user_uri() const { return user_uri_; }
    void set_user_uri(const QString& uri);
    QString event_uri() const { return event_uri_; }
    void set_event_uri(const QString& uri);
    QString venue_uri() const { return venue_uri_; }
    void set_venue_uri(const QString& uri);

    void set_user_home_screen(HomeScreen* home);

    // The operations the frame calls on the real screens.
    Q_INVOKABLE void switch_to(const QString& events_type);
    Q_INVOKABLE void show_search();
    Q_INVOKABLE void read_user_profile();
    Q_INVOKABLE void add_eventdevice(const QString& eventdevice_uri);

signals:
    void screen_nameChanged();
    void state_textChanged();
    void user_uriChanged();
    void event_uriChanged();
    void venue_uriChanged();
    void user_home_screenChanged();

private:
    void set_state(const QString& text);

    QString screen_name_;
    QString state_text_;
    QString user_uri_;
    QString event_uri_;
    QString venue_uri_;
    QPointer<ScreenBehavior> user_home_screen_;
};

}  // namespace velmor::screens
