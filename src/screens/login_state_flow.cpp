/*
 * Ties the root frame to one LoginState, created by whichever operation comes first and reused by
 * the rest. Service fields left empty are filled from the frame, and the state's user URI,
 * connection and live stream are copied to the frame on their change signals.
 */
#include "screens/login_state_flow.h"

#include "screens/app_main_frame.h"

#include <QQuickWindow>

namespace velmor::screens {

LoginStateFlow::LoginStateFlow(LoginStateServices services) : services_(std::move(services)) {}

LoginState* LoginStateFlow::state_for(AppMainFrame& frame) {
    if (state_) return state_;
    // Filling in a copy leaves services_ as it was given.
    LoginStateServices services = services_;
    if (!services.track_manager) services.track_manager = frame.track_manager();
    if (!services.preset_manager) services.preset_manager = frame.preset_manager();
    if (services.websocket_uri.empty()) services.websocket_uri = frame.connection_params().websocket_uri;
    if (!services.window) {
        // The QPointer turns null when the frame is destroyed, so a late call gets no window
        // instead of a dangling frame.
        QPointer<AppMainFrame> owner(&frame);
        services.window = [owner]() -> QQuickWindow* { return owner ? owner->window() : nullptr; };
    }
    LoginState* state = new LoginState(std::move(services), &frame);
    state_ = state;
    // These connections exist before the caller runs its operation, so changes made by that first
    // operation already reach the frame.
    QObject::connect(state, &LoginState::user_uriChanged, &frame, [state, &frame] { frame.set_user_uri(state->user_uri()); });
    QObject::connect(state, &LoginState::velmor_connectionChanged, &frame,
                     [state, &frame] { frame.set_velmor_connection(state->velmor_connection()); });
    QObject::connect(state, &LoginState::livestreamChanged, &frame,
                     [state, &frame] { frame.set_livestream(qobject_cast<VelmorLivestream*>(state->livestream_object())); });
    return state;
}

void LoginStateFlow::init_data(AppMainFrame& frame) { state_for(frame)->_init_data(); }

void LoginStateFlow::check_login(AppMainFrame& frame) { state_for(frame)->_check_login(); }

void LoginStateFlow::logout(AppMainFrame& frame) { state_for(frame)->_logout(); }

}  // namespace velmor::screens
