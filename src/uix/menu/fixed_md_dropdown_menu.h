#pragma once
// The dropdown menu of the whole application: anchored to the widget that opened it (caller),
// filled from row records, built once by its owner and reopened with open().
//
// A row record is a map: "viewclass" names the row's look (OneLineListItem, IconListItem,
// HorizontalIconButton, TextureIcon, ...), the other keys are the row's properties ("text",
// "icon", "height", ...), and "on_release" is what a release of the row calls, without
// arguments. The menu never closes by itself when a row is released: the row's action does.
// From C++, set_rows() gives the actions as functions.
//
// The C++ type is a layer that fills the window while the menu is open: a press on it outside
// the menu's box closes the menu (and goes no further); the look draws the menu's box at
// menu_rect and its rows. Escape closes the menu opened last first.

#include "core/clock.h"
#include "uix/behaviors/esc_key_handler.h"
#include "uix/menu/dropdown_geometry.h"

#include <QColor>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace velmor::uix {

// One row given from C++: its record (without "on_release") and its action.
struct MenuRow {
    QVariantMap properties;
    std::function<void()> on_release;
};

class FixedMDDropdownMenu : public QQuickItem, public EscKeyHandlerBehavior {
    Q_OBJECT
    QML_ELEMENT
    // "closed" or "open"; "open" only once the opening animation has ended.
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    // A minimum height (dp), 0 for none; on an open menu a change resizes it, its top kept.
    Q_PROPERTY(qreal forced_height READ forced_height WRITE set_forced_height NOTIFY forced_heightChanged)
    Q_PROPERTY(QQuickItem* caller MEMBER caller_ NOTIFY callerChanged)
    Q_PROPERTY(QVariantList items READ items WRITE set_items NOTIFY itemsChanged)
    Q_PROPERTY(QString position MEMBER position_ NOTIFY positionChanged)
    Q_PROPERTY(qreal width_mult MEMBER width_mult_ NOTIFY width_multChanged)
    Q_PROPERTY(qreal border_margin MEMBER border_margin_ NOTIFY border_marginChanged)
    Q_PROPERTY(QString hor_growth MEMBER hor_growth_ NOTIFY hor_growthChanged)
    // The menu's background; invalid: the look's own.
    Q_PROPERTY(QColor background_color MEMBER background_color_ NOTIFY background_colorChanged)
    // The menu's box now (window coordinates; it moves while the menu opens).
    Q_PROPERTY(QRectF menu_rect READ menu_rect NOTIFY menu_rectChanged)
    // The rows do not fit: they scroll by bar (10 dp) and content; otherwise they do not scroll.
    Q_PROPERTY(bool scrollbar READ scrollbar NOTIFY menu_rectChanged)
    // The opening, 0 to 1 (the look fades the menu in with it).
    Q_PROPERTY(qreal _progress READ progress WRITE set_progress NOTIFY _progressChanged)
    // Whether the menu is in its window (from open() until it is dismissed).
    Q_PROPERTY(bool in_window READ in_window NOTIFY in_windowChanged)

public:
    explicit FixedMDDropdownMenu(QQuickItem* parent = nullptr);
    ~FixedMDDropdownMenu() override;

    static constexpr int kOpenMs = 200;

    QString state() const { return state_; }
    qreal forced_height() const { return forced_height_; }
    void set_forced_height(qreal height);
    QQuickItem* caller() const { return caller_; }
    void set_caller(QQuickItem* caller) { setProperty("caller", QVariant::fromValue(caller)); }
    QVariantList items() const { return items_; }
    // Rows from QML: "on_release" is a JavaScript function.
    void set_items(const QVariantList& items);
    // Rows from C++.
    void set_rows(std::vector<MenuRow> rows);
    int row_count() const { return static_cast<int>(items_.size()); }
    void set_position(const QString& position) { setProperty("position", position); }
    void set_width_mult(qreal mult) { setProperty("width_mult", mult); }
    void set_border_margin(qreal margin) { setProperty("border_margin", margin); }
    void set_background_color(const QColor& color) { setProperty("background_color", color); }
    QRectF menu_rect() const { return rect_; }
    QRectF target_rect() const { return geometry_.target; }
    bool scrollbar() const { return scrollbar_; }
    qreal progress() const { return progress_; }
    void set_progress(qreal p);
    bool in_window() const { return in_window_; }

    // The rows' heights added up: each record's "height", else kDropdownDefaultRowHeight.
    qreal rows_height() const;

    // Opens the menu at its caller; an open menu is closed first and opened again.
    Q_INVOKABLE void open();
    // Closes it (Escape off, "closed", on_dismiss) and takes it out of the window.
    Q_INVOKABLE void dismiss();
    // For the look: the keys of row index's record, and the value under one of them (as C++
    // holds it: an image stays an image).
    Q_INVOKABLE QStringList row_keys(int index) const;
    Q_INVOKABLE QVariant row_value(int index, const QString& key) const;
    // The look's row at index was released: runs its action.
    Q_INVOKABLE void release_row(int index);

    bool on_esc_pressed(QQuickWindow* window, QKeyEvent* event) override;

signals:
    void on_pre_open();
    void on_open();
    void on_dismiss();

    void stateChanged();
    void forced_heightChanged();
    void callerChanged();
    void itemsChanged();
    void positionChanged();
    void width_multChanged();
    void border_marginChanged();
    void hor_growthChanged();
    void background_colorChanged();
    void menu_rectChanged();
    void _progressChanged();
    void in_windowChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void set_state(const QString& state);
    void set_rect(const QRectF& rect, bool scrollbar);
    void finish_open();
    void follow_window(QQuickWindow* window);

    QString state_ = QStringLiteral("closed");
    qreal forced_height_ = 0;
    QPointer<QQuickItem> caller_;
    QVariantList items_;
    std::vector<std::function<void()>> actions_;
    QString position_ = QStringLiteral("auto");
    qreal width_mult_ = 1;
    qreal border_margin_ = 4;
    QString hor_growth_;
    QColor background_color_;
    DropdownGeometry geometry_;
    QRectF rect_;
    bool scrollbar_ = false;
    qreal progress_ = 0;
    bool in_window_ = false;
    QPointer<QQuickItem> home_parent_;
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> window_connections_;
    QPointer<QPropertyAnimation> animation_;
};

}  // namespace velmor::uix
