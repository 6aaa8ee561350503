#pragma once
// What a look test can see of a drawn screen being wrong: a text wider than its box (its
// painted text runs past its item where nothing elides or wraps it), a text of a gauge painted
// outside its gauge's box, a value that shows nothing, and a box lying under another that covers it (a gauge under the
// playback bar). Each finding is one line naming the item and its text.
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmor::testing {

// Whether the item draws a text: a Text, or a glyph text (the values that change with every sample).
inline bool look_is_text(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("velmor::uix::GlyphText");
}

// Whether the item and every item above it are visible and not fully transparent.
inline bool look_is_shown(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.01) return false;
    return true;
}

// The rectangle a text item paints, in the coordinates of within (a Text paints its painted
// size placed by its alignment; a glyph text its implicit size, centred).
inline QRectF look_painted_rect(const QQuickItem* text, const QQuickItem* within) {
    const bool glyphs = text->inherits("velmor::uix::GlyphText");
    const QSizeF painted(glyphs ? text->implicitWidth() : text->property("paintedWidth").toDouble(),
                         glyphs ? text->implicitHeight() : text->property("paintedHeight").toDouble());
    double x = (text->width() - painted.width()) / 2, y = (text->height() - painted.height()) / 2;
    if (!glyphs) {
        const int h = text->property("effectiveHorizontalAlignment").toInt();
        const int v = text->property("verticalAlignment").toInt();
        if (h & Qt::AlignLeft) x = text->property("leftPadding").toDouble();
        else if (h & Qt::AlignRight) x = text->width() - painted.width() - text->property("rightPadding").toDouble();
        if (v & Qt::AlignTop) y = text->property("topPadding").toDouble();
        else if (v & Qt::AlignBottom) y = text->height() - painted.height() - text->property("bottomPadding").toDouble();
    }
    return text->mapRectToItem(within, QRectF(x, y, painted.width(), painted.height()));
}

inline QString look_name(const QQuickItem* item) {
    const QString text = item->property("text").toString().left(40);
    return QStringLiteral("%1 \"%2\"").arg(item->objectName().isEmpty() ? QString(item->metaObject()->className())
                                                                         : item->objectName(),
                                             text);
}

inline QString look_rect_text(const QRectF& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x(), 0, 'f', 0).arg(r.y(), 0, 'f', 0).arg(r.width(), 0, 'f', 0).arg(r.height(), 0, 'f', 0);
}

// Every shown text under root with something to show; a list's rows (the content of a
// flickable) scroll in and out of their view by design and are left out.
inline void look_collect_texts(QQuickItem* root, QList<QQuickItem*>& out) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0.01 || child->inherits("QQuickFlickable")) continue;
        if (look_is_text(child) && !child->property("text").toString().trimmed().isEmpty()) out << child;
        look_collect_texts(child, out);
    }
}

// Texts under root that are wider (or higher) than their own box while nothing elides or
// wraps them: a label cut by its border, or running over its neighbours.
inline QStringList look_texts_wider_than_their_box(QQuickItem* root) {
    QStringList out;
    QList<QQuickItem*> texts;
    look_collect_texts(root, texts);
    for (QQuickItem* t : texts) {
        if (!look_is_shown(t)) continue;
        if (!t->inherits("QQuickText")) {
            // A glyph text paints its glyphs centred on its box, whatever the box's width; one
            // that is scaled down to its box (the lap times are) fits at its scale.
            const double drawn = t->implicitWidth() * t->scale();
            if (t->width() > 0 && drawn > t->width() + 1.5)
                out << QStringLiteral("%1 is %2 wide in a box %3 wide").arg(look_name(t)).arg(drawn, 0, 'f', 0).arg(t->width(), 0, 'f', 0);
            continue;
        }
        if (t->property("elide").toInt() != 0 || t->property("truncated").toBool()) continue;
        const double w = t->width(), cw = t->property("contentWidth").toDouble();
        const bool wraps = t->property("wrapMode").toInt() != 0;
        if (w > 0 && !wraps && cw > w + 1.5)
            out << QStringLiteral("%1 is %2 wide in a box %3 wide").arg(look_name(t)).arg(cw, 0, 'f', 0).arg(w, 0, 'f', 0);
    }
    return out;
}

