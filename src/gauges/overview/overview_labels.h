#pragma once
// The changing texts of a car (zone temperatures, brakes, pressures, sensor values) drawn by
// label layers: every text is an OverviewLabel, a part the look places and sizes as it would a
// text (its box, font, colour and alignment), and an OverviewLabels layer draws the labels under
// its source as glyph quads of the kit's atlases (one a font and colour), all in one geometry
// node over one texture: the sheet of the atlases its labels use. At the end of a pass the
// labels whose element's text or colour changed are laid out again and the layer updates once,
// instead of one item, one binding and one node per text.
//
// A label too wide for its box is scaled down around its alignment point (the left edge, the
// middle or the right edge, at half height), as a Text fitted by scale; an unscaled label has
// its pen on whole device pixels, as the scene graph draws text.

#include "gauges/overview/overview_parts.h"
#include "uix/kit/glyph_atlas.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSGGeometryNode>
#include <QString>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace velmor::gauges {

class OverviewElement;
class OverviewLabels;

class OverviewLabel : public velmor::gauges::OverviewPart {
    Q_OBJECT
    QML_ELEMENT
    // The element whose value text the label shows (null: nothing).
    Q_PROPERTY(velmor::gauges::OverviewElement* element READ element WRITE set_element NOTIFY elementChanged)
    Q_PROPERTY(QFont font READ font WRITE set_font NOTIFY fontChanged)
    // The text's colour, unless it follows the element's label colour (a zone's heat step).
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    Q_PROPERTY(bool element_color READ element_color WRITE set_element_color NOTIFY colorChanged)
    Q_PROPERTY(Qt::Alignment horizontal_alignment READ horizontal_alignment WRITE set_horizontal_alignment NOTIFY
                   alignmentChanged)

public:
    explicit OverviewLabel(QQuickItem* parent = nullptr);

    OverviewElement* element() const { return element_; }
    void set_element(OverviewElement* element);
    QFont font() const { return font_; }
    void set_font(const QFont& font);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    bool element_color() const { return element_color_; }
    void set_element_color(bool on);
    Qt::Alignment horizontal_alignment() const { return horizontal_; }
    void set_horizontal_alignment(Qt::Alignment a);
    // What the layer drew last: the text (empty while hidden), its colour, and the scale that
    // fits it into the box.
    QString shown_text() const;
    QColor shown_color() const { return atlas_ ? atlas_->color() : QColor(); }
    double shown_scale() const { return scale_; }
    bool shown() const { return shown_; }

signals:
    void elementChanged();
    void fontChanged();
    void colorChanged();
    void alignmentChanged();

protected:
    OverviewPanel* owner() const override;

private:
    friend class OverviewLabels;
    // The layer's copy of what the label draws, written on the GUI thread: in floats, so that a
    // glyph is half a cache line.
    struct Glyph {
        float pen_x, pen_y;          // on the baseline, in the label's box
        float box_x, box_y, box_w, box_h;  // from the pen
        qint16 cell_x, cell_y, cell_w, cell_h;  // in the atlas image
    };

    // The atlas of the font in colour c, kept per colour while the font stays.
    const std::shared_ptr<uix::GlyphAtlas>& atlas_for(const QColor& c);
    // Keeps an atlas of the font (one the gauge made for the colours the label takes).
    void keep_atlas(const std::shared_ptr<uix::GlyphAtlas>& atlas);

    // What the layer reads at every frame that lays the label out, together after the part's
    // offset (a frame finds them cold): a few lines instead of one a field group.
    FollowedPointer<OverviewElement> element_;
    // Laid out by the layer: for what (false until the first layout after a placing), with what.
    bool laid_ = false;
    bool shown_ = false;
    bool visible_ = false;  // as of the last placing (a change places again)
    bool element_color_ = false;
    bool run_dirty_ = true;
    quint32 laid_serial_ = 0;
    QRgb laid_rgb_ = 0;
    int sheet_y_ = -1;  // the atlas's top in the layer's sheet (-1: not in it)
    // Its quads in the layer's node: a run of its own (room for a few more glyphs), rewritten
    // only when it was laid out again since the last frame.
    int run_first_ = 0;
    int run_room_ = 0;
    int run_used_ = 0;  // quads written at the last write (the rest of the run is empty)
    // The glyphs a layout changed since the run was written (bit k: glyph k; every bit: the
    // whole run): a new number whose changed digits are as wide as the old ones keeps the other
    // glyphs and their quads.
    quint32 changed_glyphs_ = ~0u;
    // The text laid out, while it fits in laid_text_, and which of its characters have a quad.
    static constexpr int LAID_ROOM = 16;
    int laid_length_ = -1;  // -1: none, or longer than the room
    quint32 laid_quads_ = 0;  // bit i: character i has a quad
    QRgb color_rgb_ = QColor(Qt::black).rgba();
    double scale_ = 1;
    QPointF origin_;  // the point the fit scales around, in the label's box
    std::shared_ptr<uix::GlyphAtlas> atlas_;
    std::vector<Glyph> glyphs_;
    char16_t laid_text_[LAID_ROOM] = {};
    // Read when the label is laid out whole.
    Qt::Alignment horizontal_ = Qt::AlignHCenter;
    // The box as of the last placing (a change places again).
    double box_w_ = 0, box_h_ = 0;
    QMetaObject::Connection element_gone_;

