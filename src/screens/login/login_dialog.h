#pragma once
// The login dialog: e-mail address and password, the password login request, and the token
// handed to the owner (the root frame's login check). Also the square login button and the
// account-upgrade dialog, which invites the user to the service's pricing page.
//
// LoginDialog is the dialog's content; its look (LoginDialog.qml in Velmor.Screens) puts the
// logo beside the form in landscape and above it in portrait and hands the C++ type its two
// fields. show_login() builds the content with its look, puts it in a ResponsiveDialog with the
// buttons CANCEL, REGISTER and LOGIN, and opens it.
//
// LOGIN goes through LoginTokenStore::start_login(): the token is stored (or kept for this run
// only) before the owner hears of it.
//
// Outcomes for the owner, each reported once per dialog:
//   - on_login(token, token type, creation time, refresh token or null, expiry or null) after a
//     successful login; the dialog then closes. Answers to further LOGIN presses that were still
//     outstanding are ignored.
//   - on_cancel when the dialog closes without a login: CANCEL, and also Escape (which closes
//     every responsive dialog), so the owner is never left without a dialog and without a
//     pending login check.
// A failed login shows "Login Failed <failure type>" and keeps the dialog open.

#include "core/json.h"
#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQuickWindow;

namespace velmor {
struct VelmorToken;
}

namespace velmor::screens {

// Receives the texts of on_login: token, token type, creation time (decimal text), refresh
// token (text, or a null QVariant) and expiry (decimal text, or a null QVariant).
using LoginHandler = std::function<void(const QString& token, const QString& token_type, const QString& created,
                                        const QVariant& refresh_token, const QVariant& expires_at)>;

class LoginDialog : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // "horizontal" when the window is wider than high, else "vertical".
    Q_PROPERTY(QString orientation READ orientation NOTIFY orientationChanged)
    // Set by the look: the e-mail and password fields (text inputs with a "text" property). The
    // setters are written out: they watch the field's focus.
    Q_PROPERTY(QQuickItem* username READ username WRITE set_username NOTIFY usernameChanged)
    Q_PROPERTY(QQuickItem* password READ password WRITE set_password NOTIFY passwordChanged)
    // The status line.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // A field is in the error state (its helper text shows) after it lost the focus empty.
    Q_PROPERTY(bool username_error READ username_error NOTIFY username_errorChanged)
    Q_PROPERTY(bool password_error READ password_error NOTIFY password_errorChanged)

public:
    explicit LoginDialog(QQuickItem* parent = nullptr);
    ~LoginDialog() override;

    static constexpr int kMaxTextLength = 100;
    static QSizeF landscape_size() { return {500, 250}; }
    static QSizeF portrait_size() { return {400, 400}; }
    // The dialog's top edge, as a share of the window's height counted from its bottom.
    static constexpr double TOP_HINT = 0.98;

    QString orientation() const { return orientation_; }
    QQuickItem* username() const { return username_; }
    void set_username(QQuickItem* field);
    QQuickItem* password() const { return password_; }
    void set_password(QQuickItem* field);
    QString status() const { return status_; }
    bool username_error() const { return username_error_; }
    bool password_error() const { return password_error_; }

    // The dialog that shows this content (kept while it is open).
    uix::ResponsiveDialog* dialog() const { return dialog_; }
    void set_dialog(uix::ResponsiveDialog* dialog);

    QString username_text() const;
    QString password_text() const;

    // LOGIN and Enter in the password field: clears the status and sends the login request.
    Q_INVOKABLE void do_login();
    // CANCEL: closes the dialog, then fires on_cancel.
    Q_INVOKABLE void cancel();
    // REGISTER: the service's sign-up page in the web browser (a toast on iOS); stays open.
    Q_INVOKABLE void register_account();
    // Gives the e-mail field the keyboard focus.
    Q_INVOKABLE void focus_username();

    // True once on_login or on_cancel has been fired.
    bool finished() const { return finished_; }

signals:
    void on_login(const QString& token, const QString& token_type, const QString& created,
                  const QVariant& refresh_token, const QVariant& expires_at);
    void on_cancel();

    void orientationChanged();
    void usernameChanged();
    void passwordChanged();
    void statusChanged();
    void username_errorChanged();
    void password_errorChanged();

protected:
    // Default handlers, called before the signals; they do nothing.
    virtual void handle_login(const QString& token, const QString& token_type, const QString& created,
                              const QVariant& refresh_token, const QVariant& expires_at);
    virtual void handle_cancel() {}

    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void update_orientation();
    void set_status(const QString& status);
    void check_field(QQuickItem* field);
    void login_succeeded(const VelmorToken& token);
    void login_failed(const std::string& failure_type, const Json& result, const std::string& data_text);
    void fire_cancel();
    void dialog_dismissed();

    QString orientation_ = QStringLiteral("vertical");
    QPointer<QQuickItem> username_;
    QPointer<QQuickItem> password_;
    QMetaObject::Connection username_focus_;
    QMetaObject::Connection password_focus_;
    QString status_;
    bool username_error_ = false;
    bool password_error_ = false;
    QPointer<uix::ResponsiveDialog> dialog_;
    QMetaObject::Connection window_width_;
    QMetaObject::Connection window_height_;
    bool finished_ = false;
};

// Builds the login dialog over window (nullptr: the current window) with the handlers bound to
// on_login and on_cancel, and opens it: 500 x 250 dp in landscape, 400 x 400 dp in portrait
// (fitted into the window), no title, buttons CANCEL, REGISTER, LOGIN; the e-mail field takes the
// focus on the next frame. nullptr (logged) when there is no window or the look cannot be built.
// The dialog deletes itself (and its content) once closed: hold the result in a QPointer.
LoginDialog* show_login(LoginHandler on_login, std::function<void()> on_cancel, QQuickWindow* window = nullptr);

// The square login button (150 x 150 dp): the service logo over the label "LOGIN". Its users
// connect on_release to their action.
class IconLoginButton : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)

public:
    explicit IconLoginButton(QQuickItem* parent = nullptr);
    bool pressed() const { return pressed_; }

signals:
    void on_press();
    void on_release();
    void pressedChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void set_pressed(bool pressed);
    bool pressed_ = false;
};

// The content of the upgrade dialog: the hero image filling the view with the message over its
// bottom.
class VelmorUpgradeView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message MEMBER message_ NOTIFY messageChanged)

public:
    explicit VelmorUpgradeView(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    QString message() const { return message_; }
    void set_message(const QString& message);

signals:
    void messageChanged();

private:
    QString message_;
};

// The service logo, scaled to fit (for layout rules).
class VelmorIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit VelmorIcon(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
};

// The requested size of the upgrade dialog (dp): room for the hero image, the message at its
// bottom and the button row; fitted into the window like every dialog.
inline QSizeF velmor_upgrade_dialog_size() { return {600, 440}; }

// Builds and opens the upgrade dialog over window (nullptr: the current window): a
// VelmorUpgradeView with the message, the title "Getting serious about racing?", buttons
// UPGRADE (the service's pricing page; a toast on iOS; stays open) and MAYBE LATER (closes).
// The dialog deletes itself once closed. nullptr (logged) when it cannot be built.
uix::ResponsiveDialog* show_velmor_upgrade_dialog(const std::optional<QString>& message = std::nullopt,
                                                  QQuickWindow* window = nullptr);

}  // namespace velmor::screens
