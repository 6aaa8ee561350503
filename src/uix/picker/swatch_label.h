#pragma once
// The settings row with a swatch at its right end (the colour and texture selectors): a label
// whose touches on the swatch strip, the last 45 dp of its width, open a chooser.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

// The swatch strip's width at the label's right end.
inline constexpr qreal kSwatchStripWidth = 45;

// True when x (the label's own coordinates) lies strictly inside the swatch strip of a label
// of that width.
constexpr bool is_on_swatch(qreal x, qreal width) { return x > width - kSwatchStripWidth && x < width; }

class SwatchLabel : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SwatchLabel is the base of the selectors")
    Q_PROPERTY(QString text MEMBER text_ NOTIFY textChanged)

public:
    explicit SwatchLabel(QQuickItem* parent = nullptr);

signals:
    void textChanged();

protected:
    // A release on the swatch of a press that began on the enabled label.
    virtual void swatch_released() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QString text_;
    bool grabbed_ = false;
};

}  // namespace velmor::uix
