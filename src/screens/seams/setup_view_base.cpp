#include "screens/seams/setup_view_base.h"

#include "screens/app_main_frame.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>

namespace velmor::screens {

SetupViewBase* PlaceholderSetupViewFactory::create(AppMainFrame& frame, QQuickItem* parent) {
    SetupViewBase* view = uix::make_with_look<SetupViewBase, PlaceholderSetupView>(
        qmlEngine(&frame), QStringLiteral("Velmor.Screens"), QStringLiteral("PlaceholderSetupView"), parent);
    view->setParent(parent);
    return view;
}

}  // namespace velmor::screens
