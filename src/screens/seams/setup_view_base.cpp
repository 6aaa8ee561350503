#include "screens/seams/setup_view_base.h"

#include "screens/app_main_frame.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>

namespace velmor::screens {

SetupViewBase* PlaceholderSetupViewFactory::create(AppMainFrame& frame, QQuickItem* parent) {
    SetupViewBase* view = nullptr;
    if (QQmlEngine* engine = qmlEngine(&frame)) {
        view = qobject_cast<SetupViewBase*>(uix::create_qml_item(*engine, QStringLiteral("Velmor.Screens"),
                                                                 QStringLiteral("PlaceholderSetupView"), parent));
    }
    if (!view) view = new PlaceholderSetupView(parent);
    view->setParent(parent);
    return view;
}

}  // namespace velmor::screens
