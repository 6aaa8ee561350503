/*
 * Replaces a missing or empty picture address by a shipped placeholder; the three public functions
 * differ in the placeholder they pass, both avatars sharing one.
 */
#include "dashboard/placeholders/user_images.h"

namespace velmor::dashboard {

namespace {
// The optional is tested before it is dereferenced.
std::string user_image_or(const std::optional<std::string>& address, const char* placeholder) {
    return address && !address->empty() ? *address : std::string(placeholder);
}
}  // namespace

std::string user_avatar_url(const std::optional<std::string>& address) {
    return user_image_or(address, BLANK_AVATAR_IMAGE);
}

std::string device_avatar_url(const std::optional<std::string>& address) {
    return user_image_or(address, BLANK_AVATAR_IMAGE);
}

std::string user_profile_image_url(const std::optional<std::string>& address) {
    return user_image_or(address, BLANK_PROFILE_IMAGE);
}

}  // namespace velmor::dashboard
