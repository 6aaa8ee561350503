/*
 * Fires a screen's enter and exit notices and reruns a screen's apply function whenever its
 * services change. When the services object is swapped, the old object's connections are dropped
 * first, so its later changes no longer reach apply.
 */
#include "screens/base/screen_behavior.h"

#include "core/system_settings.h"
#include "core/threading.h"

namespace velmor::screens {

ScreenBehavior::ScreenBehavior(QQuickItem* parent) : uix::FixedMDTabsBase(parent) {}

void ScreenBehavior::follow_services(std::function<void()> apply) {
    follow_ = std::move(apply);
    const auto refollow = [this] {
        for (const auto& c : followed_) disconnect(c);
        followed_.clear();
        if (services_) {
            const auto run = [this] { guarded([this] { follow_(); }); };
            followed_ << connect(services_, &ScreenServices::connectionChanged, this, run)
                      << connect(services_, &ScreenServices::track_managerChanged, this, run)
                      << connect(services_, &ScreenServices::velmorChanged, this, run)
                      << connect(services_, &ScreenServices::livestreamChanged, this, run);
        }
        // Runs with null services too, so apply must cope with having none.
        follow_();
    };
    connect(this, &ScreenBehavior::servicesChanged, this, refollow);
    refollow();
}

void ScreenBehavior::enter() {
    guarded([this] {
        // If this throws, the signal below is not sent.
        handle_enter();
        emit on_enter();
    });
}

void ScreenBehavior::exit() {
    guarded([this] {
        handle_exit();
        emit on_exit();
    });
}

}  // namespace velmor::screens
