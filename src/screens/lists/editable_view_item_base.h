#pragma once
// The rows of the service lists. ServiceRowBase holds the row's parent_manager, the typed
// RowOwner of the list or screen the row reports to. EditableViewItemBase adds the edit and delete buttons hidden under
// the row's content layer: hover (desktop) or a long press or a left swipe (touch) slides the
// content to the left and reveals them; at most one editable row is open at a time.
//
// The look (DeviceViewItem.qml, EventViewItem.qml) gives the width of its button layer
// (buttons_width), animates its content layer to where move_content asks and writes the layer's
// x back into content_x; without a look the content jumps there at once.

#include "core/clock.h"
#include "screens/lists/row_owner.h"

#include <optional>

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class ServiceRowBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // What the row asks of its owner (the list's or the screen's RowOwner); null leaves the
    // row's choices unheard.
    Q_PROPERTY(velmor::screens::RowOwner* parent_manager READ parent_manager WRITE set_parent_manager NOTIFY parent_managerChanged)
    Q_PROPERTY(bool mobile READ mobile CONSTANT)
    // The record's private flag (a word QML cannot declare itself).
    Q_PROPERTY(bool private MEMBER private_ NOTIFY privateChanged)

public:
    explicit ServiceRowBase(QQuickItem* parent = nullptr);

    RowOwner* parent_manager() const { return parent_manager_; }
    void set_parent_manager(RowOwner* manager);
    bool mobile() const;

    // Tests and the desktop build of a touch look.
    static void set_mobile_for_tests(std::optional<bool> mobile);

signals:
    void parent_managerChanged();
    void privateChanged();

private:
    QPointer<RowOwner> parent_manager_;
    bool private_ = false;
};

class EditableViewItemBase : public velmor::screens::ServiceRowBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editable READ editable WRITE set_editable NOTIFY editableChanged)
    Q_PROPERTY(qreal buttons_width MEMBER buttons_width_ NOTIFY buttons_widthChanged)
    // The content layer's x, relative to the row (written back by the look).
    Q_PROPERTY(qreal content_x READ content_x WRITE set_content_x NOTIFY content_xChanged)
    Q_PROPERTY(bool is_open READ is_open NOTIFY content_xChanged)
    // True once a look animates the content layer.
    Q_PROPERTY(bool has_look MEMBER has_look_ NOTIFY has_lookChanged)

public:
    static constexpr double SHOW_MANAGE_BUTTONS_TIMEOUT = 0.1;
    static constexpr double HIDE_MANAGE_BUTTONS_TIMEOUT = 3.0;
    static constexpr qreal DRAG_THRESHOLD_X = 20;
    static constexpr int OPEN_MS = 400;
    static constexpr int CLOSE_MS = 250;

    explicit EditableViewItemBase(QQuickItem* parent = nullptr);
    ~EditableViewItemBase() override;

    bool editable() const { return editable_; }
    void set_editable(bool on);
    qreal content_x() const { return content_x_; }
    void set_content_x(qreal x);
    // Open while the content layer stands left of the row, in whole pixels.
    bool is_open() const { return int(content_x_) < 0; }

    Q_INVOKABLE void show_manage_buttons();
    Q_INVOKABLE void close_manage_buttons(bool animate = true);
    // The list placed the row (for another record, perhaps): an open row closes at once.
    Q_INVOKABLE void refresh_view_layout();

    // Pointer hover (desktop).
    Q_INVOKABLE void hover_enter();
    Q_INVOKABLE void hover_leave();
    // Touch (mobile): on_content tells whether the touch lies on the content layer.
    Q_INVOKABLE void touch_down(bool on_content);
    Q_INVOKABLE void touch_move(qreal dx);
    Q_INVOKABLE void touch_up();

    // The tap filter of the rows' own tap handlers.
    Q_INVOKABLE bool _is_interaction_blocked();

    Q_INVOKABLE void handle_edit() { _handle_edit(); }
    Q_INVOKABLE void handle_delete() { _handle_delete(); }

signals:
    void editableChanged();
    void buttons_widthChanged();
    void content_xChanged();
    void has_lookChanged();
    // The look animates the content layer to x in duration_ms (0: at once).
    void move_content(qreal x, int duration_ms);
    void fade_ripple();

protected:
    virtual void _handle_edit() {}
    virtual void _handle_delete() {}

private:
    void move_to(qreal x, int duration_ms);

    bool editable_ = true;
    qreal buttons_width_ = 80;
    qreal content_x_ = 0;
    bool has_look_ = false;
    bool long_press_handled_ = false;
    bool dragging_ = false;
    bool grabbed_ = false;
    qreal drag_distance_ = 0;
    ClockEventPtr show_timer_;
    ClockEventPtr hide_timer_;
};

}  // namespace velmor::screens
