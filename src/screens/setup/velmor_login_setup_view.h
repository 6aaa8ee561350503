#pragma once
// The wizard's login page: e-mail address, password, Login and Register. A successful login
// writes the token to the credential store's shared, unprefixed slot of the application
// (service "quorvane.VelmorApp": token, token_type, token_created, refresh_token,
// token_expires_at; never token_backend), which the next login check takes over, enables Next
// and moves on by itself 2.0 s later while the page is still shown.

#include "screens/setup/info_view.h"

#include "core/clock.h"

#include <QColor>

namespace velmor {
struct VelmorToken;
}

namespace velmor::screens {

class VelmorLoginSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
    // Set by the look: the e-mail and password fields (text inputs with a "text" property).
    Q_PROPERTY(QQuickItem* username MEMBER username_ NOTIFY usernameChanged)
    Q_PROPERTY(QQuickItem* password MEMBER password_ NOTIFY passwordChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QColor status_color READ status_color NOTIFY statusChanged)

public:
    explicit VelmorLoginSetupView(QQuickItem* parent = nullptr);

    // The credential store's service of the application, and the older one whose token the page
    // blanks when it is entered.
    static constexpr const char* kKeystoreService = "quorvane.VelmorApp";
    static constexpr const char* kOldKeystoreService = "quorvanes.velmor_api.velmor_app";
    static constexpr double kAutoNextDelay = 2.0;

    QQuickItem* username() const { return username_; }
    QQuickItem* password() const { return password_; }
    QString status() const { return status_; }
    QColor status_color() const { return status_color_; }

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
    void set_status(const QString& text, const QColor& color);
    void login_succeeded(const VelmorToken& token);
    void login_failed(const std::string& failure_type, const Json& result, const std::string& data_text);
    // Writes the five shared fields; true when every write succeeded.
    bool store_token(const VelmorToken& token);
    void focus(QQuickItem* field);

    QPointer<QQuickItem> username_;
    QPointer<QQuickItem> password_;
    QString status_;
    QColor status_color_;
    ClockEventPtr auto_next_;
};

}  // namespace velmor::screens
