#include "screens/setup/velmor_login_setup_view.h"

#include "core/color_scheme.h"
#include "core/log.h"
#include "core/utils.h"
#include "platform/keystore.h"
#include "screens/login/web_pages.h"
#include "service/api/redact.h"
#include "service/api/requests_account.h"

#include <memory>
#include <utility>
#include <vector>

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

void VelmorLoginSetupView::set_status(const QString& text, const QColor& color) {
    if (text == status_ && color == status_color_) return;
    status_ = text;
    status_color_ = color;
    emit statusChanged();
}

void VelmorLoginSetupView::focus(QQuickItem* field) {
    if (field) field->forceActiveFocus(Qt::OtherFocusReason);
}

bool VelmorLoginSetupView::claims_enter() const { return password_ && password_->hasActiveFocus(); }

void VelmorLoginSetupView::handle_enter() {
    if constexpr (!is_mobile_platform()) focus(username_);
    set_next_disabled(true);
    // A token left by an older version of the application is not taken over.
    try {
        KeyStore::instance().set_password(kOldKeystoreService, "token", "");
    } catch (const std::exception& e) {
        log_warning("LoginScreen: Unable to clear the old secure token storage key token: {}", e.what());
    }
}

void VelmorLoginSetupView::do_login() {
    set_status(QString(), status_color_);
    QPointer<VelmorLoginSetupView> self(this);
    auto request = std::make_shared<std::weak_ptr<Request>>();
    Callbacks<VelmorToken> callbacks;
    callbacks.success_callback = [self](const VelmorToken& token) {
        if (self) self->login_succeeded(token);
    };
    callbacks.failure_callback = [self, request](const std::string& failure_type, const Json& result,
                                                 RequestData& data) {
        if (!self) return;
        const RequestPtr r = request->lock();
        self->login_failed(failure_type, result,
                           r ? loggable_text(loggable_request(*r)) : loggable_text(data.extra));
    };
    const QString username = username_ ? username_->property("text").toString() : QString();
    const QString password = password_ ? password_->property("text").toString() : QString();
    try {
        *request = make_login_post(username.toStdString(), password.toStdString(), std::move(callbacks));
    } catch (const std::exception& e) {
        // Nothing was sent (no registered application).
        login_failed("error", Json(e.what()), "{}");
    }
}

bool VelmorLoginSetupView::store_token(const VelmorToken& token) {
    const std::vector<std::pair<std::string, std::string>> fields{
        {"token", token.token},
        {"token_type", token.token_type},
        {"token_created", std::to_string(token.created)},
        {"refresh_token", token.refresh_token.value_or("")},
        {"token_expires_at", token.expires_at ? std::to_string(*token.expires_at) : std::string("0")},
    };
    bool all = true;
    KeyStore& store = KeyStore::instance();
    for (const auto& [key, value] : fields) {
        try {
            store.set_password(kKeystoreService, key, value);
        } catch (const std::exception& e) {
            log_warning("LoginScreen: Unable to update secure token storage key {}: {}", key, e.what());
            all = false;
        }
    }
    return all;
}

void VelmorLoginSetupView::login_succeeded(const VelmorToken& token) {
    if (store_token(token)) {
        set_status(QStringLiteral("Login Success"), qcolor(ColorScheme::get_light_primary_text()));
    } else {
        set_status(QStringLiteral("Login succeeded, but credentials were not saved"), qcolor(ColorScheme::get_error()));
    }
    set_next_disabled(false);
    set_next_pulsing(true);
    QPointer<VelmorLoginSetupView> self(this);
    if (auto_next_) auto_next_->cancel();
    auto_next_ = Clock::instance().schedule_once(this, kAutoNextDelay, [self] {
        if (self && self->shown()) self->next_released();
    });
}

void VelmorLoginSetupView::login_failed(const std::string& failure_type, const Json& result,
                                        const std::string& data_text) {
    log_warning("LoginScreen: Login failed: {} {} {}", failure_type, loggable_text(result), data_text);
    set_status(QStringLiteral("Login Failed"), qcolor(ColorScheme::get_error()));
    focus(password_);
}

void VelmorLoginSetupView::register_account() {
    open_service_page(QStringLiteral("/users/sign_up"),
                      QStringLiteral("Please go to %1 to sign up for an account").arg(service_site_name()), window());
}

}  // namespace velmor::screens
