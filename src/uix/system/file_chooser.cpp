#include "uix/system/file_chooser.h"

#include "core/log.h"
#include "core/threading.h"
#include "uix/filebrowser/file_browser.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/qml_factory.h"
#include "uix/system/widget_tree.h"

#include <QColor>
#include <QDir>
#include <QVariantMap>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QUrl>
#include <atomic>

namespace velmor::uix {

namespace {

std::atomic<bool> g_file_thread_running{false};
QPointer<QObject> g_dialog;
QPointer<ResponsiveDialog> g_inapp_dialog;

bool is_group(const QVariant& element) {
    return element.typeId() == QMetaType::QStringList || element.typeId() == QMetaType::QVariantList;
}

// Receives the dialog's answer once. A dialog that goes without answering (its window closed)
// frees the chooser for the next pick.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswer(QObject* dialog) : QObject(dialog) {}
    ~DialogAnswer() override {
        if (done) g_file_thread_running = false;
    }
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

// Qt's own dialog, which QtQuick.Dialogs builds where the platform offers none. When it cannot be
// built (a module it imports is missing), QtQuick.Dialogs keeps a helper without a dialog and
// reads through it while opening: the process ends. So it is built here first, and only a dialog
// whose implementation builds is opened. Empty text when it builds, else why not.
QString probe_quick_implementation(QQmlEngine& engine) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml")));
    if (component.isReady()) return {};
    QStringList errors;
    for (const QQmlError& e : component.errors()) errors << e.description().simplified();
    return QStringLiteral("Qt's file dialog cannot be built: ") + errors.join(QStringLiteral("; "));
}

// Qt's own dialog, built apart from the window, would mix the default light palette and Material
// theme into our dark one (a white folder bar under white names). Its implementation is an object
// of the window: it takes the palette of our dialog's look, and it and each of its items are
// dressed in our theme by the look (their own QML files need not import the Material style).
void style_like_window(QObject* dialog, QQuickWindow* window) {
    const QVariantMap palette = dialog->property("dialog_palette").toMap();
    for (QObject* impl : window->findChildren<QObject*>(Qt::FindDirectChildrenOnly)) {
        if (!impl->inherits("QQuickFileDialogImpl")) continue;
        QQmlContext* context = qmlContext(impl);
        for (auto it = palette.begin(); it != palette.end(); ++it) {
            QQmlProperty role(impl, QStringLiteral("palette.") + it.key(), context);
            if (role.isValid()) role.write(QColor(it.value().toString()));
        }
        QList<QObject*> targets{impl};
        for (const char* part : {"header", "contentItem", "footer", "background"})
            if (auto* item = impl->property(part).value<QQuickItem*>())
                for (QQuickItem* i : walk_tree(item)) targets << i;
        for (QObject* target : targets) {
            QMetaObject::invokeMethod(dialog, "dress", Q_ARG(QVariant, QVariant::fromValue(target)));
            if (target->inherits("QQuickFolderBreadcrumbBar"))
                if (auto* bar = target->property("background").value<QQuickItem*>())
                    bar->setProperty("color", dialog->property("folder_bar_color"));
        }
    }
}

// Opens the platform dialog (Qt's own where the platform has none). Empty text when it is open,
// else why it could not be opened.
QString open_native(const FileChooserRequest& request, const QString& start) {
    QQuickWindow* window = current_window();
    if (!window) return QStringLiteral("no window to open it over");
    QQmlEngine* engine = qml_engine_for(window);
    if (!engine) return QStringLiteral("no QML engine for the window");
    // What the dialog's engine reports while it is built and opened, for the reason logged.
    QStringList warnings;
    const auto collect = QObject::connect(engine, &QQmlEngine::warnings, engine, [&warnings](const QList<QQmlError>& list) {
        for (const QQmlError& e : list) warnings << e.description().simplified();
    });
    auto reason = [&](const QString& what) {
        QObject::disconnect(collect);
        return warnings.isEmpty() ? what : what + QStringLiteral(": ") + warnings.join(QStringLiteral("; "));
    };
    QObject* dialog = create_qml_object(*engine, QStringLiteral("Velmor.Uix"), QStringLiteral("NativeFileDialog"));
    if (!dialog) return reason(QStringLiteral("the dialog could not be built"));
    // After the dialog: building it loads the module that holds Qt's own implementation.
    if (const QString broken = probe_quick_implementation(*engine); !broken.isEmpty()) {
        QObject::disconnect(collect);
        delete dialog;
        return broken;
    }
    const bool save = request.mode == QLatin1String("save");
    dialog->setProperty("title", request.title);
    dialog->setProperty("fileMode", save ? kSaveFile : request.multiple ? kOpenFiles : kOpenFile);
    if (!start.isEmpty()) dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
    const QStringList filters = file_dialog_name_filters(request.filters);
    if (!filters.isEmpty()) dialog->setProperty("nameFilters", filters);
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
    dialog->setParent(window);

    auto* relay = new DialogAnswer(dialog);
    if (!QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(on_accepted())) ||
        !QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(on_rejected()))) {
        delete dialog;
        return reason(QStringLiteral("the dialog has no answer signals"));
    }
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog whose implementation could not be built stays hidden and never answers.
    if (!dialog->property("visible").toBool()) {
        delete dialog;
        return reason(QStringLiteral("the dialog could not be shown"));
    }
    QObject::disconnect(collect);
    style_like_window(dialog, window);
    g_dialog = dialog;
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
    return {};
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

