#pragma once
// Searches of the item tree. kvFindClass and kvFind go depth first: the item itself first, then
// each child's subtree in the order of its child items. walk_tree, breadth_first, filter_tree and
// kvquery go level by level: the root, then its children, then their children, each level in
// child order.

#include <QList>
#include <QQuickItem>
#include <QVariant>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmor::uix {

namespace detail {

template <typename Visit>
bool visit_item_tree(QQuickItem* item, Visit& visit) {
    if (!item) return false;
    if (visit(item)) return true;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        if (visit_item_tree(child, visit)) return true;
    return false;
}

}  // namespace detail

// Every item of the tree under w (w included) that is a T.
template <typename T>
QList<T*> kvFindClass(QQuickItem* w) {
    QList<T*> found;
    auto visit = [&found](QQuickItem* item) {
        if (auto* match = qobject_cast<T*>(item)) found.append(match);
        return false;
    };
    detail::visit_item_tree(w, visit);
    return found;
}

// The first item of the tree under w (w included) whose property k equals v; nullptr when none.
inline QQuickItem* kvFind(QQuickItem* w, const char* k, const QVariant& v) {
    QQuickItem* found = nullptr;
    auto visit = [&](QQuickItem* item) {
        const QVariant value = item->property(k);
        if (value.isValid() && value == v) {
            found = item;
            return true;
        }
        return false;
    };
    detail::visit_item_tree(w, visit);
    return found;
}

// The nodes of any tree level by level, root first: children(node) gives a node's children in
// order. A null root (of a pointer type) gives no nodes.
template <typename Node, typename Children>
QList<Node> breadth_first(Node root, Children children) {
    QList<Node> order;
    if constexpr (std::is_pointer_v<Node>) {
        if (!root) return order;
    }
    std::deque<Node> waiting{root};
    while (!waiting.empty()) {
        Node node = waiting.front();
        waiting.pop_front();
        order.append(node);
        for (const Node& child : children(node)) waiting.push_back(child);
    }
    return order;
}

// The items of the tree under root (root included), level by level.
inline QList<QQuickItem*> walk_tree(QQuickItem* root) {
    return breadth_first(root, [](QQuickItem* item) { return item->childItems(); });
}

// The items of walk_tree(root) for which predicate holds, in that order.
inline QList<QQuickItem*> filter_tree(QQuickItem* root, const std::function<bool(QQuickItem*)>& predicate) {
    QList<QQuickItem*> kept;
    for (QQuickItem* item : walk_tree(root))
        if (predicate && predicate(item)) kept.append(item);
    return kept;
}

// The items of walk_tree(root) that have at least one of the given property values.
using PropertyValues = std::vector<std::pair<const char*, QVariant>>;
inline QList<QQuickItem*> kvquery(QQuickItem* root, const PropertyValues& values) {
    return filter_tree(root, [&values](QQuickItem* item) {
        for (const auto& [name, value] : values) {
            const QVariant held = item->property(name);
            if (held.isValid() && held == value) return true;
        }
        return false;
    });
}

}  // namespace velmor::uix
