#pragma once
// The settings root: created once at start and handed to every screen, list, dialog and gauge
// as their `settings`. It carries the data directory, the resource base directory, the channel
// catalogue and the preference store.

#include "core/channels.h"
#include "core/prefs.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace velmor {

class SystemSettings;

// Holder of the user storage folder; nothing reads it yet.
class AppConfig {
public:
    std::string userDir = ".";
    // Logs "AppConfig: using user storage directory: <dir>" and sets it.
    void setUserDir(const std::string& dir);
};

// Receives notice of changed settings; the video gauge takes it as a base. Both methods do
// nothing unless overridden.
class SettingsListener {
public:
    virtual ~SettingsListener() = default;
    virtual void settings_updated(SystemSettings& settings) { Q_UNUSED(settings); }
    virtual void user_preferences_updated(UserPrefs& user_prefs) { Q_UNUSED(user_prefs); }
};

class SystemSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString data_dir READ get_data_dir CONSTANT)
    Q_PROPERTY(QString base_dir READ get_base_dir CONSTANT)
    Q_PROPERTY(velmor::UserPrefs* userPrefs READ user_prefs CONSTANT)
public:
    // Builds, in this order: data_dir, base_dir, the channel catalogue of the run
    // (SystemChannels::get_instance(base_dir)), the runtime channels on it, the preference store
    // (prefs_factory(get_default_data_dir(), get_default_user_files_dir()); without a factory
    // UserPrefs::create_instance) and the AppConfig. The application passes its per-user data
    // folder; tests pass a temporary one. Errors of the catalogue (RuntimeError, IOError,
    // ValueError) are passed on.
    SystemSettings(const QString& data_dir, const QString& base_dir, PrefsFactory prefs_factory = {},
                   QObject* parent = nullptr);
    ~SystemSettings() override;

    const QString data_dir;
    const QString base_dir;
    const std::shared_ptr<const SystemChannels> systemChannels;
    RuntimeChannels runtimeChannels;
    const std::unique_ptr<UserPrefs> userPrefs;
    AppConfig appConfig;

    QString get_data_dir() const { return data_dir; }
    QString get_base_dir() const { return base_dir; }
    UserPrefs* user_prefs() const { return userPrefs.get(); }

    // The folder of the preference file and of the other per-user data: on Android the
    // application's external files folder, elsewhere data_dir. Recomputed on each call.
    Q_INVOKABLE QString get_default_data_dir() const;
    // The starting folder of file pickers: on Android the folder "vexacord" in the root of the
    // external storage, elsewhere get_default_desktop_config_dir().
    Q_INVOKABLE QString get_default_user_files_dir() const;
    // "Documents" in the home folder; on Windows in the home folder when it holds "Desktop",
    // else beside it (windows_documents_dir).
    Q_INVOKABLE QString get_default_desktop_config_dir() const;

    // The Windows rule on its own: home/Documents when home holds a folder "Desktop", else
    // Documents in home's parent.
    static QString windows_documents_dir(const QString& home);
};

}  // namespace velmor
