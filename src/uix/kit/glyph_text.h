#pragma once
// A one-line text that changes with every sample (a gauge's value, a lap time), drawn as one
// textured quad per glyph from a shared glyph atlas in geometry kept across frames. A new string
// rewrites only the quads whose glyph or place changed; nothing is laid out again through the
// text engine. Its sizes follow a QML Text of the same font: the implicit width is the pen
// advance of the string, the implicit height the line's, the baseline at the font's ascent, so a
// look binds to them (fit by scale, centre in a label) as it would to a Text.
//
// Static labels stay QML Text: the atlas holds the glyphs of the texts drawn with it, and a text
// of many different letters would make it large.

#include "uix/kit/glyph_atlas.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSGGeometry>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace velmor::uix {

// The quads of one string in an item's box: where each glyph goes and which of them changed
// since the geometry last took them. Positions are unrounded; sync() snaps each glyph's pen to
// whole pixels of the scene, as the scene graph draws text.
class GlyphLayout {
public:
    using Vertex = QSGGeometry::TexturedPoint2D;

    struct Quad {
        QChar c;
        QPointF pen;  // on the baseline
        QRectF box;   // from the pen (the atlas glyph's box); empty for a space
        QRect cell;   // in the atlas image
        bool operator==(const Quad& o) const { return c == o.c && pen == o.pen && box == o.box && cell == o.cell; }
    };

    struct Box {
        QSizeF size;
        Qt::Alignment horizontal = Qt::AlignLeft;
        Qt::Alignment vertical = Qt::AlignTop;
        double line_height = 1.0;  // a multiple of the font's line, as Text's proportional lineHeight
    };

    // Lays out text in the box with the atlas's glyphs (missing ones added to it). The quads
    // that differ from the last layout are marked for the next sync.
    void set_text(const QString& text, GlyphAtlas& atlas, const Box& box);

    const std::vector<Quad>& quads() const { return quads_; }
    // The glyph slots in the geometry: the longest string so far (shorter ones leave the rest empty).
    int capacity() const { return int(slots_.size()); }
    // The slots to rewrite at the next sync, in order.
    std::vector<int> changed_slots() const;
    // The string's pen advance and its line height (a Text's implicit size).
    double advance() const { return advance_; }
    double height() const { return height_; }

    // A geometry for the quads (textured points, indexed triangles).
    static QSGGeometry* make_geometry();
    // Writes the changed slots into geometry (every slot when its size, the atlas image's size or
    // the scene offset changed). scene is where the item's origin lands in the scene, in device
    // pixels per unit dpr; snap false (an item turned or scaled) leaves positions unrounded.
    // False when nothing was written.
    bool sync(QSGGeometry* geometry, QSize atlas_size, QPointF scene, double dpr, bool snap);

    // The vertices of slot i as the last sync wrote them (four, clockwise from the top left).
    static const Vertex* slot_vertices(const QSGGeometry* geometry, int i);

private:
    std::vector<Quad> quads_;
    std::vector<Quad> slots_;     // what each geometry slot should hold
    std::vector<bool> dirty_;
    double advance_ = 0, height_ = 0;
    // What the geometry was last written with.
    QSize synced_atlas_size_;
    QPointF synced_scene_{-1e9, -1e9};
    bool synced_snap_ = false;
};

// A changing text that C++ sets and glyph texts show without a binding: a gauge keeps one per
// value it shows and its look hands it to a GlyphText once (`feed: tile.value_feed`); every new
// string then reaches the item by a direct call, with nothing evaluated by the QML engine.
class GlyphFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the items that show changing texts")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using QObject::QObject;
    const QString& text() const { return text_; }
    // Emits textChanged only for a different text.
    void set_text(const QString& text);

signals:
    void textChanged();

private:
    QString text_;
};

// The QML item: text, font (family, pixel size, bold), colour and alignment in its box. Its text
// is either bound (`text:`) or follows a feed.
class GlyphText : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE set_font NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    Q_PROPERTY(Qt::Alignment horizontal_alignment READ horizontal_alignment WRITE set_horizontal_alignment NOTIFY
                   alignmentChanged)
    Q_PROPERTY(Qt::Alignment vertical_alignment READ vertical_alignment WRITE set_vertical_alignment NOTIFY
                   alignmentChanged)
    Q_PROPERTY(double line_height READ line_height WRITE set_line_height NOTIFY alignmentChanged)
    // The pen advance of the text (Text's implicitWidth); the item's implicit width too.
    Q_PROPERTY(double advance READ advance NOTIFY textChanged)
    // Where the text comes from instead of a binding: each of its texts is shown as it is set.
    Q_PROPERTY(velmor::uix::GlyphFeed* feed READ feed WRITE set_feed NOTIFY feedChanged)

public:
    explicit GlyphText(QQuickItem* parent = nullptr);
    ~GlyphText() override;

    QString text() const { return text_; }
    void set_text(const QString& text);
    QFont font() const { return font_; }
    void set_font(const QFont& font);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    Qt::Alignment horizontal_alignment() const { return box_.horizontal; }
    void set_horizontal_alignment(Qt::Alignment a);
    Qt::Alignment vertical_alignment() const { return box_.vertical; }
    void set_vertical_alignment(Qt::Alignment a);
    double line_height() const { return box_.line_height; }
    void set_line_height(double h);
    double advance() const { return layout_.advance(); }
    GlyphFeed* feed() const { return feed_; }
    void set_feed(GlyphFeed* feed);

    const GlyphLayout& layout() const { return layout_; }
    GlyphAtlas* atlas() const { return atlas_.get(); }

signals:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void alignmentChanged();
    void feedChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

private:
    void relayout();
    void take_atlas();

    QString text_;
    QFont font_;
    QColor color_{Qt::black};
    GlyphLayout::Box box_;
    std::shared_ptr<GlyphAtlas> atlas_;
    GlyphLayout layout_;
    QPointer<GlyphFeed> feed_;
    QMetaObject::Connection feed_link_;
};

}  // namespace velmor::uix
