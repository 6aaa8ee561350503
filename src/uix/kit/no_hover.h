#pragma once
// Keeps the item it is declared in from taking hover events. A rich Text takes them (for its
// links) again at every new text, and every item that takes them costs each frame's hover
// delivery a walk down to it while the pointer rests over the window; a gauge's texts hold no
// links. In QML: `Text { textFormat: Text.RichText; U.NoHover {} }`.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class NoHover : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    using QObject::QObject;

    void classBegin() override {}
    void componentComplete() override;

private slots:
    void turn_off();

private:
    QPointer<QQuickItem> item_;
};

}  // namespace velmor::uix
