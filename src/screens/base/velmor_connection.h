#pragma once
// The connection of one successful login, built by the login state once the account has
// loaded and replaced by the next login: the login token, the API client, the account and the
// live stream. Screens and lists read it from the root frame's velmor_connection and react to
// its change (null while signed out). It never changes after it is built.

#include "service/api/api.h"
#include "service/api/token_holder.h"
#include "service/api/types/records.h"
#include "service/live/velmor_livestream.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace velmor {
class VelmorLivestream;
}

namespace velmor::screens {

class LivestreamConnection;

class VelmorConnection : public QObject {
    Q_OBJECT
    // The signed-in user's address (the account's user_uri).
    Q_PROPERTY(QString user_uri READ user_uri CONSTANT)
    Q_PROPERTY(velmor::VelmorLivestream* livestream READ livestream CONSTANT)

public:
    VelmorConnection(TokenHolderPtr token, std::shared_ptr<VelmorAPI> velmor, VelmorAccount account,
                     LivestreamConnection* livestream, QObject* parent = nullptr);

    // The login token as it is now (a refresh in place shows here).
    VelmorToken token() const;
    const TokenHolderPtr& token_holder() const { return token_; }
    const std::shared_ptr<VelmorAPI>& velmor() const { return velmor_; }
    const VelmorAccount& account() const { return account_; }
    // The live-telemetry client (null when the stream could not be opened, or for stand-ins).
    VelmorLivestream* livestream() const;
    LivestreamConnection* livestream_connection() const;

    QString user_uri() const;

private:
    TokenHolderPtr token_;
    std::shared_ptr<VelmorAPI> velmor_;
    VelmorAccount account_;
    QPointer<LivestreamConnection> livestream_;
};

}  // namespace velmor::screens
