#pragma once
// The file chooser row of the gauge editors: a folder button with its caption and the base name
// of the chosen file ("No file imported" while there is none). The button calls
// button_release_cb with the selector. Every assignment of file_path notifies, even of the same
// path, so an owner that imports on the change sees a file chosen again.

#include <QJSValue>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmor::uix {

class FileSelector : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text MEMBER text_ NOTIFY textChanged)
    Q_PROPERTY(QString file_path READ file_path WRITE set_file_path NOTIFY file_pathChanged)
    Q_PROPERTY(QString shown_name READ shown_name NOTIFY file_pathChanged)
    // A function of the selector (from QML); C++ owners use set_button_release_cb.
    Q_PROPERTY(QJSValue button_release_cb READ button_release_cb WRITE set_button_release_cb_js NOTIFY button_release_cbChanged)

public:
    explicit FileSelector(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    QString file_path() const { return file_path_; }
    // Notifies on every assignment.
    void set_file_path(const QString& path);
    QString shown_name() const;
    QJSValue button_release_cb() const { return js_callback_; }
    void set_button_release_cb_js(const QJSValue& callback);
    void set_button_release_cb(std::function<void(FileSelector*)> callback);

    // From the look: the button was released.
    Q_INVOKABLE void button_released();

signals:
    void textChanged();
    void file_pathChanged();
    void button_release_cbChanged();

private:
    QString text_;
    QString file_path_;
    QJSValue js_callback_;
    std::function<void(FileSelector*)> callback_;
};

}  // namespace velmor::uix
