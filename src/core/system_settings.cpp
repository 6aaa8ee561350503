/*
 * Assembles the settings root and works out the default folders for data and for file pickers.
 * Construction feeds those folders to the preference factory, so the folder methods run before the
 * object is complete. On Android each folder is asked of the system first, and the desktop rule
 * serves as the fallback.
 */
#include "core/system_settings.h"

#include "core/log.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_ANDROID
#include <QCoreApplication>
#include <QJniObject>
#endif

namespace velmor {

namespace {

#ifdef Q_OS_ANDROID
// An invalid object, which is how a Java null arrives, gives an empty string; the callers take
// that as the signal to fall back.
QString android_file_path(const QJniObject& file) {
    if (!file.isValid()) return {};
    return file.callObjectMethod("getAbsolutePath", "()Ljava/lang/String;").toString();
}
#endif

}  // namespace

void AppConfig::setUserDir(const std::string& dir) {
    log_info("AppConfig: using user storage directory: {}", dir);
    userDir = dir;
}

// Members are built in the order of their declaration, and this relies on it:
// get_default_data_dir() reads data_dir, and runtimeChannels takes systemChannels, so both must be
// declared ahead of their users.
SystemSettings::SystemSettings(const QString& data_dir_in, const QString& base_dir_in, PrefsFactory prefs_factory,
                               QObject* parent)
    : QObject(parent),
      data_dir(data_dir_in),
      base_dir(base_dir_in),
      systemChannels(SystemChannels::get_instance(base_dir_in)),
      runtimeChannels(systemChannels),
      userPrefs((prefs_factory ? prefs_factory : PrefsFactory(&UserPrefs::create_instance))(
          get_default_data_dir(), get_default_user_files_dir())) {}

SystemSettings::~SystemSettings() = default;

QString SystemSettings::get_default_data_dir() const {
#ifdef Q_OS_ANDROID
    QJniObject context(QNativeInterface::QAndroidApplication::context());
    // The null argument asks for the root of the application's external files folder rather than a
    // typed subfolder.
    const QString external = android_file_path(context.callObjectMethod(
        "getExternalFilesDir", "(Ljava/lang/String;)Ljava/io/File;", static_cast<jobject>(nullptr)));
    if (!external.isEmpty()) return external;
#endif
    return data_dir;
}

QString SystemSettings::get_default_user_files_dir() const {
#ifdef Q_OS_ANDROID
    const QString root = android_file_path(QJniObject::callStaticObjectMethod(
        "android/os/Environment", "getExternalStorageDirectory", "()Ljava/io/File;"));
    if (!root.isEmpty()) return QDir(root).filePath(QStringLiteral("vexacord"));
#endif
    return get_default_desktop_config_dir();
}

QString SystemSettings::get_default_desktop_config_dir() const {
#ifdef Q_OS_WIN
    return windows_documents_dir(QDir::homePath());
#else
    return QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
#endif
}

QString SystemSettings::windows_documents_dir(const QString& home) {
    const QDir dir(home);
    if (QFileInfo(dir.filePath(QStringLiteral("Desktop"))).isDir()) return dir.filePath(QStringLiteral("Documents"));
    // Without a Desktop folder, C:/Users/me gives C:/Users/Documents, since cleanPath folds the
    // "..".
    return QDir::cleanPath(dir.filePath(QStringLiteral("../Documents")));
}

}  // namespace velmor
