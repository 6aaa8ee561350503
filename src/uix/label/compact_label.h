#pragma once
// A label whose picture holds only the ink of its text, without the room a font keeps above and
// below the letters, so it sits tight in a gauge. The text is drawn into an image (through our
// markup converter when markup is on), the image is cut to its inked pixels and the label is as
// large as that. A disabled label draws in its disabled colour.
//
// ScaledCompactLabel draws in the regular face, scaled around its centre to fit
// scale_target_width, and picks its font size so that the ink comes out close to
// requested_font_size (1/60 s after the last change of it).

#include "core/clock.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class CompactLabel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)
    Q_PROPERTY(bool markup READ markup WRITE set_markup NOTIFY markupChanged)
    Q_PROPERTY(QString font_family READ font_family WRITE set_font_family NOTIFY fontChanged)
    Q_PROPERTY(qreal font_size READ font_size WRITE set_font_size NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    Q_PROPERTY(QColor disabled_color READ disabled_color WRITE set_disabled_color NOTIFY colorChanged)
    // Whether the picture is cut to the ink (off: the full line box).
    Q_PROPERTY(bool ink_box READ ink_box WRITE set_ink_box NOTIFY ink_boxChanged)
    // The size of the picture.
    Q_PROPERTY(QSizeF texture_size READ texture_size NOTIFY texture_sizeChanged)

public:
    explicit CompactLabel(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString& text);
    bool markup() const { return markup_; }
    void set_markup(bool on);
    QString font_family() const { return font_.family(); }
    void set_font_family(const QString& family);
    qreal font_size() const { return font_.pixelSize(); }
    void set_font_size(qreal size);
    QColor color() const { return color_; }
    void set_color(const QColor& c);
    QColor disabled_color() const { return disabled_color_; }
    void set_disabled_color(const QColor& c);
    bool ink_box() const { return ink_box_; }
    void set_ink_box(bool on);
    QSizeF texture_size() const { return QSizeF(image_.size()); }
    const QImage& texture() const { return image_; }
    // The height of a full line of text at a pixel size in the label's face.
    qreal line_height_at(qreal pixel_size) const;

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void markupChanged();
    void fontChanged();
    void colorChanged();
    void ink_boxChanged();
    void texture_sizeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void render_texture();

private:
    QString text_;
    bool markup_ = false;
    QFont font_;
    QColor color_{Qt::white};
    QColor disabled_color_{255, 255, 255, 77};
    bool ink_box_ = true;
    QImage image_;
};

class ScaledCompactLabel : public velmor::uix::CompactLabel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal scale_target_width MEMBER scale_target_width_ NOTIFY scale_target_widthChanged)
    Q_PROPERTY(qreal requested_font_size READ requested_font_size WRITE set_requested_font_size NOTIFY requested_font_sizeChanged)
    // The scale the look draws the label at.
    Q_PROPERTY(qreal draw_scale READ draw_scale NOTIFY draw_scaleChanged)

public:
    static constexpr double kFontSizeDelay = 1.0 / 60.0;

    explicit ScaledCompactLabel(QQuickItem* parent = nullptr);

    qreal requested_font_size() const { return requested_font_size_; }
    void set_requested_font_size(qreal size);
    qreal draw_scale() const;
    // What the trigger runs: the font size whose ink is close to the requested size.
    void apply_requested_font_size();

signals:
    void scale_target_widthChanged();
    void requested_font_sizeChanged();
    void draw_scaleChanged();

private:
    qreal scale_target_width_ = 1;
    qreal requested_font_size_ = 1;
    ClockEventPtr font_trigger_;
};

}  // namespace velmor::uix
