#pragma once
// The changing texts of one car (zone temperatures, brakes, pressures, sensor values) drawn by
// one item: every text is an OverviewLabel, an item without contents that the look places and
// sizes as it would a text (its box, font, colour and alignment), and the car's OverviewLabels
// draws them all as glyph quads of the kit's atlases, one geometry node per atlas (font and
// colour). A pass of the panel over its samples reaches the layer by one call: the labels whose
// element's text or colour changed are laid out again and the layer updates once, instead of
// one item, one binding and one node per text.
//
// A label too wide for its box is scaled down around its alignment point (the left edge, the
// middle or the right edge, at half height), as a Text fitted by scale; an unscaled label has
// its pen on whole device pixels, as the scene graph draws text.

#include "uix/kit/glyph_atlas.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSGGeometryNode>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace velmor::gauges {

class OverviewElement;
class OverviewPanel;
class OverviewLabels;

class OverviewLabel : public QQuickItem {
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
    ~OverviewLabel() override;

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
    const QString& shown_text() const { return laid_text_; }
    QColor shown_color() const { return atlas_ ? atlas_->color() : QColor(); }
    double shown_scale() const { return scale_; }
    bool shown() const { return shown_; }

signals:
    void elementChanged();
    void fontChanged();
    void colorChanged();
    void alignmentChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

private:
    friend class OverviewLabels;
    // The layer's copy of what the label draws, written on the GUI thread.
    struct Glyph {
        QPointF pen;  // on the baseline, in the label's box
        QRectF box;   // from the pen
        QRect cell;   // in the atlas image
    };

    OverviewPanel* panel() const;
    void register_with(OverviewPanel* panel);
    // Something the layer places by (size, place, visibility, an ancestor's place) changed.
    void placement_changed();
    void follow_ancestors();
    // The atlas of the font in colour c, kept per colour while the font stays.
    const std::shared_ptr<uix::GlyphAtlas>& atlas_for(const QColor& c);

    QPointer<OverviewElement> element_;
    QPointer<OverviewPanel> registered_;
    QFont font_;
    QColor color_{Qt::black};
    bool element_color_ = false;
    Qt::Alignment horizontal_ = Qt::AlignHCenter;
    std::vector<QMetaObject::Connection> ancestor_links_;
    std::vector<std::pair<QRgb, std::shared_ptr<uix::GlyphAtlas>>> atlases_;

    // Laid out by the layer.
    std::shared_ptr<uix::GlyphAtlas> atlas_;
    QString laid_text_;
    std::vector<Glyph> glyphs_;
    double scale_ = 1;
    QPointF origin_;   // the point the fit scales around, in the label's box
    QPointF offset_;   // the label's origin in the layer
    bool shown_ = false;
};

class OverviewLabels : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The car whose labels this layer draws: those under source (all of them without one). A
    // look draws each part of the car's labels right after that part, so that they lie over its
    // pictures and under the parts that come after it, as texts of their own would.
    Q_PROPERTY(velmor::gauges::OverviewPanel* panel READ panel WRITE set_panel NOTIFY panelChanged)
    Q_PROPERTY(QQuickItem* source READ source WRITE set_source NOTIFY panelChanged)

public:
    explicit OverviewLabels(QQuickItem* parent = nullptr);
    ~OverviewLabels() override;

    OverviewPanel* panel() const { return panel_; }
    void set_panel(OverviewPanel* panel);
    QQuickItem* source() const { return source_; }
    void set_source(QQuickItem* source);
    // The labels this layer draws, in the panel's order (as of the last placing).
    const std::vector<OverviewLabel*>& labels() const { return mine_; }

    // The panel's pass over its samples ended: labels whose text or colour changed are laid out
    // again, and the layer updates once.
    void texts_changed();
    // A label was added, went or changed its font, place or visibility: everything is placed again
    // before the next frame.
    void labels_changed();
    // A label went: it is dropped at once (nothing draws it any more) and the rest placed again.
    void label_gone(OverviewLabel* label);

    // Atlases drawn (one geometry node each) at the last frame, and the glyph quads laid out.
    int node_count() const { return synced_nodes_; }
    int glyph_count() const;

signals:
    void panelChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    // Lays out the label's text; true when what it draws changed.
    bool lay_out(OverviewLabel& label);
    // Labels grouped by atlas, in the order their atlases were first drawn; a group is one
    // geometry node (made, kept and deleted on the scene graph's side, in updatePaintNode).
    struct Group {
        std::shared_ptr<uix::GlyphAtlas> atlas;
        std::vector<OverviewLabel*> labels;
        bool dirty = true;
        QSGGeometryNode* node = nullptr;
    };
    Group& group_of(const std::shared_ptr<uix::GlyphAtlas>& atlas);
    void mark_dirty(const uix::GlyphAtlas* atlas);
    // The label left its group (a new atlas, or it went).
    void leave_group(OverviewLabel* label, const uix::GlyphAtlas* atlas);
    void regroup();
    void drop_labels();

    QPointer<OverviewPanel> panel_;
    QPointer<QQuickItem> source_;
    QMetaObject::Connection panel_link_;
    std::vector<OverviewLabel*> mine_;
    std::vector<Group> groups_;
    bool placed_ = false;
    // The nodes are made again at the next frame (the groups were rebuilt).
    bool rebuild_nodes_ = true;
    // What the vertices were last written for: the layer's place in the scene (its fraction of
    // a device pixel) and whether pens are snapped.
    QPointF synced_fraction_{-1, -1};
    bool synced_snap_ = false;
    int synced_nodes_ = 0;
};

}  // namespace velmor::gauges
