/*
 * Turns text into an image as soon as a property that affects it changes, and paints that image
 * later. Each setter of the plain label returns early on an equal value, otherwise stores it,
 * calls render_texture and emits its signal; render_texture draws on a transparent image, cuts it
 * to the ink, sets the implicit size and reports a new texture_size. The scaled label builds on
 * this: a delayed trigger picks the font size, and the draw scale follows from the picture's
 * width.
 */
#include "uix/label/compact_label.h"

#include "core/threading.h"
#include "uix/fonts/fonts.h"
#include "uix/text/markup.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace velmor::uix {

namespace {

// The bounding box of the pixels with any ink.
QRect inked_rect(const QImage& image) {
    // The edges start out crossed, so the first inked pixel sets all four, and right stays -1 if
    // there is none. Ink in columns 3 to 7 gives a width of 5, since both corners belong to the
    // QRect.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

CompactLabel::CompactLabel(QQuickItem* parent) : QQuickPaintedItem(parent) {
    font_.setPixelSize(15);
    render_texture();
}

void CompactLabel::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    render_texture();
    emit textChanged();
}

void CompactLabel::set_markup(bool on) {
    if (on == markup_) return;
    markup_ = on;
    render_texture();
    emit markupChanged();
}

void CompactLabel::set_font_family(const QString& family) {
    if (family == font_.family()) return;
    font_.setFamily(family);
    render_texture();
    emit fontChanged();
}

void CompactLabel::set_font_size(qreal size) {
    // Compared after rounding: with 15 set, 15.2 changes nothing. At least 1, because QFont takes
    // no pixel size of 0 or less.
    const int px = std::max(1, int(std::lround(size)));
    if (px == font_.pixelSize()) return;
    font_.setPixelSize(px);
    render_texture();
    emit fontChanged();
}

void CompactLabel::set_color(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    render_texture();
    emit colorChanged();
}

void CompactLabel::set_disabled_color(const QColor& c) {
    if (c == disabled_color_) return;
    disabled_color_ = c;
    render_texture();
    emit colorChanged();
}

void CompactLabel::set_ink_box(bool on) {
    if (on == ink_box_) return;
    ink_box_ = on;
    render_texture();
    emit ink_boxChanged();
}

qreal CompactLabel::line_height_at(qreal pixel_size) const {
    QFont f = font_;
    f.setPixelSize(std::max(1, int(std::lround(pixel_size))));
    return QFontMetricsF(f).height();
}

void CompactLabel::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemEnabledHasChanged) render_texture();
}

void CompactLabel::render_texture() {
    const QSizeF before = texture_size();
    const QColor ink = isEnabled() ? color_ : disabled_color_;
    QImage full;
    if (text_.isEmpty()) {
        image_ = QImage();
    } else if (markup_) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font_);
        // HexArgb keeps the alpha: the default disabled colour is written as #4dffffff.
        doc.setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(ink.name(QColor::HexArgb)));
        doc.setHtml(QStringLiteral("<body>%1</body>").arg(markup_to_rich_text(text_)));
        const QSize size = doc.size().toSize().expandedTo(QSize(1, 1));
        full = QImage(size, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter p(&full);
        doc.drawContents(&p);
    } else {
        const QFontMetricsF fm(font_);
        // One widest character of extra room, half of it left of the start point below, leaves
        // space for letters that overhang their advance.
        const QSize size(std::max(1, int(std::ceil(fm.horizontalAdvance(text_) + fm.maxWidth()))),
                         std::max(1, int(std::ceil(fm.height()))));
        full = QImage(size, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter p(&full);
        p.setFont(font_);
        p.setPen(ink);
        p.drawText(QPointF(fm.maxWidth() / 2, fm.ascent()), text_);
    }
    if (!full.isNull()) {
        const QRect ink_rect = ink_box_ ? inked_rect(full) : full.rect();
        // With the ink box on, text of blanks alone has no ink, which leaves a null image and an
        // implicit size of 0 by 0, like empty text.
        image_ = ink_rect.isNull() ? QImage() : full.copy(ink_rect);
    }
    setImplicitSize(image_.width(), image_.height());
    update();
    if (texture_size() != before) emit texture_sizeChanged();
}

void CompactLabel::paint(QPainter* painter) {
    if (image_.isNull()) return;
    // Centred in the label.
    const QPointF at((width() - image_.width()) / 2, (height() - image_.height()) / 2);
    painter->drawImage(at, image_);
}

ScaledCompactLabel::ScaledCompactLabel(QQuickItem* parent) : CompactLabel(parent) {
    set_font_family(font_family_for_weight(QStringLiteral("regular")));
    font_trigger_ = Clock::instance().create_trigger(this, kFontSizeDelay, [this] { apply_requested_font_size(); });
    connect(this, &CompactLabel::texture_sizeChanged, this, &ScaledCompactLabel::draw_scaleChanged);
    connect(this, &ScaledCompactLabel::scale_target_widthChanged, this, &ScaledCompactLabel::draw_scaleChanged);
}

// Side effect: (re)starts the font-size trigger.
void ScaledCompactLabel::set_requested_font_size(qreal size) {
    if (size == requested_font_size_) return;
    requested_font_size_ = size;
    if (font_trigger_) font_trigger_->restart();
    emit requested_font_sizeChanged();
}

qreal ScaledCompactLabel::draw_scale() const {
    // At least 1, to avoid dividing by zero for an empty picture. With a target of 100, a width of
    // 200 gives 0.5 and a width of 50 gives 1: the label is shrunk but not enlarged.
    const qreal w = std::max<qreal>(1, texture_size().width());
    return w < scale_target_width_ ? 1 : scale_target_width_ / w;
}

void ScaledCompactLabel::apply_requested_font_size() {
    set_ink_box(false);
    set_font_size(requested_font_size_);
    // Ink fills only part of a line, so the line height at the requested size serves as the font
    // size: if 20 pixels give a line of 23.4, the font is set to 23.
    set_font_size(line_height_at(requested_font_size_));
    // The ink box ends up on, whatever it was before the call.
    set_ink_box(true);
}

}  // namespace velmor::uix
