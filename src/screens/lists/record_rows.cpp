#include "screens/lists/record_rows.h"

#include "screens/lists/record_images.h"
#include "screens/lists/record_maps.h"

namespace velmor::screens {

UserRow UserRow::of(const VelmorUser& user) {
    UserRow row;
    row.name = qtext(user.name);
    if (row.name.isEmpty()) row.name = qtext(user.username);
    row.avatar_url = user_avatar_url(qtext(user.avatar_url));
    row.uri = qtext(user.uri);
    return row;
}

QString EventRow::uri() const { return event_ ? qtext(event_->uri) : QString(); }
QString EventRow::title() const { return event_ ? qtext(event_->title) : QString(); }
QString EventRow::user_uri() const { return event_ ? qtext(event_->user_uri) : QString(); }
QString EventRow::venue_uri() const { return event_ ? qtext(event_->venue_uri) : QString(); }

}  // namespace velmor::screens