ResponsiveDialog* current_inapp_file_browser() { return g_inapp_dialog; }

void open_inapp_file_browser(InappFileBrowserRequest request) {
    QQuickWindow* window = current_window();
    if (!window) {
        log_warning("FileChooser: no window for the in-app file browser");
        return;
    }
    auto* browser = qobject_cast<FileBrowser*>(create_in_window(window, QStringLiteral("FileBrowser")));
    if (!browser) {
        log_warning("FileChooser: the in-app file browser could not be built");
        return;
    }
    browser->set_filters(inapp_browser_patterns(request.filters));
    if (!request.path.isEmpty()) browser->set_path(request.path);
    if (!request.filename_hint.isEmpty()) browser->set_selection({request.filename_hint});

    DialogOptions options;
    options.title = request.title;
    options.size_hint = QSizeF(0.9, 0.7);
    options.content = browser;
    options.auto_delete = true;
    ResponsiveDialog* dialog = create_dialog(options, window);
    if (!dialog) {
        delete browser;
        return;
    }
    const bool save = request.mode == QLatin1String("save");
    const std::optional<bool> second = save && request.from_file_chooser ? std::optional<bool>(false) : std::nullopt;
    QPointer<ResponsiveDialog> d(dialog);
    QPointer<FileBrowser> b(browser);
    auto choose = [d, b, on_selection = request.on_selection, second](QQuickItem*) {
        if (!d || !b) return;
        // Without a file name the path ends with the separator: the dialog stays.
        const QString chosen = b->chosen_path();
        if (chosen.endsWith(QLatin1Char('/'))) return;
        d->dismiss();
        if (on_selection) on_selection({chosen}, second);
    };
    dialog->set_buttons({{QStringLiteral("CANCEL"), [d](QQuickItem*) { if (d) d->dismiss(); }},
                         {save ? QStringLiteral("SAVE") : QStringLiteral("SELECT"), choose}});
    g_inapp_dialog = dialog;
    dialog->open();
}

void open_file_browser(FileChooserRequest request) {
    const QString start = file_chooser_start_folder(request.path);
    // Test and set in one step: two picks in quick succession open one chooser.
    bool expected = false;
    if (!g_file_thread_running.compare_exchange_strong(expected, true)) {
        log_info("FileChooser: a file chooser is open already");
        return;
    }
    QString failure = QStringLiteral("an error was raised");
    guarded([&] { failure = open_native(request, start); }, "FileChooser");
    if (failure.isEmpty()) return;
    g_file_thread_running = false;
    log_warning("FileChooser: the platform's file dialog cannot be opened ({}); opening the in-app file browser",
                failure.toStdString());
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
