#pragma once
// The root frame's login flow backed by a LoginState: the frame keeps calling its LoginFlow
// (first-frame catalogue start, login check, logout) and this flow forwards to the one
// LoginState it makes for the frame (a child of the frame, on first use), whose user_uri,
// velmor_connection and livestream it copies into the frame's properties on every change.
//
//   ShellServices services;
//   services.login = std::make_shared<LoginStateFlow>();
//   frame->init(params, services);
//
// Catalogues, the event-bus address and the window are taken from the frame unless the
// services given here name them.

#include "screens/login_state/login_state_services.h"
#include "screens/login_state/login_state.h"
#include "screens/login_flow.h"

#include <QPointer>

namespace velmor::screens {

class LoginStateFlow : public LoginFlow {
public:
    explicit LoginStateFlow(LoginStateServices services = {});

    void init_data(AppMainFrame& frame) override;
    void check_login(AppMainFrame& frame) override;
    void logout(AppMainFrame& frame) override;

    // The frame's login state, made on first use.
    LoginState* state_for(AppMainFrame& frame);
    // Null before the first call.
    LoginState* state() const { return state_; }

private:
    LoginStateServices services_;
    QPointer<LoginState> state_;
};

}  // namespace velmor::screens
