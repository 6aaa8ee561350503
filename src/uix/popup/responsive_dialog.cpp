/*
 * Runs a dialog from open() until it has left the screen, and keeps the fitted size, content and
 * buttons that its look shows. open() fits the card, follows the window, joins the shared list of
 * open dialogs and starts the fade; dismiss() leaves the window and the list and fades back. A
 * finished fade leads to finish_open or finish_close, where open_ and closing_ void a fade that
 * the opposite call has overtaken. Content, container, button row and delegate may arrive in any
 * order, since placing and building wait until their parts are there.
 */
#include "uix/popup/responsive_dialog.h"

#include "core/property.h"
#include "uix/anim/animation.h"
#include "core/color.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/theme.h"
#include "core/threading.h"
#include "uix/popup/dialog_fit.h"

#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>

namespace velmor::uix {

namespace {

// The open dialogs, oldest first.
QList<QPointer<ResponsiveDialogBase>>& open_dialogs() {
    // One list for the dialogs of all windows, so readers must compare windows themselves. The
    // weak pointers turn null when a dialog is destroyed while open.
    static QList<QPointer<ResponsiveDialogBase>> dialogs;
    return dialogs;
}

// The deepest visible, enabled item under scene_pos below item, the topmost child first.
QQuickItem* deepest_item_at(QQuickItem* item, const QPointF& scene_pos) {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    const bool inside = item->contains(item->mapFromScene(scene_pos));
    // Without clipping, children may reach outside their parent, so only a clipping item ends the
    // search here.
    if (!inside && item->clip()) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // Sorting stably keeps siblings of equal z in child order; walked backwards, the later
    // sibling, which is painted on top, is tried first.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* found = deepest_item_at(*it, scene_pos)) return found;
    return inside ? item : nullptr;
}

}  // namespace


// ---- ResponsiveDialogBase ----------------------------------------------------------------

ResponsiveDialogBase::ResponsiveDialogBase(QQuickItem* parent) : QQuickItem(parent) {}

ResponsiveDialogBase::~ResponsiveDialogBase() {
    if (fit_event_) fit_event_->cancel();
    if (auto_dismiss_event_) auto_dismiss_event_->cancel();
    // The filter sits on followed_window_, which need not be what window() returns by now.
    if (followed_window_) followed_window_->removeEventFilter(this);
}

void ResponsiveDialogBase::set_title(const QString& title) {
    set_property(this, title_, title, &ResponsiveDialogBase::titleChanged);
}

void ResponsiveDialogBase::set_window_border_spacing(qreal spacing) {
    if (!set_property(this, window_border_spacing_, spacing, &ResponsiveDialogBase::window_border_spacingChanged)) return;
    // Deferred rather than fitted at once, so several changes within a frame cost one fit.
    request_adjust();
}

// Side effect: a time that is not positive means none.
void ResponsiveDialogBase::set_auto_dismiss_time(qreal seconds) {
    // Written as a negated comparison so that NaN becomes 0 as well.
    if (!(seconds > 0)) seconds = 0;
    // qFuzzyCompare is relative and useless against 0, hence the shift by 1 on both sides.
    if (qFuzzyCompare(seconds + 1, auto_dismiss_time_ + 1)) return;
    // A timer already running keeps the time it was scheduled with.
    auto_dismiss_time_ = seconds;
    emit auto_dismiss_timeChanged();
}

void ResponsiveDialogBase::set_auto_dismiss_callback(std::function<void(ResponsiveDialogBase*)> callback) {
    auto_dismiss_callback_ = std::move(callback);
}

// Side effect: refits a shown dialog.
void ResponsiveDialogBase::set_requested_size(const QSizeF& size) {
    requested_size_ = size;
    // A hidden dialog only stores the size; open() fits it before showing.
    if (shown_) adjust_dimensions();
}

// Side effect: refits a shown dialog.
void ResponsiveDialogBase::set_size_hint(std::optional<double> x, std::optional<double> y) {
    size_hint_x_ = x;
    size_hint_y_ = y;
    if (shown_) adjust_dimensions();
}

void ResponsiveDialogBase::set_progress(qreal p) {
    set_property(this, progress_, p, &ResponsiveDialogBase::_progressChanged);
}

void ResponsiveDialogBase::set_shown(bool shown) {
    set_property(this, shown_, shown, &ResponsiveDialogBase::_shownChanged);
}

// Works out size and top edge together and reports both with one signal. In a window 600 high, a
// height hint of 0.5 gives a card of 300 and leaves 300 free. Without a top hint y is 150; a top
// hint of 0.75 also gives 150, while 0.25 would give 450 and is held at 300, so the card's bottom
// edge stays in the window.
void ResponsiveDialogBase::adjust_dimensions() {
    QQuickWindow* w = window();
    if (!w) return;
    const QSizeF parent_size(w->width(), w->height());
    QSizeF size = fit_dialog_size(requested_size_, parent_size, window_border_spacing_);
    // An axis with a size hint keeps its share of the window.
    if (size_hint_x_) size.setWidth(*size_hint_x_ * parent_size.width());
    if (size_hint_y_) size.setHeight(*size_hint_y_ * parent_size.height());
    // Not below 0 even when a height hint above 1 makes the card taller than the window:
    // std::clamp needs its upper bound to be no less than its lower one.
    const qreal free = std::max<qreal>(0, parent_size.height() - size.height());
    const qreal y = top_hint_ ? std::clamp<qreal>((1.0 - *top_hint_) * parent_size.height(), 0, free)
                              : std::round(free / 2);
    if (size == dialog_size_ && y == dialog_y_) return;
    dialog_size_ = size;
    dialog_y_ = y;
    emit dialogSizeChanged();
}

// Side effect: refits a shown dialog.
void ResponsiveDialogBase::set_top_hint(std::optional<double> top) {
    top_hint_ = top;
    if (shown_) adjust_dimensions();
}

void ResponsiveDialogBase::request_adjust() {
    if (fit_event_) fit_event_->cancel();
    fit_event_ = Clock::instance().next_frame(this, [this] {
        // Drops the handle of the event now running, so that a later request or open() has nothing
        // stale to cancel.
        fit_event_.reset();
        adjust_dimensions();
    });
}

void ResponsiveDialogBase::follow_window(bool follow) {
    // The old window is released first, whatever follow says, so repeated calls never leave two
    // sets of connections.
    for (const auto& c : window_connections_) disconnect(c);
    window_connections_.clear();
    if (followed_window_) followed_window_->removeEventFilter(this);
    followed_window_.clear();
    if (!follow || !window()) return;
    followed_window_ = window();
    // The parent's size changes fit at once.
    window_connections_ << connect(followed_window_, &QWindow::widthChanged, this, [this] { adjust_dimensions(); })
                        << connect(followed_window_, &QWindow::heightChanged, this, [this] { adjust_dimensions(); });
    // The filter sees the wheel and press events that eventFilter needs before the window handles
    // them.
    followed_window_->installEventFilter(this);
}

void ResponsiveDialogBase::open() {
    guarded([&] {
        if (open_) return;
        QQuickWindow* w = window();
        if (!w) {
            log_warning("ResponsiveDialog: cannot open \"{}\" without a window", title_);
            return;
        }
        // The state changes before the signals go out, so handlers see is_open as true and a
        // nested open() returns at once.
        open_ = true;
        // Reopening during the fade-out clears this, and a finish_close still to come then does
        // nothing.
        closing_ = false;
        emit is_openChanged();
        emit on_pre_open();
        // Handlers of on_pre_open may have asked for a fit on the next frame; the fit below
        // already takes their changes in.
        if (fit_event_) {
            fit_event_->cancel();
            fit_event_.reset();
        }
        adjust_dimensions();
        follow_window(true);
        // Removed and appended again, so the dialog stands once in the list and at its newest end,
        // which the stacking check relies on.
        open_dialogs().removeAll(QPointer<ResponsiveDialogBase>(this));
        open_dialogs().push_back(this);
        enable_esc_handler(w);
        set_shown(true);
        after_shown();
        animate(1.0, kOpenMs);
    }, "ResponsiveDialogBase");
}

void ResponsiveDialogBase::dismiss() {
    guarded([&] {
        if (!open_) return;
        open_ = false;
        // Tells finish_close that a dismissal is under way. The card stays shown until the fade
        // ends, while Escape, the timer and the window's events are given up right here.
        closing_ = true;
        emit is_openChanged();
        emit on_pre_dismiss();
        disable_esc_handler();
        stop_auto_dismiss();
        follow_window(false);
        open_dialogs().removeAll(QPointer<ResponsiveDialogBase>(this));
        // Also sweeps out the null entries left by dialogs that were destroyed while open.
        open_dialogs().removeAll(QPointer<ResponsiveDialogBase>());
        animate(0.0, kCloseMs);
    }, "ResponsiveDialogBase");
}

void ResponsiveDialogBase::animate(qreal to, int ms) {
    restart_animation(animation_, this, "_progress", to, ms, QEasingCurve::OutCubic, [this, to] {
        // The targets in use are 1.0 and 0.0, so 0.5 merely tells opening from closing.
        if (to > 0.5) finish_open();
        else finish_close();
    });
}

void ResponsiveDialogBase::finish_open() {
    // dismiss() may have come before the fade-in ended; on_open is then not sent.
    if (!open_) return;
    emit on_open();
    // The auto-dismiss time counts from the end of the fade-in, not from open().
    restart_auto_dismiss();
}

void ResponsiveDialogBase::finish_close() {
    // Passes once per dismissal, and not at all if the dialog was opened again meanwhile.
    if (open_ || !closing_) return;
    closing_ = false;
    set_shown(false);
    emit on_dismiss();
    // Deferred deletion, because the call comes from the animation's end and the object is still
    // in use on the way back.
    if (auto_delete_) deleteLater();
}

void ResponsiveDialogBase::restart_auto_dismiss() {
    stop_auto_dismiss();
    // The check of open_ matters after on_open, whose handlers may have dismissed the dialog
    // already.
    if (!open_ || !(auto_dismiss_time_ > 0)) return;
    auto_dismiss_event_ = Clock::instance().schedule_once(this, auto_dismiss_time_, [this] { auto_dismiss_fired(); });
}

void ResponsiveDialogBase::stop_auto_dismiss() {
    if (auto_dismiss_event_) auto_dismiss_event_->cancel();
    auto_dismiss_event_.reset();
}

void ResponsiveDialogBase::auto_dismiss_fired() {
    auto_dismiss_event_.reset();
    if (!open_) return;
    // A callback replaces the closing: the dialog stays open unless the callback dismisses it, and
    // no new timer is started here.
    if (auto_dismiss_callback_) auto_dismiss_callback_(this);
    else dismiss();
}

bool ResponsiveDialogBase::deliver_stacked_wheel(QWheelEvent* event) {
    QWindow* w = followed_window_;
    if (!card_ || !card_->parentItem()) return false;
    const auto& dialogs = open_dialogs();
    // Looks for this dialog in the list and counts the older ones in the same window. With A
    // opened before B, B finds itself at 1 with one other and goes on, while A finds itself at 0
    // and gives up on meeting B.
    int mine = -1;
    int others = 0;
    for (int i = 0; i < dialogs.size(); ++i) {
        if (!dialogs[i] || dialogs[i]->window() != w) continue;
        if (dialogs[i] == this) mine = i;
        else if (mine < 0) ++others;
        else return false;  // a newer dialog is over this one
    }
    // With no older dialog below, the wheel takes its normal way through the window.
    if (mine < 0 || others == 0) return false;
    // The card's parent bounds both the search and the walk upwards, so an ignored wheel does not
    // climb out of the popup.
    QQuickItem* popup_item = card_->parentItem();
    const QPointF scene_pos = event->scenePosition();
    if (!popup_item->contains(popup_item->mapFromScene(scene_pos))) return false;
    // As the window hands a wheel event on: with the time it came at (a view works out its
    // scrolling speed from it), accepted unless the item ignores it, and on to the item's parent
    // only then.
    for (QQuickItem* item = deepest_item_at(popup_item, scene_pos); item; item = item->parentItem()) {
        // A new event for each item, as the position must be in that item's own coordinates.
        QWheelEvent local(item->mapFromScene(scene_pos), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
        local.setTimestamp(event->timestamp());
        local.setAccepted(true);
        QCoreApplication::sendEvent(item, &local);
        if (local.isAccepted() || item == popup_item) break;
    }
    return true;  // over the card: never to what lies under it
}

bool ResponsiveDialogBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == followed_window_ && event->type() == QEvent::Wheel && open_ &&
        deliver_stacked_wheel(static_cast<QWheelEvent*>(event)))
        return true;
    // Touches that land inside the card restart the auto-dismiss time; they go on as usual.
    if (watched == followed_window_ && auto_dismiss_event_ && card_) {
        QPointF scene_pos;
        bool touch = false;
        if (event->type() == QEvent::MouseButtonPress) {
            scene_pos = static_cast<QMouseEvent*>(event)->scenePosition();
            touch = true;
        } else if (event->type() == QEvent::TouchBegin) {
            const auto* te = static_cast<QTouchEvent*>(event);
            // The first touch point alone decides whether the touch counts as inside the card.
            if (!te->points().isEmpty()) {
                scene_pos = te->points().first().scenePosition();
                touch = true;
            }
        }
        // With a time of 30 seconds, a press 20 seconds in moves the closing to second 50. A
        // dialog without a running timer does not get here, so a touch never starts one.
        if (touch && card_->contains(card_->mapFromScene(scene_pos))) restart_auto_dismiss();
    }
    return QQuickItem::eventFilter(watched, event);
}

