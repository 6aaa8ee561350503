/*
 * Runs the password login form, the square login button and the upgrade dialog. The show functions
 * create the content in a window, build a ResponsiveDialog around it and open it. A LOGIN press
 * goes from do_login to the token store, whose answer comes back to login_succeeded or
 * login_failed. The flag finished_ ties the outcomes together: a login, a cancel and a dismissal
 * test it first and set it before they report, so one dialog reports one outcome. Buttons and late
 * answers reach the form through a QPointer, since it can be deleted before they run.
 */
#include "screens/login/login_dialog.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/utils.h"
#include "screens/login/web_pages.h"
#include "core/property.h"
#include "core/threading.h"
#include "screens/login/login_token_store.h"
#include "service/api/redact.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"

#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

namespace velmor::screens {

namespace {

const QString kModule = QStringLiteral("Velmor.Screens");

}  // namespace

// ---- LoginDialog ----------------------------------------------------------------------------

LoginDialog::LoginDialog(QQuickItem* parent) : QQuickItem(parent) {
    // As a focus scope the form remembers which of its fields has the focus within it.
    setFlag(ItemIsFocusScope);
}

LoginDialog::~LoginDialog() {
    // Cut here, while the members are still alive; ~QObject would drop these connections last,
    // after the members are gone.
    disconnect(window_width_);
    disconnect(window_height_);
}

void LoginDialog::set_username(QQuickItem* field) {
    if (field == username_) return;
    // Without this the replaced field would go on calling check_field each time its focus changes.
    disconnect(username_focus_);
    username_ = field;
    if (field) {
        // The plain field pointer is good for as long as the lambda can run: the field is the
        // signal's sender, so the connection ends with it.
        username_focus_ = connect(field, &QQuickItem::activeFocusChanged, this, [this, field](bool focused) {
            if (!focused) check_field(field);
        });
    }
    emit usernameChanged();
}

void LoginDialog::set_password(QQuickItem* field) {
    if (field == password_) return;
    disconnect(password_focus_);
    password_ = field;
    if (field) {
        password_focus_ = connect(field, &QQuickItem::activeFocusChanged, this, [this, field](bool focused) {
            if (!focused) check_field(field);
        });
    }
    emit passwordChanged();
}

void LoginDialog::set_dialog(uix::ResponsiveDialog* dialog) {
    if (dialog == dialog_) return;
    // Drops every connection from the old dialog to this form, so that its closing is not taken
    // for a cancel of the new one.
    if (dialog_) disconnect(dialog_, nullptr, this, nullptr);
    dialog_ = dialog;
    if (dialog_) connect(dialog_, &uix::ResponsiveDialogBase::on_pre_dismiss, this, &LoginDialog::dialog_dismissed);
}

QString LoginDialog::username_text() const {
    // The field is known just as a QQuickItem, so its text is read by property name; a field
    // without such a property gives an empty string.
    return username_ ? username_->property("text").toString() : QString();
}

QString LoginDialog::password_text() const {
    return password_ ? password_->property("text").toString() : QString();
}

void LoginDialog::check_field(QQuickItem* field) {
    // Works in both directions: leaving a field empty sets its error, and leaving it with text in
    // it clears the error again.
    const bool empty = field->property("text").toString().isEmpty();
    if (field == username_) {
        set_property(this, username_error_, empty, &LoginDialog::username_errorChanged);
    } else if (field == password_) {
        set_property(this, password_error_, empty, &LoginDialog::password_errorChanged);
    }
}

void LoginDialog::set_status(const QString& status) { set_property(this, status_, status, &LoginDialog::statusChanged); }

void LoginDialog::focus_username() {
    // Cannot throw.
    if (username_) username_->forceActiveFocus(Qt::OtherFocusReason);
}

void LoginDialog::do_login() {
    guarded(
        [this] {
            // After an outcome has been reported, a further press sends nothing.
            if (finished_) return;
            set_status(QString());
            // The answer may arrive after the dialog has closed and deleted the form; the QPointer
            // is null by then and the answer is dropped.
            QPointer<LoginDialog> self(this);
            // The token is stored before on_login tells the owner (one road for every login).
            LoginTokenStore::instance().start_login(
                username_text().toStdString(), password_text().toStdString(),
                [self](const LoginTokenStore::LoginResult& result) {
                    if (!self) return;
                    if (result.token) {
                        self->login_succeeded(*result.token);
                    } else {
                        self->login_failed(result.failure_type, result.result, result.request_text);
                    }
                },
                // A second LOGIN press may still have an answer on its way: the first login wins.
                [self] { return self && !self->finished(); });
        },
        "LoginDialog: do_login");
}

void LoginDialog::login_succeeded(const VelmorToken& token) {
    // A second LOGIN press may still have an answer on its way: the first login wins.
    if (finished_) return;
    // Set before the dismissal below: dialog_dismissed listens to the dialog's on_pre_dismiss and
    // would otherwise report a cancel after the login.
    finished_ = true;
    const QString text = QString::fromStdString(token.token);
    const QString type = QString::fromStdString(token.token_type);
    const QString created = QString::number(token.created);
    // A null QVariant tells the owner that the token has no refresh token, which an empty string
    // could not do clearly. The expiry below follows the same rule; when present it is decimal
    // text, so 3600 is passed as "3600".
    const QVariant refresh = token.refresh_token ? QVariant(QString::fromStdString(*token.refresh_token)) : QVariant();
    const QVariant expires = token.expires_at ? QVariant(QString::number(*token.expires_at)) : QVariant();
    handle_login(text, type, created, refresh, expires);
    emit on_login(text, type, created, refresh, expires);
    if (dialog_) dialog_->dismiss();
}

void LoginDialog::login_failed(const std::string& failure_type, const Json& result, const std::string& data_text) {
    if (finished_) return;
    // The answer still has to go through loggable_text here, while data_text was already prepared
    // for the log by start_login.
    log_warning("LoginScreen: Login failed {} : {} : {}", failure_type, log_payload(loggable_text(result)), data_text);
    // finished_ stays false on this path, so the user can correct the fields and press LOGIN
    // again.
    set_status(QStringLiteral("Login Failed ") + QString::fromStdString(failure_type));
    focus_username();
}

void LoginDialog::handle_login(const QString&, const QString&, const QString&, const QVariant&, const QVariant&) {}

void LoginDialog::cancel() {
    guarded(
        [this] {
            if (finished_) return;
            // Set before dismiss(), so that dialog_dismissed returns at once and the owner hears
            // one cancel, the one fired below.
            finished_ = true;
            if (dialog_) dialog_->dismiss();
            fire_cancel();
        },
        "LoginDialog: cancel");
}

void LoginDialog::fire_cancel() {
    handle_cancel();
    emit on_cancel();
}

void LoginDialog::dialog_dismissed() {
    // Closed by other means than CANCEL or a login (Escape): the owner hears a cancel.
    if (finished_) return;
    finished_ = true;
    fire_cancel();
}

void LoginDialog::register_account() {
    guarded(
        [this] {
            open_service_page(QStringLiteral("/users/sign_up"),
                              QStringLiteral("Please visit %1 to sign up for an account").arg(service_site_name()),
                              window());
        },
        "LoginDialog: register_account");
}

void LoginDialog::update_orientation() {
    // The item's own size is a fallback for the time it has no window; otherwise the window's size
    // decides, since the form may be wide in a high window or the reverse.
    int w = static_cast<int>(width());
    int h = static_cast<int>(height());
    if (QQuickWindow* win = window()) {
        w = win->width();
        h = win->height();
    }
    // The change signal goes out through set_property, so the look follows the property rather
    // than the size.
    set_property(this, orientation_, QString::fromStdString(get_window_orientation(w, h)),
                 &LoginDialog::orientationChanged);
}

void LoginDialog::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // A mere move keeps the size and so cannot change the orientation.
    if (new_geometry.size() != old_geometry.size()) update_orientation();
}

