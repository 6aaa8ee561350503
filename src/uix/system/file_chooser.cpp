#include "uix/system/file_chooser.h"

#include "core/log.h"
#include "core/threading.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <atomic>

namespace velmor::uix {

namespace {

std::atomic<bool> g_file_thread_running{false};
QPointer<QObject> g_dialog;

std::function<void(InappFileBrowserRequest)>& inapp_opener() {
    static std::function<void(InappFileBrowserRequest)> opener;
    return opener;
}

bool is_group(const QVariant& element) {
    return element.typeId() == QMetaType::QStringList || element.typeId() == QMetaType::QVariantList;
}

// Receives the dialog's answer once.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswer(QObject* dialog) : QObject(dialog) {}
    std::function<void(bool accepted)> done;

public slots:
    void on_accepted() { answer(true); }
    void on_rejected() { answer(false); }

private:
    void answer(bool accepted) {
        if (!done) return;
        auto fn = std::move(done);
        done = nullptr;
        guarded([&] { fn(accepted); }, "FileChooser");
    }
};

// QtQuick.Dialogs FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kOpenFiles = 1;
constexpr int kSaveFile = 2;

void deliver(const FileSelectionCallback& on_selection, const QStringList& paths, std::optional<bool> second) {
    if (!on_selection) return;
    post_to_gui(nullptr, [on_selection, paths, second] { on_selection(paths, second); });
}

// Opens the platform dialog; false when it cannot be built.
bool open_native(const FileChooserRequest& request, const QString& start) {
    QQuickWindow* window = current_window();
    QQmlEngine* engine = window ? qml_engine_for(window) : nullptr;
    if (!engine) return false;
    QObject* dialog = create_qml_object(*engine, QStringLiteral("Velmor.Uix"), QStringLiteral("NativeFileDialog"));
    if (!dialog) return false;
    const bool save = request.mode == QLatin1String("save");
    dialog->setProperty("title", request.title);
    dialog->setProperty("fileMode", save ? kSaveFile : request.multiple ? kOpenFiles : kOpenFile);
    if (!start.isEmpty()) dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
    const QStringList filters = file_dialog_name_filters(request.filters);
    if (!filters.isEmpty()) dialog->setProperty("nameFilters", filters);
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
    dialog->setParent(window);
    g_dialog = dialog;

    auto* relay = new DialogAnswer(dialog);
    relay->done = [dialog, on_selection = request.on_selection, save](bool accepted) {
        QStringList paths;
        if (accepted) {
            for (const QUrl& url : dialog->property("selectedFiles").value<QList<QUrl>>())
                paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        }
        g_dialog.clear();
        g_file_thread_running = false;
        dialog->deleteLater();
        deliver(on_selection, paths, save ? std::optional<bool>(true) : std::nullopt);
    };
    if (!QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(on_accepted())) ||
        !QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(on_rejected()))) {
        delete dialog;
        g_dialog.clear();
        return false;
    }
    QMetaObject::invokeMethod(dialog, "open");
    return true;
}

}  // namespace

bool file_thread_running() { return g_file_thread_running; }

QObject* current_file_dialog() { return g_dialog; }

QString file_chooser_start_folder(const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isDir()) return path;
    const QString home = QDir::homePath();
    if (!home.isEmpty() && QFileInfo(home).isDir()) return home;
    return {};
}

bool is_image_pick(const FileFilters& filters) {
    QStringList parts;
    for (const QVariant& f : filters) parts << (is_group(f) ? f.toStringList().join(QLatin1Char(' ')) : f.toString());
    const QString text = parts.join(QLatin1Char(' '));
    return text.contains(QLatin1String("jpg")) || text.contains(QLatin1String("jpeg")) ||
           text.contains(QLatin1String("png"));
}

QStringList file_dialog_name_filters(const FileFilters& filters) {
    QStringList result;
    QStringList plain;
    for (const QVariant& f : filters) {
        if (is_group(f)) {
            const QStringList group = f.toStringList();
            if (group.isEmpty()) continue;
            const QStringList patterns = group.mid(1);
            result << QStringLiteral("%1 (%2)").arg(group.first(), patterns.isEmpty() ? QStringLiteral("*")
                                                                                       : patterns.join(QLatin1Char(' ')));
        } else if (!f.toString().isEmpty()) {
            plain << f.toString();
        }
    }
    if (!plain.isEmpty()) result.prepend(plain.join(QLatin1Char(' ')));
    return result;
}

QStringList inapp_browser_patterns(const FileFilters& filters) {
    if (filters.isEmpty()) return {};
    if (is_group(filters.first())) return filters.first().toStringList().mid(1);
    QStringList patterns;
    for (const QVariant& f : filters) patterns << f.toString();
    return patterns;
}

void set_inapp_file_browser(std::function<void(InappFileBrowserRequest)> opener) { inapp_opener() = std::move(opener); }

void open_inapp_file_browser(InappFileBrowserRequest request) {
    if (const auto& opener = inapp_opener()) {
        opener(std::move(request));
        return;
    }
    log_warning("FileChooser: no in-app file browser");
    ok_popup(request.title.isEmpty() ? QStringLiteral("Files") : request.title,
             DialogText(QStringLiteral("The in-app file browser is not available in this version.")));
}

void open_file_browser(FileChooserRequest request) {
    const QString start = file_chooser_start_folder(request.path);
    // Test and set in one step: two picks in quick succession open one chooser.
    bool expected = false;
    if (!g_file_thread_running.compare_exchange_strong(expected, true)) {
        log_info("FileChooser: a file chooser is open already");
        return;
    }
    bool opened = false;
    guarded([&] { opened = open_native(request, start); }, "FileChooser");
    if (opened) return;
    g_file_thread_running = false;
    // No platform dialog: the in-app browser, on the GUI thread.
    InappFileBrowserRequest inapp;
    inapp.title = request.title;
    inapp.path = start;
    inapp.filters = request.filters;
    inapp.on_selection = request.on_selection;
    inapp.mode = request.mode;
    inapp.from_file_chooser = true;
    post_to_gui(nullptr, [inapp] { open_inapp_file_browser(inapp); });
}

}  // namespace velmor::uix

#include "file_chooser.moc"
