/*
 * Keeps one token behind a mutex: writers compare old and new under the lock but signal only after
 * releasing it, so a directly connected slot can read the holder without deadlocking.
 */
#include "service/api/token_holder.h"

namespace velmor {

TokenHolder::TokenHolder(VelmorToken token) : token_(std::move(token)) {}

VelmorToken TokenHolder::get() const {
    std::lock_guard lock(mutex_);
    return token_;
}

std::string TokenHolder::token_text() const {
    std::lock_guard lock(mutex_);
    return token_.token;
}

void TokenHolder::set(VelmorToken token) {
    bool differs = false;
    {
        std::lock_guard lock(mutex_);
        differs = !(token_ == token);
        token_ = std::move(token);
    }
    if (differs) emit changed();
}

void TokenHolder::update(const std::function<void(VelmorToken&)>& fn) {
    bool differs = false;
    {
        std::lock_guard lock(mutex_);
        // Working on a copy means that if fn throws, the stored token stays unchanged and nothing
        // is signalled.
        VelmorToken changed_token = token_;
        fn(changed_token);
        differs = !(token_ == changed_token);
        token_ = std::move(changed_token);
    }
    if (differs) emit changed();
}

}  // namespace velmor
