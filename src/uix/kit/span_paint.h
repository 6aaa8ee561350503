#pragma once
// Parts of a look drawn across a span that moves with every sample, the span applied in the
// vertex shader: a new span is a new uniform of the node's material, so the item is neither moved
// nor resized and its vertices stay as they are. Qt's renderer takes a changed material of a node
// alone in its batch as it is, where a moved item or a changed geometry in a blended batch makes it
// walk every blended batch of the window and batch them again before the frame (and a moved item
// costs its polish about 1k instructions a move).
//
// The item's box is where the part may draw (the renderer's bounds of its node); the feed's span,
// in the item's parent's frame as for a SpanItem, says which of it is drawn.

#include "uix/kit/span_item.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

// What the shader takes: the drawn part's left and right edges in the item's frame, and where the
// picture's left edge is and how wide it is (for its texture coordinates).
struct SpanUniforms {
    float left = -1e9f, right = 1e9f, picture_left = 0, picture_scale = 0;
    bool operator==(const SpanUniforms&) const = default;
};

// The feed's handling, common to the span's parts.
class SpanPaint : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(velmor::uix::SpanFeed* feed READ feed WRITE set_feed NOTIFY feedChanged)

public:
    explicit SpanPaint(QQuickItem* parent = nullptr);

    SpanFeed* feed() const { return feed_; }
    void set_feed(SpanFeed* feed);
    // What the node draws with now.
    virtual SpanUniforms uniforms() const = 0;

signals:
    void feedChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    // The feed's span in the item's frame (left, width); nothing without a feed.
    bool span(double& left, double& width) const;
    // A new span: only the uniforms are written at the next sync (a hidden part waits until it
    // is shown).
    void span_moved() {
        if (isVisible()) update();
    }
    // A new look (size, colour, picture): the vertices too.
    void look_changed() {
        look_dirty_ = true;
        update();
    }
    bool take_look_dirty() {
        const bool dirty = look_dirty_;
        look_dirty_ = false;
        return dirty;
    }

private:
    QPointer<SpanFeed> feed_;
    QMetaObject::Connection feed_link_;
    bool look_dirty_ = true;
};

// A rectangle over the item's box in one colour, drawn across the feed's span only (as a clipping
// window onto it would show it): a sweep's line. `antialiasing` smooths the top and bottom edges
// over a pixel as Qt's rectangle does (the span's ends stay sharp, as a clip's). A `glow_color`
// that is not transparent draws a glow under it, `glow_reach` beyond its top and bottom edges,
// from that colour at the rectangle's middle row to transparent at its ends (a vertical gradient);
// in the one node, so the line and its glow are one material change a sample.
class SpanRect : public velmor::uix::SpanPaint {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    Q_PROPERTY(QColor glow_color READ glow_color WRITE set_glow_color NOTIFY glowChanged)
    Q_PROPERTY(double glow_reach READ glow_reach WRITE set_glow_reach NOTIFY glowChanged)

public:
    explicit SpanRect(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void set_color(const QColor& color);
    QColor glow_color() const { return glow_color_; }
    void set_glow_color(const QColor& color);
    double glow_reach() const { return glow_reach_; }
    void set_glow_reach(double reach);
    SpanUniforms uniforms() const override;

signals:
    void colorChanged();
    void glowChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QColor color_ = Qt::white;
    QColor glow_color_ = Qt::transparent;
    double glow_reach_ = 0;
};

// A picture (an image URL: a data URL or a local file) drawn as Qt's Image draws it, smooth and
// without mipmaps. `Span`: stretched over the item's box and drawn across the feed's span only (a
// sweep's mask). `Centre`: fitted, its aspect kept, into a box of `picture_width` and the item's
// height centred on the span's x (a needle riding on the value); the item's box is the way it
// travels.
class SpanPicture : public velmor::uix::SpanPaint {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE set_source NOTIFY sourceChanged)
    Q_PROPERTY(Fit fit READ fit WRITE set_fit NOTIFY fitChanged)
    Q_PROPERTY(double picture_width READ picture_width WRITE set_picture_width NOTIFY picture_widthChanged)

public:
    enum Fit { Span, Centre };
    Q_ENUM(Fit)

    explicit SpanPicture(QQuickItem* parent = nullptr);

    const QString& source() const { return source_; }
    void set_source(const QString& source);
    Fit fit() const { return fit_; }
    void set_fit(Fit fit);
    double picture_width() const { return picture_width_; }
    void set_picture_width(double width);
    SpanUniforms uniforms() const override;
    // The picture's box in the item's frame (where Qt's Image would paint it), or empty.
    QRectF picture_rect() const;
    // Textures made so far.
    int uploads() const { return uploads_; }

    // The picture of an image URL (data: with base64, file: or a plain path); null when it is none.
    static QImage picture_of(const QString& source);

signals:
    void sourceChanged();
    void fitChanged();
    void picture_widthChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QString source_;
    QImage picture_;
    Fit fit_ = Span;
    double picture_width_ = 0;
    bool texture_dirty_ = true;
    int uploads_ = 0;
};

}  // namespace velmor::uix