bool ResponsiveDialogBase::on_esc_pressed(QQuickWindow*, QKeyEvent*) {
    if (dismiss_on_esc_) dismiss();
    return true;  // the key never reaches what is behind the dialog
}

// ---- ResponsiveDialog --------------------------------------------------------------------

ResponsiveDialog::ResponsiveDialog(QQuickItem* parent) : ResponsiveDialogBase(parent) {}

ResponsiveDialog::~ResponsiveDialog() {
    // Cut while this part of the object still exists; the QObject base would drop the connections
    // only after the members here are gone.
    for (const auto& c : container_connections_) disconnect(c);
}

// Side effect: the old content goes away, the new one is placed.
void ResponsiveDialog::set_content(QQuickItem* content) {
    if (!content || content == content_) return;
    if (content_) {
        content_->setParentItem(nullptr);
        // Deferred, since the old content may itself be what asked for its replacement.
        content_->deleteLater();
    }
    content_ = content;
    content->setParent(this);
    // The C++ parent owns the content, so the QML engine's garbage collector must leave it alone.
    QQmlEngine::setObjectOwnership(content, QQmlEngine::CppOwnership);
    place_content();
    emit contentChanged();
}

void ResponsiveDialog::after_shown() {
    if (content_) content_->forceActiveFocus(Qt::PopupFocusReason);
}

