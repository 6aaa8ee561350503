#pragma once
// The process-wide cache of built dialogs: a dialog that is costly to build is built once and
// reused by every caller that opens it, keeping its state between openings. An entry is a
// QObject the caller defines (the dialog and the views inside it), found again by its key and
// type. Entries have no size limit and no expiry, but an entry whose object is gone (its window
// closed) reads as absent, so the next caller builds it again. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>

namespace velmor::uix {

class PopupCache {
public:
    static PopupCache& instance();

    // The entry under key when it is still there and of type T; null otherwise.
    template <typename T>
    T* get(const QString& key) const {
        return qobject_cast<T*>(find(key));
    }
    // Stores entry under key, replacing an earlier one; the cache does not own it.
    void put(const QString& key, QObject* entry);
    void remove(const QString& key);

private:
    QObject* find(const QString& key) const;
    std::map<QString, QPointer<QObject>> entries_;
};

}  // namespace velmor::uix
