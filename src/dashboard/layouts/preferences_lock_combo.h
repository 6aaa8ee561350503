#pragma once
// The dashboard's corner pair, drawn by the look PreferencesLockComboButton.qml: the cog that
// opens the dashboard menu and the lock of the current page. The dashboard sets `locked` from the
// current page, hears the two presses as signals and brightens the pair on every touch (both
// buttons show for 5 s, then fade out).

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::dashboard {

class PreferencesLockComboButton : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool locked READ locked WRITE set_locked NOTIFY lockedChanged)

public:
    explicit PreferencesLockComboButton(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    bool locked() const { return locked_; }
    void set_locked(bool locked) {
        if (locked_ == locked) return;
        locked_ = locked;
        emit lockedChanged();
    }
    // Shows both buttons for 5 s (the look brightens them).
    Q_INVOKABLE void brighten() { emit brighten_requested(); }

signals:
    void lockedChanged();
    void on_preferences();
    void on_toggle_lock();
    void brighten_requested();

private:
    bool locked_ = false;
};

}  // namespace velmor::dashboard
