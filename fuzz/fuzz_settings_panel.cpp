// libFuzzer target: the settings panel reader over an arbitrary description file, and the panel
// built from what it reads over a parser that holds an option for every item that names one.
// Every item the panel makes shows its value, label and option, and takes each of its options
// and a text of its own as a new value. A refusal is a message; anything else (a crash, a
// sanitizer report, an exception) is a finding.
#include "core/json.h"
#include "core/prefs.h"
#include "uix/settings/settings_panel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void quiet_panel_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

const QString& panel_input_path() {
    static const QString path = [] {
        const QString dir = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QStringLiteral("%1/velmor-fuzz-%2.json").arg(dir).arg(getpid());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(quiet_panel_messages);
    static int argc = 1;
    static char name[] = "fuzz_settings_panel";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmor;
    using namespace velmor::uix;
    {
        QFile f(panel_input_path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString error;
    const std::optional<Json> description = SettingsPanel::read_description(panel_input_path(), &error);
    if (!description) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    EnhancedConfigParser parser;
    if (description->is_array())
        for (const Json& item : *description) {
            if (!item.is_object()) continue;
            const auto section = item.find("section");
            const auto key = item.find("key");
            if (section == item.end() || key == item.end() || !section->is_string() || !key->is_string()) continue;
            const std::string s = section->get<std::string>();
            if (!parser.has_section(s)) parser.add_section(s);
            parser.set(s, key->get<std::string>(), "1");
        }
    SettingsPanel panel;
    const QString message = panel.build(&parser, *description, QStringLiteral("Fuzz"));
    if (message.isEmpty() != description->is_array()) std::abort();
    for (SettingItem* item : panel.items()->items()) {
        if (!item) std::abort();
        (void)item->label();
        const int at = item->option_index();
        if (at < -1 || at >= item->options().size()) std::abort();
        for (const QString& option : item->options()) item->set_value(option);
        item->set_value(QStringLiteral("2.5"));
        (void)item->value();
    }
    return 0;
}