// Side effect: the content moves into the container and follows its size.
void ResponsiveDialog::set_content_container(QQuickItem* container) {
    if (container == container_) return;
    for (const auto& c : container_connections_) disconnect(c);
    container_connections_.clear();
    container_ = container;
    if (container_) {
        container_connections_ << connect(container_, &QQuickItem::widthChanged, this, &ResponsiveDialog::place_content)
                               << connect(container_, &QQuickItem::heightChanged, this, &ResponsiveDialog::place_content);
    }
    place_content();
    emit content_containerChanged();
}

void ResponsiveDialog::place_content() {
    // Whichever of content and container comes second triggers the actual placing.
    if (!content_ || !container_) return;
    if (content_->parentItem() != container_) content_->setParentItem(container_);
    content_->setPosition({0, 0});
    content_->setSize(container_->size());
}

// Side effect: rebuilds the buttons in the row.
void ResponsiveDialog::set_button_row(QQuickItem* row) {
    if (row == button_row_) return;
    button_row_ = row;
    build_button_items();
    emit button_rowChanged();
}

// Side effect: rebuilds the buttons with the delegate.
void ResponsiveDialog::set_button_delegate(QQmlComponent* delegate) {
    if (delegate == button_delegate_) return;
    button_delegate_ = delegate;
    build_button_items();
    emit button_delegateChanged();
}

