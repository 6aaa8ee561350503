/*
 * Builds the placeholder wizard from its QML look and ties its lifetime to the parent item.
 */
#include "screens/seams/setup_view_base.h"

#include "uix/qml_factory.h"

#include <QQmlEngine>

namespace velmor::screens {

SetupViewBase* PlaceholderSetupViewFactory::create(QQmlEngine* engine, QQuickItem* parent) {
    SetupViewBase* view = uix::make_with_look<SetupViewBase, PlaceholderSetupView>(
        engine, QStringLiteral("Velmor.Screens"), QStringLiteral("PlaceholderSetupView"), parent);
    // QObject ownership is separate from the visual parent; with it, deleting the parent deletes
    // the view.
    view->setParent(parent);
    return view;
}

}  // namespace velmor::screens
