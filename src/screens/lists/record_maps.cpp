/*
 * Flattens event, device and event device records into QVariantMaps keyed by field name, and holds
 * the text, id, private-feature and ownership reads beside them. The map builders pass texts
 * through qtext and ids through qid, so an absent value arrives as an empty string under its key,
 * not as a missing key. user_owns uses the same conversions on the user's identifiers before
 * comparing them with the id in the event's owner address.
 */
#include "screens/lists/record_maps.h"

#include "core/json.h"
#include "service/api/uri.h"

namespace velmor::screens {

QString qtext(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

// The null test comes first so that an absent id gives an empty string without going through
// id_text.
QString qid(const Json& id) {
    return id.is_null() ? QString() : QString::fromStdString(id_text(id));
}

// The event's private flag is reduced to its truth value by json_truthy, whereas device_map hands
// on the device's flag as it is.
QVariantMap event_map(const VelmorEvent& event) {
    return {
        {"event_id", qid(event.event_id)},
        {"uri", qtext(event.uri)},
        {"devices_uri", qtext(event.devices_uri)},
        {"title", qtext(event.title)},
        {"start_time", qtext(event.start_time)},
        {"end_time", qtext(event.end_time)},
        {"venue_uri", qtext(event.venue_uri)},
        {"venue_id", qid(event.venue_id)},
        {"private", json_truthy(event.private_)},
        {"user_uri", qtext(event.user_uri)},
        {"user_avatar_url", qtext(event.user_avatar_url)},
    };
}

QVariantMap device_map(const VelmorDevice& device) {
    // The serial is the device's streaming credential: it stays in the record, never in a row.
    return {
        {"device_id", qid(device.device_id)},
        {"uri", qtext(device.uri)},
        {"name", qtext(device.name)},
        {"private", device.private_},
        {"avatar_url", qtext(device.avatar_url)},
    };
}

// The competitor number is taken from a JSON string or number only: "12" and 12 both go through
// qid, while null, true or an object gives an empty string.
QVariantMap eventdevice_map(const VelmorEventDevice& record) {
    return {
        {"eventdevice_id", qid(record.eventdevice_id)},
        {"uri", qtext(record.uri)},
        {"name", qtext(record.name)},
        {"device_uri", qtext(record.device_uri)},
        {"user_uri", qtext(record.user_uri)},
        {"event_uri", qtext(record.event_uri)},
        {"avatar_url", qtext(record.avatar_url)},
        {"user_avatar_url", qtext(record.user_avatar_url)},
        {"event_title", qtext(record.event_title)},
        {"device_id", qid(record.device_id)},
        {"event_id", qid(record.event_id)},
        {"comp_number", record.comp_number.is_string() || record.comp_number.is_number() ? qid(record.comp_number) : QString()},
    };
}

bool has_private_feature(const VelmorAccount& account) {
    return account.has_feature("private_events", true) || account.has_feature("private_data", true);
}

bool user_owns(const VelmorUser& user, const std::optional<std::string>& event_user_uri) {
    if (!event_user_uri || event_user_uri->empty()) return false;
    const CompatURI owner = parse_uri(*event_user_uri);
    if (!owner.object_id || owner.object_id->empty()) return false;
    const QString owner_id = QString::fromStdString(*owner.object_id).toLower();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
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
    // contains compares with case, which is why both sides were lower-cased: owner id "Anna" finds
    // username "anna".
    return refs.contains(owner_id);
}

}  // namespace velmor::screens
