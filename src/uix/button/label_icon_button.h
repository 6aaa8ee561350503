#pragma once
// A tile button with an icon-font glyph on the left and a wrapped title on the right. The tile
// takes the theme's dark primary colour, the light one while the window's pointer is over it
// and the primary one while pressed; while pulsing it keeps the primary colour and its alpha
// runs between the faded and the bright value (the tile colour is the fade colour). It follows
// the pointer through its window's event tap, wherever the pointer is, until it loses its
// parent.

#include "uix/button/fadeable_widget.h"

#include <QMetaObject>

namespace velmor::uix {

class LabelIconButton : public velmor::uix::FadeableWidget {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal title_font_size MEMBER title_font_size_ NOTIFY title_font_sizeChanged)
    Q_PROPERTY(QColor tile_color READ fade_color WRITE set_fade_color NOTIFY fade_colorChanged)
    Q_PROPERTY(QColor icon_color MEMBER icon_color_ NOTIFY icon_colorChanged)
    Q_PROPERTY(QColor title_color MEMBER title_color_ NOTIFY title_colorChanged)
    Q_PROPERTY(QString icon MEMBER icon_ NOTIFY iconChanged)
    Q_PROPERTY(qreal icon_size MEMBER icon_size_ NOTIFY icon_sizeChanged)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)

public:
    explicit LabelIconButton(QQuickItem* parent = nullptr);

    bool hovered() const { return hovered_; }

    QColor primary() const { return primary_; }
    QColor primary_dark() const { return primary_dark_; }
    QColor primary_light() const { return primary_light_; }

    // The pointer moved to pos (item coordinates); outside the item counts as a leave.
    void pointer_at(const QPointF& pos);

signals:
    void title_font_sizeChanged();
    void icon_colorChanged();
    void title_colorChanged();
    void iconChanged();
    void icon_sizeChanged();
    void titleChanged();
    void hoveredChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void pressed_hook() override;
    void released_hook() override;
    void cancelled_hook() override;
    void pulsing_changed() override;
    void enabled_changed() override;

private:
    void set_tile(const QColor& c);
    void apply_pointer_rule();
    void follow_window_pointer();

    qreal title_font_size_ = 20;
    QColor icon_color_;
    QColor title_color_;
    QString icon_;
    qreal icon_size_ = 25;
    QString title_;
    QColor primary_;
    QColor primary_dark_;
    QColor primary_light_;
    bool hovered_ = false;
    QMetaObject::Connection pointer_watch_;
};

}  // namespace velmor::uix
