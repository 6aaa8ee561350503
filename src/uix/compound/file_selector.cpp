/*
 * Holds the chosen path and calls the owner's handler when the button is released. The handler is
 * either a C++ function or a QML one; setting one clears the other, so at most one runs per
 * release.
 */
#include "uix/compound/file_selector.h"

#include "core/log.h"
#include "core/threading.h"

#include <QJSEngine>

namespace velmor::uix {

void FileSelector::set_file_path(const QString& path) {
    file_path_ = path;
    emit file_pathChanged();
}

QString FileSelector::shown_name() const {
    if (file_path_.isEmpty()) return QStringLiteral("No file imported");
    // Accepts both separators: data/run.csv cuts at 4 and shows run.csv. With neither, cut is -1
    // and the whole text is shown.
    const qsizetype cut = std::max(file_path_.lastIndexOf(QLatin1Char('/')), file_path_.lastIndexOf(QLatin1Char('\\')));
    return file_path_.mid(cut + 1);
}

void FileSelector::set_button_release_cb_js(const QJSValue& callback) {
    js_callback_ = callback;
    callback_ = nullptr;
    emit button_release_cbChanged();
}

void FileSelector::set_button_release_cb(std::function<void(FileSelector*)> callback) {
    callback_ = std::move(callback);
    js_callback_ = QJSValue();
    emit button_release_cbChanged();
}

void FileSelector::button_released() {
    guarded([this] {
        if (callback_) {
            callback_(this);
        } else if (js_callback_.isCallable()) {
            QJSEngine* engine = qjsEngine(this);
            const QJSValue result = js_callback_.call({engine ? engine->newQObject(this) : QJSValue()});
            // An exception in the script comes back as an error value, not as a C++ exception, so
            // it has to be checked for here.
            if (result.isError()) log_error("FileSelector: button_release_cb: {}", result.toString());
        }
    }, "FileSelector");
}

}  // namespace velmor::uix
