#pragma once
// Seam: the first-run setup wizard that the root frame puts over its tabs. The wizard is built
// by the login issue; PlaceholderSetupView says so and ends at once when told to continue.

#include "core/property.h"
#include "core/threading.h"
#include "screens/base/velmor_connection.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor {
class SystemSettings;
}

class QQmlEngine;

namespace velmor::screens {


class SetupViewBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A setup view is built by its factory")
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY
                   velmor_connectionChanged)

public:
    explicit SetupViewBase(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    SystemSettings* settings = nullptr;
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &SetupViewBase::velmor_connectionChanged);
    }
    // Shows the wizard's first page.
    Q_INVOKABLE virtual void init_view() {}

signals:
    void on_setup_complete();
    void velmor_connectionChanged();

private:
    QPointer<VelmorConnection> velmor_connection_;
};

class PlaceholderSetupView : public velmor::screens::SetupViewBase {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PlaceholderSetupView(QQuickItem* parent = nullptr) : SetupViewBase(parent) {}
    // The look's CONTINUE button.
    Q_INVOKABLE void finish() {
        guarded([this] { emit on_setup_complete(); }, "PlaceholderSetupView");
    }
};

class SetupViewFactory {
public:
    virtual ~SetupViewFactory() = default;
    // The wizard built through engine (null: the bare type) as a child of parent.
    virtual SetupViewBase* create(QQmlEngine* engine, QQuickItem* parent) = 0;
};

class PlaceholderSetupViewFactory : public SetupViewFactory {
public:
    SetupViewBase* create(QQmlEngine* engine, QQuickItem* parent) override;
};

}  // namespace velmor::screens