void LoginDialog::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The scene change is the moment the item enters, leaves or changes its window; value.window
    // is null when it leaves.
    if (change != ItemSceneChange) return;
    // The former window must be let go first, or its resizing would keep calling
    // update_orientation after the form has moved elsewhere.
    disconnect(window_width_);
    disconnect(window_height_);
    if (QQuickWindow* win = value.window) {
        window_width_ = connect(win, &QWindow::widthChanged, this, &LoginDialog::update_orientation);
        window_height_ = connect(win, &QWindow::heightChanged, this, &LoginDialog::update_orientation);
    }
    update_orientation();
}

LoginDialog* show_login(LoginHandler on_login, std::function<void()> on_cancel, QQuickWindow* window) {
    if (!window) window = uix::current_window();
    if (!window) {
        log_error("LoginDialog: no window to open the login dialog over");
        return nullptr;
    }
    auto* content = qobject_cast<LoginDialog*>(uix::create_in_window(window, QStringLiteral("LoginDialog"), nullptr, kModule));
    if (!content) {
        log_error("LoginDialog: the login dialog cannot be built");
        return nullptr;
    }
    // With content as the context object, the handler's connection ends when the form is deleted.
    // An empty handler is skipped, as calling an empty std::function throws.
    if (on_login) QObject::connect(content, &LoginDialog::on_login, content, on_login);
    if (on_cancel) QObject::connect(content, &LoginDialog::on_cancel, content, on_cancel);

    QPointer<LoginDialog> self(content);
    uix::DialogOptions options;
    // Chosen once, from the orientation the form has at this point: "horizontal" asks for 500 x
    // 250, any other value for 400 x 400.
    options.size = content->orientation() == QLatin1String("horizontal") ? LoginDialog::landscape_size()
                                                                          : LoginDialog::portrait_size();
    // Near the window's top, so that a phone's keyboard does not cover the fields.
    options.top_hint = LoginDialog::TOP_HINT;
    options.auto_delete = true;
    options.buttons = {
        {QStringLiteral("CANCEL"), [self](QQuickItem*) { if (self) self->cancel(); }},
        {QStringLiteral("REGISTER"), [self](QQuickItem*) { if (self) self->register_account(); }},
        {QStringLiteral("LOGIN"), [self](QQuickItem*) { if (self) self->do_login(); }},
    };
    uix::ResponsiveDialog* dialog = uix::create_dialog(options, window);
    if (!dialog) {
        // No dialog has taken the form over yet, so it has to be deleted here.
        delete content;
        return nullptr;
    }
    dialog->set_content(content);
    // Connected before open(), so that a dismissal is heard from the moment the dialog shows.
    content->set_dialog(dialog);
    dialog->open();
    Clock::instance().next_frame(content, [self] {
        if (self) self->focus_username();
    });
    return content;
}

