#pragma once
// The reads of service records the lists share: a record's text and id as a look shows them,
// whether an account may mark records private, and whether the signed-in user owns an event.
// (The rows themselves read typed values, record_rows.h.)

#include "service/api/types/records.h"

#include <QMetaType>
#include <QString>
#include <optional>

Q_DECLARE_METATYPE(velmor::VelmorUser)

namespace velmor::screens {

QString qtext(const std::optional<std::string>& text);
QString qid(const Json& id);

// "private_events" or "private_data" set true on the account.
bool has_private_feature(const VelmorAccount& account);

// Whether user owns the event whose owner address is event_user_uri. Identifiers are compared
// by kind: a REST address names the owner by its numeric id, so it is matched against the
// user's id and the id in the user's address only; a velmor:// address names the owner by id or
// slug, matched also against the username and permalink (both without regard to case).
bool user_owns(const VelmorUser& user, const std::optional<std::string>& event_user_uri);

}  // namespace velmor::screens
