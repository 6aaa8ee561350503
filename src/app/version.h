#pragma once
// The application's version.

#include <string>

namespace velmor::app {

inline constexpr const char* VERSION = "0.8.1";

// 900000000 + V x 100 + arch, as text, where V is the number written by the version's parts,
// each as two digits ("0.8.1" gives 000801).
std::string get_version_code(int arch, const std::string& version = VERSION);

}  // namespace velmor::app
