#pragma once
// The application's base folder (where assets/ is copied: resource/, channel_meta/, defaults/)
// and the lookup of resource files under it.

#include <QString>

namespace velmor {

// The base folder: set at start (the executable's folder unless told otherwise).
QString base_dir();
void set_base_dir(const QString& dir);

// The first existing file among base_dir/<relative> and base_dir/resource/<relative>; empty
// text when neither exists. An absolute or parent-escaping path is never looked up.
QString resource_find(const QString& relative);

}  // namespace velmor
