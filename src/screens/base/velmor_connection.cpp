/*
 * Keeps one login's token holder, API client, account and stream together, and answers with an
 * empty value or null where a part is absent.
 */
#include "screens/base/velmor_connection.h"

#include "screens/base/livestream_connection.h"
#include "service/live/velmor_livestream.h"

namespace velmor::screens {

VelmorConnection::VelmorConnection(TokenHolderPtr token, std::shared_ptr<VelmorAPI> velmor, VelmorAccount account,
                                   LivestreamConnection* livestream, QObject* parent)
    : QObject(parent),
      token_(std::move(token)),
      velmor_(std::move(velmor)),
      account_(std::move(account)),
      livestream_(livestream) {}

VelmorToken VelmorConnection::token() const { return token_ ? token_->get() : VelmorToken{}; }

// livestream_ is a QPointer, so this turns null once the stream object is destroyed.
VelmorLivestream* VelmorConnection::livestream() const {
    return livestream_ ? livestream_->velmor_livestream() : nullptr;
}

LivestreamConnection* VelmorConnection::livestream_connection() const { return livestream_; }

// An account without an address gives an empty string.
QString VelmorConnection::user_uri() const { return QString::fromStdString(account_.user_uri.value_or("")); }


}  // namespace velmor::screens
