#pragma once
// A scroll view that leaves pinch and wheel gestures to its content: it counts the touches down
// on it (touch_count; the look stops scrolling while two are down, so a second finger goes to
// the content), gives the mouse wheel to the content first (a chart zooms with it) and scrolls
// with what the content leaves, and its look springs a release past either end back in 0.2 s.

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class ZoomScrollView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int touch_count READ touch_count NOTIFY touch_countChanged)
    // Set by the look: the flickable that scrolls the content.
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE set_flickable NOTIFY flickableChanged)

public:
    explicit ZoomScrollView(QQuickItem* parent = nullptr);

    int touch_count() const { return int(touches_.size()); }
    QQuickItem* flickable() const { return flickable_; }
    void set_flickable(QQuickItem* flickable);

signals:
    void touch_countChanged();
    void flickableChanged();

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    void count_touches(QEvent* event);

    QSet<int> touches_;
    QPointer<QQuickItem> flickable_;
};

}  // namespace velmor::uix
