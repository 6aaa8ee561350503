#pragma once
// A speech bubble placed over a widget, above every screen: center_on() puts its centre on the
// widget's centre, center_above() and center_below() put it above or below the widget, each kept
// inside the window; center_on_limited() only records that box as limit_to. dismiss() takes it
// away, auto_dismiss_timeout() does that once after a while. Its look draws the bubble and the
// arrow at arrow_pos ("bottom_mid", "left_mid", ...) and holds the content item.

#include "core/clock.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

// A box in window coordinates: x the left edge, y the upper edge, right and top the right and
// the lower edge (x + width, y + height).
struct BubblePos {
    Q_GADGET
    QML_VALUE_TYPE(bubblePos)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(qreal top MEMBER top)
    Q_PROPERTY(qreal right MEMBER right)

public:
    qreal x = 0;
    qreal y = 0;
    qreal top = 0;
    qreal right = 0;
    friend bool operator==(const BubblePos& a, const BubblePos& b) {
        return a.x == b.x && a.y == b.y && a.top == b.top && a.right == b.right;
    }
};

class CenteredBubble : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString arrow_pos MEMBER arrow_pos_ NOTIFY arrow_posChanged)
    // The box center_on_limited() found for the bubble.
    Q_PROPERTY(velmor::uix::BubblePos limit_to MEMBER limit_to_ NOTIFY limit_toChanged)

public:
    explicit CenteredBubble(QQuickItem* parent = nullptr);

    // The top-left corner (window coordinates) of a bubble of size whose top-left corner would
    // be at wanted, moved inside a window of window_size: first off the right and lower edges,
    // then off the left and upper ones, so a bubble larger than the window keeps its left and
    // upper edges in view.
    static QPointF kept_inside(const QPointF& wanted, const QSizeF& size, const QSizeF& window_size);
    // The top-left corner that centres a bubble of size on a point, kept inside the window.
    static QPointF centred_position(const QPointF& centre, const QSizeF& size, const QSizeF& window_size);

    // Places the bubble, which must already sit in the widget's window, centred on widget.
    Q_INVOKABLE void center_on(QQuickItem* widget);
    // Centred horizontally on the widget, the bubble's lower edge at the widget's centre height.
    Q_INVOKABLE void center_above(QQuickItem* widget);
    // Centred horizontally on the widget, the bubble's upper edge at the widget's lower edge.
    Q_INVOKABLE void center_below(QQuickItem* widget);
    // Sets limit_to to the box center_on() would give, when the widget is in a window; the
    // bubble does not move.
    Q_INVOKABLE void center_on_limited(QQuickItem* widget);
    // Removes the bubble from its parent and deletes it later; nothing when it has no parent.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void auto_dismiss_timeout(double seconds);

signals:
    void arrow_posChanged();
    void limit_toChanged();
    // Emitted once when the bubble is dismissed (by a call or by its time-out).
    void dismissed();

private:
    // Moves the bubble's top-left corner to scene_pos (window coordinates).
    void place(const QPointF& scene_pos);

    BubblePos limit_to_;
    QString arrow_pos_ = QStringLiteral("bottom_mid");
    ClockEventPtr timeout_;
};

}  // namespace velmor::uix
