/*
 * Shows popups as screens in a bar that grows, shrinks and hides, and draws the shape behind a
 * message. update_alert_bar compares the dashboard state with the screens and asks the view to add
 * or remove some; the view applies this on the next frame. shown_ holds the live alerts, while
 * stack_ may also hold a screen that is still leaving. An answer or a timeout reports to the
 * alert's source, squelches the action and removes the screen. AlertShapeItem turns the outline
 * from alert_shape_fan into triangles for the scene graph.
 */
#include "dashboard/alerts/alertview.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/threading.h"
#include "uix/behaviors/window_event_tap.h"
#include "uix/toast/toast.h"
#include "uix/color/qt_color.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <algorithm>
#include <cmath>

namespace velmor::dashboard {

namespace {


constexpr double kAlertBarFrame = 1.0 / 60.0;

}  // namespace

// Gives the corners of a convex outline centred in w by h, with y counted upwards from the bottom.
// The order matters, because the caller builds its triangles from the first point and each
// following pair. No shape, an unknown shape or an empty area gives no points.
std::vector<QPointF> alert_shape_fan(const std::optional<std::string>& shape, double w, double h) {
    if (!shape || w <= 0 || h <= 0) return {};
    if (*shape == "triangle") {
        // An equilateral triangle with side h. For w 200 and h 100 its height is 86.6, so it runs
        // from (50, 6.7) over the tip (100, 93.3) to (150, 6.7).
        const double side = h;
        const double tri_h = h * std::sqrt(3.0) / 2.0;
        const double left = (w - side) / 2.0;
        const double bottom = (h - tri_h) / 2.0;
        return {{left, bottom}, {left + side / 2.0, bottom + tri_h}, {left + side, bottom}};
    }
    if (*shape == "octagon") {
        // The corners lie at the thirds of a square of 0.9 h. For w and h of 100 the square starts
        // at (5, 5), t is 30, and the first corners are (35, 5), (5, 35) and (5, 65).
        const double s = 0.9 * h;
        const double x0 = (w - s) / 2.0;
        const double y0 = (h - s) / 2.0;
        const double t = s / 3.0;
        const std::pair<double, double> points[] = {{t, 0}, {0, t}, {0, 2 * t}, {t, s},
                                                    {2 * t, s}, {s, 2 * t}, {s, t}, {2 * t, 0}};
        std::vector<QPointF> out;
        for (const auto& [x, y] : points) out.emplace_back(x0 + x, y0 + y);
        return out;
    }
    return {};
}

AlertScreenColors alert_screen_colors(const gauges::PopupAlertAction& action) {
    const Rgba& c = action.color_rgba;
    // Half as bright and fully opaque: red 1.0 becomes 0.5. The full and the halved colour trade
    // places depending on whether the action has a shape, so the two always contrast unless the
    // colour is black.
    const Rgba d{c[0] / 2.0, c[1] / 2.0, c[2] / 2.0, 1.0};
    if (!action.shape) return {c, d};
    return {d, c};
}

// ---------------------------------------------------------------------------------------------
// AlertScreen

AlertScreen::AlertScreen(QString key, gauges::PopupAlertActionPtr action, AlertSource* source_, bool high_priority,
                         int msg_id_, std::optional<double> timeout_, PopupAlertView* view)
    : QObject(view),
      popup_alertaction(std::move(action)),
      source(source_),
      msg_id(msg_id_),
      timeout(timeout_),
      popup_alert_view(view),
      key_(std::move(key)),
      high_priority_(high_priority) {}

QString AlertScreen::message() const {
    return popup_alertaction ? QString::fromStdString(popup_alertaction->message) : QString();
}

QString AlertScreen::shape() const {
    return popup_alertaction && popup_alertaction->shape ? QString::fromStdString(*popup_alertaction->shape)
                                                         : QString();
}

QColor AlertScreen::background_color() const {
    return popup_alertaction ? uix::to_qcolor(alert_screen_colors(*popup_alertaction).background) : QColor();
}

QColor AlertScreen::shape_color() const {
    return popup_alertaction ? uix::to_qcolor(alert_screen_colors(*popup_alertaction).shape) : QColor();
}

bool AlertScreen::is_question() const {
    return popup_alertaction && !popup_alertaction->message.empty() && popup_alertaction->message.back() == '?';
}

// Runs one frame after apply_add created the screen. Until then is_set_up is false and the key
// handlers ignore the screen.
void AlertScreen::setup() {
    answer_text_ = is_question() ? QStringLiteral("YES") : QStringLiteral("OK");
    set_up_ = true;
    emit set_upChanged();
    if (high_priority_) on_enter();
    // A screen that was already removed gets no timer, so it cannot send a late NO REPLY.
    if (timeout && !hidden_) {
        timeout_event_ = Clock::instance().schedule_once(this, *timeout, [this] {
            popup_alert_view->send_api_alert_msg(source, QStringLiteral("NO REPLY"));
            hide();
        });
    }
}

// Called from setup and again when the screen becomes the current one after a newer screen left,
// so a high-priority alert resumes its blinking.
void AlertScreen::on_enter() {
    if (!high_priority_ || blinking_) return;
    blinking_ = true;
    emit blinkingChanged();
}

void AlertScreen::stop_screen() {
    if (!blinking_) return;
    blinking_ = false;
    emit blinkingChanged();
}

void AlertScreen::answer(const QString& text) {
    // A screen gives at most one answer, even if a key, a button and the timeout come close
    // together.
    if (hidden_) return;
    popup_alert_view->send_api_alert_msg(source, text);
    hide();
}

void AlertScreen::on_ok_yes() { answer(is_question() ? QStringLiteral("YES") : QStringLiteral("OK")); }

void AlertScreen::on_no() {
    if (is_question()) answer(QStringLiteral("NO"));
}

void AlertScreen::hide() {
    if (hidden_) return;
    hidden_ = true;
    // Keeps update_alert_bar from raising the same popup again while its rule is still in alarm.
    // The popup controller clears the flag at the next activation.
    if (popup_alertaction) popup_alertaction->is_squelched = true;
    if (timeout_event_) timeout_event_->cancel();
    // The removal is applied on a later frame, so this object still exists when hide returns to
    // its caller.
    popup_alert_view->remove_alert(key_);
}

// ---------------------------------------------------------------------------------------------
// PopupAlertView

PopupAlertView::PopupAlertView(QQuickItem* parent) : QQuickItem(parent) {
    // The view paints nothing itself. Clipping keeps its screens from showing outside the bar
    // while it is low or has height 0.
    setFlag(ItemHasContents, false);
    setClip(true);
    setWidth(MIN_POPUP_WIDTH);
    setHeight(0);
    toast_sink = [](const QString& text) { uix::toast(text); };
}

// Stops the minimise trigger and the height tick, whose callbacks use this view.
PopupAlertView::~PopupAlertView() {
    if (minimize_event_) minimize_event_->cancel();
    if (move_tick_) move_tick_->cancel();
}

void PopupAlertView::set_settings(const UserPrefs* prefs) {
    prefs_ = prefs;
    user_prefs_changed();
}

void PopupAlertView::user_prefs_changed() {
    if (!prefs_) return;
    dwell_time_ = double(prefs_->get_pref_int("dashboard_preferences", "alerts_dwell_time", 2).value_or(2));
    minimize_time_ = double(prefs_->get_pref_int("dashboard_preferences", "alerts_minimize_time", 5).value_or(5));
    // The delay is fixed when the trigger is created, so a changed preference needs a new trigger.
    // It is set running by the next apply_add.
    if (minimize_event_) minimize_event_->cancel();
    minimize_event_ = Clock::instance().create_trigger(this, minimize_time_, [this] { minimize(); });
}

void PopupAlertView::add_alert(const QString& key, gauges::PopupAlertActionPtr action, AlertSource* source,
                               bool high_priority, int msg_id, std::optional<double> timeout) {
    // The arguments are captured by value because the call returns before they are used. Duplicate
    // keys are checked in apply_add, where the result of earlier queued requests is known.
    Clock::instance().next_frame(this, [=, this] { apply_add(key, action, source, high_priority, msg_id, timeout); });
}

void PopupAlertView::remove_alert(const QString& key) {
    Clock::instance().next_frame(this, [=, this] { apply_remove(key); });
}

std::vector<AlertScreen*> PopupAlertView::get_active_alerts() const { return shown_; }

QVariantList PopupAlertView::screen_stack_objects() const {
    QVariantList out;
    for (AlertScreen* s : stack_) out.append(QVariant::fromValue(static_cast<QObject*>(s)));
    return out;
}

void PopupAlertView::apply_add(const QString& key, gauges::PopupAlertActionPtr action, AlertSource* source,
                               bool high_priority, int msg_id, std::optional<double> timeout) {
    // A key already shown is left as it is: no second screen, no acknowledgement and no restart of
    // the minimise time.
    for (AlertScreen* s : shown_)
        if (s->key() == key) return;
    // A removed screen still waiting for the hide to finish goes now: the bar grows again instead.
    for (AlertScreen* s : std::vector<AlertScreen*>(stack_))
        if (std::find(shown_.begin(), shown_.end(), s) == shown_.end()) drop_from_stack(s);
    auto* screen = new AlertScreen(key, std::move(action), source, high_priority, msg_id, timeout, this);
    shown_.push_back(screen);
    stack_.push_back(screen);
    // Only the newest screen blinks; the one it covers is started again by drop_from_stack when it
    // comes back.
    if (current_) current_->stop_screen();
    current_ = screen;
    emit screensChanged();
    Clock::instance().next_frame(screen, [screen] { screen->setup(); });
    const double parent_height = parentItem() ? parentItem()->height() : 0.0;
    // The growth starts from the present height, so it also replaces a hide or minimise that is
    // still running.
    animate_height(ALERT_BAR_HEIGHT_URGENT_PCT * parent_height, GROW_SECONDS, true);
    send_api_alert_msg_ack(source, msg_id);
    if (!minimize_event_) minimize_event_ = Clock::instance().create_trigger(this, minimize_time_, [this] { minimize(); });
    // Restarting counts the minimise time from the latest alert, so the bar stays large while new
    // ones keep arriving.
    minimize_event_->restart();
    adjust_width();
}

void PopupAlertView::apply_remove(const QString& key) {
    const auto it = std::find_if(shown_.begin(), shown_.end(), [&](AlertScreen* s) { return s->key() == key; });
    if (it == shown_.end()) {
        adjust_width();
        return;
    }
    AlertScreen* screen = *it;
    shown_.erase(it);
    adjust_width();
    screen->stop_screen();
    // Marked as hidden at once, so a screen that is still visible during the closing move no
    // longer accepts an answer.
    screen->hidden_ = true;
    if (screen->timeout_event_) screen->timeout_event_->cancel();
    // The last screen stays in stack_ until the bar has closed, so that the bar does not shrink
    // empty.
    if (shown_.empty()) {
        if (minimize_event_) minimize_event_->cancel();
        // apply_add may delete this screen before the move ends, so the end step must be able to
        // notice that it is gone.
        QPointer<AlertScreen> leaving(screen);
        animate_height(0.0, HIDE_SECONDS, false, [this, leaving] {
            if (leaving) drop_from_stack(leaving);
        });
        return;
    }
    drop_from_stack(screen);
}

void PopupAlertView::drop_from_stack(AlertScreen* screen) {
    std::erase(stack_, screen);
    if (current_ == screen) {
        // The newest remaining alert takes over. shown_ no longer contains the leaving screen, so
        // it cannot be chosen again.
        current_ = shown_.empty() ? nullptr : shown_.back();
        if (current_) current_->on_enter();
    }
    emit screensChanged();
    // Deferred deletion keeps the object valid for callers and for handlers of screensChanged that
    // still refer to it.
    screen->deleteLater();
}

// Fits the longest live message, estimated at a fixed width per character and never below
// MIN_POPUP_WIDTH, except that a narrower window wins.
void PopupAlertView::adjust_width() {
    double w = MIN_POPUP_WIDTH;
    for (AlertScreen* s : shown_) w = std::max(w, MSG_CHAR_WIDTH * double(s->message().size()));
    if (window() && window()->width() > 0) w = std::min(w, double(window()->width()));
    setWidth(w);
}

void PopupAlertView::minimize() {
    // The target is a share of the bar's own present height, not of the parent's height as in
    // apply_add.
    animate_height(ALERT_BAR_HEIGHT_NORMAL_PCT * height(), MINIMIZE_SECONDS, true);
}

void PopupAlertView::animate_height(double target, double seconds, bool expo, std::function<void()> done) {
    // A move cut short leaves its end step undone, as an animation that is replaced does.
    move_ = HeightMove{height(), target, Clock::instance().now(), seconds, expo, std::move(done)};
    // A tick that is already running picks up the new move, so there is one timer however often
    // the target changes.
    if (!move_tick_ || !move_tick_->is_active())
        move_tick_ = Clock::instance().schedule_interval(this, kAlertBarFrame, [this] { step_height(); });
}

void PopupAlertView::step_height() {
    if (!move_) {
        if (move_tick_) move_tick_->cancel();
        return;
    }
    // Progress comes from the clock, not from counted ticks, so late frames do not lengthen the
    // move. A duration of 0 goes straight to the end.
    const double progress = move_->seconds > 0 ? (Clock::instance().now() - move_->start) / move_->seconds : 1.0;
    if (progress >= 1.0) {
        setHeight(move_->to);
        // The end step is taken out and the move cleared before it runs, so it can start a new
        // move without that being wiped here.
        auto done = std::move(move_->done);
        move_.reset();
        if (move_tick_) move_tick_->cancel();
        if (done) done();
        return;
    }
    static const QEasingCurve expo_curve(QEasingCurve::InOutExpo);
    const double eased = move_->expo ? expo_curve.valueForProgress(std::max(0.0, progress)) : std::max(0.0, progress);
    // For a linear move from 80 to 0, half the time gives 80 + (0 - 80) * 0.5 = 40.
    setHeight(move_->from + (move_->to - move_->from) * eased);
}

void PopupAlertView::send_api_alert_msg(AlertSource* source, const QString& message) {
    if (!source) return;
    const Json reply{{"alertmsgReply", {{"priority", 1}, {"message", message.toStdString()}}}};
    const std::optional<bool> sent = source->send_api_msg(reply);
    // An empty result means nothing was sent, as with the engine's own popups, so there is neither
    // a log line nor an error toast.
    if (!sent) return;
    if (*sent) log_info("PopupAlertView: Sent Alertmessage {}", message.toStdString());
    else if (toast_sink) toast_sink(QStringLiteral("Error sending alert reply"));
}

// Tells the source that the alert with this id is on display; sent once per added screen and
// handled like a reply.
void PopupAlertView::send_api_alert_msg_ack(AlertSource* source, int msg_id) {
    if (!source) return;
    const Json ack{{"alertmsgAck", {{"id", msg_id}}}};
    const std::optional<bool> sent = source->send_api_msg(ack);
    if (!sent) return;
    if (*sent) log_info("PopupAlertView: Sent Alertmessage ACK");
    else if (toast_sink) toast_sink(QStringLiteral("Error sending alert ack"));
}

void PopupAlertView::ok_yes_current_alert() {
    if (current_ && current_->is_set_up()) current_->on_ok_yes();
}

void PopupAlertView::no_current_alert() {
    if (current_ && current_->is_set_up()) current_->on_no();
}

void PopupAlertView::on_enter() {
    // Dropping an earlier connection first keeps a repeated call from leaving two, with which one
    // key press would be handled twice.
    on_leave();
    auto* tap = uix::WindowEventTap::of(window());
    if (!tap) return;
    // The tap watches without consuming: the key goes on to the window's items.
    key_watch_ = connect(tap, &uix::WindowEventTap::key_pressed, this, [this](QKeyEvent* event) {
        guarded([&] {
            if (event->key() == Qt::Key_K) ok_yes_current_alert();
            else if (event->key() == Qt::Key_N) no_current_alert();
        });
    });
}

void PopupAlertView::on_leave() {
    if (key_watch_) disconnect(key_watch_);
    key_watch_ = {};
}

void update_alert_bar(PopupAlertView& view, const gauges::DashboardState& state, AlertEngine& engine) {
    // This is a copy, and remove_alert and add_alert act on a later frame, so the list and its
    // screens stay valid through both loops.
    const auto shown = view.get_active_alerts();
    for (AlertScreen* screen : shown) {
        const auto& action = screen->popup_alertaction;
        // Only screens raised by this engine are ended here; alerts from other sources stay until
        // they are answered, time out or are removed by their owner. Removals are asked for before
        // additions because apply_add refuses a key that is still shown.
        if (screen->source == &engine && (!action || !action->is_active)) view.remove_alert(screen->key());
    }
    for (const auto& entry : state.get_popupalerts()) {
        const auto& action = entry.second;
        // A squelched popup was already answered or timed out and must not return during the same
        // alarm.
        if (!action || !action->is_active || action->is_squelched) continue;
        // Screens are matched by the action object, not by channel, so a different popup on the
        // same channel counts as new.
        const bool on_screen = std::any_of(shown.begin(), shown.end(), [&](AlertScreen* s) {
            return s->popup_alertaction == action && action->is_active;
        });
        if (!on_screen) view.add_alert(QString::fromStdString(entry.first), action, &engine);
    }
}

// ---------------------------------------------------------------------------------------------
// AlertShapeItem

AlertShapeItem::AlertShapeItem(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick does not call updatePaintNode.
    setFlag(ItemHasContents, true);
    connect(this, &AlertShapeItem::shapeChanged, this, &QQuickItem::update);
    connect(this, &AlertShapeItem::colorChanged, this, &QQuickItem::update);
}

void AlertShapeItem::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    // The vertices are computed from the item's size, so a new size needs a new node update.
    update();
}

