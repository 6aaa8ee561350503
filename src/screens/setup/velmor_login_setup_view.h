#pragma once
// The wizard's login page: e-mail address, password, Login and Register. Login goes the road of
// every login (LoginTokenStore::start_login): the token is stored under the keys of the backend
// in use and becomes the login of this run, which the login check after the wizard takes. A
// successful login enables Next and moves on by itself 2.0 s later while the page is still shown
// (a Next click at that moment lands on the next page while it wipes in, and does nothing). A
// refused login says "Login Failed" and, on the line below, the service's reason.

#include "screens/setup/info_view.h"

#include "core/clock.h"

#include <QColor>

namespace velmor::screens {

class VelmorLoginSetupView : public velmor::screens::InfoView {
    Q_OBJECT
    QML_ELEMENT
    // Set by the look: the e-mail and password fields (text inputs with a "text" property).
    Q_PROPERTY(QQuickItem* username MEMBER username_ NOTIFY usernameChanged)
    Q_PROPERTY(QQuickItem* password MEMBER password_ NOTIFY passwordChanged)
    // The status line and its colour change together (set_status), under one signal.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QColor status_color READ status_color NOTIFY statusChanged)
    // Why the login failed, in the service's words (empty otherwise).
    Q_PROPERTY(QString status_detail READ status_detail NOTIFY statusChanged)

public:
    explicit VelmorLoginSetupView(QQuickItem* parent = nullptr);

    static constexpr double kAutoNextDelay = 2.0;

    QQuickItem* username() const { return username_; }
    QQuickItem* password() const { return password_; }
    QString status() const { return status_; }
    QColor status_color() const { return status_color_; }
    QString status_detail() const { return status_detail_; }

    // "Login" and Enter in the password field.
    Q_INVOKABLE void do_login();
    // "Register": the service's sign-up page in the web browser (a toast on iOS).
    Q_INVOKABLE void register_account();

    // Enter in the password field belongs to the login.
    bool claims_enter() const override;

signals:
    void usernameChanged();
    void passwordChanged();
    void statusChanged();

protected:
    bool pulses_on_enter() const override { return false; }
    void handle_enter() override;

private:
    void set_status(const QString& text, const QColor& color, const QString& detail = QString());
    void login_succeeded(bool stored);
    void login_failed(const std::string& failure_type, const Json& result, const std::string& data_text);
    void focus(QQuickItem* field);

    QPointer<QQuickItem> username_;
    QPointer<QQuickItem> password_;
    QString status_;
    QColor status_color_;
    QString status_detail_;
    ClockEventPtr auto_next_;
};

}  // namespace velmor::screens
