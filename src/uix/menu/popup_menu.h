#pragma once
// The sliding corner menus: a panel that slides into its place from beyond its upper right
// corner shortly after it is made, stays for a while and slides out again, then takes itself out
// of its parent. Its look clips the panel to the menu's own box, so it appears from its edges.
//
// PopupMenu: rows of PopupMenuItem and PopupMenuTitle; a pointer moving over it (or a touch on
// it) restarts its auto-hide; hide_soon() for a hide a little later. PopupEditMenu: editor
// widgets by name over a row with cancel and OK.
//
// The slides run in the looks: `shown` turning true slides the panel in, false slides it out,
// and the look calls slide_out_finished() at the end of the slide out. The waits run on the
// Clock.

#include "core/clock.h"

#include <QJSValue>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <utility>
#include <vector>

namespace velmor::uix {

class PopupSlideMenu : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PopupSlideMenu is the base of the sliding corner menus")
    // Whether the panel is in its place or sliding there.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    // From construction to the start of the slide in.
    static constexpr double SLIDE_IN_DELAY = 0.01;
    // From the start of the slide in (or, on a PopupMenu, the last pointer move over it) to the
    // slide out.
    static constexpr double AUTO_HIDE_DELAY = 10.0;

    explicit PopupSlideMenu(QQuickItem* parent = nullptr);
    ~PopupSlideMenu() override;

    bool shown() const { return shown_; }
    // A slide out is under way (or done).
    bool hiding() const { return hiding_; }
    // Whether the menu is in a parent (it leaves its parent once hidden).
    Q_INVOKABLE bool is_active() const { return parentItem() != nullptr; }
    // Slides the panel out now; a menu not yet slid in leaves its parent at once.
    Q_INVOKABLE void hide();
    // Called by the look when the slide out has ended: the menu leaves its parent.
    Q_INVOKABLE void slide_out_finished();

signals:
    void shownChanged();

protected:
    // Restarts the wait before the automatic hide (only while the panel is shown).
    void restart_auto_hide();
    // Runs just before the menu leaves its parent.
    virtual void before_removal() {}

private:
    void slide_in();
    void remove_from_parent();

    bool shown_ = false;
    bool hiding_ = false;
    ClockEventPtr slide_in_;
    ClockEventPtr auto_hide_;
};

// The menu of rows (PopupMenuItem, PopupMenuTitle), 400 wide, 20 high plus its rows' heights.
class PopupMenu : public velmor::uix::PopupSlideMenu {
    Q_OBJECT
    QML_ELEMENT
    // The rows, stacked in the look's box "popup_menu_box" in the order they are added.
    Q_PROPERTY(QQmlListProperty<QQuickItem> items READ items)

public:
    static constexpr qreal MENU_WIDTH = 400;
    static constexpr qreal EXTRA_HEIGHT = 20;
    // hide_soon() hides the menu this long after the call.
    static constexpr double HIDE_SOON_DELAY = 2.0;

    explicit PopupMenu(QQuickItem* parent = nullptr);
    ~PopupMenu() override;

    QQmlListProperty<QQuickItem> items();
    // Adds a row at the bottom and updates the height.
    Q_INVOKABLE void add_item(QQuickItem* item);
    const std::vector<QPointer<QQuickItem>>& rows() const { return rows_; }

    // Hides the menu HIDE_SOON_DELAY from now (a second call moves that time).
    Q_INVOKABLE void hide_soon();
    bool hide_soon_pending() const { return hide_soon_ && hide_soon_->is_active(); }
    // The height from the rows' heights now; the menu's top edge stays where it is.
    Q_INVOKABLE void update_height();

signals:
    // Just before the menu leaves its parent.
    void on_dismissed();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;
    void before_removal() override;

private:
    static void append_item(QQmlListProperty<QQuickItem>* list, QQuickItem* item);
    static qsizetype count_items(QQmlListProperty<QQuickItem>* list);
    static QQuickItem* item_at(QQmlListProperty<QQuickItem>* list, qsizetype index);

    QQuickItem* box() const;
    void place_rows();
    void watch_window(QQuickWindow* window);
    void pointer_at(QPointF scene_pos);

    std::vector<QPointer<QQuickItem>> rows_;
    ClockEventPtr hide_soon_;
    QPointer<QQuickWindow> watched_window_;
    QList<QMetaObject::Connection> window_connections_;
};

// Editor widgets by name, stacked over a row with cancel (left) and OK (right): 200 wide, 70
// high plus the widgets' heights.
class PopupEditMenu : public velmor::uix::PopupSlideMenu {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr qreal MENU_WIDTH = 200;
    static constexpr qreal EXTRA_HEIGHT = 70;

    explicit PopupEditMenu(QQuickItem* parent = nullptr);

    // Adds an editor under the ones before it (in the look's box "popup_edit_box"); a second
    // widget of the same name replaces the first.
    Q_INVOKABLE void add_widget(const QString& name, QQuickItem* widget);
    void set_widgets(const std::vector<std::pair<QString, QQuickItem*>>& widgets);
    Q_INVOKABLE QQuickItem* widget(const QString& name) const;
    QStringList widget_names() const;

signals:
    // From the look's OK and cancel buttons.
    void on_ok();
    void on_cancel();

protected:
    void componentComplete() override;

private:
    QQuickItem* box() const;
    void place_widgets();

    std::vector<std::pair<QString, QPointer<QQuickItem>>> widgets_;
};

// A row of a PopupMenu, 40 high: an icon-font glyph button and a text; either one selects it.
class PopupMenuItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The glyph (text of the icon font: Fonts.fa(name)).
    Q_PROPERTY(QString icon MEMBER icon_ NOTIFY iconChanged)
    Q_PROPERTY(QString text MEMBER text_ NOTIFY textChanged)
    // A function without arguments called on every selection (C++: set_select_cb); a new one
    // replaces the one before.
    Q_PROPERTY(QJSValue select_cb READ select_cb WRITE set_select_cb_js NOTIFY select_cbChanged)

public:
    static constexpr qreal ROW_HEIGHT = 40;

    explicit PopupMenuItem(QQuickItem* parent = nullptr);

    QJSValue select_cb() const { return js_select_cb_; }
    void set_select_cb_js(const QJSValue& callback);
    void set_select_cb(std::function<void()> callback);
    // The look's button and label call it: dispatches on_selected.
    Q_INVOKABLE void select();

signals:
    void on_selected();
    void iconChanged();
    void textChanged();
    void select_cbChanged();

private:
    QString icon_;
    QString text_;
    QJSValue js_select_cb_;
    std::function<void()> select_cb_;
};

}  // namespace velmor::uix
