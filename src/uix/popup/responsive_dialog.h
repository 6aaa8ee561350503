#pragma once
// The modal dialog of the whole application: a title, one content item and a row of text
// buttons on a rounded card over the dimmed window, fitted into the window, closed by Escape
// (the topmost dialog only), never by a tap outside.
//
// The C++ type is the dialog's host: an item that fills its window and holds the state, the
// fitting, the Escape handling and the button map. Its look (ResponsiveDialog.qml in Velmor.Uix)
// puts a modal Popup over the window's overlay whose size, visibility and fade follow the
// host's properties, and hands the host the places where content and buttons go. Build one with
// create_dialog() (uix/popup/dialog_factory.h) rather than directly.

#include "core/clock.h"
#include "uix/behaviors/esc_key_handler.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

class QQmlComponent;

class QWheelEvent;

namespace velmor::uix {

class ResponsiveDialogBase : public QQuickItem, public EscKeyHandlerBehavior {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ResponsiveDialogBase is the frame of ResponsiveDialog")
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY titleChanged)
    Q_PROPERTY(QString title_align MEMBER title_align_ NOTIFY titleStyleChanged)
    Q_PROPERTY(qreal title_font_size MEMBER title_font_size_ NOTIFY titleStyleChanged)
    Q_PROPERTY(QList<qreal> title_padding MEMBER title_padding_ NOTIFY titleStyleChanged)
    Q_PROPERTY(bool show_title_separator MEMBER show_title_separator_ NOTIFY titleStyleChanged)
    Q_PROPERTY(bool dismiss_on_esc MEMBER dismiss_on_esc_ NOTIFY dismiss_on_escChanged)
    Q_PROPERTY(qreal window_border_spacing READ window_border_spacing WRITE set_window_border_spacing NOTIFY
                   window_border_spacingChanged)
    Q_PROPERTY(qreal auto_dismiss_time READ auto_dismiss_time WRITE set_auto_dismiss_time NOTIFY
                   auto_dismiss_timeChanged)
    Q_PROPERTY(bool auto_delete MEMBER auto_delete_ NOTIFY auto_deleteChanged)
    // The fitted size of the dialog's card.
    Q_PROPERTY(qreal dialog_width READ dialog_width NOTIFY dialogSizeChanged)
    Q_PROPERTY(qreal dialog_height READ dialog_height NOTIFY dialogSizeChanged)
    // The dialog's top edge in its window: centred, or where the top hint puts it.
    Q_PROPERTY(qreal dialog_y READ dialog_y NOTIFY dialogSizeChanged)
    Q_PROPERTY(qreal padding READ padding CONSTANT)
    // Between open() and dismiss().
    Q_PROPERTY(bool is_open READ is_open NOTIFY is_openChanged)
    // Whether the card is on screen (also while it fades out).
    Q_PROPERTY(bool _shown READ shown NOTIFY _shownChanged)
    // The open/close fade, 0 (closed) to 1 (open).
    Q_PROPERTY(qreal _progress READ progress WRITE set_progress NOTIFY _progressChanged)
    // Set by the look: the card, whose touches restart the auto-dismiss time.
    Q_PROPERTY(QQuickItem* card MEMBER card_ NOTIFY cardChanged)

public:
    explicit ResponsiveDialogBase(QQuickItem* parent = nullptr);
    ~ResponsiveDialogBase() override;

    static constexpr int kOpenMs = 150;
    static constexpr int kCloseMs = 120;

    QString title() const { return title_; }
    void set_title(const QString& title);
    qreal window_border_spacing() const { return window_border_spacing_; }
    void set_window_border_spacing(qreal spacing);
    // Seconds without a touch inside the dialog after which it closes; 0 never.
    qreal auto_dismiss_time() const { return auto_dismiss_time_; }
    void set_auto_dismiss_time(qreal seconds);
    // Called in place of closing when the auto-dismiss time runs out.
    void set_auto_dismiss_callback(std::function<void(ResponsiveDialogBase*)> callback);
    void set_dismiss_on_esc(bool dismiss) {
        if (dismiss_on_esc_ == dismiss) return;
        dismiss_on_esc_ = dismiss;
        emit dismiss_on_escChanged();
    }
    bool dismiss_on_esc() const { return dismiss_on_esc_; }
    void set_auto_delete(bool on) {
        if (auto_delete_ == on) return;
        auto_delete_ = on;
        emit auto_deleteChanged();
    }

