#include "app/startup.h"

#include "core/channels.h"
#include "core/color_scheme.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/threading.h"

#include <QDir>

namespace velmor::app {

StartupResult prepare(const QString& base) {
    set_base_dir(base);
    // The palette first: everything built afterwards reads it. A broken override file only
    // logs and keeps the built-in colours.
    ColorScheme::init_from_config(QDir(base).filePath(QStringLiteral("resource/theme/color_scheme.json")));

    StartupResult result;
    try {
        SystemChannels::get_instance(base);
    } catch (...) {
        result.ok = false;
        result.message = QStringLiteral("The built-in channel catalogue could not be loaded:\n%1")
                             .arg(QString::fromStdString(describe_current_exception()));
        log_critical("VelmorApp: start failed: {}", result.message);
    }
    return result;
}

}  // namespace velmor::app
