#pragma once
// The alert bar: one screen per alert key with the alert's message, an optional warning shape
// and answer buttons. It grows when an alert arrives, shrinks to a strip once the minimise
// countdown runs out, and hides when its last screen is removed. Every alert has a source that
// receives the user's answer and an acknowledgement. GUI thread only; the height moves on the
// application clock.

#include "core/clock.h"
#include "core/json.h"
#include "dashboard/alerts/alertengine.h"
#include "gauges/framework/dashboard_state.h"

#include <QColor>
#include <QVariantList>
#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace velmor {
class UserPrefs;
}

namespace velmor::dashboard {

class PopupAlertView;

// The shape behind a message in an area of width w and height h, as a triangle fan in y-up
// coordinates from the area's lower left corner; empty for no shape.
std::vector<QPointF> alert_shape_fan(const std::optional<std::string>& shape, double w, double h);

// Background and shape colours of an action: without a shape the background is the action's
// colour and the shape colour its half-dark form; with any shape value the other way round.
struct AlertScreenColors {
    Rgba background;
    Rgba shape;
};
AlertScreenColors alert_screen_colors(const gauges::PopupAlertAction& action);

class AlertScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PopupAlertView")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString shape READ shape CONSTANT)
    Q_PROPERTY(QColor background_color READ background_color CONSTANT)
    Q_PROPERTY(QColor shape_color READ shape_color CONSTANT)
    Q_PROPERTY(bool high_priority READ high_priority CONSTANT)
    Q_PROPERTY(bool is_question READ is_question CONSTANT)
    Q_PROPERTY(bool set_up MEMBER set_up_ NOTIFY set_upChanged)
    Q_PROPERTY(QString answer_text MEMBER answer_text_ NOTIFY set_upChanged)
    Q_PROPERTY(bool blinking MEMBER blinking_ NOTIFY blinkingChanged)

public:
    AlertScreen(QString key, gauges::PopupAlertActionPtr action, AlertSource* source, bool high_priority, int msg_id,
                std::optional<double> timeout, PopupAlertView* view);

    const gauges::PopupAlertActionPtr popup_alertaction;
    AlertSource* const source;
    const int msg_id;
    const std::optional<double> timeout;
    PopupAlertView* const popup_alert_view;

    QString key() const { return key_; }
    QString message() const;
    QString shape() const;
    QColor background_color() const;
    QColor shape_color() const;
    bool high_priority() const { return high_priority_; }
    bool is_question() const;
    bool is_set_up() const { return set_up_; }
    QString answer_text() const { return answer_text_; }
    bool blinking() const { return blinking_; }

    Q_INVOKABLE void on_ok_yes();
    Q_INVOKABLE void on_no();
    // Lets a blinking message finish its cycle and stop.
    Q_INVOKABLE void stop_screen();
    // Entering the screen again restarts the blinking of a high-priority message.
    Q_INVOKABLE void on_enter();
    // Squelches the action, cancels the time-out and removes the screen from the bar.
    void hide();

signals:
    void set_upChanged();
    void blinkingChanged();

private:
    friend class PopupAlertView;
    void setup();
    void answer(const QString& text);

    QString key_;
    bool high_priority_;
    bool set_up_ = false;
    bool hidden_ = false;
    QString answer_text_;
    bool blinking_ = false;
    ClockEventPtr timeout_event_;
};

class PopupAlertView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::dashboard::AlertScreen* current_screen READ current_screen NOTIFY screensChanged)
    Q_PROPERTY(QVariantList screen_stack READ screen_stack_objects NOTIFY screensChanged)

public:
    static constexpr double MIN_POPUP_WIDTH = 600;
    static constexpr double MSG_CHAR_WIDTH = 60;
    static constexpr double ALERT_BAR_HEIGHT_URGENT_PCT = 0.8;
    static constexpr double ALERT_BAR_HEIGHT_NORMAL_PCT = 0.25;
    static constexpr double GROW_SECONDS = 0.5;
    static constexpr double MINIMIZE_SECONDS = 1.0;
    static constexpr double HIDE_SECONDS = 0.5;

    explicit PopupAlertView(QQuickItem* parent = nullptr);
    ~PopupAlertView() override;

    // Reads alerts_minimize_time (and alerts_dwell_time) of dashboard_preferences; the bar needs
    // them before its first alert.
    void set_settings(const UserPrefs* prefs);
    void user_prefs_changed();
    double minimize_time() const { return minimize_time_; }
    double dwell_time() const { return dwell_time_; }

    // Both take effect on the next frame, in call order.
    void add_alert(const QString& key, gauges::PopupAlertActionPtr action, AlertSource* source,
                   bool high_priority = false, int msg_id = 0, std::optional<double> timeout = std::nullopt);
    void remove_alert(const QString& key);
    // The screens shown, in the order they were added.
    std::vector<AlertScreen*> get_active_alerts() const;
    AlertScreen* current_screen() const { return current_; }
    // The screens of the stack, which keeps a removed last screen until the bar has hidden.
    const std::vector<AlertScreen*>& screen_stack() const { return stack_; }

    void send_api_alert_msg(AlertSource* source, const QString& message);
    void send_api_alert_msg_ack(AlertSource* source, int msg_id);
    Q_INVOKABLE void ok_yes_current_alert();
    Q_INVOKABLE void no_current_alert();
    // Binds the window's keys while the bar is entered: K answers the current screen as its ok
    // button does, N as its no button (questions only); the key still reaches the window's
    // items. The dashboard does not enter the bar.
    Q_INVOKABLE void on_enter();
    Q_INVOKABLE void on_leave();
    bool keys_bound() const { return bool(key_watch_); }

    // Where the bar's toasts go (the window's toast unless replaced).
    std::function<void(const QString&)> toast_sink;

signals:
    void screensChanged();

private:
    QVariantList screen_stack_objects() const;
    void apply_add(const QString& key, gauges::PopupAlertActionPtr action, AlertSource* source, bool high_priority,
                   int msg_id, std::optional<double> timeout);
    void apply_remove(const QString& key);
    void adjust_width();
    void minimize();
    // Moves the height to target over seconds along the easing; then runs done.
    void animate_height(double target, double seconds, bool expo, std::function<void()> done = {});
    void step_height();
    void drop_from_stack(AlertScreen* screen);

    const UserPrefs* prefs_ = nullptr;
    double dwell_time_ = 2;
    double minimize_time_ = 5;
    std::vector<AlertScreen*> shown_;  // add order
    std::vector<AlertScreen*> stack_;
    AlertScreen* current_ = nullptr;
    ClockEventPtr minimize_event_;

    struct HeightMove {
        double from = 0, to = 0, start = 0, seconds = 0;
        bool expo = false;
        std::function<void()> done;
    };
    std::optional<HeightMove> move_;
    ClockEventPtr move_tick_;
    QMetaObject::Connection key_watch_;
};

// After the dashboard's live check: removes the engine's screens whose popup is no longer active,
// then adds every active popup of the state that is neither squelched nor shown (key: the channel).
void update_alert_bar(PopupAlertView& view, const gauges::DashboardState& state, AlertEngine& engine);

// Draws an AlertScreen's shape in its colour over the item's area.
class AlertShapeItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString shape MEMBER shape_ NOTIFY shapeChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)

public:
    explicit AlertShapeItem(QQuickItem* parent = nullptr);

signals:
    void shapeChanged();
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;

private:
    QString shape_;
    QColor color_;
};

}  // namespace velmor::dashboard