void ResponsiveDialog::set_buttons(const ButtonMap& buttons) {
    // An ordered map holds each text once: first place, last callback.
    ButtonMap entries;
    // A map of A with f, B with g and A with h becomes A with h, then B with g.
    for (const DialogButton& b : buttons) {
        auto same = std::find_if(entries.begin(), entries.end(), [&](const DialogButton& e) { return e.text == b.text; });
        if (same != entries.end()) same->callback = b.callback;
        else entries.push_back(b);
    }
    // Marks where this map begins: with two buttons already in the row it is 2, and buttons() then
    // skips those two.
    last_map_start_ = row_.size();
    for (const DialogButton& b : entries) {
        // The entry is recorded without an item, so buttons can be set before the look has handed
        // over row and delegate.
        row_.push_back({b.text, nullptr});
        // Callbacks are kept once per text across all maps, so an older button with the same text
        // runs the newer callback too.
        auto known = std::find_if(callbacks_.begin(), callbacks_.end(), [&](const auto& e) { return e.first == b.text; });
        if (known != callbacks_.end()) known->second = b.callback;
        else callbacks_.emplace_back(b.text, b.callback);
    }
    build_button_items();
    emit buttonsChanged();
}

void ResponsiveDialog::build_button_items() {
    if (!button_row_ || !button_delegate_) return;
    for (RowButton& b : row_) {
        // Built buttons are kept, so each call makes only the missing ones, including those that
        // failed before.
        if (b.item) continue;
        QQmlContext* context = button_delegate_->creationContext();
        if (!context) context = qmlContext(this);
        QObject* object = button_delegate_->beginCreate(context);
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item) {
            if (object) {
                // A creation that was begun has to be completed, even for an object about to be
                // deleted.
                button_delegate_->completeCreate();
                delete object;
            }
            log_error("ResponsiveDialog: cannot build the button \"{}\": {}", b.text, button_delegate_->errorString());
            continue;
        }
        // Set between beginCreate and completeCreate, so the delegate's completion handlers
        // already find the text and the parent.
        item->setProperty("text", b.text);
        item->setParent(button_row_);
        item->setParentItem(button_row_);
        button_delegate_->completeCreate();
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        // The delegate's type is known only at run time, hence the lookup and the connection by
        // name. A delegate without clicked() is still shown but does not call release_button
        // through this path.
        if (item->metaObject()->indexOfSignal("clicked()") >= 0) {
            connect(item, SIGNAL(clicked()), this, SLOT(button_clicked()));
        }
        b.item = item;
    }
}

