#pragma once
// Searches of the item tree: the items of a class, and the first item with a property value,
// both in depth-first order: the item itself first, then each child's subtree in the order of
// its child items.

#include <QList>
#include <QQuickItem>
#include <QVariant>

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

}  // namespace velmor::uix
