#pragma once
// Seam: the login state of the root frame (catalogue start, login check, logout), built by the
// login issue. PlaceholderLoginFlow starts the catalogues and, for the login check, opens a
// dialog that tells signing in is not built yet.

namespace velmor::screens {

class AppMainFrame;

class LoginFlow {
public:
    virtual ~LoginFlow() = default;
    // First frame: starts both catalogues (default: init with logging callbacks).
    virtual void init_data(AppMainFrame& frame);
    // The login check: the first frame without the setup wizard, and the wizard's end.
    virtual void check_login(AppMainFrame& frame) = 0;
    // The home screen's on_logout (the frame has stopped the profile refresh already).
    virtual void logout(AppMainFrame& frame) = 0;
};

class PlaceholderLoginFlow : public LoginFlow {
public:
    void check_login(AppMainFrame& frame) override;
    void logout(AppMainFrame& frame) override;
    int checks() const { return checks_; }

private:
    int checks_ = 0;
};

}  // namespace velmor::screens
