/*
 * Logs the user in from within the wizard and turns the outcome into the state of the page. Next
 * starts disabled; do_login() reads the two fields and hands them to the token store, whose
 * callback leads to login_succeeded(), which opens Next and starts the timer for moving on, or to
 * login_failed(), which shows the reason and goes back to the password field.
 */
#include "screens/setup/velmor_login_setup_view.h"

#include "core/color_scheme.h"
#include "core/log.h"
#include "core/utils.h"
#include "core/threading.h"
#include "screens/login/login_token_store.h"
#include "screens/login/web_pages.h"
#include "service/api/redact.h"

namespace velmor::screens {

namespace {

QColor qcolor(const Rgba& c) { return QColor::fromRgbF(c[0], c[1], c[2], c[3]); }

}  // namespace

VelmorLoginSetupView::VelmorLoginSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Log in"), QStringLiteral("background_velmorlogin.jpg"),
              QStringLiteral("Ready to dig in? It's quick to register if you don't have an account."));
    set_next_disabled(true);
    status_color_ = qcolor(ColorScheme::get_light_primary_text());
}

void VelmorLoginSetupView::set_status(const QString& text, const QColor& color, const QString& detail) {
    if (text == status_ && color == status_color_ && detail == status_detail_) return;
    status_ = text;
    status_color_ = color;
    status_detail_ = detail;
    emit statusChanged();
}

void VelmorLoginSetupView::focus(QQuickItem* field) {
    if (field) field->forceActiveFocus(Qt::OtherFocusReason);
}

// The wizard's enter_pressed() asks this first, so an Enter that submits the password does not
// also complete the step.
bool VelmorLoginSetupView::claims_enter() const { return password_ && password_->hasActiveFocus(); }

void VelmorLoginSetupView::handle_enter() {
    // Left out on mobile platforms, where focus in a text field normally brings up the on-screen
    // keyboard.
    if constexpr (!is_mobile_platform()) focus(username_);
    set_next_disabled(true);
    // A token left by an older version of the application is not taken over.
    LoginTokenStore::instance().clear_old_token();
}

void VelmorLoginSetupView::do_login() {
    guarded(
        [this] {
            // Clears the message and the detail of the attempt before; the colour stays, as there
            // is no text to show it.
            set_status(QString(), status_color_);
            const QString username = username_ ? username_->property("text").toString() : QString();
            const QString password = password_ ? password_->property("text").toString() : QString();
            // The answer may arrive after the page is gone. The callback then does nothing, and
            // the last argument lets the store ask whether the page still exists.
            QPointer<VelmorLoginSetupView> self(this);
            // The same road as the login dialog: the token goes under the backend's keys and is
            // the login of this run, so the login check after the wizard reads nothing back.
            LoginTokenStore::instance().start_login(
                username.toStdString(), password.toStdString(), [self](const LoginTokenStore::LoginResult& result) {
                    if (!self) return;
                    if (result.token) {
                        self->login_succeeded(result.saved.stored);
                    } else {
                        self->login_failed(result.failure_type, result.result, result.request_text);
                    }
                },
                [self] { return !self.isNull(); });
        },
        "LoginScreen: do_login");
}

void VelmorLoginSetupView::login_succeeded(bool stored) {
    // The status says it: the login state need not say it again.
    LoginTokenStore::instance().take_session_only_notice();
    // Next opens in both cases: a token that could not be stored is still the login of this run.
    if (stored) {
        set_status(QStringLiteral("Login Success"), qcolor(ColorScheme::get_light_primary_text()));
    } else {
        set_status(QStringLiteral("Login succeeded, but credentials were not saved"), qcolor(ColorScheme::get_error()));
    }
    set_next_disabled(false);
    set_next_pulsing(true);
    QPointer<VelmorLoginSetupView> self(this);
    // A second successful login restarts the wait, so that only one timer runs and the 2.0 s count
    // from the latest success.
    if (auto_next_) auto_next_->cancel();
    auto_next_ = Clock::instance().schedule_once(this, kAutoNextDelay, [self] {
        // The pointer alone is not enough: a page left by a click on Next lives on until the wipe
        // has finished, but is no longer shown.
        if (self && self->shown()) self->move_on_by_itself();
    });
}

void VelmorLoginSetupView::login_failed(const std::string& failure_type, const Json& result,
                                        const std::string& data_text) {
    log_warning("LoginScreen: Login failed: {} {} {}", failure_type, log_payload(loggable_text(result)), data_text);
    set_status(QStringLiteral("Login Failed"), qcolor(ColorScheme::get_error()),
               login_failure_reason(failure_type, result));
    focus(password_);
}

void VelmorLoginSetupView::register_account() {
    guarded(
        [this] {
            open_service_page(QStringLiteral("/users/sign_up"),
                              QStringLiteral("Please go to %1 to sign up for an account").arg(service_site_name()),
                              window());
        },
        "LoginScreen: register_account");
}

}  // namespace velmor::screens
