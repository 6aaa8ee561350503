/*
 * Keeps weak pointers to built dialogs by key, so an unknown key and a destroyed object both look
 * up as null.
 */
#include "uix/popup/popup_cache.h"

namespace velmor::uix {

PopupCache& PopupCache::instance() {
    static PopupCache cache;
    return cache;
}

void PopupCache::put(const QString& key, QObject* entry) { entries_[key] = entry; }

void PopupCache::remove(const QString& key) { entries_.erase(key); }

QObject* PopupCache::find(const QString& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.data();
}

}  // namespace velmor::uix
