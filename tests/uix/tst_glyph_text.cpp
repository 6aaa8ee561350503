// The drawing kit's glyph text: the atlas holds every glyph a value may show with the font's own
// advances, the layout places a string in its box and rewrites only the quads that changed, the
// item's sizes follow a QML Text of the same font, and what it draws lands where a Text draws.
#include "uix/kit/glyph_atlas.h"
#include "uix/kit/glyph_text.h"

#include "support/look_window.h"
#include "support/shots.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QSGRendererInterface>

#include "uix/uix_plugins.h"

#include <memory>

using velmor::testing::LookWindow;
using velmor::uix::GlyphAtlas;
using velmor::uix::GlyphLayout;
using velmor::uix::GlyphText;

namespace {

QFont glyph_font(const QString& family, int px, bool bold) {
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Whether any pixel of the atlas image inside r is not transparent.
bool glyph_cell_has_ink(const QImage& image, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

// The box around every pixel of image inside area that differs from the background by more than a little.
QRect glyph_ink_box(const QImage& image, const QRect& area, QColor background) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            if (d > 90) box |= QRect(x, y, 1, 1);
        }
    return box;
}

}  // namespace

class TestGlyphText : public QObject {
    Q_OBJECT

    // Shows the QML body (Velmor.Uix.Impl as U) in the window and grabs it: a null picture where
    // the software renderer draws, which draws no custom geometry.
    static void draw(LookWindow& w, QQmlComponent& c, const QString& body, QImage* shot) {
        QVERIFY2(w.add_uix_body(c, body), qPrintable(c.errorString()));
        QVERIFY(w.exposed());
        QTest::qWait(50);
        *shot = w.draws_custom_nodes() ? w.get()->grabWindow() : QImage();
    }
private slots:
    void atlas_holds_value_glyphs_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("small regular") << glyph_font("Roboto", 12, false);
        QTest::newRow("large bold") << glyph_font("Roboto", 78, true);
        QTest::newRow("default family") << glyph_font(QString(), 31, false);
    }

    // Every character a value text may hold is drawn up front, with the font's own advance and
    // ink inside its cell; a character outside the set is added on first use without moving
    // the glyphs already drawn.
    void atlas_holds_value_glyphs() {
        QFETCH(QFont, font);
        GlyphAtlas atlas(font, Qt::white);
        const QFontMetricsF fm(font);
        QCOMPARE(atlas.ascent(), fm.ascent());
        for (QChar c : GlyphAtlas::value_characters()) {
            const GlyphAtlas::Glyph* g = atlas.find(c);
            QVERIFY2(g, qPrintable(QString("missing '%1'").arg(c)));
            QVERIFY2(std::abs(g->advance - fm.horizontalAdvance(c)) < 1.0, qPrintable(QString(c)));
            if (c == ' ') continue;
            QVERIFY2(QRect(QPoint(), atlas.image().size()).contains(g->cell), qPrintable(QString(c)));
            QVERIFY2(glyph_cell_has_ink(atlas.image(), g->cell), qPrintable(QString(c)));
            // The cell covers the glyph's ink as the font measures it.
            QVERIFY2(g->box.contains(fm.boundingRect(c)), qPrintable(QString(c)));
        }
        for (QChar c : QStringLiteral("0123456789-.:"))
            QCOMPARE(atlas.advance(QString(c) + c), 2 * fm.horizontalAdvance(c));

        const GlyphAtlas::Glyph zero = *atlas.find('0');
        const QImage zero_before = atlas.image().copy(zero.cell);
        const int generation = atlas.generation();
        QVERIFY(!atlas.find(QChar(0x00C9)));
        const GlyphAtlas::Glyph& added = atlas.glyph(QChar(0x00C9));
        QVERIFY(glyph_cell_has_ink(atlas.image(), added.cell));
        QVERIFY(atlas.generation() > generation);
        QCOMPARE(atlas.find('0')->cell, zero.cell);
        QCOMPARE(atlas.image().copy(zero.cell), zero_before);
    }

    void atlas_cells_are_its_glyphs_data() { atlas_holds_value_glyphs_data(); }

    // A glyph as a cell is the glyph (an ASCII one from the atlas's table, another from its
    // glyphs), for one drawn up front and for one added on first use; a glyph added counts as a
    // change of the atlases' images, a glyph looked up again does not.
    void atlas_cells_are_its_glyphs() {
        QFETCH(QFont, font);
        GlyphAtlas atlas(font, Qt::white);
        const auto same = [](const GlyphAtlas::Cell& c, const GlyphAtlas::Glyph& g) {
            return QRect(c.cell_x, c.cell_y, c.cell_w, c.cell_h) == g.cell &&
                   QRectF(c.box_x, c.box_y, c.box_w, c.box_h) == g.box && c.advance == g.advance;
        };
        for (QChar c : GlyphAtlas::value_characters() + QChar(0x00B0))
            QVERIFY2(same(atlas.cell(c), atlas.glyph(c)), qPrintable(QString(c)));
        const quint64 changes = GlyphAtlas::image_changes();
        QCOMPARE(atlas.cell('7').advance, atlas.glyph('7').advance);
        QCOMPARE(GlyphAtlas::image_changes(), changes);
        for (QChar added : {QChar('Q'), QChar(0x00C9)}) {
            QVERIFY(!atlas.find(added));
            const GlyphAtlas::Cell cell = atlas.cell(added);
            QVERIFY(GlyphAtlas::image_changes() > changes);
            QVERIFY(same(cell, *atlas.find(added)));
        }
    }

    void atlas_shared_by_font_and_colour() {
        const QFont f = glyph_font("Roboto", 20, false);
        const auto a = GlyphAtlas::shared(f, Qt::white);
        QCOMPARE(GlyphAtlas::shared(f, Qt::white).get(), a.get());
        QVERIFY(GlyphAtlas::shared(f, Qt::red).get() != a.get());
        QVERIFY(GlyphAtlas::shared(glyph_font("Roboto", 20, true), Qt::white).get() != a.get());
    }

    void layout_alignment_data() {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<double>("x_share");  // of the room left beside the text
        QTest::addColumn<double>("y_share");
        QTest::newRow("top left") << int(Qt::AlignLeft) << int(Qt::AlignTop) << 0.0 << 0.0;
        QTest::newRow("centre") << int(Qt::AlignHCenter) << int(Qt::AlignVCenter) << 0.5 << 0.5;
        QTest::newRow("bottom right") << int(Qt::AlignRight) << int(Qt::AlignBottom) << 1.0 << 1.0;
        QTest::newRow("top centre") << int(Qt::AlignHCenter) << int(Qt::AlignTop) << 0.5 << 0.0;
        QTest::newRow("right, vertical centre") << int(Qt::AlignRight) << int(Qt::AlignVCenter) << 1.0 << 0.5;
    }

    // The pen starts where the alignment puts the string's advance in the box, on the baseline at
    // the font's ascent below the line's top, and walks on by each glyph's advance.
    void layout_alignment() {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(double, x_share);
        QFETCH(double, y_share);
        GlyphAtlas atlas(glyph_font("Roboto", 30, false), Qt::white);
        GlyphLayout layout;
        const QSizeF size(300, 120);
        layout.set_text("-12.5", atlas, {.size = size, .horizontal = Qt::Alignment(horizontal), .vertical = Qt::Alignment(vertical)});
        const double advance = atlas.advance("-12.5");
        QCOMPARE(layout.advance(), advance);
        QCOMPARE(layout.height(), std::ceil(atlas.line_height()));
        QCOMPARE(int(layout.quads().size()), 5);
        const QPointF first = layout.quads().front().pen;
        QCOMPARE(first.x(), (size.width() - advance) * x_share);
        QCOMPARE(first.y(), (size.height() - layout.height()) * y_share + atlas.ascent());
        double pen = first.x();
        for (const GlyphLayout::Quad& q : layout.quads()) {
            QCOMPARE(q.pen.x(), pen);
            QCOMPARE(q.pen.y(), first.y());
            QCOMPARE(q.cell, atlas.find(q.c)->cell);
            pen += atlas.find(q.c)->advance;
        }
    }

    // A text of glyphs the atlas has not drawn yet, so many that its table of them grows while
    // the text is laid out: every quad is its own glyph's (the sanitizer build also sees no read
    // of a moved glyph).
    void layout_of_many_new_glyphs() {
        GlyphAtlas atlas(glyph_font("Roboto", 20, false), Qt::white);
        QString text;
        for (char16_t c = u'\u0410'; c < u'\u0410' + 40; ++c) text += QChar(c);  // Cyrillic capitals
        GlyphLayout layout;
        layout.set_text(text, atlas, {.size = {2000, 40}});
        QCOMPARE(int(layout.quads().size()), int(text.size()));
        double pen = layout.quads().front().pen.x();
        for (const GlyphLayout::Quad& q : layout.quads()) {
            const GlyphAtlas::Glyph* g = atlas.find(q.c);
            QVERIFY(g);
            QCOMPARE(q.cell, g->cell);
            QCOMPARE(q.box, g->box);
            QCOMPARE(q.pen.x(), pen);
            pen += g->advance;
        }
        QCOMPARE(layout.advance(), atlas.advance(text));
    }

    // A new string of the same advance rewrites the quads of the glyphs that changed and no
    // other; a longer one grows the geometry; an empty one empties every slot and keeps them.
    void layout_rewrites_only_changed_quads() {
        GlyphAtlas atlas(glyph_font("Roboto", 24, true), Qt::white);
        const QSize atlas_size = atlas.image().size();
        GlyphLayout layout;
        const GlyphLayout::Box box{.size = {200, 40}};
        std::unique_ptr<QSGGeometry> g(GlyphLayout::make_geometry());
        layout.set_text("123.4", atlas, box);
        QCOMPARE(layout.changed_slots(), (std::vector<int>{0, 1, 2, 3, 4}));
        QVERIFY(layout.sync(g.get(), atlas_size, {10, 20}, 1, true));
        QCOMPARE(g->vertexCount(), 20);
        QCOMPARE(g->indexCount(), 30);
        QVERIFY(layout.changed_slots().empty());
        QVERIFY(!layout.sync(g.get(), atlas_size, {10, 20}, 1, true));
        std::vector<GlyphLayout::Vertex> before(g->vertexDataAsTexturedPoint2D(), g->vertexDataAsTexturedPoint2D() + 20);

        layout.set_text("183.5", atlas, box);
        QCOMPARE(layout.changed_slots(), (std::vector<int>{1, 4}));
        QVERIFY(layout.sync(g.get(), atlas_size, {10, 20}, 1, true));
        const GlyphLayout::Vertex* v = g->vertexDataAsTexturedPoint2D();
        for (int slot : {0, 2, 3})
            for (int k = 0; k < 4; ++k) {
                QCOMPARE(v[4 * slot + k].x, before[size_t(4 * slot + k)].x);
                QCOMPARE(v[4 * slot + k].tx, before[size_t(4 * slot + k)].tx);
            }
        // The new glyph's texture corner is the '8' cell's.
        QCOMPARE(v[4].tx, float(atlas.find('8')->cell.x()) / float(atlas_size.width()));
        QVERIFY(v[4].tx != before[4].tx);

        layout.set_text("-1183.50", atlas, box);
        QCOMPARE(layout.capacity(), 8);
        QVERIFY(layout.sync(g.get(), atlas_size, {10, 20}, 1, true));
        QCOMPARE(g->vertexCount(), 32);

        layout.set_text("", atlas, box);
        QCOMPARE(layout.advance(), 0.0);
        QCOMPARE(layout.capacity(), 8);
        QVERIFY(layout.sync(g.get(), atlas_size, {10, 20}, 1, true));
        QCOMPARE(g->vertexCount(), 32);
        v = g->vertexDataAsTexturedPoint2D();
        for (int i = 0; i < 32; ++i) {
            QCOMPARE(v[i].x, 0.f);
            QCOMPARE(v[i].y, 0.f);
        }
    }

    // The pen is put on whole pixels of the scene, whatever fraction the item sits at; the item
    // moving by a fraction rewrites every quad.
    void layout_snaps_to_scene_pixels() {
        GlyphAtlas atlas(glyph_font("Roboto", 24, false), Qt::white);
        GlyphLayout layout;
        layout.set_text("7.25", atlas, {.size = {101.3, 40}, .horizontal = Qt::AlignHCenter});
        std::unique_ptr<QSGGeometry> g(GlyphLayout::make_geometry());
        for (const QPointF scene : {QPointF(10, 20), QPointF(10.4, 20.7), QPointF(3.5, 0.25)}) {
            QVERIFY(layout.sync(g.get(), atlas.image().size(), scene, 1, true));
            for (int i = 0; i < layout.capacity(); ++i) {
                const GlyphLayout::Vertex* q = GlyphLayout::slot_vertices(g.get(), i);
                const double sx = scene.x() + q[0].x, sy = scene.y() + q[0].y;
                QVERIFY2(std::abs(sx - std::round(sx)) < 1e-3 && std::abs(sy - std::round(sy)) < 1e-3,
                         qPrintable(QString("slot %1 at %2, %3").arg(i).arg(sx).arg(sy)));
            }
        }
    }

    void item_sizes_follow_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("line_height");
        QTest::newRow("bold digits") << "1234.5" << "family: 'Roboto'; pixelSize: 78; bold: true" << 1.0;
        QTest::newRow("line of 0.8") << "-0.25" << "family: 'Roboto'; pixelSize: 40; bold: true" << 0.8;
        QTest::newRow("line of 0.55") << "88" << "family: 'Roboto'; pixelSize: 53" << 0.55;
        QTest::newRow("line of 0.4") << "1:23.456" << "pixelSize: 31" << 0.4;
        QTest::newRow("letters") << "No data" << "pixelSize: 17" << 1.0;
        QTest::newRow("empty") << "" << "pixelSize: 20" << 1.0;
    }

    // A look binds to the implicit size (fit by scale, a label around the text) as it did to a
    // Text's, so both must agree.
    void item_sizes_follow_text() {
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(double, line_height);
        LookWindow w({300, 200});
        QQmlComponent c(&w.engine);
        const QString body = QString("Item {\n"
                                     "  property alias t: t\n  property alias g: g\n"
                                     "  Text { id: t; text: '%1'; font { %2 } lineHeight: %3; renderType: Text.NativeRendering }\n"
                                     "  U.GlyphText { id: g; text: '%1'; font { %2 } line_height: %3 }\n"
                                     "}\n")
                                 .arg(text, font)
                                 .arg(line_height);
        c.setData(("import QtQuick\nimport Velmor.Uix.Impl as U\n" + body).toUtf8(), QUrl("qrc:/tests/Sizes.qml"));
        std::unique_ptr<QObject> root(c.create());
        QVERIFY2(root, qPrintable(c.errorString()));
        auto* t = root->property("t").value<QQuickItem*>();
        auto* g = root->property("g").value<QQuickItem*>();
        QVERIFY(t && g);
        QCOMPARE(g->implicitWidth(), t->implicitWidth());
        QVERIFY2(std::abs(g->implicitHeight() - t->implicitHeight()) < 1e-6,
                 qPrintable(QString("%1 vs %2").arg(g->implicitHeight()).arg(t->implicitHeight())));
        QCOMPARE(g->width(), t->width());
        QCOMPARE(g->property("advance").toDouble(), t->implicitWidth());
    }

    void item_draws_where_text_draws_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("placing");
        // Drawn by a host (a sibling item of the text's frame) instead of the text itself.
        QTest::addColumn<bool>("hosted");
        QTest::newRow("large bold, centred in a box")
            << "5234" << "family: 'Roboto'; pixelSize: 78; bold: true" << "#ffffff"
            << "width: 380; height: 120; H_ALIGN: Text.AlignHCenter; V_ALIGN: Text.AlignVCenter" << false;
        QTest::newRow("small, at a fraction") << "-0.431" << "pixelSize: 22" << "#00ff00" << "x: 10.4; y: 7.7" << false;
        QTest::newRow("right aligned lap time")
            << "1:33.562" << "family: 'Roboto'; pixelSize: 36; bold: true" << "#e0e040"
            << "width: 380; H_ALIGN: Text.AlignRight" << false;
        QTest::newRow("line of 0.8") << "No data" << "family: 'Roboto'; pixelSize: 50; bold: true" << "#ffffff"
                                     << "x: 3; y: 2.5; lineHeight_: 0.8" << false;
        QTest::newRow("hosted, centred in a box")
            << "5234" << "family: 'Roboto'; pixelSize: 78; bold: true" << "#ffffff"
            << "width: 380; height: 120; H_ALIGN: Text.AlignHCenter; V_ALIGN: Text.AlignVCenter" << true;
        QTest::newRow("hosted, at a fraction") << "-0.431" << "pixelSize: 22" << "#00ff00" << "x: 10.4; y: 7.7" << true;
    }

    // Drawn side by side in two equal frames, the glyph text's ink lands where the Text's does,
    // within a pixel, in the same colour.
    void item_draws_where_text_draws() {
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(QString, color);
        QFETCH(QString, placing);
        QFETCH(bool, hosted);
        LookWindow w({800, 200});
        QQmlComponent c(&w.engine);
        const QString text_placing = QString(placing)
                                         .replace("H_ALIGN", "horizontalAlignment")
                                         .replace("V_ALIGN", "verticalAlignment")
                                         .replace("lineHeight_", "lineHeight");
        const QString glyph_placing = QString(placing)
                                          .replace("H_ALIGN", "horizontal_alignment")
                                          .replace("V_ALIGN", "vertical_alignment")
                                          .replace("lineHeight_", "line_height");
        const QString body = QString("Item {\n  width: 800; height: 200\n"
                                     "  Item { width: 400; height: 200\n"
                                     "    Text { text: '%1'; font { %2 } color: '%3'; renderType: Text.NativeRendering; %4 } }\n"
                                     "  Item { x: 400; width: 400; height: 200\n"
                                     "    U.GlyphText { text: '%1'; font { %2 } color: '%3'; %5 } }\n"
                                     "  U.GlyphHost { id: host; x: 0.5; y: 0.25; width: 800; height: 200 }\n"
                                     "}\n")
                                 .arg(text, font, color, text_placing,
                                      glyph_placing + (hosted ? QStringLiteral("; host: host") : QString()));
        QImage shot;
        draw(w, c, body, &shot);
        if (QTest::currentTestFailed()) return;
        if (shot.isNull()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            shot.save(QDir(dir).filePath(QString("glyph_text_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
        const QColor background("#151515");
        const QRect text_ink = glyph_ink_box(shot, QRect(0, 0, 400, 200), background);
        const QRect glyph_ink = glyph_ink_box(shot, QRect(400, 0, 400, 200), background).translated(-400, 0);
        QVERIFY(!text_ink.isEmpty());
        const QString boxes = QString("Text %1,%2 %3x%4, glyphs %5,%6 %7x%8")
                                  .arg(text_ink.x()).arg(text_ink.y()).arg(text_ink.width()).arg(text_ink.height())
                                  .arg(glyph_ink.x()).arg(glyph_ink.y()).arg(glyph_ink.width()).arg(glyph_ink.height());
        QVERIFY2(std::abs(text_ink.left() - glyph_ink.left()) <= 1 && std::abs(text_ink.right() - glyph_ink.right()) <= 1 &&
                     std::abs(text_ink.top() - glyph_ink.top()) <= 1 && std::abs(text_ink.bottom() - glyph_ink.bottom()) <= 1,
                 qPrintable(boxes));
        // The strongest pixel of the glyphs is the text's colour.
        QColor strongest = background;
        int best = 0;
        for (int y = glyph_ink.top(); y <= glyph_ink.bottom(); ++y)
            for (int x = glyph_ink.left() + 400; x <= glyph_ink.right() + 400; ++x) {
                const QColor p = shot.pixelColor(x, y);
                const int d = std::abs(p.red() - background.red()) + std::abs(p.green() - background.green()) +
                              std::abs(p.blue() - background.blue());
                if (d > best) best = d, strongest = p;
            }
        const QColor want(color);
        QVERIFY2(std::abs(strongest.red() - want.red()) + std::abs(strongest.green() - want.green()) +
                         std::abs(strongest.blue() - want.blue()) < 12,
                 qPrintable(strongest.name()));
    }

    void texts_of_one_atlas_draw_their_own_strings_data() {
        QTest::addColumn<bool>("hosted");
        // First drawn as another string (a value that changes), else drawn once (a label).
        QTest::addColumn<bool>("changed");
        QTest::newRow("labels, each its own item") << false << false;
        QTest::newRow("labels, hosted together") << true << false;
        QTest::newRow("values, each its own item") << false << true;
        QTest::newRow("values, hosted together") << true << true;
    }

    // Texts of one font and colour share an atlas and may be drawn together: each still draws
    // its own string, where a Text of that string draws it.
    void texts_of_one_atlas_draw_their_own_strings() {
        QFETCH(bool, hosted);
        QFETCH(bool, changed);
        const QStringList texts = {"Distance", "1", "6519.0", "-0.07", "0.50"};
        LookWindow w({800, 60 * int(texts.size())});
        QQmlComponent c(&w.engine);
        QString rows;
        for (int i = 0; i < texts.size(); ++i)
            rows += QString("  Text { y: %1; text: '%2'; font.pixelSize: 30; color: '#ffffff'; renderType: Text.NativeRendering }\n"
                            "  U.GlyphText { x: 400; y: %1; text: '%3'; font.pixelSize: 30; color: '#ffffff'%4 }\n")
                        .arg(60 * i)
                        .arg(texts[i], changed ? QStringLiteral("8") : texts[i],
                             hosted ? QStringLiteral("; host: host") : QString());
        const QString body = QString("Item {\n  width: 800; height: %1\n%2"
                                     "  U.GlyphHost { id: host; width: 800; height: %1 }\n}\n")
                                 .arg(60 * texts.size())
                                 .arg(rows);
        QImage shot;
        draw(w, c, body, &shot);
        if (QTest::currentTestFailed()) return;
        if (shot.isNull()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        if (changed) {
            const QList<GlyphText*> glyphs = w.content()->findChildren<GlyphText*>();
            QCOMPARE(glyphs.size(), texts.size());
            for (int i = 0; i < texts.size(); ++i) glyphs[i]->set_text(texts[i]);
            QTest::qWait(50);
            shot = w.get()->grabWindow();
        }
        const QColor background("#151515");
        for (int i = 0; i < texts.size(); ++i) {
            const QRect text_ink = glyph_ink_box(shot, QRect(0, 60 * i, 400, 60), background);
            const QRect glyph_ink = glyph_ink_box(shot, QRect(400, 60 * i, 400, 60), background).translated(-400, 0);
            QVERIFY(!text_ink.isEmpty());
            QVERIFY2(std::abs(text_ink.left() - glyph_ink.left()) <= 1 && std::abs(text_ink.right() - glyph_ink.right()) <= 1 &&
                         std::abs(text_ink.top() - glyph_ink.top()) <= 1 && std::abs(text_ink.bottom() - glyph_ink.bottom()) <= 1,
                     qPrintable(QString("'%1': Text %2,%3 %4x%5, glyphs %6,%7 %8x%9")
                                    .arg(texts[i])
                                    .arg(text_ink.x()).arg(text_ink.y()).arg(text_ink.width()).arg(text_ink.height())
                                    .arg(glyph_ink.x()).arg(glyph_ink.y()).arg(glyph_ink.width()).arg(glyph_ink.height())));
        }
    }
};

VELMOR_TEST_MAIN(TestGlyphText)
#include "tst_glyph_text.moc"