// ---- IconLoginButton ------------------------------------------------------------------------

IconLoginButton::IconLoginButton(QQuickItem* parent) : QQuickItem(parent) {
    // A QQuickItem accepts no mouse buttons by default; without this the mouse handlers below
    // would not be called.
    setAcceptedMouseButtons(Qt::LeftButton);
    setImplicitSize(150, 150);
}

void IconLoginButton::set_pressed(bool pressed) { set_property(this, pressed_, pressed, &IconLoginButton::pressedChanged); }

void IconLoginButton::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this item the mouse grabber, so the release comes here even when
    // the pointer has left the button.
    event->accept();
    set_pressed(true);
    emit on_press();
}

void IconLoginButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool inside = contains(event->position());
    // Read before set_pressed(false) clears it. on_release needs both a press that is still held
    // and a release inside: pressing, dragging out and letting go fires on_press and then nothing.
    const bool was_pressed = pressed_;
    set_pressed(false);
    if (was_pressed && inside) emit on_release();
}

// When another item takes the mouse over, no release follows, and the button would stay drawn as
// pressed.
void IconLoginButton::mouseUngrabEvent() { set_pressed(false); }

// ---- Upgrade dialog -------------------------------------------------------------------------

void VelmorUpgradeView::set_message(const QString& message) {
    set_property(this, message_, message, &VelmorUpgradeView::messageChanged);
}

uix::ResponsiveDialog* show_velmor_upgrade_dialog(const std::optional<QString>& message, QQuickWindow* window) {
    if (!window) window = uix::current_window();
    if (!window) {
        log_error("VelmorUpgradeView: no window to open the upgrade dialog over");
        return nullptr;
    }
    auto* view = qobject_cast<VelmorUpgradeView*>(
        uix::create_in_window(window, QStringLiteral("VelmorUpgradeView"), nullptr, kModule));
    if (!view) {
        log_error("VelmorUpgradeView: the upgrade dialog cannot be built");
        return nullptr;
    }
    // No message and an empty message look the same to the view.
    view->set_message(message.value_or(QString()));
    // The button's action may run long after this function; the QPointer turns null if the window
    // is destroyed meanwhile.
    QPointer<QQuickWindow> win(window);
    uix::DialogOptions options;
    options.title = QStringLiteral("Getting serious about racing?");
    options.size = velmor_upgrade_dialog_size();
    options.auto_delete = true;
    uix::ResponsiveDialog* dialog = uix::create_dialog(options, window);
    if (!dialog) {
        // As in show_login, the view has no owner until set_content.
        delete view;
        return nullptr;
    }
    dialog->set_content(view);
    QPointer<uix::ResponsiveDialog> guard(dialog);
    // Set after the dialog is made, unlike in show_login, because MAYBE LATER needs a pointer to
    // the dialog itself.
    dialog->set_buttons({
        {QStringLiteral("UPGRADE"),
         [win](QQuickItem*) {
             open_service_page(QStringLiteral("/pricing"),
                               QStringLiteral("Please visit %1 to upgrade your account").arg(service_site_name()),
                               win);
         }},
        {QStringLiteral("MAYBE LATER"), [guard](QQuickItem*) { if (guard) guard->dismiss(); }},
    });
    dialog->open();
    return dialog;
}

}  // namespace velmor::screens
