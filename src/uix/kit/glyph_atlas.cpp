/*
 * Draws the glyphs of one font and colour into a single image and hands that image to windows as a
 * texture. Glyphs are packed left to right on shelves; a lookup that misses draws the glyph and
 * raises the generation, so the next texture() call uploads the image again. The uploads live
 * outside the atlases, in one process-wide table keyed by window and guarded by a mutex. A
 * destroyed atlas only leaves its serial there, and texture() later deletes its textures. A text
 * must look up its glyphs before it asks for the texture, or the upload lacks them.
 */
#include "uix/kit/glyph_atlas.h"

#include <QCoreApplication>
#include <deque>

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGTexture>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace velmor::uix {

namespace {

// Room around each glyph's ink for the antialiased edge and linear filtering.
constexpr int GLYPH_PAD = 1;

// A window's uploads: one texture per atlas, the latest generation, and older ones still drawn.
struct AtlasUpload {
    quint64 atlas = 0;
    // No atlas has generation -1, so a new entry is uploaded at its first use.
    int generation = -1;
    QSGTexture* texture = nullptr;
    std::vector<QSGTexture*> retired;
    void release() {
        delete texture;
        for (QSGTexture* t : retired) delete t;
        texture = nullptr;
        retired.clear();
    }
};

struct UploadTable {
    std::mutex mutex;
    std::map<QQuickWindow*, std::vector<AtlasUpload>> windows;
    std::set<quint64> gone;  // atlases destroyed; their uploads go at the window's next upload
};

UploadTable& upload_table() {
    static UploadTable table;
    return table;
}

// Starts at 1, so that the 0 an entry or a node begins with matches no atlas.
std::atomic<quint64> next_atlas_serial{1};

// The atlases GlyphAtlas::shared keeps alive (null until it first keeps one).
std::deque<std::shared_ptr<velmor::uix::GlyphAtlas>>*& kept_atlases() {
    static std::deque<std::shared_ptr<velmor::uix::GlyphAtlas>>* kept = nullptr;
    return kept;
}
void kept_atlases_clear() {
    if (kept_atlases()) kept_atlases()->clear();
}

// A font set in points has no pixel size, so its line height stands in. The width doubles until it
// holds ten such sizes: 20 pixels need 200 and get 256. It stops at 2048.
int atlas_width_for(const QFont& font) {
    const int px = font.pixelSize() > 0 ? font.pixelSize() : int(std::ceil(QFontMetricsF(font).height()));
    int w = 128;
    while (w < px * 10 && w < 2048) w *= 2;
    return w;
}

}  // namespace

const QString& GlyphAtlas::value_characters() {
    static const QString set = QStringLiteral("0123456789+-.,:;/%' ()xNoAadt\u0394\u2206");
    return set;
}

GlyphAtlas::GlyphAtlas(const QFont& font, const QColor& color) : font_(font), color_(color) {
    serial_ = next_atlas_serial.fetch_add(1);
    const QFontMetricsF fm(font_);
    ascent_ = fm.ascent();
    descent_ = fm.descent();
    const int height = int(std::ceil(fm.height())) + 2 * GLYPH_PAD + 2;
    image_ = QImage(atlas_width_for(font_), std::max(16, height * 2), QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    for (QChar c : value_characters()) add(c);
    // add() leaves the generation alone, so the whole starting set counts as one.
    generation_ = 1;
}

GlyphAtlas::~GlyphAtlas() {
    UploadTable& table = upload_table();
    const std::lock_guard lock(table.mutex);
    table.gone.insert(serial_);
}

std::shared_ptr<GlyphAtlas> GlyphAtlas::shared(const QFont& font, const QColor& color) {
    static QHash<QString, std::weak_ptr<GlyphAtlas>> atlases;
    const QString key = font.key() + QLatin1Char('|') + QString::number(color.rgba(), 16);
    if (auto it = atlases.find(key); it != atlases.end()) {
        if (std::shared_ptr<GlyphAtlas> atlas = it->lock()) return atlas;
    }
    // Drop the atlases nobody holds any more before adding one.
    for (auto it = atlases.begin(); it != atlases.end();) it = it->expired() ? atlases.erase(it) : std::next(it);
    auto atlas = std::make_shared<GlyphAtlas>(font, color);
    atlases.insert(key, atlas);
    // The atlases made last stay alive a while, so a text that goes back and forth between a
    // few colours (a value coloured by its level) draws its glyphs once per colour, not per change.
    // They go with the application object (a post routine), before any static goes.
    static std::deque<std::shared_ptr<GlyphAtlas>>* recent = [] {
        auto* kept = new std::deque<std::shared_ptr<GlyphAtlas>>;
        qAddPostRoutine([] { kept_atlases_clear(); });
        return kept;
    }();
    kept_atlases() = recent;
    recent->push_back(atlas);
    // The order is that of creation: finding an atlas again does not move it back. The 65th pushes
    // out the first, which lives on only while a text holds it.
    if (recent->size() > KEPT_ATLASES) recent->pop_front();
    return atlas;
}

namespace {
// The casts lose nothing of the box, whose edges add() has already put on whole pixels.
GlyphAtlas::Cell cell_of(const GlyphAtlas::Glyph& g) {
    return {qint16(g.cell.x()), qint16(g.cell.y()), qint16(g.cell.width()), qint16(g.cell.height()),
            qint16(g.box.x()),  qint16(g.box.y()),  qint16(g.box.width()),  qint16(g.box.height()),
            g.advance};
}
}  // namespace

GlyphAtlas::Cell GlyphAtlas::cell(QChar c) {
    if (c.unicode() < ascii_.size() && ascii_known_[c.unicode()]) return ascii_cells_[c.unicode()];
    return cell_of(glyph(c));
}

// The reference may point into the hash, where a later insertion can move it, so do not keep it
// across a lookup that might add a glyph.
const GlyphAtlas::Glyph& GlyphAtlas::glyph(QChar c) {
    if (c.unicode() < ascii_.size() && ascii_known_[c.unicode()]) return ascii_[c.unicode()];
    auto it = glyphs_.constFind(c);
    if (it == glyphs_.constEnd()) {
        add(c);
        ++generation_;
        image_changes_.fetch_add(1, std::memory_order_relaxed);
        it = glyphs_.constFind(c);
    }
    return *it;
}

const GlyphAtlas::Glyph* GlyphAtlas::find(QChar c) const {
    const auto it = glyphs_.constFind(c);
    return it == glyphs_.constEnd() ? nullptr : &*it;
}

double GlyphAtlas::advance(const QString& text) {
    double x = 0;
    for (QChar c : text) x += glyph(c).advance;
    return x;
}

void GlyphAtlas::add(QChar c) {
    const QFontMetricsF fm(font_);
    Glyph g;
    g.advance = fm.horizontalAdvance(c);
    const QRectF ink = fm.boundingRect(c);
    const auto keep = [&] {
        glyphs_.insert(c, g);
        if (c.unicode() < ascii_.size()) {
            ascii_[c.unicode()] = g;
            ascii_cells_[c.unicode()] = cell_of(g);
            ascii_known_[c.unicode()] = true;
        }
    };
    // A character without ink, such as a space, keeps only its advance; its empty cell takes no
    // room and draws no quad.
    if (ink.isEmpty()) {
        keep();
        return;
    }
    // Edges are rounded outwards before padding: ink from 0.4 to 8.2 gives left -1 and right 10, a
    // cell 11 wide.
    const int left = int(std::floor(ink.left())) - GLYPH_PAD, top = int(std::floor(ink.top())) - GLYPH_PAD;
    const int w = int(std::ceil(ink.right())) + GLYPH_PAD - left, h = int(std::ceil(ink.bottom())) + GLYPH_PAD - top;
    if (shelf_x_ + w > image_.width()) {
        shelf_y_ += shelf_h_;
        shelf_x_ = 0;
        shelf_h_ = 0;
    }
    // Must come before the painter is opened, since grow() replaces image_.
    if (shelf_y_ + h > image_.height()) grow(shelf_y_ + h);
    // A glyph wider than the image is cut to its width; the full w still advances shelf_x_, so the
    // next inked glyph starts a new shelf.
    g.cell = QRect(shelf_x_, shelf_y_, std::min(w, image_.width()), h);
    g.box = QRectF(left, top, g.cell.width(), h);
    shelf_x_ += w;
    shelf_h_ = std::max(shelf_h_, h);

    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(color_);
    p.setClipRect(g.cell);
    // drawText takes the pen on the baseline; subtracting left and top puts the padded ink box
    // exactly on the cell.
    p.drawText(QPointF(g.cell.x() - left, g.cell.y() - top), QString(c));
    keep();
}

// Only the height changes, so cells keep their pixel positions, but texture coordinates divided by
// the old height no longer fit. A height of 56 asked for 120 becomes 224.
void GlyphAtlas::grow(int min_height) {
    int h = image_.height();
    while (h < min_height) h *= 2;
    QImage bigger(image_.width(), h, image_.format());
    bigger.fill(Qt::transparent);
    QPainter p(&bigger);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, image_);
    // Copying a QImage that is still being painted on makes a deep copy, so the painter ends
    // first.
    p.end();
    image_ = bigger;
}

QSGTexture* GlyphAtlas::texture(QQuickWindow* window) {
    if (!window) return nullptr;
    UploadTable& table = upload_table();
    const std::lock_guard lock(table.mutex);
    auto [at, added] = table.windows.try_emplace(window);
    if (added) {
        // The textures belong to the window's graphics context: they go when it goes.
        QObject::connect(
            window, &QQuickWindow::sceneGraphInvalidated, window,
            [window] {
                UploadTable& t = upload_table();
                const std::lock_guard l(t.mutex);
                if (auto w = t.windows.find(window); w != t.windows.end()) {
                    for (AtlasUpload& u : w->second) u.release();
                    // The window's entry stays, emptied, so that a later texture() call does not
                    // connect these handlers twice.
                    w->second.clear();
                }
            },
            Qt::DirectConnection);
        QObject::connect(window, &QObject::destroyed, [window] {
            UploadTable& t = upload_table();
            const std::lock_guard l(t.mutex);
            t.windows.erase(window);
        });
    }
    std::vector<AtlasUpload>& uploads = at->second;
    if (!table.gone.empty()) {
        for (auto it = uploads.begin(); it != uploads.end();) {
            if (table.gone.count(it->atlas)) {
                it->release();
                it = uploads.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto mine = std::find_if(uploads.begin(), uploads.end(), [this](const AtlasUpload& u) { return u.atlas == serial_; });
    if (mine == uploads.end()) mine = uploads.insert(uploads.end(), AtlasUpload{.atlas = serial_});
    if (mine->generation != generation_) {
        // Nodes may still draw the older texture, so it is set aside until the atlas or the scene
        // graph goes.
        if (mine->texture) mine->retired.push_back(mine->texture);
        mine->texture = window->createTextureFromImage(image_);
        mine->texture->setFiltering(QSGTexture::Linear);
        mine->generation = generation_;
    }
    return mine->texture;
}

}  // namespace velmor::uix
