#pragma once
// How a screen, list or row is opened: DEFAULT for browsing, UPLOAD when the user is choosing
// where a log is uploaded. A text enumeration: screens keep the text in their view_mode.

namespace velmor::screens::ViewMode {

inline constexpr const char* DEFAULT = "DEFAULT";
inline constexpr const char* UPLOAD = "UPLOAD";

}  // namespace velmor::screens::ViewMode
