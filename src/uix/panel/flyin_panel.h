#pragma once
// A panel that slides in from the right edge of the window over the content beside it and out
// again, leaving only its handle (FLYING_HANDLE_WIDTH) in view. A tap on the handle toggles it,
// Escape hides it while it is shown, and its owner can ask for a hide after SESSION_HIDE_DELAY,
// which the pointer moving over the panel cancels.
//
// The first item added is the panel's own sliding part (its look puts it there), which holds the
// handle box ("flyin_handle") and the content box ("flyin_content"); the owner then adds the
// content and, optionally, a handle widget; a further item raises FlyinPanelException. The
// panel draws and takes touches only inside its own box, and there its sliding part takes every
// pointer (hover, press, wheel): nothing beneath the handle or the content hears it.

#include "core/clock.h"
#include "core/errors.h"
#include "uix/behaviors/esc_key_handler.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::uix {

class FlyinPanelException : public Error {
public:
    using Error::Error;
};

class FlyinPanel : public QQuickItem, public EscKeyHandlerBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<QQuickItem> widgets READ widgets)
    Q_PROPERTY(bool is_hidden READ is_hidden NOTIFY is_hiddenChanged)
    // The width of the application's drawing area (the window less its safe-area insets); 0:
    // the window's width.
    Q_PROPERTY(qreal drawing_width MEMBER drawing_width_ NOTIFY drawing_widthChanged)
    // The sliding part's left edge in window coordinates.
    Q_PROPERTY(qreal _slide_x READ slide_x WRITE set_slide_x NOTIFY _slide_xChanged)
    Q_CLASSINFO("DefaultProperty", "widgets")

public:
    explicit FlyinPanel(QQuickItem* parent = nullptr);
    ~FlyinPanel() override;

    static constexpr double SESSION_HIDE_DELAY = 1.0;
    static constexpr double MINIMUM_OPEN_TIME = 0.5;
    static constexpr const char* TRANSITION_STYLE = "in_out_cubic";
    static constexpr double ANIMATION_DURATION = 0.5;
    static constexpr qreal FLYING_HANDLE_WIDTH = 20;

    QQmlListProperty<QQuickItem> widgets();
    // Adds the sliding part, then the content, then the handle widget; FlyinPanelException
    // "Can only add one content widget and one handle widget to FlyinPanel" after that.
    void add_widget(QQuickItem* widget);
    QQuickItem* content() const { return content_; }
    QQuickItem* handle() const { return handle_; }
    QQuickItem* sliding_part() const { return sliding_; }

    bool is_hidden() const { return hidden_; }
    qreal slide_x() const { return slide_x_; }
    void set_slide_x(qreal x);
    void set_drawing_width(qreal width) { setProperty("drawing_width", width); }

    // Escape on, the show time recorded, the sliding part slides in; shown at the slide's end.
    Q_INVOKABLE void show();
    // Escape off. now: a pending hide is dropped and the panel is hidden at once; otherwise it
    // slides out and is hidden at the slide's end.
    Q_INVOKABLE void hide(bool now = false);
    Q_INVOKABLE void toggle();
    // Hides the panel SESSION_HIDE_DELAY from now, unless it was shown less than
    // MINIMUM_OPEN_TIME ago; a hide already pending keeps its time.
    Q_INVOKABLE void schedule_hide();
    Q_INVOKABLE void cancel_hide();
    bool hide_pending() const;
    // Whether the point (window coordinates) lies on the sliding part.
    Q_INVOKABLE bool flyin_collide_point(qreal x, qreal y) const;

    bool on_esc_pressed(QQuickWindow* window, QKeyEvent* event) override;

signals:
    void is_hiddenChanged();
    void drawing_widthChanged();
    void _slide_xChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    static void append_widget(QQmlListProperty<QQuickItem>* list, QQuickItem* item);
    static qsizetype count_widgets(QQmlListProperty<QQuickItem>* list);
    static QQuickItem* widget_at(QQmlListProperty<QQuickItem>* list, qsizetype index);

    qreal shown_width() const;
    qreal right_edge() const;
    void right_edge_changed();
    void slide_to(qreal x, bool hidden_at_end);
    void set_hidden(bool hidden);
    void place_sliding_part();
    void watch_window(QQuickWindow* window);

    QPointer<QQuickItem> sliding_;
    QPointer<QQuickItem> content_;
    QPointer<QQuickItem> handle_;
    int added_ = 0;
    bool hidden_ = false;
    qreal drawing_width_ = 0;
    qreal slide_x_ = 0;
    std::optional<double> last_show_;
    ClockEventPtr hide_trigger_;
    QPointer<QPropertyAnimation> animation_;
    QPointer<QQuickWindow> watched_window_;
    QMetaObject::Connection pointer_connection_;
    QList<QMetaObject::Connection> window_connections_;
};

}  // namespace velmor::uix
