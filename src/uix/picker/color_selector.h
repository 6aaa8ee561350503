#pragma once
// A labelled colour swatch of the gauge editors: a tap on the swatch opens the colour picker
// in a dialog titled "Select Color"; OK takes the picker's colour into selected_color, CANCEL
// leaves it as it was. A disabled selector greys its swatch and ignores touches.

#include "uix/picker/swatch_label.h"

#include <QColor>
#include <QPointer>

namespace velmor::uix {

class ResponsiveDialog;
class ColorPickerView;

class ColorSelector : public velmor::uix::SwatchLabel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor selected_color READ selected_color WRITE set_selected_color NOTIFY selected_colorChanged)

public:
    explicit ColorSelector(QQuickItem* parent = nullptr);

    QColor selected_color() const { return color_; }
    void set_selected_color(const QColor& color);

    // Opens the picker dialog (a tap on the swatch does); the dialog while it is open.
    Q_INVOKABLE void open_picker();
    ResponsiveDialog* dialog() const { return dialog_; }

signals:
    void selected_colorChanged();

protected:
    void swatch_released() override;

private:
    QColor color_{255, 255, 255, 255};
    QPointer<ResponsiveDialog> dialog_;
};

}  // namespace velmor::uix