// Values under root that show nothing: a shown glyph text (a value that changes with every
// sample) with a box to draw in and an empty text, as a value blinking or not read yet.
inline QStringList look_values_blank(QQuickItem* root) {
    QStringList out;
    if (!root || !look_is_shown(root)) return out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || child->opacity() <= 0.01) continue;
            if (child->inherits("velmor::uix::GlyphText") && child->width() > 0 && child->height() > 0 &&
                child->property("text").toString().trimmed().isEmpty())
                out << QStringLiteral("%1 %2 shows nothing")
                           .arg(look_name(child), look_rect_text(child->mapRectToScene(QRectF(0, 0, child->width(), child->height()))));
            walk(child);
        }
    };
    walk(root);
    return out;
}

// Texts under box painted outside it (by more than a pixel): cut by a clipping parent, or over
// the neighbouring gauge.
inline QStringList look_texts_outside(QQuickItem* box, const QString& what) {
    QStringList out;
    QList<QQuickItem*> texts;
    look_collect_texts(box, texts);
    const QRectF inside = QRectF(0, 0, box->width(), box->height()).adjusted(-1, -1, 1, 1);
    for (QQuickItem* t : texts) {
        if (!look_is_shown(t)) continue;
        const QRectF painted = look_painted_rect(t, box);
        if (painted.isEmpty() || inside.contains(painted)) continue;
        out << QStringLiteral("%1 of %2 is painted at %3, outside %4")
                   .arg(look_name(t), what, look_rect_text(painted), look_rect_text(inside.adjusted(1, 1, -1, -1)));
    }
    return out;
}

// Texts in the content of a flickable that scrolls only up and down (a raw channels element,
// a list) painted past its left or right side: scrolling never brings them into view.
inline QStringList look_texts_cut_sideways(QQuickItem* root) {
    QStringList out;
    if (!root || !look_is_shown(root)) return out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || child->opacity() <= 0.01) continue;
            const bool sideways = child->property("contentWidth").toDouble() > child->width() + 1;
            if (child->inherits("QQuickFlickable") && !sideways) {
                QList<QQuickItem*> texts;
                if (auto* content = child->property("contentItem").value<QQuickItem*>()) look_collect_texts(content, texts);
                for (QQuickItem* t : texts) {
                    if (!look_is_shown(t)) continue;
                    const QRectF painted = look_painted_rect(t, child);
                    if (painted.isEmpty() || (painted.left() >= -1 && painted.right() <= child->width() + 1)) continue;
                    out << QStringLiteral("%1 is painted at %2, past the sides of its view %3 wide")
                               .arg(look_name(t), look_rect_text(painted))
                               .arg(child->width(), 0, 'f', 0);
                }
            }
            walk(child);
        }
    };
    walk(root);
    return out;
}

// Whether box lies inside the parent (by more than a pixel), both mapped to the window.
inline QString look_outside_parent(const QQuickItem* box, const QQuickItem* parent, const QString& what,
                                   const QString& parent_name) {
    const QRectF r = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    const QRectF p = parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
    if (p.adjusted(-1, -1, 1, 1).contains(r)) return {};
    return QStringLiteral("%1 %2 reaches outside the %3 %4").arg(what, look_rect_text(r), parent_name, look_rect_text(p));
}

// Whether box, as far as it shows in its clipping view, lies under cover (both mapped to the
// window); the view may be null.
inline QString look_under(const QQuickItem* box, const QQuickItem* view, const QQuickItem* cover, const QString& what,
                          const QString& cover_name) {
    if (!look_is_shown(cover) || !look_is_shown(box)) return {};
    QRectF r = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    if (view) r = r.intersected(view->mapRectToScene(QRectF(0, 0, view->width(), view->height())));
    const QRectF c = cover->mapRectToScene(QRectF(0, 0, cover->width(), cover->height()));
    const QRectF both = r.intersected(c);
    if (both.width() <= 1 || both.height() <= 1) return {};
    return QStringLiteral("%1 %2 lies under the %3 %4").arg(what, look_rect_text(r), cover_name, look_rect_text(c));
}

}  // namespace velmor::testing
