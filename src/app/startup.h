#pragma once
// The start-up steps that need no window: logging, base folder, palette and channel catalogue.
// Each step that fails stops the start with a message the user sees.

#include <QString>
#include <optional>

namespace velmor::app {

struct StartupResult {
    bool ok = true;
    QString message;  // why the start failed, for the user
};

// Runs the window-less start-up steps against base_dir. Never throws.
StartupResult prepare(const QString& base_dir);

}  // namespace velmor::app
