#pragma once
// The colour editor: a preview of the colour being edited, a slider from 0 to 255 for each of
// red, green, blue and alpha, and a grid of twenty ready colours. color_selected holds the
// edited colour at every moment; there is no selection event, the dialog's owner reads it when
// the user confirms.

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class ColorPickerView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color_selected READ color_selected WRITE set_color_selected NOTIFY color_selectedChanged)
    // The sliders' values: each component times 255, truncated (red, green, blue, alpha).
    Q_PROPERTY(QList<int> slider_values READ slider_values NOTIFY color_selectedChanged)
    // Preview and grid one above the other (narrower than kSideBySideWidth) or side by side.
    Q_PROPERTY(bool stacked READ stacked NOTIFY stackedChanged)

public:
    explicit ColorPickerView(QQuickItem* parent = nullptr);

    static constexpr qreal kSideBySideWidth = 400;

    QColor color_selected() const { return color_; }
    void set_color_selected(const QColor& color);
    QList<int> slider_values() const;
    bool stacked() const { return width() < kSideBySideWidth; }

    // A slider moved: component 0..3 (red, green, blue, alpha) becomes value / 255.
    Q_INVOKABLE void set_component(int component, int value);
    // A grid button was pressed: its colour, opaque.
    Q_INVOKABLE void pick_grid_color(const QColor& color);

signals:
    void color_selectedChanged();
    void stackedChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    QColor color_{255, 255, 255, 255};
};

}  // namespace velmor::uix
