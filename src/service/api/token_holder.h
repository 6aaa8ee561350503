#pragma once
// The login token shared by everything that sends it: the API facade and its sub-interfaces,
// the catalogues, the live stream and the map-tile headers hold the same TokenHolder through a
// std::shared_ptr, so a refresh in place reaches every later request. Every access takes the
// holder's lock; readers get a copy.

#include "service/api/types/records.h"

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace velmor {

class TokenHolder : public QObject {
    Q_OBJECT
public:
    explicit TokenHolder(VelmorToken token = {});

    static std::shared_ptr<TokenHolder> make(VelmorToken token = {}) {
        return std::make_shared<TokenHolder>(std::move(token));
    }

    // A copy of the current token.
    VelmorToken get() const;
    // The access token text alone.
    std::string token_text() const;
    // Replaces the token; emits changed() when it differs.
    void set(VelmorToken token);
    // Changes the token in place under the lock (the GraphQL refresh writes its fields here);
    // emits changed() afterwards when it differs. fn must not use the holder itself.
    void update(const std::function<void(VelmorToken&)>& fn);

    // Held for the whole of a refresh of this token (GraphQL client), so that one refresh runs
    // at a time; readers never wait for it.
    std::mutex& refresh_mutex() const { return refresh_mutex_; }

signals:
    // Emitted on the thread that changed the token, after the lock is released. Connect with a
    // context object on the GUI thread to receive it there (queued across threads).
    void changed();

private:
    mutable std::mutex mutex_;
    mutable std::mutex refresh_mutex_;
    VelmorToken token_;
};

using TokenHolderPtr = std::shared_ptr<TokenHolder>;

}  // namespace velmor