// Called by Qt Quick on the render thread while the GUI thread is blocked, which is why the item's
// fields may be read here. The node from the last call is reused.
QSGNode* AlertShapeItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const std::optional<std::string> kind =
        shape_.isNull() ? std::nullopt : std::optional<std::string>(shape_.toStdString());
    const std::vector<QPointF> fan = alert_shape_fan(kind, width(), height());
    // With nothing to draw, the old node has to be deleted here, since returning null hands no
    // node back to the scene graph.
    if (fan.size() < 3) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    // n corners give n - 2 triangles of three vertices: 3 for the triangle, 18 for the octagon.
    const int vertex_count = int(fan.size() - 2) * 3;
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), vertex_count);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // The ownership flags make the node free its geometry and material when it is deleted.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGFlatColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry* geometry = node->geometry();
    // A change of shape changes the count. allocate replaces the vertex storage, so the data
    // pointer is fetched only afterwards.
    if (geometry->vertexCount() != vertex_count) geometry->allocate(vertex_count);
    auto* v = geometry->vertexDataAsPoint2D();
    const double h = height();
    // The fan becomes triangles (fans are not drawn alike on every backend), y flipped once here.
    int i = 0;
    for (size_t k = 1; k + 1 < fan.size(); ++k) {
        // Item coordinates count y downwards: with height 100 a tip at 93.3 lands at 6.7, near the
        // top.
        for (const QPointF& p : {fan[0], fan[k], fan[k + 1]}) v[i++].set(float(p.x()), float(h - p.y()));
    }
    // The vertices were rewritten in place, which the renderer notices only through this mark.
    node->markDirty(QSGNode::DirtyGeometry);
    auto* material = static_cast<QSGFlatColorMaterial*>(node->material());
    if (material->color() != color_) {
        material->setColor(color_);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    return node;
}

}  // namespace velmor::dashboard
