/*
 * Builds GraphQL documents as plain text, without sending them or holding any values: what a
 * request varies is declared as a variable and has to be supplied beside the text. Constant
 * selections are joined by small builders, and operation_text gives each built document its final
 * shape. The selections are one half of a contract with the mappers of compat_mappers.h, which
 * read an absent member as null. A field dropped here therefore tends to surface as a null or a
 * default in the mapped record and not as an error. Nothing is cached or shared, so the functions
 * can be called in any order.
 */
#pragma once
// The GraphQL operations that stand in for the REST form's requests: the field sets shared by
// several operations and the text of each named query and mutation. The route table
// (compat_route.h) picks one per request; the token refresh operation lives with the client
// (graphql_client.h).

#include <string>

namespace velmor::compat_ops {

// ---- Field sets ------------------------------------------------------------------------------

// The signed-in user as userMe, userById and updateUserMe select it.
inline constexpr const char* OWN_USER_FIELDS =
    "id email slug firstName lastName bio links avatarSmall avatarMedium profilePictureSmall "
    "profilePictureMedium account { id name }";

// createdBy carries what two mappers read: id and slug for _public_user_uri, which takes the slug
// first and the id as fallback, and both avatar sizes for _user_avatar_url. The venue comes as its
// id alone, so its other fields need a venue query.
inline constexpr const char* EVENT_FIELDS =
    "id name startAt endAt isPrivate createdBy { id slug avatarSmall avatarMedium } venue { id }";
// Both preview sizes are selected because _device_image_url falls back from the small one to the
// medium one.
inline constexpr const char* DEVICE_FIELDS = "id name streamingKey isPrivate previewImageSmall previewImageMedium";
// metadata is the value _legacy_channels takes its channel list from; without it no channels can
// be derived.
inline constexpr const char* EVENTDEVICE_FIELDS =
    "id metadata processorInstanceHost device { id name previewImageSmall previewImageMedium } event { id name }";
inline constexpr const char* VENUE_FIELDS =
    "id createdAt updatedAt name length configuration country location trackMap sectorPoints startFinish finish";
// lapNumber has to stay in the selection, since _lap_to_legacy requires its presence even though
// the number it gives the lap comes from the list position.
inline constexpr const char* LAP_FIELDS = "id lapNumber endTime lapTime aggregates";
// One set serves own, shared and system presets alike. presetData may come back as an object or as
// JSON text, and _preset_data_to_mapping accepts both.
inline constexpr const char* PRESET_FIELDS =
    "id name notes isPrivate isSystem presetData createdAt updatedAt previewImageSmall previewImageMedium rating "
    "ratingCount createdBy { id slug } presetType { id typeKey }";
inline constexpr const char* TELEMETRY_IMPORT_FIELDS =
    "id status s3FileKey createdAt eventDevice { id event { id name } device { id name } }";
// Another user as the public queries select it.
inline constexpr const char* PUBLIC_USER_FIELDS =
    "id slug firstName lastName bio links avatarSmall avatarMedium profilePictureSmall profilePictureMedium";
// Both metadata forms keep totalCount, which _paginated_total reads. The short form has no page
// flags, so for those lists whether another page exists must be worked out from the total.
inline constexpr const char* FULL_PAGE_METADATA = "metadata { totalCount hasNextPage hasPreviousPage }";
inline constexpr const char* SHORT_PAGE_METADATA = "metadata { totalCount }";

// ---- Operations ------------------------------------------------------------------------------

// The login: e-mail address, password and the attestation token (null without one).
inline constexpr const char* TOKEN_AUTH =
    "mutation TokenAuth($email: String!, $password: String!, $turnstileToken: String) {\n"
    "  tokenAuth(email: $email, password: $password, turnstileToken: $turnstileToken) {\n"
    "    success\n"
    "    errors\n"
    "    token { token }\n"
    "    refreshToken { token expiresAt }\n"
    "  }\n"
    "}";

// The account of the login and its user, in one exchange.
inline constexpr const char* ACCOUNT_ME =
    "query AccountMe {\n"
    "  userMe { id email firstName lastName avatarSmall avatarMedium profilePictureSmall "
    "profilePictureMedium account { id name } }\n"
    "  myAccount { id name notes createdAt subscriptionPlan { features { code } } }\n"
    "}";

// The signed-in user.
inline constexpr const char* USER_ME =
    "query UserMe {\n"
    "  userMe { id email slug firstName lastName bio links avatarSmall avatarMedium profilePictureSmall "
    "profilePictureMedium account { id name } }\n"
    "}";

// ---- Operations built from the field sets ------------------------------------------------------

// "<kind> <name>(<variables>) {\n  <root> { <selection> }\n}"; no parentheses without
// variables, no braces without a selection.
inline std::string operation_text(const char* kind, const char* name, const std::string& variables,
                                  const std::string& root, const std::string& selection) {
    // The first operand has to be a std::string, because two C strings cannot be added. For
    // example, kind "query", name "MyDevices", no variables, root "myDevices" and selection "id"
    // give "query MyDevices {\n  myDevices { id }\n}".
    std::string text = std::string(kind) + " " + name;
    // Empty parentheses are a syntax error in GraphQL, so an operation without variables must
    // leave them out altogether.
    if (!variables.empty()) text += "(" + variables + ")";
    text += " {\n  " + root;
    // Empty braces are invalid as well. A root without a selection is only accepted by a server
    // when the field is a scalar or enum.
    if (!selection.empty()) text += " { " + selection + " }";
    return text + "\n}";
}

// These two strings belong together: GraphQL rejects a document that uses an undeclared variable,
// and also one that declares a variable it never uses. Both variables are nullable, so a request
// may leave them out. Paging is by page number, so the start offset of CompatPaging has no
// variable of its own here.
inline constexpr const char* PAGED_VARIABLES = "$rowsPerPage: Int, $page: Int";
inline constexpr const char* PAGED_ARGUMENTS = "rowsPerPage: $rowsPerPage, page: $page";

// Produces the {"items", "metadata"} shape that the page mappers expect under a paginated root
// field. The outer braces are not included, as operation_text adds them.
inline std::string items_with(const char* fields, const char* metadata) {
    return std::string("items { ") + fields + " } " + metadata;
}

// A record by its id: "<root>(id: $id) { <fields> }".
inline std::string by_id(const char* name, const char* root, const char* fields) {
    // The id is non-null, so a request without it fails validation before the field is resolved.
    // With "UserById" and "userById" the text starts "query UserById($id: UUID!) {\n  userById(id:
    // $id) { ".
    return operation_text("query", name, "$id: UUID!", std::string(root) + "(id: $id)", fields);
}

// Presets of the presetsPaginated field: the signed-in user's own ("mine"), shared presets of
// others ("shared") or system presets ("system").
enum class PresetList { Mine, Shared, System };
// The filter that separates the three lists is written into the text as literals, so the variables
// of a request cannot turn one list into another. Only the type key, the search text and the page
// vary.
inline std::string presets_query(PresetList list) {
    // The last branch takes whatever is neither Mine nor Shared. A new enumerator would get the
    // system filter here, yet the "Presets" name and the full metadata below, unless it is given
    // its own branch.
    const char* fixed = list == PresetList::Mine     ? "mine: true, isSystem: false"
                        : list == PresetList::Shared ? "publicOnly: true, isSystem: false"
                                                     : "publicOnly: true, isSystem: true";
    return operation_text("query", list == PresetList::System ? "PresetMappings" : "Presets",
                          std::string("$presetTypeKey: String, $search: String, ") + PAGED_VARIABLES,
                          std::string("presetsPaginated(presetTypeKey: $presetTypeKey, search: $search, ") + fixed +
                              ", " + PAGED_ARGUMENTS + ")",
                          items_with(PRESET_FIELDS, list == PresetList::System ? SHORT_PAGE_METADATA : FULL_PAGE_METADATA));
}

// Whom a user follows (following) or who follows the user, by slug.
inline std::string public_user_connections(bool following) {
    // Both directions share one operation name but differ in the root field, so the answer has to
    // be read under publicUserFollowing or publicUserFollowers. The list is requested without page
    // arguments or metadata.
    return operation_text("query", "PublicUserConnections", "$slug: String!",
                          std::string(following ? "publicUserFollowing" : "publicUserFollowers") + "(slug: $slug)",
                          std::string("items { ") + PUBLIC_USER_FIELDS + " }");
}

// The signed-in user's follows (following) or followers.
inline std::string own_connections(bool following) {
    // Here the name changes together with the root. Each entry wraps the user in "followed" or
    // "follower", without the items level of the public variant, so a reader must unwrap it before
    // mapping the user.
    return operation_text("query", following ? "Following" : "Followers", "", following ? "following" : "followers",
                          std::string(following ? "followed" : "follower") + " { " + PUBLIC_USER_FIELDS + " }");
}

// Takes page arguments only. The search and time filter over the same myEvents field are offered
// by events_query(false, false).
inline std::string my_events() {
    return operation_text("query", "MyEvents", PAGED_VARIABLES, std::string("myEvents(") + PAGED_ARGUMENTS + ")",
                          items_with(EVENT_FIELDS, FULL_PAGE_METADATA));
}
// The slug is required while the paging variables stay optional; it names the user whose events
// are listed.
inline std::string public_user_events() {
    return operation_text("query", "PublicUserEvents", std::string("$slug: String!, ") + PAGED_VARIABLES,
                          std::string("publicUserEvents(slug: $slug, ") + PAGED_ARGUMENTS + ")",
                          items_with(EVENT_FIELDS, FULL_PAGE_METADATA));
}
// The three venue lists differ only in root field and slug, and share fields and short metadata,
// so one page mapper can serve them.
inline std::string my_venues() {
    return operation_text("query", "MyVenues", PAGED_VARIABLES, std::string("myVenues(") + PAGED_ARGUMENTS + ")",
                          items_with(VENUE_FIELDS, SHORT_PAGE_METADATA));
}
inline std::string public_user_venues() {
    return operation_text("query", "PublicUserVenues", std::string("$slug: String!, ") + PAGED_VARIABLES,
                          std::string("publicUserVenues(slug: $slug, ") + PAGED_ARGUMENTS + ")",
                          items_with(VENUE_FIELDS, SHORT_PAGE_METADATA));
}
inline std::string venues() {
    return operation_text("query", "Venues", PAGED_VARIABLES, std::string("venues(") + PAGED_ARGUMENTS + ")",
                          items_with(VENUE_FIELDS, SHORT_PAGE_METADATA));
}

// Selects the public set, so neither email nor account is in this answer, unlike that of
// user_by_id.
inline std::string user_by_slug() {
    return operation_text("query", "UserBySlug", "$slug: String!", "userBySlug(slug: $slug)", PUBLIC_USER_FIELDS);
}
inline std::string user_by_id() { return by_id("UserById", "userById", OWN_USER_FIELDS); }

// All variables are nullable, which allows partial updates: in GraphQL a variable that is not
// supplied leaves its argument out, while an explicit null is passed on as null. Upload is by
// common convention a file sent in a multipart request. The answer selects the same fields as a
// read of the own user, so no second query is needed to map it.
inline std::string update_user_me() {
    return operation_text("mutation", "UpdateUserMe",
                          "$firstName: String, $lastName: String, $slug: String, $bio: String, $links: [String!], "
                          "$password: String, $avatar: Upload, $profilePicture: Upload",
                          "updateUserMe(firstName: $firstName, lastName: $lastName, slug: $slug, bio: $bio, links: $links, "
                          "password: $password, avatar: $avatar, profilePicture: $profilePicture)",
                          std::string("user { ") + OWN_USER_FIELDS + " }");
}

// Lets a mutation report a refusal as data: the answer can arrive without top-level GraphQL errors
// and still have ok false, so callers need to check ok and not just the transport.
inline constexpr const char* OK_AND_FIELD_ERRORS = "ok errors { field message }";

inline std::string unfollow_user() {
    return operation_text("mutation", "UnfollowUser", "$slug: String!", "unfollowUser(slug: $slug)", OK_AND_FIELD_ERRORS);
}
inline std::string follow_user() {
    return operation_text("mutation", "FollowUser", "$slug: String!", "followUser(slug: $slug)", OK_AND_FIELD_ERRORS);
}

// The events list: all public events (public_events) or the signed-in user's; of a venue
// (VenueEvents) or of all venues (Events).
inline std::string events_query(bool public_events, bool of_venue) {
    // of_venue has to add $venueId to the declaration and to the arguments alike, or the document
    // is invalid. For example, (true, true) gives "VenueEvents" over events(venueId: $venueId,
    // search: $search, ...), and (false, false) gives "Events" over myEvents without a venue. The
    // operation name does not show which root was used, so the answer must be read by the
    // public_events choice.
    const std::string root = public_events ? "events" : "myEvents";
    return operation_text(
        "query", of_venue ? "VenueEvents" : "Events",
        std::string(of_venue ? "$venueId: UUID, " : "") + "$search: String, $timeFilter: EventTimeFilter, " + PAGED_VARIABLES,
        root + "(" + (of_venue ? "venueId: $venueId, " : "") + "search: $search, timeFilter: $timeFilter, " +
            PAGED_ARGUMENTS + ")",
        items_with(EVENT_FIELDS, FULL_PAGE_METADATA));
}

// Everything but the venue is required, so notes must be sent even when empty. Only the new id
// comes back; the full record takes a further query.
inline std::string create_event() {
    return operation_text("mutation", "CreateEvent",
                          "$name: String!, $notes: String!, $startAt: DateTime!, $endAt: DateTime!, $isPrivate: Boolean!, "
                          "$venueId: UUID",
                          "createEvent(name: $name, notes: $notes, startAt: $startAt, endAt: $endAt, isPrivate: $isPrivate, "
                          "venueId: $venueId)",
                          std::string(OK_AND_FIELD_ERRORS) + " event { id }");
}
// Only the id is required; the other values may be left out of the request.
inline std::string update_event() {
    return operation_text("mutation", "UpdateEvent",
                          "$id: UUID!, $name: String, $notes: String, $startAt: DateTime, $endAt: DateTime, "
                          "$isPrivate: Boolean, $venueId: UUID",
                          "updateEvent(id: $id, name: $name, notes: $notes, startAt: $startAt, endAt: $endAt, "
                          "isPrivate: $isPrivate, venueId: $venueId)",
                          std::string(OK_AND_FIELD_ERRORS) + " event { id }");
}
// The caller picks the selection to suit the mutation's payload. With selection "ok" the body is
// "<root>(id: $id) { ok }".
inline std::string delete_by_id(const char* name, const char* root, const char* selection) {
    return operation_text("mutation", name, "$id: UUID!", std::string(root) + "(id: $id)", selection);
}

inline std::string my_devices() { return operation_text("query", "MyDevices", "", "myDevices", DEVICE_FIELDS); }
// Errors are selected by message alone, without the field name that update_device asks for, so
// shared error handling cannot rely on a field here.
inline std::string create_device() {
    return operation_text("mutation", "CreateDevice",
                          "$name: String!, $notes: String!, $isPrivate: Boolean!, $previewImage: Upload",
                          "createDevice(name: $name, notes: $notes, isPrivate: $isPrivate, previewImage: $previewImage)",
                          "ok errors { message } device { id }");
}
inline std::string update_device() {
    return operation_text("mutation", "UpdateDevice",
                          "$id: UUID!, $name: String, $notes: String, $isPrivate: Boolean, $previewImage: Upload",
                          "updateDevice(id: $id, name: $name, notes: $notes, isPrivate: $isPrivate, previewImage: $previewImage)",
                          std::string(OK_AND_FIELD_ERRORS) + " device { id }");
}

inline std::string event_devices() {
    return operation_text("query", "EventDevices", "$eventId: UUID", "eventDevices(eventId: $eventId)", EVENTDEVICE_FIELDS);
}
// The event is required, while the device and competitor number may be omitted.
inline std::string create_event_device() {
    return operation_text("mutation", "CreateEventDevice", "$eventId: UUID!, $deviceId: UUID, $competitorNumber: String",
                          "createEventDevice(eventId: $eventId, deviceId: $deviceId, competitorNumber: $competitorNumber)",
                          std::string(OK_AND_FIELD_ERRORS) + " eventDevice { id }");
}
inline std::string active_event_devices() {
    return operation_text("query", "ActiveEventDevices", "", "activeEventDevices", EVENTDEVICE_FIELDS);
}
inline std::string update_event_device() {
    return operation_text("mutation", "UpdateEventDevice", "$id: UUID!", "updateEventDevice(id: $id)",
                          std::string(OK_AND_FIELD_ERRORS) + " eventDevice { id }");
}
// The laps of an event device, newest first; numbers_only selects id and lapNumber alone.
inline std::string laps(bool numbers_only) {
    // Both variants keep lapNumber for _lap_to_legacy. The order matters to _laps_page_meta, which
    // expects the newest lap first and numbers laps by position from the oldest.
    return operation_text("query", "Laps", "$eventDeviceId: UUID", "laps(eventDeviceId: $eventDeviceId)",
                          numbers_only ? "id lapNumber" : LAP_FIELDS);
}
// lapData is fetched one lap at a time, as LAP_FIELDS leaves it out of the lists. It stands
// without a selection of its own.
inline std::string lap_data() { return by_id("LapData", "lapById", "lapData"); }

// presetData travels as a String, so an object has to be serialized to JSON text first. The
// preview image is also passed as strings, a name and its data, and not as an Upload like a
// device's.
inline std::string create_preset() {
    return operation_text("mutation", "CreatePreset",
                          "$name: String!, $notes: String!, $presetData: String!, $presetTypeKey: String!, "
                          "$isPrivate: Boolean!, $previewImageName: String, $previewImageData: String",
                          "createPreset(name: $name, notes: $notes, presetData: $presetData, presetTypeKey: $presetTypeKey, "
                          "isPrivate: $isPrivate, previewImageName: $previewImageName, previewImageData: $previewImageData)",
                          std::string(OK_AND_FIELD_ERRORS) + " preset { id }");
}
inline std::string update_preset() {
    return operation_text("mutation", "UpdatePreset",
                          "$id: UUID!, $name: String, $notes: String, $presetData: String, $presetTypeKey: String, "
                          "$isPrivate: Boolean, $previewImageName: String, $previewImageData: String",
                          "updatePreset(id: $id, name: $name, notes: $notes, presetData: $presetData, "
                          "presetTypeKey: $presetTypeKey, isPrivate: $isPrivate, previewImageName: $previewImageName, "
                          "previewImageData: $previewImageData)",
                          std::string(OK_AND_FIELD_ERRORS) + " preset { id }");
}
// Registers the import and returns presignedUrl along with the import record; the file itself is
// not part of this request, only its name. _upload_slot_to_legacy turns the payload into the
// "logfile" answer.
inline std::string create_telemetry_import() {
    return operation_text("mutation", "CreateTelemetryImport", "$deviceId: UUID!, $eventId: UUID, $fileName: String!",
                          "createTelemetryImport(deviceId: $deviceId, eventId: $eventId, fileName: $fileName)",
                          std::string("ok errors { message } presignedUrl telemetryImport { ") + TELEMETRY_IMPORT_FIELDS +
                              " }");
}
// Creates nothing: it is a read of the signed-in user's id, without variables.
inline std::string logfile_create_compat() {
    return operation_text("query", "LogfileCreateCompat", "", "userMe", "id");
}
inline std::string report_preset() {
    return operation_text("mutation", "ReportPreset", "$presetId: UUID!, $report: Int!",
                          "reportPreset(presetId: $presetId, report: $report)", OK_AND_FIELD_ERRORS);
}
// The rating is required and a report may accompany it, whereas report_preset sends a report
// without a rating.
inline std::string rate_preset() {
    return operation_text("mutation", "RatePreset", "$presetId: UUID!, $rating: Int!, $report: Int",
                          "ratePreset(presetId: $presetId, rating: $rating, report: $report)", OK_AND_FIELD_ERRORS);
}

}  // namespace velmor::compat_ops
