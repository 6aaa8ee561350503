#pragma once
// Pointer hover for items: the window's HoverManager and the behaviours it serves.
//
// The application makes one HoverManager and registers it with its window while it runs. The
// manager sees the pointer through the window's event tap and, for each hover event ("begin",
// "update", "end"), offers it down the item tree, topmost item first, to the items that carry a
// HoverBehavior (and the items on the way to them). The first item that accepts ends the pass.
// Items that held the pointer in the pass before and not in this one receive "end": their
// on_hover_leave. A pointer that rests is offered again every min_wait_time (1/30 s), so rows
// that scroll under a still pointer take and lose the hover within that time.
//
// A HoverBehavior is declared inside the item it serves (`HoverBehavior { hover_mode: "all" }`),
// or made in C++ with the item. MotionCollideBehavior, declared the same way, keeps hover from
// the item's children unless the pointer is inside the item itself (lists that clip their rows).

#include "core/clock.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace velmor::uix {

class HoverBehavior;
class WindowEventTap;

// One hover event on its way through the item tree.
struct HoverEvent {
    enum Type { Begin, Update, End };
    Type type = Update;
    qint64 pointer = 0;
    // Window coordinates.
    QPointF scene_pos;
    // The behaviours that took the pointer in this pass.
    std::vector<QPointer<HoverBehavior>>* grab_list = nullptr;
    // Set while "end" is sent to a behaviour that lost the pointer.
    HoverBehavior* grab_current = nullptr;
    // Children are not offered the event ("self" mode).
    bool dont_dispatch_children = false;

    static QString type_name(Type type);
};

class HoverManager : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultMinWaitTime = 1.0 / 30.0;

    // min_wait_time: seconds after which a resting pointer is offered again; negative: never.
    explicit HoverManager(std::optional<double> min_wait_time = std::nullopt, QObject* parent = nullptr);
    ~HoverManager() override;

    double min_wait_time() const { return min_wait_time_; }

    // Starts serving the window's hover (application start); stop() ends it (application stop).
    void register_window(QQuickWindow* window) { start(window); }
    void unregister_window() { stop(); }
    void start(QQuickWindow* window);
    void stop();
    QQuickWindow* window() const { return window_; }

    // One hover event of a pointer at a window position; true when an item accepted it.
    bool dispatch(HoverEvent::Type type, qint64 pointer, const QPointF& scene_pos);

    // The pointers followed (from their first hover event to their "end").
    int tracked_pointers() const { return static_cast<int>(pointers_.size()); }

private:
    struct Pointer {
        QPointF scene_pos;
        std::vector<QPointer<HoverBehavior>> grabs;
        double last_dispatch = 0;
    };
    bool offer(QQuickItem* item, HoverEvent& event);
    void send_end(HoverBehavior* behavior, HoverEvent& event);
    void redispatch_resting();
    void update_redispatch();
    void collect_routes();

    double min_wait_time_;
    QPointer<QQuickWindow> window_;
    QPointer<WindowEventTap> tap_;
    QList<QMetaObject::Connection> connections_;
    QHash<qint64, Pointer> pointers_;
    // The items of the current pass that lead to a HoverBehavior (the behaviours' items and
    // their ancestors): only these are walked.
    QSet<QQuickItem*> routes_;
    ClockEventPtr redispatch_;
    bool dispatching_ = false;

    friend class HoverBehavior;
};

class HoverBehavior : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Pointer id (as text) to the last position seen over the item (item coordinates).
    Q_PROPERTY(QVariantMap hover_ids READ hover_ids NOTIFY hover_idsChanged)
    // Whether a pointer is over the item.
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    // "default": the children answer first and the item only when none of them took the event;
    // "all": the children and the item; "self": only the item, its children never see it.
    Q_PROPERTY(QString hover_mode MEMBER hover_mode_ NOTIFY hover_modeChanged)
    Q_PROPERTY(QQuickItem* item READ item CONSTANT)

public:
    // Serves parent when it is an item (C++); from QML, the item it is declared in.
    explicit HoverBehavior(QObject* parent = nullptr);
    ~HoverBehavior() override;

    QVariantMap hover_ids() const;
    bool hovered() const { return !ids_.isEmpty(); }
    QQuickItem* item() const { return item_; }
    QString hover_mode() const { return hover_mode_; }

    // The behaviour serving item, else nullptr.
    static HoverBehavior* of(const QQuickItem* item);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void on_hover_enter(QPointF pos);
    void on_hover_update(QPointF pos);
    void on_hover_leave(QPointF pos);
    void hover_idsChanged();
    void hoveredChanged();
    void hover_modeChanged();

protected:
    // The item's answer to one hover event (enter, update and leave come from here); true when
    // accepted. Override to take hover differently.
    virtual bool on_hover_event(HoverEvent& event);

private:
    friend class HoverManager;
    void attach(QQuickItem* item);
    // The item's part of a pass, by hover_mode.
    bool motion(HoverManager& manager, HoverEvent& event);

    QPointer<QQuickItem> item_;
    QString hover_mode_ = QStringLiteral("default");
    QHash<qint64, QPointF> ids_;
};

// Keeps hover events from the item's children unless the pointer is inside the item.
class MotionCollideBehavior : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    explicit MotionCollideBehavior(QObject* parent = nullptr);
    ~MotionCollideBehavior() override;

    static bool applies_to(const QQuickItem* item);

    void classBegin() override {}
    void componentComplete() override;

private:
    void attach(QQuickItem* item);
    // The item's key in the registry (kept as it was: the item may be going already).
    const QQuickItem* item_ = nullptr;
};

}  // namespace velmor::uix
