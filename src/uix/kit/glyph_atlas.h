#pragma once
// The glyphs of one font, size and colour rasterised once into one image, for texts whose value
// changes with every sample (gauge values, lap times). The set a value text holds (digits, signs,
// decimal point and comma, colon, space, the delta sign and the letters of "No data" and "N/A") is drawn at
// construction; any other character is added the first time a text asks for it, which makes the
// image a new generation (uploaded again once).
//
// Atlases are shared: shared() gives the one atlas of a font and colour while any text holds
// it. The image is drawn on the GUI thread; texture() uploads it once per window and generation,
// from the render thread (updatePaintNode). A texture of an older generation stays valid (with
// its own image size) until the atlas goes, so a node still drawing it needs no update; the
// window's textures go with its scene graph, a gone atlas's at the window's next upload.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

class QQuickWindow;
class QSGTexture;

namespace velmor::uix {

class GlyphAtlas {
public:
    // One glyph: its cell in the image (pixels) and its box from the pen on the baseline.
    struct Glyph {
        QRect cell;
        QRectF box;      // x from the pen position, y from the baseline (negative is up)
        double advance = 0;
    };

    // The characters drawn up front: what a formatted value, a lap time or a delta may hold.
    static const QString& value_characters();

    GlyphAtlas(const QFont& font, const QColor& color);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The atlas of that font and colour, drawn once and shared while any holder keeps it.
    static std::shared_ptr<GlyphAtlas> shared(const QFont& font, const QColor& color);
    // How many of the atlases made last shared() keeps alive when nobody holds them.
    static constexpr size_t KEPT_ATLASES = 64;

    const QFont& font() const { return font_; }
    QColor color() const { return color_; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    // The height of a line (ascent and descent).
    double line_height() const { return ascent_ + descent_; }

    // The glyph of c, drawn into the image first when the atlas lacks it.
    const Glyph& glyph(QChar c);
    // The glyph of c as a layout of many short texts reads it: in whole pixels but the advance,
    // a third of a cache line (an ASCII character's from a table of them, drawn first when the
    // atlas lacks it).
    struct Cell {
        qint16 cell_x = 0, cell_y = 0, cell_w = 0, cell_h = 0;
        qint16 box_x = 0, box_y = 0, box_w = 0, box_h = 0;
        double advance = 0;
    };
    Cell cell(QChar c);
    // The glyph of c when the atlas holds it, else null.
    const Glyph* find(QChar c) const;
    // The pen advance of a string laid out glyph after glyph (missing glyphs added).
    double advance(const QString& text);

    const QImage& image() const { return image_; }
    // Counts the image's changes; a window uploads again when it differs from its copy's.
    int generation() const { return generation_; }
    // Counts the changes of every atlas's image in the process: a holder of several atlases
    // that saw the same count has seen every atlas as it is (without reading each one).
    static quint64 image_changes() { return image_changes_.load(std::memory_order_relaxed); }
    // Names this atlas for as long as the process runs (never reused, unlike its address).
    quint64 serial() const { return serial_; }

    // The image as a texture of window, uploaded when the window has none of this generation.
    // Render thread only (updatePaintNode), with the GUI thread blocked.
    QSGTexture* texture(QQuickWindow* window);

private:
    void add(QChar c);
    void grow(int min_height);

    QFont font_;
    QColor color_;
    double ascent_ = 0, descent_ = 0;
    QHash<QChar, Glyph> glyphs_;
    // The ASCII glyphs again, by code, for the layout of every new value, and as cells.
    std::array<Glyph, 128> ascii_{};
    std::array<Cell, 128> ascii_cells_{};
    std::array<bool, 128> ascii_known_{};
    QImage image_;
    int generation_ = 0;
    static inline std::atomic<quint64> image_changes_{0};
    quint64 serial_ = 0;  // names the atlas in the windows' texture tables
    // The shelf being filled: its top, its height and the next free x.
    int shelf_y_ = 0, shelf_h_ = 0, shelf_x_ = 0;
};

}  // namespace velmor::uix