    QFont font_;
    QString font_key_ = font_.key();
    QColor color_{Qt::black};
    std::vector<std::pair<QRgb, std::shared_ptr<uix::GlyphAtlas>>> atlases_;
};

class OverviewLabels : public velmor::gauges::OverviewLayer {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OverviewLabels(QQuickItem* parent = nullptr);

    // Labels whose element's text or colour changed are laid out again at the next frame; the
    // layer updates once.
    void values_changed() override;

    // The labels drawn, in the order drawn (as of the last placing).
    std::vector<OverviewLabel*> labels() const;
    // The glyph quads laid out, and the atlases the sheet holds.
    int glyph_count() const;
    // The labels whose quads the last frame wrote.
    int last_written_labels() const { return last_written_labels_; }
    // The glyph quads the last frame wrote (a label's changed digits only, when they changed in place).
    int last_written_glyphs() const { return last_written_glyphs_; }
    int sheet_atlases() const { return int(sheet_slots_.size()); }
    // Counts the sheets made (each a texture at the next frame).
    int sheets_made() const { return sheet_serial_; }

protected:
    bool takes(const OverviewPart* part) const override;
    void placed() override;
    void forget(OverviewPart* part) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    // What a label's element shows: whether the label shows a text, the text's serial, the
    // label's colour and the text.
    struct Seen {
        bool shown = false;
        quint32 serial = 0;
        QRgb rgb = 0;
        QStringView text;
    };
    static Seen seen_now(const OverviewLabel& label);
    // Lays out the label's text as seen; true when what it draws changed.
    bool lay_out(OverviewLabel& label, const Seen& seen);
    // A text of as many characters as the one laid out, whose changed characters have quads as
    // wide as those they replace (digits of one width, as most fonts draw them): the changed
    // glyphs are rewritten where they are, the others and every pen stay. False when it is not
    // such a text (nothing changed then).
    static bool lay_out_in_place(OverviewLabel& label, QStringView text);
    // The sheet: the images of the atlases the labels use, one under the other, made again when
    // a label takes an atlas the sheet lacks or an atlas drew more glyphs. All the layer's glyphs
    // are quads of one node over this one texture, in the labels' order.
    struct SheetSlot {
        std::shared_ptr<uix::GlyphAtlas> atlas;
        int generation = 0;
        int y = 0;  // the atlas image's top in the sheet
    };
    const SheetSlot* slot_of(const uix::GlyphAtlas* atlas) const;
    // True when the sheet holds every label's atlas as it is now. Each atlas is read only when
    // some atlas changed since the sheet was last found current, or a label took another.
    bool sheet_current();
    quint64 sheet_seen_changes_ = 0;
    bool atlas_taken_ = false;  // a label took another atlas since the sheet was made
    // A new sheet of the atlases in use (those no label uses dropped when compact).
    void make_sheet(bool compact);

    // What a pass compares for every label, packed in the order drawn (the labels' own objects
    // lie apart, each a cold line or more at every sample): its element, the label's settings
    // as of the last placing, and what it was last laid out for.
    struct Watch {
        const OverviewElement* element = nullptr;
        OverviewLabel* label = nullptr;
        quint32 serial = 0;
        QRgb rgb = 0;
        QRgb color_rgb = 0;
        bool element_color = false;
        bool visible = false;
        bool shown = false;
        int queued = -1;  // its place in relaid_, or -1
    };
    void watch_labels();
    std::vector<Watch> watch_;
    // The labels (their watches) whose text or colour changed since the last frame, with the
    // text as the pass found it (the element's text is warm at the pass, cold again at the
    // frame): the frame lays them out and writes their runs, so that a label's data is read once
    // a sample, where its quads are written, and the element's not again.
    struct Relaid {
        static constexpr int ROOM = 13;  // a longer text is read from the element
        int watch = 0;
        quint16 length = 0;
        char16_t text[ROOM];
    };
    std::vector<Relaid> relaid_;
    std::vector<OverviewLabel*> relaid_labels_;  // the frame's, laid out (its room kept)

    QImage sheet_;
    std::vector<SheetSlot> sheet_slots_;
    int sheet_serial_ = 0;
    // Every label's run laid out and written again at the next frame; labels_dirty_: some
    // labels' runs rewritten.
    bool dirty_ = true;
    bool labels_dirty_ = false;
    // What the vertices were last written for: the layer's place in the scene (its fraction of
    // a device pixel) and whether pens are snapped.
    QPointF synced_fraction_{-1, -1};
    bool synced_snap_ = false;
    // The layer's transform to the scene, worked out again only after a placing or a move,
    // turn, scale or new parent of the layer or an ancestor: walking the ancestors reads each one's data,
    // cold at every frame.
    void follow_scene();
    QTransform scene_transform_;
    bool scene_known_ = false;
    std::vector<QMetaObject::Connection> scene_links_;
    int last_written_labels_ = 0;
    int last_written_glyphs_ = 0;
};

}  // namespace velmor::gauges
