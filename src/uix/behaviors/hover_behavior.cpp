/*
 * Turns the pointer signals of one window into begin, update and end passes over its item tree,
 * and each pass into enter, update and leave signals. Two process-wide registries tell which items
 * take part. A pass runs in HoverManager::dispatch: it marks the routes, walks them with offer and
 * HoverBehavior::motion calling each other, and gathers in a grab list the behaviours that took
 * the pointer. Comparing that list with the one stored from the pointer's last pass shows who must
 * get a leave. A pass requested while another runs is dropped, not queued.
 */
#include "uix/behaviors/hover_behavior.h"

#include "core/log.h"
#include "core/threading.h"
#include "uix/behaviors/window_event_tap.h"

#include <QQuickWindow>
#include <algorithm>

namespace velmor::uix {

namespace {

// Every HoverBehavior by the item it serves, and the items with a MotionCollideBehavior.
QHash<const QQuickItem*, HoverBehavior*>& hover_behaviors_by_item() {
    static QHash<const QQuickItem*, HoverBehavior*> registry;
    return registry;
}

QSet<const QQuickItem*>& motion_collide_items() {
    static QSet<const QQuickItem*> items;
    return items;
}

bool hover_inside(const QQuickItem* item, const QPointF& scene_pos) {
    return item->contains(item->mapFromScene(scene_pos));
}

// The children of item, topmost first (the reverse of their painting order).
QList<QQuickItem*> hover_children_topmost_first(const QQuickItem* item) {
    QList<QQuickItem*> children = item->childItems();
    // The sort is stable, so siblings of equal z keep their order and the reverse puts the later
    // one first: A, B, C with z 0, 1, 0 sort to A, C, B and come out as B, C, A.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    std::reverse(children.begin(), children.end());
    return children;
}

}  // namespace

QString HoverEvent::type_name(Type type) {
    switch (type) {
    case Begin: return QStringLiteral("begin");
    case Update: return QStringLiteral("update");
    case End: return QStringLiteral("end");
    }
    return {};
}

// ---- HoverManager ----------------------------------------------------------------------------

HoverManager::HoverManager(std::optional<double> min_wait_time, QObject* parent)
    : QObject(parent), min_wait_time_(min_wait_time.value_or(kDefaultMinWaitTime)) {}

HoverManager::~HoverManager() { stop(); }

void HoverManager::start(QQuickWindow* window) {
    stop();
    if (!window) return;
    window_ = window;
    tap_ = WindowEventTap::of(window);
    connections_ << connect(tap_, &WindowEventTap::pointer_moved, this, [this](QPointF pos, qint64 device) {
        guarded([&] { dispatch(pointers_.contains(device) ? HoverEvent::Update : HoverEvent::Begin, device, pos); },
                "HoverManager");
    });
    // The signal carries no position, so the last one known is used. value() returns a copy, which
    // outlives the entry that dispatch removes.
    connections_ << connect(tap_, &WindowEventTap::pointer_left, this, [this](qint64 device) {
        guarded([&] {
            if (pointers_.contains(device)) dispatch(HoverEvent::End, device, pointers_.value(device).scene_pos);
        }, "HoverManager");
    });
}

void HoverManager::stop() {
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (redispatch_) redispatch_->cancel();
    redispatch_.reset();
    pointers_.clear();
    window_.clear();
    tap_.clear();
}

void HoverManager::update_redispatch() {
    // The clock runs only while a pointer is followed: an idle window costs nothing.
    const bool wanted = window_ && min_wait_time_ >= 0 && !pointers_.isEmpty();
    if (wanted && !redispatch_) {
        redispatch_ = Clock::instance().schedule_interval(this, min_wait_time_, [this] { redispatch_resting(); });
    } else if (!wanted && redispatch_) {
        redispatch_->cancel();
        redispatch_.reset();
    }
}

void HoverManager::redispatch_resting() {
    const double now = Clock::instance().now();
    // A small tolerance, so that a pointer dispatched one period ago counts as resting.
    const double due = min_wait_time_ - 1e-9;
    // The keys are copied because dispatch runs signal handlers and writes to pointers_; each id
    // is looked up again in case it has gone meanwhile.
    const QList<qint64> ids = pointers_.keys();
    for (qint64 id : ids) {
        const auto it = pointers_.constFind(id);
        if (it == pointers_.constEnd()) continue;
        // The age is checked because moves dispatch between ticks. With 1/30 s, a pointer last
        // dispatched at 0.020 is passed over by a tick at 0.033 (age 0.013) and offered by one at
        // 0.067 (age 0.047).
        if (now - it->last_dispatch >= due) dispatch(HoverEvent::Update, id, it->scene_pos);
    }
}

void HoverManager::collect_routes() {
    routes_.clear();
    for (auto it = hover_behaviors_by_item().cbegin(); it != hover_behaviors_by_item().cend(); ++it) {
        auto* item = const_cast<QQuickItem*>(it.key());
        if (item->window() != window_) continue;
        // An item already in the set brought its ancestors with it, so the climb stops there: a
        // second row of the same list adds just itself.
        for (QQuickItem* i = item; i && !routes_.contains(i); i = i->parentItem()) routes_.insert(i);
    }
}

bool HoverManager::offer(QQuickItem* item, HoverEvent& event) {
    if (!routes_.contains(item) || !item->isVisible()) return false;
    // Tested before any behaviour is asked, so it holds for the item's own behaviour as well as
    // its children. Rows scrolled past the edge of a list are refused here even when the pointer
    // is inside the row's own bounds.
    if (MotionCollideBehavior::applies_to(item) && !hover_inside(item, event.scene_pos)) return false;
    if (HoverBehavior* behavior = HoverBehavior::of(item)) return behavior->motion(*this, event);
    // An item without the behaviour passes the event on to its children; a disabled one does
    // not.
    if (!item->isEnabled() || event.dont_dispatch_children) return false;
    for (QQuickItem* child : hover_children_topmost_first(item)) {
        if (offer(child, event)) return true;
    }
    return false;
}

bool HoverManager::dispatch(HoverEvent::Type type, qint64 pointer, const QPointF& scene_pos) {
    if (!window_ || dispatching_) return false;
    dispatching_ = true;
    collect_routes();
    std::vector<QPointer<HoverBehavior>> grabs;
    HoverEvent event;
    event.type = type;
    event.pointer = pointer;
    event.scene_pos = scene_pos;
    event.grab_list = &grabs;
    const bool accepted = offer(window_->contentItem(), event);

    auto it = pointers_.find(pointer);
    const bool known = it != pointers_.end();
    std::vector<QPointer<HoverBehavior>> lost;
    if (known) {
        // With the on_hover_event of this class no behaviour joins grabs on an end pass, so every
        // one held before counts as lost and gets its leave.
        for (const auto& old : it->grabs) {
            if (old && std::find(grabs.begin(), grabs.end(), old) == grabs.end()) lost.push_back(old);
        }
    }
    Pointer& p = pointers_[pointer];
    p.scene_pos = scene_pos;
    p.grabs = grabs;
    p.last_dispatch = Clock::instance().now();
    // The entries are weak pointers and tested again, as the handler of one leave may delete the
    // next behaviour. dispatching_ stays set until the last leave is sent.
    for (const auto& b : lost) {
        if (b) send_end(b, event);
    }
    if (type == HoverEvent::End) pointers_.remove(pointer);
    dispatching_ = false;
    update_redispatch();
    return accepted;
}

void HoverManager::send_end(HoverBehavior* behavior, HoverEvent& event) {
    QQuickItem* item = behavior->item();
    // An item that has left the window keeps what it had: it cannot be reached any more.
    if (!item || !item->window()) return;
    HoverEvent end = event;
    end.type = HoverEvent::End;
    end.grab_current = behavior;
    end.dont_dispatch_children = false;
    guarded([&] { behavior->on_hover_event(end); }, "HoverManager");
}

// ---- HoverBehavior ---------------------------------------------------------------------------

HoverBehavior::HoverBehavior(QObject* parent) : QObject(parent) {
    if (auto* item = qobject_cast<QQuickItem*>(parent)) attach(item);
}

HoverBehavior::~HoverBehavior() {
    auto& registry = hover_behaviors_by_item();
    // Searched by value because item_ may be null already: when an item is destroyed, weak
    // pointers to it are cleared before its children are deleted. An entry that a newer behaviour
    // took over is left alone.
    for (auto it = registry.begin(); it != registry.end();) {
        it = it.value() == this ? registry.erase(it) : std::next(it);
    }
}

// QML sets the parent after construction, so the constructor found none; a behaviour made in C++
// with its item is attached already and returns at once.
void HoverBehavior::componentComplete() {
    if (item_) return;
    auto* item = qobject_cast<QQuickItem*>(parent());
    if (!item) {
        log_error("HoverBehavior: declared outside an item ({})",
                  parent() ? parent()->metaObject()->className() : "no parent");
        return;
    }
    attach(item);
}

void HoverBehavior::attach(QQuickItem* item) {
    item_ = item;
    auto& registry = hover_behaviors_by_item();
    if (registry.contains(item) && registry.value(item) != this)
        log_warning("HoverBehavior: {} already has one; the newer one serves it", item->metaObject()->className());
    registry.insert(item, this);
}

HoverBehavior* HoverBehavior::of(const QQuickItem* item) { return hover_behaviors_by_item().value(item); }

QVariantMap HoverBehavior::hover_ids() const {
    QVariantMap map;
    for (auto it = ids_.cbegin(); it != ids_.cend(); ++it) map.insert(QString::number(it.key()), it.value());
    return map;
}

bool HoverBehavior::motion(HoverManager& manager, HoverEvent& event) {
    auto children = [&] {
        if (!item_->isEnabled() || event.dont_dispatch_children) return false;
        for (QQuickItem* child : hover_children_topmost_first(item_)) {
            if (manager.offer(child, event)) return true;
        }
        return false;
    };
    if (hover_mode_ == QLatin1String("all") || hover_mode_ == QLatin1String("self")) {
        const bool saved = event.dont_dispatch_children;
        if (hover_mode_ == QLatin1String("self")) event.dont_dispatch_children = true;
        const bool by_children = children();
        // The event is shared by the whole walk, so the flag must be put back before siblings and
        // items beneath see it.
        event.dont_dispatch_children = saved;
        const bool by_self = on_hover_event(event);
        return by_children || by_self;
    }
    // A child that accepts keeps the item out of the grab list: moving from a row onto a hoverable
    // button in it gives the row a leave.
    if (children()) return true;
    return on_hover_event(event);
}

bool HoverBehavior::on_hover_event(HoverEvent& event) {
    if (!item_) return false;
    const QPointF pos = item_->mapFromScene(event.scene_pos);
    const bool inside = item_->contains(pos);
    if (event.type == HoverEvent::End) {
        if (event.grab_current == this) {
            const QPointF last = ids_.value(event.pointer, pos);
            const bool had = ids_.remove(event.pointer) > 0;
            if (had) {
                emit hover_idsChanged();
                if (ids_.isEmpty()) emit hoveredChanged();
            }
            emit on_hover_leave(last);
            return true;
        }
        return !item_->isEnabled() && inside;
    }
    if (event.grab_current == this) return true;
    // Returning before the grab list is touched means an item disabled under a pointer gets its
    // leave on the next pass.
    if (!item_->isEnabled()) return inside;  // a disabled item swallows hover over itself
    if (!inside) return false;
    if (event.grab_list) {
        QPointer<HoverBehavior> self(this);
        if (std::find(event.grab_list->begin(), event.grab_list->end(), self) == event.grab_list->end())
            event.grab_list->push_back(self);
    }
    const auto it = ids_.find(event.pointer);
    // Enter depends on the stored ids, not on the event type, so an update can enter too, as when
    // a row scrolls under a resting pointer. hoveredChanged marks just the step from no pointer to
    // one; a second pointer enters without it.
    if (it == ids_.end()) {
        const bool first = ids_.isEmpty();
        ids_.insert(event.pointer, pos);
        emit hover_idsChanged();
        if (first) emit hoveredChanged();
        emit on_hover_enter(pos);
    } else if (*it != pos) {
        *it = pos;
        emit hover_idsChanged();
        emit on_hover_update(pos);
    }
    return true;
}

// ---- MotionCollideBehavior -------------------------------------------------------------------

MotionCollideBehavior::MotionCollideBehavior(QObject* parent) : QObject(parent) {
    if (auto* item = qobject_cast<QQuickItem*>(parent)) attach(item);
}

MotionCollideBehavior::~MotionCollideBehavior() {
    if (item_) motion_collide_items().remove(item_);
}

// With no enclosing item the set is not touched and item_ stays null, which the destructor checks.
void MotionCollideBehavior::componentComplete() {
    if (item_) return;
    if (auto* item = qobject_cast<QQuickItem*>(parent())) attach(item);
    else log_error("MotionCollideBehavior: declared outside an item");
}

void MotionCollideBehavior::attach(QQuickItem* item) {
    item_ = item;
    motion_collide_items().insert(item);
}

bool MotionCollideBehavior::applies_to(const QQuickItem* item) { return motion_collide_items().contains(item); }

}  // namespace velmor::uix
