#pragma once
// Pictures of service records (a user's avatar and profile picture, a device's avatar) may be
// missing: these give the shipped placeholder in place of an empty address, so every row,
// header and laps-list entry has something to show. The paths are relative to base_dir.

#include <optional>
#include <string>

namespace velmor::dashboard {

inline constexpr const char* BLANK_AVATAR_IMAGE = "resource/images/blank_avatar_image.jpg";
inline constexpr const char* BLANK_PROFILE_IMAGE = "resource/images/blank_profile_image.jpg";

// The address unchanged when it is not empty, else the placeholder.
std::string user_avatar_url(const std::optional<std::string>& address);
std::string device_avatar_url(const std::optional<std::string>& address);
std::string user_profile_image_url(const std::optional<std::string>& address);

}  // namespace velmor::dashboard
