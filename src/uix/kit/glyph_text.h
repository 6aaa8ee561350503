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
//
// A text may be drawn by a host instead (GlyphText.host, a GlyphHost): the host draws every text
// placed on it in its own node tree, so a sample that changes several texts and the host's own
// drawing (a gauge's needles) makes one scene-graph update instead of one per item.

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

#include <algorithm>
#include <memory>
#include <string_view>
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
        // Exactly the same (not Qt's fuzzy point and rectangle comparison).
        bool operator==(const Quad& o) const {
            return c == o.c && pen.x() == o.pen.x() && pen.y() == o.pen.y() && box.x() == o.box.x() &&
                   box.y() == o.box.y() && box.width() == o.box.width() && box.height() == o.box.height() &&
                   cell == o.cell;
        }
    };

    struct Box {
        QSizeF size;
        Qt::Alignment horizontal = Qt::AlignLeft;
        Qt::Alignment vertical = Qt::AlignTop;
        double line_height = 1.0;  // a multiple of the font's line, as Text's proportional lineHeight
    };

    // Lays out text in the box with the atlas's glyphs (missing ones added to it). The quads
    // that differ from the last layout are marked for the next sync.
    void set_text(QStringView text, GlyphAtlas& atlas, const Box& box);
    void set_text(const QString& text, GlyphAtlas& atlas, const Box& box) { set_text(QStringView(text), atlas, box); }

    const std::vector<Quad>& quads() const { return quads_; }
    // The glyph slots in the geometry: the longest string so far (shorter ones leave the rest empty).
    int capacity() const { return int(slots_.size()); }
    // The slots to rewrite at the next sync, in order.
    std::vector<int> changed_slots() const;
    bool has_changed_slots() const { return std::find(dirty_.begin(), dirty_.end(), true) != dirty_.end(); }
    // The string's pen advance and its line height (a Text's implicit size).
    double advance() const { return advance_; }
    double height() const { return height_; }

    // A geometry for the quads (textured points, indexed triangles).
    static QSGGeometry* make_geometry();
    // Writes the changed slots into geometry (every slot when its size, the atlas image's size or
    // the scene offset changed). scene is where the item's origin lands in the scene, in device
    // pixels per unit dpr; snap false (an item turned or scaled) leaves positions unrounded;
    // origin is where the text's origin sits in the geometry's item (a host's), added to every
    // vertex. False when nothing was written.
    bool sync(QSGGeometry* geometry, QSize atlas_size, QPointF scene, double dpr, bool snap, QPointF origin = {});

    // The vertices of slot i as the last sync wrote them (four, clockwise from the top left).
    static const Vertex* slot_vertices(const QSGGeometry* geometry, int i);

    // The glyphs a text drawn through its material's uniforms may have (GlyphTextNode; a longer
    // one is drawn from its vertices).
    static constexpr int UNIFORM_SLOTS = 16;
    // Each slot's quad as the shader takes it: left, top, right, bottom in the item's frame, and
    // its corners in the atlas.
    struct SlotQuads {
        float rect[UNIFORM_SLOTS][4];
        float uv[UNIFORM_SLOTS][4];
    };
    // As the sync into a geometry, into quads (capacity() at most UNIFORM_SLOTS): the changed
    // slots, or every one when fresh (nothing written there yet) or when the atlas image's size,
    // the scene offset or the origin changed. False when nothing was written.
    bool sync(SlotQuads& quads, bool fresh, QSize atlas_size, QPointF scene, double dpr, bool snap, QPointF origin = {});

private:
    // The slots to write (every one when all) handed to put(slot, x0, y0, x1, y1, u0, v0, u1, v1).
    template <class Put>
    bool sync_slots(bool all, QSize atlas_size, QPointF scene, double dpr, bool snap, QPointF origin, Put put);

    std::vector<Quad> quads_;
    std::vector<Quad> slots_;     // what each geometry slot should hold
    std::vector<bool> dirty_;
    double advance_ = 0, height_ = 0;
    // What the geometry was last written with.
    QSize synced_atlas_size_;
    QPointF synced_scene_{-1e9, -1e9};
    QPointF synced_origin_;
    bool synced_snap_ = false;
};

class GlyphText;
class GlyphTextNode;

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
    ~GlyphFeed() override;
    const QString& text() const { return text_; }
    // Tells its glyph texts and emits textChanged, only for a different text.
    void set_text(const QString& text);
    // The same from UTF-8 (a formatter's text): compared in place, and an ASCII text is copied
    // into the text held, so a value that changes with every sample makes no string.
    void set_utf8(std::string_view text);

signals:
    void textChanged();

private:
    friend class GlyphText;
    void changed();

    QString text_;
    std::vector<GlyphText*> readers_;  // the glyph texts it feeds, told before textChanged
};

// Draws the glyph texts placed on it (GlyphText.host) in its own node tree, below whatever a
// subclass draws above them (paint_above). A hosted text is still an item of the look, which
// places, sizes, colours and shows it as any other; the host takes each text's layout at its
// sync, at the text's place relative to the host: the positions of the items between the text
// and the host's parent item, which must hold both (turns and scales on the way are not
// followed: the text is placed by its translation only). The text tells its host when its
// string, layout, visibility or own place changed; an owner whose look can move the texts
// otherwise (a new style, size or number of laps) calls place_texts().
class GlyphHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GlyphHost(QQuickItem* parent = nullptr);
    ~GlyphHost() override;

    // Takes every text's place again at the next sync (and asks for it).
    void place_texts();
    // The texts placed on it, in the order they are drawn.
    const std::vector<GlyphText*>& texts() const { return texts_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    // A subclass's nodes above the texts: given what it returned last time (null at first), it
    // returns the node to keep (null for none).
    virtual QSGNode* paint_above(QSGNode* old) { return old; }

private:
    friend class GlyphText;
    void attach(GlyphText* text);
    void detach(GlyphText* text);
    // The text's string or layout changed; moved: its place may have changed too.
    void text_changed(GlyphText* text, bool moved);

    std::vector<GlyphText*> texts_;
    std::vector<bool> dirty_;    // per text: its layout changed since the last sync
    bool texts_changed_ = true;  // attached or detached since the last sync
    bool place_all_ = true;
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
    // The item that draws it (null: it draws itself).
    Q_PROPERTY(velmor::uix::GlyphHost* host READ host WRITE set_host NOTIFY hostChanged)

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
    GlyphHost* host() const { return host_; }
    void set_host(GlyphHost* host);

    const GlyphLayout& layout() const { return layout_; }
    GlyphAtlas* atlas() const { return atlas_.get(); }

signals:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void alignmentChanged();
    void feedChanged();
    void hostChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

private:
    friend class GlyphFeed;
    friend class GlyphHost;
    void show(QStringView text);
    void take_feed_text();
    void relayout();
    void take_atlas();
    // Brings node up to the text: the atlas's texture and the quads that changed. scene is
    // where the text's origin lands in the scene, origin where it sits in the node's item.
    bool sync_node(GlyphTextNode* node, QQuickWindow* window, QPointF scene, double dpr, bool snap, QPointF origin);

    QString text_;
    QFont font_;
    QColor color_{Qt::black};
    GlyphLayout::Box box_;
    std::shared_ptr<GlyphAtlas> atlas_;
    GlyphLayout layout_;
    QPointer<GlyphFeed> feed_;
    QPointer<GlyphHost> host_;
};

}  // namespace velmor::uix
