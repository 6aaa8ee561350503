#pragma once
// The palette and the theme colours for the looks: `UI.Colors.background`. Colours belong to the
// looks; C++ types hold none that only their look uses.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class QmlColors : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    // The palette's background (ColorScheme::get_background).
    Q_PROPERTY(QColor background READ background CONSTANT)
    // The theme's window background, and the outline drawn on it (brightened by 125).
    Q_PROPERTY(QColor theme_background READ theme_background CONSTANT)
    Q_PROPERTY(QColor theme_outline READ theme_outline CONSTANT)
    // The theme's items background (rows, tiles), its button colour and its foreground.
    Q_PROPERTY(QColor items_background READ items_background CONSTANT)
    Q_PROPERTY(QColor button READ button CONSTANT)
    Q_PROPERTY(QColor foreground READ foreground CONSTANT)
    // The theme's accent (a selected row), the items colour under the pointer and the items'
    // icon colour.
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor items_hover READ items_hover CONSTANT)
    Q_PROPERTY(QColor items_icon READ items_icon CONSTANT)
    // Palette backgrounds of tiles and sections.
    Q_PROPERTY(QColor dark_background READ dark_background CONSTANT)
    Q_PROPERTY(QColor medium_background READ medium_background CONSTANT)
    Q_PROPERTY(QColor dark_background_translucent READ dark_background_translucent CONSTANT)
    Q_PROPERTY(QColor palette_accent READ palette_accent CONSTANT)
    Q_PROPERTY(QColor dark_accent READ dark_accent CONSTANT)
    Q_PROPERTY(QColor happy READ happy CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)

public:
    explicit QmlColors(QObject* parent = nullptr);

    QColor background() const;
    QColor theme_background() const;
    QColor theme_outline() const;
    QColor items_background() const;
    QColor button() const;
    QColor foreground() const;
    QColor accent() const;
    QColor items_hover() const;
    QColor items_icon() const;
    QColor dark_background() const;
    QColor medium_background() const;
    QColor dark_background_translucent() const;
    QColor palette_accent() const;
    QColor dark_accent() const;
    QColor happy() const;
    QColor error() const;
};

}  // namespace velmor::uix
