#include "app/environment.h"

#include "core/log.h"
#include "service/graphql/native_auth.h"

#include <QList>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include <algorithm>

namespace velmor::app {

namespace {
void set_default(const char* name, const QByteArray& value) {
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
}
}  // namespace

void apply_environment_defaults(const QString& version) {
#ifdef Q_OS_LINUX
    // First, before the token or the secret is in memory.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) log_warning("VelmorApp: the process stays dumpable: {}", std::strerror(errno));
#endif
    set_default("VELMOR_NATIVE_AUTH_APP_ID", "velmor_app");
    set_default("VELMOR_NATIVE_AUTH_APP_VERSION", version.toUtf8());
    // The secret is kept in the process, not in the environment that children inherit.
    take_native_auth_secret();
}

QSize initial_window_size() {
    if (qEnvironmentVariableIsSet("phone")) return {500, 888};
    return {1200, 675};
}

QSize fitted_window_size(QSize wanted, QSize available) {
    if (available.width() > 0) wanted.setWidth(std::min(wanted.width(), available.width()));
    if (available.height() > 0) wanted.setHeight(std::min(wanted.height(), available.height()));
    return wanted;
}

RenderingCoords rendering_coords(QSize window, const QList<qreal>& padding) {
    const qreal left = padding.value(0), top = padding.value(1), right = padding.value(2), bottom = padding.value(3);
    return {left, bottom, window.width() - left - right, window.height() - top - bottom};
}

}  // namespace velmor::app