QList<QQuickItem*> ResponsiveDialog::buttons() const {
    QList<QQuickItem*> out;
    // A button not built yet appears as null, which keeps the positions in step with the map.
    for (size_t i = last_map_start_; i < row_.size(); ++i) out << row_[i].item.data();
    return out;
}

const ButtonCallback* ResponsiveDialog::find_callback(const QString& text) const {
    auto it = std::find_if(callbacks_.begin(), callbacks_.end(), [&](const auto& e) { return e.first == text; });
    // Points into callbacks_, so it holds only until that vector changes.
    return it == callbacks_.end() ? nullptr : &it->second;
}

void ResponsiveDialog::set_button_callback(const QString& text, ButtonCallback callback) {
    auto it = std::find_if(callbacks_.begin(), callbacks_.end(), [&](const auto& e) { return e.first == text; });
    // An unknown text changes nothing and throws, listing the recorded texts in order.
    if (it == callbacks_.end()) {
        QStringList quoted;
        for (const auto& e : callbacks_) quoted << QStringLiteral("'%1'").arg(e.first);
        throw ValueError(format("No buttons match the specified text. Available buttons: [{}]",
                                quoted.join(QStringLiteral(", "))));
    }
    it->second = std::move(callback);
}

void ResponsiveDialog::clear_buttons() {
    for (RowButton& b : row_) {
        if (b.item) {
            b.item->setParentItem(nullptr);
            // Taken out of the row at once but deleted later, as the call may come from the
            // clicked signal of one of these buttons.
            b.item->deleteLater();
        }
    }
    row_.clear();
    callbacks_.clear();
    last_map_start_ = 0;
    emit buttonsChanged();
}

void ResponsiveDialog::set_buttons_visibility(bool visible) {
    set_property(this, buttons_visible_, visible, &ResponsiveDialog::buttons_visibleChanged);
}

std::vector<ResponsiveDialog::ButtonAndCallback> ResponsiveDialog::buttons_and_callbacks() const {
    std::vector<ButtonAndCallback> out;
    for (size_t i = last_map_start_; i < row_.size(); ++i) {
        const ButtonCallback* cb = find_callback(row_[i].text);
        // A text without a recorded callback yields an empty one.
        out.push_back({row_[i].text, row_[i].item.data(), cb ? *cb : ButtonCallback{}});
    }
    return out;
}

QStringList ResponsiveDialog::button_texts() const {
    QStringList out;
    for (const RowButton& b : row_) out << b.text;
    return out;
}

QQuickItem* ResponsiveDialog::button(const QString& text) const {
    for (const RowButton& b : row_) {
        if (b.text == text) return b.item;
    }
    return nullptr;
}

void ResponsiveDialog::release_button(QQuickItem* button) {
    guarded([&] {
        if (!button) return;
        auto it = std::find_if(row_.begin(), row_.end(), [&](const RowButton& b) { return b.item == button; });
        // A button outside the row is matched by its own text property instead.
        const QString text = it != row_.end() ? it->text : button->property("text").toString();
        const ButtonCallback* found = find_callback(text);
        // An empty callback is a valid entry and means the button does nothing.
        if (!found || !*found) return;
        // A copy: the callback may replace itself or clear the buttons.
        ButtonCallback callback = *found;
        QPointer<QQuickItem> guard_button(button);
        guarded([&] { callback(guard_button.data()); }, "ResponsiveDialog");
    }, "ResponsiveDialog");
}

void ResponsiveDialog::button_clicked() {
    // sender() is set only while a signal is calling this slot, so a direct call would pass null
    // and end there.
    release_button(qobject_cast<QQuickItem*>(sender()));
}

}  // namespace velmor::uix
