#pragma once
// The file chooser facade: the platform's file dialog (QtQuick.Dialogs, asynchronous on the GUI
// thread; Qt's own dialog where the platform has none) and the in-app file browser
// (uix/filebrowser/file_browser.h) wherever that dialog cannot be built or shown: the reason is
// logged and the browser opens instead.
//
// At most one native chooser is open at a time: a pick asked for while one is open is dropped.
// The answer always reaches on_selection later, on the GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace velmor::uix {

class ResponsiveDialog;

// A list of patterns ("*.ttf") or a list of groups, each a label followed by patterns
// (["image", "*.png", "*.jpg"]). Elements are texts (patterns) or text lists (groups).
using FileFilters = QVariantList;

// "open": the chosen paths (second value unset). "save": the chosen paths and whether the
// platform's save dialog, which asks before overwriting, was used (true) or the in-app browser
// (false). A cancelled native dialog answers an empty list.
using FileSelectionCallback =
    std::function<void(const QStringList& paths, std::optional<bool> confirm_overwrite_displayed)>;

struct FileChooserRequest {
    QString title;
    bool multiple = false;
    QString path;
    FileFilters filters;
    FileSelectionCallback on_selection;
    QString mode = QStringLiteral("open");  // "open" or "save"
};

// Returns at once; the chosen paths reach on_selection later on the GUI thread.
void open_file_browser(FileChooserRequest request);

// The in-app browser dialog: the file browser in a responsive dialog of 0.9 by 0.7 of the window
// with "CANCEL" and "SELECT" ("SAVE" in "save" mode). SELECT without a file name keeps the dialog
// open and calls nothing; with one it closes the dialog and answers the folder joined with the
// name.
struct InappFileBrowserRequest {
    QString title;
    QString path;
    QString filename_hint;
    FileFilters filters;
    FileSelectionCallback on_selection;
    QString mode = QStringLiteral("open");
    // Set by open_file_browser: the answer carries false as second value in "save" mode.
    bool from_file_chooser = false;
};
void open_inapp_file_browser(InappFileBrowserRequest request);
// The open in-app browser dialog, or null.
ResponsiveDialog* current_inapp_file_browser();

// True while a native chooser is open.
bool file_thread_running();

// Pieces of the facade, for its callers and tests.
// The start folder: path when it is an existing folder, else the home folder, else empty.
QString file_chooser_start_folder(const QString& path);
// Whether the filters ask for images ("jpg", "jpeg" or "png" in their text).
bool is_image_pick(const FileFilters& filters);
// The filters in the dialog's form: plain patterns as one filter ("*.ttf *.otf"), each group as
// "label (pattern pattern)".
QStringList file_dialog_name_filters(const FileFilters& filters);
// The patterns of the in-app browser: the first group's patterns when the first element is a
// group, else the patterns themselves; empty shows every file.
QStringList inapp_browser_patterns(const FileFilters& filters);
// The open native dialog (a QtQuick.Dialogs FileDialog), or null.
QObject* current_file_dialog();

}  // namespace velmor::uix