    // The size asked for (dp); [0, 0] when none was given.
    QSizeF requested_size() const { return requested_size_; }
    void set_requested_size(const QSizeF& size);
    // A share of the window per axis; an axis with a hint follows the window, one without keeps
    // the fitted requested size.
    void set_size_hint(std::optional<double> x, std::optional<double> y);
    std::optional<double> size_hint_x() const { return size_hint_x_; }
    std::optional<double> size_hint_y() const { return size_hint_y_; }
    // The dialog's top edge as a share of the window's height counted from its bottom (1 the
    // window's top), kept inside the window; none: centred.
    void set_top_hint(std::optional<double> top);
    std::optional<double> top_hint() const { return top_hint_; }

    qreal dialog_width() const { return dialog_size_.width(); }
    qreal dialog_height() const { return dialog_size_.height(); }
    QSizeF dialog_size() const { return dialog_size_; }
    qreal dialog_y() const { return dialog_y_; }
    qreal padding() const { return 5; }
    bool is_open() const { return open_; }
    bool shown() const { return shown_; }
    qreal progress() const { return progress_; }
    void set_progress(qreal p);

    // Opens the dialog over its window; on_pre_open at once, on_open when it has faded in.
    Q_INVOKABLE void open();
    // Closes it; on_pre_dismiss at once, on_dismiss when it has faded out. A dialog with
    // auto_delete deletes itself then.
    Q_INVOKABLE void dismiss();

    // Fits the dialog into its window now.
    void adjust_dimensions();
    // Fits it just before the next frame; a second request before then replaces the first.
    void request_adjust();

    bool on_esc_pressed(QQuickWindow* window, QKeyEvent* event) override;

signals:
    void on_pre_open();
    void on_open();
    void on_pre_dismiss();
    void on_dismiss();

    void titleChanged();
    void titleStyleChanged();
    void dismiss_on_escChanged();
    void window_border_spacingChanged();
    void auto_dismiss_timeChanged();
    void auto_deleteChanged();
    void dialogSizeChanged();
    void is_openChanged();
    void _shownChanged();
    void _progressChanged();
    void cardChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called once the card is on screen after open().
    virtual void after_shown() {}

private:
    void animate(qreal to, int ms);
    void finish_open();
    void finish_close();
    void set_shown(bool shown);
    void restart_auto_dismiss();
    void stop_auto_dismiss();
    void auto_dismiss_fired();
    void follow_window(bool follow);
    // A wheel over the card of the newest open dialog of its window while an older one is open
    // under it: handed to the items under the pointer here, from the deepest up, since Qt
    // Quick's overlay (6.4) drops such a wheel when two modal popups are open. True when taken.
    bool deliver_stacked_wheel(QWheelEvent* event);

    QString title_;
    QString title_align_ = QStringLiteral("left");
    qreal title_font_size_ = 17;
    QList<qreal> title_padding_{10, 3, 10, 3};
    bool show_title_separator_ = false;
    bool dismiss_on_esc_ = true;
    qreal window_border_spacing_ = 10;
    qreal auto_dismiss_time_ = 0;
    bool auto_delete_ = false;
    std::function<void(ResponsiveDialogBase*)> auto_dismiss_callback_;
    QSizeF requested_size_{0, 0};
    std::optional<double> size_hint_x_;
    std::optional<double> size_hint_y_;
    std::optional<double> top_hint_;
    QSizeF dialog_size_{0, 0};
    qreal dialog_y_ = 0;
    bool open_ = false;
    bool shown_ = false;
    bool closing_ = false;
    qreal progress_ = 0;
    QPointer<QQuickItem> card_;
    QPointer<QQuickWindow> followed_window_;
    QList<QMetaObject::Connection> window_connections_;
    QPointer<QPropertyAnimation> animation_;
    ClockEventPtr fit_event_;
    ClockEventPtr auto_dismiss_event_;
};

// What a button does when released: receives the button.
using ButtonCallback = std::function<void(QQuickItem* button)>;

