/*
 * Converts optional texts and JSON ids to Qt strings, reads the account's private features and
 * decides who owns an event. user_owns uses both converters to gather the user's identifiers, then
 * looks for the event owner's id among them; an owner address that is missing or has no id gives
 * false.
 */
#include "screens/lists/record_fields.h"

#include "core/json.h"
#include "service/api/uri.h"

namespace velmor::screens {

QString qtext(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

QString qid(const Json& id) {
    return id.is_null() ? QString() : QString::fromStdString(id_text(id));
}

bool has_private_feature(const VelmorAccount& account) {
    return account.has_feature("private_events", true) || account.has_feature("private_data", true);
}

bool user_owns(const VelmorUser& user, const std::optional<std::string>& event_user_uri) {
    if (!event_user_uri || event_user_uri->empty()) return false;
    const CompatURI owner = parse_uri(*event_user_uri);
    if (!owner.object_id || owner.object_id->empty()) return false;
    const QString owner_id = QString::fromStdString(*owner.object_id).toLower();
    const bool by_slug = event_user_uri->rfind("velmor://", 0) == 0;

    QStringList refs;
    auto add = [&refs](const QString& text) {
        if (!text.isEmpty()) refs << text.toLower();
    };
    add(qid(user.user_id));
    if (user.uri) {
        const CompatURI own = parse_uri(*user.uri);
        if (own.object_id) add(QString::fromStdString(*own.object_id));
    }
    if (by_slug) {
        add(qtext(user.username));
        add(qtext(user.permalink));
    }
    return refs.contains(owner_id);
}

}  // namespace velmor::screens
