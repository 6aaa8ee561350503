#pragma once
// Parts of a look that move with every sample along one axis (a bar's filled window, a needle
// riding on the value, a delta bar): C++ sets the span on a SpanFeed and a SpanItem in the look
// takes it by a direct call, so a new value moves the item with nothing evaluated by the QML
// engine. The look binds the rest (size across, colours, pictures) as usual; those change with
// the style, not the value.

#include <QObject>
#include <QQuickItem>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

// A horizontal span in the parent's frame, from x and width wide, set from C++.
class SpanFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the types whose parts move with their values")
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double width READ width NOTIFY changed)

public:
    using QObject::QObject;
    double x() const { return x_; }
    double width() const { return width_; }
    // Emits changed only for a different span.
    void set(double x, double width);

signals:
    void changed();

private:
    double x_ = 0, width_ = 0;
};

// An item placed by its feed: `Span` gives it the span's x and width; `Centre` centres it, at
// its own width, on the span's x. With `hold_children` its children keep their place in the
// parent's frame (each child at x = -x), so a clipping item shows a moving window onto parts
// that stay put.
class SpanItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::uix::SpanFeed* feed READ feed WRITE set_feed NOTIFY feedChanged)
    Q_PROPERTY(Fit fit READ fit WRITE set_fit NOTIFY fitChanged)
    Q_PROPERTY(bool hold_children READ hold_children WRITE set_hold_children NOTIFY hold_childrenChanged)

public:
    enum Fit { Span, Centre };
    Q_ENUM(Fit)

    explicit SpanItem(QQuickItem* parent = nullptr);

    SpanFeed* feed() const { return feed_; }
    void set_feed(SpanFeed* feed);
    Fit fit() const { return fit_; }
    void set_fit(Fit fit);
    bool hold_children() const { return hold_children_; }
    void set_hold_children(bool on);

signals:
    void feedChanged();
    void fitChanged();
    void hold_childrenChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void place();
    void hold();

    QPointer<SpanFeed> feed_;
    QMetaObject::Connection feed_link_;
    Fit fit_ = Span;
    bool hold_children_ = false;
};

}  // namespace velmor::uix
