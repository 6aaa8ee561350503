#pragma once
// A pill-shaped action button with an icon glyph and a label. The press base holds the press
// state and fires the events; the look (NewIconButton.qml) draws it scaled by _scale and
// animates _scale down while the press is held.

#include "uix/behaviors/better_button_behavior.h"

#include <QColor>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class NewIconButton : public velmor::uix::BetterButtonBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString icon MEMBER icon_ NOTIFY iconChanged)
    Q_PROPERTY(QString label_text MEMBER label_text_ NOTIFY label_textChanged)
    Q_PROPERTY(QColor color_normal MEMBER color_normal_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor color_pressed MEMBER color_pressed_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor color_disabled MEMBER color_disabled_ NOTIFY colorsChanged)
    Q_PROPERTY(QList<qreal> radius MEMBER radius_ NOTIFY radiusChanged)
    Q_PROPERTY(QColor border_color MEMBER border_color_ NOTIFY borderChanged)
    Q_PROPERTY(qreal border_width MEMBER border_width_ NOTIFY borderChanged)
    Q_PROPERTY(qreal _scale MEMBER scale_ NOTIFY _scaleChanged)
    // The body colour for the current state (disabled, pressed or normal).
    Q_PROPERTY(QColor body_color READ body_color NOTIFY bodyColorChanged)

public:
    explicit NewIconButton(QQuickItem* parent = nullptr);

    QColor body_color() const;

signals:
    void iconChanged();
    void label_textChanged();
    void colorsChanged();
    void radiusChanged();
    void borderChanged();
    void _scaleChanged();
    void bodyColorChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:

    QString icon_ = QStringLiteral("+");
    QString label_text_;
    QColor color_normal_;
    QColor color_pressed_;
    QColor color_disabled_{QColor::fromRgbF(0.25, 0.25, 0.25, 1)};
    QList<qreal> radius_{5, 5, 5, 5};
    QColor border_color_{QColor::fromRgbF(1, 1, 1, 0.25)};
    qreal border_width_ = 0;
    qreal scale_ = 1.0;
};

}  // namespace velmor::uix
