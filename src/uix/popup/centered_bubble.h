#pragma once
// A speech bubble placed over a widget, above every screen: centre_on() puts its centre on the
// widget's centre (kept inside the window's left, right and top edges), dismiss() takes it away,
// auto_dismiss_timeout() does that once after a while. Its look draws the bubble and the arrow
// at arrow_pos ("bottom_mid", "left_mid", ...) and holds the content item.

#include "core/clock.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class CenteredBubble : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString arrow_pos MEMBER arrow_pos_ NOTIFY arrow_posChanged)

public:
    explicit CenteredBubble(QQuickItem* parent = nullptr);

    // The top-left corner (window coordinates) that centres a bubble of size on a point of a
    // window of window_size; the left is kept within the window, the top never above it, and the
    // bubble may reach below the window.
    static QPointF centred_position(const QPointF& centre, const QSizeF& size, const QSizeF& window_size);

    // Places the bubble, which must already sit in the widget's window, centred on widget.
    Q_INVOKABLE void center_on(QQuickItem* widget);
    // Removes the bubble from its parent and deletes it later; nothing when it has no parent.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void auto_dismiss_timeout(double seconds);

signals:
    void arrow_posChanged();
    // Emitted once when the bubble is dismissed (by a call or by its time-out).
    void dismissed();

private:
    QString arrow_pos_ = QStringLiteral("bottom_mid");
    ClockEventPtr timeout_;
};

}  // namespace velmor::uix