// One entry of a button map: the button's text and its callback (empty: does nothing).
struct DialogButton {
    QString text;
    ButtonCallback callback;
};
// The button row as an ordered map from text to callback.
using ButtonMap = std::vector<DialogButton>;

class ResponsiveDialog : public velmor::uix::ResponsiveDialogBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* content READ content WRITE set_content NOTIFY contentChanged)
    Q_PROPERTY(bool buttons_visible READ buttons_visible NOTIFY buttons_visibleChanged)
    Q_PROPERTY(QStringList button_texts READ button_texts NOTIFY buttonsChanged)
    // Set by the look: where content and buttons go, and how a button is built.
    Q_PROPERTY(QQuickItem* content_container READ content_container WRITE set_content_container NOTIFY
                   content_containerChanged)
    Q_PROPERTY(QQuickItem* button_row READ button_row WRITE set_button_row NOTIFY button_rowChanged)
    Q_PROPERTY(QQmlComponent* button_delegate READ button_delegate WRITE set_button_delegate NOTIFY
                   button_delegateChanged)

public:
    explicit ResponsiveDialog(QQuickItem* parent = nullptr);
    ~ResponsiveDialog() override;

    // The content item (nullptr before any was assigned). Assigning one replaces the previous
    // content (which is deleted) and fills the content area; assigning nullptr is ignored. The
    // dialog owns its content.
    QQuickItem* content() const { return content_; }
    void set_content(QQuickItem* content);

    // Adds one flat button per entry, in order, after the buttons already in the row, and
    // records each callback under its text (a text given again: the newer callback, for every
    // button with that text). A map that names a text twice keeps its first place and last
    // callback.
    void set_buttons(const ButtonMap& buttons);
    // The buttons of the last assigned map, in order.
    QList<QQuickItem*> buttons() const;
    // Replaces the callback recorded for a text (empty: does nothing). ValueError "No buttons
    // match the specified text. Available buttons: ['A', 'B']" for a text without a button.
    void set_button_callback(const QString& text, ButtonCallback callback);
    // Removes every button and forgets every callback.
    void clear_buttons();
    // Shows the button row (opaque, enabled) or hides it (transparent, disabled).
    void set_buttons_visibility(bool visible = true);
    bool buttons_visible() const { return buttons_visible_; }

    struct ButtonAndCallback {
        QString text;
        QQuickItem* button = nullptr;
        ButtonCallback callback;
    };
    // Each text of the last assigned buttons with its button and recorded callback, in order.
    std::vector<ButtonAndCallback> buttons_and_callbacks() const;

    // The texts of the whole row, in order.
    QStringList button_texts() const;
    // The first button in the row with that text, or nullptr.
    QQuickItem* button(const QString& text) const;

    // A button was released: calls the callback recorded for its text at this moment.
    Q_INVOKABLE void release_button(QQuickItem* button);

    QQuickItem* content_container() const { return container_; }
    void set_content_container(QQuickItem* container);
    QQuickItem* button_row() const { return button_row_; }
    void set_button_row(QQuickItem* row);
    QQmlComponent* button_delegate() const { return button_delegate_; }
    void set_button_delegate(QQmlComponent* delegate);

signals:
    void contentChanged();
    void buttons_visibleChanged();
    void buttonsChanged();
    void content_containerChanged();
    void button_rowChanged();
    void button_delegateChanged();

protected:
    // The content takes the keyboard focus.
    void after_shown() override;

private slots:
    void button_clicked();

private:
    struct RowButton {
        QString text;
        QPointer<QQuickItem> item;
    };
    void build_button_items();
    void place_content();
    const ButtonCallback* find_callback(const QString& text) const;

    QPointer<QQuickItem> content_;
    QPointer<QQuickItem> container_;
    QPointer<QQuickItem> button_row_;
    QPointer<QQmlComponent> button_delegate_;
    QList<QMetaObject::Connection> container_connections_;
    std::vector<RowButton> row_;
    size_t last_map_start_ = 0;
    std::vector<std::pair<QString, ButtonCallback>> callbacks_;
    bool buttons_visible_ = true;
};

}  // namespace velmor::uix
