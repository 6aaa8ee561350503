/*
 * Fills the row values from service records. UserRow and DeviceRow copy out the texts they need,
 * while EventRow and EventDeviceRow read the shared record at each call and answer with an empty
 * text when they hold none.
 */
#include "screens/lists/record_rows.h"

#include "screens/lists/record_images.h"
#include "screens/lists/record_fields.h"

namespace velmor::screens {

UserRow UserRow::of(const VelmorUser& user) {
    UserRow row;
    row.name = qtext(user.name);
    // The username stands in for a name that is present but empty as well as for one that is
    // absent.
    if (row.name.isEmpty()) row.name = qtext(user.username);
    row.avatar_url = user_avatar_url(qtext(user.avatar_url));
    row.uri = qtext(user.uri);
    return row;
}

QString EventRow::uri() const { return event_ ? qtext(event_->uri) : QString(); }
QString EventRow::title() const { return event_ ? qtext(event_->title) : QString(); }
QString EventRow::user_uri() const { return event_ ? qtext(event_->user_uri) : QString(); }
QString EventRow::venue_uri() const { return event_ ? qtext(event_->venue_uri) : QString(); }

DeviceRow DeviceRow::of(const VelmorDevice& device) { return {qtext(device.name), qtext(device.uri)}; }

QString EventDeviceRow::uri() const { return record_ ? qtext(record_->uri) : QString(); }
QString EventDeviceRow::name() const { return record_ ? qtext(record_->name) : QString(); }
QString EventDeviceRow::comp_number() const {
    if (!record_) return {};
    const Json& number = record_->comp_number;
    // Only a JSON string or number counts as a competitor number; any other kind, null included,
    // reads as empty.
    return number.is_string() || number.is_number() ? qid(number) : QString();
}
QString EventDeviceRow::event_uri() const { return record_ ? qtext(record_->event_uri) : QString(); }
QString EventDeviceRow::user_uri() const { return record_ ? qtext(record_->user_uri) : QString(); }
QString EventDeviceRow::device_id() const { return record_ ? qid(record_->device_id) : QString(); }
QString EventDeviceRow::event_id() const { return record_ ? qid(record_->event_id) : QString(); }

}  // namespace velmor::screens
